#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/Reflection.h"

namespace cellkeep::app {

// A scripted run: progress values to set, where to start, and steps (see docs/headless.md). A
// recording of a run (RunRecorder) is a scenario too: it adds the run's settings, the progress store
// as the run found it, input steps that run no frame of their own, the frames with their time steps,
// and what the run traced, for a replay to compare with.
struct Scenario {
    enum class StepKind { Wait, Call, Click, Drag, Pointer, Snapshot, Frames, Switch, Sound, Resize };
    struct Step {
        StepKind Kind;
        std::string Path;                  // JSON path in the scenario file: "steps[3]"
        double Seconds = 0;                // Wait
        std::string Target;                // Call: "Type.Operation"; Click: object path; Snapshot: name;
                                           // Switch: the stored switch's key; Sound: its name
        platform::Json Args;               // Call arguments
        glm::ivec2 FromCell{0}, ToCell{0}; // Drag
        std::string PointerAction;         // Pointer: press, move, release, click
        glm::vec2 Screen{0};               // Pointer
        bool RunsFrame = true;             // Pointer: false feeds the input for the next frame only
        int64_t FrameCount = 0;            // Frames: so many frames of the run's frame time...
        std::vector<double> FrameTimes;    // ...or one frame per listed time step (seconds)
        glm::ivec2 Size{0};                // Resize: screen pixels
    };
    // The longest wait a step may ask for: a day of game time (a longer one would never end).
    static constexpr double MAX_WAIT_SECONDS = 86400.0;
    // The shortest frame time a run may take (--dt, a recording's "dt"): a shorter one would make a
    // wait of game time a practically endless number of frames.
    static constexpr double MIN_DT = 1e-4;
    // The most frames one run may ask for, its steps and --frames together: a day of game time at
    // 60 frames a second. A step or option that would pass it fails before it runs a frame.
    static constexpr int64_t MAX_RUN_FRAMES = 5184000;
    // The largest scenario or recording file read (a recording holds at most a few tens of MiB).
    static constexpr uintmax_t MAX_FILE_BYTES = uintmax_t(64) << 20;

    std::vector<std::pair<std::string, int32_t>> Store;
    std::optional<int> StartLevel;
    std::optional<std::string> StartScene;
    std::vector<Step> Steps;
    std::string File; // the file it was read from

    // What a recording adds. Seed, frame time and screen size stand in for the command line's when it
    // gives none; asset folders come before the command line's. Progress is the whole progress store
    // at the start, set before anything is traced.
    std::optional<uint64_t> Seed;
    std::optional<double> Dt;
    std::optional<glm::ivec2> Screen;
    std::vector<std::string> Assets;
    std::optional<std::vector<std::pair<std::string, int32_t>>> Progress;
    // The recorded run's trace lines (an array) and its final snapshot (an object); null when absent.
    platform::Json Trace;
    platform::Json Final;

    // Reads and checks a scenario file; throws DataError naming the file and the JSON path.
    static Scenario Load(const std::string& file);
    static Scenario Parse(const platform::Json& j, const std::string& file);
};

} // namespace cellkeep::app
