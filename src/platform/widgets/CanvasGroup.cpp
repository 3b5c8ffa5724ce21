/*
 * Combines the groups found on an object and its ancestors into one alpha or one yes-or-no answer.
 * Nothing is cached, so each query walks up to the root and sees the current fields.
 */
#include "platform/widgets/CanvasGroup.h"

#include <algorithm>

#include "platform/core/SceneObject.h"

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(CanvasGroup, Component) {
    type.Field("Alpha", &CanvasGroup::Alpha);
    type.Field("Interactable", &CanvasGroup::Interactable);
    type.Field("BlocksRaycasts", &CanvasGroup::BlocksRaycasts);
}

void CanvasGroup::SetAlpha(float alpha) {
    // Covers this setter only: a loaded or directly assigned Alpha can lie outside the range,
    // which is why EffectiveAlpha clamps again.
    Alpha = std::clamp(alpha, 0.0f, 1.0f);
}

ObjectId CanvasGroup::TweenObjectId() const {
    return Object().Id();
}

namespace {
// Visits the object itself first, then each parent, including several groups on one object.
template <class F> void ForEachGroup(const SceneObject& object, F visit) {
    for (const SceneObject* o = &object; o; o = o->GetTransform().Parent()) {
        for (auto& c : o->Components()) {
            if (auto* g = dynamic_cast<const CanvasGroup*>(c.get())) {
                visit(*g);
            }
        }
    }
}
} // namespace

float CanvasGroup::EffectiveAlpha(const SceneObject& object) {
    float alpha = 1.0f;
    // Alphas of 0.5 and 0.5 give 0.25, and 1.5 counts as 1.
    ForEachGroup(object, [&](const CanvasGroup& g) { alpha *= std::clamp(g.Alpha, 0.0f, 1.0f); });
    return alpha;
}

bool CanvasGroup::InteractableAt(const SceneObject& object) {
    bool all = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { all = all && g.Interactable; });
    return all;
}

bool CanvasGroup::BlocksRaycastsAt(const SceneObject& object) {
    bool all = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { all = all && g.BlocksRaycasts; });
    return all;
}

} // namespace cellkeep::platform
