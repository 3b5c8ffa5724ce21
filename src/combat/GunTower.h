#pragma once
#include "combat/TowerTargeting.h"
#include "platform/core/Component.h"
#include "platform/core/Template.h"

namespace cellkeep::platform {
class ParticleEffect;
}

namespace cellkeep::data {
class LevelStoreManager;
}

namespace cellkeep::combat {

class Tower;

// The attack of towers that shoot homing projectiles. Every fixed step, once its Tower is placed: keep
// or drop the target; while it is in range, turn the head toward it and fire a copy of the bullet
// template when the head is aimed (error strictly below AIM_ERROR_LIMIT) and strictly more than
// attackRate seconds have passed since the last shot; then search when no target is held.
class GunTower : public platform::Component {
    CELLKEEP_REFLECTED(GunTower);

public:
    // Degrees of aiming error (Tower::RotateToTarget) below which the tower may fire.
    static constexpr float AIM_ERROR_LIMIT = 15.0f;

    void OnCreate() override;
    void OnFixedStep() override;

    EnemyUnit* Target() const { return targeting.Target(); }
    // Game clock of the last shot, seconds; 0 before the first.
    float LastShotTime() const { return lastShotTime; }

    float damage = 1.0f;     // per projectile, before the upgrade bonus
    float attackRate = 1.0f; // seconds between shots, at least
    platform::Ref<Tower> tower;
    platform::Ref<platform::ParticleEffect> fireParticle; // optional muzzle effect
    platform::TemplateRef bullet;                         // its root carries a Bullet (or a derived kind)
    platform::Ref<platform::SceneObject> firePlace;       // where projectiles appear; the tower if none
    data::LevelStoreManager* levelStoreManager = nullptr;

private:
    void Attack(Tower& owner, EnemyUnit& enemy);
    // Copies the bullet at the fire place aimed at enemy; false (nothing left behind) without one.
    bool Fire(EnemyUnit& enemy);

    TowerTargeting targeting;
    float lastShotTime = 0.0f;
};

} // namespace cellkeep::combat
