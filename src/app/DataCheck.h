#pragma once
#include <set>
#include <string>
#include <vector>

#include "app/LaunchOptions.h"

namespace cellkeep::platform {
class Engine;
}
namespace cellkeep::data {
class LevelsManager;
}

namespace cellkeep::app {

// Loads every data asset, template and scene of the asset folders and checks what the game expects
// of its content: each problem is one line naming the file and the field.
class DataCheck {
public:
    // The problems found; empty when the content is sound.
    static std::vector<std::string> Run(platform::Engine& engine);
    // `cellkeep --check-data`: prints the problems; exit status 0 when there are none, 2 otherwise.
    static int Main(const LaunchOptions& options);

private:
    // The level scenes' controller values that the level rules measure against.
    struct LevelSceneValues {
        int32_t BaseMoney = 0;
        int32_t FirstTowerPrice = 0;
        int32_t BaseHealth = 0;
        float GridSize = 1.5f;
    };

    // What the rules share. Each rule reads it and appends its problems with Report.
    struct Content {
        explicit Content(platform::Engine& engine) : Engine(engine) {}

        platform::Engine& Engine;
        std::set<std::string> Scenes;        // every scene name under scenes/
        data::LevelsManager* List = nullptr; // the level list, once it loaded
        LevelSceneValues LevelScene;
        std::vector<std::string> Problems;

        void Report(const std::string& line) { Problems.push_back(line); }
    };

    // --- Rules, in the order Run applies them (DataCheck*.cpp, one file per concern) ---
    // Every data asset, template and scene loads by its own type.
    static void CheckEverythingLoads(Content& content);
    // The level list loads and names a location with scenes for every style it reaches; false when the
    // list cannot be read, so the rules after it have nothing to check.
    static bool CheckLevelList(Content& content);
    // Every level scene can be left and has a level controller; records its values.
    static void CheckLevelScenes(Content& content);
    // Every level has waves that spawn enemies, a road that connects the bases as one path, enough base
    // enemies and money for the first tower; the list has the tutorial level.
    static void CheckLevels(Content& content);
    // Each tower list holds towers of its own tier and every type that merges has a next tier.
    static void CheckTowerLists(Content& content);
    // The first cells the shop fills see the enemies' walk: on every level each of the first three
    // sees some of it within the tier-1 ranges, and over the campaign the first five see 3.5 s of the
    // base enemy's walk each on average (the mean over the tier-1 towers).
    static void CheckShopCells(Content& content);
};

} // namespace cellkeep::app
