#pragma once
#include <string>

#include <glm/vec2.hpp>

#include "platform/core/Event.h"

namespace cellkeep::platform {
class Engine;
}

namespace cellkeep::app {

class RunRecorder;

// What the front end does to a run besides pointer input: the keys that pause and change the speed
// (they call the level's own operations, as its buttons do), the window losing focus, the stored sound
// and music switches, its own sounds (which the trace shows) and the screen size. The window and a replay
// both act through here, so a recorded run and its replay change the game the same way; this is also the one
// place where those actions are recorded (the level's operations as "call" steps).
//
// Every scene starts at normal speed: the time scale is set back to 1 when a scene is about to replace
// the running one, before its creation hooks run (a level then keeps its own pause and speed).
class PlayControls {
public:
    // engine must outlive the controls.
    explicit PlayControls(platform::Engine& engine);
    ~PlayControls();
    PlayControls(const PlayControls&) = delete;
    PlayControls& operator=(const PlayControls&) = delete;

    // Actions from now on are recorded there (null: not recorded). Not owned.
    void SetRecorder(RunRecorder* r) { recorder = r; }

    // The level's pause and speed operations (LevelController.Pause, .TogglePause, .ToggleSpeed); a
    // scene without a level ignores them, and nothing is recorded.
    void Pause() { CallLevel("Pause"); }
    void TogglePause() { CallLevel("TogglePause"); }
    void ToggleSpeed() { CallLevel("ToggleSpeed"); }
    // Flips a stored on/off switch (1 on, 0 off; an absent key reads as on) and saves the store.
    void ToggleStoredSwitch(const std::string& key);
    // A sound of the front end's own (a button's click), when the stored sound switch is on.
    void PlaySound(const std::string& name);
    // The screen's size in pixels changed (a window resized).
    void SetScreenSize(glm::ivec2 size);

private:
    void CallLevel(const std::string& operation);

    platform::Engine& engine;
    RunRecorder* recorder = nullptr;
    platform::SubscriptionId sceneLoading = 0;
};

} // namespace cellkeep::app
