// The bench mode: the game's start as a player sees it (window, sound, the first scene's first frame),
// then the first level of the level list in play, with BENCH_TOWERS towers of every type and tier on its
// free cells and BENCH_ENEMIES enemies of every kind along its road, drawn at a fixed frame time. Prints
// the time from process start to the first drawn frame of the menu and of the level (with the processor
// time of all threads by then, and where the time went, phase by phase), frame and drawing times (with
// glFinish), draw calls and resident memory.
#include <SDL.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <numeric>
#include <string>
#include <time.h>

#include "app/DesktopRunner.h"
#include "app/Renderer.h"
#include "app/SdlAudio.h"
#include "combat/EnemyUnit.h"
#include "combat/GridElement.h"
#include "combat/Tower.h"
#include "data/LevelsManager.h"
#include "data/TowersManager.h"
#include "data/UnitStats.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"

namespace cellkeep::app {

using namespace platform;

namespace {

constexpr int BENCH_ENEMIES = 300;
constexpr int BENCH_TOWERS = 40;
constexpr int WARM_UP_FRAMES = 30;
constexpr int PASS_TIMING_FRAMES = 30;
// Enemies walk this slowly and live this long in the bench, so the count stays for the whole run.
constexpr float BENCH_ENEMY_SPEED = 0.05f;
constexpr float BENCH_ENEMY_HP = 1e6f;
// Taken before the program's other statics are initialised; the loader's and the libraries' own work
// before it is not counted.
const std::chrono::steady_clock::time_point processStart __attribute__((init_priority(101))) =
    std::chrono::steady_clock::now();

double Megabytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stod(line.substr(std::strlen(field))) / 1024.0;
        }
    }
    return 0.0;
}

double MillisecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Processor time of the calling thread alone.
double ThreadCpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Processor time of every thread of the process: the work done, whatever else the machine runs.
double ProcessCpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The same as a whole-process figure from the C library (in the start-up's lines).
double ProcessorMilliseconds() {
    return 1e3 * double(std::clock()) / double(CLOCKS_PER_SEC);
}

std::string Summary(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const double mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
    char text[96];
    std::snprintf(text, sizeof text, "mean %.2f ms, median %.2f ms, p95 %.2f ms", mean, v[v.size() / 2],
                  v[std::min(v.size() - 1, v.size() * 95 / 100)]);
    return text;
}

// Towers of every type and tier on the free cells, enemies of every kind spread over the road cells.
// Returns what could not be set up, or an empty string.
std::string Populate(Engine& engine, level::LevelController& level) {
    Scene& scene = engine.GetScene();
    const data::TowersManager* catalogue = level.towersManager;
    if (!catalogue || catalogue->TierTowers(1).empty() || catalogue->MaxTier() < 1) {
        return "the level has no tower catalogue";
    }
    // Every type of the catalogue in turn, one tier after the other.
    const size_t typeCount = catalogue->TierTowers(1).size();
    int towers = 0;
    std::vector<glm::vec3> road;
    for (const auto& ref : level.Grids()) {
        combat::GridElement* cell = ref.Get();
        if (!cell) {
            continue;
        }
        if (!cell->IsCanPlaceTower) {
            road.push_back(cell->GetTransform().GetPosition());
            continue;
        }
        if (cell->CurrentTower() || towers >= BENCH_TOWERS) {
            continue;
        }
        const auto& tier =
            catalogue->TierTowers(1 + int32_t(size_t(towers) / typeCount) % catalogue->MaxTier());
        const TemplateRef& source =
            tier.empty() ? catalogue->TierTowers(1)[0] : tier[size_t(towers) % tier.size()];
        if (!source) {
            return "the tower catalogue has an empty entry";
        }
        SceneObject& made =
            scene.Create(*source.Value, level.MakeCreatePosition(*cell), glm::quat(1, 0, 0, 0));
        if (auto* tower = made.GetComponent<combat::Tower>()) {
            level.PlaceTower(*tower, *cell);
            ++towers;
        }
    }
    if (towers < BENCH_TOWERS) {
        return "the level has free cells for " + std::to_string(towers) + " towers only";
    }
    if (road.empty() || !level.PlayerBase()) {
        return "the level has no road or no player base";
    }
    const char* kinds[] = {"basic", "fast",  "tough", "basic", "fast",
                           "tough", "basic", "fast",  "tough", "boss"};
    for (const char* kind : kinds) {
        auto& stats = engine.Assets().Load<data::UnitStats>("data/enemies/" + std::string(kind));
        stats.Speed = BENCH_ENEMY_SPEED;
        stats.Hp = BENCH_ENEMY_HP;
    }
    Random& random = engine.GetRandom();
    const glm::vec3 goal = level.PlayerBase()->GetTransform().GetPosition();
    for (int i = 0; i < BENCH_ENEMIES; ++i) {
        const glm::vec3 at = road[size_t(i) % road.size()] +
                             glm::vec3(random.Range(-0.5f, 0.5f), 0.0f, random.Range(-0.5f, 0.5f));
        const char* kind = i % 100 == 99 ? kinds[3] : kinds[i % 3];
        const Template& enemy = engine.Assets().LoadTemplate("enemies/" + std::string(kind));
        scene.Create(enemy, at, glm::quat(1, 0, 0, 0)).GetComponent<combat::EnemyUnit>()->SetTarget(goal);
    }
    return {};
}

} // namespace

