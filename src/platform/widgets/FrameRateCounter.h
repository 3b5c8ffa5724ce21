#pragma once
#include <chrono>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/widgets/Text.h"

namespace cellkeep::platform {

// An overlay that writes the frame rate ("60 FPS") into Label (or the Text on its own object) every
// Interval seconds of wall time. Its text follows wall time, so snapshots leave out its whole subtree.
// The menu shows or hides its object.
class FrameRateCounter : public Component {
    CELLKEEP_REFLECTED(FrameRateCounter);

public:
    Ref<Text> Label;
    float Interval = 0.5f; // seconds of wall time between updates

    void OnEnabled() override;
    void OnFrame() override;
    // The last measured rate in frames per second; 0 before the first measure.
    float FramesPerSecond() const { return fps; }

private:
    std::chrono::steady_clock::time_point windowStart{};
    int frames = 0;
    float fps = 0.0f;
};

} // namespace cellkeep::platform
