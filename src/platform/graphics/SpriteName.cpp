#include "platform/graphics/SpriteName.h"

#include <algorithm>
#include <map>

#include "platform/graphics/SpriteRegistry.h"

namespace cellkeep::platform {

float SpriteName::Aspect() const {
    if (Value.empty()) {
        return 1.0f;
    }
    // Measured once per name from a small drawing: the registry keeps the aspect to itself.
    static std::map<std::string, float, std::less<>> aspects;
    auto it = aspects.find(Value);
    if (it != aspects.end()) {
        return it->second;
    }
    static SpriteRegistry registry;
    const SpriteLookup lookup = registry.Get(Value, 64);
    const float aspect =
        lookup && lookup.Image->Height > 0 ? float(lookup.Image->Width) / float(lookup.Image->Height) : 1.0f;
    aspects.emplace(Value, aspect);
    return aspect;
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
    const auto& known = SpriteRegistry::BuiltInNames();
    if (!name.empty() && std::find(known.begin(), known.end(), name) == known.end()) {
        std::string list;
        for (const auto& n : known) {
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
