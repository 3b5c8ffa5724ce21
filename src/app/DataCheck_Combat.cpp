// Rules about combat: every tower the shop or a merge can make reaches every enemy kind a level
// spawns, standing where the level stands its towers.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "app/DataCheck.h"
#include "combat/Bullet.h"
#include "combat/EnemyUnit.h"
#include "combat/GunTower.h"
#include "combat/SlowTower.h"
#include "combat/TeslaTower.h"
#include "combat/Tower.h"
#include "data/LevelData.h"
#include "data/LevelsManager.h"
#include "data/TowersManager.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/world/Collider.h"

namespace cellkeep::app {

using namespace platform;

namespace {

// How far (world units) the slow ray must pass inside an enemy's collider, above its bottom and below
// its top: a ray that grazes the edge misses on rounding.
constexpr float REACH_MARGIN = 0.1f;

// The vertical span [low, high] of an enemy's colliders on the "Unit" layer, in world units above the
// enemy's root (its feet on the road); none when it has no such collider.
std::optional<std::pair<float, float>> UnitSpan(const SceneObject& root, int unitLayer) {
    const float scale = root.GetTransform().GetLocalScale().y;
    std::optional<std::pair<float, float>> span;
    for (const auto& component : root.Components()) {
        const auto* collider = dynamic_cast<const Collider*>(component.get());
        if (!collider || collider->Layer.Index != unitLayer || collider->IsTrigger) {
            continue;
        }
        float half = 0.0f;
        if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(collider)) {
            half = capsule->Direction == CapsuleAxis::Y ? std::max(capsule->Height * 0.5f, capsule->Radius)
                                                        : capsule->Radius;
        } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(collider)) {
            half = sphere->Radius;
        } else if (const auto* box = dynamic_cast<const BoxCollider*>(collider)) {
            half = box->Size.y * 0.5f;
        }
        const float low = (collider->Center.y - half) * scale;
        const float high = (collider->Center.y + half) * scale;
        span = span ? std::make_pair(std::min(span->first, low), std::max(span->second, high))
                    : std::make_pair(low, high);
    }
    return span;
}

std::string Height(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", double(value));
    return text;
}

} // namespace

DataCheck::CombatStage DataCheck::ReadCombatStage(Content& content) {
    CombatStage stage;
    auto addEnemy = [&](const TemplateRef& t) {
        if (t && t->Root && t->Root->GetComponent<combat::EnemyUnit>()) {
            stage.Enemies.emplace(t->Name, t.Value);
        }
    };
    for (const data::LevelData* level : content.List->Levels) {
        if (!level) {
            continue;
        }
        addEnemy(level->baseUnitTemplate);
        for (const auto& wave : level->Waves) {
            for (const auto& part : wave.WaveParts) {
                addEnemy(part.UnitTemplate);
            }
        }
    }
    for (const auto& location : content.List->Locations) {
        for (const auto& variant : location.Variants) {
            const Scene* staging = content.Built(variant);
            if (!staging) {
                continue; // reported by the loading rule
            }
            auto* controller = staging->FindFirst<level::LevelController>();
            if (!controller) {
                continue;
            }
            // Towers stand above the cells they are bought on and moved to, the enemies walk at the
            // height of the enemy base, which stands as high as the cells.
            for (const TemplateRef* cell : {&controller->gridTemplate, &controller->secondGridTemplate}) {
                if (*cell && (*cell)->Root) {
                    const float h = (*cell)->Root->GetTransform().GetLocalScale().y *
                                    level::LevelController::PLACEMENT_HEIGHT_FACTOR;
                    stage.TowerHeights.emplace(h, "scenes/" + variant + ".json");
                }
            }
        }
    }
    return stage;
}

void DataCheck::CheckCombatReach(Content& content) {
    const CombatStage stage = ReadCombatStage(content);
    CheckEnemiesSpanTheSlowRay(content, stage);
    CheckTowersReachEveryEnemy(content, stage);
}

void DataCheck::CheckEnemiesSpanTheSlowRay(Content& content, const CombatStage& stage) {
    const int unitLayer = std::countr_zero(content.Engine.Assets().LayerBits("Unit"));
    for (const auto& [name, enemy] : stage.Enemies) {
        const auto span = UnitSpan(*enemy->Root, unitLayer);
        const std::string where = "templates/" + name + ".json: ";
        if (!span) {
            content.Report(where + "no collider on the layer \"Unit\": no tower can find this enemy");
            continue;
        }
        for (const auto& [height, scene] : stage.TowerHeights) {
            if (height < span->first + REACH_MARGIN || height > span->second - REACH_MARGIN) {
                content.Report(where + "collider spans " + Height(span->first) + " to " +
                               Height(span->second) + " above the road, but the slow ray of a tower in " +
                               scene + " runs at " + Height(height) + ": it must pass at least " +
                               Height(REACH_MARGIN) + " inside the collider");
            }
        }
    }
}

void DataCheck::CheckTowersReachEveryEnemy(Content& content, const CombatStage& stage) {
    data::TowersManager* catalogue = nullptr;
    try {
        catalogue = &content.Engine.Assets().Load<data::TowersManager>("data/towers");
    } catch (const DataError&) {
        return; // reported by the loading rule
    }
    std::map<std::string, const Template*> towers;
    for (const auto* list : {&catalogue->tier1Tower, &catalogue->tier2Tower, &catalogue->tier3Tower}) {
        for (const TemplateRef& t : *list) {
            if (t && t->Root && t->Root->GetComponent<combat::Tower>()) {
                towers.emplace(t->Name, t.Value);
            }
        }
    }
    for (const auto& [towerName, tower] : towers) {
        const SceneObject& root = *tower->Root;
        const std::string where = "templates/" + towerName + ".json: ";
        const float radius = root.GetComponent<combat::Tower>()->radius;
        const auto* gun = root.GetComponent<combat::GunTower>();
        if (!gun && !root.GetComponent<combat::SlowTower>() && !root.GetComponent<combat::TeslaTower>()) {
            content.Report(where + "no attack (GunTower, SlowTower or TeslaTower)");
            continue;
        }
        if (gun) {
            const combat::Bullet* bullet = gun->bullet && gun->bullet->Root
                                               ? gun->bullet->Root->GetComponent<combat::Bullet>()
                                               : nullptr;
            if (!bullet) {
                content.Report(where + "GunTower.bullet: not a projectile template with a Bullet");
            } else if (!(bullet->moveSpeed > 0.0f) || !(bullet->distanceToDamage > 0.0f)) {
                content.Report(where + "GunTower.bullet: its projectile never arrives (moveSpeed " +
                               Height(bullet->moveSpeed) + ", distanceToDamage " +
                               Height(bullet->distanceToDamage) + ")");
            }
        }
        for (const auto& [height, scene] : stage.TowerHeights) {
            // The range is measured from the tower's root to the enemy's feet: it must reach past the
            // height between them, or no enemy is ever in range. (The slow ray's height is the
            // enemies' rule.)
            if (!(radius > height + REACH_MARGIN)) {
                content.Report(where + "Tower.radius " + Height(radius) + " does not reach the road " +
                               Height(height) + " below a tower in " + scene);
            }
        }
    }
}

} // namespace cellkeep::app
