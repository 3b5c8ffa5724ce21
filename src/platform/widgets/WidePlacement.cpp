/*
 * Switches a RectTransform between its own placement and a second one for wide screens, acting
 * only when the requested state differs from the applied one. The own placement is captured once,
 * just before the first switch to wide, and put back on each return.
 */
#include "platform/widgets/WidePlacement.h"

#include "platform/core/SceneObject.h"

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(WidePlacement, Component) {
    type.Field("AnchorMin", &WidePlacement::AnchorMin);
    type.Field("AnchorMax", &WidePlacement::AnchorMax);
    type.Field("Pivot", &WidePlacement::Pivot);
    type.Field("AnchoredPosition", &WidePlacement::AnchoredPosition);
    type.Field("SizeDelta", &WidePlacement::SizeDelta);
}

void WidePlacement::Follow(bool wide, const UiRect& parent) {
    RectTransform* rect = Object().GetComponent<RectTransform>();
    if (!rect || wide == applied) {
        return;
    }
    if (wide) {
        if (!ownTaken) {
            // Syncing first turns a move made directly on the transform into the anchored
            // position, so the captured copy includes it.
            rect->SyncIn(parent);
            const RectTransform::Placement p = rect->CurrentPlacement();
            own = {p.AnchorMin, p.AnchorMax, p.Pivot, p.AnchoredPosition, p.SizeDelta};
            ownTaken = true;
        }
        Put(*rect, {AnchorMin, AnchorMax, Pivot, AnchoredPosition, SizeDelta}, parent);
    } else {
        Put(*rect, own, parent);
    }
    applied = wide;
}

glm::vec2 WidePlacement::OwnAnchoredPosition() const {
    if (ownTaken) {
        return own.AnchoredPosition;
    }
    const RectTransform* rect = Object().GetComponent<RectTransform>();
    return rect ? rect->GetAnchoredPosition() : glm::vec2(0.0f);
}

void WidePlacement::Put(RectTransform& rect, const Placement& placement, const UiRect& parent) {
    rect.AnchorMin = placement.AnchorMin;
    rect.AnchorMax = placement.AnchorMax;
    rect.Pivot = placement.Pivot;
    rect.SizeDelta = placement.SizeDelta;
    // Comes last because the anchors and pivot set above decide the reference point the position
    // is measured from.
    rect.PlaceAt(placement.AnchoredPosition, parent);
}

} // namespace cellkeep::platform
