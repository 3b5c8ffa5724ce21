#pragma once
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Template.h"

namespace cellkeep::combat {

class EnemyUnit;

// A homing projectile: every frame it flies straight toward its target at moveSpeed and, once nearer
// than distanceToDamage, hits it (Attack). It vanishes without a hit when its target dies first, and
// also when the target is removed without dying (nothing is left to hit). Its rotation never changes.
class Bullet : public platform::Component {
    CELLKEEP_REFLECTED(Bullet);

public:
    void OnFrame() override;
    void OnDestroyed() override;

    // Called by the firing tower on the fresh copy: the target, followed through its OnDead, and the
    // damage per hit with the upgrade already applied.
    void SetTarget(EnemyUnit& newTarget, float hitDamage);
    // The hit: the target takes damage, a burst of particlesOnDamage shows where the projectile is, and
    // the projectile goes at the end of the frame.
    virtual void Attack();
    // The target died before the hit: the projectile goes, dealing nothing and showing nothing.
    void OnTargetDead(EnemyUnit* unit);

    EnemyUnit* Target() const { return target.Get(); }
    float Damage() const { return damage; }

    float distanceToDamage = 0.2f; // world units
    float moveSpeed = 10.0f;       // world units per second
    platform::TemplateRef particlesOnDamage;

protected:
    platform::Ref<EnemyUnit> target;
    float damage = 0.0f;

private:
    platform::SubscriptionId deadSubscription = 0;
};

} // namespace cellkeep::combat
