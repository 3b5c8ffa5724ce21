/*
 * Connects the settings panel to the progress store, which holds the only lasting copy of the
 * three switches. Opening the panel copies the stored values into the toggles, and each toggle
 * change is written straight back, so closing has nothing to save. Both directions invert the
 * value, and the two inversions must stay paired.
 */
#include "ui/SettingsController.h"

#include "data/SaveDataManager.h"
#include "platform/widgets/Toggle.h"

namespace cellkeep::ui {

using namespace platform;
using data::SaveDataManager;

CELLKEEP_DEFINE_COMPONENT(SettingsController, Component) {
    type.Field("settingsContainer", &SettingsController::settingsContainer);
    type.Field("soundToggle", &SettingsController::soundToggle);
    type.Field("musicToggle", &SettingsController::musicToggle);
    type.Field("vibrationToggle", &SettingsController::vibrationToggle);
    type.Operation("OpenSettings", &SettingsController::OpenSettings);
    type.Operation("CloseSettings", &SettingsController::CloseSettings);
    type.Operation("OnChangeSound", &SettingsController::OnChangeSound);
    type.Operation("OnChangeMusic", &SettingsController::OnChangeMusic);
    type.Operation("OnChangeVibration", &SettingsController::OnChangeVibration);
}

// Hides the panel at the start, whatever shown state the scene gave it.
void SettingsController::OnStart() {
    CloseSettings();
}

void SettingsController::OpenSettings() {
    if (SceneObject* panel = settingsContainer.Get()) {
        panel->SetShown(true);
    }
    // Without notifying: the handlers would only store back the values just read.
    if (Toggle* t = soundToggle.Get()) {
        // A stored true, sound switched on, leaves the toggle off.
        t->SetIsOnWithoutNotify(!SaveDataManager::Sound());
    }
    if (Toggle* t = musicToggle.Get()) {
        t->SetIsOnWithoutNotify(!SaveDataManager::Music());
    }
    if (Toggle* t = vibrationToggle.Get()) {
        t->SetIsOnWithoutNotify(!SaveDataManager::Vibration());
    }
}

void SettingsController::CloseSettings() {
    if (SceneObject* panel = settingsContainer.Get()) {
        panel->SetShown(false);
    }
}

// Turning the toggle on passes true and stores false, the inverse of what OpenSettings reads.
void SettingsController::OnChangeSound(bool state) {
    SaveDataManager::SetSound(!state);
}

void SettingsController::OnChangeMusic(bool state) {
    SaveDataManager::SetMusic(!state);
}

void SettingsController::OnChangeVibration(bool state) {
    SaveDataManager::SetVibration(!state);
}

} // namespace cellkeep::ui
