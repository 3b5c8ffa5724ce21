#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace cellkeep::platform {

// A set of physics layers, one bit per layer index (bit i selects layer i).
using LayerMask = uint32_t;
constexpr LayerMask AllLayers = ~LayerMask{0};
constexpr int LayerCount = 32;

// The project's table of named physics layers: index 0..31 to a name. Index 0 is "Default" unless
// redefined. Names are unique and non-empty; looking up an unknown name is an error that names it.
class PhysicsLayers {
public:
    PhysicsLayers();

    // Names layer index (0..31). Throws std::invalid_argument for an index out of range, an empty name
    // or a name that another index already carries; the table is unchanged then.
    void Define(int index, std::string_view name);
    // The name of layer index, or an empty string for an unnamed or out-of-range index.
    const std::string& NameOf(int index) const;
    // The index of the layer called name, or nothing when no layer has that name.
    std::optional<int> Find(std::string_view name) const;
    // The index of the layer called name; throws std::invalid_argument listing the known names if none.
    int IndexOf(std::string_view name) const;
    // The mask selecting every named layer; throws std::invalid_argument on the first unknown name.
    LayerMask GetMask(std::initializer_list<std::string_view> names) const;

private:
    std::array<std::string, LayerCount> names;
};

} // namespace cellkeep::platform
