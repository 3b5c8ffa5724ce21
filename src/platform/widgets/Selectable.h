#pragma once
#include "platform/core/Color.h"
#include "platform/core/Component.h"

namespace cellkeep::platform {

// Base of the controls the pointer clicks (Button, Toggle). A control is usable when it is
// Interactable, shown in the hierarchy, not being removed, and no canvas group above it is locked.
// An unusable control still catches the pointer: a click on it reaches nothing below it.
class Selectable : public Component {
    CELLKEEP_REFLECTED(Selectable);

public:
    Color NormalTint;                              // multiplies the image on the same object
    Color DisabledTint{0.78f, 0.78f, 0.78f, 0.5f}; // the dimmed look when not usable

    bool IsInteractable() const { return interactable; }
    void SetInteractable(bool value) { interactable = value; }
    bool IsUsable() const;
    // NormalTint when usable, DisabledTint otherwise.
    Color CurrentTint() const;
    // A click routed here by the event system; called only when usable. Does nothing in the base.
    virtual void OnPointerClick() {}

private:
    bool interactable = true;
};

} // namespace cellkeep::platform
