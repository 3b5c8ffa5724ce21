/*
 * Runs the game as a headless process with the autoplay bot and judges it by exit status and
 * printed output. Most tests build a command line, pass it to RunCellkeep, extract one JSON object
 * per played level with JsonLines and compare its fields. Scenario files and the redirected home
 * folder live in TestAssets folders. Status and line count are asserted before a line is indexed,
 * because indexing past the end of a vector is undefined. Several expectations rest on the game's
 * balance, so retuning levels or prices can change them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/RunBinary.h"
#include "support/TestAssets.h"

using cellkeep::test::RunCellkeep;
using cellkeep::test::RunResult;

namespace {

// Keeps the lines that begin with a brace and drops other output. A line that begins with one but
// is not valid JSON makes parse throw, which fails the calling test.
std::vector<nlohmann::ordered_json> JsonLines(const std::string& output) {
    std::vector<nlohmann::ordered_json> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '{') {
            lines.push_back(nlohmann::ordered_json::parse(line));
        }
    }
    return lines;
}

TEST(AutoplayTest, BadArgumentsAreRefusedWithOneLine) {
    cellkeep::test::TestAssets files;
    // A scenario with steps instead of store values, for the last case below.
    files.Write("steps.json", R"({"steps": [{"wait": 1}]})");
    const std::string steps = (files.Folder() / "steps.json").string();
    struct Case {
        std::string Arguments;
        std::string Message;
    };
    // Each message is a fragment expected somewhere in the output. The strategy cases cover an
    // unknown name, an unknown suffix, two upgrades and two speed factors; the level cases cover a
    // reversed range, a word, and a well-formed range beyond the end of the list.
    const std::vector<Case> cases = {
        {"--autoplay", "--autoplay runs with --headless"},
        {"--headless --autoplay --strategy clever",
         "no strategy 'clever' (there are: idle, buyer, naive, casual, good)"},
        {"--headless --autoplay --strategy naive+speed", "no strategy 'naive+speed'"},
        {"--headless --autoplay --strategy good+luck+income", "no strategy 'good+luck+income'"},
        {"--headless --autoplay --strategy good*2*2", "no strategy 'good*2*2'"},
        {"--headless --autoplay --levels 3-1", "--levels needs A-B"},
        {"--headless --autoplay --levels two", "--levels needs A-B or N"},
        {"--headless --autoplay --levels 9999-9999", "the level list has"},
        {"--headless --autoplay --scenario " + steps, "may give only store values"},
    };
    for (const auto& c : cases) {
        RunResult r = RunCellkeep(c.Arguments);
        // Expects exactly 2, not just any failure, so a crash with another status does not pass as
        // a refusal.
        EXPECT_EQ(r.Status, 2) << c.Arguments << "\n" << r.Output;
        EXPECT_NE(r.Output.find(c.Message), std::string::npos) << c.Arguments << "\n" << r.Output;
    }
}

// Every strategy plays from a fresh store through the menu; none writes a player's progress.
TEST(AutoplayTest, EachStrategyPrintsOneLinePerLevelAndLeavesTheSavedProgressAlone) {
    cellkeep::test::TestAssets home;
    // Both variables point into the same temporary folder, the data path as a subfolder of it, so
    // the single emptiness check at the end covers both places.
    const std::string environment =
        "HOME=" + home.Folder().string() + " XDG_DATA_HOME=" + (home.Folder() / "data").string();
    for (const char* strategy : {"idle", "buyer", "naive", "casual", "good"}) {
        RunResult r = RunCellkeep(
            "--headless --autoplay --strategy " + std::string(strategy) + " --levels 1-3", environment);
        // A failed ASSERT leaves the whole test, so the remaining strategies and the final folder
        // check do not run.
        ASSERT_EQ(r.Status, 0) << strategy << "\n" << r.Output;
        const auto lines = JsonLines(r.Output);
        ASSERT_EQ(lines.size(), 3u) << r.Output;
        for (size_t i = 0; i < lines.size(); ++i) {
            const auto& line = lines[i];
            // Levels count from 1 and the index from 0: the line at index 2 must report level 3.
            EXPECT_EQ(line["level"], int(i) + 1) << line;
            EXPECT_EQ(line["strategy"], strategy) << line;
            for (const char* key :
                 {"won", "health", "time", "towers_bought", "merges", "money", "upgrades"}) {
                EXPECT_TRUE(line.contains(key)) << key << " in " << line;
            }
            if (std::string(strategy) == "idle") {
                EXPECT_EQ(line["towers_bought"], 0) << line;
                EXPECT_EQ(line["merges"], 0) << line;
                // After the tutorial more enemies come than the player has hearts.
                if (i > 0) {
                    EXPECT_EQ(line["won"], false) << line;
                }
            } else {
                EXPECT_GE(line["towers_bought"].get<int>(), 1) << line;
            }
            // Together with the check above, this pins down the buyer: it buys at least one tower
            // in each level and merges none.
            if (std::string(strategy) == "buyer") {
                EXPECT_EQ(line["merges"], 0) << line;
            }
            EXPECT_GT(line["time"].get<double>(), 0) << line;
        }
        if (std::string(strategy) == "good") {
            // The tutorial level is won with every heart, and its reward buys the first damage level
            // in the menu before level 2.
            EXPECT_EQ(lines[0]["won"], true) << lines[0];
            EXPECT_EQ(lines[0]["health"], 5) << lines[0];
            EXPECT_EQ(lines[1]["upgrades"]["damage"], 1) << lines[1];
        }
    }
    // Checked once after the loop: the five runs share this folder, so a file left by any of them
    // would still be found.
    EXPECT_TRUE(std::filesystem::is_empty(home.Folder())) << "the bot wrote under HOME";
}

// A single number N stands for the range N-N: one line comes back, and level 1 is not played
// first.
TEST(AutoplayTest, OneLevelNumberPlaysThatLevelAlone) {
    RunResult r = RunCellkeep("--headless --autoplay --levels 2");
    ASSERT_EQ(r.Status, 0) << r.Output;
    const auto lines = JsonLines(r.Output);
    ASSERT_EQ(lines.size(), 1u) << r.Output;
    EXPECT_EQ(lines[0]["level"], 2);
}

TEST(AutoplayTest, AScenarioStoreStartsTheBotFromThatProgress) {
    // A player at level 4 with 250 stored money: the good strategy spends it in the menu first.
    cellkeep::test::TestAssets files;
    // The store gives only money and pass; the level comes from the --levels argument.
    files.Write("progress.json", R"({"store": {"money": 250, "level_loop": 1}})");
    RunResult r = RunCellkeep("--headless --autoplay --levels 4-4 --scenario " +
                              (files.Folder() / "progress.json").string());
    ASSERT_EQ(r.Status, 0) << r.Output;
    const auto lines = JsonLines(r.Output);
    ASSERT_EQ(lines.size(), 1u) << r.Output;
    EXPECT_EQ(lines[0]["level"], 4);
    // Asks for at least one level, not an exact count, so moderate changes to the prices do not
    // break the test.
    EXPECT_GE(lines[0]["upgrades"]["damage"].get<int>(), 1) << lines[0];
}

// The level store's cap of an upgrade ("damage": damageUpgradeMaxLevel) in the shipped data.
int ShippedCap(const std::string& upgrade) {
    // Reads the cap from the asset file so that retuning it needs no change here. A missing file
    // or key makes parse or at throw, which fails the test.
    std::ifstream in(std::string(CELLKEEP_SOURCE_ASSETS) + "/data/level_store.json");
    const nlohmann::json store = nlohmann::json::parse(in);
    return store.at(upgrade + "UpgradeMaxLevel").get<int>();
}

TEST(AutoplayTest, AStrategyWithOneUpgradeSpendsTheMenuMoneyOnThatOneAlone) {
    cellkeep::test::TestAssets files;
    files.Write("progress.json", R"({"store": {"money": 2000, "level_loop": 1}})");
    const std::string progress = (files.Folder() / "progress.json").string();
    struct Case {
        const char* Strategy;
        const char* Bought; // the one upgrade bought, or "" for none
    };
    // The suffixes select one upgrade or none; the luck case also adds a speed factor, showing
    // that the two can be combined.
    for (const Case c :
         {Case{"naive+income", "income"}, Case{"good+luck*2", "luck"}, Case{"casual+none", ""}}) {
        RunResult r = RunCellkeep(std::string("--headless --autoplay --levels 4-4 --strategy ") + c.Strategy +
                                  " --scenario " + progress);
        ASSERT_EQ(r.Status, 0) << c.Strategy << "\n" << r.Output;
        const auto lines = JsonLines(r.Output);
        ASSERT_EQ(lines.size(), 1u) << r.Output;
        EXPECT_EQ(lines[0]["strategy"], c.Strategy);
        for (const char* upgrade : {"damage", "luck", "income"}) {
            const int level = lines[0]["upgrades"][upgrade].get<int>();
            // Compares contents, not pointers, because one side is a std::string. The empty Bought
            // matches none of the three names, so casual+none must leave each upgrade at 0.
            if (std::string(upgrade) == c.Bought) {
                // The money covers every level up to the shipped cap: the bot buys them all and stops there.
                EXPECT_EQ(level, ShippedCap(upgrade)) << c.Strategy << " " << lines[0];
            } else {
                EXPECT_EQ(level, 0) << c.Strategy << " " << upgrade << " " << lines[0];
            }
        }
    }
}

TEST(AutoplayTest, AtTheFastSpeedTheBotPlaysTheGameItPlaysAtNormalSpeed) {
    // Levels with drags, merges, wins and the menu between them: every level ends the same way, at the
    // same game time, with the same purchases and upgrades.
    for (const char* strategy : {"good", "naive"}) {
        // Both runs use the same seed, so the speed factor is the only difference between their
        // arguments.
        RunResult normal =
            RunCellkeep(std::string("--headless --autoplay --levels 1-6 --seed 4 --strategy ") + strategy);
        RunResult fast = RunCellkeep(std::string("--headless --autoplay --levels 1-6 --seed 4 --strategy ") +
                                     strategy + "*2");
        ASSERT_EQ(normal.Status, 0) << normal.Output;
        ASSERT_EQ(fast.Status, 0) << fast.Output;
        auto a = JsonLines(normal.Output);
        auto b = JsonLines(fast.Output);
        ASSERT_EQ(a.size(), 6u) << normal.Output;
        // Equal sizes are required first, since the loop indexes b by the length of a.
        ASSERT_EQ(b.size(), a.size()) << fast.Output;
        int merges = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            // The strategy name is the one field meant to differ. It is checked, then overwritten,
            // so that the comparison below can cover the whole object, including time, money and
            // upgrades.
            EXPECT_EQ(b[i]["strategy"], std::string(strategy) + "*2");
            b[i]["strategy"] = strategy;
            EXPECT_EQ(b[i], a[i]) << strategy << ", level " << i + 1;
            merges += a[i]["merges"].get<int>();
        }
        // Guards the comparison itself: without a single merge, two equal runs would say nothing
        // about dragging at the fast speed.
        EXPECT_GT(merges, 0) << strategy << " never dragged";
    }
}

} // namespace
