#include "data/WavePart.h"

namespace cellkeep::data {

CELLKEEP_DEFINE_RECORD(WavePart) {
    type.Field("UnitTemplate", &WavePart::UnitTemplate);
    type.Field("UnitCount", &WavePart::UnitCount);
    type.Field("Delay", &WavePart::Delay);
    type.Field("DelayForNextPart", &WavePart::DelayForNextPart);
}

} // namespace cellkeep::data
