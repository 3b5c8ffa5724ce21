/*
 * Turns pointer calls into a held state and per-frame edges, reporting each call to the observer
 * before any state changes.
 */
#include "platform/core/PointerInput.h"

#include "platform/core/InputObserver.h"

namespace cellkeep::platform {

void PointerInput::Press(glm::vec2 p) {
    if (observer) {
        observer->PointerPressed(p);
    }
    position = p;
    // A second press without a release updates position but keeps the first pressPosition and
    // raises no new edge.
    if (held) {
        return;
    }
    held = true;
    pressed = true;
    pressPosition = p;
}

void PointerInput::Move(glm::vec2 p) {
    if (observer) {
        observer->PointerMoved(p);
    }
    position = p;
}

void PointerInput::Release(glm::vec2 p) {
    if (observer) {
        observer->PointerReleased(p);
    }
    position = p;
    if (!held) {
        return;
    }
    held = false;
    released = true;
    releasePosition = p;
}

} // namespace cellkeep::platform
