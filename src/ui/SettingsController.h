#pragma once
#include "platform/core/Component.h"

namespace cellkeep::platform {
class Toggle;
}

namespace cellkeep::ui {

// The settings panel: three toggles over the sound, music and vibration switches of the progress
// store. A toggle that is on stands for a feature switched off. Every change is stored at once.
class SettingsController : public platform::Component {
    CELLKEEP_REFLECTED(SettingsController);

public:
    void OnStart() override;

    // Shows the panel with each toggle on exactly when its switch is off. Stores nothing.
    void OpenSettings();
    void CloseSettings();
    // Bound to the toggles' change events: store the opposite of the toggle's state.
    void OnChangeSound(bool state);
    void OnChangeMusic(bool state);
    void OnChangeVibration(bool state);

    // --- Scene data ---
    platform::Ref<platform::SceneObject> settingsContainer;
    platform::Ref<platform::Toggle> soundToggle;
    platform::Ref<platform::Toggle> musicToggle;
    platform::Ref<platform::Toggle> vibrationToggle;
};

} // namespace cellkeep::ui
