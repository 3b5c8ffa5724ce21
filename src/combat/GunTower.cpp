/*
 * Drives a tower's homing shots from the fixed step. While the owning tower is placed, each step
 * hands the targeting helper the tower's position and a callback, through which the enemy to
 * engage reaches Attack. Attack turns the head, checks aim and cooldown, and asks Fire for a
 * projectile; sound and muzzle effects follow only if one was launched.
 */
#include "combat/GunTower.h"

#include "combat/Bullet.h"
#include "combat/CombatEffects.h"
#include "combat/EnemyUnit.h"
#include "combat/GameSounds.h"
#include "combat/Tower.h"
#include "data/LevelStoreManager.h"
#include "platform/core/Engine.h"
#include "platform/motion/ParticleEffect.h"

namespace cellkeep::combat {

using namespace platform;

CELLKEEP_DEFINE_COMPONENT(GunTower, Component) {
    type.Field("damage", &GunTower::damage);
    type.Field("attackRate", &GunTower::attackRate);
    type.Field("tower", &GunTower::tower);
    type.Field("fireParticle", &GunTower::fireParticle);
    type.Field("bullet", &GunTower::bullet);
    type.Field("firePlace", &GunTower::firePlace);
    type.Field("levelStoreManager", &GunTower::levelStoreManager);
}

void GunTower::OnCreate() {
    targeting.Init(GetEngine());
}

void GunTower::OnFixedStep() {
    Tower* owner = tower.Get();
    if (!owner || !owner->IsPlaced()) {
        return;
    }
    targeting.Step(GetEngine(), *owner, GetTransform().GetPosition(),
                   [&](EnemyUnit& enemy) { Attack(*owner, enemy); });
}

void GunTower::Attack(Tower& owner, EnemyUnit& enemy) {
    // Turning comes before the cooldown check, so the head keeps tracking the enemy between shots.
    const float error = owner.RotateToTarget(enemy.GetTransform().GetPosition(), true);
    const float clock = float(GetEngine().GetClock().Time());
    // Fire stands last because it creates an object: the short circuit keeps it from running
    // before aim and cooldown both pass. With attackRate 1 and a shot at 2.0, a step at exactly
    // 3.0 still waits.
    if (error < AIM_ERROR_LIMIT && clock > lastShotTime + attackRate && Fire(enemy)) {
        owner.SetKickback();
        GameSounds::Play(GetEngine(), "shot");
        if (ParticleEffect* muzzle = fireParticle.Get()) {
            muzzle->Play();
        }
        if (const SceneObject* place = firePlace.Get()) {
            Effects(GetEngine())
                .AddPop(CombatEffects::PopKind::Muzzle, place->GetTransform().GetPosition(), 0.32f,
                        {1.0f, 0.9f, 0.55f, 1.0f});
        }
        // Reached only after a launch, so a failed Fire does not use up the cooldown.
        lastShotTime = clock;
    }
}

bool GunTower::Fire(EnemyUnit& enemy) {
    if (!bullet) {
        return false;
    }
    const SceneObject* place = firePlace.Get();
    const glm::vec3 at = place ? place->GetTransform().GetPosition() : GetTransform().GetPosition();
    SceneObject& copy = GetScene().Create(*bullet.Value, at, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (Bullet* projectile = copy.GetComponent<Bullet>()) {
        projectile->SetTarget(enemy, TowerTargeting::WithDamageUpgrade(damage, levelStoreManager));
        return true;
    }
    // A template without a projectile would only litter the board: no shot.
    GetScene().Remove(copy);
    return false;
}

} // namespace cellkeep::combat
