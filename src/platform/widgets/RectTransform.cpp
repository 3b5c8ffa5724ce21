/*
 * Works out an interface object's rectangle from anchors, pivot and size, and keeps its position
 * in step between the anchored position held here and the local position on the Transform.
 * Rectangles come from a walk up the parents that ends at a canvas or at an object with neither
 * component. That walk only reads; syncing is the step that reconciles the two positions, so
 * setters and world-space queries run it first. The variants taking a parent rectangle skip the
 * walk and rely on the caller for the right one.
 */
#include "platform/widgets/RectTransform.h"

#include <glm/glm.hpp>

#include "platform/core/SceneObject.h"
#include "platform/widgets/Canvas.h"

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(RectTransform, Component) {
    type.Field("AnchorMin", &RectTransform::AnchorMin);
    type.Field("AnchorMax", &RectTransform::AnchorMax);
    type.Field("Pivot", &RectTransform::Pivot);
    // Reflection reaches the private field directly, past SetAnchoredPosition. While synced is
    // still false, the next sync places the transform from it instead of reading the transform
    // back.
    type.Field("AnchoredPosition", &RectTransform::anchoredPosition);
    type.Field("SizeDelta", &RectTransform::SizeDelta);
}

UiRect RectTransform::RectOf(const SceneObject& object) {
    if (const Canvas* canvas = object.GetComponent<Canvas>()) {
        return canvas->LocalRect();
    }
    if (const RectTransform* rect = object.GetComponent<RectTransform>()) {
        return rect->LocalRect();
    }
    return {};
}

UiRect RectTransform::ParentRect(const SceneObject& object) {
    const SceneObject* parent = object.GetTransform().Parent();
    return parent ? RectOf(*parent) : UiRect{};
}

UiRect RectTransform::LocalRect() const {
    if (const Canvas* canvas = Object().GetComponent<Canvas>()) {
        return canvas->LocalRect();
    }
    return LocalRectIn(ParentRect(Object()));
}

UiRect RectTransform::LocalRectIn(const UiRect& parent) const {
    if (const Canvas* canvas = Object().GetComponent<Canvas>()) {
        return canvas->LocalRect();
    }
    // A 200 by 100 parent, anchors (0, 0) and (1, 0) and SizeDelta (-20, 30) give a size of (180,
    // 30). Pivot (0.5, 0) then puts min at (-90, 0), as the pivot is the local origin.
    const glm::vec2 size = (AnchorMax - AnchorMin) * parent.Size() + SizeDelta;
    const glm::vec2 min = -Pivot * size;
    return {min, min + size};
}

glm::vec2 RectTransform::AnchorReferenceIn(const UiRect& parent) const {
    const glm::vec2 low = parent.Min + AnchorMin * parent.Size();
    const glm::vec2 high = parent.Min + AnchorMax * parent.Size();
    return low + Pivot * (high - low);
}

void RectTransform::Sync() {
    if (Object().GetComponent<Canvas>()) {
        return; // the canvas places its own object
    }
    SyncIn(ParentRect(Object()));
}

void RectTransform::SyncIn(const UiRect& parent) {
    if (Object().GetComponent<Canvas>()) {
        return;
    }
    Transform& t = GetTransform();
    const glm::vec3 local = t.GetLocalPosition();
    const glm::vec2 reference = AnchorReferenceIn(parent);
    // A local position other than the one last written was set from elsewhere, so it becomes the
    // anchored position. If only the parent was resized, the two still match, the anchored
    // position stands and the transform is moved below.
    if (synced && glm::vec2(local) != written) {
        anchoredPosition = glm::vec2(local) - reference; // moved through the transform
    }
    written = reference + anchoredPosition;
    synced = true;
    if (glm::vec2(local) != written) {
        t.SetLocalPosition({written, local.z});
    }
}

glm::vec2 RectTransform::GetAnchoredPosition() const {
    const_cast<RectTransform*>(this)->Sync();
    return anchoredPosition;
}

void RectTransform::SetAnchoredPosition(const glm::vec2& position) {
    Sync();
    anchoredPosition = position;
    synced = false; // the new value wins over the transform
    Sync();
}

