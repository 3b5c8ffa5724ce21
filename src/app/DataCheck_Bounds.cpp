/*
 * Adds up the enemies and the spawn time of each level's waves and reports a level whose total
 * passes a limit; a total equal to the limit is accepted.
 */
#include "app/DataCheck.h"

#include <cstdio>

#include "data/LevelData.h"
#include "data/LevelsManager.h"

namespace cellkeep::app {

void DataCheck::CheckLevelBounds(Content& content) {
    for (const data::LevelData* level : content.List->Levels) {
        if (!level) {
            continue; // reported by the level rules
        }
        const std::string file = level->AssetName() + ".json";
        int64_t enemies = 0;
        double seconds = 0;
        for (const auto& wave : level->Waves) {
            for (const auto& part : wave.WaveParts) {
                enemies += part.UnitCount;
                // Converted to double before multiplying, so the product is not rounded to float.
                // A part with UnitCount 20, Delay 0.5 and DelayForNextPart 3 adds 20 * 0.5 + 3 =
                // 13 seconds.
                seconds += double(part.UnitCount) * double(part.Delay) + double(part.DelayForNextPart);
            }
        }
        if (enemies > MAX_LEVEL_ENEMIES) {
            content.Report(file + ": Waves: " + std::to_string(enemies) + " enemies in all, more than the " +
                           std::to_string(MAX_LEVEL_ENEMIES) + " a level can hold");
        }
        if (seconds > MAX_LEVEL_SPAWN_SECONDS) {
            char text[64];
            // Rounded to whole seconds; std::to_string would add six decimals.
            std::snprintf(text, sizeof text, "%.0f", seconds);
            content.Report(file + ": Waves: the waves take " + text + " seconds to spawn, more than " +
                           std::to_string(int64_t(MAX_LEVEL_SPAWN_SECONDS)) + ": the level would not end");
        }
    }
}

} // namespace cellkeep::app
