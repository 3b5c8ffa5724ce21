// The headless front end. Sections: the engine (asset folders, store, analytics), output and frames
// (trace lines, one frame, recorded settings), the run (start, steps, snapshots, recording), the replay
// check, autoplay, scenario steps.
#include "app/HeadlessRunner.h"

#include <cmath>
#include <filesystem>

#include "app/AutoplayBot.h"
#include "app/AutoplayStrategy.h"
#include "app/DragBetweenCells.h"
#include "app/GameSettings.h"
#include "app/ReplayCheck.h"
#include "app/TracingServices.h"
#include "combat/GridElement.h"
#include "combat/Tower.h"
#include "data/GameSprites.h"
#include "data/LevelsManager.h"
#include "data/SaveDataManager.h"
#include "level/LevelController.h"
#include "platform/core/Component.h"
#include "platform/core/Snapshot.h"
#include "platform/graphics/SpriteSystem.h"
#include "platform/services/MemoryStore.h"
#include "platform/services/NullAudio.h"
#include "platform/services/NullHaptics.h"
#include "platform/services/RecordingAnalytics.h"
#include "platform/world/Camera.h"
#ifdef __EMSCRIPTEN__
#include "platform/services/LocalStorageAnalytics.h"
#include "platform/services/LocalStorageStore.h"
#else
#include "platform/services/JsonLinesAnalytics.h"
#include "platform/services/SqliteStore.h"
#endif
#include "platform/services/UserDataPaths.h"
#include "platform/widgets/EventSystem.h"

namespace cellkeep::app {

using namespace platform;

namespace {
// A failed step: reported as one line, exit status 2.
struct StepError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The first candidate folder that holds settings.json wins. For a binary at /opt/x/bin/cellkeep
// these are /opt/x/bin/assets and then /opt/x/share/cellkeep/assets. Where neither fits, or
// /proc/self/exe cannot be read, the path fixed at compile time is the answer.
std::string BuiltInAssets() {
    // An installed copy keeps its assets beside the binary; a build tree uses the source folder.
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (auto candidate :
             {exe.parent_path() / "assets", exe.parent_path().parent_path() / "share/cellkeep/assets"}) {
            if (std::filesystem::is_regular_file(candidate / "settings.json", ec)) {
                return candidate.string();
            }
        }
    }
    return CELLKEEP_SOURCE_ASSETS;
}
} // namespace

// --- The engine ---

