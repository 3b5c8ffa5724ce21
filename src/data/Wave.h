#pragma once
#include <vector>

#include "data/WavePart.h"

namespace cellkeep::data {

// One wave: its parts, run one after another.
struct Wave {
    CELLKEEP_RECORD(Wave);
    std::vector<WavePart> WaveParts;
};

} // namespace cellkeep::data
