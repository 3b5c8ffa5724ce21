/*
 * Registers a road cell's column and row as data fields.
 */
#include "data/RoadCoordinate.h"

namespace cellkeep::data {

CELLKEEP_DEFINE_RECORD(RoadCoordinate) {
    type.Field("X", &RoadCoordinate::X);
    type.Field("Y", &RoadCoordinate::Y);
}

} // namespace cellkeep::data
