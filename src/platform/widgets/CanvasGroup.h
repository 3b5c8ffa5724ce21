#pragma once
#include "platform/core/Component.h"
#include "platform/core/TweenTargets.h"

namespace cellkeep::platform {

// Fades, and can lock, an interface subtree as a whole. Alpha multiplies the alpha of every image and
// text on this object and below it (groups nest: their alphas multiply). A group that is not
// Interactable makes every button, toggle and slider below it unusable; one that does not block
// raycasts lets the pointer through its subtree.
class CanvasGroup : public Component, public AlphaTarget {
    CELLKEEP_REFLECTED(CanvasGroup);

public:
    float Alpha = 1.0f; // in [0, 1]
    bool Interactable = true;
    bool BlocksRaycasts = true;

    float GetAlpha() const override { return Alpha; }
    void SetAlpha(float alpha) override;
    ObjectId TweenObjectId() const override;

    // Product of the alphas of every group on object and its ancestors; 1 with none.
    static float EffectiveAlpha(const SceneObject& object);
    // False when a group on object or an ancestor is not interactable.
    static bool InteractableAt(const SceneObject& object);
    // False when a group on object or an ancestor lets the pointer through.
    static bool BlocksRaycastsAt(const SceneObject& object);
};

} // namespace cellkeep::platform
