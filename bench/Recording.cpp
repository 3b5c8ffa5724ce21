// What recording a run costs a frame: a level frame with 300 enemies on the road and a pointer move
// every frame, unrecorded and recorded (the recorder also keeps every trace line, which an unrecorded
// run does not even build); and the recorder's own work for one frame of input and one trace line.
#include <benchmark/benchmark.h>

#include "app/HeadlessRunner.h"
#include "app/LaunchOptions.h"
#include "app/RunRecorder.h"
#include "combat/EnemyUnit.h"
#include "data/LevelsManager.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/world/NavAgent.h"

using namespace cellkeep;

namespace {

constexpr double DT = 1.0 / 60.0;

// Level 3 in play with count enemies that stay on the road, on the engine the runners build (tracing
// store, analytics and haptics).
std::unique_ptr<platform::Engine> LevelInPlay(int count) {
    auto engine = app::HeadlessRunner::MakeEngine(app::LaunchOptions{}, false);
    auto& levels = engine->Assets().Load<data::LevelsManager>("data/levels");
    engine->LoadScene(*levels.ChooseLevel(3));
    auto* level = engine->GetScene().FindFirst<level::LevelController>();
    level->StartLevel();
    for (int i = 0; i < 300 && level->Fsm().Current() != level::LevelController::LevelState::Play; ++i) {
        engine->Frame(DT);
    }
    const auto& enemy = engine->Assets().LoadTemplate("enemies/basic");
    const glm::vec3 from = level->EnemyBase()->GetTransform().GetPosition();
    const glm::vec3 to = level->PlayerBase()->GetTransform().GetPosition();
    for (int i = 0; i < count; ++i) {
        auto& made = engine->GetScene().Create(enemy, from, glm::quat(1, 0, 0, 0));
        auto* unit = made.GetComponent<combat::EnemyUnit>();
        unit->SetTarget(to);
        unit->agent->Speed = 0.0001f;
    }
    engine->Frame(DT);
    return engine;
}

void LevelFrame(benchmark::State& state) {
    auto engine = LevelInPlay(300);
    std::unique_ptr<app::RunRecorder> recorder;
    if (state.range(0)) {
        recorder = std::make_unique<app::RunRecorder>(*engine);
        recorder->FollowTrace(engine->GetTrace());
        recorder->Begin(app::RunRecorder::Settings{}, platform::Json{{"level", 3}});
    }
    float x = 0;
    for (auto _ : state) {
        engine->Pointer().Move({x, 700.0f});
        x = x > 1000 ? 0 : x + 3;
        engine->Frame(DT);
    }
    state.SetLabel(state.range(0) ? "recorded" : "unrecorded");
    if (recorder) {
        state.counters["trace_lines"] = double(recorder->TraceLineCount());
    }
}
BENCHMARK(LevelFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The recorder alone: one frame's input (a pointer move, the frame start) and one trace line.
void RecorderFrameInput(benchmark::State& state) {
    platform::Engine engine(platform::EngineOptions{});
    app::RunRecorder recorder(engine);
    float x = 0;
    for (auto _ : state) {
        recorder.PointerMoved({x, 700.0f});
        recorder.FrameStarting(DT);
        x += 1;
    }
}
BENCHMARK(RecorderFrameInput);

void RecorderTraceLine(benchmark::State& state) {
    platform::Engine engine(platform::EngineOptions{});
    app::RunRecorder recorder(engine);
    const platform::Json line =
        platform::Json::parse(R"({"t":24.08,"frame":1204,"ev":"dead","id":17,"cause":"killed"})");
    for (auto _ : state) {
        recorder.TraceLine(line);
    }
}
BENCHMARK(RecorderTraceLine);

} // namespace
