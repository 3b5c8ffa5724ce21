// Broken and hostile data files and scenarios: every one ends with exit status 2 and one message that
// names the file and the JSON path, never with a crash, a hang or a runaway allocation.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/RunBinary.h"
#include "support/TestAssets.h"

using cellkeep::test::RunCellkeep;
using cellkeep::test::RunResult;

namespace {

// Yields an empty string when the file cannot be opened; FirstLevelWith then reports a failure
// because the text it looks for is absent.
std::string ShippedFile(const std::string& relativePath) {
    std::ifstream in(std::string(CELLKEEP_SOURCE_ASSETS) + "/" + relativePath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The shipped first level with one text replaced (the first occurrence).
std::string FirstLevelWith(const std::string& from, const std::string& to) {
    std::string text = ShippedFile("data/levels/level_01.json");
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // On a miss the level comes back unchanged and the test goes on with a failure recorded.
    // GoogleTest's ASSERT macros return without a value, so they cannot be used in a function that
    // returns a string.
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Repeats the opening text depth times, then the inner text, then the closing text as often: "[",
// "", "]" and 3 give "[[[]]]". The result stays balanced, so the only thing wrong with it is its
// depth.
std::string Nested(const std::string& open, const std::string& inner, const std::string& close, int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += open;
    }
    text += inner;
    for (int i = 0; i < depth; ++i) {
        text += close;
    }
    return text;
}

// One bad file and the command that meets it. The run must print every entry of Messages, in any
// order.
struct Case {
    std::string Name;
    std::string File; // written into the test folder
    std::string Text;
    std::string Arguments; // {dir} is the test folder
    std::vector<std::string> Messages;
};

class HostileDataTest : public ::testing::Test {
protected:
    cellkeep::test::TestAssets files;

    // Writes the case's file, runs the binary on it and checks status and messages. The file stays
    // in the fixture's folder afterwards, so a caller that runs several cases has to remove it in
    // between.
    void Expect(const Case& c) {
        SCOPED_TRACE(c.Name);
        files.Write(c.File, c.Text);
        std::string arguments = c.Arguments;
        // Replaces one placeholder per round until none is left, since a command line may hold
        // several, as PLAY_LEVEL does. The 5 is the length of "{dir}".
        for (std::size_t at; (at = arguments.find("{dir}")) != std::string::npos;) {
            arguments.replace(at, 5, files.Folder().string());
        }
        // With leak detection off, a leak report from a sanitizer build cannot alter the exit
        // status or the output under test.
        RunResult r = RunCellkeep(arguments, "ASAN_OPTIONS=detect_leaks=0");
        EXPECT_EQ(r.Status, 2) << r.Output.substr(0, 2000);
        for (const std::string& message : c.Messages) {
            EXPECT_NE(r.Output.find(message), std::string::npos) << message << "\n"
                                                                 << r.Output.substr(0, 2000);
        }
    }
};

// The same relative path as the shipped level, so a file written there takes its place when the
// test folder is given as --assets.
const std::string LEVEL = "data/levels/level_01.json";
// Needs start.json in the test folder, which the test writes before its first case.
const std::string PLAY_LEVEL = "--headless --assets {dir} --scenario {dir}/start.json";
const std::string CHECK = "--check-data --assets {dir}";

TEST_F(HostileDataTest, EachBadInputExitsTwoNamingTheFileAndThePath) {
    // No case uses this name for its own file, so it survives the removal after each case and
    // serves all of those that play the level.
    files.Write("start.json", R"({"start": {"level": 1}, "steps": [{"wait": 1}]})");
    // 1e400 does not fit a double and fails while the number is parsed, whereas 1e300 and 1e308 do
    // fit and must be caught by the range of the field or the type of the argument; hence the
    // different messages. The Delay of 1e308 goes through both the game and the data check, which
    // must refuse it with the same words.
    const std::vector<Case> cases = {
        {"number beyond double range in a scenario",
         "s.json",
         R"({"steps": [{"wait": 1e400}]})",
         "--headless --scenario {dir}/s.json",
         {"s.json: steps[0].wait: number overflow parsing '1e400'"}},
        {"wait that would never end",
         "s.json",
         R"({"steps": [{"wait": 1e300}]})",
         "--headless --scenario {dir}/s.json",
         {"s.json: steps[0].wait: expected seconds from 0 to 86400"}},
        {"call argument of the wrong type",
         "s.json",
         R"({"start": {"scene": "MainMenu_scene"}, "steps": [
             {"wait": 0.1}, {"call": "SettingsController.OnChangeSound", "args": ["loud"]}]})",
         "--headless --scenario {dir}/s.json",
         {"s.json: steps[1].args[0]: expected true or false, found \"loud\""}},
        {"call argument beyond the range of its type",
         "s.json",
         R"({"start": {"scene": "MainMenu_scene"}, "steps": [
             {"call": "SettingsController.OnChangeSound", "args": [1e300]}]})",
         "--headless --scenario {dir}/s.json",
         {"s.json: steps[0].args[0]: expected true or false"}},
        {"deeply nested scenario",
         "s.json",
         Nested("[", "", "]", 100000),
         "--headless --scenario {dir}/s.json",
         {"s.json: ", "nested deeper than 128 arrays and objects"}},
        {"number beyond double range in an asset",
         LEVEL,
         FirstLevelWith("\"Delay\": 2.0", "\"Delay\": 1e400"),
         PLAY_LEVEL,
         {"level_01.json: Waves[0].WaveParts[0].Delay: number overflow parsing '1e400'"}},
        {"deeply nested scene children",
         "scenes/Deep_scene.json",
         "{\"objects\": [" + Nested(R"({"name": "n", "children": [)", "", "]}", 50000) + "]}",
         "--headless --assets {dir} --scene Deep_scene",
         {"Deep_scene.json: objects[0].children[0]", "nested deeper"}},
        {"board too large for the game",
         LEVEL,
         FirstLevelWith("\"GridX\": 6", "\"GridX\": 100000"),
         PLAY_LEVEL,
         {"level_01.json: GridX: expected a number from 1 to 64, found 100000"}},
        {"board too large, data check",
         LEVEL,
         FirstLevelWith("\"GridY\": 10", "\"GridY\": 100000"),
         CHECK,
         {"level_01.json: GridY: expected a number from 1 to 64, found 100000"}},
        {"delay beyond what a level can wait",
         LEVEL,
         FirstLevelWith("\"Delay\": 2.0", "\"Delay\": 1e308"),
         PLAY_LEVEL,
         {"level_01.json: Waves[0].WaveParts[0].Delay: expected a number from 0 to 3600"}},
        {"delay beyond what a level can wait, data check",
         LEVEL,
         FirstLevelWith("\"Delay\": 2.0", "\"Delay\": 1e308"),
         CHECK,
         {"level_01.json: Waves[0].WaveParts[0].Delay: expected a number from 0 to 3600"}},
        {"negative enemy count, data check",
         LEVEL,
         FirstLevelWith("\"UnitCount\": 3", "\"UnitCount\": -5"),
         CHECK,
         {"level_01.json: Waves[0].WaveParts[0].UnitCount: expected a number from 0 to 10000, found -5"}},
        {"huge enemy count",
         LEVEL,
         FirstLevelWith("\"UnitCount\": 3", "\"UnitCount\": 2147483647"),
         PLAY_LEVEL,
         {"level_01.json: Waves[0].WaveParts[0].UnitCount: expected a number from 0 to 10000"}},
    };
    for (const Case& c : cases) {
        Expect(c);
        // A broken level or scene left behind would be in the overlay of the next case too, and
        // its error could hide the one expected there.
        std::filesystem::remove(files.Folder() / c.File);
    }
}

} // namespace

