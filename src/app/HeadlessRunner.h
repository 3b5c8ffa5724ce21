#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "app/LaunchOptions.h"
#include "app/Scenario.h"
#include "platform/Engine.h"

namespace cellkeep::app {

// Runs the game's scenes with no window at a fixed frame time, as fast as the machine allows:
// starts the chosen scene, plays a scenario's steps, writes the trace. The progress store stays in
// memory unless a data folder is given, so tests and bots never touch a player's progress.
class HeadlessRunner {
public:
    explicit HeadlessRunner(LaunchOptions options);
    ~HeadlessRunner();
    // Returns the process exit status: 0 on success, 2 on bad data or a failed step (with a one-line
    // message on standard error).
    int Run();

    // Builds the engine that the runner and the window share: asset folders, store, services.
    static std::unique_ptr<platform::Engine> MakeEngine(const LaunchOptions& options, bool windowed);

private:
    void RunStep(const Scenario::Step& step);
    void Frames(int64_t count);
    void WriteLine(const platform::Json& line);

    LaunchOptions options;
    std::unique_ptr<platform::Engine> engine;
    std::FILE* traceFile = nullptr;
    bool ownsTraceFile = false;
};

} // namespace cellkeep::app
