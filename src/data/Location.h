/*
 * Defines the record that ties a visual style to its scenes, and the style names used in data.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Reflection.h"

namespace cellkeep::data {

// The level list compares these numbers with an index it computes from 0 to STYLE_COUNT - 1, so
// they must stay consecutive from 0.
enum class LocationType : int32_t { Beach = 0, Forest = 1, Lava = 2, Twilight = 3, Gray = 4 };

// A visual location: its style and the names of its level scenes.
struct Location {
    CELLKEEP_RECORD(Location);
    LocationType Style = LocationType::Beach;
    std::vector<std::string> Variants;
};

} // namespace cellkeep::data

CELLKEEP_ENUM_NAMES(cellkeep::data::LocationType, {cellkeep::data::LocationType::Beach, "Beach"},
                    {cellkeep::data::LocationType::Forest, "Forest"},
                    {cellkeep::data::LocationType::Lava, "Lava"},
                    {cellkeep::data::LocationType::Twilight, "Twilight"},
                    {cellkeep::data::LocationType::Gray, "Gray"});
