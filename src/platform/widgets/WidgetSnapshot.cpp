/*
 * Records the visible interface as JSON lists keyed by object path, and registers that capture as
 * the "ui" part of a snapshot. The scene is walked depth first with an explicit stack, parents
 * before their children, and the object's components decide which lists it enters. One object can
 * appear in several lists.
 */
#include "platform/widgets/WidgetSnapshot.h"

#include "platform/core/Engine.h"
#include "platform/core/Snapshot.h"

#include <vector>

#include "platform/core/Scene.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/FrameRateCounter.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Text.h"
#include "platform/widgets/Toggle.h"

namespace cellkeep::platform {

Json WidgetSnapshot::Capture(const Scene& scene) {
    // Created as arrays, so a scene without widgets still yields five empty lists.
    Json shown = Json::array(), texts = Json::array(), buttons = Json::array(), toggles = Json::array(),
         sliders = Json::array();
    std::vector<SceneObject*> stack;
    const auto roots = scene.Roots();
    // The stack hands back the last item first, so pushing in reverse visits roots A, B in that
    // order.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        stack.push_back(*it);
    }
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        // Skipping happens before the children are pushed, so the whole subtree is left out,
        // including anything placed under a frame rate counter.
        if (!o->IsShownInHierarchy() || o->IsRemoved() || o->GetComponent<FrameRateCounter>()) {
            continue;
        }
        const std::string path = o->Path();
        // An object with neither component can still enter the lists below, and its children are
        // still visited.
        if (o->GetComponent<RectTransform>() || o->GetComponent<Canvas>()) {
            shown.push_back(path);
        }
        if (const Text* t = o->GetComponent<Text>()) {
            texts.push_back(Json::array({path, t->GetText()}));
        }
        if (const Button* b = o->GetComponent<Button>()) {
            buttons.push_back(Json::array({path, b->IsUsable()}));
        }
        if (const Toggle* t = o->GetComponent<Toggle>()) {
            toggles.push_back(Json::array({path, t->IsOn()}));
        }
        if (const Slider* s = o->GetComponent<Slider>()) {
            sliders.push_back(Json::array({path, s->GetValue()}));
        }
        const auto& children = o->GetTransform().Children();
        // Reversed like the roots, which keeps siblings in child order and finishes one child's
        // subtree before the next begins.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            stack.push_back(*it);
        }
    }
    return Json{
        {"shown", shown}, {"texts", texts}, {"buttons", buttons}, {"toggles", toggles}, {"sliders", sliders}};
}

} // namespace cellkeep::platform

namespace cellkeep::platform {
namespace {
// Snapshot lines carry the interface: shown panels, texts, usable flags, toggle states.
[[maybe_unused]] const bool registered = Snapshot::Register(
    "ui", [](Engine& engine, Json& out) { out["ui"] = WidgetSnapshot::Capture(engine.GetScene()); });
} // namespace
} // namespace cellkeep::platform
