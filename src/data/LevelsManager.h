#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/LevelData.h"
#include "data/Location.h"
#include "platform/core/Asset.h"
#include "platform/core/Ref.h"

namespace cellkeep::data {

class LevelLoader;

// The level list: every level definition in play order and the locations they are shown in. Turns a
// level number into the definition and the scene, advances the stored progress after a win, and asks
// the registered scene transition for scene changes.
class LevelsManager : public platform::Asset {
    CELLKEEP_REFLECTED(LevelsManager);

public:
    static constexpr const char* MAIN_MENU_SCENE = "MainMenu_scene";
    static constexpr int STYLE_COUNT = 5;

    std::vector<LevelData*> Levels;
    std::vector<Location> Locations;
    int32_t ChangeLocationLevels = 1;
    // Each pass through the list after the first multiplies every enemy's health by this factor.
    float PassHealthFactor = 1.0f;

    // Run time: the definition being loaded or played, and the current scene's transition.
    LevelData* CurrentLevel = nullptr;
    platform::Ref<::cellkeep::data::LevelLoader> LevelLoader;

    // Sets CurrentLevel for level number and starts the transition to its scene. A number below 1
    // (a damaged store) loads level 1.
    void LoadLevel(int32_t number);
    void LoadLastLevel();
    void LoadMainMenu();
    // Advances the stored level after a win; after the last level, level 1 of the next pass.
    void SetNextLevel();

    // The factor on every enemy's health in pass `loop` (from 1): PassHealthFactor^(loop - 1), at most
    // MAX_ENEMY_HEALTH_FACTOR; 1 in pass 1 and for a factor that is not a positive number.
    float EnemyHealthFactor(int32_t loop) const;
    static constexpr float MAX_ENEMY_HEALTH_FACTOR = 1000.0f;

    // The choosing rule alone: sets CurrentLevel and returns the scene name for number, or nothing
    // when the data has no location for its style (reported, never a crash).
    std::optional<std::string> ChooseLevel(int32_t number);

private:
    void StartTransition(const std::string& scene);
};

} // namespace cellkeep::data
