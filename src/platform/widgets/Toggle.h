#pragma once
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/widgets/ControlBinding.h"
#include "platform/widgets/Selectable.h"

namespace cellkeep::platform {

// An on/off switch. A click flips it. A change of state (by a click or SetIsOn) calls the
// "onValueChanged" bindings with the new state as their argument, then raises OnValueChanged; setting
// the state it already has notifies nobody. Graphic, when set, is shown exactly while the toggle is on.
class Toggle : public Selectable {
    CELLKEEP_REFLECTED(Toggle);

public:
    Ref<SceneObject> Graphic;
    std::vector<ControlBinding> OnValueChangedBindings;
    Event<bool> OnValueChanged;

    void OnCreate() override { ShowGraphic(); }
    bool IsOn() const { return isOn; }
    // Sets the state and notifies when it changed.
    void SetIsOn(bool value);
    // Sets the state without notifying anyone.
    void SetIsOnWithoutNotify(bool value);
    void OnPointerClick() override { SetIsOn(!isOn); }

private:
    void ShowGraphic();
    bool isOn = false;
};

} // namespace cellkeep::platform
