/*
 * Clamps the sync count and derives the frame time: 50 frames per second without vertical sync
 * gives 0.02 s.
 */
#include "platform/services/DisplaySettings.h"

#include <algorithm>

namespace cellkeep::platform {

void DisplaySettings::SetVSyncCount(int count) {
    vSyncCount = std::clamp(count, 0, MAX_VSYNC_COUNT);
}

double DisplaySettings::FrameLimitSeconds() const {
    if (vSyncCount > 0 || targetFrameRate <= 0) {
        return 0.0;
    }
    return 1.0 / double(targetFrameRate);
}

} // namespace cellkeep::platform
