/*
 * Turns pointer edges and programmatic clicks into calls on controls. Both paths first bring the
 * screen-space canvases into step, then use Raycast to find the top-most target and the control
 * that receives it. A real click spans two edges, so the pressed control is remembered between
 * frames; Click and ClickAt finish at once through RouteClick and leave that memory alone.
 */
#include "platform/widgets/EventSystem.h"

#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/InputObserver.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/CanvasGroup.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Text.h"

namespace cellkeep::platform {

namespace {

bool IsRaycastTarget(const SceneObject& o) {
    if (!o.GetComponent<RectTransform>()) {
        return false;
    }
    const Image* image = o.GetComponent<Image>();
    const Text* text = o.GetComponent<Text>();
    const bool target =
        (image && image->RaycastTarget) || (text && text->RaycastTarget) || o.GetComponent<Selectable>();
    // The group test walks all ancestors, so it runs only for objects that are otherwise targets.
    return target && CanvasGroup::BlocksRaycastsAt(o);
}

Selectable* ReceivingControl(SceneObject* o) {
    for (; o; o = o->GetTransform().Parent()) {
        if (Selectable* s = o->GetComponent<Selectable>()) {
            return s;
        }
        // The search ends at the nearest canvas, after looking for a control on that canvas's own
        // object. A nested canvas therefore never passes its hit to a button outside it.
        if (o->GetComponent<Canvas>()) {
            return nullptr;
        }
    }
    return nullptr;
}

} // namespace

EventSystem::EventSystem(Engine& engine) : engine(engine), refreshedScreen(engine.InputStepScreenSize()) {}

EventSystem& Events(Engine& engine) {
    return engine.System<EventSystem>();
}

void EventSystem::Process() {
    Scene& scene = engine.GetScene();
    // World-space canvases (health bars, damage numbers) are never hit by the pointer; the renderer
    // refreshes them where it draws. The screen-space ones are refreshed whole only when the pointer
    // is about to hit them.
    const PointerInput& pointer = engine.Pointer();
    if (pointer.PressedThisFrame() || pointer.ReleasedThisFrame()) {
        Canvas::RefreshAll(scene, CanvasMode::ScreenSpace);
    } else if (engine.ScreenSize() != refreshedScreen) {
        Canvas::RefreshChanged(scene, CanvasMode::ScreenSpace);
    } else {
        Canvas::RebuildLayouts(scene, CanvasMode::ScreenSpace);
    }
    refreshedScreen = engine.ScreenSize();
    // The press is handled before the release, so a tap that starts and ends within one frame
    // still clicks.
    if (pointer.PressedThisFrame()) {
        const Hit hit = Raycast(pointer.PressPosition());
        pressedControl.Reset(hit.Control);
        pressedSomething = hit.Control != nullptr;
    }
    if (pointer.ReleasedThisFrame()) {
        const Hit hit = Raycast(pointer.ReleasePosition());
        Selectable* pressed = pressedControl.Get();
        // The press must have found a control: without that test, a press and a release both over
        // nothing would compare as equal nulls.
        const bool same = pressedSomething && pressed && hit.Control == pressed;
        // Cleared before the click runs, so the handler meets no leftover press, and cleared even
        // when the release misses.
        pressedControl = nullptr;
        pressedSomething = false;
        if (same && pressed->IsUsable()) {
            pressed->OnPointerClick();
        }
    }
}

EventSystem::Hit EventSystem::Raycast(glm::vec2 screen) const {
    Scene& scene = engine.GetScene();
    const std::vector<Canvas*> canvases = Canvas::InDrawOrder(scene);
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        const glm::vec2 world = (*c)->ScreenToWorld(screen);
        std::vector<SceneObject*> order;
        (*c)->CollectDrawOrder(order);
        for (auto o = order.rbegin(); o != order.rend(); ++o) {
            if (!IsRaycastTarget(**o)) {
                continue;
            }
            if ((*o)->GetComponent<RectTransform>()->ContainsWorldPoint(world)) {
                // The first target found ends the search even with no control above it; a plain
                // picture thus hides the buttons beneath it.
                return Hit{*o, ReceivingControl(*o)};
            }
        }
    }
    return {};
}

std::optional<glm::vec2> EventSystem::ScreenCenter(SceneObject& object) const {
    if (!object.IsShownInHierarchy() || object.IsRemoved()) {
        return std::nullopt;
    }
    RectTransform* rect = object.GetComponent<RectTransform>();
    Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
    if (!canvas || !canvas->IsScreenSpace() || !canvas->Object().IsShownInHierarchy()) {
        return std::nullopt;
    }
    return canvas->WorldToScreen(glm::vec2(rect->WorldCenter()));
}

EventSystem::ClickResult EventSystem::Click(SceneObject& object, Selectable** received) {
    // Reset first, so a NotShown result does not leave the caller an old pointer.
    if (received) {
        *received = nullptr;
    }
    Canvas::RefreshAll(engine.GetScene(), CanvasMode::ScreenSpace);
    const std::optional<glm::vec2> centre = ScreenCenter(object);
    if (!centre) {
        return ClickResult::NotShown;
    }
    return RouteClick(*centre, received);
}

EventSystem::ClickResult EventSystem::ClickAt(glm::vec2 screen, Selectable** received) {
    Canvas::RefreshAll(engine.GetScene(), CanvasMode::ScreenSpace);
    return RouteClick(screen, received);
}

EventSystem::ClickResult EventSystem::RouteClick(glm::vec2 screen, Selectable** received) {
    if (InputObserver* observer = engine.GetInputObserver()) {
        // Reported before the hit test, so the observer also hears of clicks that end as Blocked
        // or NotUsable. Click returns NotShown without reaching this.
        observer->ClickedAt(screen);
    }
    const Hit hit = Raycast(screen);
    // Filled in before the usability test, so the caller learns which control took the point even
    // when it was not clicked.
    if (received) {
        *received = hit.Control;
    }
    if (!hit.Control) {
        return ClickResult::Blocked;
    }
    if (!hit.Control->IsUsable()) {
        return ClickResult::NotUsable;
    }
    hit.Control->OnPointerClick();
    return ClickResult::Clicked;
}

} // namespace cellkeep::platform
