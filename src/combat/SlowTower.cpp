/*
 * Fires a level ray that damages and slows the enemies it strikes, not just the one aimed at. The
 * fixed step passes the targeting helper a callback into Attack, which turns the head, checks the
 * cooldown and casts the ray into the helper's hit buffer. A ray that strikes something starts the
 * timed particle effect, the sound and the beam before the hits are applied.
 */
#include "combat/SlowTower.h"

#include <glm/geometric.hpp>

#include "combat/CombatEffects.h"
#include "combat/EnemyUnit.h"
#include "combat/GameSounds.h"
#include "combat/Tower.h"
#include "data/LevelStoreManager.h"
#include "platform/core/Engine.h"
#include "platform/motion/ParticleEffect.h"
#include "platform/world/PhysicsSystem.h"

namespace cellkeep::combat {

using namespace platform;

CELLKEEP_DEFINE_COMPONENT(SlowTower, Component) {
    type.Field("damage", &SlowTower::damage);
    type.Field("attackRate", &SlowTower::attackRate);
    type.Field("tower", &SlowTower::tower);
    type.Field("towerHead", &SlowTower::towerHead);
    type.Field("levelStoreManager", &SlowTower::levelStoreManager);
    type.Field("slowDuration", &SlowTower::slowDuration);
    type.Field("slowCoefficient", &SlowTower::slowCoefficient);
    type.Field("fireParticle", &SlowTower::fireParticle);
    type.Field("fireParticleDuration", &SlowTower::fireParticleDuration);
}

void SlowTower::OnCreate() {
    targeting.Init(GetEngine());
}

void SlowTower::OnFixedStep() {
    Tower* owner = tower.Get();
    if (!owner || !owner->IsPlaced()) {
        return;
    }
    targeting.Step(GetEngine(), *owner, GetTransform().GetPosition(),
                   [&](EnemyUnit& enemy) { Attack(*owner, enemy); });
}

void SlowTower::Attack(Tower& owner, EnemyUnit& enemy) {
    const glm::vec3 goal = enemy.GetTransform().GetPosition();
    owner.RotateToTarget(goal, true);
    const SceneObject* head = towerHead.Get();
    const glm::vec3 h = head ? head->GetTransform().GetPosition() : GetTransform().GetPosition();
    // Height is dropped so the ray stays level: a head at (1, 2, 1) and a goal at (4, 0, 5) give
    // (3, 0, 4), normalized to (0.6, 0, 0.8). Aiming error is not checked here, so the ray does
    // not wait for the head to finish turning.
    const glm::vec3 level(goal.x - h.x, 0.0f, goal.z - h.z);
    const float clock = float(GetEngine().GetClock().Time());
    // A target straight below or above the head gives no direction: no ray, no shot, as for a miss.
    if (!(clock > lastShotTime + attackRate) || glm::dot(level, level) == 0.0f) {
        return;
    }
    Engine& engine = GetEngine();
    std::span<PhysicsHit> hits = targeting.Hits();
    const int n = Physics(engine).RaycastAll(GetTransform().GetPosition(), glm::normalize(level),
                                             owner.Radius(), hits, targeting.UnitMask());
    // Returning before lastShotTime changes lets a miss try again on the next step instead of
    // waiting out attackRate.
    if (n < 1) {
        return;
    }
    StartRoutine(CancelFireParticle());
    GameSounds::Play(engine, "slow_zap");
    // The line the ray swept, at the head's height (the ray runs level, from the tower's centre).
    const glm::vec3 from(GetTransform().GetPosition().x, h.y, GetTransform().GetPosition().z);
    Effects(engine).AddBeam(from, from + glm::normalize(level) * owner.Radius());
    const float hitDamage = TowerTargeting::WithDamageUpgrade(damage, levelStoreManager);
    for (int i = 0; i < n; ++i) {
        if (EnemyUnit* struck = TowerTargeting::EnemyOf(engine, hits[size_t(i)])) {
            struck->AddDamage(hitDamage);
            struck->Slow(slowDuration, slowCoefficient);
        }
    }
    // Any ray hit spends the cooldown, even if no hit resolved to an enemy.
    lastShotTime = clock;
}

TimedRoutine SlowTower::CancelFireParticle() {
    if (ParticleEffect* effect = fireParticle.Get()) {
        effect->Play();
    }
    co_await WaitSeconds{fireParticleDuration};
    // Looked up again because the effect may have gone during the wait.
    if (ParticleEffect* effect = fireParticle.Get()) {
        effect->Stop();
    }
}

} // namespace cellkeep::combat
