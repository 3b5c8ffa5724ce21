#pragma once
#include "platform/core/Component.h"

namespace cellkeep::platform {
class CanvasGroup;
}

namespace cellkeep::ui {

// Entrance effect: every time its object is shown, fades group to endValue over duration seconds,
// from 0 when isFromZero, else from the alpha the group has. Earlier fades are not stopped.
class GroupFadeAnimation : public platform::Component {
    CELLKEEP_REFLECTED(GroupFadeAnimation);

public:
    void OnEnabled() override;

    platform::Ref<platform::CanvasGroup> group;
    float duration = 0.0f; // seconds
    float endValue = 1.0f; // alpha in [0, 1]
    bool isFromZero = false;
};

} // namespace cellkeep::ui
