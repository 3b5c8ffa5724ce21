// The windowed front end. Sections: window and drawing set-up, the windowed loop, input, pacing and
// switches, the screenshot mode. The bench mode is in DesktopRunner_Bench.cpp.
#include "app/DesktopRunner.h"

#include <SDL.h>

#include <GLES3/gl3.h>
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "app/GameSettings.h"
#include "app/Renderer.h"
#include "app/SdlAudio.h"
#include "app/SpriteAtlas.h"
#include "app/StderrCapture.h"
#include "app/TracingServices.h"
#include "data/SaveDataManager.h"
#include "platform/core/Engine.h"
#include "platform/graphics/SpriteSystem.h"
#include "platform/services/UserDataPaths.h"
#include "platform/widgets/EventSystem.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "app/WebPage.h"
#include "platform/services/WebHaptics.h"
#else
#include "platform/services/SdlHaptics.h"
#endif

namespace cellkeep::app {

using namespace platform;

DesktopRunner::DesktopRunner(LaunchOptions o) : options(std::move(o)) {}

DesktopRunner::~DesktopRunner() {
    // The engine (and its audio device) and the GL objects go before the context and the window; the
    // recorder and the controls, which follow the engine, before it.
    recorder.reset();
    controls.reset();
    engine.reset();
    renderer.reset();
    if (glContext) {
        SDL_GL_DeleteContext(glContext);
    }
    if (window) {
        SDL_DestroyWindow(window);
    }
    if (startedVideo) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
}

// --- Window and drawing set-up ---

std::optional<std::string> DesktopRunner::OpenWindow(glm::ivec2 size, bool visible) {
    // What the video drivers print while they probe (a Wayland socket that is not there) is shown
    // only when the window does not open.
    StderrCapture probes;
    auto error = OpenWindowAndContext(size, visible);
    const std::string heard = probes.Text();
    // Their lines explain a failure of SDL's own; a missing display is said in full by our line.
    if (error && error->rfind("no display", 0) != 0) {
        std::fwrite(heard.data(), 1, heard.size(), stderr);
    }
    return error;
}

std::optional<std::string> DesktopRunner::OpenWindowAndContext(glm::ivec2 size, bool visible) {
    // Before the window: the driver's libraries load while the renderer's fonts are read and their
    // common glyphs made on another thread.
    renderer = std::make_unique<Renderer>();
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            return std::string("cannot start the video system: ") + SDL_GetError();
        }
        startedVideo = true;
    }
    // Without a display SDL falls back to a driver that shows nothing: a window the player cannot see
    // would run for ever. Asked for by name (SDL_VIDEODRIVER), such a driver is the caller's choice.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (visible && driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(asked && *asked)) {
        return std::string("no display to show the window on (SDL fell back to its ") + driver +
               " video driver): run it where a display is, or use --screenshot FILE for a picture of the run "
               "or "
               "--headless for a run without a picture";
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!visible) {
        flags |= SDL_WINDOW_HIDDEN;
    }
    window =
        SDL_CreateWindow("Cellkeep", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y, flags);
    if (!window) {
        return std::string("cannot open a window: ") + SDL_GetError();
    }
    glContext = SDL_GL_CreateContext(window);
    if (!glContext) {
        return std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
    }
    SDL_GL_MakeCurrent(window, glContext);
    renderer->SetAntialias(options.Antialias == "off"           ? Renderer::Antialias::Off
                           : options.Antialias == "filter"      ? Renderer::Antialias::Filter
                           : options.Antialias == "multisample" ? Renderer::Antialias::Multisample
                                                                : Renderer::Antialias::Auto);
    if (std::string error = renderer->Init(); !error.empty()) {
        return "renderer: " + error;
    }
    SDL_GL_GetDrawableSize(window, &drawable.x, &drawable.y);
    return std::nullopt;
}

void DesktopRunner::PrepareSprites(Engine& e) {
    // The sprites are drawn at the atlas's size on another thread while the window opens (the
    // driver's libraries take a while to load).
    Sprites(e).Prepare(SpriteAtlas::SPRITE_PIXELS);
}

void DesktopRunner::PrefetchData(Engine& e) {
    AssetDatabase& assets = e.Assets();
    std::vector<std::string> files;
    try {
        files.push_back("scenes/" + GameSettings::Read(assets).StartScene + ".json");
    } catch (const DataError&) {
        // The start says so when it loads the scene.
    }
    assets.Prefetch(std::move(files), {"data", "templates"});
}

void DesktopRunner::InstallDrawing(Engine& e) {
    active = &e;
    e.DrawsParticles = true;
    e.SetScreenSize(drawable);
    e.DrawHook = [this] {
        renderer->Draw(*active, drawable);
        notice.Draw(*renderer, drawable);
    };
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) == 0) {
        e.Display().SetRefreshRate(mode.refresh_rate);
    }
}

int DesktopRunner::Run() {
#ifndef __EMSCRIPTEN__
    if (options.BenchFrames) {
        return RunBench();
    }
#endif
    if (options.ScreenshotFile) {
        return RunScreenshot();
    }
    return RunWindowed();
}

// --- The windowed loop ---

int DesktopRunner::RunWindowed() {
    if (const int status = Start(); status != 0) {
        return status;
    }
#ifdef __EMSCRIPTEN__
    // The browser calls the frame function once per animation frame; this call does not return (the
    // runner lives on, as main's caller never resumes).
    emscripten_set_main_loop_arg(
        [](void* self) {
            WebPage::FrameStarted();
            if (!static_cast<DesktopRunner*>(self)->RunFrame()) {
                emscripten_cancel_main_loop();
            }
            WebPage::FrameDrawn();
        },
        this, 0, 1);
#endif
    while (RunFrame()) {
    }
    return Finish();
}

