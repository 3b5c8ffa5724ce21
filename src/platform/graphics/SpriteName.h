#pragma once
#include <string>

#include "platform/core/Reflection.h"

namespace cellkeep::platform {

class SpriteRegistry;

// The name of a code-drawn sprite of a SpriteRegistry ("heart", "rounded_rect", ...); empty means no
// picture. In data: "heart" or null. A name that the loading engine's registry (Engine::Sprites) does
// not hold is bad data, reported at load with the list of known names.
struct SpriteName {
    std::string Value;

    bool Empty() const { return Value.empty(); }
    bool operator==(const SpriteName&) const = default;
    // Width / height of the named sprite as sprites draws it; 1 for no picture or an unknown name.
    float Aspect(SpriteRegistry& sprites) const;
};

template <> struct FieldCodec<SpriteName> : CopyByAssign<SpriteName> {
    static void Read(const Json& j, SpriteName& value, LoadContext& c);
    static Json Write(const SpriteName& value, SaveContext&);
};

} // namespace cellkeep::platform