std::unique_ptr<Engine> HeadlessRunner::MakeEngine(const LaunchOptions& options, bool windowed,
                                                   std::vector<std::string>* storeNotices) {
    EngineOptions engineOptions;
    // The built-in folder goes first because later roots lie over earlier ones; the option folders
    // follow in the order given.
    engineOptions.AssetRoots.push_back(BuiltInAssets());
    for (const auto& dir : options.AssetDirs) {
        engineOptions.AssetRoots.push_back(dir);
    }
    engineOptions.Seed = options.Seed;
    engineOptions.ScreenSize = options.Screen;

    std::unique_ptr<KeyValueStore> store;
    std::unique_ptr<AnalyticsService> analytics = std::make_unique<RecordingAnalytics>();
#ifdef __EMSCRIPTEN__
    // The browser keeps the progress and the analytics in the page's local storage.
    if (windowed && !options.MemoryStore) {
        // The player has progress once a level, a pass, money or an upgrade is stored (not a switch).
        store = std::make_unique<LocalStorageStore>(
            LocalStorageStore::DEFAULT_PREFIX,
            std::vector<std::string>{data::SaveDataManager::LEVEL, data::SaveDataManager::LEVEL_LOOP,
                                     data::SaveDataManager::MONEY, data::SaveDataManager::UPGRADE_DAMAGE,
                                     data::SaveDataManager::UPGRADE_LUCK,
                                     data::SaveDataManager::UPGRADE_INCOME});
        analytics = std::make_unique<LocalStorageAnalytics>();
    } else {
        store = std::make_unique<MemoryStore>();
    }
    (void)storeNotices; // the page's storage says nothing at opening
#else
    // An empty dataDir is the sign for "keep progress in memory". It stays empty when no folder
    // was asked for, and is emptied again when the folder cannot be made, so the choice of store
    // below needs just one test.
    std::filesystem::path dataDir;
    if (options.DataDir) {
        dataDir = *options.DataDir;
        std::error_code ec;
        std::filesystem::create_directories(dataDir, ec);
        if (ec || !std::filesystem::is_directory(dataDir, ec)) {
            // One line for the folder, not one per file that would have lived in it.
            std::fprintf(stderr,
                         "cellkeep: cannot create the data folder %s (%s); progress is kept in memory for "
                         "this run and lost at exit.\n",
                         dataDir.string().c_str(),
                         ec ? ec.message().c_str() : "a file of that name is in the way");
            dataDir.clear();
        }
    } else if (windowed && !options.MemoryStore) {
        std::string problem;
        dataDir = UserDataPaths::UserDataFolder(&problem);
        if (dataDir.empty()) {
            std::fprintf(stderr, "cellkeep: %s; progress is kept in memory for this run and lost at exit.\n",
                         problem.c_str());
        }
    }
    if (!dataDir.empty()) {
        auto sqlite = std::make_unique<SqliteStore>((dataDir / UserDataPaths::PROGRESS_FILE).string());
        // Messages are copied out while the concrete type is still at hand, before the store moves
        // behind its interface. On the memory path the caller's vector is left as it was.
        if (storeNotices) {
            *storeNotices = sqlite->Messages();
        }
        store = std::move(sqlite);
        // Analytics stay on the device, beside the progress, bounded in size.
        analytics = std::make_unique<JsonLinesAnalytics>((dataDir / UserDataPaths::ANALYTICS_FILE).string());
    } else {
        store = std::make_unique<MemoryStore>();
    }
#endif
    // The engine owns its clock, and so its trace; wrap the store once the engine exists.
    auto engine = std::make_unique<Engine>(engineOptions, nullptr);
    // The game's own sprites, before any of its data (which names them) loads.
    data::GameSprites::Register(Sprites(*engine));
    engine->SetStore(std::make_unique<TracingStore>(std::move(store), engine->GetTrace()));
    engine->SetAnalytics(std::make_unique<TracingAnalytics>(std::move(analytics), engine->GetTrace()));
    // The devices beneath are null ones, yet each is wrapped like the store, so what the game asks
    // of them can still show in the trace.
    engine->SetHaptics(std::make_unique<TracingHaptics>(std::make_unique<NullHaptics>(), engine->GetTrace()));
    engine->SetAudio(std::make_unique<TracingAudio>(std::make_unique<NullAudio>(), engine->GetTrace()));
    return engine;
}

HeadlessRunner::HeadlessRunner(LaunchOptions o, RunnerHost* h) : options(std::move(o)), host(h) {}

HeadlessRunner::~HeadlessRunner() {
    // Flushed in either case, but closed only when Run opened it: with "--trace -" the stream is
    // stdout, which the rest of the process still uses.
    if (traceFile) {
        std::fflush(traceFile);
        if (ownsTraceFile) {
            std::fclose(traceFile);
        }
    }
}

// --- Output and frames ---

void HeadlessRunner::WriteLine(const Json& line, bool snapshotStep) {
    // The recorder and the replay comparison get the line first, whether or not it is printed
    // below, so neither depends on a trace file being asked for.
    if (recorder) {
        recorder->TraceLine(line);
    }
    if (replayedTraces) {
        replayedTraces->Next(line);
    }
    // A trace file takes every line. Without one, only a snapshot step's line is printed, to
    // stdout, and during a replay check not even that, which leaves stdout to the verdict.
    std::FILE* out = traceFile ? traceFile : (snapshotStep && !options.ReplayCheckFile ? stdout : nullptr);
    if (!out) {
        return;
    }
    const std::string text = line.dump();
    std::fwrite(text.data(), 1, text.size(), out);
    std::fputc('\n', out);
}

