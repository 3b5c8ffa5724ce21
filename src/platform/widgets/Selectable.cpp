/*
 * Decides whether a control can be used and which tint that gives. The answer is worked out at
 * each call, so hiding a parent or locking a group takes effect without touching the control's own
 * flag.
 */
#include "platform/widgets/Selectable.h"

#include "platform/core/SceneObject.h"
#include "platform/widgets/CanvasGroup.h"

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(Selectable, Component) {
    type.Field("Interactable", &Selectable::interactable);
    type.Field("NormalTint", &Selectable::NormalTint);
    type.Field("DisabledTint", &Selectable::DisabledTint);
}

bool Selectable::IsUsable() const {
    return interactable && Object().IsShownInHierarchy() && !Object().IsRemoved() &&
           CanvasGroup::InteractableAt(Object());
}

Color Selectable::CurrentTint() const {
    return IsUsable() ? NormalTint : DisabledTint;
}

} // namespace cellkeep::platform
