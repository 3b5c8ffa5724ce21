#pragma once
#include "combat/Bullet.h"

namespace cellkeep::combat {

// Hits its target, then deals the same damage once to every other enemy within damageRange of the
// point of the hit.
class RangeBullet : public Bullet {
    CELLKEEP_REFLECTED(RangeBullet);

public:
    void Attack() override;

    float damageRange = 1.0f; // world units
};

} // namespace cellkeep::combat
