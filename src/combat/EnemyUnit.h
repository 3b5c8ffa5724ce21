#pragma once
#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Template.h"

namespace cellkeep::platform {
class Camera;
class NavAgent;
class ParticleEffect;
class Slider;
} // namespace cellkeep::platform

namespace cellkeep::data {
class LevelStoreManager;
class UnitStats;
} // namespace cellkeep::data

namespace cellkeep::combat {

// Every enemy: walks to the player's base on its navigation agent, shows its health on a bar that
// faces the camera, takes damage (with a floating number), poison and slow, and reports its end —
// killed or arrived — through OnDead. Arrival also costs the player one health point.
class EnemyUnit : public platform::Component {
    CELLKEEP_REFLECTED(EnemyUnit);

public:
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

    // The agent's destination; called right after the copy is made, before the enemy's start.
    void SetTarget(const glm::vec3& position);
    void AddDamage(float damage);
    // Replaces any running poison: a tick of damage every rate seconds, for duration seconds.
    void Poison(float duration, float damage, float rate);
    // Replaces any running slow: speed = base speed × speedCoefficient for duration seconds.
    void Slow(float duration, float speedCoefficient);
    // Path still to walk, as its agent keeps it; the largest finite float without an agent or a path.
    float RemainingDistance() const;
    // Full health: the stats' Hp times the level store's enemy health factor (the pass's).
    float MaxHealth() const;
    float CurrentHealth() const { return currentHealth; }
    // Game time (seconds) of the latest AddDamage; below 0 before the first. Read by the views (a hit
    // flash), never by the rules.
    double LastHitTime() const { return lastHitTime; }
    // Game times until which the latest poison and slow last (for the views).
    double PoisonedUntil() const { return poisonedUntil; }
    double SlowedUntil() const { return slowedUntil; }
    // Hits that land within this many seconds of the enemy's newest damage number add up on it instead
    // of making a number of their own.
    static constexpr double DAMAGE_SUM_WINDOW = 0.45;

    // What poison delivered, summed over every enemy of the process, for the balance tools (the rules
    // never read it): poisonings started, the ticks they would give if each ran its whole duration
    // (duration / rate each), and the ticks that hit. A re-hit restarts the clock and a death ends it,
    // so Ticks falls short of NominalTicks by what those cut off.
    struct PoisonTally {
        int64_t Poisonings = 0;
        double NominalTicks = 0.0;
        int64_t Ticks = 0;
    };
    static const PoisonTally& Poisoned() { return poisonTally; }

    // Raised on death and on arrival, before the object goes; may be raised again by damage that
    // arrives in the same frame.
    platform::Event<EnemyUnit*> OnDead;

    platform::Ref<platform::NavAgent> agent;
    float distanceToAddDamage = 0.2f;
    data::LevelStoreManager* levelStoreManager = nullptr;
    data::UnitStats* stats = nullptr;
    platform::Ref<platform::Slider> healthBar;
    platform::Ref<platform::SceneObject> healthBarCanvas;
    platform::TemplateRef damageEffectTemplate;
    platform::Ref<platform::ParticleEffect> slowParticle;
    platform::Ref<platform::ParticleEffect> poisonParticle;

private:
    void FillHealth();
    // The floating number for a hit: a new copy of damageEffectTemplate, or the sum on the live one.
    void ShowDamage(float damage);
    // Lowers a new damage number (its root, with its label at labelAt) along the camera's up so that
    // its text stays below the screen's top edge through its rise; nothing when it does already.
    void KeepNumberOnScreen(platform::Transform& number, const glm::vec3& labelAt) const;
    static std::string DamageLabel(float damage);
    static int ObjectCount(const platform::SceneObject& root);
    void FaceHealthBarToCamera();
    // Starts the bar's facing routine when the bar is shown and the routine is not running.
    void FaceShownHealthBar();
    platform::TimedRoutine HealthBarRoutine();
    void RaiseDead(const char* cause);
    platform::TimedRoutine PoisonRoutine(float damage, float rate);
    platform::TimedRoutine StopPoisonRoutine(float duration);
    platform::TimedRoutine SlowRoutine(float duration, float coefficient);

    float currentHealth = 0;
    platform::RoutineHandle currentPoison;
    platform::RoutineHandle stopCurrentPoison;
    platform::RoutineHandle currentSlow;
    platform::Ref<platform::Camera> camera; // the scene's main camera; reads none once it is gone
    bool deathTraced = false;
    bool unitStarted = false;                        // OnStart has run
    bool facingHealthBar = false;                    // HealthBarRoutine runs
    platform::Ref<platform::SceneObject> liveNumber; // the newest damage number, while it exists
    double liveNumberTime = 0.0;                     // when it was made
    float liveNumberSum = 0.0f;                      // the damage it shows, untruncated
    double lastHitTime = -1.0;
    double poisonedUntil = -1.0, slowedUntil = -1.0;
    static PoisonTally poisonTally;
};

} // namespace cellkeep::combat