// Runs one frame and turns a scene load that failed during it into a StepError. The load handler
// only stores its message; throwing waits until the frame has returned, so the exception does not
// unwind through the engine's event call.
void HeadlessRunner::OneFrame(double dt) {
    if (host) {
        host->Frame(*engine, dt);
    } else {
        engine->Frame(dt);
    }
    if (failedLoad) {
        // The message is moved out and the slot cleared before the throw, so one failure is
        // reported once and not again by a later frame.
        const std::string message = std::move(*failedLoad);
        failedLoad.reset();
        throw StepError(message);
    }
}

// Merges a scenario's settings into the options: a value given on the command line wins, then the
// recorded one, then the option's default. It has to run before MakeEngine, which reads the seed,
// screen size and folders from the options.
void HeadlessRunner::TakeRecordedSettings(const Scenario& scenario) {
    if (scenario.Seed && !options.SeedGiven) {
        options.Seed = *scenario.Seed;
    }
    if (scenario.Dt && !options.DtGiven) {
        options.Dt = *scenario.Dt;
    }
    if (scenario.Screen && !options.ScreenGiven) {
        options.Screen = *scenario.Screen;
    }
    // The recorded folders first: the command line's lie over them (an overlay to try on a replay).
    const std::string file =
        options.ReplayCheckFile ? *options.ReplayCheckFile : options.ScenarioFile.value_or("");
    for (size_t i = 0; i < scenario.Assets.size(); ++i) {
        std::error_code ec;
        if (!std::filesystem::is_directory(scenario.Assets[i], ec)) {
            throw DataError(file, "assets[" + std::to_string(i) + "]",
                            "the asset folder " + scenario.Assets[i] + " is not there");
        }
    }
    // With recorded folders A and B and a command line folder C the order becomes A, B, C, so a
    // file in C is the one found.
    options.AssetDirs.insert(options.AssetDirs.begin(), scenario.Assets.begin(), scenario.Assets.end());
    if (scenario.Progress && options.DataDir) {
        throw DataError(file, "progress",
                        "a recording sets the whole progress store: replay it in memory, without --data-dir");
    }
    // A recording's store values are the recorded run's, as its progress is: neither goes over a
    // player's progress.
    const bool recording = scenario.Trace.is_array() || scenario.Final.is_object();
    if (recording && !scenario.Store.empty() && options.DataDir) {
        throw DataError(file, "store",
                        "a recording's store values are the recorded run's: replay it in memory, without "
                        "--data-dir");
    }
}

void HeadlessRunner::Frames(int64_t count) {
    // The whole count is charged before the first frame, so a request that is too long fails at
    // once instead of after hours of play.
    SpendFrames(double(count));
    for (int64_t i = 0; i < count; ++i) {
        OneFrame();
    }
}

void HeadlessRunner::SpendFrames(double count) {
    // The sum is compared as double, so a huge count cannot overflow an integer on the way. The
    // negated form also refuses NaN, for which every comparison is false.
    if (!(double(framesSpent) + count <= double(Scenario::MAX_RUN_FRAMES))) {
        throw StepError("the run would pass " + std::to_string(Scenario::MAX_RUN_FRAMES) +
                        " frames, the most one run may ask for (a day of game time at 60 frames a "
                        "second)");
    }
    // A part of a frame counts as a whole one: 12.5 adds 13.
    framesSpent += int64_t(std::ceil(count));
}

// --- The run ---