int DesktopRunner::Start() {
    std::vector<std::string> storeNotices;
    try {
        engine = HeadlessRunner::MakeEngine(options, true, &storeNotices);
    } catch (const DataError& e) {
        std::fprintf(stderr, "cellkeep: %s\n", e.what());
        return 2;
    }
    PrepareSprites(*engine);
    PrefetchData(*engine);
    glm::ivec2 size = options.ScreenGiven ? options.Screen : glm::ivec2(DEFAULT_WIDTH, DEFAULT_HEIGHT);
#ifdef __EMSCRIPTEN__
    // The canvas fills the page; SDL follows the page's size from then on (the window is resizable).
    WebPage::ViewportSize(size.x, size.y);
#endif
    if (auto error = OpenWindow(size, true)) {
        std::fprintf(stderr, "cellkeep: %s\n", error->c_str());
        return 1;
    }
    InstallDrawing(*engine);
    if (!storeNotices.empty()) {
        // A save left alone (a newer version's) or one that cannot be written: the player should know
        // that this run's progress may not last.
        notice.Show("Progress is kept in memory", storeNotices.front());
    }
#ifdef __EMSCRIPTEN__
    engine->SetHaptics(std::make_unique<TracingHaptics>(std::make_unique<WebHaptics>(), engine->GetTrace()));
    WebPage::Attach(*engine);
    WebPage::OnSaveRecording([this] { SaveRecording(); });
#else
    engine->SetHaptics(std::make_unique<TracingHaptics>(std::make_unique<SdlHaptics>(), engine->GetTrace()));
#endif
    auto sdlAudio = std::make_unique<SdlAudio>();
    audio = sdlAudio.get();
    // The game's sounds reach the device through the trace, as in a headless run.
    engine->SetAudio(std::make_unique<TracingAudio>(std::move(sdlAudio), engine->GetTrace()));
    SyncAudioSwitches(true);
    // A scene asked for in play (Play, next level) that fails to load: the current one stays, and says so.
    engine->OnSceneLoadFailed.Subscribe([this](const std::string& error) {
        std::fprintf(stderr, "cellkeep: %s\n", error.c_str());
        notice.Show("Cannot load the scene", error);
    });
    // Every scene starts at normal speed (the controls see to that, in a replay too), before its own
    // creation hooks may change that (a level's pause and speed are the level's own, see
    // LevelController).
    controls = std::make_unique<PlayControls>(*engine);
    // The pause screen's "Save replay" asks during the frame; the recording is saved after it (RunFrame).
    engine->OnRecordingSaveRequested.Subscribe([this] { saveRequested = true; });
    engine->OnSceneLoading.Subscribe([this](const std::string&) {
        if (audio) {
            audio->SetPaused(false);
        }
    });
    try {
        // The recording of the run starts with the progress as the run finds it.
        recorder = std::make_unique<RunRecorder>(*engine);
        recorder->OnStopped = [this](const std::string& text) {
            std::fprintf(stderr, "cellkeep: %s\n", text.c_str());
            notice.Show("Recording stopped", text);
        };
        recorder->FollowTrace(engine->GetTrace());
        controls->SetRecorder(recorder.get());
        const GameSettings settings = GameSettings::Read(engine->Assets());
        if (options.Scene) {
            try {
                GameSettings::CheckScene(engine->Assets(), *options.Scene, "", "");
            } catch (const DataError& e) {
                std::fprintf(stderr, "cellkeep: --scene '%s': %s\n", options.Scene->c_str(),
                             e.Message.c_str());
                return 2;
            }
        }
        const std::string start = options.Scene.value_or(settings.StartScene);
        recorder->Begin(RunRecorder::Settings::Of(options), Json{{"scene", start}});
        if (options.Scene) {
            if (auto error = engine->LoadScene(*options.Scene)) {
                std::fprintf(stderr, "cellkeep: %s\n", error->c_str());
                return 2;
            }
        } else {
            LoadStartScene();
        }
    } catch (const DataError& e) {
        std::fprintf(stderr, "cellkeep: %s\n", e.what());
        return 2;
    }
    if (!engine->LastLoadError().empty()) {
        std::fprintf(stderr, "cellkeep: %s\n", engine->LastLoadError().c_str());
        return 2;
    }
    lastCounter = SDL_GetPerformanceCounter();
    return 0;
}

int DesktopRunner::Finish() {
    engine->Store().Save();
    if (options.RecordFile && recorder) {
        if (auto error = recorder->Save(*options.RecordFile)) {
            std::fprintf(stderr, "cellkeep: %s\n", error->c_str());
            return 2;
        }
    }
    return 0;
}

void DesktopRunner::LoadStartScene() {
    if (auto error = engine->LoadScene(GameSettings::Read(engine->Assets()).StartScene)) {
        std::fprintf(stderr, "cellkeep: %s\n", error->c_str());
    }
}

bool DesktopRunner::RunFrame() {
    const uint64_t start = SDL_GetPerformanceCounter();
    const double frequency = double(SDL_GetPerformanceFrequency());
    double dt = double(start - lastCounter) / frequency;
    lastCounter = start;
    dt = std::clamp(dt, 0.0, MAX_FRAME_SECONDS);

    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        HandleEvent(event);
    }
    if (!running) {
        return false;
    }
    SyncScreenSize();
#ifndef __EMSCRIPTEN__
    ApplyDisplaySettings(); // the browser paces the frames by its animation frames
#endif
    sinceAudioPoll += dt;
    notice.Update(dt);
    SyncAudioSwitches(false);
    engine->Frame(dt);
    if (saveRequested) {
        saveRequested = false;
        SaveRecording();
    }
    if (audio) {
        audio->Update();
    }
    SDL_GL_SwapWindow(window);

    if (DisplaySettings::IsDebugBuild()) {
        titleClock += dt;
        ++titleFrames;
        if (titleClock >= 0.5) {
            char title[64];
            std::snprintf(title, sizeof title, "Cellkeep - %ld FPS", std::lround(titleFrames / titleClock));
            SDL_SetWindowTitle(window, title);
            titleClock = 0.0;
            titleFrames = 0;
        }
    }
