#pragma once
#include "combat/TowerTargeting.h"
#include "platform/core/Component.h"

namespace cellkeep::platform {
class ParticleEffect;
}

namespace cellkeep::data {
class LevelStoreManager;
}

namespace cellkeep::combat {

class Tower;

// The attack of towers that strike along a line. Every fixed step, once its Tower is placed: keep or
// drop the target; while it is in range, turn the head toward it (without waiting to be aimed) and,
// strictly more than attackRate seconds after the last shot, cast a level ray from the tower toward
// the target, as far as the range: every enemy on it (up to TowerTargeting::HIT_CAPACITY) takes the
// damage and then the slow. A ray that meets nobody costs no shot. Then search when no target is held.
class SlowTower : public platform::Component {
    CELLKEEP_REFLECTED(SlowTower);

public:
    void OnCreate() override;
    void OnFixedStep() override;

    EnemyUnit* Target() const { return targeting.Target(); }
    float LastShotTime() const { return lastShotTime; }

    float damage = 1.0f;     // per enemy hit, before the upgrade bonus
    float attackRate = 1.0f; // seconds between shots, at least
    platform::Ref<Tower> tower;
    // The ray's direction is taken from here to the target; the tower's own object when none.
    platform::Ref<platform::SceneObject> towerHead;
    data::LevelStoreManager* levelStoreManager = nullptr;
    float slowDuration = 1.0f;    // seconds
    float slowCoefficient = 0.5f; // factor on the enemy's base speed
    platform::Ref<platform::ParticleEffect> fireParticle;
    float fireParticleDuration = 0.3f; // seconds the effect plays after each shot

private:
    void Attack(Tower& owner, EnemyUnit& enemy);
    // Plays the fire effect, waits fireParticleDuration, stops it. One per shot, never cut short, so an
    // earlier shot's stop may end a later shot's effect.
    platform::TimedRoutine CancelFireParticle();

    TowerTargeting targeting;
    float lastShotTime = 0.0f;
};

} // namespace cellkeep::combat
