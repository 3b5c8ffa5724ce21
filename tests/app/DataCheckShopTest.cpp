#include <gtest/gtest.h>

#include <string>

#include "support/RunBinary.h"
#include "support/TestAssets.h"

using cellkeep::test::RunCellkeep;
using cellkeep::test::RunResult;

namespace {

// A tier-1 list of towers that reach 0.5 around a cell: on cells 1.5 apart the cells the shop fills
// first, beside the road, see none of the walk.
void WriteShortRangeTowers(const cellkeep::test::TestAssets& overlay) {
    overlay.Write("templates/towers/short_1.json", R"({"name": "Short", "components": [
        {"type": "Tower", "radius": 0.5, "towerData": {"asset": "data/towers/red_1"}}]})");
    overlay.Write("data/towers.json", R"({"type": "TowersManager", "maxTier": 3,
        "tutorialTowers": [{"template": "towers/red_1"}],
        "tier1Tower": [{"template": "towers/short_1"}, {"template": "towers/short_1"}],
        "tier2Tower": [{"template": "towers/red_2"}], "tier3Tower": [{"template": "towers/red_3"}]})");
}

TEST(DataCheckShopTest, ShopCellsThatCannotReachTheRoadAreNamedByLevelAndCell) {
    cellkeep::test::TestAssets overlay;
    WriteShortRangeTowers(overlay);
    // Level 2 alone: a straight road down column 2, so the shop fills (1, 0), (3, 0), (0, 0) first (equal
    // distances in board order).
    overlay.Write("data/levels.json", R"({"type": "LevelsManager", "ChangeLocationLevels": 10,
        "Levels": [{"asset": "data/levels/level_01"}, {"asset": "data/levels/level_02"}],
        "Locations": [{"Style": "Beach", "Variants": ["Beach_1_scene"]}, {"Style": "Forest", "Variants": ["Forest_1_scene"]}]})");
    std::string road;
    for (int y = 0; y < 10; ++y) {
        road += std::string(y ? ", " : "") + "{\"X\": 2, \"Y\": " + std::to_string(y) + "}";
    }
    overlay.Write("data/levels/level_02.json", R"({"type": "LevelData", "Number": 2, "GridX": 6, "GridY": 10,
        "EnemyBase": [2, -1], "PlayerBase": [2, 10], "baseUnitTemplate": {"template": "enemies/basic"},
        "RoadGame": [)" + road + R"(],
        "Waves": [{"WaveParts": [{"UnitTemplate": {"template": "enemies/basic"}, "UnitCount": 8}]}]})");
    RunResult broken = RunCellkeep("--check-data --assets " + overlay.Folder().string());
    EXPECT_EQ(broken.Status, 2) << broken.Output;
    for (const char* expected : {"level_02.json: RoadGame: the shop's cell 1 (1, 0) sees none of the "
                                 "enemies' walk within the tier-1 "
                                 "ranges (0.50 to 0.50)",
                                 "level_02.json: RoadGame: the shop's cell 2 (3, 0) sees none",
                                 "level_02.json: RoadGame: the shop's cell 3 (0, 0) sees none",
                                 "level_01.json: RoadGame: the shop's cell 1 (1, 0) sees none",
                                 "data/levels.json: Levels: the first 5 cells the shop fills see 0.00 s of "
                                 "the base enemy's walk each "
                                 "on average over the campaign, less than 3.50"}) {
        EXPECT_NE(broken.Output.find(expected), std::string::npos) << expected << "\n" << broken.Output;
    }
    // Only the first three cells must see the road: the fourth is not named, and each cell once.
    EXPECT_EQ(broken.Output.find("the shop's cell 4"), std::string::npos) << broken.Output;
    size_t named = 0;
    for (size_t at = broken.Output.find("the shop's cell"); at != std::string::npos;
         at = broken.Output.find("the shop's cell", at + 1)) {
        ++named;
    }
    EXPECT_EQ(named, 6u) << broken.Output;
}

TEST(DataCheckShopTest, ARoadThatTurnsAwayFromTheShopCellsLowersTheCampaignAverage) {
    // Every level replaced by one whose road runs along the board's edge, away from the cells the
    // shop fills first: each of them still sees some of the walk, but too little on average.
    cellkeep::test::TestAssets overlay;
    std::string road = R"({"X": 1, "Y": 0}, {"X": 0, "Y": 0})";
    for (int y = 1; y < 10; ++y) {
        road += ", {\"X\": 0, \"Y\": " + std::to_string(y) + "}";
    }
    overlay.Write("data/levels/edge.json", R"({"type": "LevelData", "Number": 1, "GridX": 6, "GridY": 10,
        "EnemyBase": [1, -1], "PlayerBase": [0, 10], "baseUnitTemplate": {"template": "enemies/fast"},
        "RoadGame": [)" + road + R"(],
        "Waves": [{"WaveParts": [{"UnitTemplate": {"template": "enemies/fast"}, "UnitCount": 8}]}]})");
    overlay.Write("data/levels.json", R"({"type": "LevelsManager", "ChangeLocationLevels": 10,
        "Levels": [{"asset": "data/levels/edge"}],
        "Locations": [{"Style": "Beach", "Variants": ["Beach_1_scene"]}, {"Style": "Forest", "Variants": ["Forest_1_scene"]}]})");
    RunResult broken = RunCellkeep("--check-data --assets " + overlay.Folder().string());
    EXPECT_EQ(broken.Status, 2) << broken.Output;
    EXPECT_NE(broken.Output.find("data/levels.json: Levels: the first 5 cells the shop fills see"),
              std::string::npos)
        << broken.Output;
    EXPECT_EQ(broken.Output.find("sees none"), std::string::npos) << broken.Output;
    EXPECT_NE(broken.Output.find("1 problem\n"), std::string::npos) << broken.Output;
}

} // namespace
