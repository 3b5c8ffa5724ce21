/*
 * Declares the enemy stats as data fields; health ranges from 1, while speed may be 0.
 */
#include "data/UnitStats.h"

namespace cellkeep::data {

CELLKEEP_DEFINE_ASSET(UnitStats, platform::Asset) {
    type.Field("Speed", &UnitStats::Speed, 0.0f, 100.0f);
    type.Field("Hp", &UnitStats::Hp, 1.0f, 1000000.0f);
    type.Field("IsBoss", &UnitStats::IsBoss);
}

} // namespace cellkeep::data
