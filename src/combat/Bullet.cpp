/*
 * Flies a projectile at one enemy and settles how it ends: a hit, the target's death, or the
 * target's disappearance. SetTarget comes first, since flight, hit and cleanup read what it
 * stores. Each ending asks the scene to remove the object, and OnDestroyed then cuts the
 * subscription on a target that is still there.
 */
#include "combat/Bullet.h"

#include <glm/geometric.hpp>

#include "combat/Burst.h"
#include "combat/EnemyUnit.h"
#include "combat/GameSounds.h"
#include "combat/TowerTargeting.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace cellkeep::combat {

using namespace platform;

CELLKEEP_DEFINE_COMPONENT(Bullet, Component) {
    type.Field("distanceToDamage", &Bullet::distanceToDamage);
    type.Field("moveSpeed", &Bullet::moveSpeed);
    type.Field("particlesOnDamage", &Bullet::particlesOnDamage);
}

void Bullet::SetTarget(EnemyUnit& newTarget, float hitDamage) {
    // Without this, the former target's death would remove a projectile that is already chasing
    // another enemy.
    if (EnemyUnit* old = target.Get()) {
        old->OnDead.Unsubscribe(deadSubscription);
    }
    target.Reset(&newTarget);
    deadSubscription =
        newTarget.OnDead.Subscribe(ComponentLifetime(), [this](EnemyUnit* unit) { OnTargetDead(unit); });
    damage = hitDamage;
}

void Bullet::OnFrame() {
    EnemyUnit* enemy = target.Get();
    if (!enemy) {
        // Removed without dying (a lost level clears the board): nothing is left to hit.
        if (deadSubscription != 0) {
            // A zero subscription means no target was ever set; such a projectile stays where it
            // is.
            GetScene().Remove(Object());
        }
        return;
    }
    Transform& self = GetTransform();
    const glm::vec3 goal = enemy->GetTransform().GetPosition();
    // Tested before the move, so a step that brings the projectile into range hits on the next
    // frame.
    if (glm::distance(self.GetPosition(), goal) < distanceToDamage) {
        Attack();
        return;
    }
    // Never past the target: a fast projectile would otherwise swing around it.
    self.SetPosition(MoveTowards(self.GetPosition(), goal, moveSpeed * GetEngine().GetClock().DeltaTime()));
}

void Bullet::Attack() {
    if (EnemyUnit* enemy = target.Get()) {
        enemy->AddDamage(damage);
    }
    GameSounds::Play(GetEngine(), "hit");
    PlayBurst(GetScene(), particlesOnDamage, GetTransform().GetPosition());
    GetScene().Remove(Object());
}

void Bullet::OnTargetDead(EnemyUnit*) {
    GetScene().Remove(Object());
}

void Bullet::OnDestroyed() {
    if (EnemyUnit* enemy = target.Get()) {
        enemy->OnDead.Unsubscribe(deadSubscription);
    }
}

} // namespace cellkeep::combat
