/*
 * Runs an endless routine that raises an observed counter and turns the object, while a snapshot
 * section publishes the count of the first ticker in the scene.
 */
#include "app/DemoTicker.h"

#include "platform/core/Engine.h"
#include "platform/core/Snapshot.h"
#include "platform/motion/TweenSystem.h"

namespace cellkeep::app {

using namespace platform;

CELLKEEP_DEFINE_COMPONENT(DemoTicker, Component) {
    type.Field("Interval", &DemoTicker::Interval);
    type.Operation("ResetTicks", &DemoTicker::ResetTicks);
}

namespace {
[[maybe_unused]] const bool registered = Snapshot::Register("demo", [](Engine& engine, Json& out) {
    if (auto* ticker = engine.GetScene().FindFirst<DemoTicker>()) {
        out["ticks"] = ticker->Ticks.Value();
    }
});
} // namespace

void DemoTicker::OnCreate() {
    Observe(Ticks, [this](int32_t value) { GetEngine().GetTrace().Emit("ticks", Json{{"value", value}}); });
}

void DemoTicker::OnStart() {
    StartRoutine(Tick());
}

void DemoTicker::ResetTicks() {
    Ticks.SetValue(0);
}

TimedRoutine DemoTicker::Tick() {
    for (;;) {
        // The wait comes first, so the first tick falls one Interval after the start.
        co_await WaitSeconds{Interval};
        Ticks.SetValue(Ticks.Value() + 1);
        // Half an Interval leaves the turn time to end before the next tick: 0.5 s of every 1 s.
        Tweens(GetEngine()).RotateBy(GetTransform(), glm::vec3(0, 1, 0), 90.0f, Interval * 0.5f);
    }
}

} // namespace cellkeep::app
