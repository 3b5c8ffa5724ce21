#pragma once
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/core/TweenTargets.h"

namespace cellkeep::platform {

class SceneObject;

// Position, rotation and scale of a scene object relative to its parent, and the hierarchy.
// World values compose parent first: world position = parent position + parent rotation * (parent
// scale * local position). Non-uniform scale under a rotated parent is approximated per axis (lossy
// scale), which the game never relies on.
class Transform : public PositionTarget,
                  public LocalPositionTarget,
                  public ScaleTarget,
                  public RotationTarget {
public:
    explicit Transform(SceneObject& owner) : owner(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& Object() const { return owner; }
    SceneObject* Parent() const { return parent; }
    const std::vector<SceneObject*>& Children() const { return children; }
    // Re-parents (nullptr = root). keepWorld keeps the world position, rotation and scale; otherwise
    // the local values stay. Refuses (returns false) a parent that is this object or a descendant.
    bool SetParent(SceneObject* newParent, bool keepWorld = true);

    glm::vec3 GetLocalPosition() const override { return localPosition; }
    void SetLocalPosition(const glm::vec3& p) override {
        localPosition = p;
        Moved();
    }
    glm::quat GetLocalRotation() const override { return localRotation; }
    void SetLocalRotation(const glm::quat& r) override {
        localRotation = r;
        Moved();
    }
    glm::vec3 GetLocalScale() const override { return localScale; }
    void SetLocalScale(const glm::vec3& s) override {
        localScale = s;
        Moved();
    }

    glm::vec3 GetPosition() const override;
    void SetPosition(const glm::vec3& p) override;
    glm::quat GetRotation() const;
    void SetRotation(const glm::quat& r);
    glm::vec3 LossyScale() const;
    // World position, rotation and lossy scale from one walk up the parents (the same values as
    // GetPosition, GetRotation and LossyScale, which each walk on their own).
    struct WorldPose {
        glm::vec3 Position;
        glm::quat Rotation;
        glm::vec3 Scale;
    };
    WorldPose World() const;
    // Local-to-world matrix.
    glm::mat4 WorldMatrix() const;
    // Directions of the local axes in world space (forward = +Z).
    glm::vec3 Forward() const;
    glm::vec3 Right() const;
    glm::vec3 Up() const;

    ObjectId TweenObjectId() const override;

private:
    friend class SceneObject;
    friend class Scene;
    // Drops the cached world pose of this transform and its subtree. A cached pose implies cached
    // poses all the way up (World() fills the parent's first), so a transform already without one
    // has none below it either and the walk stops there; and it visits the children only when one of
    // them filled its pose since the last drop (a walking enemy's parts mostly have none).
    void Moved() {
        if (worldCached) {
            DropWorldCache();
        }
    }
    void DropWorldCache();

    // The pose and its cache first and together: they are what each frame reads and writes.
    SceneObject& owner;
    SceneObject* parent = nullptr;
    // World() memoised: the same operations in the same order as walking the parents each time, so
    // the cached pose is bit-identical to a fresh one. Every write to the local pose or the parent
    // goes through Moved().
    mutable bool worldCached = false;
    mutable bool childCached = false; // a child filled its cached pose from this one since the last drop
    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};
    mutable WorldPose worldCache{};
    std::vector<SceneObject*> children;
};

} // namespace cellkeep::platform