glm::vec2 RectTransform::GetSize() const {
    return LocalRect().Size();
}

void RectTransform::SetSize(glm::vec2 size) {
    Sync();
    const glm::vec2 parentSize = ParentRect(Object()).Size();
    // The size formula of LocalRectIn solved for SizeDelta: 50 wide under a 200 wide parent with
    // anchors 0 and 1 needs -150. The pivot stays put, so the rectangle grows or shrinks about it.
    SizeDelta = size - (AnchorMax - AnchorMin) * parentSize;
}

void RectTransform::SetRectInParent(glm::vec2 min, glm::vec2 size) {
    SetRectInParent(min, size, ParentRect(Object()));
}

void RectTransform::SetRectInParent(glm::vec2 min, glm::vec2 size, const UiRect& parent) {
    // SetSize, then SetAnchoredPosition, with the parent's rectangle worked out once.
    SyncIn(parent);
    SizeDelta = size - (AnchorMax - AnchorMin) * parent.Size();
    const glm::vec2 pivotPoint = min + Pivot * size;
    // Min (10, 20), size (40, 20) and a centred pivot put the pivot at (30, 30); subtracting the
    // reference point makes that hold for any anchors.
    anchoredPosition = pivotPoint - AnchorReferenceIn(parent);
    synced = false; // the new value wins over the transform
    SyncIn(parent);
}

void RectTransform::PlaceAt(glm::vec2 position, const UiRect& parent) {
    SyncIn(parent);
    anchoredPosition = position;
    synced = false; // the new value wins over the transform
    SyncIn(parent);
}

RectTransform::Placement RectTransform::CurrentPlacement() const {
    // Filled by position, so the order must follow the struct's; swapped vec2 members would still
    // compile. Without a sync, a transform moved since the last one shows as Local differing from
    // Written.
    return {AnchorMin,
            AnchorMax,
            Pivot,
            SizeDelta,
            anchoredPosition,
            written,
            glm::vec2(GetTransform().GetLocalPosition()),
            synced};
}

void RectTransform::WorldCorners(glm::vec3 corners[4]) const {
    // Syncing may write the transform, so it has to come before WorldMatrix is read.
    const_cast<RectTransform*>(this)->Sync();
    const UiRect r = LocalRect();
    const glm::mat4 m = GetTransform().WorldMatrix();
    const glm::vec2 local[4] = {r.Min, {r.Max.x, r.Min.y}, r.Max, {r.Min.x, r.Max.y}};
    for (int i = 0; i < 4; ++i) {
        corners[i] = glm::vec3(m * glm::vec4(local[i], 0.0f, 1.0f));
    }
}

glm::vec3 RectTransform::WorldCenter() const {
    const_cast<RectTransform*>(this)->Sync();
    const glm::vec2 c = LocalRect().Center();
    return glm::vec3(GetTransform().WorldMatrix() * glm::vec4(c, 0.0f, 1.0f));
}

bool RectTransform::ContainsWorldPoint(glm::vec2 point) const {
    const_cast<RectTransform*>(this)->Sync();
    // The plane's 2D affine map (x, y columns and translation); interface objects turn about z only.
    const glm::mat4 m = GetTransform().WorldMatrix();
    const glm::mat2 linear{glm::vec2(m[0]), glm::vec2(m[1])};
    const float det = glm::determinant(linear);
    // Flattening either axis brings the determinant to zero, and the inverse below would divide by
    // it.
    if (std::abs(det) < 1e-9f) {
        return false;
    }
    // With scale 2 and translation (100, 50), the point (110, 50) becomes (5, 0), in the units of
    // LocalRect.
    const glm::vec2 local = glm::inverse(linear) * (point - glm::vec2(m[3]));
    return LocalRect().Contains(local);
}

Canvas* RectTransform::GetCanvas() const {
    for (SceneObject* o = &Object(); o; o = o->GetTransform().Parent()) {
        if (Canvas* c = o->GetComponent<Canvas>()) {
            return c;
        }
    }
    return nullptr;
}

ObjectId RectTransform::TweenObjectId() const {
    return Object().Id();
}

} // namespace cellkeep::platform
