#pragma once
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/GameSettings.h"
#include "app/LaunchOptions.h"
#include "app/PlayControls.h"
#include "app/ReplayCheck.h"
#include "app/RunRecorder.h"
#include "app/Scenario.h"
#include "platform/core/Engine.h"

namespace cellkeep::app {

// A host that runs the runner's frames itself, for a run that also draws them (the screenshot mode):
// Attach is called once the engine exists, before the first scene loads; Frame instead of
// Engine::Frame for every frame the runner runs.
class RunnerHost {
public:
    virtual ~RunnerHost() = default;
    virtual void Attach(platform::Engine& engine) = 0;
    virtual void Frame(platform::Engine& engine, double dt) = 0;
};

// Runs the game's scenes with no window at a fixed frame time, as fast as the machine allows:
// starts the chosen scene, plays a scenario's steps, writes the trace. The progress store stays in
// memory unless a data folder is given, so tests and bots never touch a player's progress.
class HeadlessRunner {
public:
    // host may be null (a plain headless run); it must outlive the runner.
    explicit HeadlessRunner(LaunchOptions options, RunnerHost* host = nullptr);
    ~HeadlessRunner();
    // Returns the process exit status: 0 on success, 2 on bad data or a failed step (with a one-line
    // message on standard error).
    int Run();

    // The engine of the last Run (null before it).
    platform::Engine* GetEngine() { return engine.get(); }

    // Builds the engine that the runner and the window share: asset folders, store, services. What the
    // progress store said at opening (a newer save left alone, a full disk) goes to storeNotices too.
    static std::unique_ptr<platform::Engine> MakeEngine(const LaunchOptions& options, bool windowed,
                                                        std::vector<std::string>* storeNotices = nullptr);

private:
    // The bot's run from the menu scene (see AutoplayBot); returns the exit status.
    int Autoplay(const std::string& menuScene);
    // A recording's seed, frame time, screen and asset folders where the command line gives none.
    void TakeRecordedSettings(const Scenario& scenario);
    // Compares the replayed trace and final state with the recording's; returns the exit status.
    int CheckReplay(const Scenario& recording);
    void RunStep(const Scenario::Step& step);
    void Frames(int64_t count);
    // Counts frames a scripted run is about to run (roughly, for a wait) against
    // Scenario::MAX_RUN_FRAMES; throws before the run would pass it.
    void SpendFrames(double count);
    void OneFrame() { OneFrame(options.Dt); }
    void OneFrame(double dt);
    // A trace line: to the trace file (snapshot steps' lines to standard output without one), the
    // recorder and the replay check.
    void WriteLine(const platform::Json& line, bool snapshotStep);

    LaunchOptions options;
    GameSettings settings;
    RunnerHost* host = nullptr;
    std::unique_ptr<platform::Engine> engine;
    std::unique_ptr<PlayControls> controls;
    std::unique_ptr<RunRecorder> recorder;
    // --replay-check: the replay's trace lines compared with the recording's as they come.
    std::optional<ReplayCheck::Traces> replayedTraces;
    std::FILE* traceFile = nullptr;
    bool ownsTraceFile = false;
    // A requested scene that failed to load in the last frame: the run ends with it (status 2).
    std::optional<std::string> failedLoad;
    int64_t framesSpent = 0; // by the scenario's steps and --frames
};

} // namespace cellkeep::app
