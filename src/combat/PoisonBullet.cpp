/*
 * Adds a poison effect to the projectile's hit, while flight, target tracking and removal stay
 * with Bullet, whose OnFrame calls this Attack through the virtual method.
 */
#include "combat/PoisonBullet.h"

#include "combat/EnemyUnit.h"
#include "combat/TowerTargeting.h"
#include "data/LevelStoreManager.h"

namespace cellkeep::combat {

CELLKEEP_DEFINE_COMPONENT(PoisonBullet, Bullet) {
    type.Field("poisonRate", &PoisonBullet::poisonRate);
    type.Field("damagePoison", &PoisonBullet::damagePoison);
    type.Field("poisonDuration", &PoisonBullet::poisonDuration);
    type.Field("levelStoreManager", &PoisonBullet::levelStoreManager);
}

void PoisonBullet::Attack() {
    // Poison first: a killing plain hit still leaves the poison started.
    if (EnemyUnit* enemy = target.Get()) {
        // The upgrade is applied to the poison here, at impact; the plain hit had it applied at
        // launch.
        enemy->Poison(poisonDuration, TowerTargeting::WithDamageUpgrade(damagePoison, levelStoreManager),
                      poisonRate);
    }
    Bullet::Attack();
}

} // namespace cellkeep::combat
