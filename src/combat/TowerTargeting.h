#pragma once
#include <array>
#include <span>

#include <glm/vec3.hpp>

#include "platform/core/Ref.h"
#include "platform/world/PhysicsWorld.h"

namespace cellkeep::platform {
class Engine;
}

namespace cellkeep::data {
class LevelStoreManager;
}

namespace cellkeep::combat {

class EnemyUnit;

// How every tower kind keeps, drops and finds its target. Owned by value by the attack component, so
// its hit buffer is allocated once with the tower and reused by every query of that tower.
//
// Keeping: a live target stays while its straight distance to the tower is strictly below the range.
// Search: a sphere of the tower's radius swept from the tower along world +Z by one radius (a capsule,
// start overlaps included), at most HIT_CAPACITY enemies on the "Unit" layer; with no target held the
// enemy with the least path left among those the keeping rule would hold becomes the target, the
// earlier hit winning ties. So a target once taken is attacked in the next step.
class TowerTargeting {
public:
    static constexpr size_t HIT_CAPACITY = 10;

    enum class Kept {
        None,    // no live target at the start of the step (none, or destroyed)
        InRange, // the target is held and strictly within range
        Dropped, // the target was out of range and is now none
    };

    // Reads the mask of the layer named "Unit"; call once from the owner's OnCreate. Throws DataError
    // when the settings name no such layer.
    void Init(platform::Engine& engine);

    EnemyUnit* Target() const { return target.Get(); }
    // Keeps or drops the target, measured from towerPosition against radius (world units).
    Kept Keep(const glm::vec3& towerPosition, float radius);
    // Takes a new target when none is held; does nothing while one is.
    void Search(platform::Engine& engine, const glm::vec3& towerPosition, float radius);
    // One fixed step of the gun and slow towers: attack a kept target, turn the head back after
    // dropping one, then search. Tower is the tower core (passed as a template so this header
    // needs only its declaration).
    template <class TowerCore, class Attack>
    void Step(platform::Engine& engine, TowerCore& owner, const glm::vec3& towerPosition, Attack&& attack) {
        switch (Keep(towerPosition, owner.Radius())) {
        case Kept::InRange:
            attack(*Target());
            break;
        case Kept::Dropped:
            owner.RotateAfterKill();
            break;
        case Kept::None:
            break;
        }
        Search(engine, towerPosition, owner.Radius());
    }

    // The tower's hit buffer, shared by its own attack queries; its contents last until the next query.
    std::span<platform::PhysicsHit> Hits() { return attackCheck; }
    platform::LayerMask UnitMask() const { return unitMask; }

    // The keeping rule's range test: the enemy's position strictly within radius of towerPosition.
    static bool IsInRange(const EnemyUnit& enemy, const glm::vec3& towerPosition, float radius);
    // The enemy on the object of a hit collider, or nullptr when the collider is gone or its object
    // carries no EnemyUnit.
    static EnemyUnit* EnemyOf(platform::Engine& engine, const platform::PhysicsHit& hit);
    // base + base × the store's damage upgrade fraction (read now); base alone without a store.
    static float WithDamageUpgrade(float base, const data::LevelStoreManager* store);

private:
    std::array<platform::PhysicsHit, HIT_CAPACITY> attackCheck{};
    platform::LayerMask unitMask = 0;
    platform::Ref<EnemyUnit> target;
};

} // namespace cellkeep::combat
