/*
 * Counts frames over a window of wall time and, once Interval has passed, shows the average and
 * starts a new window.
 */
#include "platform/widgets/FrameRateCounter.h"

#include <cmath>
#include <string>

#include "platform/core/SceneObject.h"

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(FrameRateCounter, Component) {
    type.Field("Label", &FrameRateCounter::Label);
    type.Field("Interval", &FrameRateCounter::Interval);
}

void FrameRateCounter::OnEnabled() {
    // Restarting the window keeps time spent disabled out of the average.
    windowStart = std::chrono::steady_clock::now();
    frames = 0;
}

void FrameRateCounter::OnFrame() {
    ++frames;
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - windowStart).count();
    // The second test prevents a division by zero when Interval is zero or negative. 30 frames in
    // 0.5 seconds give 60.
    if (elapsed < double(Interval) || elapsed <= 0.0) {
        return;
    }
    fps = float(frames / elapsed);
    frames = 0;
    windowStart = now;
    Text* label = Label.Get() ? Label.Get() : Object().GetComponent<Text>();
    if (label) {
        label->SetText(std::to_string(std::lround(fps)) + " FPS");
    }
}

} // namespace cellkeep::platform
