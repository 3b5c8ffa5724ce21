#include "app/PlayControls.h"

#include "app/RunRecorder.h"
#include "platform/Engine.h"

namespace cellkeep::app {

PlayControls::PlayControls(platform::Engine& e) : engine(e) {
    sceneLoading = engine.OnSceneLoading.Subscribe([this](const std::string&) {
        paused = false;
        speed = SPEED_NORMAL;
        ApplyTimeScale();
    });
}

PlayControls::~PlayControls() {
    engine.OnSceneLoading.Unsubscribe(sceneLoading);
}

void PlayControls::ApplyTimeScale() {
    engine.GetClock().SetTimeScale(paused ? 0.0 : speed);
}

void PlayControls::SetPaused(bool value) {
    if (value == paused) {
        return;
    }
    paused = value;
    if (paused && engine.Pointer().Held()) {
        engine.Pointer().Release();
    }
    ApplyTimeScale();
    if (recorder) {
        recorder->Paused(paused);
    }
}

void PlayControls::SetSpeed(double factor) {
    if (!(factor > 0) || factor == speed) {
        return;
    }
    speed = factor;
    ApplyTimeScale();
    if (recorder) {
        recorder->SpeedChanged(speed);
    }
}

void PlayControls::ToggleStoredSwitch(const std::string& key) {
    platform::KeyValueStore& store = engine.Store();
    store.Write(key, store.Read(key, 1) == 1 ? 0 : 1);
    store.Save();
    if (recorder) {
        recorder->Switched(key);
    }
}

void PlayControls::SetScreenSize(glm::ivec2 size) {
    if (size == engine.ScreenSize()) {
        return;
    }
    engine.SetScreenSize(size);
    if (recorder) {
        recorder->Resized(size);
    }
}

void PlayControls::RequestScene(const std::string& name) {
    engine.RequestScene(name);
    if (recorder) {
        recorder->SceneRequested(name);
    }
}

} // namespace cellkeep::app
