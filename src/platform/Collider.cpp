/*
 * Mirrors collider components into the physics world. OnCreate adds the shape and keeps its
 * handle, SyncPose sends visibility and pose through that handle, and OnDestroyed gives it up.
 * SyncPose remembers the last pose it sent, so a collider at rest costs only a comparison.
 */
#include "platform/Collider.h"

#include "platform/Engine.h"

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
    // Shape, layer and trigger flag are read once here; SyncPose later sends only the enabled
    // state and the pose.
    handle = GetEngine().Physics().Add(ColliderDesc{Shape(), Layer.Index, IsTrigger, Object().Id()});
    GetEngine().RegisterCollider(this);
    SyncPose();
}

void Collider::OnDestroyed() {
    // The engine finds colliders by handle, so the entry goes while the handle still belongs to
    // this one.
    GetEngine().UnregisterCollider(this);
    GetEngine().Physics().Remove(handle);
}

void Collider::SyncPose() {
    PhysicsWorld& world = GetEngine().Physics();
    const bool shown = Object().IsShownInHierarchy() && !Object().IsRemoved();
    // Handled before the early return below, so hiding an object that has not moved still takes
    // effect.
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
    // When SetPose returns false, synced stays false and the next call sends the pose again even
    // if unchanged.
    synced = world.SetPose(handle, position, rotation, scale);
    syncedPosition = position;
    syncedRotation = rotation;
    syncedScale = scale;
}

Collider* Collider::FromHit(Engine& engine, const PhysicsHit& hit) {
    return engine.ColliderOf(hit.Collider);
}

} // namespace cellkeep::platform
