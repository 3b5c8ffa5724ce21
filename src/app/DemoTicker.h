#pragma once
#include "platform/core/Component.h"
#include "platform/core/ObservableInt.h"

namespace cellkeep::app {

// The demo scene's one piece of behaviour: counts ticks every Interval seconds in a routine, turns
// its object a quarter turn per tick with a tween, and traces each change of the count as the level
// traces its money. Proves the runtime end to end until the game's scenes exist.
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
