// Costs of the scene runtime: a frame of many components, a template copy, many waiting routines.
#include <benchmark/benchmark.h>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/motion/TweenSystem.h"
#include "platform/widgets/EventSystem.h"
#include "platform/world/Collider.h"
#include "platform/world/PhysicsSystem.h"
#include "support/TestAssets.h"

using namespace cellkeep::platform;

namespace {

class EmptyFrame : public Component {
    CELLKEEP_REFLECTED(EmptyFrame);

public:
    int Value = 0;
    void OnFrame() override { benchmark::DoNotOptimize(Value); }
};
CELLKEEP_DEFINE_COMPONENT(EmptyFrame, Component) {
    type.Field("Value", &EmptyFrame::Value);
}

class Sleeper : public Component {
    CELLKEEP_REFLECTED(Sleeper);

public:
    TimedRoutine EveryFrame() {
        for (;;) {
            co_await NextFrame{};
        }
    }
};
CELLKEEP_DEFINE_COMPONENT(Sleeper, Component) {}

void FrameOf1000EmptyComponents(benchmark::State& state) {
    cellkeep::test::TestAssets assets;
    auto engine = assets.MakeEngine();
    for (int i = 0; i < 1000; ++i) {
        engine->GetScene().CreateObject("o").AddComponent<EmptyFrame>();
    }
    engine->Frame(1.0 / 60.0);
    for (auto _ : state) {
        engine->Frame(1.0 / 60.0);
    }
}
BENCHMARK(FrameOf1000EmptyComponents)->Unit(benchmark::kMicrosecond);

void CopyTenObjectTemplate(benchmark::State& state) {
    cellkeep::test::TestAssets assets;
    std::string children;
    for (int i = 0; i < 9; ++i) {
        children += std::string(i ? "," : "") + R"({"name": "c)" + std::to_string(i) +
                    R"(", "position": [1, 0, 0], "components": [{"type": "EmptyFrame", "Value": 3}]})";
    }
    assets.Write("templates/ten.json",
                 R"({"name": "Root", "components": [{"type": "EmptyFrame"}], "children": [)" + children +
                     "]}");
    auto engine = assets.MakeEngine();
    const Template& ten = engine->Assets().LoadTemplate("ten");
    int n = 0;
    for (auto _ : state) {
        SceneObject& copy = engine->GetScene().Create(ten);
        benchmark::DoNotOptimize(&copy);
        if (++n % 100 == 0) {
            state.PauseTiming();
            engine->GetScene().Clear();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(CopyTenObjectTemplate)->Unit(benchmark::kMicrosecond);

void Resume10000Routines(benchmark::State& state) {
    cellkeep::test::TestAssets assets;
    auto engine = assets.MakeEngine();
    auto& sleeper = engine->GetScene().CreateObject("s").AddComponent<Sleeper>();
    for (int i = 0; i < 10000; ++i) {
        sleeper.StartRoutine(sleeper.EveryFrame());
    }
    RoutineScheduler& routines = engine->Routines();
    uint64_t frame = 100;
    for (auto _ : state) {
        routines.BeginFrame(++frame);
        routines.SetPhase(RoutineScheduler::Phase::Routines);
        routines.ResumeTimed();
    }
}
BENCHMARK(Resume10000Routines)->Unit(benchmark::kMicrosecond);

// What a part's accessor costs (Physics(engine) looks its system up among the engine's few systems):
// the combat code asks for the physics world once per query.
void FindPhysicsAmongThreeSystems(benchmark::State& state) {
    cellkeep::test::TestAssets assets;
    auto engine = assets.MakeEngine();
    Events(*engine);
    Tweens(*engine);
    Physics(*engine); // made last: the longest search
    for (auto _ : state) {
        benchmark::DoNotOptimize(&Physics(*engine));
    }
}
BENCHMARK(FindPhysicsAmongThreeSystems);

// Enemies as the board holds them: a root that walks, a body under it and a sphere collider under
// that. Each frame every root moves (so every world pose is worked out afresh once) and the physics
// pass syncs all 300 colliders; range(0) is how many extra world-position reads a collider's object
// gets per frame (the towers' aiming and the bars read them too).
void WalkingEnemiesPoseSync(benchmark::State& state) {
    cellkeep::test::TestAssets assets;
    auto engine = assets.MakeEngine();
    Scene& scene = engine->GetScene();
    std::vector<SceneObject*> roots, leaves;
    for (int i = 0; i < 300; ++i) {
        SceneObject& root = scene.CreateObject("enemy");
        root.GetTransform().SetLocalPosition({float(i), 0.0f, 0.0f});
        SceneObject& body = scene.CreateObject("body", &root);
        body.GetTransform().SetLocalPosition({0.0f, 0.5f, 0.0f});
        body.GetTransform().SetLocalScale(glm::vec3(1.5f));
        SceneObject& collider = scene.CreateObject("collider", &body);
        collider.AddComponent<SphereCollider>();
        roots.push_back(&root);
        leaves.push_back(&collider);
    }
    engine->Frame(1.0 / 60.0);
    const int reads = int(state.range(0));
    float step = 0.0f;
    for (auto _ : state) {
        step += 0.01f;
        for (SceneObject* root : roots) {
            root->GetTransform().SetPosition(root->GetTransform().GetPosition() +
                                             glm::vec3(0.0f, 0.0f, step));
        }
        for (int r = 0; r < reads; ++r) {
            for (SceneObject* leaf : leaves) {
                benchmark::DoNotOptimize(leaf->GetTransform().GetPosition());
            }
        }
        engine->Frame(1.0 / 60.0);
    }
}
BENCHMARK(WalkingEnemiesPoseSync)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace
