/*
 * Registers the location's style and scene names as data fields.
 */
#include "data/Location.h"

namespace cellkeep::data {

CELLKEEP_DEFINE_RECORD(Location) {
    type.Field("Style", &Location::Style);
    type.Field("Variants", &Location::Variants);
}

} // namespace cellkeep::data
