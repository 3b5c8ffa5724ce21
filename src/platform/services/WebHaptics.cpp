#include "platform/services/WebHaptics.h"

#include <algorithm>

#include <emscripten.h>

namespace cellkeep::platform {

namespace {

// The bodies of EM_JS are JavaScript.
// clang-format off
EM_JS(int, cellkeep_has_vibrate, (),
      { return typeof navigator === "object" && typeof navigator.vibrate === "function" ? 1 : 0; });

// pattern: count durations, vibrate first (the browser's order: on, off, on...).
EM_JS(void, cellkeep_vibrate, (const int* pattern, int count), {
    try {
        navigator.vibrate(Array.from(HEAP32.subarray(pattern >> 2, (pattern >> 2) + count)));
        // clang-format on
    } catch (e) {
    }
});

} // namespace

void WebHaptics::Initialise() {
    hasVibrate = cellkeep_has_vibrate() != 0;
    initialised = true;
}

void WebHaptics::Vibrate(int milliseconds) {
    if (!initialised) {
        Initialise();
    }
    if (!hasVibrate || milliseconds <= 0) {
        return;
    }
    cellkeep_vibrate(&milliseconds, 1);
}

void WebHaptics::VibratePattern(std::vector<int> offOn) {
    if (!initialised) {
        Initialise();
    }
    if (!hasVibrate || offOn.empty()) {
        return;
    }
    // Ours starts with a pause, the browser's with a vibration: a leading 0 ms vibration lines them up.
    std::vector<int> pattern;
    pattern.reserve(offOn.size() + 1);
    pattern.push_back(0);
    for (int duration : offOn) {
        pattern.push_back(std::max(duration, 0));
    }
    cellkeep_vibrate(pattern.data(), int(pattern.size()));
}

} // namespace cellkeep::platform
