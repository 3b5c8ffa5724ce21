#include "combat/TowerTargeting.h"

#include <limits>

#include <glm/geometric.hpp>

#include "combat/EnemyUnit.h"
#include "data/LevelStoreManager.h"
#include "platform/core/Engine.h"
#include "platform/world/Collider.h"
#include "platform/world/PhysicsSystem.h"

namespace cellkeep::combat {

using namespace platform;

namespace {
const glm::vec3 SEARCH_DIRECTION(0.0f, 0.0f, 1.0f);
}

void TowerTargeting::Init(Engine& engine) {
    unitMask = engine.Assets().LayerBits("Unit");
}

TowerTargeting::Kept TowerTargeting::Keep(const glm::vec3& towerPosition, float radius) {
    EnemyUnit* held = target.Get();
    if (!held) {
        target = nullptr;
        return Kept::None;
    }
    if (IsInRange(*held, towerPosition, radius)) {
        return Kept::InRange;
    }
    target = nullptr;
    return Kept::Dropped;
}

void TowerTargeting::Search(Engine& engine, const glm::vec3& towerPosition, float radius) {
    // The sweep's results are read only when no target is held, so a held target skips it.
    if (target.Get()) {
        return;
    }
    const int n =
        Physics(engine).SphereCast(towerPosition, radius, SEARCH_DIRECTION, radius, attackCheck, unitMask);
    float best = std::numeric_limits<float>::max();
    EnemyUnit* pick = nullptr;
    for (int i = 0; i < n; ++i) {
        EnemyUnit* enemy = EnemyOf(engine, attackCheck[size_t(i)]);
        // Only an enemy the keeping rule would hold: the sweep reaches up to twice the range along +Z,
        // and a pick beyond the range would be dropped next step, again and again, while an enemy in
        // range waited unattacked.
        if (!enemy || !IsInRange(*enemy, towerPosition, radius)) {
            continue;
        }
        const float remaining = enemy->RemainingDistance();
        if (remaining < best) {
            best = remaining;
            pick = enemy;
        }
    }
    if (pick) {
        target.Reset(pick);
    }
}

bool TowerTargeting::IsInRange(const EnemyUnit& enemy, const glm::vec3& towerPosition, float radius) {
    return glm::distance(enemy.GetTransform().GetPosition(), towerPosition) < radius;
}

EnemyUnit* TowerTargeting::EnemyOf(Engine& engine, const PhysicsHit& hit) {
    Collider* collider = Collider::FromHit(engine, hit);
    return collider ? collider->Object().GetComponent<EnemyUnit>() : nullptr;
}

float TowerTargeting::WithDamageUpgrade(float base, const data::LevelStoreManager* store) {
    return store ? base + base * store->CurrentDamageUpgrade() : base;
}

} // namespace cellkeep::combat
