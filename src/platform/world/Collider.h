#pragma once
#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/world/PhysicsLayerFields.h"
#include "platform/world/PhysicsWorld.h"

namespace cellkeep::platform {

// A collider in the engine's physics world on a named layer, following its object's transform: its
// pose is set when it is created and after every fixed step; it is seen by queries only while its
// object is shown. The shape comes from the derived component.
class Collider : public Component {
    CELLKEEP_REFLECTED(Collider);

public:
    PhysicsLayer Layer;
    bool IsTrigger = false;
    glm::vec3 Center{0.0f};

    void OnCreate() override;
    void OnDestroyed() override;
    ColliderHandle Handle() const { return handle; }
    // Pushes the transform's pose (and shown state) to the world.
    void SyncPose();
    // The same, into the world given (its engine's), for the system's pass over all colliders.
    void SyncPose(PhysicsWorld& world);
    // The collider component that a query hit, or nullptr when it is gone.
    static Collider* FromHit(Engine& engine, const PhysicsHit& hit);

protected:
    virtual ColliderShape Shape() const = 0;

private:
    ColliderHandle handle;
    bool enabled = true;
    // The pose last given to the world: a collider that has not moved costs the world nothing.
    glm::vec3 syncedPosition{0.0f}, syncedScale{0.0f};
    glm::quat syncedRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool synced = false;
};

class SphereCollider : public Collider {
    CELLKEEP_REFLECTED(SphereCollider);

public:
    float Radius = 0.5f;

protected:
    ColliderShape Shape() const override { return SphereShape{Center, Radius}; }
};

class CapsuleCollider : public Collider {
    CELLKEEP_REFLECTED(CapsuleCollider);

public:
    float Radius = 0.5f;
    float Height = 2.0f; // total, caps included
    CapsuleAxis Direction = CapsuleAxis::Y;

protected:
    ColliderShape Shape() const override { return CapsuleShape{Center, Radius, Height, Direction}; }
};

class BoxCollider : public Collider {
    CELLKEEP_REFLECTED(BoxCollider);

public:
    glm::vec3 Size{1.0f};

protected:
    ColliderShape Shape() const override { return BoxShape{Center, Size * 0.5f}; }
};

} // namespace cellkeep::platform

CELLKEEP_ENUM_NAMES(cellkeep::platform::CapsuleAxis, {cellkeep::platform::CapsuleAxis::X, "X"},
                    {cellkeep::platform::CapsuleAxis::Y, "Y"}, {cellkeep::platform::CapsuleAxis::Z, "Z"});
