#pragma once
#include <vector>

#include "platform/ControlBinding.h"
#include "platform/Event.h"
#include "platform/Selectable.h"

namespace cellkeep::platform {

// A push button. A click (from the event system, only while usable) calls the "onClick" bindings of
// the scene data in order, then raises OnClick. "Interactable" is the usable flag set by game code.
class Button : public Selectable {
    CELLKEEP_REFLECTED(Button);

public:
    std::vector<ControlBinding> OnClickBindings;
    Event<> OnClick;

    void OnPointerClick() override;
};

} // namespace cellkeep::platform
