#include "combat/EnemyUnit.h"

#include <cmath>
#include <limits>
#include <string>

#include "combat/DamageEffect.h"
#include "data/LevelStoreManager.h"
#include "data/UnitStats.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/core/Snapshot.h"
#include "platform/motion/ParticleEffect.h"
#include "platform/motion/TweenSystem.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Text.h"
#include "platform/world/Camera.h"
#include "platform/world/NavAgent.h"

namespace cellkeep::combat {

using namespace platform;

EnemyUnit::PoisonTally EnemyUnit::poisonTally;

CELLKEEP_DEFINE_COMPONENT(EnemyUnit, Component) {
    type.Field("agent", &EnemyUnit::agent);
    type.Field("distanceToAddDamage", &EnemyUnit::distanceToAddDamage);
    type.Field("levelStoreManager", &EnemyUnit::levelStoreManager);
    type.Field("stats", &EnemyUnit::stats);
    type.Field("healthBar", &EnemyUnit::healthBar);
    type.Field("healthBarCanvas", &EnemyUnit::healthBarCanvas);
    type.Field("damageEffectTemplate", &EnemyUnit::damageEffectTemplate);
    type.Field("slowParticle", &EnemyUnit::slowParticle);
    type.Field("poisonParticle", &EnemyUnit::poisonParticle);
}

namespace {
const glm::vec3 DAMAGE_SHAKE_STRENGTH(0.1f, 0.0f, 0.1f);
constexpr float DAMAGE_SHAKE_DURATION = 0.1f;
constexpr int DAMAGE_SHAKE_VIBRATO = 10;
constexpr float DAMAGE_SHAKE_RANDOMNESS = 90.0f;
const glm::quat HALF_TURN_ABOUT_X(0.0f, 1.0f, 0.0f, 0.0f); // w, x, y, z
// A damage number rises this far (world units) while it grows to DAMAGE_NUMBER_GROWTH times its size.
constexpr float DAMAGE_NUMBER_RISE = 1.0f;
constexpr float DAMAGE_NUMBER_GROWTH = 1.1f;
// Half the height of its text at full size (its canvas's 60 units at 0.01), and the part of the
// screen's height kept free above its highest point.
constexpr float DAMAGE_NUMBER_HALF_HEIGHT = 0.33f;
constexpr float DAMAGE_NUMBER_TOP_MARGIN = 0.01f;

double Rounded(float value) {
    return std::round(double(value) * 1000.0) / 1000.0;
}

[[maybe_unused]] const bool registered = Snapshot::Register("enemies", [](Engine& engine, Json& out) {
    Json list = Json::array();
    for (EnemyUnit* e : engine.GetScene().FindAll<EnemyUnit>()) {
        const glm::vec3 p = e->GetTransform().GetPosition();
        const float remaining = e->RemainingDistance();
        list.push_back(
            Json{{"id", e->Object().Id()},
                 {"health", Rounded(e->CurrentHealth())},
                 {"position", {Rounded(p.x), Rounded(p.y), Rounded(p.z)}},
                 {"remaining", remaining >= std::numeric_limits<float>::max() ? Json(nullptr)
                                                                              : Json(Rounded(remaining))}});
    }
    out["enemies"] = list;
});
} // namespace

void EnemyUnit::OnCreate() {
    // Made at creation, not at start: an enemy spawned inside another component's fixed step can be
    // hit by the next tower of that same step, before its start hook has run.
    camera.Reset(Camera::MainOf(GetScene()));
    currentHealth = MaxHealth();
    if (auto* a = agent.Get()) {
        a->Speed = stats ? stats->Speed : 0.0f;
    }
    FillHealth();
}

float EnemyUnit::MaxHealth() const {
    return (stats ? stats->Hp : 0.0f) * (levelStoreManager ? levelStoreManager->EnemyHealthFactor : 1.0f);
}

void EnemyUnit::OnStart() {
    // The camera may have been created after this enemy (a scene's own enemies).
    if (!camera) {
        camera.Reset(Camera::MainOf(GetScene()));
    }
    unitStarted = true;
    FaceShownHealthBar();
}

void EnemyUnit::FillHealth() {
    const float full = MaxHealth();
    const float fraction = full != 0.0f ? currentHealth / full : 0.0f;
    if (auto* bar = healthBar.Get()) {
        bar->SetValue(fraction);
    }
    // Shown only once hurt: a full bar tells the player nothing, and hundreds of them cost a phone's
    // frame.
    if (SceneObject* canvas = healthBarCanvas.Get()) {
        canvas->SetShown(fraction < 1.0f);
    }
    if (unitStarted) {
        FaceShownHealthBar();
    }
}

void EnemyUnit::FaceShownHealthBar() {
    const SceneObject* canvas = healthBarCanvas.Get();
    if (!facingHealthBar && canvas && canvas->IsShown()) {
        facingHealthBar = true;
        StartRoutine(HealthBarRoutine());
    }
}

void EnemyUnit::SetTarget(const glm::vec3& position) {
    if (auto* a = agent.Get()) {
        a->SetDestination(position);
    }
}

float EnemyUnit::RemainingDistance() const {
    const NavAgent* a = agent.Get();
    return a ? a->RemainingDistance() : std::numeric_limits<float>::max();
}

void EnemyUnit::FaceHealthBarToCamera() {
    const Camera* eye = camera.Get();
    if (!eye) {
        return;
    }
    if (SceneObject* canvas = healthBarCanvas.Get()) {
        const glm::quat view = eye->GetTransform().GetRotation();
        // Looking along the camera's back with the camera's down as up: the camera's rotation turned
        // half a turn about its right axis.
        canvas->GetTransform().SetRotation(view * HALF_TURN_ABOUT_X);
    }
}

TimedRoutine EnemyUnit::HealthBarRoutine() {
    // The bar is a child of the enemy, which its agent turns after the frame hooks: face the camera
    // once the agents have moved (routines resume after them, before the frame is drawn), so the bar
    // never shows the enemy's last turn for a frame. Only while the bar is shown: a hidden bar is
    // neither drawn nor read, and a wave of thousands of unhurt enemies costs no routine each. Shown
    // during a hook, the bar faces at once and again at this frame's routines' step.
    FaceHealthBarToCamera();
    co_await RoutinesStep();
    for (;;) {
        const SceneObject* canvas = healthBarCanvas.Get();
        if (!canvas || !canvas->IsShown()) {
            facingHealthBar = false;
            co_return;
        }
        FaceHealthBarToCamera();
        co_await NextFrame();
    }
}

void EnemyUnit::OnFrame() {
    if (RemainingDistance() < distanceToAddDamage) {
        if (levelStoreManager) {
            ObservableInt& health = levelStoreManager->Health();
            health.SetValue(health.Value() - 1);
        }
        GetEngine().GetTrace().Emit("arrive", Json{{"id", Object().Id()}});
        RaiseDead("arrived");
        GetScene().Remove(Object());
    }
}

void EnemyUnit::RaiseDead(const char* cause) {
    if (!deathTraced) {
        deathTraced = true;
        GetEngine().GetTrace().Emit("dead", Json{{"id", Object().Id()}, {"cause", cause}});
    }
    OnDead.Raise(this);
}

void EnemyUnit::AddDamage(float damage) {
    Engine& engine = GetEngine();
    lastHitTime = engine.GetClock().Time();
    if (damageEffectTemplate) {
        ShowDamage(damage);
    }
    GetTransform().SetLocalScale(glm::vec3(1.0f));
    Tweens(engine).ShakeScale(GetTransform(), DAMAGE_SHAKE_DURATION, DAMAGE_SHAKE_STRENGTH,
                              DAMAGE_SHAKE_VIBRATO, DAMAGE_SHAKE_RANDOMNESS, true);
    currentHealth -= damage;
    FillHealth();
    if (currentHealth <= 0.0f) {
        RaiseDead("killed");
        GetScene().Remove(Object());
    }
}

int EnemyUnit::ObjectCount(const SceneObject& root) {
    int count = 1;
    for (const SceneObject* child : root.GetTransform().Children()) {
        count += ObjectCount(*child);
    }
    return count;
}

void EnemyUnit::ShowDamage(float damage) {
    Engine& engine = GetEngine();
    const double now = engine.GetClock().Time();
    SceneObject* live = liveNumber.Get();
    if (live && now - liveNumberTime <= DAMAGE_SUM_WINDOW) {
        // The hit joins the number already rising: one number per enemy in a busy fight. The ids the
        // copy would have taken are used up all the same, so that the ids of later objects (in traces
        // and recordings) do not depend on how hits were summed.
        for (int i = ObjectCount(*damageEffectTemplate->Root); i > 0; --i) {
            engine.NextObjectId();
        }
        liveNumberSum += damage;
        if (auto* effect = live->GetComponent<DamageEffect>(); effect && effect->Text()) {
            effect->Text()->SetText(DamageLabel(liveNumberSum));
        }
        return;
    }
    SceneObject& number = GetScene().Create(*damageEffectTemplate.Value, GetTransform().GetPosition(),
                                            glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    liveNumber.Reset(&number);
    liveNumberTime = now;
    liveNumberSum = damage;
    Transform& t = number.GetTransform();
    if (camera) {
        const glm::quat view = camera->GetTransform().GetRotation();
        t.SetRotation(LookRotation(view * glm::vec3(0, 0, -1), view * glm::vec3(0, 1, 0)));
        t.SetRotation(Euler(0.0f, EulerAngles(t.GetRotation()).y, 0.0f));
    }
    Text* label = nullptr;
    if (auto* effect = number.GetComponent<DamageEffect>()) {
        label = effect->Text();
    }
    if (label) {
        label->SetText(DamageLabel(damage));
    }
    TweenEngine& tweens = Tweens(engine);
    Ref<SceneObject> copy(&number);
    SequenceHandle sequence = tweens.Sequence(number.Id());
    if (label) {
        KeepNumberOnScreen(t, label->Object().GetTransform().GetPosition());
    }
    sequence.Append(
        tweens.Move(t, glm::vec3(0, DAMAGE_NUMBER_RISE, 0), 1.0f).SetRelative(true).SetEase(Ease::OutBounce));
    sequence.Join(tweens.Scale(t, DAMAGE_NUMBER_GROWTH, 1.0f));
    if (label) {
        sequence.Join(tweens.Fade(*label, 0.0f, 1.0f).SetEase(Ease::InQuart));
    }
    sequence.OnComplete([copy] {
        if (SceneObject* o = copy.Get()) {
            o->GetScene().Remove(*o);
        }
    });
}

void EnemyUnit::KeepNumberOnScreen(Transform& number, const glm::vec3& labelAt) const {
    const Camera* eye = camera.Get();
    if (!eye) {
        return;
    }
    // Where the text's top will be at the end of the rise, with the number grown about its foot.
    const glm::quat view = eye->GetTransform().GetRotation();
    const glm::vec3 up = view * glm::vec3(0, 1, 0);
    const glm::vec3 foot = number.GetPosition();
    const glm::vec3 top = foot + DAMAGE_NUMBER_GROWTH * (labelAt - foot) +
                          glm::vec3(0, DAMAGE_NUMBER_RISE, 0) +
                          up * (DAMAGE_NUMBER_GROWTH * DAMAGE_NUMBER_HALF_HEIGHT);
    const glm::vec3 v = eye->WorldToViewportPoint(top);
    const float over = v.y - (1.0f - DAMAGE_NUMBER_TOP_MARGIN);
    if (v.z <= 0.0f || over <= 0.0f) {
        return;
    }
    // Down along the camera's up, at the same depth: the viewport's height there spans
    // 2 z tan(fov / 2) world units.
    const float tanHalf = std::tan(glm::radians(eye->FieldOfView) * 0.5f);
    number.SetPosition(foot - up * (over * 2.0f * v.z * tanHalf));
}

std::string EnemyUnit::DamageLabel(float damage) {
    // Truncated toward zero; clamped so that a huge value cannot overflow the conversion.
    const double shown = std::trunc(std::clamp(double(damage), -2147483647.0, 2147483647.0));
    return std::to_string(int64_t(shown));
}

void EnemyUnit::Poison(float duration, float damage, float rate) {
    StopRoutine(currentPoison);
    StopRoutine(stopCurrentPoison);
    if (auto* p = poisonParticle.Get()) {
        p->Play();
    }
    poisonedUntil = GetEngine().GetClock().Time() + double(duration);
    ++poisonTally.Poisonings;
    if (rate > 0.0f) {
        poisonTally.NominalTicks += double(duration) / double(rate);
    }
    currentPoison = StartRoutine(PoisonRoutine(damage, rate));
    stopCurrentPoison = StartRoutine(StopPoisonRoutine(duration));
}

TimedRoutine EnemyUnit::PoisonRoutine(float damage, float rate) {
    for (;;) {
        co_await WaitSeconds{rate};
        ++poisonTally.Ticks; // first: the tick may kill, and the routine ends with the enemy
        AddDamage(damage);
    }
}

TimedRoutine EnemyUnit::StopPoisonRoutine(float duration) {
    co_await WaitSeconds{duration};
    StopRoutine(currentPoison);
}

void EnemyUnit::Slow(float duration, float speedCoefficient) {
    StopRoutine(currentSlow);
    if (auto* p = slowParticle.Get()) {
        p->Play();
    }
    slowedUntil = GetEngine().GetClock().Time() + double(duration);
    currentSlow = StartRoutine(SlowRoutine(duration, speedCoefficient));
}

TimedRoutine EnemyUnit::SlowRoutine(float duration, float coefficient) {
    const float baseSpeed = stats ? stats->Speed : 0.0f;
    if (auto* a = agent.Get()) {
        a->Speed = baseSpeed * coefficient;
    }
    co_await WaitSeconds{duration};
    if (auto* a = agent.Get()) {
        a->Speed = baseSpeed;
    }
    if (auto* p = slowParticle.Get()) {
        p->Stop();
    }
}

} // namespace cellkeep::combat
