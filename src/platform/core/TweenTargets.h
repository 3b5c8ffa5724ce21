#pragma once
#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace cellkeep::platform {

// Identity of a scene object as the tween engine sees it: unique for the whole run, never reused.
// 0 means "no object".
using ObjectId = uint64_t;

// The small property interfaces that tweens animate. Transforms implement the spatial ones, widgets
// the alpha and anchored-position ones. A target reports the object it belongs to, so that removing the
// object ends every tween that animates it (without completing) before the target is freed.
class TweenTarget {
public:
    virtual ~TweenTarget() = default;
    virtual ObjectId TweenObjectId() const = 0;
};

// World-space position.
class PositionTarget : public virtual TweenTarget {
public:
    virtual glm::vec3 GetPosition() const = 0;
    virtual void SetPosition(const glm::vec3& position) = 0;
};

// Position relative to the parent.
class LocalPositionTarget : public virtual TweenTarget {
public:
    virtual glm::vec3 GetLocalPosition() const = 0;
    virtual void SetLocalPosition(const glm::vec3& position) = 0;
};

// Local scale, per axis.
class ScaleTarget : public virtual TweenTarget {
public:
    virtual glm::vec3 GetLocalScale() const = 0;
    virtual void SetLocalScale(const glm::vec3& scale) = 0;
};

// Local rotation, a unit quaternion.
class RotationTarget : public virtual TweenTarget {
public:
    virtual glm::quat GetLocalRotation() const = 0;
    virtual void SetLocalRotation(const glm::quat& rotation) = 0;
};

// Opacity in [0, 1] of an image, a text or a canvas group; setting it keeps the colour.
class AlphaTarget : public virtual TweenTarget {
public:
    virtual float GetAlpha() const = 0;
    virtual void SetAlpha(float alpha) = 0;
};

// Anchored position of an interface rectangle, in reference-canvas units from its anchor.
class AnchoredPositionTarget : public virtual TweenTarget {
public:
    virtual glm::vec2 GetAnchoredPosition() const = 0;
    virtual void SetAnchoredPosition(const glm::vec2& position) = 0;
};

} // namespace cellkeep::platform
