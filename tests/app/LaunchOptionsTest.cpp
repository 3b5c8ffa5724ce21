#include <gtest/gtest.h>

#include <string>

#include "support/RunBinary.h"
#include "support/TestAssets.h"

using cellkeep::test::RunCellkeep;
using cellkeep::test::RunResult;
using cellkeep::test::TestAssets;

namespace {

size_t Lines(const std::string& text) {
    size_t n = 0;
    for (char ch : text) {
        n += ch == '\n';
    }
    return n;
}

TEST(LaunchOptions, RefusedOptionsExitWithStatusTwoAndOneLinePointingAtTheHelp) {
    TestAssets files;
    files.Write("not_a_folder.json", "{}");
    struct Case {
        std::string Arguments;
        std::string Message;
    };
    const std::vector<Case> cases = {
        {"--bogus", "cellkeep: unknown argument '--bogus'; see cellkeep --help"},
        {"--headless --strategy naive", "--strategy is for the bot: add --headless --autoplay"},
        {"--headless --levels 2-3", "--levels is for the bot"},
        {"--levels 3", "--levels is for the bot"},
        {"--headless --levels 0", "--levels needs A-B or N"},
        {"--headless --autoplay --levels 3-2", "--levels needs A-B or N"},
        {"--check-data --assets " + (files.Folder() / "missing").string(), "missing: no such folder"},
        {"--headless --assets " + (files.Folder() / "not_a_folder.json").string(), "not a folder"},
    };
    for (const auto& c : cases) {
        RunResult r = RunCellkeep(c.Arguments);
        EXPECT_EQ(r.Status, 2) << c.Arguments << "\n" << r.Output;
        EXPECT_NE(r.Output.find(c.Message), std::string::npos) << c.Arguments << "\n" << r.Output;
        EXPECT_EQ(Lines(r.Output), 1u) << c.Arguments << "\n" << r.Output;
    }
}

TEST(LaunchOptions, AScenarioStartingPastTheLevelListSaysHowLongTheListIs) {
    TestAssets files;
    for (const int level : {0, 99}) {
        const std::string name = "start_" + std::to_string(level) + ".json";
        files.Write(name, R"({"start": {"level": )" + std::to_string(level) + "}}");
        RunResult r = RunCellkeep("--headless --scenario " + (files.Folder() / name).string());
        EXPECT_EQ(r.Status, 2) << r.Output;
        EXPECT_NE(r.Output.find(name + ": start.level: " + std::to_string(level) +
                                " is not a level: the level list has 30 levels (1 to 30)"),
                  std::string::npos)
            << r.Output;
    }
}

} // namespace