TEST_F(HostileDataTest, LevelSceneThatFailsToLoadInPlayEndsTheRunWithItsError) {
    // Both beach scenes are broken, so the run fails whichever of the two the level uses. The menu
    // stays as shipped: the error has to arise in the middle of the run, after the click on the
    // play button.
    for (const char* scene : {"scenes/Beach_1_scene.json", "scenes/Beach_2_scene.json"}) {
        files.Write(scene,
                    R"({"objects": [{"name": "Broken", "components": [{"type": "NoSuchComponent"}]}]})");
    }
    files.Write("menu.json", R"({"start": {"scene": "MainMenu_scene"}, "steps": [
        {"wait": 0.5}, {"click": "Canvas/PlayButton"}, {"wait": 3}, {"click": "LevelInterface/Game/BuyButton"}]})");
    RunResult r = RunCellkeep("--headless --assets " + files.Folder().string() + " --scenario " +
                              (files.Folder() / "menu.json").string());
    EXPECT_EQ(r.Status, 2) << r.Output;
    EXPECT_NE(r.Output.find("Beach_"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("NoSuchComponent"), std::string::npos) << r.Output;
    // If the load error were swallowed, the click on the level's buy button would fail instead,
    // for want of that button. This tells the two endings apart.
    EXPECT_EQ(r.Output.find("no object"), std::string::npos) << "not a missing button: " << r.Output;
}

TEST_F(HostileDataTest, DataCheckMeasuresTheWholeLevelWithoutOverflow) {
    // Each part within its bounds, the level beyond what it can hold: 12 parts of 10000 enemies, and
    // 10000 enemies 3600 s apart.
    std::string part = R"({"UnitTemplate": {"template": "enemies/basic"}, "UnitCount": 10000, "Delay": 0.1,
        "DelayForNextPart": 0})";
    // The loop starts at 1 because the first part is already in place, which makes twelve parts
    // joined by commas with none at the end.
    std::string parts = part;
    for (int i = 1; i < 12; ++i) {
        parts += "," + part;
    }
    // The shipped part grows from 3 to 10000 enemies, and the next line sets them 3600 s apart.
    // Both values are the largest their fields accept, so only the totals can be at fault.
    std::string level = FirstLevelWith("\"UnitCount\": 3", "\"UnitCount\": 10000");
    level = level.replace(level.find("\"Delay\": 2.0"), 12, "\"Delay\": 3600");
    const std::string waves = "\"Waves\": [";
    // The new wave goes in directly after the opening bracket and ends with a comma, which is
    // valid because the shipped level's own waves follow it.
    level.insert(level.find(waves) + waves.size(), "{\"WaveParts\": [" + parts + "]},");
    files.Write(LEVEL, level);
    RunResult r = RunCellkeep("--check-data --assets " + files.Folder().string());
    EXPECT_EQ(r.Status, 2) << r.Output;
    // The added wave brings 12 x 10000 = 120000 enemies and the enlarged part 10000, so the rest
    // of the level accounts for 4. The time is 10000 x 3600 s plus 120000 x 0.1 s, or 36012000 s,
    // before the remaining waves; only the leading digits are matched, so their share does not
    // matter.
    for (const char* message : {"level_01.json: Waves: 130004 enemies in all, more than the 100000",
                                "level_01.json: Waves: the waves take 36012", "seconds to spawn"}) {
        EXPECT_NE(r.Output.find(message), std::string::npos) << message << "\n" << r.Output;
    }
}

namespace {

// Hostile inputs that once crashed, hung or ran out of memory: each ends within a minute (the runs
// are killed after that) with exit status 2 and one line, the data check with one problem.
class BoundedHostileInputTest : public HostileDataTest {
protected:
    // Files is a list of (relative path, text); a text starting with "->" makes a link to that file
    // of the folder instead.
    struct Hostile {
        std::string Name;
        std::vector<std::pair<std::string, std::string>> Files;
        std::string Arguments; // {dir} is the test folder
        std::string Message;
    };

