/*
 * Seeds the tween engine from the engine's seed and fetches it through the system lookup.
 */
#include "platform/motion/TweenSystem.h"

#include "platform/core/Engine.h"

namespace cellkeep::platform {

TweenSystem::TweenSystem(Engine& engine) : tweens(engine.Seed()) {}

TweenEngine& Tweens(Engine& engine) {
    return engine.System<TweenSystem>().Tweens();
}

} // namespace cellkeep::platform
