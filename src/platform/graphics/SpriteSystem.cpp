/*
 * Reaches an engine's sprite registry through the SpriteSystem that engine holds.
 */
#include "platform/graphics/SpriteSystem.h"

#include "platform/core/Engine.h"

namespace cellkeep::platform {

SpriteRegistry& Sprites(Engine& engine) {
    return engine.System<SpriteSystem>().Sprites();
}

} // namespace cellkeep::platform
