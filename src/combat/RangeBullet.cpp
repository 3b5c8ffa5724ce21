/*
 * Adds splash damage to the plain bullet hit. The base attack runs first, then a sphere query
 * around the bullet's position finds colliders on the unit layer, and their enemies take the
 * bullet's damage. The direct target is left out of the splash.
 */
#include "combat/RangeBullet.h"

#include <algorithm>
#include <vector>

#include "combat/CombatEffects.h"
#include "combat/EnemyUnit.h"
#include "platform/core/Engine.h"
#include "platform/world/Collider.h"
#include "platform/world/PhysicsSystem.h"

namespace cellkeep::combat {

using namespace platform;

CELLKEEP_DEFINE_COMPONENT(RangeBullet, Bullet) {
    type.Field("damageRange", &RangeBullet::damageRange);
}

void RangeBullet::Attack() {
    // Noted before the base attack, so the exclusion does not depend on what that call leaves in
    // target. The pointer is only compared, never dereferenced; when null, it excludes no enemy.
    const SceneObject* targetObject = target.Get() ? &target.Get()->Object() : nullptr;
    Bullet::Attack();
    Engine& engine = GetEngine();
    Effects(engine).AddPop(CombatEffects::PopKind::Splash, GetTransform().GetPosition(), damageRange,
                           {1.0f, 0.62f, 0.25f, 1.0f});
    const std::vector<ColliderHandle> inRange = Physics(engine).OverlapSphere(
        GetTransform().GetPosition(), damageRange, engine.Assets().LayerBits("Unit"));
    // An enemy with several colliders on the layer is still splashed once.
    std::vector<const EnemyUnit*> splashed;
    for (ColliderHandle handle : inRange) {
        Collider* collider = ColliderOf(engine, handle);
        if (!collider || &collider->Object() == targetObject) {
            continue;
        }
        EnemyUnit* enemy = collider->Object().GetComponent<EnemyUnit>();
        if (!enemy || std::find(splashed.begin(), splashed.end(), enemy) != splashed.end()) {
            continue;
        }
        splashed.push_back(enemy);
        enemy->AddDamage(damage);
    }
}

} // namespace cellkeep::combat
