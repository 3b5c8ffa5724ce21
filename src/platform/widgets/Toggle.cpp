/*
 * Holds an on/off state, mirrors it in the graphic and notifies on change.
 */
#include "platform/widgets/Toggle.h"

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(Toggle, Selectable) {
    type.Field("IsOn", &Toggle::isOn);
    type.Field("Graphic", &Toggle::Graphic);
    type.Field("onValueChanged", &Toggle::OnValueChangedBindings);
}

void Toggle::SetIsOn(bool value) {
    if (value == isOn) {
        return;
    }
    // State and graphic are updated before anyone is told, so a listener reading IsOn sees the new
    // state, and one setting the same value again stops at the early return.
    SetIsOnWithoutNotify(value);
    InvokeAll(OnValueChangedBindings, Json::array({value}));
    OnValueChanged.Raise(value);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    isOn = value;
    ShowGraphic();
}

void Toggle::ShowGraphic() {
    if (SceneObject* g = Graphic.Get()) {
        g->SetShown(isOn);
    }
}

} // namespace cellkeep::platform
