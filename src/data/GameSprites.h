#pragma once
#include <string>
#include <vector>

#include "platform/graphics/SpriteRegistry.h"

namespace cellkeep::data {

// The game's own sprites (icons and tower glyphs), kept out of the engine: whoever makes an engine
// for the game registers them once, before any game data loads, since data naming a sprite is
// checked against the engine's registry when it loads.
class GameSprites {
public:
    // Adds every game sprite to sprites. Throws std::logic_error when a name is already taken (a
    // second registration into one engine, or a clash with an engine shape): a fault of the program.
    static void Register(platform::SpriteRegistry& sprites);
    // The names Register adds, in registration order.
    static const std::vector<std::string>& Names();
};

} // namespace cellkeep::data
