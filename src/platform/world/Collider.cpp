/*
 * Mirrors collider components into the physics world. Creation adds a shape and keeps the returned
 * handle, which later pose updates, enabling and removal all use. Synchronizing compares the
 * transform with the last pose sent and skips the world when nothing moved.
 */
#include "platform/world/Collider.h"

#include "platform/core/Engine.h"
#include "platform/world/PhysicsSystem.h"

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(Collider, Component) {
    type.Field("Layer", &Collider::Layer);
    type.Field("IsTrigger", &Collider::IsTrigger);
    type.Field("Center", &Collider::Center);
}

CELLKEEP_DEFINE_COMPONENT(SphereCollider, Collider) {
    type.Field("Radius", &SphereCollider::Radius);
}

CELLKEEP_DEFINE_COMPONENT(CapsuleCollider, Collider) {
    type.Field("Radius", &CapsuleCollider::Radius);
    type.Field("Height", &CapsuleCollider::Height);
    type.Field("Direction", &CapsuleCollider::Direction);
}

CELLKEEP_DEFINE_COMPONENT(BoxCollider, Collider) {
    type.Field("Size", &BoxCollider::Size);
}

void Collider::OnCreate() {
    PhysicsSystem& physics = GetEngine().System<PhysicsSystem>();
    // Shape, layer and trigger flag are handed over only here; SyncPose sends just the pose and
    // the shown state. The handle must exist before SyncPose runs.
    handle = physics.World().Add(ColliderDesc{Shape(), Layer.Index, IsTrigger, Object().Id()});
    physics.RegisterCollider(this);
    SyncPose();
}

void Collider::OnDestroyed() {
    PhysicsSystem& physics = GetEngine().System<PhysicsSystem>();
    physics.UnregisterCollider(this);
    physics.World().Remove(handle);
}

void Collider::SyncPose() {
    SyncPose(Physics(GetEngine()));
}

void Collider::SyncPose(PhysicsWorld& world) {
    const bool shown = Object().IsShownInHierarchy() && !Object().IsRemoved();
    // Handled before the unchanged-pose return below, so hiding or showing a collider that stands
    // still reaches the world too.
    if (shown != enabled) {
        enabled = shown;
        world.SetEnabled(handle, shown);
    }
    const Transform::WorldPose pose = GetTransform().World();
    const glm::vec3 &position = pose.Position, &scale = pose.Scale;
    const glm::quat& rotation = pose.Rotation;
    if (synced && position == syncedPosition && rotation == syncedRotation && scale == syncedScale) {
        return;
    }
    // When SetPose returns false, synced stays false and the next call sends the pose again, even
    // if it has not changed.
    synced = world.SetPose(handle, position, rotation, scale);
    syncedPosition = position;
    syncedRotation = rotation;
    syncedScale = scale;
}

Collider* Collider::FromHit(Engine& engine, const PhysicsHit& hit) {
    return platform::ColliderOf(engine, hit.Collider);
}

} // namespace cellkeep::platform
