/*
 * Holds a fixed table of layer names, where an empty string marks an unnamed index. Define guards
 * the table's rules, and name lookups go through Find, a linear scan that IndexOf turns into a
 * throwing lookup and GetMask repeats per name.
 */
#include "platform/world/PhysicsLayers.h"

#include <stdexcept>

namespace cellkeep::platform {

PhysicsLayers::PhysicsLayers() {
    names[0] = "Default";
}

void PhysicsLayers::Define(int index, std::string_view name) {
    if (index < 0 || index >= LayerCount) {
        throw std::invalid_argument("PhysicsLayers::Define: layer index " + std::to_string(index) + " for '" +
                                    std::string(name) + "' is outside 0.." + std::to_string(LayerCount - 1));
    }
    if (name.empty()) {
        throw std::invalid_argument("PhysicsLayers::Define: empty name for layer index " +
                                    std::to_string(index));
    }
    // Checked before writing, so a throw leaves the table unchanged. Giving an index its present
    // name again passes, and a new name replaces the old one.
    std::optional<int> existing = Find(name);
    if (existing && *existing != index) {
        throw std::invalid_argument("PhysicsLayers::Define: name '" + std::string(name) +
                                    "' for layer index " + std::to_string(index) + " is already layer " +
                                    std::to_string(*existing));
    }
    names[index] = std::string(name);
}

const std::string& PhysicsLayers::NameOf(int index) const {
    // Static, so the returned reference outlives the call.
    static const std::string none;
    return index >= 0 && index < LayerCount ? names[index] : none;
}

std::optional<int> PhysicsLayers::Find(std::string_view name) const {
    // Without this, an empty name would match the first unnamed slot.
    if (name.empty()) {
        return std::nullopt;
    }
    for (int i = 0; i < LayerCount; ++i) {
        if (names[i] == name) {
            return i;
        }
    }
    return std::nullopt;
}

int PhysicsLayers::IndexOf(std::string_view name) const {
    if (std::optional<int> index = Find(name)) {
        return *index;
    }
    // Unnamed slots are left out of the message.
    std::string known;
    for (const std::string& n : names) {
        if (!n.empty()) {
            known += known.empty() ? "'" + n + "'" : ", '" + n + "'";
        }
    }
    throw std::invalid_argument("PhysicsLayers: no physics layer named '" + std::string(name) +
                                "' (known: " + known + ")");
}

LayerMask PhysicsLayers::GetMask(std::initializer_list<std::string_view> names) const {
    LayerMask mask = 0;
    for (std::string_view name : names) {
        // Names at indices 0 and 3 give 1 | 8 = 9. The unsigned 1 keeps a shift by 31 well
        // defined.
        mask |= LayerMask{1} << IndexOf(name);
    }
    return mask;
}

} // namespace cellkeep::platform
