/*
 * Registers a tower record's tier and type as data fields.
 */
#include "data/TowerData.h"

namespace cellkeep::data {

CELLKEEP_DEFINE_ASSET(TowerData, platform::Asset) {
    type.Field("Tier", &TowerData::Tier);
    type.Field("Type", &TowerData::Type);
}

} // namespace cellkeep::data
