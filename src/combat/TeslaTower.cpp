/*
 * Runs the tesla tower's attack, from holding a target to drawing the arc. Each fixed step of a
 * placed tower passes through the targeting helper, which keeps or drops the target, then strikes
 * if the wait is over, and searches last. A strike hits the target first, then extends the chain
 * from enemy to enemy, and the list of struck objects both bars repeat hits and gives the arc its
 * points. The jumps reuse the targeting helper's hit buffer, so each query overwrites the one
 * before.
 */
#include "combat/TeslaTower.h"

#include <algorithm>
#include <limits>

#include <glm/geometric.hpp>

#include "combat/Burst.h"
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

CELLKEEP_DEFINE_COMPONENT(TeslaTower, Component) {
    type.Field("damage", &TeslaTower::damage);
    type.Field("attackRate", &TeslaTower::attackRate);
    type.Field("tower", &TeslaTower::tower);
    type.Field("jumpCountLimit", &TeslaTower::jumpCountLimit);
    type.Field("jumpDistanceLimit", &TeslaTower::jumpDistanceLimit);
    type.Field("fireParticles", &TeslaTower::fireParticles);
    type.Field("damageParticles", &TeslaTower::damageParticles);
    type.Field("levelStoreManager", &TeslaTower::levelStoreManager);
}

namespace {
// Fixed in world space, whichever way the head points: with a limit of 1.5 a jump's query reaches
// 3.0 along +Z but only 1.5 the opposite way.
const glm::vec3 JUMP_DIRECTION(0.0f, 0.0f, 1.0f);
}

void TeslaTower::OnCreate() {
    targeting.Init(GetEngine());
    attacked.reserve(TowerTargeting::HIT_CAPACITY);
}

void TeslaTower::OnFixedStep() {
    Tower* owner = tower.Get();
    if (!owner || !owner->IsPlaced()) {
        return;
    }
    const glm::vec3 position = GetTransform().GetPosition();
    if (targeting.Keep(position, owner->Radius()) == TowerTargeting::Kept::InRange) {
        EnemyUnit& enemy = *targeting.Target();
        owner->RotateToTarget(enemy.GetTransform().GetPosition(), true);
        const float clock = float(GetEngine().GetClock().Time());
        // With attackRate 1, a strike at 2.0 allows the next in the first step after 3.0. As
        // lastShotTime starts at 0, the first strike also waits until the clock has passed
        // attackRate.
        if (clock > lastShotTime + attackRate) {
            Strike(enemy);
            lastShotTime = clock;
            if (ParticleEffect* effect = fireParticles.Get()) {
                effect->Play();
            }
        }
    }
    // Runs before the search, so the head still eases toward rest in the step that finds a new
    // target.
    if (!targeting.Target()) {
        owner->RotateAfterKill();
    }
    targeting.Search(GetEngine(), position, owner->Radius());
}

void TeslaTower::Hit(EnemyUnit& enemy) {
    enemy.AddDamage(TowerTargeting::WithDamageUpgrade(damage, levelStoreManager));
    PlayBurst(GetScene(), damageParticles, enemy.GetTransform().GetPosition());
}

void TeslaTower::Strike(EnemyUnit& enemy) {
    // The target's object stays until the end of the frame even when this hit kills it.
    SceneObject& first = enemy.Object();
    GameSounds::Play(GetEngine(), "tesla");
    Hit(enemy);
    attacked.clear();
    // The target must be listed before the chain starts, since the first query begins at its
    // position and could pick it again.
    attacked.push_back(&first);
    AttackJump(first, attacked);
    // The arc's path: from the head (or the tower) through the struck enemies, in strike order.
    std::vector<glm::vec3> points;
    points.reserve(attacked.size() + 1);
    const Tower* owner = tower.Get();
    const SceneObject* head = owner ? owner->towerHead.Get() : nullptr;
    points.push_back(head ? head->GetTransform().GetPosition() : GetTransform().GetPosition());
    for (const SceneObject* struck : attacked) {
        points.push_back(struck->GetTransform().GetPosition() +
                         glm::vec3(0.0f, CombatEffects::STRUCK_LIFT, 0.0f));
    }
    Effects(GetEngine()).AddChain(std::move(points));
    // These are raw pointers, so none is kept beyond the strike.
    attacked.clear();
}

void TeslaTower::AttackJump(SceneObject& lastAttack, std::vector<SceneObject*>& struck) {
    Engine& engine = GetEngine();
    const glm::vec3 tesla = GetTransform().GetPosition();
    std::span<PhysicsHit> hits = targeting.Hits();
    // One jump per pass: the loop stands for the chain's tail call, so a long chain needs no stack.
    for (SceneObject* from = &lastAttack;;) {
        const int n =
            Physics(engine).SphereCast(from->GetTransform().GetPosition(), jumpDistanceLimit, JUMP_DIRECTION,
                                       jumpDistanceLimit, hits, targeting.UnitMask());
        EnemyUnit* chosen = nullptr;
        float nearest = std::numeric_limits<float>::max();
        for (int i = 0; i < n; ++i) {
            EnemyUnit* candidate = TowerTargeting::EnemyOf(engine, hits[size_t(i)]);
            if (!candidate || std::find(struck.begin(), struck.end(), &candidate->Object()) != struck.end()) {
                continue;
            }
            // Measured from the tower, not from the last struck enemy: of candidates 1.2 and 2.0
            // away from the tower, the first wins even if the other is closer to the chain's end.
            const float d = glm::distance(candidate->GetTransform().GetPosition(), tesla);
            if (d < nearest) {
                nearest = d;
                chosen = candidate;
            }
        }
        if (!chosen) {
            return;
        }
        SceneObject& next = chosen->Object();
        Hit(*chosen);
        struck.push_back(&next);
        // Tested after the hit. With a limit of 3, two struck goes on (3 > 2) and three struck
        // stops.
        if (!(jumpCountLimit > float(struck.size()))) {
            return;
        }
        from = &next;
    }
}

} // namespace cellkeep::combat
