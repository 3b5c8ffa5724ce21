#pragma once
#include <glm/vec2.hpp>

namespace cellkeep::platform {

// Told of every input an engine receives, in the order it arrives: the pointer's presses, moves and
// releases as the front end (or a script) feeds them, clicks at a screen point made through the event
// system, and the start of every frame with its time step. A recorder of runs implements it; the
// engine holds no more than a pointer to it, so an unobserved engine pays one check per input.
// Screen points are pixels, origin top left, y down.
class InputObserver {
public:
    virtual ~InputObserver() = default;
    virtual void PointerPressed(glm::vec2 screen) = 0;
    virtual void PointerMoved(glm::vec2 screen) = 0;
    virtual void PointerReleased(glm::vec2 screen) = 0;
    // A programmatic click (EventSystem::Click or ClickAt) routed at screen, done at once.
    virtual void ClickedAt(glm::vec2 screen) = 0;
    // Engine::Frame is about to run a frame of dt real seconds (already clamped to >= 0).
    virtual void FrameStarting(double dt) = 0;
};

} // namespace cellkeep::platform
