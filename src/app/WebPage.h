#pragma once
#include <functional>
#include <string>

namespace cellkeep::platform {
class Engine;
}

namespace cellkeep::app {

// The web build's side of the page (web/shell.html): what the page shows of the game's state, and the
// hooks a browser test reads. The page's contract:
//   document.body.dataset.state   "loading", then "running" once the first frame of the start scene
//                                 is drawn, "error" after a fatal error (Fail)
//   document.body.dataset.scene   the current scene's name, set on every scene load
//   window.cellkeepFirstFrameMs   performance.now() at the first drawn frame
//   URL parameter ?trace          every trace line goes to console.log("cellkeep-trace " + line)
// and the exported functions below, wrapped as window.cellkeep.screenPoint, .frameStats, .towers and
// .saveRecording by the shell (which converts drawable pixels to CSS pixels).
class WebPage {
public:
    static constexpr int FRAME_WINDOW = 120; // frames in frameStats()

    // Once the engine exists, before the start scene loads. engine must outlive the page (the host
    // keeps both for the whole run).
    static void Attach(platform::Engine& engine);
    // Before each frame the host runs.
    static void FrameStarted();
    // After each frame the host ran and presented.
    static void FrameDrawn();
    // A fatal error: the page shows message and reads "error".
    static void Fail(const std::string& message);
    // The canvas's size in CSS pixels (the page's safe area; the window's starting size).
    static void ViewportSize(int& width, int& height);
    // Offers text to the player as a file download named fileName (the recording of a run).
    static void Download(const std::string& fileName, const std::string& text);
    // What window.cellkeep.saveRecording() does (the host offers the run's recording as a download).
    static void OnSaveRecording(std::function<void()> save);
};

} // namespace cellkeep::app
