#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "app/LaunchOptions.h"
#include "platform/core/InputObserver.h"
#include "platform/core/Reflection.h"

namespace cellkeep::platform {
class Engine;
class Trace;
} // namespace cellkeep::platform

namespace cellkeep::app {

// Records a run as a scenario that plays it back to the same end (docs/headless.md, "Recordings"):
// the run's seed, frame time, screen size and asset folders, the progress store as the run found it,
// where it started, every input in the order it arrived (pointer presses, moves and releases in screen
// pixels, clicks at a point, the front end's keys as calls of the level's operations, switches, screen
// sizes, a scenario's calls and snapshots), each frame's time step, and the trace lines the run wrote. The
// final snapshot is taken when the recording is written, so a recording can be saved at any point of a run.
//
// Cost: one vector append per frame and per input; each trace line is kept as its text.
//
// Size: a recording holds at most MAX_BYTES of steps and trace lines (about an hour of a window's
// play). On reaching it, the recording ends at that moment, between two frames: what comes later is
// not recorded, the final snapshot is the one of that moment (so the recording still replays to its
// end), and OnStopped gets a one-line notice once.
class RunRecorder : public platform::InputObserver {
public:
    static constexpr size_t MAX_BYTES = size_t(32) << 20;

    struct Settings {
        uint64_t Seed = 1;
        double Dt = 1.0 / 60.0;          // the frame time that "frames": N steps stand for
        std::vector<std::string> Assets; // absolute, so the recording replays from any folder

        // The seed, frame time and asset folders of a run started with options.
        static Settings Of(const LaunchOptions& options);
    };

    // Starts observing engine's input; Begin follows before the first frame.
    explicit RunRecorder(platform::Engine& engine, size_t maxBytes = MAX_BYTES);
    ~RunRecorder() override;
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    // The run's settings, the progress store as it is now (read before the run writes to it), the
    // start ({"level": N} or {"scene": name}) and the store values the run writes first (traced).
    void Begin(const Settings& settings, platform::Json start,
               const std::vector<std::pair<std::string, int32_t>>& storeWrites = {});
    // Routes the engine's trace through the recorder; a sink already there still gets every line.
    void FollowTrace(platform::Trace& trace);
    // A trace line the run wrote outside the engine's trace (a scenario's snapshot lines).
    void TraceLine(const platform::Json& line);

    // InputObserver.
    void PointerPressed(glm::vec2 screen) override;
    void PointerMoved(glm::vec2 screen) override;
    void PointerReleased(glm::vec2 screen) override;
    void ClickedAt(glm::vec2 screen) override;
    void FrameStarting(double dt) override;

    // Inputs that do not come through the engine: the front end's controls and a scenario's steps.
    void Switched(const std::string& key);
    void SoundPlayed(const std::string& name);
    void Resized(glm::ivec2 size);
    void Called(const std::string& target, const platform::Json& args);
    void SnapshotTaken(const std::string& name);

    // The recording so far, with the final snapshot of the engine as it is now.
    platform::Json Document() const;
    // Writes Document to file (through a temporary file beside it, so a failed write leaves no half
    // file); returns the error message, or nothing.
    std::optional<std::string> Save(const std::string& file) const;
    // What a recording's "final" holds: the engine's snapshot now, after its "t" and "frame".
    static platform::Json FinalSnapshot(platform::Engine& engine);
    // The recording as text: one step and one trace line a line.
    static std::string Format(const platform::Json& document);

    // Frames and trace lines recorded so far.
    uint64_t FrameCount() const { return frameCount; }
    size_t TraceLineCount() const { return traceLines.size(); }
    // True once the recording has reached its largest size and ended.
    bool Stopped() const { return stopped; }
    // Called once, with a one-line notice, when the recording ends at its largest size.
    std::function<void(const std::string&)> OnStopped;

private:
    // At a moment between two frames (the next frame or input is about to be recorded): ends the
    // recording there when it has reached its size. True when it has ended.
    bool EndsHere();
    void Input(platform::Json step);
    void Pointer(const char* action, glm::vec2 screen);
    // Appends the frames not yet written as steps to out: runs of the default frame time as counts.
    void FlushFrames(std::vector<platform::Json>& out, const std::vector<double>& frames) const;

    platform::Engine& engine;
    platform::Trace* trace = nullptr;
    platform::Json header = platform::Json::object();
    // Kept as a vector, not a JSON array: a JSON array built with diagnostics costs its length on every
    // append.
    std::vector<platform::Json> steps;
    std::vector<double> pendingFrames; // frames since the last input step
    bool lastStepIsMove = false;       // the last step is a pointer move with no frame after it
    double defaultDt = 1.0 / 60.0;
    uint64_t frameCount = 0;
    std::vector<std::string> traceLines;
    size_t maxBytes;
    size_t bytes = 0; // of steps, frames and trace lines so far, as text
    bool stopped = false;
    platform::Json stoppedFinal; // the final snapshot of the moment the recording ended
};

} // namespace cellkeep::app
