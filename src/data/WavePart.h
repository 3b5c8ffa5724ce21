#pragma once
#include <cstdint>

#include "platform/core/Template.h"

namespace cellkeep::data {

// A run of identical enemies inside a wave: UnitCount copies of UnitTemplate, Delay seconds apart,
// then DelayForNextPart seconds before the wave's next part (not after its last).
struct WavePart {
    CELLKEEP_RECORD(WavePart);

    // What one part can hold: more enemies or longer waits are not a level anyone plays.
    static constexpr int32_t MAX_UNIT_COUNT = 10000;
    static constexpr float MAX_DELAY_SECONDS = 3600.0f;
    platform::TemplateRef UnitTemplate;
    int32_t UnitCount = 0;
    float Delay = 0;
    float DelayForNextPart = 0;
};

} // namespace cellkeep::data
