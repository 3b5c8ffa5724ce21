#pragma once
#include <vector>

#include "platform/core/Event.h"
#include "platform/widgets/ControlBinding.h"
#include "platform/widgets/Selectable.h"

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
