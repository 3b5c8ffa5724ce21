#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "app/HeadlessRunner.h"
#include "app/LaunchOptions.h"
#include "app/NoticeBanner.h"
#include "app/PlayControls.h"
#include "app/RunRecorder.h"

struct SDL_Window;
union SDL_Event;

namespace cellkeep::platform {
class Engine;
}

namespace cellkeep::app {

class Renderer;
class SdlAudio;

// The windowed game: an SDL2 window with an OpenGL ES 3.0 context, the renderer, mouse and touch
// input, sound, haptics and frame pacing. Pause and speed belong to the level (its buttons and pause
// screen); the keys and the window losing focus call the level's operations. RunFrame is the one frame
// function: the desktop loop calls it until it returns false; a browser host would call it once per animation
// frame.
//
// Two more modes draw through the same window code: --screenshot FILE runs the frames of a headless
// run (scenario included) at the fixed frame time, drawing each, and writes the last picture as a PNG;
// --bench-frames N draws level 1 in play with 40 towers and 300 enemies and prints frame times.
class DesktopRunner : public RunnerHost {
public:
    static constexpr int DEFAULT_WIDTH = 540;
    static constexpr int DEFAULT_HEIGHT = 960;
    static constexpr double MAX_FRAME_SECONDS = 0.1; // longer real frames are cut (a stall, a drag)
    static constexpr double AUDIO_SWITCH_POLL_SECONDS = 0.25;

    explicit DesktopRunner(LaunchOptions options);
    ~DesktopRunner() override;
    DesktopRunner(const DesktopRunner&) = delete;
    DesktopRunner& operator=(const DesktopRunner&) = delete;

    // Runs the mode the options ask for; returns the process exit status (0, or 2 with a one-line
    // message on standard error for bad data, 1 when no window or GL context can be had).
    int Run();
    // The windowed game in steps, for a host that runs its frames itself (Run does all three): Start
    // opens the window and loads the start scene (the exit status; 0 when the frames can run),
    // RunFrame runs each frame, Finish saves what the run leaves (progress, --record's file).
    int Start();
    int Finish();
    // One frame of the windowed game: events, the engine's frame (drawing inside it), the swap and
    // the frame limit. Returns false once the player has quit.
    bool RunFrame();

    // The windowed game's engine (null before Start).
    platform::Engine* GetEngine() { return engine.get(); }
    // Saves the recording of the run so far to the data folder (the web build: offers it as a
    // download) and says where on screen; returns the file written, or nothing. F5 and the pause
    // screen's "Save replay" do this, between frames.
    std::optional<std::string> SaveRecording();
    // The message at the bottom of the window (where a recording went).
    const NoticeBanner& Notice() const { return notice; }

    // RunnerHost, for the screenshot and bench modes.
    void Attach(platform::Engine& engine) override;
    void Frame(platform::Engine& engine, double dt) override;

private:
    std::optional<std::string> OpenWindow(glm::ivec2 size, bool visible);
    std::optional<std::string> OpenWindowAndContext(glm::ivec2 size, bool visible);
    // Starts drawing the engine's sprites ahead of their first use (see SpriteRegistry::Prepare).
    static void PrepareSprites(platform::Engine& engine);
    // The start scene, the data and the templates, which the menu and the first level read, parsed on
    // another thread while the window opens.
    static void PrefetchData(platform::Engine& engine);
    void InstallDrawing(platform::Engine& engine);
    int RunWindowed();
    int RunScreenshot();
    int RunBench();
    void HandleEvent(const SDL_Event& event);
    void PointerDown(glm::vec2 screen);
    void PointerMove(glm::vec2 screen);
    void PointerUp(glm::vec2 screen);
    void ToggleStoredSwitch(const char* key);
    void LoadStartScene();
    void SyncScreenSize();
    void ApplyDisplaySettings();
    void SyncAudioSwitches(bool force);
    glm::vec2 WindowToScreen(glm::vec2 window) const;

    LaunchOptions options;
    SDL_Window* window = nullptr;
    void* glContext = nullptr;
    bool startedVideo = false;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<platform::Engine> engine; // windowed mode only; the runner owns it otherwise
    std::unique_ptr<PlayControls> controls;   // windowed mode: the keys that act, switches, screen size
    std::unique_ptr<RunRecorder> recorder;    // windowed mode: every run is recorded
    NoticeBanner notice;                      // a saved recording, a scene that failed to load
    platform::Engine* active = nullptr;
    SdlAudio* audio = nullptr; // owned by the engine
    glm::ivec2 drawable{0};
    bool running = true;
    bool saveRequested = false; // the game asked for the recording to be saved during this frame
    bool pointerHeld = false;
    int64_t touchFinger = -1; // the finger that drives the pointer, -1 for none
    int swapInterval = -1;    // as last applied; -1 before the first
    bool swapFailed = false;
    uint64_t lastCounter = 0;
    double sinceAudioPoll = 0.0;
    double titleClock = 0.0;
    int titleFrames = 0;
};

} // namespace cellkeep::app
