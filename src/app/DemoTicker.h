#pragma once
#include "platform/core/Component.h"
#include "platform/core/ObservableInt.h"

namespace cellkeep::app {

// The demo scene's one piece of behaviour: counts ticks every Interval seconds in a routine, turns
// its object a quarter turn per tick with a tween, and traces each change of the count as the level
// traces its money. The demo scene exercises the runtime (routines, tweens, observations, calls, the
// trace and the snapshot's "demo" section) without the game's rules: the front ends' tests and the
// examples in docs/headless.md run on it.
class DemoTicker : public platform::Component {
    CELLKEEP_REFLECTED(DemoTicker);

public:
    float Interval = 1.0f;
    platform::ObservableInt Ticks;

    void OnCreate() override;
    void OnStart() override;
    void ResetTicks();

private:
    platform::TimedRoutine Tick();
};

} // namespace cellkeep::app
