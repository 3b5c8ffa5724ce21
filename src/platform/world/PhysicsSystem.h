#pragma once
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/core/RegistrationList.h"
#include "platform/world/PhysicsWorld.h"

namespace cellkeep::platform {

class Collider;
class Engine;

// The engine's physics world and the collider components in it. Colliders register at creation and
// follow their transforms after every fixed step, in registration order.
class PhysicsSystem : public EngineSystem {
public:
    explicit PhysicsSystem(Engine&) {}

    PhysicsWorld& World() { return world; }
    void RegisterCollider(Collider* collider);
    void UnregisterCollider(Collider* collider);
    // The collider component of a world handle, or nullptr once it is gone.
    Collider* ColliderOf(ColliderHandle handle) const;

    void OnAfterFixedStep() override;

private:
    PhysicsWorld world;
    RegistrationList<Collider> colliders;
    std::vector<Collider*> colliderBySlot; // by world handle index
};

// The physics world of engine's scene (made on first use).
PhysicsWorld& Physics(Engine& engine);
// The collider component of a world handle in engine's physics world, or nullptr once it is gone.
Collider* ColliderOf(Engine& engine, ColliderHandle handle);

} // namespace cellkeep::platform
