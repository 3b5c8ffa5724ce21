/*
 * Folds pointer events into a held state and one-shot flags; a repeated press or a release without
 * a press updates only the position.
 */
#include "platform/PointerInput.h"

namespace cellkeep::platform {

void PointerInput::Press(glm::vec2 p) {
    position = p;
    if (held) {
        return;
    }
    held = true;
    pressed = true;
    pressPosition = p;
}

void PointerInput::Move(glm::vec2 p) {
    position = p;
}

void PointerInput::Release(glm::vec2 p) {
    position = p;
    if (!held) {
        return;
    }
    held = false;
    released = true;
    releasePosition = p;
}

} // namespace cellkeep::platform
