/*
 * Turns front-end actions into calls on the engine or the current level, telling the recorder, if
 * one is set, about those that pass their early checks. Level operations and sounds are recorded
 * before they run, switch flips and resizes after they are applied. The level is looked up anew
 * for each operation, so no pointer to it outlives a scene.
 */
#include "app/PlayControls.h"

#include "app/RunRecorder.h"
#include "data/SaveDataManager.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"

namespace cellkeep::app {

PlayControls::PlayControls(platform::Engine& e) : engine(e) {
    sceneLoading =
        engine.OnSceneLoading.Subscribe([this](const std::string&) { engine.GetClock().SetTimeScale(1.0); });
}

PlayControls::~PlayControls() {
    // The handler captures this, so it must not stay subscribed once the object is gone.
    engine.OnSceneLoading.Unsubscribe(sceneLoading);
}

void PlayControls::CallLevel(const std::string& operation) {
    auto* level = engine.GetScene().FindFirst<level::LevelController>();
    if (!level) {
        return;
    }
    // Recorded first: whatever the operation makes happen follows it in the recording too.
    if (recorder) {
        recorder->Called("LevelController." + operation, platform::Json::array());
    }
    if (operation == "Pause") {
        level->Pause();
    } else if (operation == "TogglePause") {
        level->TogglePause();
    } else if (operation == "ToggleSpeed") {
        level->ToggleSpeed();
    }
}

void PlayControls::ToggleStoredSwitch(const std::string& key) {
    platform::KeyValueStore& store = engine.Store();
    // An absent key reads as 1 and becomes 0; a stored 0, or any value but 1, becomes 1.
    store.Write(key, store.Read(key, 1) == 1 ? 0 : 1);
    store.Save();
    if (recorder) {
        recorder->Switched(key);
    }
}

void PlayControls::PlaySound(const std::string& name) {
    if (!data::SaveDataManager::Sound()) {
        return;
    }
    if (recorder) {
        recorder->SoundPlayed(name);
    }
    engine.Audio().Play(name);
}

void PlayControls::SetScreenSize(glm::ivec2 size) {
    // An unchanged size adds no step to the recording.
    if (size == engine.ScreenSize()) {
        return;
    }
    engine.SetScreenSize(size);
    if (recorder) {
        recorder->Resized(size);
    }
}

} // namespace cellkeep::app
