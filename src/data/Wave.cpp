/*
 * Registers a wave's list of parts as a data field.
 */
#include "data/Wave.h"

namespace cellkeep::data {

CELLKEEP_DEFINE_RECORD(Wave) {
    type.Field("WaveParts", &Wave::WaveParts);
}

} // namespace cellkeep::data
