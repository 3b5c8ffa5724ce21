#include "platform/services/HapticSchedule.h"

#include <algorithm>
#include <cstdint>

namespace cellkeep::platform {

namespace {

// Pattern times are whole milliseconds added to a start in seconds; allow for the rounding of that sum.
constexpr double TIME_TOLERANCE_SECONDS = 1e-9;

} // namespace

void HapticSchedule::Start(const std::vector<int>& offOnMilliseconds, double startSeconds) {
    Clear();
    int64_t offsetMs = 0;
    for (std::size_t i = 0; i < offOnMilliseconds.size(); ++i) {
        const int duration = std::max(offOnMilliseconds[i], 0);
        const bool on = i % 2 == 1;
        if (on && duration > 0) {
            pulses.push_back({startSeconds + double(offsetMs) / 1000.0, duration});
        }
        offsetMs += duration;
    }
}

std::vector<HapticPulse> HapticSchedule::TakeDue(double nowSeconds) {
    std::vector<HapticPulse> due;
    while (next < pulses.size() && pulses[next].StartSeconds <= nowSeconds + TIME_TOLERANCE_SECONDS) {
        due.push_back(pulses[next++]);
    }
    return due;
}

} // namespace cellkeep::platform