int HeadlessRunner::Run() {
    // Exit status 0 means the run went through, 1 that a replay differs from its recording, and 2
    // that something could not be read, started or written. A failed step also gives 2.
    Scenario scenario;
    try {
        // A replay check takes precedence over a scenario file. Its recording needs both parts,
        // and when both are absent the trace is the one named.
        if (options.ReplayCheckFile) {
            scenario = Scenario::Load(*options.ReplayCheckFile);
            if (!scenario.Trace.is_array() || !scenario.Final.is_object()) {
                throw DataError(*options.ReplayCheckFile, scenario.Trace.is_array() ? "final" : "trace",
                                "a recording to check needs the recorded trace and final snapshot");
            }
            replayedTraces.emplace(scenario.Trace);
        } else if (options.ScenarioFile) {
            scenario = Scenario::Load(*options.ScenarioFile);
        }
        // The order matters: recorded settings shape the engine, the engine's asset folders supply
        // the settings file, and the host is attached only once both have succeeded. Passing false
        // for windowed means that progress goes to disk only with a data folder given explicitly.
        TakeRecordedSettings(scenario);
        engine = MakeEngine(options, false);
        settings = GameSettings::Read(engine->Assets());
        // Catches loads the game itself starts during a frame; the first scene's failure comes
        // back from LoadScene directly.
        engine->OnSceneLoadFailed.Subscribe([this](const std::string& error) { failedLoad = error; });
        if (host) {
            host->Attach(*engine);
        }
    } catch (const DataError& e) {
        std::fprintf(stderr, "cellkeep: %s\n", e.what());
        return 2;
    }
    controls = std::make_unique<PlayControls>(*engine);
    if (scenario.Progress) {
        // The store as the recorded run found it: set before the trace follows, as it was no write of
        // that run.
        for (const auto& [key, value] : *scenario.Progress) {
            engine->Store().Write(key, value);
        }
    }
    if (options.RecordFile) {
        recorder = std::make_unique<RunRecorder>(*engine);
        recorder->OnStopped = [](const std::string& notice) {
            std::fprintf(stderr, "cellkeep: %s\n", notice.c_str());
        };
        controls->SetRecorder(recorder.get());
    }
    if (options.TraceFile) {
        if (*options.TraceFile == "-") {
            traceFile = stdout;
        } else {
            traceFile = std::fopen(options.TraceFile->c_str(), "wb");
            if (!traceFile) {
                std::fprintf(stderr, "cellkeep: cannot write the trace file %s\n",
                             options.TraceFile->c_str());
                return 2;
            }
            ownsTraceFile = true;
        }
    }
    // The sink is installed only when something will use the lines. It comes after the progress
    // writes above and before the store writes below, which is what keeps the former out of the
    // trace and lets the latter in.
    if (traceFile || recorder || options.ReplayCheckFile) {
        engine->GetTrace().Sink = [this](const Json& line) { WriteLine(line, false); };
    }
    try {
        if (recorder) {
            // The same precedence as the choice of scene further down: the scenario's level, its
            // scene, the --scene option, then the settings. The two must stay in step, or a
            // recording would name another start than the one that was run.
            Json start = scenario.StartLevel   ? Json{{"level", *scenario.StartLevel}}
                         : scenario.StartScene ? Json{{"scene", *scenario.StartScene}}
                         : options.Scene       ? Json{{"scene", *options.Scene}}
                                               : Json();
            if (start.is_null()) {
                start = Json{{"scene", settings.StartScene}};
            }
            // Begin comes before the store values are written and takes them as an argument, so
            // the recording has its start before the first traced line of the run.
            recorder->Begin(RunRecorder::Settings::Of(options), std::move(start), scenario.Store);
        }
        for (const auto& [key, value] : scenario.Store) {
            engine->Store().Write(key, value);
        }
        std::string scene;
        if (scenario.StartLevel) {
            // The level list's choosing rule, then the chosen scene at once (no transition).
            auto& levels = engine->Assets().Load<data::LevelsManager>(settings.LevelList);
            // Level numbers count from 1: with three levels, 0 and 4 are refused here and never
            // reach the choosing rule.
            const int32_t count = int32_t(levels.Levels.size());
            if (*scenario.StartLevel < 1 || *scenario.StartLevel > count) {
                throw DataError(options.ScenarioFile.value_or("scenario"), "start.level",
                                std::to_string(*scenario.StartLevel) +
                                    " is not a level: the level list has " + std::to_string(count) +
                                    (count == 1 ? " level" : " levels (1 to " + std::to_string(count) + ")"));
            }
            auto chosen = levels.ChooseLevel(*scenario.StartLevel);
            if (!chosen) {
                throw StepError("start: the level list has no location for level " +
                                std::to_string(*scenario.StartLevel));
            }
            scene = *chosen;
        } else if (scenario.StartScene) {
            scene = *scenario.StartScene;
            GameSettings::CheckScene(engine->Assets(), scene, scenario.File, "start.scene");
        } else if (options.Scene) {
            scene = *options.Scene;
            try {
                // The name came from the command line, so there is no file or key to give; only
                // the message is kept and put behind the option's name.
                GameSettings::CheckScene(engine->Assets(), scene, "", "");
            } catch (const DataError& e) {
                throw StepError("--scene '" + scene + "': " + e.Message);
            }
        } else {
            scene = settings.StartScene;
        }
        if (options.Autoplay) {
            // By now the scenario's store values are written, and they are all that a scenario may
            // add here: its steps or start would compete with the bot for control of the run.
            if (!scenario.Steps.empty() || scenario.StartLevel || scenario.StartScene) {
                throw StepError(
                    "--autoplay: the scenario may give only store values (the bot plays the rest)");
            }
            return Autoplay(scene);
        }
        if (auto error = engine->LoadScene(scene)) {
            std::fprintf(stderr, "cellkeep: %s\n", error->c_str());
            return 2;
        }
        for (const auto& step : scenario.Steps) {
            try {
                RunStep(step);
            } catch (const DataError& e) {
                // A step's own data (an argument of the wrong type) is placed in the scenario file.
                if (!e.File.empty()) {
                    throw;
                }
                throw DataError(scenario.File, step.Path + (e.JsonPath.empty() ? "" : "." + e.JsonPath),
                                e.Message);
            } catch (const StepError& e) {
                // A step that cannot run is placed at the step.
                throw DataError(scenario.File, step.Path, e.what());
            }
        }
        try {
            // The trailing frames default to 600 for a bare run and to none after a scenario or
            // recording, whose steps already say how long to play.
            Frames(options.Frames.value_or(options.ScenarioFile || options.ReplayCheckFile ? 0 : 600));
        } catch (const StepError& e) {
            throw StepError(std::string("--frames: ") + e.what());
        }
        // Saved after the trailing frames so that they belong to the recording, and before any
        // replay verdict is returned.
        if (recorder) {
            if (auto error = recorder->Save(*options.RecordFile)) {
                std::fprintf(stderr, "cellkeep: %s\n", error->c_str());
                return 2;
            }
        }
        if (options.ReplayCheckFile) {
            return CheckReplay(scenario);
        }
        if (!options.ScenarioFile && !options.TraceFile && !options.RecordFile && !options.Frames && !host) {
            // Nothing was asked of the run but the run itself: say what it did and how to see more.
            std::printf("cellkeep: ran %s for 600 frames without a window; --trace - prints its events, "
                        "--scenario FILE scripts it (see docs/headless.md)\n",
                        engine->SceneName().c_str());
        }
    } catch (const DataError& e) {
        std::fprintf(stderr, "cellkeep: %s\n", e.what());
        return 2;
    } catch (const StepError& e) {
        std::fprintf(stderr, "cellkeep: %s\n", e.what());
        return 2;
    }
    return 0;
}

