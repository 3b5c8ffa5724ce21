#include "app/WebPage.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <emscripten.h>

#include "combat/GridElement.h"
#include "combat/Tower.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/core/Snapshot.h"
#include "platform/widgets/EventSystem.h"
#include "platform/world/Camera.h"

namespace cellkeep::app {

using namespace platform;

namespace {

// The bodies of EM_JS are JavaScript.
// clang-format off
EM_JS(int, cellkeep_page_wants_trace, (),
      { return new URLSearchParams(window.location.search).has("trace") ? 1 : 0; });
EM_JS(void, cellkeep_page_trace, (const char* line),
      { console.log("cellkeep-trace " + UTF8ToString(line)); });
EM_JS(void, cellkeep_page_scene, (const char* name), { document.body.dataset.scene = UTF8ToString(name); });
EM_JS(void, cellkeep_page_running, (), {
    if (document.body.dataset.state === "error")
        return;
    window.cellkeepFirstFrameMs = performance.now();
    document.body.dataset.state = "running";
    if (Module.setStatus)
        Module.setStatus("");
});
EM_JS(void, cellkeep_page_fail, (const char* message), {
    if (Module.cellkeepFail)
        Module.cellkeepFail(UTF8ToString(message));
});
// The canvas's CSS size: the page's safe area (web/shell.html).
EM_JS(int, cellkeep_page_width, (), { return Math.round(Module.canvas.getBoundingClientRect().width); });
EM_JS(int, cellkeep_page_height, (), { return Math.round(Module.canvas.getBoundingClientRect().height); });
EM_JS(void, cellkeep_page_download, (const char* name, const char* text), {
    var link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([UTF8ToString(text)], {type: "application/json"}));
    link.download = UTF8ToString(name);
    document.body.appendChild(link);
    link.click();
    document.body.removeChild(link);
    setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
});
// clang-format on

struct Page {
    Engine* engine = nullptr;
    bool running = false;
    double lastFrameMs = -1.0;
    double frameStartMs = -1.0;
    std::array<double, WebPage::FRAME_WINDOW> frameMs{};
    std::array<double, WebPage::FRAME_WINDOW> workMs{}; // time inside the frame function
    int frameCount = 0;                                 // frame times recorded, at most FRAME_WINDOW kept
    std::string reply; // the text last returned to the page, valid until the next call
    std::function<void()> saveRecording;
};

Page& ThePage() {
    static Page page;
    return page;
}

std::string Point(glm::vec2 p) {
    char text[64];
    std::snprintf(text, sizeof text, "{\"x\":%.3f,\"y\":%.3f}", double(p.x), double(p.y));
    return text;
}

// Drawable pixels of what the page asked for, as JSON ({"x", "y"} or null).
std::string ScreenPoint(Engine& engine, const std::string& what) {
    Scene& scene = engine.GetScene();
    Camera* camera = Camera::MainOf(scene);
    const bool cell = what.rfind("cell:", 0) == 0;
    const bool tower = what.rfind("tower:", 0) == 0;
    if (cell || tower) {
        int x = 0, y = 0;
        char end = 0;
        // The trailing %c catches leftovers: "3,4" reads 2 values and passes, while "3,4x" reads 3
        // and "3" reads 1, and both give null.
        if (std::sscanf(what.c_str() + (cell ? 5 : 6), "%d,%d%c", &x, &y, &end) != 2 || !camera) {
            return "null";
        }
        auto* level = scene.FindFirst<level::LevelController>();
        if (!level) {
            return "null";
        }
        combat::GridElement* g = level->CellAt({x, y});
        if (!g) {
            return "null";
        }
        if (tower) {
            combat::Tower* t = g->CurrentTower();
            return t ? Point(camera->WorldToScreenPoint(t->GetTransform().GetPosition())) : "null";
        }
        return Point(camera->WorldToScreenPoint(g->GetTransform().GetPosition()));
    }
    SceneObject* object = scene.Find(what);
    if (!object) {
        return "null";
    }
    // An object the event system can place on screen answers with that centre and needs no camera;
    // others are projected from their world position.
    if (auto center = Events(engine).ScreenCenter(*object)) {
        return Point(*center);
    }
    return camera ? Point(camera->WorldToScreenPoint(object->GetTransform().GetPosition())) : "null";
}

} // namespace

