/*
 * Translates sprite names between data and memory, checking them against the engine's registry on
 * load, and asks a registry for a picture's proportions.
 */
#include "platform/graphics/SpriteName.h"

#include <algorithm>
#include <map>

#include "platform/graphics/SpriteRegistry.h"
#include "platform/graphics/SpriteSystem.h"

namespace cellkeep::platform {

// The registry is not const here because measuring may render the sprite and cache it.
float SpriteName::Aspect(SpriteRegistry& sprites) const {
    return Value.empty() ? 1.0f : sprites.MeasuredAspect(Value);
}

void FieldCodec<SpriteName>::Read(const Json& j, SpriteName& value, LoadContext& c) {
    if (j.is_null()) {
        value.Value.clear();
        return;
    }
    if (!j.is_string()) {
        c.Expected("a sprite name or null", j);
    }
    const std::string name = j.get<std::string>();
    const SpriteRegistry& sprites = Sprites(c.GetEngine());
    // An empty string skips the lookup and is stored as no picture, so Write later turns it into
    // null.
    if (!name.empty() && !sprites.Has(name)) {
        std::string list;
        for (const auto& n : sprites.Names()) {
            list += (list.empty() ? "" : ", ") + n;
        }
        c.Fail("unknown sprite '" + name + "'; known sprites: " + list);
    }
    value.Value = name;
}

Json FieldCodec<SpriteName>::Write(const SpriteName& value, SaveContext&) {
    return value.Value.empty() ? Json(nullptr) : Json(value.Value);
}

} // namespace cellkeep::platform
