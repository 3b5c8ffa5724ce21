#pragma once
#include <cstdint>

#include "platform/core/Reflection.h"

namespace cellkeep::data {

// One road cell of a level: column X, row Y.
struct RoadCoordinate {
    CELLKEEP_RECORD(RoadCoordinate);
    int32_t X = 0;
    int32_t Y = 0;
};

} // namespace cellkeep::data
