#pragma once
#include "platform/core/EngineSystem.h"
#include "platform/graphics/SpriteRegistry.h"

namespace cellkeep::platform {

class Engine;

// The code-drawn sprites of one engine: the engine's own interface shapes, plus what the game registers
// before it loads any data. Data naming a sprite is checked against them; the front end draws them.
class SpriteSystem : public EngineSystem {
public:
    explicit SpriteSystem(Engine&) {}

    SpriteRegistry& Sprites() { return sprites; }

private:
    SpriteRegistry sprites;
};

// The sprite registry of engine (made on first use).
SpriteRegistry& Sprites(Engine& engine);

} // namespace cellkeep::platform
