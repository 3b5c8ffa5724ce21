#pragma once
#include <vector>

#include "platform/services/HapticSchedule.h"
#include "platform/services/HapticsService.h"

namespace cellkeep::platform {

// Records what the game asked for and the pulses a device would have played, for tests.
class RecordingHaptics : public HapticsService {
public:
    void Initialise() override { ++initialiseCount; }
    void Vibrate(int milliseconds) override;
    void VibratePattern(std::vector<int> offOnMilliseconds) override;
    void Update(double nowSeconds) override;

    int InitialiseCount() const { return initialiseCount; }
    // The argument of every Vibrate call, in order.
    const std::vector<int>& Vibrations() const { return vibrations; }
    // The argument of every VibratePattern call, in order.
    const std::vector<std::vector<int>>& Patterns() const { return patterns; }
    // Every pulse played so far, in order, timed by Update (a Vibrate plays at the latest Update's time).
    const std::vector<HapticPulse>& Pulses() const { return pulses; }

private:
    void PlayDue();

    int initialiseCount = 0;
    double now = 0.0;
    std::vector<int> vibrations;
    std::vector<std::vector<int>> patterns;
    std::vector<HapticPulse> pulses;
    HapticSchedule schedule;
};

} // namespace cellkeep::platform
