/*
 * Describes a level's data fields to the asset system, with ranges for the number and board size,
 * and derives the authoring check from the waves. Both sums walk every part of every wave, and the
 * ratio text compares them.
 */
#include "data/LevelData.h"

#include "platform/core/Math.h"

namespace cellkeep::data {

CELLKEEP_DEFINE_ASSET(LevelData, platform::Asset) {
    type.Field("Number", &LevelData::Number, 1, 100000);
    type.Field("Waves", &LevelData::Waves);
    type.Field("baseUnitTemplate", &LevelData::baseUnitTemplate);
    type.Field("PlayerBase", &LevelData::PlayerBase);
    type.Field("EnemyBase", &LevelData::EnemyBase);
    type.Field("RoadGame", &LevelData::RoadGame);
    type.Field("GridX", &LevelData::GridX, 1, MAX_GRID_SIZE);
    type.Field("GridY", &LevelData::GridY, 1, MAX_GRID_SIZE);
    type.Field("GridRoad", &LevelData::GridRoad);
}

int32_t LevelData::TotalUnits() const {
    int32_t total = 0;
    for (const auto& wave : Waves) {
        for (const auto& part : wave.WaveParts) {
            total = platform::SaturatingAdd(total, part.UnitCount);
        }
    }
    return total;
}

int32_t LevelData::TotalBaseUnits() const {
    int32_t total = 0;
    for (const auto& wave : Waves) {
        for (const auto& part : wave.WaveParts) {
            if (part.UnitTemplate.Value == baseUnitTemplate.Value) {
                total = platform::SaturatingAdd(total, part.UnitCount);
            }
        }
    }
    return total;
}

std::string LevelData::baseEnemyCounter() const {
    // Cross-multiplied to avoid division, and in 64 bits because four times a sum near the 32-bit
    // limit would overflow. With 12 units, 4 base units pass (12 < 16) but 3 do not (12 < 12); no
    // units at all also gives RATIO_WRONG.
    return int64_t(TotalUnits()) < 4 * int64_t(TotalBaseUnits()) ? RATIO_RIGHT : RATIO_WRONG;
}

} // namespace cellkeep::data