int DesktopRunner::RunBench() {
    const glm::ivec2 size = options.ScreenGiven ? options.Screen : glm::ivec2(1080, 1920);
    LaunchOptions benchOptions = options;
    benchOptions.MemoryStore = true;
    benchOptions.DataDir.reset();
    level::LevelController* level = nullptr;
    double menuFrame = 0.0, menuCpu = 0.0;
    std::vector<std::pair<const char*, double>> phases;
    auto phase = [&](const char* name) { phases.emplace_back(name, MillisecondsSince(processStart)); };
    phase("statics");
    try {
        // In the game's order: the engine, then the window.
        engine = HeadlessRunner::MakeEngine(benchOptions, false);
        phase("engine");
        PrepareSprites(*engine);
        PrefetchData(*engine);
        phase("sprites and data started");
        if (auto error = OpenWindow(size, false)) {
            std::fprintf(stderr, "cellkeep: %s\n", error->c_str());
            return 1;
        }
        phase("window");
        SDL_GL_SetSwapInterval(0);
        InstallDrawing(*engine);
        // Sound on, as the windowed game has it: its set-up belongs to the start.
        auto sdlAudio = std::make_unique<SdlAudio>();
        audio = sdlAudio.get();
        engine->SetAudio(std::move(sdlAudio));
        SyncAudioSwitches(true);
        phase("sound");
        // The first scene's first frame, drawn and finished, as a player starting the game sees it.
        LoadStartScene();
        phase("menu loaded");
        if (!engine->LastLoadError().empty()) {
            return 2;
        }
        engine->Frame(options.Dt);
        audio->Update();
        glFinish();
        menuFrame = MillisecondsSince(processStart);
        menuCpu = ProcessorMilliseconds();
        phase("menu drawn");
        auto& levels = engine->Assets().Load<data::LevelsManager>("data/levels");
        const auto scene = levels.ChooseLevel(1);
        if (!scene) {
            std::fprintf(stderr, "cellkeep: bench: the level list has no location for level 1\n");
            return 2;
        }
        if (auto error = engine->LoadScene(*scene)) {
            std::fprintf(stderr, "cellkeep: %s\n", error->c_str());
            return 2;
        }
        level = engine->GetScene().FindFirst<level::LevelController>();
        phase("level loaded");
    } catch (const DataError& e) {
        std::fprintf(stderr, "cellkeep: %s\n", e.what());
        return 2;
    }
    if (!level) {
        std::fprintf(stderr, "cellkeep: bench: the level scene has no LevelController\n");
        return 2;
    }
    const double dt = options.Dt;
    // The first frame of the level as the player would see it: drawn and finished.
    engine->Frame(dt);
    glFinish();
    const double firstFrame = MillisecondsSince(processStart);
    const double firstCpu = ProcessorMilliseconds();
    phase("level drawn");
    const double firstResident = Megabytes("VmRSS:");

    // Into play without drawing: the countdown, then the board filled.
    auto draw = std::move(engine->DrawHook);
    engine->DrawHook = nullptr;
    level->StartLevel();
    for (int i = 0; i < 100000 && !level->Fsm().Is(level::LevelController::LevelState::Play); ++i) {
        engine->Frame(dt);
    }
    if (std::string error = Populate(*engine, *level); !error.empty()) {
        std::fprintf(stderr, "cellkeep: bench: %s\n", error.c_str());
        return 2;
    }
    std::vector<double> frames, draws, steps;
    auto frameStart = std::chrono::steady_clock::now();
    engine->DrawHook = [&] {
        steps.push_back(MillisecondsSince(frameStart));
        const auto t0 = std::chrono::steady_clock::now();
        draw();
        glFinish();
        draws.push_back(MillisecondsSince(t0));
    };
    const int count = *options.BenchFrames;
    // Warm-up frames, then count measured ones; returns the processor time per measured frame of all
    // threads and of this one (the game, the renderer and the driver's work on the drawing thread: its
    // vertices, triangle set-up and binning; the driver's own threads fill the pixels).
    auto measure = [&] {
        double cpuStart = 0.0, threadStart = 0.0;
        for (int i = 0; i < WARM_UP_FRAMES + count; ++i) {
            if (i == WARM_UP_FRAMES) {
                frames.clear();
                draws.clear();
                steps.clear();
                cpuStart = ProcessCpuMilliseconds();
                threadStart = ThreadCpuMilliseconds();
            }
            frameStart = std::chrono::steady_clock::now();
            SDL_PumpEvents();
            engine->Frame(dt);
            frames.push_back(MillisecondsSince(frameStart));
        }
        return std::pair{(ProcessCpuMilliseconds() - cpuStart) / double(count),
                         (ThreadCpuMilliseconds() - threadStart) / double(count)};
    };
    const auto [cpuPerFrame, mainCpuPerFrame] = measure();
    // The pass timing's frames below also draw: the summaries are of the measured frames alone.
    const std::string frameSummary = Summary(frames), drawSummary = Summary(draws),
                      stepSummary = Summary(steps);
    const Renderer::Stats stats = renderer->LastStats();
    // Then where the drawing goes, pass by pass, over frames of their own (timing serialises them).
    std::array<std::vector<double>, 6> passes;
    renderer->SetPassTiming(true);
    for (int i = 0; i < std::min(count, PASS_TIMING_FRAMES); ++i) {
        SDL_PumpEvents();
        engine->Frame(dt);
        const Renderer::PassTimes& t = renderer->LastPassTimes();
        const double values[] = {t.Shapes, t.Ground, t.WorldQuads, t.WorldCanvases, t.Upscale, t.Screen};
        for (size_t p = 0; p < passes.size(); ++p) {
            passes[p].push_back(values[p]);
        }
    }
    renderer->SetPassTiming(false);
    size_t enemies = 0;
    for (combat::EnemyUnit* unit : engine->GetScene().FindAll<combat::EnemyUnit>()) {
        enemies += unit->Object().IsRemoved() ? 0 : 1;
    }
    const char* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const bool playing = level->Fsm().Is(level::LevelController::LevelState::Play);
    std::printf("bench: %dx%d on %s; %s %s, %zu enemies, %d towers, %zu frames\n", drawable.x, drawable.y,
                glRenderer ? glRenderer : "?", engine->SceneName().c_str(),
                playing ? "in play" : "NOT in play", enemies, BENCH_TOWERS, frames.size());
    std::printf("bench: start-up: processor time of all threads by the menu's first frame %.1f ms, by the "
                "level's %.1f ms; phases, ms each:",
                menuCpu, firstCpu);
    for (size_t i = 0; i < phases.size(); ++i) {
        std::printf("%s %s %.1f", i ? "," : "", phases[i].first,
                    phases[i].second - (i ? phases[i - 1].second : 0.0));
    }
    std::printf("\n");
    std::printf("bench: first frame of the level done %.1f ms after start (resident %.1f MB then)\n",
                firstFrame, firstResident);
    std::printf("bench: first frame of the menu done %.1f ms after start\n", menuFrame);
    std::printf("bench: frame (engine + draw + finish): %s\n", frameSummary.c_str());
    std::printf("bench: draw + finish: %s\n", drawSummary.c_str());
    std::printf("bench: the frame before its drawing (events, the game's steps): %s\n", stepSummary.c_str());
    std::printf("bench: processor time per frame, all threads (the driver's too): %.2f ms, the drawing "
                "thread's %.2f ms\n",
                cpuPerFrame, mainCpuPerFrame);
    if (!passes[0].empty()) {
        const char* names[] = {"shapes", "ground", "world quads", "world canvases", "upscale", "interface"};
        std::printf("bench: passes, median ms (serialised with glFinish):");
        for (size_t p = 0; p < passes.size(); ++p) {
            std::sort(passes[p].begin(), passes[p].end());
            std::printf("%s %s %.2f", p ? "," : "", names[p], passes[p][passes[p].size() / 2]);
        }
        std::printf("\n");
    }
    std::printf("bench: %d draw calls, %d meshes, %d triangles, %d quads per frame\n", stats.DrawCalls,
                stats.Meshes, stats.Triangles, stats.Quads);
    // The same board at the speed button's fast setting: a frame runs that many steps, drawn once.
    level->ToggleSpeed();
    const double fastCpuPerFrame = measure().first;
    std::printf("bench: at %gx (%d steps a frame): frame %s; draw + finish %s; processor time per frame "
                "%.2f ms\n",
                level->Speed(), std::max(1, GameClock::WholeSteps(level->Speed())), Summary(frames).c_str(),
                Summary(draws).c_str(), fastCpuPerFrame);
    std::printf("bench: resident memory %.1f MB (peak %.1f MB)\n", Megabytes("VmRSS:"), Megabytes("VmHWM:"));
    return 0;
}

} // namespace cellkeep::app
