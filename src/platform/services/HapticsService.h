#pragma once
#include <vector>

namespace cellkeep::platform {

// Haptic feedback. Game code calls Initialise, Vibrate and VibratePattern; the front end calls Update
// once per frame so patterns play without threads or waiting.
class HapticsService {
public:
    virtual ~HapticsService() = default;
    // Finds the device to vibrate; safe to call again (each level does), which picks up a new device.
    virtual void Initialise() = 0;
    // One vibration of milliseconds, now; stops a pattern in progress. Zero or less does nothing.
    virtual void Vibrate(int milliseconds) = 0;
    // Off, on, off, on... durations in milliseconds, played once, replacing a pattern in progress.
    // Negative durations count as 0. The pattern starts at the time of the latest Update; segments
    // due by then play inside this call, later ones from the Update that reaches their time.
    virtual void VibratePattern(std::vector<int> offOnMilliseconds) = 0;
    // nowSeconds is unscaled real time, never decreasing.
    virtual void Update(double nowSeconds) = 0;
};

} // namespace cellkeep::platform
