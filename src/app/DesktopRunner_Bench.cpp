// The bench mode: a generated scene of many meshes and widgets drawn at a fixed frame time; prints
// frame and drawing times, draw calls, memory and the time to the first frame.
#include <SDL.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <unistd.h>

#include "app/DesktopRunner.h"
#include "app/Renderer.h"
#include "platform/Engine.h"

namespace cellkeep::app {

using namespace platform;

namespace {

constexpr int BENCH_MESHES = 300;
constexpr int BENCH_WORLD_CANVASES = 20;
constexpr int BENCH_SCREEN_CANVASES = 20;
const auto processStart = std::chrono::steady_clock::now();

Json Rect(glm::vec2 position, glm::vec2 size) {
    return {{"type", "RectTransform"},
            {"AnchoredPosition", {position.x, position.y}},
            {"SizeDelta", {size.x, size.y}}};
}

// A board of meshes under a camera looking down, health-bar canvases over some of them and stacked
// interface panels, as a busy level would show.
Json BenchScene() {
    const char* kinds[] = {"Box", "Cylinder", "Sphere", "Capsule", "Cone", "HexPrism", "Torus", "Octahedron"};
    const char* glyphs[] = {"star", "bolt", "snowflake", "drop"};
    Json objects = Json::array();
    objects.push_back({{"name", "Camera"},
                       {"position", {0, 22, -14}},
                       {"rotation", {58, 0, 0}},
                       {"components", {{{"type", "Camera"}, {"FieldOfView", 50}}}}});
    objects.push_back(
        {{"name", "Ground"},
         {"components",
          {{{"type", "MeshRenderer"}, {"Mesh", "Plane"}, {"Scale", {40, 1, 40}}, {"Color", "#7fb069"}}}}});
    for (int i = 0; i < BENCH_MESHES; ++i) {
        const float x = float(i % 15) * 1.3f - 9.1f, z = float(i / 15) * 1.1f - 11.0f;
        Json mesh = {
            {"type", "MeshRenderer"},
            {"Mesh", kinds[i % 8]},
            {"Offset", {0, 0.5, 0}},
            {"Scale", {0.8, 0.8, 0.8}},
            {"Color", {0.3 + 0.6 * ((i * 37) % 10) / 10.0, 0.4 + 0.05 * (i % 7), 0.9 - 0.07 * (i % 9)}}};
        if (i % 3 == 0) {
            mesh["Glyph"] = glyphs[i % 4];
        }
        objects.push_back(
            {{"name", "Mesh" + std::to_string(i)}, {"position", {x, 0, z}}, {"components", {mesh}}});
    }
    for (int i = 0; i < BENCH_WORLD_CANVASES; ++i) {
        const float x = float(i % 5) * 3.0f - 6.0f, z = float(i / 5) * 4.0f - 8.0f;
        objects.push_back(
            {{"name", "Bar" + std::to_string(i)},
             {"position", {x, 1.6, z}},
             {"rotation", {58, 0, 0}},
             {"scale", {0.01, 0.01, 0.01}},
             {"components", {{{"type", "Canvas"}, {"Mode", "WorldSpace"}, {"WorldSize", {120, 20}}}}},
             {"children",
              {{{"name", "Back"},
                {"components", {Rect({0, 0}, {120, 20}), {{"type", "Image"}, {"Color", "#202020"}}}}},
               {{"name", "Fill"},
                {"components",
                 {Rect({0, 0}, {116, 16}), {{"type", "Image"}, {"Color", "#e04040"}, {"FillAmount", 0.7}}}}},
               {{"name", "Damage"},
                {"components",
                 {Rect({0, 30}, {120, 40}), {{"type", "Text"}, {"Text", "-12"}, {"FontSize", 30}}}}}}}});
    }
    for (int i = 0; i < BENCH_SCREEN_CANVASES; ++i) {
        Json buttons = Json::array();
        for (int b = 0; b < 3; ++b) {
            buttons.push_back(
                {{"name", "Button" + std::to_string(b)},
                 {"components",
                  {Rect({float(b - 1) * 300.0f, -40.0f}, {260, 110}),
                   {{"type", "Image"}, {"Sprite", "rounded_rect"}, {"Color", "#4a90d9"}},
                   {{"type", "Button"}}}},
                 {"children",
                  {{{"name", "Label"},
                    {"components",
                     {Rect({0, 0}, {240, 100}),
                      {{"type", "Text"}, {"Text", "Buy 125"}, {"FontSize", 44}, {"Bold", true}}}}}}}});
        }
        buttons.push_back(
            {{"name", "Icon"},
             {"components",
              {Rect({-380, 60}, {90, 90}), {{"type", "Image"}, {"Sprite", "heart"}, {"Color", "#ff5a5a"}}}}});
        buttons.push_back({{"name", "Title"},
                           {"components",
                            {Rect({40, 60}, {600, 80}),
                             {{"type", "Text"}, {"Text", "Wave 3 of 10: 1 234 coins"}, {"FontSize", 48}}}}});
        objects.push_back({{"name", "Hud" + std::to_string(i)},
                           {"components", {{{"type", "Canvas"}, {"SortOrder", i}}}},
                           {"children",
                            {{{"name", "Panel"},
                              {"components",
                               {Rect({0, 800.0f - float(i) * 84.0f}, {960, 300}),
                                {{"type", "Image"}, {"Sprite", "rounded_rect"}, {"Color", "#f4efe6e0"}},
                                {{"type", "CanvasGroup"}, {"Alpha", 0.9}}}},
                              {"children", buttons}}}}});
    }
    return {{"objects", objects}};
}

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

} // namespace

int DesktopRunner::RunBench() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cellkeep-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "scenes");
    std::ofstream(folder / "scenes/Bench_scene.json") << BenchScene().dump();

    LaunchOptions benchOptions = options;
    benchOptions.AssetDirs.push_back(folder.string());
    benchOptions.Scene = "Bench_scene";
    benchOptions.ScenarioFile.reset();
    benchOptions.Frames = *options.BenchFrames;
    const glm::ivec2 size = options.ScreenGiven ? options.Screen : glm::ivec2(1080, 1920);
    if (auto error = OpenWindow(size, false)) {
        std::fprintf(stderr, "cellkeep: %s\n", error->c_str());
        std::filesystem::remove_all(folder);
        return 1;
    }
    SDL_GL_SetSwapInterval(0);

    // Each frame: the engine's frame with drawing, then glFinish so the GPU work is counted.
    struct Timing : RunnerHost {
        DesktopRunner* Runner;
        std::vector<double> Frames, Draws;
        double FirstFrame = -1.0;
        Renderer::Stats Stats;
        void Attach(Engine& e) override {
            Runner->Attach(e);
            auto draw = e.DrawHook;
            e.DrawHook = [this, draw] {
                const auto t0 = std::chrono::steady_clock::now();
                draw();
                glFinish();
                Draws.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            };
        }
        void Frame(Engine& e, double dt) override {
            const auto t0 = std::chrono::steady_clock::now();
            Runner->Frame(e, dt);
            const auto t1 = std::chrono::steady_clock::now();
            Frames.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            if (FirstFrame < 0.0) {
                FirstFrame = std::chrono::duration<double, std::milli>(t1 - processStart).count();
            }
            Stats = Runner->renderer->LastStats();
        }
    } timing;
    timing.Runner = this;
    HeadlessRunner runner(benchOptions, &timing);
    const int status = runner.Run();
    std::filesystem::remove_all(folder);
    if (status != 0 || timing.Frames.empty()) {
        return status;
    }
    auto summary = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const double mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
        char text[96];
        std::snprintf(text, sizeof text, "mean %.2f ms, median %.2f ms, p95 %.2f ms", mean, v[v.size() / 2],
                      v[std::min(v.size() - 1, v.size() * 95 / 100)]);
        return std::string(text);
    };
    const char* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::printf("bench: %dx%d on %s; %d meshes, %d world-space and %d screen-space canvases, %zu frames\n",
                drawable.x, drawable.y, glRenderer ? glRenderer : "?", BENCH_MESHES, BENCH_WORLD_CANVASES,
                BENCH_SCREEN_CANVASES, timing.Frames.size());
    std::printf("bench: first frame done %.1f ms after start\n", timing.FirstFrame);
    std::printf("bench: frame (engine + draw + finish): %s\n", summary(timing.Frames).c_str());
    std::printf("bench: draw + finish: %s\n", summary(timing.Draws).c_str());
    std::printf("bench: %d draw calls, %d meshes, %d triangles, %d quads per frame\n", timing.Stats.DrawCalls,
                timing.Stats.Meshes, timing.Stats.Triangles, timing.Stats.Quads);
    std::printf("bench: resident memory %.1f MB (peak %.1f MB)\n", Megabytes("VmRSS:"), Megabytes("VmHWM:"));
    return 0;
}

} // namespace cellkeep::app