// --- The replay check ---

int HeadlessRunner::CheckReplay(const Scenario& recording) {
    // The trace is compared first because it points to the earliest difference, while the final
    // snapshot shows only where the run ended. Finish closes a comparison that WriteLine has fed
    // line by line during the run.
    if (auto d = replayedTraces->Finish()) {
        std::printf("cellkeep: the replay differs at %s\n", d->Message.c_str());
        return 1;
    }
    if (auto d = ReplayCheck::CompareFinal(recording.Final, RunRecorder::FinalSnapshot(*engine))) {
        std::printf("cellkeep: the replay differs at %s\n", d->Message.c_str());
        return 1;
    }
    std::printf("cellkeep: the replay matches its recording: %zu events over %llu frames, and the final "
                "snapshot\n",
                replayedTraces->Count(), static_cast<unsigned long long>(engine->GetClock().Frame()));
    return 0;
}

// --- Autoplay ---

int HeadlessRunner::Autoplay(const std::string& menuScene) {
    // The strategy and the level range are checked before a scene loads, so a mistyped option
    // costs no play time.
    const AutoplayStrategy* strategy = AutoplayStrategy::Find(options.Strategy);
    if (!strategy) {
        std::fprintf(stderr, "cellkeep: --strategy: no strategy '%s' (there are: %s)\n",
                     options.Strategy.c_str(), AutoplayStrategy::Names().c_str());
        return 2;
    }
    auto& levels = engine->Assets().Load<data::LevelsManager>(settings.LevelList);
    const auto levelCount = int32_t(levels.Levels.size());
    // An absent last level reads as 0 and so passes this test. With five levels, a range of 4 to 9
    // fails and is quoted back as "4-9".
    if (options.FirstLevel > levelCount || options.LastLevel.value_or(0) > levelCount) {
        // As given: "N" for one level, "A-B" for a range.
        const int32_t upTo = options.LastLevel.value_or(levelCount);
        const std::string given = std::to_string(options.FirstLevel) +
                                  (upTo == options.FirstLevel ? "" : "-" + std::to_string(upTo));
        std::fprintf(stderr, "cellkeep: --levels %s: the level list has %d level%s (1 to %d)\n",
                     given.c_str(), int(levelCount), levelCount == 1 ? "" : "s", int(levelCount));
        return 2;
    }
    const int32_t last = options.LastLevel.value_or(levelCount);
    // Stored before the menu scene loads, so that the scene already finds the level the bot is to
    // begin with.
    data::SaveDataManager::SetLevel(options.FirstLevel);
    if (auto error = engine->LoadScene(menuScene)) {
        std::fprintf(stderr, "cellkeep: %s\n", error->c_str());
        return 2;
    }
    // The bot runs its frames through OneFrame, so a failed scene load reaches it as a StepError;
    // that is not caught here and ends in Run. Each result line is flushed at once, so a program
    // reading the output sees it while play goes on.
    AutoplayBot bot(
        *engine, *strategy, options.Dt, [this] { OneFrame(); },
        [](const Json& line) {
            std::puts(line.dump().c_str());
            std::fflush(stdout);
        });
    try {
        // The range includes both ends: levels 3 to 5 make 5 - 3 + 1 = 3 levels to play.
        bot.Run(last - options.FirstLevel + 1);
    } catch (const AutoplayBot::Stuck& e) {
        std::fprintf(stderr, "cellkeep: %s\n", e.what());
        return 2;
    }
    return 0;
}

