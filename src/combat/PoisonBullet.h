#pragma once
#include "combat/Bullet.h"

namespace cellkeep::data {
class LevelStoreManager;
}

namespace cellkeep::combat {

// Poisons its target (damagePoison every poisonRate seconds for poisonDuration seconds, with the upgrade)
// before the plain hit, so a killing hit still starts the poison.
class PoisonBullet : public Bullet {
    CELLKEEP_REFLECTED(PoisonBullet);

public:
    void Attack() override;

    float poisonRate = 1.0f;     // seconds between ticks
    float damagePoison = 1.0f;   // per tick, before the upgrade bonus
    float poisonDuration = 3.0f; // seconds
    data::LevelStoreManager* levelStoreManager = nullptr;
};

} // namespace cellkeep::combat