#ifndef __EMSCRIPTEN__
    // Frame limit: the game's target when vertical sync does not pace; the refresh rate when the
    // swap interval could not be set and the game set no target.
    double limit = engine->Display().FrameLimitSeconds();
    if (swapFailed && limit <= 0.0) {
        limit = 1.0 / double(engine->Display().RefreshRate());
    }
    if (limit > 0.0) {
        const double spent = double(SDL_GetPerformanceCounter() - start) / frequency;
        if (spent < limit) {
            SDL_Delay(Uint32((limit - spent) * 1000.0));
        }
    }
#endif
    return running;
}

// --- Input ---

glm::vec2 DesktopRunner::WindowToScreen(glm::vec2 p) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w <= 0 || h <= 0) {
        return p;
    }
    return p * glm::vec2(drawable) / glm::vec2(float(w), float(h));
}

void DesktopRunner::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        running = false;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
            event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
            controls->Pause();
        }
        break;
    case SDL_KEYDOWN: {
        if (event.key.repeat) {
            break;
        }
        const SDL_Keycode key = event.key.keysym.sym;
        if (key == SDLK_ESCAPE || key == SDLK_p) {
            controls->TogglePause();
        } else if (key == SDLK_TAB) {
            controls->ToggleSpeed();
        } else if (key == SDLK_F5) {
            SaveRecording();
        } else if (key == SDLK_m) {
            ToggleStoredSwitch(data::SaveDataManager::MUSIC);
        } else if (key == SDLK_n) {
            ToggleStoredSwitch(data::SaveDataManager::SOUND);
        } else if (key == SDLK_F11) {
            const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
            SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else if (key == SDLK_q && (event.key.keysym.mod & KMOD_CTRL)) {
            running = false;
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
            PointerDown(WindowToScreen({float(event.button.x), float(event.button.y)}));
        }
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID) {
            PointerMove(WindowToScreen({float(event.motion.x), float(event.motion.y)}));
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
            PointerUp(WindowToScreen({float(event.button.x), float(event.button.y)}));
        }
        break;
    // Touch: the first finger down drives the pointer until it lifts. Coordinates are window fractions.
    case SDL_FINGERDOWN:
        if (touchFinger < 0) {
            touchFinger = int64_t(event.tfinger.fingerId);
            PointerDown(glm::vec2(event.tfinger.x, event.tfinger.y) * glm::vec2(drawable));
        }
        break;
    case SDL_FINGERMOTION:
        if (int64_t(event.tfinger.fingerId) == touchFinger) {
            PointerMove(glm::vec2(event.tfinger.x, event.tfinger.y) * glm::vec2(drawable));
        }
        break;
    case SDL_FINGERUP:
        if (int64_t(event.tfinger.fingerId) == touchFinger) {
            touchFinger = -1;
            PointerUp(glm::vec2(event.tfinger.x, event.tfinger.y) * glm::vec2(drawable));
        }
        break;
    default:
        break;
    }
}

void DesktopRunner::PointerDown(glm::vec2 p) {
    pointerHeld = true;
    const EventSystem::Hit hit = Events(*engine).Raycast(p);
    if (hit.Control && hit.Control->IsUsable()) {
        controls->PlaySound("click");
    }
    engine->Pointer().Press(p);
}

void DesktopRunner::PointerMove(glm::vec2 p) {
    engine->Pointer().Move(p);
}

void DesktopRunner::PointerUp(glm::vec2 p) {
    pointerHeld = false;
    engine->Pointer().Release(p);
}

void DesktopRunner::ToggleStoredSwitch(const char* key) {
    controls->ToggleStoredSwitch(key);
    SyncAudioSwitches(true);
}