void WebPage::Attach(Engine& engine) {
    Page& page = ThePage();
    page.engine = &engine;
    if (cellkeep_page_wants_trace()) {
        // The dumped string lives only until the call returns; UTF8ToString has copied it by then.
        engine.GetTrace().Sink = [](const Json& line) { cellkeep_page_trace(line.dump().c_str()); };
    }
    engine.OnSceneLoaded.Subscribe([](const std::string& name) { cellkeep_page_scene(name.c_str()); });
}

void WebPage::FrameStarted() {
    ThePage().frameStartMs = emscripten_get_now();
}

void WebPage::FrameDrawn() {
    Page& page = ThePage();
    const double now = emscripten_get_now();
    if (page.lastFrameMs >= 0.0) {
        page.frameMs[size_t(page.frameCount % FRAME_WINDOW)] = now - page.lastFrameMs;
        page.workMs[size_t(page.frameCount % FRAME_WINDOW)] = now - page.frameStartMs;
        ++page.frameCount;
    }
    page.lastFrameMs = now;
    if (!page.running && page.engine && !page.engine->SceneName().empty()) {
        page.running = true;
        cellkeep_page_running();
    }
}

void WebPage::Fail(const std::string& message) {
    cellkeep_page_fail(message.c_str());
}

void WebPage::ViewportSize(int& width, int& height) {
    width = std::max(cellkeep_page_width(), 1);
    height = std::max(cellkeep_page_height(), 1);
}

void WebPage::Download(const std::string& fileName, const std::string& text) {
    cellkeep_page_download(fileName.c_str(), text.c_str());
}

void WebPage::OnSaveRecording(std::function<void()> save) {
    ThePage().saveRecording = std::move(save);
}

} // namespace cellkeep::app

// --- Exported to the page (wrapped by web/shell.html) ---

extern "C" {

// {"x", "y"} in drawable pixels (origin top left) of a scene object path, "cell:X,Y" or "tower:X,Y";
// null when there is no such thing.
EMSCRIPTEN_KEEPALIVE const char* cellkeep_screen_point(const char* what) {
    auto& page = cellkeep::app::ThePage();
    // The returned pointer points into reply, so the text must be kept in the Page, not in a local
    // that dies on return.
    page.reply = page.engine && what ? cellkeep::app::ScreenPoint(*page.engine, what) : "null";
    return page.reply.c_str();
}

// {"frames", "meanMs", "p95Ms", "workMeanMs"}: wall time between the last FRAME_WINDOW frames, and the
// mean time spent inside the frame function (the game's own cost, apart from waiting for the display).
EMSCRIPTEN_KEEPALIVE const char* cellkeep_frame_stats() {
    auto& page = cellkeep::app::ThePage();
    const int n = std::min(page.frameCount, cellkeep::app::WebPage::FRAME_WINDOW);
    std::vector<double> times(page.frameMs.begin(), page.frameMs.begin() + n);
    double mean = 0.0, p95 = 0.0, work = 0.0;
    if (n > 0) {
        for (int i = 0; i < n; ++i) {
            work += page.workMs[size_t(i)];
        }
        work /= n;
        for (double t : times) {
            mean += t;
        }
        mean /= n;
        std::sort(times.begin(), times.end());
        p95 = times[size_t(std::min(n - 1, int(0.95 * n)))];
    }
    char text[128];
    std::snprintf(text, sizeof text, "{\"frames\":%d,\"meanMs\":%.3f,\"p95Ms\":%.3f,\"workMeanMs\":%.3f}", n,
                  mean, p95, work);
    page.reply = text;
    return page.reply.c_str();
}

// Offers the run's recording as a download: true, or false before the game runs.
EMSCRIPTEN_KEEPALIVE const char* cellkeep_save_recording() {
    auto& page = cellkeep::app::ThePage();
    // Empty until OnSaveRecording has set it, and an empty std::function must not be called.
    if (!page.saveRecording) {
        return "false";
    }
    page.saveRecording();
    return "true";
}

// The level's towers as the snapshot's "towers" ([{"cell": [x, y], "type", "tier"}]); [] outside a level.
EMSCRIPTEN_KEEPALIVE const char* cellkeep_towers() {
    auto& page = cellkeep::app::ThePage();
    page.reply = "[]";
    // Outside a level the answer stays "[]" and no snapshot is taken.
    if (page.engine && page.engine->GetScene().FindFirst<cellkeep::level::LevelController>()) {
        const cellkeep::platform::Json snapshot = cellkeep::platform::Snapshot::Take(*page.engine);
        if (snapshot.contains("towers")) {
            page.reply = snapshot["towers"].dump();
        }
    }
    return page.reply.c_str();
}
}
