#pragma once
#include <vector>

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

// The attack of towers whose strike jumps from enemy to enemy within one fixed step. Every fixed step,
// once its Tower is placed: keep or drop the target; while it is in range, turn the head (without
// waiting to be aimed) and, strictly more than attackRate seconds after the last strike, strike it and
// chain on (AttackJump); in every step that ends without a target the head eases back to rest; then
// search when no target is held. Every struck enemy takes the same full damage.
class TeslaTower : public platform::Component {
    CELLKEEP_REFLECTED(TeslaTower);

public:
    void OnCreate() override;
    void OnFixedStep() override;

    EnemyUnit* Target() const { return targeting.Target(); }
    float LastShotTime() const { return lastShotTime; }

    float damage = 1.0f;     // per struck enemy, before the upgrade bonus
    float attackRate = 1.0f; // seconds between strikes, at least
    platform::Ref<Tower> tower;
    // The chain goes on while fewer enemies than this have been struck; the first jump is always
    // tried, so one strike reaches max(2, ceil(limit)) enemies when there are enough.
    float jumpCountLimit = 3.0f;
    float jumpDistanceLimit = 1.5f; // world units: radius and reach (+Z) of each jump's query
    platform::Ref<platform::ParticleEffect> fireParticles;
    platform::TemplateRef damageParticles; // a burst copied at every struck enemy
    data::LevelStoreManager* levelStoreManager = nullptr;

private:
    void Strike(EnemyUnit& enemy);
    // Jumps on from lastAttack: among the enemies in the capsule from it to jumpDistanceLimit further
    // along +Z (radius jumpDistanceLimit, at most HIT_CAPACITY), not yet struck, strikes the one nearest
    // to this tower (the earlier hit on ties) and goes on while jumpCountLimit > the struck count.
    void AttackJump(platform::SceneObject& lastAttack, std::vector<platform::SceneObject*>& attacked);
    void Hit(EnemyUnit& enemy);

    TowerTargeting targeting;
    float lastShotTime = 0.0f;
    std::vector<platform::SceneObject*> attacked; // the struck enemies of the current strike, in order
};

} // namespace cellkeep::combat
