#pragma once
#include "platform/core/EngineSystem.h"
#include "platform/motion/TweenEngine.h"

namespace cellkeep::platform {

class Engine;

// The engine's tween engine, seeded with the run's seed. It advances at the tweens step of every frame
// and kills an object's tweens when the scene removes the object, before anything of it is freed.
class TweenSystem : public EngineSystem {
public:
    explicit TweenSystem(Engine& engine);

    TweenEngine& Tweens() { return tweens; }

    void OnTweensStep(float seconds) override { tweens.Advance(seconds); }
    void OnObjectRemoved(ObjectId id) override { tweens.KillObject(id); }

private:
    TweenEngine tweens;
};

// The tween engine of engine (made on first use).
TweenEngine& Tweens(Engine& engine);

} // namespace cellkeep::platform
