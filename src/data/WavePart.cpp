/*
 * Registers a wave part's fields, with the count and both delays ranging from zero to the record's
 * limits.
 */
#include "data/WavePart.h"

namespace cellkeep::data {

CELLKEEP_DEFINE_RECORD(WavePart) {
    type.Field("UnitTemplate", &WavePart::UnitTemplate);
    type.Field("UnitCount", &WavePart::UnitCount, 0, MAX_UNIT_COUNT);
    type.Field("Delay", &WavePart::Delay, 0.0f, MAX_DELAY_SECONDS);
    type.Field("DelayForNextPart", &WavePart::DelayForNextPart, 0.0f, MAX_DELAY_SECONDS);
}

} // namespace cellkeep::data
