#pragma once
#include <string>

#include <glm/vec2.hpp>

#include "platform/Event.h"

namespace cellkeep::platform {
class Engine;
}

namespace cellkeep::app {

class RunRecorder;

// The front end's controls of a run that are not pointer input: pause, game speed, the stored sound and
// music switches, the screen size and scene requests (the pause screen's restart and menu). The window
// and a replay both act through here, so a recorded run and its replay change the game the same way;
// this is also the one place where those changes are recorded.
//
// Every scene starts unpaused at normal speed: the controls reset when a scene is about to replace the
// running one, before its creation hooks run.
class PlayControls {
public:
    static constexpr double SPEED_NORMAL = 1.0;
    static constexpr double SPEED_FAST = 2.0;

    // engine must outlive the controls.
    explicit PlayControls(platform::Engine& engine);
    ~PlayControls();
    PlayControls(const PlayControls&) = delete;
    PlayControls& operator=(const PlayControls&) = delete;

    // Changes from now on are recorded there (null: not recorded). Not owned.
    void SetRecorder(RunRecorder* r) { recorder = r; }

    bool Paused() const { return paused; }
    double Speed() const { return speed; }
    // Pausing ends a drag in progress where it is (the game must not keep a held pointer under a pause
    // screen) and stops game time; resuming restores the speed. Setting the current state does nothing.
    void SetPaused(bool paused);
    // The factor on game time while not paused (> 0); while paused it takes effect at the resume.
    void SetSpeed(double factor);
    // Normal speed to fast and back.
    void ToggleSpeed() { SetSpeed(speed == SPEED_NORMAL ? SPEED_FAST : SPEED_NORMAL); }
    // Flips a stored on/off switch (1 on, 0 off; an absent key reads as on) and saves the store.
    void ToggleStoredSwitch(const std::string& key);
    // The screen's size in pixels changed (a window resized).
    void SetScreenSize(glm::ivec2 size);
    // Loads the scene after the next frame.
    void RequestScene(const std::string& name);

private:
    void ApplyTimeScale();

    platform::Engine& engine;
    RunRecorder* recorder = nullptr;
    platform::SubscriptionId sceneLoading = 0;
    bool paused = false;
    double speed = SPEED_NORMAL;
};

} // namespace cellkeep::app
