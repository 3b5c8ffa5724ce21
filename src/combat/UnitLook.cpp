#include "combat/UnitLook.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "combat/CombatEffects.h"
#include "combat/EnemyUnit.h"
#include "combat/GunTower.h"
#include "combat/SlowTower.h"
#include "combat/TeslaTower.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/graphics/MeshRenderer.h"

namespace cellkeep::combat {

using namespace platform;

CELLKEEP_DEFINE_COMPONENT(EnemyLook, Component) {
    type.Field("unit", &EnemyLook::unit);
    type.Field("body", &EnemyLook::body);
    type.Field("tintedMeshes", &EnemyLook::tintedMeshes);
    type.Field("stepsPerUnit", &EnemyLook::stepsPerUnit);
    type.Field("bobHeight", &EnemyLook::bobHeight);
    type.Field("squash", &EnemyLook::squash);
    type.Field("popSize", &EnemyLook::popSize);
    type.Field("popHeight", &EnemyLook::popHeight);
    type.Field("poisonTint", &EnemyLook::poisonTint);
    type.Field("slowTint", &EnemyLook::slowTint);
}

CELLKEEP_DEFINE_COMPONENT(TowerLook, Component) {
    type.Field("head", &TowerLook::head);
    type.Field("recoil", &TowerLook::recoil);
    type.Field("recoilSeconds", &TowerLook::recoilSeconds);
    type.Field("glow", &TowerLook::glow);
}

namespace {
constexpr float TAU = 6.2831853f;

Color Mix(const Color& a, const Color& b, float t) {
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t, a.A};
}
} // namespace

// --- EnemyLook ---

void EnemyLook::Capture() {
    captured = true;
    SceneObject* b = body.Get();
    if (!b) {
        return;
    }
    basePosition = b->GetTransform().GetLocalPosition();
    baseScale = b->GetTransform().GetLocalScale();
    for (const auto& component : b->Components()) {
        if (auto* mesh = dynamic_cast<MeshRenderer*>(component.get());
            mesh && int(meshes.size()) < tintedMeshes) {
            meshes.push_back(mesh);
            baseColors.push_back(mesh->Tint);
            baseEmissions.push_back(mesh->Emission);
        }
    }
    lastPosition = GetTransform().GetPosition();
}

void EnemyLook::OnStart() {
    Capture();
}

void EnemyLook::OnFrame() {
    SceneObject* b = body.Get();
    const EnemyUnit* u = unit.Get();
    if (!b || !u) {
        return;
    }
    const double now = GetEngine().GetClock().Time();
    const glm::vec3 position = GetTransform().GetPosition();
    walked += glm::length(glm::vec2(position.x - lastPosition.x, position.z - lastPosition.z));
    lastPosition = position;
    // Each enemy starts its steps at a phase of its own, so a crowd does not bob in step.
    const float phase = TAU * 0.5f * stepsPerUnit * walked + float(Object().Id() % 17U) * 0.37f;
    const float lift = std::abs(std::sin(phase));
    // Down at the foot-fall (squashed), up mid-step (stretched); the volume stays about the same.
    const float stretch = 1.0f + squash * (2.0f * lift - 1.0f);
    const float wide = 1.0f / std::sqrt(stretch);
    Transform& t = b->GetTransform();
    t.SetLocalPosition(basePosition + glm::vec3(0.0f, bobHeight * lift, 0.0f));
    t.SetLocalScale(baseScale * glm::vec3(wide, stretch, wide));

    // A flash at a hit, but no more often than FLASH_GAP: under steady fire the body keeps its colour
    // between flashes.
    if (u->LastHitTime() >= 0.0 && u->LastHitTime() >= flashStart + FLASH_GAP) {
        flashStart = u->LastHitTime();
    }
    const float flash = std::clamp(1.0f - float((now - flashStart) / FLASH_SECONDS), 0.0f, 1.0f);
    const bool poisoned = now < u->PoisonedUntil(), slowed = now < u->SlowedUntil();
    // Unhurt and unaffected the meshes show their own colours, as written the last time: most of a big
    // wave costs no visit to its meshes.
    const bool calm = flash == 0.0f && !poisoned && !slowed;
    if (calm && calmShown) {
        return;
    }
    calmShown = calm;
    for (size_t i = 0; i < meshes.size(); ++i) {
        Color c = baseColors[i];
        if (poisoned) {
            c = Mix(c, poisonTint, TINT);
        } else if (slowed) {
            c = Mix(c, slowTint, TINT);
        }
        meshes[i]->Tint = Mix(c, Color{1.0f, 1.0f, 1.0f, 1.0f}, 0.6f * flash);
        meshes[i]->Emission = std::max(baseEmissions[i], 0.7f * flash + (slowed ? 0.12f : 0.0f));
    }
}

void EnemyLook::OnDestroyed() {
    const EnemyUnit* u = unit.Get();
    if (!u || u->CurrentHealth() > 0.0f) {
        return; // arrived, or the level ended: no pop
    }
    const Color tint = baseColors.empty() ? Color{1.0f, 1.0f, 1.0f, 1.0f} : baseColors.front();
    Effects(GetEngine())
        .AddPop(CombatEffects::PopKind::Death,
                GetTransform().GetPosition() + glm::vec3(0.0f, popHeight, 0.0f), popSize, tint);
}

// --- TowerLook ---

void TowerLook::OnStart() {
    if (SceneObject* h = head.Get()) {
        for (const auto& component : h->Components()) {
            if (auto* mesh = dynamic_cast<MeshRenderer*>(component.get())) {
                meshes.push_back(mesh);
                baseOffsets.push_back(mesh->Offset);
                baseEmissions.push_back(mesh->Emission);
            }
        }
    }
}

double TowerLook::LastShot() const {
    if (const auto* gun = Object().GetComponent<GunTower>()) {
        return gun->LastShotTime();
    }
    if (const auto* slow = Object().GetComponent<SlowTower>()) {
        return slow->LastShotTime();
    }
    if (const auto* tesla = Object().GetComponent<TeslaTower>()) {
        return tesla->LastShotTime();
    }
    return -1.0;
}

void TowerLook::OnFrame() {
    const double shot = LastShot();
    const double since = GetEngine().GetClock().Time() - shot;
    // No shot yet reads as a shot at time 0: nothing to show then.
    const float kick = shot <= 0.0 || recoilSeconds <= 0.0f
                           ? 0.0f
                           : std::clamp(1.0f - float(since / recoilSeconds), 0.0f, 1.0f);
    // Snaps back at the shot, eases forward again.
    const float back = recoil * kick * kick;
    for (size_t i = 0; i < meshes.size(); ++i) {
        meshes[i]->Offset = baseOffsets[i] - glm::vec3(0.0f, 0.0f, back);
        meshes[i]->Emission = std::min(1.0f, baseEmissions[i] + glow * kick);
    }
}

} // namespace cellkeep::combat
