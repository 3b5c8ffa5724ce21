// One fixed step of every tower on a board-sized scene: 40 towers (the game's own templates) among 300
// enemies standing still on a 15 x 24 area with paths to the player's corner and health enough never
// to die. Each iteration times the towers' fixed-step hooks once, then runs one untimed frame so that
// the clock advances, projectiles fly and hit, and towers keep firing.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "combat/EnemyUnit.h"
#include "combat/GridElement.h"
#include "combat/Tower.h"
#include "data/LevelStoreManager.h"
#include "platform/core/Engine.h"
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

    explicit Board(const std::vector<std::string>& towerTemplates) {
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
        for (int i = 0; i < TowerCount; ++i) {
            const glm::vec3 at(1.5f + 3.0f * float(i % 5), 0.7f, -1.5f - 3.0f * float(i / 5));
            const Template& t =
                engine->Assets().LoadTemplate(towerTemplates[size_t(i) % towerTemplates.size()]);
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

void StepTowers(benchmark::State& state, const std::vector<std::string>& templates) {
    Board board(templates);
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
    StepTowers(state, {"towers/red_1", "towers/red_2", "towers/red_3"});
}
BENCHMARK(BM_GunTowersFixedStep)->Unit(benchmark::kMicrosecond);

void BM_MixedTowersFixedStep(benchmark::State& state) {
    std::vector<std::string> templates;
    for (const char* type : {"red", "green", "dark", "blue", "white"}) {
        for (int tier = 1; tier <= 3; ++tier) {
            templates.push_back("towers/" + std::string(type) + "_" + std::to_string(tier));
        }
    }
    StepTowers(state, templates);
}
BENCHMARK(BM_MixedTowersFixedStep)->Unit(benchmark::kMicrosecond);

// The whole frame (one fixed step, 300 enemies' frame hooks, projectiles, removals) for scale.
void BM_MixedBoardFrame(benchmark::State& state) {
    std::vector<std::string> templates;
    for (const char* type : {"red", "green", "dark", "blue", "white"}) {
        templates.push_back("towers/" + std::string(type) + "_2");
    }
    Board board(templates);
    for (auto _ : state) {
        board.engine->Frame(GameClock::FIXED_STEP);
    }
}
BENCHMARK(BM_MixedBoardFrame)->Unit(benchmark::kMicrosecond);

} // namespace
