/*
 * Moves objects within the hierarchy and converts between local and world poses. The local pose is
 * what is stored; a world pose is worked out on demand, parent first, and kept until something
 * changes. Each write to a local value or to the parent goes through Moved(), which drops the kept
 * pose here and in descendants that have one, so that the next read computes it afresh.
 */
#include "platform/core/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace cellkeep::platform {

bool Transform::SetParent(SceneObject* newParent, bool keepWorld) {
    // Starting at newParent itself catches both self-parenting and a descendant, either of which
    // would close a loop that the walks up the parents never leave.
    for (SceneObject* p = newParent; p; p = p->GetTransform().parent) {
        if (p == &owner) {
            return false;
        }
    }
    if (newParent == parent) {
        return true;
    }
    // Read before the parent changes, since these values derive from the old one.
    const glm::vec3 worldPosition = GetPosition();
    const glm::quat worldRotation = GetRotation();
    const glm::vec3 worldScale = LossyScale();
    if (parent) {
        auto& siblings = parent->GetTransform().children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &owner), siblings.end());
    }
    owner.GetScene().ParentChanged(owner, parent, newParent);
    parent = newParent;
    Moved();
    if (parent) {
        parent->GetTransform().children.push_back(&owner);
    }
    if (keepWorld) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
        const glm::vec3 parentScale = parent ? parent->GetTransform().LossyScale() : glm::vec3(1.0f);
        localScale = worldScale / glm::max(parentScale, glm::vec3(1e-12f));
        Moved();
    }
    owner.RefreshShown();
    return true;
}

glm::vec3 Transform::GetPosition() const {
    return World().Position;
}

Transform::WorldPose Transform::World() const {
    if (!worldCached) {
        if (!parent) {
            worldCache = {localPosition, localRotation, localScale};
        } else {
            const Transform& up = parent->GetTransform();
            const WorldPose p = up.World();
            // Tells the parent that a child's pose now rests on its own; without the mark, a later
            // move of the parent would skip the child and leave it stale.
            up.childCached = true;
            worldCache = {p.Position + p.Rotation * (p.Scale * localPosition), p.Rotation * localRotation,
                          p.Scale * localScale};
        }
        worldCached = true;
    }
    return worldCache;
}

void Transform::DropWorldCache() {
    worldCached = false;
    if (!childCached) {
        return;
    }
    childCached = false;
    for (SceneObject* child : children) {
        child->GetTransform().Moved();
    }
}

void Transform::SetPosition(const glm::vec3& world) {
    if (!parent) {
        localPosition = world;
        Moved();
        return;
    }
    const Transform& p = parent->GetTransform();
    const glm::vec3 scale = glm::max(glm::abs(p.LossyScale()), glm::vec3(1e-12f)) * glm::sign(p.LossyScale());
    // Undoes World() in reverse order: with the parent at x = 10, unrotated and scaled by 2, world
    // x = 12 gives (12 - 10) / 2 = 1.
    localPosition = (glm::inverse(p.GetRotation()) * (world - p.GetPosition())) / scale;
    Moved();
}

glm::quat Transform::GetRotation() const {
    return World().Rotation;
}

void Transform::SetRotation(const glm::quat& world) {
    localRotation =
        parent ? glm::normalize(glm::inverse(parent->GetTransform().GetRotation()) * world) : world;
    Moved();
}

glm::vec3 Transform::LossyScale() const {
    return World().Scale;
}

glm::mat4 Transform::WorldMatrix() const {
    // Multiplies full matrices up to the root without the cache, so it keeps the shear that
    // World() loses with its per-axis scale.
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition) * glm::mat4_cast(localRotation) *
                      glm::scale(glm::mat4(1.0f), localScale);
    return parent ? parent->GetTransform().WorldMatrix() * local : local;
}

glm::vec3 Transform::Forward() const {
    return GetRotation() * glm::vec3(0, 0, 1);
}
glm::vec3 Transform::Right() const {
    return GetRotation() * glm::vec3(1, 0, 0);
}
glm::vec3 Transform::Up() const {
    return GetRotation() * glm::vec3(0, 1, 0);
}

ObjectId Transform::TweenObjectId() const {
    return owner.Id();
}

} // namespace cellkeep::platform
