#pragma once
// A small combat world for the tower and projectile tests: an open walkable square (x and z in
// [-15, 15]) with a navigation surface, enemies standing still on it with a path to a goal (so their
// remaining path is their straight distance to the goal), one board cell to place towers on, and
// tower templates written by each test.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "combat/EnemyUnit.h"
#include "combat/GridElement.h"
#include "combat/Tower.h"
#include "data/LevelStoreManager.h"
#include "data/SaveDataManager.h"
#include "data/TowersManager.h"
#include "platform/core/Engine.h"
#include "platform/motion/ParticleEffect.h"
#include "platform/world/NavSurface.h"
#include "support/TestAssets.h"

namespace cellkeep::test {

// The height at which the level places towers above a cell's top.
constexpr float TowerHeight = 0.7f;

class CombatBoard {
public:
    // upgradeLevel: the stored damage upgrade level taken by the level store (0.1 per level).
    // withGameAssets: the game's own assets/ folder comes first, under the test's files.
    explicit CombatBoard(int upgradeLevel = 0, bool withGameAssets = false) {
        assets.Write("settings.json", R"({"layers": ["Default", "Unit", "Tower"]})");
        assets.Write("data/store.json", R"({"type": "LevelStoreManager", "damageUpgradePerLevel": 0.1})");
        assets.Write("data/tough.json", R"({"type": "UnitStats", "Speed": 0, "Hp": 1000})");
        assets.Write("data/weak.json", R"({"type": "UnitStats", "Speed": 0, "Hp": 1})");
        for (const char* kind : {"tough", "weak"}) {
            assets.Write(
                std::string("templates/") + kind + ".json", std::string(R"({"name": "Enemy", "components": [
                {"type": "EnemyUnit", "agent": {"object": ""}, "distanceToAddDamage": 0.01,
                 "stats": {"asset": "data/)") + kind + R"("}},
                {"type": "NavAgent", "Speed": 0, "UpdateRotation": false},
                {"type": "CapsuleCollider", "Layer": "Unit", "Radius": 0.35, "Height": 1.2, "Center": [0, 0.6, 0]}]})");
        }
        assets.Write("templates/burst.json", R"({"name": "Burst", "components": [
            {"type": "ParticleEffect", "Emission": {"Duration": 0.5, "BurstCount": 4}}]})");
        assets.Write("templates/effect.json", R"({"name": "Effect", "components": [
            {"type": "ParticleEffect", "PlayOnStart": false, "Emission": {"Duration": 1, "Looping": true}}]})");
        assets.Write("scenes/board.json", R"({"objects": [
            {"name": "Surface", "components": [{"type": "NavSurface"}]},
            {"name": "Ground", "components": [{"type": "NavWalkable", "Size": [30, 0.2, 30]}]},
            {"name": "Cell", "components": [{"type": "GridElement"}]}]})");
        if (withGameAssets) {
            platform::EngineOptions options;
            options.AssetRoots = {CELLKEEP_SOURCE_ASSETS, assets.Folder().string()};
            engine = test::MakeGameEngine(options);
        } else {
            engine = assets.MakeGameEngine();
        }
        data::SaveDataManager::SetUpgradeDamage(upgradeLevel);
        Store().Init(5, 10);
        EXPECT_FALSE(engine->LoadScene("board").has_value());
        EXPECT_TRUE(platform::NavSurface::Of(Scene())->Build());
    }

    platform::Scene& Scene() { return engine->GetScene(); }
    data::LevelStoreManager& Store() { return engine->Assets().Load<data::LevelStoreManager>("data/store"); }
    combat::GridElement& Cell() { return *Scene().Find("Cell")->GetComponent<combat::GridElement>(); }

    // An enemy standing at position (on the ground) with a path to goal; kind "tough" (1000 health)
    // or "weak" (1 health).
    combat::EnemyUnit& Enemy(const glm::vec3& position, const glm::vec3& goal, const char* kind = "tough") {
        platform::SceneObject& o = Scene().Create(engine->Assets().LoadTemplate(kind), position, Identity());
        auto* enemy = o.GetComponent<combat::EnemyUnit>();
        enemy->SetTarget(goal);
        return *enemy;
    }

    // Writes templates/<name>.json: a tower root (Tower, a BoxCollider on "Tower") carrying the attack
    // component given as JSON, with a child "Head" (0.5 above the root, child "FirePlace" 0.5 ahead
    // with a looping effect that waits to be played).
    void WriteTower(const std::string& name, float radius, const std::string& attack,
                    float speedRotateHead = 1000.0f, float maxKickbackAngle = 5.0f) {
        assets.Write("templates/" + name + ".json",
                     R"({"name": "Tower", "components": [
                {"type": "Tower", "radius": )" +
                         Number(radius) + R"(, "towerHead": {"object": "Head"}, "speedRotateHead": )" +
                         Number(speedRotateHead) + R"(, "maxKickbackAngle": )" + Number(maxKickbackAngle) +
                         R"(},
                )" + attack +
                         R"(,
                {"type": "BoxCollider", "Layer": "Tower", "Size": [1, 1, 1]}],
            "children": [{"name": "Head", "position": [0, 0.5, 0],
                "children": [{"name": "FirePlace", "position": [0, 0, 0.5], "components": [{"type": "ParticleEffect",
                    "PlayOnStart": false, "Emission": {"Duration": 1, "Looping": true}}]}]}]})");
    }

    // A copy of a tower template at position, placed on the cell with its rest target straight ahead
    // (+Z) of it.
    platform::SceneObject& PlaceTower(const std::string& name, const glm::vec3& position) {
        platform::SceneObject& o = Scene().Create(engine->Assets().LoadTemplate(name), position, Identity());
        o.GetComponent<combat::Tower>()->SetPlaced(Cell(), position + glm::vec3(0, 0, 10));
        return o;
    }

    // A particle effect on an object of its own, to watch what an enemy starts (poison, slow) even
    // after the enemy is gone.
    platform::ParticleEffect& Watch() {
        return *Scene()
                    .Create(engine->Assets().LoadTemplate("effect"), {0, 0, 0}, Identity())
                    .GetComponent<platform::ParticleEffect>();
    }

    // One frame of one fixed step.
    void Step(int count = 1) {
        for (int i = 0; i < count; ++i) {
            engine->Frame(platform::GameClock::FIXED_STEP);
        }
    }

    size_t Count(const std::string& objectName) {
        size_t n = 0;
        for (platform::SceneObject* o : Scene().Roots()) {
            n += o->Name() == objectName;
        }
        return n;
    }

    // A float written so that it reads back exactly.
    static std::string Number(float value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", double(value));
        return text;
    }

    static glm::quat Identity() { return glm::quat(1.0f, 0.0f, 0.0f, 0.0f); }

    // The template names of the shipped catalogue's towers of a tier ("towers/red_1", ...), in
    // catalogue order.
    static std::vector<std::string> ShippedTowers(int tier) {
        CombatBoard board(0, true);
        std::vector<std::string> names;
        for (const auto& t :
             board.engine->Assets().Load<data::TowersManager>("data/towers").TierTowers(tier)) {
            if (t) {
                names.push_back(t->Name);
            }
        }
        return names;
    }

    TestAssets assets;
    std::unique_ptr<platform::Engine> engine;
};

} // namespace cellkeep::test
