/*
 * Registers the click bindings as a reflected field and runs them before OnClick's listeners.
 */
#include "platform/widgets/Button.h"

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(Button, Selectable) {
    type.Field("onClick", &Button::OnClickBindings);
}

void Button::OnPointerClick() {
    InvokeAll(OnClickBindings);
    OnClick.Raise();
}

} // namespace cellkeep::platform
