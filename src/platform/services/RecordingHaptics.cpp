/*
 * Logs requests as they come and collects in pulses what would have been played, with patterns
 * passing through schedule and PlayDue.
 */
#include "platform/services/RecordingHaptics.h"

#include <utility>

namespace cellkeep::platform {

void RecordingHaptics::Vibrate(int milliseconds) {
    vibrations.push_back(milliseconds);
    // A zero or negative request is logged but neither plays nor cancels a running pattern.
    if (milliseconds > 0) {
        schedule.Clear();
        pulses.push_back({now, milliseconds});
    }
}

void RecordingHaptics::VibratePattern(std::vector<int> offOnMilliseconds) {
    // Must come before the move below, which gives the vector away.
    schedule.Start(offOnMilliseconds, now);
    patterns.push_back(std::move(offOnMilliseconds));
    PlayDue();
}

void RecordingHaptics::Update(double nowSeconds) {
    now = nowSeconds;
    PlayDue();
}

void RecordingHaptics::PlayDue() {
    for (const HapticPulse& pulse : schedule.TakeDue(now)) {
        pulses.push_back(pulse);
    }
}

} // namespace cellkeep::platform
