#pragma once
#include "platform/core/Component.h"

namespace cellkeep::platform {

// Lets scene data show or hide this component's object from a control binding, e.g. a button that
// hides itself when pressed: {"object": "Panel/Button", "call": "Hide"}.
class ObjectSwitch : public Component {
    CELLKEEP_REFLECTED(ObjectSwitch);

public:
    void Show() { Object().SetShown(true); }
    void Hide() { Object().SetShown(false); }
};

} // namespace cellkeep::platform
