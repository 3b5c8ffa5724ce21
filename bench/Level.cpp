// Costs of a level: loading a level scene into Init, and one frame of a level with many enemies.
#include <benchmark/benchmark.h>

#include "combat/EnemyUnit.h"
#include "combat/GridElement.h"
#include "data/GameSprites.h"
#include "data/LevelStoreManager.h"
#include "data/LevelsManager.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/graphics/SpriteSystem.h"
#include "platform/graphics/Terrain.h"
#include "platform/world/NavAgent.h"

using namespace cellkeep;

namespace {

std::unique_ptr<platform::Engine> MakeEngine() {
    platform::EngineOptions options;
    auto engine = std::make_unique<platform::Engine>(options);
    data::GameSprites::Register(Sprites(*engine));
    return engine;
}

void LoadLevelSceneIntoInit(benchmark::State& state) {
    auto engine = MakeEngine();
    auto& levels = engine->Assets().Load<data::LevelsManager>("data/levels");
    const std::string scene = *levels.ChooseLevel(1);
    engine->LoadScene(scene); // first load parses the files; later loads reuse the parsed assets
    for (auto _ : state) {
        if (auto error = engine->LoadScene(scene)) {
            state.SkipWithError(error->c_str());
            break;
        }
    }
}
BENCHMARK(LoadLevelSceneIntoInit)->Unit(benchmark::kMillisecond);

// The ground of level 1's location generated as the renderer does before the level's first frame:
// its mesh, darkened under the decoration standing on it, and its liquid's surface.
void GenerateLevelGround(benchmark::State& state) {
    auto engine = MakeEngine();
    auto& levels = engine->Assets().Load<data::LevelsManager>("data/levels");
    if (auto error = engine->LoadScene(*levels.ChooseLevel(1))) {
        state.SkipWithError(error->c_str());
        return;
    }
    engine->Frame(1.0 / 60.0);
    const platform::Terrain* terrain = engine->GetScene().FindFirst<platform::Terrain>();
    if (!terrain) {
        state.SkipWithError("level 1's location has no ground");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(terrain->Key());
        benchmark::DoNotOptimize(terrain->Build(terrain->ChildSpots()));
        benchmark::DoNotOptimize(terrain->BuildSurface());
    }
}
BENCHMARK(GenerateLevelGround)->Unit(benchmark::kMillisecond);

// One frame of a level in play with N enemies walking the road (no towers), spread over the road's
// cells as they are in play rather than stacked at the enemy base.
void LevelFrameWithEnemies(benchmark::State& state) {
    auto engine = MakeEngine();
    auto& levels = engine->Assets().Load<data::LevelsManager>("data/levels");
    engine->LoadScene(*levels.ChooseLevel(3));
    auto* level = engine->GetScene().FindFirst<level::LevelController>();
    const auto& enemy = engine->Assets().LoadTemplate("enemies/basic");
    const glm::vec3 to = level->PlayerBase()->GetTransform().GetPosition();
    std::vector<glm::vec3> road;
    for (const auto& ref : level->Grids()) {
        if (const combat::GridElement* cell = ref.Get(); cell && !cell->IsCanPlaceTower) {
            road.push_back(cell->GetTransform().GetPosition());
        }
    }
    if (road.empty()) {
        state.SkipWithError("the level has no road");
        return;
    }
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        const glm::vec3 at = road[size_t(i) % road.size()];
        auto& made = engine->GetScene().Create(enemy, at, glm::quat(1, 0, 0, 0));
        auto* unit = made.GetComponent<combat::EnemyUnit>();
        unit->SetTarget(to);
        unit->agent->Speed = 0.0001f; // they stay on the road for the whole measurement
    }
    engine->Frame(1.0 / 60.0);
    for (auto _ : state) {
        engine->Frame(1.0 / 60.0);
    }
    state.counters["us_per_enemy"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(LevelFrameWithEnemies)->Arg(100)->Arg(300)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace
