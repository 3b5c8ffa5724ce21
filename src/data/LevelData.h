#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "data/RoadCoordinate.h"
#include "data/Wave.h"
#include "platform/core/Asset.h"

namespace cellkeep::data {

// One level definition: its number, board size, road cells, base cells and waves. Authored data,
// never changed at run time.
class LevelData : public platform::Asset {
    CELLKEEP_REFLECTED(LevelData);

public:
    // The fixed texts of the authoring ratio check.
    static constexpr const char* RATIO_RIGHT = "Соотношение юнитов верное";
    static constexpr const char* RATIO_WRONG = "Не верное соотноешние юнитиов";
    // The largest board the game holds: its cells, views and navigation data grow with the square.
    static constexpr int32_t MAX_GRID_SIZE = 64;

    int32_t Number = 0;
    std::vector<Wave> Waves;
    glm::ivec2 PlayerBase{0};
    glm::ivec2 EnemyBase{0};
    std::vector<RoadCoordinate> RoadGame;
    int32_t GridX = 0;
    int32_t GridY = 0;
    // Authoring only: no game code reads it; the road comes from RoadGame.
    std::vector<std::vector<bool>> GridRoad;

    // Authoring values; the sums stop at the 32-bit limit.
    int32_t TotalUnits() const;
    // Enemies of parts whose template is the very same reference as the base template (unset
    // equals unset).
    int32_t TotalBaseUnits() const;
    // RATIO_RIGHT when base enemies are strictly more than a quarter of all enemies.
    std::string baseEnemyCounter() const;

    platform::TemplateRef baseUnitTemplate;
};

} // namespace cellkeep::data
