#pragma once
#include <optional>

#include <glm/vec2.hpp>

#include "platform/core/EngineSystem.h"
#include "platform/core/Ref.h"
#include "platform/widgets/Selectable.h"

namespace cellkeep::platform {

class Engine;
class InputObserver;
class SceneObject;

// Routes the pointer to the interface of the engine's scene: the engine's system of the widgets, made
// with the first canvas (or on first use), processed at the input step of every frame.
//
// What the pointer hits: the top-most object (in canvas draw order, see Canvas) of the shown
// screen-space canvases that is a raycast target: an Image or Text with RaycastTarget, or a Button or
// Toggle (its rectangle), outside any canvas group that lets the pointer through. Hidden objects and
// everything inside a hidden panel are never hit. The hit goes up from that object to the nearest
// Button or Toggle on it or an ancestor: that control receives the pointer. A label over a button
// therefore clicks the button; an unusable control still receives (and swallows) the pointer, and so
// does a plain picture with no control above it. World-space canvases are not hit.
//
// A click is a press and a release whose receiving control is the same; it runs the control's click
// if the control is usable at the release. A press on one button released over another clicks neither.
class EventSystem : public EngineSystem {
public:
    // Starts as if it had run the engine's input steps so far: with no canvas nothing was routed, and
    // the screen size of the last input step is the engine's.
    explicit EventSystem(Engine& engine);

    void OnInputStep() override { Process(); }

    // Input step: brings the screen-space canvases into step (whole when the pointer pressed or
    // released this frame, else only what changed: Canvas::RefreshChanged), then turns this frame's
    // pointer edges into clicks.
    void Process();

    struct Hit {
        SceneObject* Object = nullptr; // the top-most raycast target under the point, or null
        Selectable* Control = nullptr; // the Button or Toggle that receives the pointer there, or null
    };
    // What a screen point (pixels, origin top left) hits now. Pointers are valid until the scene changes.
    Hit Raycast(glm::vec2 screen) const;
    // True when the point is over any raycast target (the game ignores such presses on the board).
    bool IsOverWidget(glm::vec2 screen) const { return Raycast(screen).Object != nullptr; }

    // Result of a programmatic click.
    enum class ClickResult {
        Clicked,   // the receiving control was usable and clicked
        NotUsable, // the receiving control was not usable: nothing happened
        Blocked,   // something without a control is on top at that point: nothing happened
        NotShown,  // the object is hidden, removed, or outside every shown screen-space canvas
    };
    // Presses and releases at the centre of object's rectangle, through the same routing as the
    // pointer, at once (no frame needed). A control covered by another one clicks the one on top.
    ClickResult Click(SceneObject& object, Selectable** received = nullptr);
    // Presses and releases at a screen point (pixels, origin top left) at once, as Click does at an
    // object's centre; a point over no control is Blocked.
    ClickResult ClickAt(glm::vec2 screen, Selectable** received = nullptr);
    // The screen point (pixels, origin top left) at the centre of object's rectangle, or none.
    std::optional<glm::vec2> ScreenCenter(SceneObject& object) const;
    // Every programmatic click is reported to the engine's input observer (Engine::SetInputObserver)
    // with its screen point.

private:
    // The click of Click and ClickAt once the canvases are fresh: reports it, then routes it.
    ClickResult RouteClick(glm::vec2 screen, Selectable** received);

    Engine& engine;
    Ref<Selectable> pressedControl;
    bool pressedSomething = false;
    glm::ivec2 refreshedScreen; // the screen size at the last input step
};

// The event system of engine (made on first use).
EventSystem& Events(Engine& engine);

} // namespace cellkeep::platform
