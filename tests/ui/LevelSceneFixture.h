/*
 * Writes a small set of level, store, tower and scene files into a test folder, then starts an
 * engine that reads them beside the shipped assets. Load does this in a fixed order: files,
 * engine, saved progress, chosen level, scene, one frame, and last the pointers to the three
 * controllers. Tests then change the store's values, click buttons or call the controllers, step
 * time with Frames and read the result back by object path. The helpers use the engine and the
 * level pointer, so Load has to run before them.
 */
#pragma once
// A level scene for the interface tests: the shipped level interface template under a level
// controller on a small board with plain cells and towers. The level is chosen through the level
// list, so CurrentLevel is set as in play.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "combat/GridElement.h"
#include "combat/Tower.h"
#include "data/LevelStoreManager.h"
#include "data/LevelsManager.h"
#include "data/SaveDataManager.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/widgets/Text.h"
#include "support/TestAssets.h"
#include "ui/LevelUIController.h"
#include "ui/TutorialController.h"

namespace cellkeep::test {

// Fields left out keep their defaults, so a test names only what it varies, as in
// Load({.LevelNumber = 1, .LevelLoop = 2}). Designated initialisers have to follow the order of
// declaration.
struct LevelSceneOptions {
    // Load writes level files for 1 and 2 only, so the number has to be one of these.
    int LevelNumber = 2;
    int LevelLoop = 1;
    int GridX = 5;
    // Also sets the length of the road and the enemy base's row: with 6 the road runs from y = 0
    // to y = 5 and the enemy base stands at [0, 5].
    int GridY = 6;
    // Road cells: the whole column x = 0.
    bool RoadColumn = true;
    int BaseHealth = 5;
    // Enough for the first tower at 10, but the 10 left over do not reach the second price of 15.
    int BaseMoney = 20;
    int LastTutorialLevel = 0;
};

class LevelSceneFixture : public ::testing::Test {
protected:
    // One frame at 60 per second. Tests state times as multiples of it, so 30 frames are half a
    // second.
    static constexpr double DT = 1.0 / 60.0;
    using LevelState = level::LevelController::LevelState;

