#pragma once
#include <glm/vec2.hpp>

namespace cellkeep::platform {

class InputObserver;

// The primary pointer (a touch or the first mouse button) as the frame sees it. Screen positions are in
// pixels, origin at the top left, y down. The front end (or a scenario runner) calls Press, Move and
// Release before a frame; the engine clears the per-frame edges after the frame. A press and a release
// before the same frame give both edges in that frame, and the pointer ends up not held.
class PointerInput {
public:
    // Goes down at position; while already held it only moves.
    void Press(glm::vec2 position);
    void Move(glm::vec2 position);
    // Goes up at position; does nothing while not held.
    void Release(glm::vec2 position);
    void Release() { Release(position); }

    bool PressedThisFrame() const { return pressed; }
    bool ReleasedThisFrame() const { return released; }
    bool Held() const { return held; }
    glm::vec2 Position() const { return position; }
    // Where the last press happened.
    glm::vec2 PressPosition() const { return pressPosition; }
    // Where the last release happened.
    glm::vec2 ReleasePosition() const { return releasePosition; }

    // Clears the pressed and released edges; called by the engine after each frame.
    void EndFrame() { pressed = released = false; }

    // Every Press, Move and Release call is reported to observer (null: none), whether or not it
    // changes the state, so that replaying the calls repeats the state exactly. Not owned.
    void SetObserver(InputObserver* o) { observer = o; }

private:
    InputObserver* observer = nullptr;
    glm::vec2 position{0.0f};
    glm::vec2 pressPosition{0.0f};
    glm::vec2 releasePosition{0.0f};
    bool held = false;
    bool pressed = false;
    bool released = false;
};

} // namespace cellkeep::platform
