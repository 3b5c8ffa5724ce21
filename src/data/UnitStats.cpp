/*
 * Registers an enemy kind's speed and health as data fields.
 */
#include "data/UnitStats.h"

namespace cellkeep::data {

CELLKEEP_DEFINE_ASSET(UnitStats, platform::Asset) {
    type.Field("Speed", &UnitStats::Speed);
    type.Field("Hp", &UnitStats::Hp);
}

} // namespace cellkeep::data
