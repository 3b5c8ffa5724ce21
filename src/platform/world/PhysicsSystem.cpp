/*
 * Links collider components to the physics world: a registration list drives the pose sync after a
 * fixed step, and a table by handle index turns a world handle back into its component. A collider
 * must hold its world handle before it registers.
 */
#include "platform/world/PhysicsSystem.h"

#include "platform/core/Engine.h"
#include "platform/world/Collider.h"

namespace cellkeep::platform {

void PhysicsSystem::RegisterCollider(Collider* collider) {
    colliders.Add(collider);
    const uint32_t slot = collider->Handle().Index;
    if (colliderBySlot.size() <= slot) {
        colliderBySlot.resize(slot + 1, nullptr);
    }
    colliderBySlot[slot] = collider;
}

void PhysicsSystem::UnregisterCollider(Collider* collider) {
    colliders.Remove(collider);
    const uint32_t slot = collider->Handle().Index;
    // The index may belong to a newer collider by now, so the entry is cleared just when it still
    // names this one.
    if (slot < colliderBySlot.size() && colliderBySlot[slot] == collider) {
        colliderBySlot[slot] = nullptr;
    }
}

Collider* PhysicsSystem::ColliderOf(ColliderHandle handle) const {
    // The IsAlive test rejects a stale handle whose index is in use again.
    if (handle.Index >= colliderBySlot.size() || !world.IsAlive(handle)) {
        return nullptr;
    }
    return colliderBySlot[handle.Index];
}

void PhysicsSystem::OnAfterFixedStep() {
    colliders.CompactIfSparse();
    // By index: a collider may register while poses sync; one that leaves leaves a hole.
    for (size_t i = 0; i < colliders.Items().size(); ++i) {
        if (Collider* collider = colliders.Items()[i]) {
            collider->SyncPose(world);
        }
    }
}

PhysicsWorld& Physics(Engine& engine) {
    return engine.System<PhysicsSystem>().World();
}

Collider* ColliderOf(Engine& engine, ColliderHandle handle) {
    return engine.System<PhysicsSystem>().ColliderOf(handle);
}

} // namespace cellkeep::platform
