// libFuzzer target: one input is parsed as a scenario file. A DataError is the expected answer to bad
// input; any other exception, a crash or a sanitizer report is a finding, and so is a scenario that
// parses with a count of frames, a frame time or a wait outside the bounds the runner relies on (a
// run of it would never end).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Scenario.h"
#include "platform/core/DataError.h"
#include "platform/core/JsonText.h"

namespace {

using cellkeep::app::Scenario;

[[noreturn]] void Unbounded(const std::string& what) {
    std::fprintf(stderr, "fuzz_scenario: parsed with %s outside its bounds\n", what.c_str());
    std::abort();
}

void CheckBounded(const Scenario& s) {
    if (s.Dt && !(*s.Dt >= Scenario::MIN_DT && *s.Dt <= 1)) {
        Unbounded("dt " + std::to_string(*s.Dt));
    }
    for (const Scenario::Step& step : s.Steps) {
        if (step.Kind == Scenario::StepKind::Frames) {
            if (step.FrameCount < 0 || step.FrameCount > Scenario::MAX_RUN_FRAMES ||
                step.FrameTimes.size() > size_t(Scenario::MAX_RUN_FRAMES)) {
                Unbounded(step.Path + ".frames");
            }
            for (double t : step.FrameTimes) {
                if (!(t >= 0 && t <= 1)) {
                    Unbounded(step.Path + ".frames (a frame time)");
                }
            }
        } else if (step.Kind == Scenario::StepKind::Wait &&
                   !(step.Seconds >= 0 && step.Seconds <= Scenario::MAX_WAIT_SECONDS)) {
            Unbounded(step.Path + ".wait");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        CheckBounded(Scenario::Parse(cellkeep::platform::JsonText::Parse(text, "fuzz.json"), "fuzz.json"));
    } catch (const cellkeep::platform::DataError&) {
    }
    return 0;
}