// --- Scenario steps ---

void HeadlessRunner::RunStep(const Scenario::Step& step) {
    using Kind = Scenario::StepKind;
    switch (step.Kind) {
    case Kind::Wait: {
        // Frames of game time; a wait shorter than a frame still runs one. Counted as it would run at
        // the time scale that holds now, and again frame by frame (the scale may change).
        const double scale = engine->GetClock().TimeScale();
        const int64_t before = framesSpent;
        // Game time advances by Dt times the scale. Waiting 0.5 s at Dt 0.02 takes 25 frames at
        // scale 1, and at scale 2 it takes 12.5, charged as 13. A stopped clock is charged one
        // frame, as the loop then runs just one unless time starts again.
        SpendFrames(scale > 0 ? std::max(1.0, step.Seconds / (options.Dt * scale)) : 1.0);
        // Frames already paid for. If the scale drops during the wait, the loop outlasts them and
        // each further frame is charged singly, which keeps the run's limit in force.
        int64_t counted = framesSpent - before;
        // The small allowance absorbs rounding: a sum of frame times that lands just short of the
        // end would otherwise cost one frame more.
        const double end = engine->GetClock().Time() + step.Seconds - 1e-9;
        // Leaves the loop when the scale falls to 0, because game time would then never reach the
        // end.
        do {
            if (--counted < 0) {
                SpendFrames(1);
            }
            OneFrame();
        } while (engine->GetClock().Time() < end && engine->GetClock().TimeScale() > 0);
        break;
    }
    case Kind::Call: {
        const size_t dot = step.Target.find('.');
        const std::string typeName = step.Target.substr(0, dot);
        const std::string opName = step.Target.substr(dot + 1);
        const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
        if (!type || type->Kind != TypeKind::Component) {
            throw StepError("call " + step.Target + ": no component type " + typeName);
        }
        const OperationInfo* op = type->FindOperation(opName);
        if (!op) {
            throw StepError("call " + step.Target + ": " + typeName + " has no operation " + opName);
        }
        // Noted after both names are known to be good and before the operation runs, so the call
        // stands ahead of its effects in the recording.
        if (recorder) {
            recorder->Called(step.Target, step.Args);
        }
        // Only the first match is called, and a component of a derived type counts as one. Getting
        // past the loop means the scene has none.
        for (auto* c : engine->GetScene().FindAll<Component>()) {
            if (c->GetType().IsA(*type)) {
                op->Invoke(c, step.Args);
                return;
            }
        }
        throw StepError("call " + step.Target + ": the scene has no " + typeName);
    }
    case Kind::Snapshot: {
        if (recorder) {
            recorder->SnapshotTaken(step.Target);
        }
        Json line = Json::object();
        // Rounded to microseconds, so 1.23456789 is written as 1.234568 and the noise of summed
        // frame times stays out of the output.
        line["t"] = std::round(engine->GetClock().Time() * 1e6) / 1e6;
        line["frame"] = engine->GetClock().Frame();
        line["ev"] = "snapshot";
        line["name"] = step.Target;
        Json body = Snapshot::Take(*engine);
        // The snapshot's parts are laid beside the header fields, not nested under a key; a part
        // with the same key as a header field would replace it.
        for (auto it = body.begin(); it != body.end(); ++it) {
            line[it.key()] = it.value();
        }
        WriteLine(line, true);
        break;
    }
    case Kind::Click: {
        SceneObject* target = engine->GetScene().Find(step.Target);
        if (!target) {
            throw StepError("click " + step.Target + ": no such object in the scene");
        }
        // A control that is hidden or not usable ignores the click, as it would a player's.
        Events(*engine).Click(*target);
        engine->Frame(options.Dt);
        break;
    }
    case Kind::Pointer: {
        PointerInput& pointer = engine->Pointer();
        if (step.PointerAction == "press") {
            pointer.Press(step.Screen);
        } else if (step.PointerAction == "move") {
            pointer.Move(step.Screen);
        } else if (step.PointerAction == "release") {
            pointer.Release(step.Screen);
        } else {
            Events(*engine).ClickAt(step.Screen);
        }
        // A step may hold its frame back, so that several pointer changes fall into one frame.
        if (step.RunsFrame) {
            engine->Frame(options.Dt);
        }
        break;
    }
    case Kind::Frames:
        // A step gives either a count or a list of frame times. With an empty list the count is
        // run here and the code below has nothing to do; otherwise the listed times are played
        // exactly, which repeats a recording's uneven frames.
        if (step.FrameTimes.empty()) {
            Frames(step.FrameCount);
        }
        SpendFrames(double(step.FrameTimes.size()));
        for (const double dt : step.FrameTimes) {
            OneFrame(dt);
        }
        break;
    case Kind::Switch:
        // Goes through the same controls that were handed the recorder, as does the resize below.
        controls->ToggleStoredSwitch(step.Target);
        break;
    case Kind::Sound:
        // A front end's own sound (a button's click): played, and so traced, as the recorded run did.
        engine->Audio().Play(step.Target);
        break;
    case Kind::Resize:
        controls->SetScreenSize(step.Size);
        break;
    case Kind::Drag: {
        auto* level = engine->GetScene().FindFirst<level::LevelController>();
        // With the camera checked here, DragBetweenCells has no reason to return false, so its
        // result is not read.
        if (!level || !Camera::MainOf(engine->GetScene())) {
            throw StepError("drag: the scene has no level controller or no main camera");
        }
        // Throws instead of returning null, so the pointers can be dereferenced below. Both cells
        // are found before the press, and a bad target leaves no drag half done.
        auto cellAt = [&](glm::ivec2 at) -> combat::GridElement* {
            if (combat::GridElement* g = level->CellAt(at)) {
                return g;
            }
            throw StepError("drag: no cell [" + std::to_string(at.x) + ", " + std::to_string(at.y) + "]");
        };
        combat::GridElement* from = cellAt(step.FromCell);
        combat::GridElement* to = cellAt(step.ToCell);
        DragBetweenCells(*engine, *from, *to, [this] { engine->Frame(options.Dt); });
        break;
    }
    }
}

} // namespace cellkeep::app
