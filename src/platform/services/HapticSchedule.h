#pragma once
#include <cstddef>
#include <vector>

namespace cellkeep::platform {

// One "on" segment of a pattern: when it starts and how long it lasts.
struct HapticPulse {
    double StartSeconds = 0.0;
    int DurationMs = 0;
};

// Turns an off/on pattern into pulses handed out as time reaches them; shared by the haptics backends.
class HapticSchedule {
public:
    // Replaces the pattern in progress by offOnMilliseconds (off, on, off, on...) starting at
    // startSeconds. Negative durations count as 0; "on" segments of 0 ms give no pulse.
    void Start(const std::vector<int>& offOnMilliseconds, double startSeconds);
    // Drops the pattern in progress.
    void Clear() {
        pulses.clear();
        next = 0;
    }
    // The pulses that start at or before nowSeconds and were not handed out yet, oldest first. A late
    // call still returns each pulse with its own start time and full duration.
    std::vector<HapticPulse> TakeDue(double nowSeconds);
    // True while some pulse has not been handed out.
    bool IsPlaying() const { return next < pulses.size(); }

private:
    std::vector<HapticPulse> pulses;
    std::size_t next = 0;
};

} // namespace cellkeep::platform
