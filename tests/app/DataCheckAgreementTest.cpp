// The data check and the game refuse the same files, with the same line: each bad overlay below is
// one problem for the check, at the file and the JSON path that hold the fault, and the same line is
// the game's one message when it plays.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/RunBinary.h"
#include "support/ShippedText.h"
#include "support/TestAssets.h"

using cellkeep::test::Count;
using cellkeep::test::RunCellkeep;
using cellkeep::test::RunResult;
using cellkeep::test::ShippedTextWith;
using cellkeep::test::TestAssets;

namespace {

// Each case runs the binary twice over one overlay, first as the check and then as a headless
// game, and holds both outputs against the same expected line. The line counts matter as much as
// the text: a fault that set off a second message would fail the case.
TEST(DataCheckAgreement, TheCheckAndTheGameGiveTheSameOneLine) {
    // The settings cases replace the whole file, so each carries this sound layer list and the
    // start scene is the only thing wrong, or the extra key.
    const std::string layers = R"("layers": ["Default", "Unit", "Tower", "Cell", "DragSurface", "UI"])";
    struct Case {
        std::string Name;
        std::string File; // relative to the overlay
        std::string Text;
        int Level;           // the level the game starts at; 0 for the start scene
        std::string Message; // after the overlay's file name
    };
    // A message is matched as the beginning of a line, so it may stop before the real one ends.
    // Values are chosen to be readable but out of range: 1e308 still fits a double and is printed
    // back as 1e+308, and 4000000000 is a whole number above 2147483647.
    const std::vector<Case> cases = {
        {"misspelt start scene key", "settings.json", "{\"startscene\": \"MainMenu_scene\", " + layers + "}",
         0, "settings.json: startscene: unknown key 'startscene' (expected startScene, levelList, layers)"},
        {"start scene that is not there", "settings.json", "{\"startScene\": \"Nope_scene\", " + layers + "}",
         0, "settings.json: startScene: no scene 'Nope_scene'"},
        {"start scene as a number", "settings.json", "{\"startScene\": 3, " + layers + "}", 0,
         "settings.json: startScene: expected the name of the first scene, found 3"},
        {"unknown settings key", "settings.json",
         "{\"startScene\": \"MainMenu_scene\", \"volume\": 3, " + layers + "}", 0,
         "settings.json: volume: unknown key 'volume'"},
        {"negative health", "data/enemies/fast.json", R"({"type": "UnitStats", "Speed": 2.6, "Hp": -5})", 2,
         "data/enemies/fast.json: Hp: expected a number from 1 to 1000000, found -5"},
        {"negative luck", "data/level_store.json",
         ShippedTextWith("data/level_store.json", "\"basePercentLuck\": 0.1", "\"basePercentLuck\": -3"), 1,
         "data/level_store.json: basePercentLuck: expected a number from 0 to 1, found -3"},
        {"misspelt stats field", "data/enemies/basic.json", R"({"type":"UnitStats","Sped":1.5,"Hp":30})", 1,
         "data/enemies/basic.json: Sped: unknown field 'Sped' of UnitStats"},
        {"speed beyond any road", "data/enemies/basic.json", R"({"type":"UnitStats","Speed":1e308,"Hp":30})",
         1, "data/enemies/basic.json: Speed: expected a number from 0 to 100, found 1e+308"},
        {"base cell beyond the board's numbers", "data/levels/level_01.json",
         ShippedTextWith("data/levels/level_01.json", "\"PlayerBase\": [\n    1,",
                         "\"PlayerBase\": [\n    4000000000,"),
         1,
         "data/levels/level_01.json: PlayerBase: expected whole numbers [x, y] from -2147483648 to "
         "2147483647"},
        {"level change count beyond the bound", "data/levels.json",
         ShippedTextWith("data/levels.json", "\"ChangeLocationLevels\": 3",
                         "\"ChangeLocationLevels\": 1e308"),
         1, "data/levels.json: ChangeLocationLevels: expected a number from 1 to 1000, found 1e+308"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestAssets overlay;
        overlay.Write(c.File, c.Text);
        const std::string folder = overlay.Folder().string();
        // For an overlay folder F the negative health case expects F/data/enemies/fast.json: Hp:
        // and so on, which shows that the overlay's copy is blamed.
        const std::string line = folder + "/" + c.Message;
        RunResult check = RunCellkeep("--check-data --assets " + folder);
        EXPECT_EQ(check.Status, 2) << check.Output;
        // Two line ends are the problem itself and the closing count, so nothing else may be
        // printed.
        EXPECT_EQ(Count(check.Output, "\n"), 2u) << check.Output;
        // Position 0 means the output opens with the line; finding it further down is not enough.
        EXPECT_EQ(check.Output.find(line), 0u) << line << "\n" << check.Output;
        EXPECT_NE(check.Output.find("\n1 problem\n"), std::string::npos) << check.Output;

        std::string play = "--headless --frames 1 --assets " + folder;
        // The scenario is written only after the check has run, so the check sees the faulty file
        // alone. Level 0 leaves the scenario out and the game opens its start scene.
        if (c.Level > 0) {
            overlay.Write("start.json", "{\"start\": {\"level\": " + std::to_string(c.Level) + "}}");
            play += " --scenario " + folder + "/start.json";
        }
        RunResult game = RunCellkeep(play);
        EXPECT_EQ(game.Status, 2) << game.Output;
        // The game prints no closing count, hence one line end here against two for the check.
        EXPECT_EQ(Count(game.Output, "\n"), 1u) << game.Output;
        // The game puts its own name in front; the rest must match the check's line.
        EXPECT_EQ(game.Output.find("cellkeep: " + line), 0u) << line << "\n" << game.Output;
    }
}

} // namespace
