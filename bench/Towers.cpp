// One fixed step of every tower on a board-sized scene: 40 towers (the game's own templates) among 300
// enemies standing still on a 15 x 24 area with paths to the player's corner and health enough never
// to die. Each iteration times the towers' fixed-step hooks once, then runs one untimed frame so that
// the clock advances, projectiles fly and hit, and towers keep firing.
#include <benchmark/benchmark.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "combat/EnemyUnit.h"
#include "combat/GridElement.h"
#include "combat/Tower.h"
#include "data/GameSprites.h"
#include "data/LevelStoreManager.h"
#include "data/TowersManager.h"
#include "platform/core/Engine.h"
#include "platform/graphics/SpriteSystem.h"
#include "platform/world/NavSurface.h"
#include "support/TestAssets.h"

using namespace cellkeep;
using namespace cellkeep::platform;

namespace {

constexpr int EnemyCount = 300;
constexpr int TowerCount = 40;
const glm::quat Identity(1, 0, 0, 0);

struct Board {
    test::TestAssets assets;
    std::unique_ptr<Engine> engine;
    std::vector<Component*> towerSteps; // the Tower and the attack component of every tower

    // pick chooses the tower templates (used in turn) once the engine, and so the catalogue, is there.
    explicit Board(const std::function<std::vector<const Template*>(Engine&)>& pick) {
        assets.Write("data/bench_enemy.json", R"({"type": "UnitStats", "Speed": 0, "Hp": 1e30})");
        assets.Write("templates/bench_enemy.json", R"({"name": "Enemy", "components": [
            {"type": "EnemyUnit", "agent": {"object": ""}, "distanceToAddDamage": 0.01,
             "stats": {"asset": "data/bench_enemy"}},
            {"type": "NavAgent", "Speed": 0, "UpdateRotation": false},
            {"type": "CapsuleCollider", "Layer": "Unit", "Radius": 0.35, "Height": 1.2, "Center": [0, 0.6, 0]}]})");
        assets.Write("scenes/bench_board.json", R"({"objects": [
            {"name": "Surface", "components": [{"type": "NavSurface", "CellSize": 0.25}]},
            {"name": "Ground", "position": [7.5, 0, -12], "components": [{"type": "NavWalkable", "Size": [17, 0.2, 26]}]},
            {"name": "Cell", "components": [{"type": "GridElement"}]}]})");
        EngineOptions options;
        options.AssetRoots = {CELLKEEP_SOURCE_ASSETS, assets.Folder().string()};
        engine = std::make_unique<Engine>(options);
        data::GameSprites::Register(Sprites(*engine));
        engine->Assets().Load<data::LevelStoreManager>("data/level_store").Init(5, 10);
        if (auto error = engine->LoadScene("bench_board")) {
            throw std::runtime_error(*error);
        }
        Scene& scene = engine->GetScene();
        NavSurface::Of(scene)->Build();
        Random& random = engine->GetRandom();
        const glm::vec3 goal(15.0f, 0.0f, 0.0f);
        const Template& enemy = engine->Assets().LoadTemplate("bench_enemy");
        for (int i = 0; i < EnemyCount; ++i) {
            const glm::vec3 at(random.Range(0.0f, 15.0f), 0.0f, random.Range(-24.0f, 0.0f));
            scene.Create(enemy, at, Identity).GetComponent<combat::EnemyUnit>()->SetTarget(goal);
        }
        auto& cell = *scene.Find("Cell")->GetComponent<combat::GridElement>();
        const std::vector<const Template*> towerTemplates = pick(*engine);
        if (towerTemplates.empty()) {
            throw std::runtime_error("no tower templates to place");
        }
        for (int i = 0; i < TowerCount; ++i) {
            const glm::vec3 at(1.5f + 3.0f * float(i % 5), 0.7f, -1.5f - 3.0f * float(i / 5));
            const Template& t = *towerTemplates[size_t(i) % towerTemplates.size()];
            SceneObject& tower = scene.Create(t, at, Identity);
            tower.GetComponent<combat::Tower>()->SetPlaced(cell, goal);
            for (const auto& c : tower.Components()) {
                towerSteps.push_back(c.get());
            }
        }
        // Warm up: targets found, first shots fired and landed.
        for (int i = 0; i < 200; ++i) {
            engine->Frame(GameClock::FIXED_STEP);
        }
    }
};

// The catalogue's towers of the given tiers, tier by tier in catalogue order.
std::vector<const Template*> CatalogueTowers(Engine& engine, std::initializer_list<int> tiers) {
    const auto& catalogue = engine.Assets().Load<data::TowersManager>("data/towers");
    std::vector<const Template*> templates;
    for (int tier : tiers) {
        for (const TemplateRef& t : catalogue.TierTowers(tier)) {
            if (t) {
                templates.push_back(t.Value);
            }
        }
    }
    return templates;
}

void StepTowers(benchmark::State& state, const std::function<std::vector<const Template*>(Engine&)>& pick) {
    Board board(pick);
    for (auto _ : state) {
        for (Component* c : board.towerSteps) {
            c->OnFixedStep();
        }
        state.PauseTiming();
        board.engine->Frame(GameClock::FIXED_STEP);
        state.ResumeTiming();
    }
    state.counters["objects"] = double(board.engine->GetScene().ObjectCount());
}

void BM_GunTowersFixedStep(benchmark::State& state) {
    StepTowers(state, [](Engine& engine) {
        std::vector<const Template*> templates;
        for (const char* name : {"towers/red_1", "towers/red_2", "towers/red_3"}) {
            templates.push_back(&engine.Assets().LoadTemplate(name));
        }
        return templates;
    });
}
BENCHMARK(BM_GunTowersFixedStep)->Unit(benchmark::kMicrosecond);

void BM_MixedTowersFixedStep(benchmark::State& state) {
    StepTowers(state, [](Engine& engine) { return CatalogueTowers(engine, {1, 2, 3}); });
}
BENCHMARK(BM_MixedTowersFixedStep)->Unit(benchmark::kMicrosecond);

// The whole frame (one fixed step, 300 enemies' frame hooks, projectiles, removals) for scale.
void BM_MixedBoardFrame(benchmark::State& state) {
    Board board([](Engine& engine) { return CatalogueTowers(engine, {2}); });
    for (auto _ : state) {
        board.engine->Frame(GameClock::FIXED_STEP);
    }
}
BENCHMARK(BM_MixedBoardFrame)->Unit(benchmark::kMicrosecond);

} // namespace