    // Writes the data, loads the scene and runs one frame so that every start hook has run.
    void Load(const LevelSceneOptions& o = {}) {
        // Joined JSON objects with a comma before all but the first. Without a road column the
        // string stays empty and RoadGame becomes an empty list.
        std::string road;
        if (o.RoadColumn) {
            for (int y = 0; y < o.GridY; ++y) {
                road += std::string(y ? "," : "") + R"({"X": 0, "Y": )" + std::to_string(y) + "}";
            }
        }
        // The two levels share one board and differ only in their number, so a test that switches
        // level changes nothing else on the grid.
        for (int n : {1, 2}) {
            assets.Write("data/test_levels/level_" + std::to_string(n) + ".json",
                         R"({"type": "LevelData", "Number": )" + std::to_string(n) + R"(, "GridX": )" +
                             std::to_string(o.GridX) + R"(, "GridY": )" + std::to_string(o.GridY) +
                             R"(, "PlayerBase": [0, 0], "EnemyBase": [0, )" + std::to_string(o.GridY - 1) +
                             R"(], "RoadGame": [)" + road + "]}");
        }
        // The five styles all list Test_scene as their only variant, so the location does not
        // depend on the style picked.
        std::string locations;
        for (const char* style : {"Beach", "Forest", "Lava", "Twilight", "Gray"}) {
            locations += std::string(locations.empty() ? "" : ",") + R"({"Style": ")" + style +
                         R"(", "Variants": ["Test_scene"]})";
        }
        assets.Write("data/test_levels.json",
                     R"({"type": "LevelsManager", "Levels": [{"asset": "data/test_levels/level_1"},
                         {"asset": "data/test_levels/level_2"}], "Locations": [)" +
                         locations + R"(], "ChangeLocationLevels": 10})");
        // With luck and the upgrade steps at zero, the sums the tests expect follow from the
        // prices and rewards in the scene below.
        assets.Write("data/test_store.json",
                     R"({"type": "LevelStoreManager", "basePercentLuck": 0, "luckUpgradePerLevel": 0,
                         "damageUpgradePerLevel": 0, "incomeUpgradePerLevel": 0})");
        assets.Write("data/test_towers.json",
                     R"({"type": "TowersManager", "tier1Tower": [{"template": "test/tower"}],
                         "tutorialTowers": [{"template": "test/tower"}, {"template": "test/tower"}]})");
        assets.Write("templates/test/tower.json", R"({"name": "Tower", "components": [{"type": "Tower"}]})");
        assets.Write("templates/test/cell.json",
                     R"({"name": "Cell", "components": [{"type": "GridElement"}]})");
        // The overrides bind the interface's buttons to the Level object, so a test click takes
        // the route through the scene's binding and not a direct call. The prices here give the
        // numbers used in the tests: the first tower costs 10, the next 15, and a win pays 10 per
        // star.
        assets.Write("scenes/Test_scene.json", R"({"objects": [
            {"name": "Camera", "position": [3, 12, -12], "rotation": [45, 0, 0],
             "components": [{"type": "Camera"}]},
            {"name": "Board"},
            {"name": "Level", "components": [{"type": "LevelController",
                "levelsManager": {"asset": "data/test_levels"},
                "levelStoreManager": {"asset": "data/test_store"},
                "towersManager": {"asset": "data/test_towers"},
                "baseHealth": )" + std::to_string(o.BaseHealth) +
                                                   R"(, "baseMoney": )" + std::to_string(o.BaseMoney) +
                                                   R"(, "firstTowerPrice": 10, "addNextTowerPrice": 5,
                "lastTutorialLevelNumber": )" + std::to_string(o.LastTutorialLevel) +
                                                   R"(, "finishMoneyPerStar": 10,
                "levelUIController": {"object": "LevelInterface"},
                "tutorialController": {"object": "LevelInterface/Tutorial"},
                "bossWarningAnimation": {"object": "LevelInterface/BossWarning"},
                "gridContainer": {"object": "Board"},
                "gridTemplate": {"template": "test/cell"}, "secondGridTemplate": {"template": "test/cell"},
                "roadTemplate": {"template": "test/cell"}}]},
            {"instance": "ui/level_interface", "overrides": {
                "Game/BuyButton": {"components": {"Button": {"onClick": [{"object": "Level", "call": "BuyNewTower"}]}}},
                "Game/StartWaveButton": {"components": {"Button": {"onClick": [{"object": "Level", "call": "StartLevel"}]}}},
                "Win/NextLevelButton": {"components": {"Button": {"onClick": [{"object": "Level", "call": "NextLevel"}]}}},
                "Lose/RestartButton": {"components": {"Button": {"onClick": [{"object": "Level", "call": "RestartLevel"}]}}},
                "Game/PauseButton": {"components": {"Button": {"onClick": [{"object": "Level", "call": "Pause"}]}}},
                "Game/SpeedButton": {"components": {"Button": {"onClick": [{"object": "Level", "call": "ToggleSpeed"}]}}},
                "Pause/Window/ResumeButton": {"components": {"Button": {"onClick": [{"object": "Level", "call": "Resume"}]}}},
                "Pause/Window/SaveReplayButton": {"components": {"Button": {"onClick": [{"object": "LevelInterface", "call": "SaveReplay"}]}}}
            }}
        ]})");
        platform::EngineOptions options;
        // The level interface template comes from the shipped assets, the scene that instances it
        // from the test folder, so both roots are needed.
        options.AssetRoots = {CELLKEEP_SOURCE_ASSETS, assets.Folder().string()};
        engine = test::MakeGameEngine(options);
        // Progress is stored before the scene loads, so the start hooks already see this level and
        // pass.
        data::SaveDataManager::SetLevelLoop(o.LevelLoop);
        data::SaveDataManager::SetLevel(o.LevelNumber);
        auto& levels = engine->Assets().Load<data::LevelsManager>("data/test_levels");
        ASSERT_TRUE(levels.ChooseLevel(o.LevelNumber));
        auto error = engine->LoadScene("Test_scene");
        ASSERT_FALSE(error) << *error;
        engine->Frame(DT);
        level = engine->GetScene().FindFirst<level::LevelController>();
        ui = engine->GetScene().FindFirst<ui::LevelUIController>();
        tutorial = engine->GetScene().FindFirst<ui::TutorialController>();
        ASSERT_TRUE(level && ui && tutorial);
    }

    // Paths are relative to the interface instance: "Game/Hearts" looks up
    // "LevelInterface/Game/Hearts". The failure message carries the short path.
    platform::SceneObject& Find(const std::string& path) const {
        platform::SceneObject* o = engine->GetScene().Find("LevelInterface/" + path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    bool Shown(const std::string& path) const { return Find(path).IsShown(); }
    // An object without a text component gives a marker string, so a comparison fails with a
    // readable message.
    std::string TextOf(const std::string& path) const {
        auto* t = Find(path).GetComponent<platform::Text>();
        return t ? t->GetText() : std::string("<no text>");
    }
    // Counts direct children only. A lost heart is moved out of the row and drops out of the count
    // while it is still falling.
    size_t Hearts() const { return Find("Game/Hearts").GetTransform().Children().size(); }
    data::LevelStoreManager& Store() const { return *level->levelStoreManager; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine->Frame(DT);
        }
    }

    // Declared before the engine and therefore destroyed after it, so the folder's owner outlives
    // the engine that has it as an asset root.
    TestAssets assets;
    std::unique_ptr<platform::Engine> engine;
    // The scene owns these three. They are valid from the end of Load until the engine is reset or
    // loads another scene.
    level::LevelController* level = nullptr;
    ui::LevelUIController* ui = nullptr;
    ui::TutorialController* tutorial = nullptr;
};

} // namespace cellkeep::test