    // Builds a folder of its own for each case instead of using the fixture's, so nothing has to
    // be removed between cases and no case sees the files of another.
    void ExpectBounded(const Hostile& c) {
        SCOPED_TRACE(c.Name);
        cellkeep::test::TestAssets folder;
        for (const auto& [path, text] : c.Files) {
            // rfind with position 0 can match only at the start, so this asks whether the text
            // begins with the arrow.
            if (text.rfind("->", 0) == 0) {
                // create_symlink does not make missing parent folders, so they are created first.
                std::filesystem::create_directories((folder.Folder() / path).parent_path());
                std::filesystem::create_symlink(folder.Folder() / text.substr(2), folder.Folder() / path);
            } else {
                folder.Write(path, text);
            }
        }
        std::string arguments = c.Arguments;
        for (std::size_t at; (at = arguments.find("{dir}")) != std::string::npos;) {
            arguments.replace(at, 5, folder.Folder().string());
        }
        // timeout kills a run that is still going after 60 seconds. It then ends with a status
        // other than 2, so a hang shows up as a failed check and does not block the test.
        RunResult r = RunCellkeep(arguments, "ASAN_OPTIONS=detect_leaks=0 timeout -s KILL 60");
        EXPECT_EQ(r.Status, 2) << r.Output.substr(0, 2000);
        const bool check = arguments.find("--check-data") != std::string::npos;
        // The data check prints the problem and then the count, two lines in all; any other run
        // prints its one message. Counting line ends catches both a second error and a flood of
        // them.
        EXPECT_EQ(cellkeep::test::Count(r.Output, "\n"), check ? 2u : 1u) << r.Output.substr(0, 2000);
        if (check) {
            // The leading line end ties the count to a line of its own that follows the message.
            EXPECT_NE(r.Output.find("\n1 problem\n"), std::string::npos) << r.Output.substr(0, 2000);
        }
        EXPECT_NE(r.Output.find(c.Message), std::string::npos) << c.Message << "\n"
                                                               << r.Output.substr(0, 2000);
    }
};

// Makes length files in which each names the next as its base and the last is an empty object.
// With prefix "chain_" and length 3, chain_0 builds on chain_1, which builds on chain_2. There is
// no loop and no missing file, so only the length of the chain can be refused.
std::vector<std::pair<std::string, std::string>> Chain(const std::string& folder, const std::string& prefix,
                                                       int length) {
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < length; ++i) {
        const std::string next = prefix + std::to_string(i + 1);
        files.emplace_back(folder + "/" + prefix + std::to_string(i) + ".json",
                           i + 1 < length ? "{\"base\": \"" + next + "\"}" : "{}");
    }
    return files;
}