std::optional<std::string> DesktopRunner::SaveRecording() {
    if (!recorder) {
        return std::nullopt;
    }
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    const std::string name = std::string("cellkeep-run-") + stamp + ".json";
#ifdef __EMSCRIPTEN__
    WebPage::Download(name, RunRecorder::Format(recorder->Document()));
    notice.Show("Recording downloaded", name);
    return name;
#else
    std::string message;
    std::filesystem::path folder =
        options.DataDir ? std::filesystem::path(*options.DataDir) : UserDataPaths::UserDataFolder(&message);
    if (folder.empty()) {
        notice.Show("Cannot save the recording", message);
        std::fprintf(stderr, "cellkeep: cannot save the recording: %s\n", message.c_str());
        return std::nullopt;
    }
    folder /= "recordings";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // A second save within the same second gets its own file.
    std::filesystem::path file = folder / name;
    for (int n = 2; std::filesystem::exists(file, ec); ++n) {
        file = folder / (std::string("cellkeep-run-") + stamp + "-" + std::to_string(n) + ".json");
    }
    if (auto error = recorder->Save(file.string())) {
        notice.Show("Cannot save the recording", *error);
        std::fprintf(stderr, "cellkeep: %s\n", error->c_str());
        return std::nullopt;
    }
    notice.Show("Recording saved", file.string());
    std::printf("cellkeep: recording saved to %s\n", file.string().c_str());
    std::fflush(stdout);
    return file.string();
#endif
}

// --- Pacing and switches ---

void DesktopRunner::SyncScreenSize() {
    glm::ivec2 size;
    SDL_GL_GetDrawableSize(window, &size.x, &size.y);
    if (size != drawable && size.x > 0 && size.y > 0) {
        drawable = size;
        controls->SetScreenSize(drawable);
    }
}

void DesktopRunner::ApplyDisplaySettings() {
    const int wanted = engine->Display().VSyncCount();
    if (wanted != swapInterval) {
        swapInterval = wanted;
        swapFailed = SDL_GL_SetSwapInterval(wanted) != 0;
    }
}

void DesktopRunner::SyncAudioSwitches(bool force) {
    if (!force && sinceAudioPoll < AUDIO_SWITCH_POLL_SECONDS) {
        return;
    }
    sinceAudioPoll = 0.0;
    // A switch is on when the stored value is 1; an absent key reads as on.
    KeyValueStore& store = engine->Store();
    AudioService& a = engine->Audio();
    const bool sound = store.Read(data::SaveDataManager::SOUND, 1) == 1;
    const bool music = store.Read(data::SaveDataManager::MUSIC, 1) == 1;
    if (sound != a.SoundOn()) {
        a.SetSoundOn(sound);
    }
    if (music != a.MusicOn()) {
        a.SetMusicOn(music);
    }
}

// --- The screenshot mode ---

void DesktopRunner::Attach(Engine& e) {
    InstallDrawing(e);
}

void DesktopRunner::Frame(Engine& e, double dt) {
    SDL_PumpEvents();
    e.Frame(dt);
}

int DesktopRunner::RunScreenshot() {
    const glm::ivec2 size = options.ScreenGiven ? options.Screen : glm::ivec2(DEFAULT_WIDTH, DEFAULT_HEIGHT);
    if (auto error = OpenWindow(size, false)) {
        std::fprintf(stderr, "cellkeep: %s\n", error->c_str());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    HeadlessRunner runner(options, this);
    const int status = runner.Run();
    if (status != 0 || !runner.GetEngine()) {
        return status;
    }
    // The frames were drawn and never swapped; draw the final state once more and read it back.
    renderer->Draw(*runner.GetEngine(), drawable);
    glFinish();
    const std::vector<uint8_t> pixels = Renderer::ReadPixels(drawable);
    stbi_flip_vertically_on_write(1);
    if (!stbi_write_png(options.ScreenshotFile->c_str(), drawable.x, drawable.y, 4, pixels.data(),
                        drawable.x * 4)) {
        std::fprintf(stderr, "cellkeep: cannot write the screenshot %s\n", options.ScreenshotFile->c_str());
        return 2;
    }
    return 0;
}

} // namespace cellkeep::app
