/*
 * Launches the built program as a child process with options or scenarios it must turn down, and
 * judges it by its exit status and its captured output. Refused arguments and bad scenario values
 * end with status 2, a window that cannot be opened with status 1. The cases share no state: a
 * test that needs files writes them to its own asset folder before the launch.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/RunBinary.h"
#include "support/TestAssets.h"

using cellkeep::test::Count;
using cellkeep::test::RunCellkeep;
using cellkeep::test::RunResult;
using cellkeep::test::TestAssets;

namespace {

// Counts newline characters, so a last line without one is not counted. A count of 1 therefore
// also requires the message to end its line.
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
    // Each message is a fragment searched for in the output, so a case can leave out the parts
    // that vary, such as the temporary folder. "3-2" has the right form but runs backwards, and 0
    // lies below the first level.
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
    // One number just below the valid range of 1 to 30 and one well above it, so both ends are
    // checked.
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

TEST(LaunchOptions, TheWindowWithoutADisplayExitsWithOneLine) {
    // No display and no driver asked for: SDL would fall back to a driver that shows nothing.
    RunResult r =
        RunCellkeep("--memory-store", "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 timeout 60 "
                                      "env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY");
    // Had the window opened and stayed, timeout would have ended the run after 60 seconds with
    // status 124 instead.
    EXPECT_EQ(r.Status, 1) << r.Output;
    const bool said = r.Output.find("cellkeep: no display to show the window on") != std::string::npos ||
                      r.Output.find("cellkeep: cannot start the video system") != std::string::npos;
    EXPECT_TRUE(said) << r.Output;
    // One line of ours (the display libraries SDL probes may print their own).
    EXPECT_EQ(Count(r.Output, "cellkeep: "), 1u) << r.Output;

    // Asked for by name, the offscreen driver runs the game unseen as before, until it is stopped.
    RunResult asked = RunCellkeep("--memory-store", "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "
                                                    "SDL_VIDEODRIVER=offscreen timeout 3");
    if (asked.Status == 1 && asked.Output.find("cellkeep: cannot") != std::string::npos) {
        GTEST_SKIP() << "no offscreen GLES context here: " << asked.Output;
    }
    // 124 is the status timeout gives when it had to stop the command, so here it proves that the
    // game was still running after three seconds.
    EXPECT_EQ(asked.Status, 124) << asked.Output;
    EXPECT_EQ(asked.Output.find("no display"), std::string::npos) << asked.Output;
}

} // namespace
