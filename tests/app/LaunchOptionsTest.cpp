/*
 * Runs the built game as a separate process with one command line after another and checks its
 * exit status and captured output. The statuses tell the outcomes apart: 2 for refused options, 1
 * when the window cannot be opened, 0 for a run that worked, and 124 from the timeout command for
 * a run that had to be stopped. Scenario files and pictures go into a TestAssets folder made in
 * the test that needs them. Output is searched for a fragment, and where silence is part of the
 * promise it is compared with the empty string.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/RunBinary.h"
#include "support/TestAssets.h"

using cellkeep::test::Count;
using cellkeep::test::RunCellkeep;
using cellkeep::test::RunResult;
using cellkeep::test::TestAssets;

namespace {

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1 and an
// empty string gives 0. A check for one line therefore also requires that the message ends with a
// newline.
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
    files.Write("click.json",
                R"({"start": {"scene": "MainMenu_scene"}, "steps": [{"click": "Canvas/Nope"}]})");
    // The wait comes first so that the failing drag has index 1; the expected message can then
    // show that the place reported is the step's own, not simply steps[0].
    files.Write("drag.json",
                R"({"start": {"level": 1}, "steps": [{"wait": 0.1}, {"drag": [[9, 9], [0, 0]]}]})");
    const std::string dir = files.Folder().string();
    struct Case {
        std::string Arguments;
        // A fragment looked for anywhere in the output, so a case may give the whole line or just
        // the part that matters.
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
        // Each option once, each bound stated, each mode with only what it uses.
        {"--headless --headless", "cellkeep: --headless is given twice"},
        {"--headless --seed 1 --seed 2", "cellkeep: --seed is given twice"},
        {"--check-data --seed 3", "cellkeep: --seed does not go with --check-data (it takes only --assets)"},
        {"--check-data --headless", "--headless does not go with --check-data"},
        {"--screen 100000x100000", "--screen needs WxH in pixels, each 16 to 16384"},
        {"--headless --frames 99999999999999", "--frames needs a whole number from 0 to 5184000"},
        {"--headless --seed -1", "--seed needs a whole number from 0 to 9223372036854775807"},
        {"--headless --dt 0.00001", "--dt needs seconds from 0.0001 to 1"},
        {"--bench-frames 99999999999999", "--bench-frames needs a whole number from 1 to 5184000"},
        {"--headless --autoplay --levels 1-99",
         "cellkeep: --levels 1-99: the level list has 30 levels (1 to 30)"},
        {"--headless --autoplay --levels 31",
         "cellkeep: --levels 31: the level list has 30 levels (1 to 30)"},
        {"--headless --scene ''", "cellkeep: --scene '': scene name '' refused: it is empty"},
        {"--headless --scene Nope_scene", "cellkeep: --scene 'Nope_scene': no scene 'Nope_scene'"},
        // A step that cannot run is named by its file and place.
        {"--headless --scenario " + dir + "/click.json",
         "click.json: steps[0]: click Canvas/Nope: no such object in the scene"},
        {"--headless --scenario " + dir + "/drag.json", "drag.json: steps[1]: drag: no cell [9, 9]"},
    };
    // The checks are EXPECTs, so one wrong message does not hide the cases after it, and each
    // failure prints the arguments that caused it.
    for (const auto& c : cases) {
        RunResult r = RunCellkeep(c.Arguments);
        EXPECT_EQ(r.Status, 2) << c.Arguments << "\n" << r.Output;
        EXPECT_NE(r.Output.find(c.Message), std::string::npos) << c.Arguments << "\n" << r.Output;
        EXPECT_EQ(Lines(r.Output), 1u) << c.Arguments << "\n" << r.Output;
    }
}

TEST(LaunchOptions, AScenarioStartingPastTheLevelListSaysHowLongTheListIs) {
    TestAssets files;
    // One number below the list and one above it: levels run from 1 to 30, so 0 and 99 are both
    // refused with the same words.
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

// The second argument of RunCellkeep is put before the command: variables to set, a time limit,
// and env -u to drop what the caller's session would pass on. If a window did open, timeout would
// end the run with 124 and the check for status 1 would fail.
TEST(LaunchOptions, TheWindowWithoutADisplayExitsWithOneLine) {
    // No display and no driver asked for: SDL would fall back to a driver that shows nothing.
    RunResult r =
        RunCellkeep("--memory-store", "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 timeout 60 "
                                      "env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(r.Status, 1) << r.Output;
    // Either message is accepted; the hint about --screenshot is required further down for the
    // first one alone.
    const bool said = r.Output.find("cellkeep: no display to show the window on") != std::string::npos ||
                      r.Output.find("cellkeep: cannot start the video system") != std::string::npos;
    EXPECT_TRUE(said) << r.Output;
    // One line of ours (the display libraries SDL probes may print their own).
    EXPECT_EQ(Count(r.Output, "cellkeep: "), 1u) << r.Output;
    // Only that line, and it shows the two ways to see the game without a display.
    EXPECT_EQ(Lines(r.Output), 1u) << r.Output;
    if (r.Output.find("no display") != std::string::npos) {
        EXPECT_NE(r.Output.find("--screenshot FILE"), std::string::npos) << r.Output;
    }

    // Asked for by name, the offscreen driver runs the game unseen as before, until it is stopped.
    RunResult asked = RunCellkeep("--memory-store", "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "
                                                    "SDL_VIDEODRIVER=offscreen timeout 3");
    if (asked.Status == 1 && asked.Output.find("cellkeep: cannot") != std::string::npos) {
        GTEST_SKIP() << "no offscreen GLES context here: " << asked.Output;
    }
    // 124 is what timeout returns when it had to stop the program, so here it means the game was
    // still running after three seconds.
    EXPECT_EQ(asked.Status, 124) << asked.Output;
    EXPECT_EQ(asked.Output.find("no display"), std::string::npos) << asked.Output;
}

} // namespace

namespace {

TEST(LaunchOptions, AHeadlessRunAskedForNothingSaysWhatItDidAndHowToSeeMore) {
    RunResult bare = RunCellkeep("--headless");
    EXPECT_EQ(bare.Status, 0) << bare.Output;
    EXPECT_EQ(Lines(bare.Output), 1u) << bare.Output;
    // No frame count was given, so this also fixes the default length of a headless run at 600
    // frames.
    EXPECT_NE(bare.Output.find("cellkeep: ran MainMenu_scene for 600 frames"), std::string::npos)
        << bare.Output;
    EXPECT_NE(bare.Output.find("--trace -"), std::string::npos) << bare.Output;
    // Asked for frames, it prints only what was asked for: nothing.
    RunResult asked = RunCellkeep("--headless --frames 3");
    EXPECT_EQ(asked.Status, 0) << asked.Output;
    EXPECT_EQ(asked.Output, "");
}

} // namespace

namespace {

TEST(LaunchOptions, RunsThatSucceedPrintNothingOfTheDriversProbes) {
    // No display, no runtime folder, SDL's own choice of sound back end: the video drivers and ALSA
    // complain while they probe, and the run works all the same.
    TestAssets files;
    const std::string bare =
        "ASAN_OPTIONS=detect_leaks=0 timeout 120 env -u XDG_RUNTIME_DIR -u SDL_AUDIODRIVER "
        "-u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY";
    RunResult shot =
        RunCellkeep("--screenshot " + (files.Folder() / "shot.png").string() + " --frames 3", bare);
    // A machine that cannot give an offscreen context skips the test here, before the benchmark,
    // which needs no such check of its own.
    if (shot.Status == 1 && shot.Output.find("cellkeep: cannot") != std::string::npos) {
        GTEST_SKIP() << "no offscreen GLES context here: " << shot.Output;
    }
    EXPECT_EQ(shot.Status, 0) << shot.Output;
    EXPECT_EQ(shot.Output, "");
    EXPECT_TRUE(std::filesystem::exists(files.Folder() / "shot.png"));
    RunResult bench = RunCellkeep("--bench-frames 2", bare);
    EXPECT_EQ(bench.Status, 0) << bench.Output;
    // A benchmark may print its results, so its output cannot be compared with an empty string as
    // the screenshot's is; only words typical of driver complaints are ruled out.
    for (const char* noise : {"ALSA", "XDG_RUNTIME_DIR", "error"}) {
        EXPECT_EQ(bench.Output.find(noise), std::string::npos) << noise << "\n" << bench.Output;
    }
}

} // namespace
