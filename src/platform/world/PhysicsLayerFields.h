/*
 * Lets reflected fields name physics layers in JSON: one codec reads a single name into an index,
 * the other reads an array of names into a bit mask. Both resolve names through the LoadContext,
 * so the layer table itself is not needed here.
 */
#pragma once
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Reflection.h"

namespace cellkeep::platform {

// A physics layer named in data ("Unit"), checked against the layers of assets/settings.json.
struct PhysicsLayer {
    int Index = 0;
    bool operator==(const PhysicsLayer&) const = default;
};

// A set of physics layers named in data (["Unit", "Tower"]).
struct PhysicsLayerMask {
    uint32_t Bits = 0;
    bool operator==(const PhysicsLayerMask&) const = default;
};

template <> struct FieldCodec<PhysicsLayer> : CopyByAssign<PhysicsLayer> {
    static void Read(const Json& j, PhysicsLayer& value, LoadContext& c) {
        if (!j.is_string()) {
            c.Expected("a layer name", j);
        }
        // The position of the lowest set bit is the index: bits 0b1000 give layer 3.
        value.Index = std::countr_zero(c.LayerBits(j.get<std::string>()));
    }
    static Json Write(const PhysicsLayer& value, SaveContext&) { return value.Index; }
};

template <> struct FieldCodec<PhysicsLayerMask> : CopyByAssign<PhysicsLayerMask> {
    static void Read(const Json& j, PhysicsLayerMask& value, LoadContext& c) {
        if (!j.is_array()) {
            c.Expected("an array of layer names", j);
        }
        // Cleared first, so earlier or default layers don't survive a load; an empty array selects
        // none.
        value.Bits = 0;
        for (size_t i = 0; i < j.size(); ++i) {
            PathScope scope(c, "[" + std::to_string(i) + "]");
            if (!j[i].is_string()) {
                c.Expected("a layer name", j[i]);
            }
            // OR makes order and repeated names irrelevant.
            value.Bits |= c.LayerBits(j[i].get<std::string>());
        }
    }
    static Json Write(const PhysicsLayerMask& value, SaveContext&) { return value.Bits; }
};

} // namespace cellkeep::platform
