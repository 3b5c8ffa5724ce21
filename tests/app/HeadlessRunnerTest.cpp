/*
 * Runs the built game binary as a separate process and judges it by its exit status, its printed
 * text and, for the data folder, the files it leaves behind. A test writes a scenario or an
 * overlay of asset files, passes the paths on the command line through RunCellkeep, and searches
 * the output for trace events or messages. Good runs must end with status 0, refused arguments and
 * data with status 2. The data-check tests put spoiled copies of shipped files in an overlay and
 * look for the file and field named, so they also depend on what the shipped assets contain.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/Reflection.h"
#include "support/RunBinary.h"
#include "support/TestAssets.h"

using cellkeep::test::Count;
using cellkeep::test::RunCellkeep;
using cellkeep::test::RunResult;

namespace {

// The text of a shipped asset file (path under assets/).
std::string ShippedFile(const std::string& path) {
    // A file that cannot be opened gives an empty string and no failure here. The text edits below
    // notice it because they assert that the field they replace was found.
    std::ifstream in(std::string(CELLKEEP_SOURCE_ASSETS) + "/" + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// GoogleTest constructs the fixture anew for each test, so scenario files written by one test are
// not in the TestAssets object of the next.
class HeadlessRunnerTest : public ::testing::Test {
protected:
    cellkeep::test::TestAssets files;
    // Only joins the name to the folder and checks nothing, so it can also name something the run
    // itself has to create, such as the data folder.
    std::string Path(const std::string& name) { return (files.Folder() / name).string(); }
};

TEST_F(HeadlessRunnerTest, SameSeedGivesTheSameTraceEveryRun) {
    files.Write("run.json",
                R"({"start": {"scene": "Demo_scene"}, "steps": [{"wait": 2.0}, {"snapshot": "end"}]})");
    const std::string args = "--headless --seed 7 --scenario " + Path("run.json") + " --trace -";
    RunResult first = RunCellkeep(args);
    RunResult second = RunCellkeep(args);
    // The status comes first because two failed runs could print the same error and would then
    // pass the comparison below.
    ASSERT_EQ(first.Status, 0) << first.Output;
    EXPECT_EQ(first.Output, second.Output);
    // Equal outputs prove little if both lack a trace; the snapshot is the last step, so finding
    // it shows that the steps ran to the end.
    EXPECT_NE(first.Output.find(R"("ev":"snapshot","name":"end")"), std::string::npos) << first.Output;
}

TEST_F(HeadlessRunnerTest, BadArgumentsAndBadDataExitWithStatusTwoAndOneLine) {
    files.Write("bad_step.json", R"({"steps": [{"jump": 1}]})");
    files.Write("bad_call.json", R"({"steps": [{"call": "DemoTicker.Fly"}]})");
    files.Write("syntax.json", R"({"steps": [)");
    struct Case {
        std::string Arguments;
        std::string Message;
    };
    // The first four cases fail on the arguments alone, the next three inside a scenario file, and
    // the last two on the scene name: one that climbs out of the assets folder and one that does
    // not exist. The scenario files are written first, so that the message concerns their content
    // and not a missing file.
    const std::vector<Case> cases = {
        {"--bogus", "unknown argument '--bogus'"},
        {"--headless --dt 0", "--dt needs seconds"},
        {"--headless --screen 10", "--screen needs WxH"},
        {"--headless --data-dir /tmp --memory-store", "exclude each other"},
        {"--headless --scenario " + Path("bad_step.json"), "steps[0]: unknown step"},
        {"--headless --scenario " + Path("bad_call.json"), "has no operation Fly"},
        {"--headless --scenario " + Path("syntax.json"), "syntax.json"},
        {"--headless --scene ../escape", "refused"},
        {"--headless --scene Missing_scene", "scenes/Missing_scene.json: no such file"},
    };
    for (const auto& c : cases) {
        RunResult r = RunCellkeep(c.Arguments);
        EXPECT_EQ(r.Status, 2) << c.Arguments << "\n" << r.Output;
        EXPECT_NE(r.Output.find(c.Message), std::string::npos) << c.Arguments << "\n" << r.Output;
    }
}

TEST_F(HeadlessRunnerTest, AssetOverlayReplacesABuiltInFileAndStoreValuesAreTraced) {
    // A second folder keeps the overlay apart from the scenario, so that --assets points at a
    // folder holding nothing but the replaced scene.
    cellkeep::test::TestAssets overlay;
    overlay.Write(
        "scenes/Demo_scene.json",
        R"({"objects": [{"name": "Ticker", "components": [{"type": "DemoTicker", "Interval": 0.25}]}]})");
    files.Write("run.json", R"({"store": {"money": 12}, "start": {"scene": "Demo_scene"},
        "steps": [{"wait": 1.0}, {"snapshot": "end"}]})");
    RunResult r = RunCellkeep("--headless --assets " + overlay.Folder().string() + " --scenario " +
                              Path("run.json") + " --trace -");
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(r.Output.find(R"("ev":"store","key":"money","value":12)"), std::string::npos) << r.Output;
    // The overlay's Interval of 0.25 s fits four times into the wait of 1.0 s, so 4 ticks show
    // that the replaced scene was the one played.
    EXPECT_NE(r.Output.find(R"("ticks":4)"), std::string::npos) << r.Output;
}

TEST_F(HeadlessRunnerTest, DataDirKeepsTheStoreOnDisk) {
    // No start scene and no steps: the stored value alone must be enough for the progress file to
    // appear, in a data folder this test does not create beforehand.
    files.Write("write.json", R"({"store": {"level": 5}})");
    RunResult r = RunCellkeep("--headless --data-dir " + Path("data") + " --scenario " + Path("write.json"));
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_TRUE(std::filesystem::exists(files.Folder() / "data" / "progress.db"));
}

TEST_F(HeadlessRunnerTest, DataDirKeepsTheAnalyticsAsJsonLines) {
    files.Write("level.json", R"({"start": {"level": 1}, "steps": [
        {"call": "LevelController.StartLevel"}, {"wait": 5}]})");
    RunResult r = RunCellkeep("--headless --data-dir " + Path("data") + " --scenario " + Path("level.json"));
    ASSERT_EQ(r.Status, 0) << r.Output;
    std::ifstream in(files.Folder() / "data" / "analytics.jsonl");
    std::string line;
    // getline also fails when the file could not be opened, so this covers a missing file and an
    // empty one. Only the first line is read, which means level_start has to be the first event
    // recorded.
    ASSERT_TRUE(std::getline(in, line)) << "no analytics file";
    EXPECT_NE(line.find(R"("event":"level_start")"), std::string::npos) << line;
}

TEST_F(HeadlessRunnerTest, DesktopSaysWhenProgressCannotBeKept) {
    // A file where a folder of the user data path should be.
    std::filesystem::create_directories(files.Folder() / "home");
    files.Write("home/.local", "in the way");
    // This run has no --headless, so SDL's offscreen and dummy drivers stand in for a display and
    // a sound device. Clearing XDG_DATA_HOME makes the path under HOME the one in use, where the
    // file .local blocks the folder. The missing scene makes the run end by itself instead of
    // waiting for a player.
    RunResult r =
        RunCellkeep("--scene No_such_scene", "HOME=" + Path("home") +
                                                 " XDG_DATA_HOME= SDL_VIDEODRIVER=offscreen "
                                                 "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0");
    // The run fails because of the scene, not the folder; the two messages below are what show
    // that the folder problem was reported.
    EXPECT_NE(r.Status, 0);
    EXPECT_NE(r.Output.find("Cannot create the user data folder " + Path("home") + "/.local/share/cellkeep"),
              std::string::npos)
        << r.Output;
    EXPECT_NE(r.Output.find("progress is kept in memory for this run and lost at exit"), std::string::npos)
        << r.Output;
}

TEST_F(HeadlessRunnerTest, LevelScenarioIsDeterministicAndDrivesTheRealInput) {
    // Buy, drag the tower through the camera and physics rays, start, and play some waves.
    files.Write("level.json", R"({"start": {"level": 1}, "steps": [
        {"call": "LevelController.BuyNewTower"}, {"wait": 0.1},
        {"drag": [[1, 0], [3, 1]]}, {"wait": 0.5}, {"snapshot": "moved"},
        {"call": "LevelController.StartLevel"}, {"wait": 12}, {"snapshot": "playing"}]})");
    const std::string args = "--headless --seed 3 --scenario " + Path("level.json") + " --trace -";
    RunResult first = RunCellkeep(args);
    RunResult second = RunCellkeep(args);
    ASSERT_EQ(first.Status, 0) << first.Output;
    EXPECT_EQ(first.Output, second.Output);
    // These may appear in any order. The drag starts at cell (1, 0), where the bought tower
    // stands, so both the move event and the later snapshot must show it at (3, 1). Failure
    // messages print just the first 2000 characters, as a level's trace is long.
    for (const char* expected : {R"("ev":"buy")", R"("ev":"move","towers":[[3,1]])", R"("state":"Play")",
                                 R"("ev":"spawn")", R"("towers":[{"cell":[3,1])"}) {
        EXPECT_NE(first.Output.find(expected), std::string::npos) << expected << "\n"
                                                                  << first.Output.substr(0, 2000);
    }
}

TEST_F(HeadlessRunnerTest, FreshInstallPlaysLevelOneThroughTheInterfaceUpgradesAndStartsLevelTwo) {
    // Clicks on the real buttons and drags between cells: the tutorial's merge, the win, the menu,
    // a damage upgrade bought at exactly its price, and level 2.
    const std::string scenario = std::string(CELLKEEP_TEST_DATA) + "/scenarios/first_level.json";
    RunResult r = RunCellkeep("--headless --scenario " + scenario + " --trace -");
    ASSERT_EQ(r.Status, 0) << r.Output;
    const std::vector<std::string> inOrder = {
        R"("ev":"merge","template":"towers/red_2")",
        R"("state":"Play")",
        R"("name":"level_finish","params":{"level_number":1,"result":"win")",
        R"("ev":"store","key":"level","value":2)",
        R"("ev":"scene","name":"MainMenu_scene")",
        R"("ev":"store","key":"upgrade_damage","value":1)",
        R"("name":"level-2","scene":"Beach_1_scene","state":"Init")",
    };
    // Each search starts where the previous text was found, so an event that occurs only before
    // its predecessor counts as missing. It may start on the match itself because no two expected
    // texts are alike.
    size_t at = 0;
    for (const auto& expected : inOrder) {
        const size_t found = r.Output.find(expected, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << expected;
        at = found;
    }
}

TEST_F(HeadlessRunnerTest, CheckDataPassesTheShippedContentAndNamesEachBrokenExpectation) {
    // The unspoiled assets are the baseline: with no problem reported here, the problems in the
    // second run come from the overlay.
    RunResult shipped = RunCellkeep("--check-data");
    EXPECT_EQ(shipped.Status, 0) << shipped.Output;
    EXPECT_NE(shipped.Output.find("0 problems"), std::string::npos) << shipped.Output;

    // A broken first level: an empty wave, a road that stops short of the player's base, and a level
    // list whose forest location names a missing scene.
    cellkeep::test::TestAssets overlay;
    // The road covers rows 0 and 1 of column 2 while the player's base is at row 10, so rows 2 to
    // 9 are missing. The only wave part has a UnitCount of 0, which makes the wave empty.
    overlay.Write("data/levels/level_01.json", R"({"type": "LevelData", "Number": 1, "GridX": 6, "GridY": 10,
        "EnemyBase": [2, -1], "PlayerBase": [2, 10], "RoadGame": [{"X": 2, "Y": 0}, {"X": 2, "Y": 1}],
        "Waves": [{"WaveParts": [{"UnitTemplate": {"template": "enemies/basic"}, "UnitCount": 0}]}]})");
    overlay.Write("data/levels.json", R"({"type": "LevelsManager", "ChangeLocationLevels": 3,
        "Levels": [{"asset": "data/levels/level_01"}, {"asset": "data/levels/level_02"}, {"asset": "data/levels/level_03"},
                   {"asset": "data/levels/level_02"}],
        "Locations": [{"Style": "Beach", "Variants": ["Beach_1_scene"]}, {"Style": "Forest", "Variants": ["Nowhere_scene"]}]})");
    RunResult broken = RunCellkeep("--check-data --assets " + overlay.Folder().string());
    EXPECT_EQ(broken.Status, 2) << broken.Output;
    for (const char* expected : {"level_01.json: Waves[0]: spawns no enemy",
                                 "level_01.json: RoadGame: enemies cannot walk from EnemyBase to PlayerBase",
                                 "data/levels.json: Locations[1].Variants: no scene 'Nowhere_scene'"}) {
        EXPECT_NE(broken.Output.find(expected), std::string::npos) << expected << "\n" << broken.Output;
    }
}

TEST_F(HeadlessRunnerTest, CheckDataNamesAnEnemyATowerCannotReach) {
    // The swarm's collider ends at the height of the slow ray (a tower stands 0.7 above its cell); a
    // red tower's range does not reach down to the road; a green tower's projectile never flies.
    cellkeep::test::TestAssets overlay;
    // The swarm builds on the base enemy: its own overrides set the collider.
    cellkeep::platform::Json swarm =
        cellkeep::platform::Json::parse(ShippedFile("templates/enemies/swarm.json"));
    auto& collider = swarm["overrides"][""]["components"]["CapsuleCollider"];
    // Centre 0.35 with half of height 0.7 on either side spans 0 to 0.7, so the top only just
    // comes level with the ray and must still count as out of reach.
    collider["Height"] = 0.7;
    collider["Center"] = {0, 0.35, 0};
    overlay.Write("templates/enemies/swarm.json", swarm.dump());
    std::string red = ShippedFile("templates/towers/red_1.json");
    const size_t radius = red.find(R"("radius": )");
    ASSERT_NE(radius, std::string::npos);
    // Replaces the key together with its value, up to the comma, line end or brace that closes it,
    // so a value of any length fits and the rest of the file stays as shipped.
    red.replace(radius, red.find_first_of(",\n}", radius) - radius, R"("radius": 0.5)");
    overlay.Write("templates/towers/red_1.json", red);
    std::string bullet = ShippedFile("templates/projectiles/green_bullet_1.json");
    const size_t speed = bullet.find(R"("moveSpeed": )");
    ASSERT_NE(speed, std::string::npos);
    // 13 is the length of the searched key text with its quotes, colon and space, so the search
    // for the end begins at the value.
    bullet.replace(speed, bullet.find_first_of(",\n}", speed + 13) - speed, R"("moveSpeed": 0)");
    overlay.Write("templates/projectiles/green_bullet_1.json", bullet);
    RunResult broken = RunCellkeep("--check-data --assets " + overlay.Folder().string());
    EXPECT_EQ(broken.Status, 2) << broken.Output;
    // The third fault lies in the projectile's file, but the message must name the tower that
    // fires it, green_1.json.
    for (const char* expected :
         {"templates/enemies/swarm.json: collider spans 0 to 0.7 above the road, but the slow ray of a tower "
          "in",
          "templates/towers/red_1.json: Tower.radius 0.5 does not reach the road 0.7 below a tower in",
          "templates/towers/green_1.json: GunTower.bullet: its projectile never arrives (moveSpeed 0"}) {
        EXPECT_NE(broken.Output.find(expected), std::string::npos) << expected << "\n" << broken.Output;
    }
    // (Whether the short red range also takes what the shop's cells see below the campaign's mean
    // depends on the roads: DataCheckShopTest checks that rule.)
    EXPECT_EQ(Count(broken.Output, "templates/"), 3u) << broken.Output;
}

TEST_F(HeadlessRunnerTest, CheckDataNamesAWideRoadAFewBaseEnemiesAndAPartThatIsNoEnemy) {
    // The road connects the bases but widens into a 2 x 2 patch at rows 4 and 5; one base enemy among
    // four; a wave of towers.
    cellkeep::test::TestAssets overlay;
    // Cell (2, 4) touches (2, 3), (3, 4) and (2, 5), hence three neighbours. The waves hold 1 + 2
    // + 1 = 4 units, one of them the base enemy: exactly a quarter, which is still too few. (2, 9)
    // is listed twice, and (7, 3) lies outside the six columns.
    overlay.Write("data/levels/level_02.json", R"({"type": "LevelData", "Number": 2, "GridX": 6, "GridY": 10,
        "EnemyBase": [2, -1], "PlayerBase": [2, 10], "baseUnitTemplate": {"template": "enemies/basic"},
        "RoadGame": [{"X": 2, "Y": 0}, {"X": 2, "Y": 1}, {"X": 2, "Y": 2}, {"X": 2, "Y": 3}, {"X": 2, "Y": 4},
                     {"X": 3, "Y": 4}, {"X": 3, "Y": 5}, {"X": 2, "Y": 5}, {"X": 2, "Y": 6}, {"X": 2, "Y": 7},
                     {"X": 2, "Y": 8}, {"X": 2, "Y": 9}, {"X": 2, "Y": 9}, {"X": 7, "Y": 3}],
        "Waves": [{"WaveParts": [{"UnitTemplate": {"template": "enemies/basic"}, "UnitCount": 1},
                                 {"UnitTemplate": {"template": "enemies/fast"}, "UnitCount": 2}]},
                  {"WaveParts": [{"UnitTemplate": {"template": "towers/red_1"}, "UnitCount": 1}]}]})");
    RunResult broken = RunCellkeep("--check-data --assets " + overlay.Folder().string());
    EXPECT_EQ(broken.Status, 2) << broken.Output;
    for (const char* expected :
         {"level_02.json: RoadGame: cell (2, 4) has 3 road or base neighbours, not 2",
          "level_02.json: baseUnitTemplate: base enemies 1 of 4, not more than a quarter",
          "level_02.json: Waves[1].WaveParts[0].UnitTemplate: 'towers/red_1' has no EnemyUnit"}) {
        EXPECT_NE(broken.Output.find(expected), std::string::npos) << expected << "\n" << broken.Output;
    }
    // The repeated and the off-board entries are harmless: no other road line.
    EXPECT_EQ(broken.Output.find("RoadGame: cell (2, 9)"), std::string::npos) << broken.Output;
    // Column 2 is road from row 0 to row 9, so the bases stay connected whatever the patch and the
    // stray cell add.
    EXPECT_EQ(broken.Output.find("RoadGame: enemies cannot walk"), std::string::npos) << broken.Output;
    // Only these three about this file (a shipped level may still find this road too like its own).
    EXPECT_EQ(Count(broken.Output, "level_02.json: "), 3u) << broken.Output;
}

TEST_F(HeadlessRunnerTest, CheckDataNamesALevelWhoseRoadIsAnotherOnesMirroredOrTurned) {
    // Level 2 becomes level 3 mirrored left to right, level 4 level 3 turned half round (bases too).
    using cellkeep::platform::Json;
    const Json three = Json::parse(ShippedFile("data/levels/level_03.json"));
    // Builds level 3's file under another number. X becomes 5 - X across six columns and, when
    // turned, Y becomes 9 - Y over ten rows: cell (2, 0) goes to (3, 0) mirrored and to (3, 9)
    // turned. It works on a copy, so the second call starts from level 3 again.
    auto remade = [&](int number, bool turn) {
        Json level = three;
        level["Number"] = number;
        auto map = [&](Json& cell, const char* x, const char* y) {
            cell[x] = 5 - cell[x].get<int>();
            if (turn) {
                cell[y] = 9 - cell[y].get<int>();
            }
        };
        for (Json& c : level["RoadGame"]) {
            map(c, "X", "Y");
        }
        // Bases are stored as arrays and road cells as objects with X and Y, so map cannot serve
        // here. The same formula suits a base outside the board: row -1 becomes 10.
        for (const char* base : {"EnemyBase", "PlayerBase"}) {
            level[base][0] = 5 - level[base][0].get<int>();
            if (turn) {
                level[base][1] = 9 - level[base][1].get<int>();
            }
        }
        return level.dump();
    };
    cellkeep::test::TestAssets overlay;
    overlay.Write("data/levels/level_02.json", remade(2, false));
    overlay.Write("data/levels/level_04.json", remade(4, true));
    RunResult broken = RunCellkeep("--check-data --assets " + overlay.Folder().string());
    EXPECT_EQ(broken.Status, 2) << broken.Output;
    // Level 4 is level 3 turned and level 2 is level 3 mirrored left to right, so between levels 4
    // and 2 only a top to bottom flip remains: (3, 9) against (3, 0). Each line is reported on the
    // higher-numbered level of the pair.
    for (const char* expected :
         {"level_03.json: RoadGame: shares 100 % of its road cells with level 2's (mirrored left to right); "
          "at "
          "most 60 %",
          "level_04.json: RoadGame: shares 100 % of its road cells with level 2's (mirrored top to bottom)",
          "level_04.json: RoadGame: shares 100 % of its road cells with level 3's (turned half round)"}) {
        EXPECT_NE(broken.Output.find(expected), std::string::npos) << expected << "\n" << broken.Output;
    }
}

TEST_F(HeadlessRunnerTest, CheckDataNamesATowerInTheWrongTierListAndAMissingTutorialLevel) {
    cellkeep::test::TestAssets overlay;
    // One fault per message: a fourth tier where at most 3 is allowed, a tier 2 tower in the first
    // list, and an enemy template in the second.
    overlay.Write("data/towers.json", R"({"type": "TowersManager", "maxTier": 4,
        "tutorialTowers": [{"template": "towers/red_1"}],
        "tier1Tower": [{"template": "towers/red_1"}, {"template": "towers/red_2"}],
        "tier2Tower": [{"template": "towers/red_2"}, {"template": "enemies/basic"}],
        "tier3Tower": [{"template": "towers/red_3"}]})");
    overlay.Write("data/levels.json", R"({"type": "LevelsManager", "ChangeLocationLevels": 3,
        "Levels": [{"asset": "data/levels/level_02"}],
        "Locations": [{"Style": "Beach", "Variants": ["Beach_1_scene", "Beach_2_scene"]}]})");
    RunResult broken = RunCellkeep("--check-data --assets " + overlay.Folder().string());
    EXPECT_EQ(broken.Status, 2) << broken.Output;
    for (const char* expected :
         {"data/towers.json: tier1Tower[1]: a tier 2 tower in the tier 1 list",
          "data/towers.json: tier2Tower[1]: not a tower template with a TowerData",
          "data/towers.json: maxTier: expected 1 to 3", "data/levels.json: Levels: no level with Number 1"}) {
        EXPECT_NE(broken.Output.find(expected), std::string::npos) << expected << "\n" << broken.Output;
    }
    // The lines name the overlay's files, which hold the faults.
    for (const char* file : {"data/towers.json: maxTier", "data/levels.json: Levels"}) {
        // The joined text is not a real path: the message part simply follows the folder, which
        // gives the full file name as the output prints it.
        const std::string expected = (overlay.Folder() / file).string();
        EXPECT_NE(broken.Output.find(expected), std::string::npos) << expected << "\n" << broken.Output;
    }
}

} // namespace
