#pragma once
#include <glm/vec2.hpp>

#include "platform/core/Component.h"
#include "platform/core/TweenTargets.h"

namespace cellkeep::platform {

class Canvas;

// An axis-aligned rectangle in some object's local units (canvas units for interface objects).
struct UiRect {
    glm::vec2 Min{0.0f};
    glm::vec2 Max{0.0f};
    glm::vec2 Size() const { return Max - Min; }
    glm::vec2 Center() const { return 0.5f * (Min + Max); }
    bool Contains(glm::vec2 p) const { return p.x >= Min.x && p.x <= Max.x && p.y >= Min.y && p.y <= Max.y; }
};

// The rectangle of an interface object inside its parent's rectangle (the parent's RectTransform, or
// the Canvas on the parent; a parent with neither counts as an empty rectangle at its origin).
//
// Anchors (AnchorMin, AnchorMax) are fractions of the parent rectangle, x from the left, y from the
// bottom. The size is the anchors' span of the parent plus SizeDelta (so, with both anchors equal, the
// size is SizeDelta). AnchoredPosition is where the pivot stands, in canvas units, measured from the
// anchor reference point: the point between the two anchors given by the pivot. With centred anchors
// (0.5, 0.5) under a canvas, that is the canvas centre.
//
// The object's Transform carries the same placement: its local position (x, y) is the pivot relative
// to the parent's pivot. Both stay in step: SetAnchoredPosition moves the transform, and a transform
// moved directly (a tween of its local position, a re-parent that keeps the world position) is read
// back into the anchored position at the next query. The anchored position, not the transform, stays
// fixed when the parent rectangle changes size (another screen size). Local z is left alone.
// Data: the "position" of an object description is replaced by AnchoredPosition for x and y.
class RectTransform : public Component, public AnchoredPositionTarget {
    CELLKEEP_REFLECTED(RectTransform);

public:
    glm::vec2 AnchorMin{0.5f, 0.5f};
    glm::vec2 AnchorMax{0.5f, 0.5f};
    glm::vec2 Pivot{0.5f, 0.5f};
    glm::vec2 SizeDelta{100.0f, 100.0f}; // canvas units beyond the anchors' span

    void OnCreate() override { Sync(); }

    // Canvas units from the anchor reference point to the pivot.
    glm::vec2 GetAnchoredPosition() const override;
    void SetAnchoredPosition(const glm::vec2& position) override;
    // The rectangle's size in canvas units; SetSize changes SizeDelta to give that size.
    glm::vec2 GetSize() const;
    void SetSize(glm::vec2 size);
    // The rectangle in the object's local units, relative to its pivot. On a canvas object: the canvas.
    UiRect LocalRect() const;
    // Places the rectangle at min (its lower-left corner) with size, both in the parent's local
    // units, whatever the anchors are. Used by layouts.
    void SetRectInParent(glm::vec2 min, glm::vec2 size);
    // The four corners in world space (screen pixels, y up, for a screen-space canvas), counter-
    // clockwise from the lower left.
    void WorldCorners(glm::vec3 corners[4]) const;
    // True when the world point (x, y) falls inside the rectangle as transformed (scale and rotation
    // included); a rectangle scaled to nothing contains nothing.
    bool ContainsWorldPoint(glm::vec2 point) const;
    glm::vec3 WorldCenter() const;
    // The nearest canvas on this object or above it; null outside every canvas.
    Canvas* GetCanvas() const;

    // Brings the transform and the anchored position into step (see above). Queries call it.
    void Sync();
    // The same with the parent's rectangle already known (a canvas refresh walks parents first, so
    // no rectangle is worked out twice).
    void SyncIn(const UiRect& parent);
    // LocalRect and SetRectInParent with the parent's rectangle known.
    UiRect LocalRectIn(const UiRect& parent) const;
    void SetRectInParent(glm::vec2 min, glm::vec2 size, const UiRect& parent);
    // SetAnchoredPosition with the parent's rectangle known.
    void PlaceAt(glm::vec2 anchoredPosition, const UiRect& parent);
    // The rectangle of the parent, in the parent's local units.
    static UiRect ParentRect(const SceneObject& object);
    // The rectangle that object defines for its children: its Canvas, else its RectTransform, else empty.
    static UiRect RectOf(const SceneObject& object);

    ObjectId TweenObjectId() const override;

    // Everything placing the rectangle reads and writes, unsynced: a layout compares it with what it
    // left to tell whether anything has moved or resized the rectangle since.
    struct Placement {
        glm::vec2 AnchorMin, AnchorMax, Pivot, SizeDelta, AnchoredPosition, Written, Local;
        bool Synced;
        bool operator==(const Placement&) const = default;
    };
    Placement CurrentPlacement() const;

private:
    glm::vec2 AnchorReference() const { return AnchorReferenceIn(ParentRect(Object())); }
    glm::vec2 AnchorReferenceIn(const UiRect& parent) const;
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 written{0.0f}; // the local (x, y) last written to the transform
    bool synced = false;
};

} // namespace cellkeep::platform