TEST_F(BoundedHostileInputTest, EachEndsWithOneLineInBoundedTime) {
    // The recording cases begin with these two members and differ only in the field under test.
    const std::string recording = R"("trace": [], "final": {}, )";
    std::string levels = R"({"type": "LevelsManager", "ChangeLocationLevels": 3, "Levels": [)";
    // Every entry names the same level, so 10000 entries need no further files. The comma goes
    // before each entry but the first.
    for (int i = 0; i < 10000; ++i) {
        levels += std::string(i ? "," : "") + R"({"asset": "data/levels/level_01"})";
    }
    levels += "]}";
    // 20 << 20 is 20971520 characters; the 43 around them in the template give the 20971563 bytes
    // of the expected message.
    const std::string huge(20 << 20, 'x');
    // 1048576 characters exceed the 65536 allowed for one text but stay far below the file limit
    // of 16777216 bytes, so the text limit is the one that answers. The expected columns, 41 and
    // 25, are where the opening quote of the text stands.
    const std::string longText(1 << 20, 'x');
    // Some limits show only in combination: a wait of 86400 s is allowed and so is a dt of 0.001,
    // but together they need 86400000 frames, more than the 5184000 a run may have. The tiny frame
    // times are valid doubles above zero, so a test for a positive number would let them through.
    // The 2000 scenes are refused at s_0 by the data check, but at s_32 when played, the 33rd file
    // in the chain.
    const std::vector<Hostile> cases = {
        {"misspelt field in the most-used enemy's stats",
         {{"data/enemies/basic.json", R"({"type":"UnitStats","Sped":1.5,"Hp":30})"}},
         "--check-data --assets {dir}",
         "data/enemies/basic.json: Sped: unknown field 'Sped' of UnitStats"},
        {"health as text",
         {{"data/enemies/basic.json", R"({"type":"UnitStats","Speed":1.5,"Hp":"30"})"}},
         "--check-data --assets {dir}",
         "data/enemies/basic.json: Hp: expected a number"},
        {"misspelt field in the enemy template",
         {{"templates/enemies/basic.json", R"({"base": "enemies/bases/enemy", "nmae": "Enemy_basic"})"}},
         "--check-data --assets {dir}",
         "templates/enemies/basic.json: nmae"},
        {"stats that are not UTF-8",
         {{"data/enemies/basic.json", "{\"type\":\"UnitStats\",\"Speed\":1.5,\"Hp\":30,\"x\":\"\xff\xfe\"}"}},
         "--check-data --assets {dir}",
         "data/enemies/basic.json: "},
        {"a link to a level in place of the stats",
         {{"data/levels/level_01.json", ShippedFile("data/levels/level_01.json")},
          {"data/enemies/basic.json", "->data/levels/level_01.json"}},
         "--check-data --assets {dir}",
         "is a LevelData, expected a UnitStats"},
        {"frames without end in a scenario",
         {{"s.json", R"({"steps": [{"frames": 1000000000000}]})"}},
         "--headless --scenario {dir}/s.json",
         "s.json: steps[0].frames: expected a number of frames from 0 to 5184000"},
        {"2^63 frames in a recording",
         {{"r.json", "{" + recording + R"("steps": [{"frames": 9223372036854775808}]})"}},
         "--headless --replay-check {dir}/r.json",
         "r.json: steps[0].frames: expected a number of frames from 0 to 5184000"},
        {"frames without end on the command line",
         {},
         "--headless --frames 99999999999999",
         "--frames needs a whole number from 0 to 5184000"},
        {"the smallest double as the frame time of a scenario",
         {{"s.json", R"({"dt": 5e-324, "steps": [{"wait": 1}]})"}},
         "--headless --scenario {dir}/s.json",
         "s.json: dt: expected a frame time in seconds from 0.0001 to 1, found 5e-324"},
        {"a tiny frame time in a recording",
         {{"r.json", "{" + recording + R"("dt": 1e-300, "steps": [{"wait": 1}]})"}},
         "--headless --replay-check {dir}/r.json",
         "r.json: dt: expected a frame time in seconds from 0.0001 to 1"},
        {"a day's wait at a thousand frames a second",
         {{"s.json", R"({"dt": 0.001, "steps": [{"wait": 10}, {"wait": 86400}]})"}},
         "--headless --scenario {dir}/s.json",
         "s.json: steps[1]: the run would pass 5184000 frames"},
        {"a chain of 2000 templates", Chain("templates", "chain_", 2000), "--check-data --assets {dir}",
         "templates/chain_0.json: base: a chain of 2000 files building on one another, more than the 32"},
        {"a chain of 2000 scenes, checked", Chain("scenes", "s_", 2000), "--check-data --assets {dir}",
         "scenes/s_0.json: base: a chain of 2000 files building on one another"},
        {"a chain of 2000 scenes, played", Chain("scenes", "s_", 2000),
         "--headless --assets {dir} --scene s_0",
         "scenes/s_32.json: more than 32 files nested in one another"},
        {"a level list of 10000 levels",
         {{"data/levels.json", levels}},
         "--check-data --assets {dir}",
         "data/levels.json: Levels: 10000 levels, more than the 1000 a level list may hold"},
        {"a file of 20 MB in a template",
         {{"templates/enemies/basic.json", R"({"base": "enemies/bases/enemy", "name": ")" + huge + "\"}"}},
         "--check-data --assets {dir}",
         "templates/enemies/basic.json: a file of 20971563 bytes, more than the 16777216 a data file may "
         "hold"},
        {"a text of 1 MB in a template",
         {{"templates/enemies/basic.json",
           R"({"base": "enemies/bases/enemy", "name": ")" + longText + "\"}"}},
         "--check-data --assets {dir}",
         "templates/enemies/basic.json: name: a text of 1048576 bytes at line 1, column 41, longer than the "
         "65536 "
         "allowed"},
        {"a text of 1 MB in a scenario",
         {{"s.json", R"({"steps": [{"snapshot": ")" + longText + "\"}]}"}},
         "--headless --scenario {dir}/s.json",
         "s.json: steps[0].snapshot: a text of 1048576 bytes at line 1, column 25"},
        {"a scenario of 65 MB",
         {{"s.json", "{\"steps\": [" + std::string(65 << 20, ' ') + "]}"}},
         "--headless --scenario {dir}/s.json",
         "s.json: a file of 68157453 bytes, more than the 67108864 a scenario or recording may hold"},
    };
    for (const Hostile& c : cases) {
        ExpectBounded(c);
    }
}

} // namespace
