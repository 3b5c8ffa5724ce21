#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include <stb/stb_image.h>

#include "support/RunBinary.h"
#include "support/TestAssets.h"

using cellkeep::test::RunCellkeep;
using cellkeep::test::RunResult;

namespace {

// Runs the game binary with the offscreen video driver (no display needed) and silent audio. Under the
// sanitizers, the GL driver's own leaks (libraries it loads and unloads) are not the game's: leak
// checking is left out for the child, memory errors are still caught.
RunResult RunWindowed(const std::string& arguments) {
    return RunCellkeep(arguments,
                       "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0");
}

// Status 1 with the front end's message: no window or GL context could be had on this machine, which is
// not a fault of the game.
#define SKIP_WITHOUT_DISPLAY(r)                                                                              \
    if ((r).Status == 1 && (r).Output.find("cellkeep: ") != std::string::npos) {                             \
        GTEST_SKIP() << "no offscreen GLES context here: " << (r).Output;                                    \
    }

struct Picture {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgba;
    std::array<uint8_t, 4> At(int x, int y) const {
        const size_t i = (size_t(y) * size_t(Width) + size_t(x)) * 4;
        return {Rgba[i], Rgba[i + 1], Rgba[i + 2], Rgba[i + 3]};
    }
};

Picture Read(const std::string& path) {
    Picture p;
    int channels = 0;
    if (unsigned char* data = stbi_load(path.c_str(), &p.Width, &p.Height, &channels, 4)) {
        p.Rgba.assign(data, data + size_t(p.Width) * size_t(p.Height) * 4);
        stbi_image_free(data);
    }
    return p;
}

// Distinct colours, quantised to 5 bits a channel so that anti-aliasing does not count for much.
size_t DistinctColours(const Picture& p) {
    std::set<uint32_t> colours;
    for (int y = 0; y < p.Height; y += 2) {
        for (int x = 0; x < p.Width; x += 2) {
            const auto c = p.At(x, y);
            colours.insert(uint32_t(c[0] >> 3) << 10 | uint32_t(c[1] >> 3) << 5 | uint32_t(c[2] >> 3));
        }
    }
    return colours.size();
}

class DesktopFrontEndTest : public ::testing::Test {
protected:
    cellkeep::test::TestAssets files;
    std::string Path(const std::string& name) { return (files.Folder() / name).string(); }
};

} // namespace

TEST_F(DesktopFrontEndTest, ScreenshotOfTheDemoSceneShowsTheWorldAndTheInterface) {
    const std::string png = Path("demo.png");
    RunResult r = RunWindowed("--screenshot " + png + " --frames 20 --screen 270x480 --scene Demo_scene");
    SKIP_WITHOUT_DISPLAY(r);
    ASSERT_EQ(r.Status, 0) << r.Output;
    const Picture p = Read(png);
    ASSERT_EQ(p.Width, 270);
    ASSERT_EQ(p.Height, 480);
    EXPECT_GE(DistinctColours(p), 40u) << "a picture of a few flat colours: the scene did not draw";
    // The top-left corner is background (sky or the interface's bar); the middle shows the board, in
    // other colours.
    const auto corner = p.At(2, 2);
    int differing = 0;
    for (int y = p.Height * 2 / 5; y < p.Height * 3 / 5; ++y) {
        for (int x = p.Width / 3; x < p.Width * 2 / 3; ++x) {
            const auto c = p.At(x, y);
            if (std::abs(c[0] - corner[0]) + std::abs(c[1] - corner[1]) + std::abs(c[2] - corner[2]) > 30) {
                ++differing;
            }
        }
    }
    EXPECT_GT(differing, (p.Width / 3) * (p.Height / 5) / 2) << "the centre looks like the background";
    // Opaque everywhere: a screenshot with holes would show the desktop behind the window.
    for (int y = 0; y < p.Height; y += 37) {
        EXPECT_EQ(p.At(p.Width / 2, y)[3], 255);
    }
}

TEST_F(DesktopFrontEndTest, ScreenshotRunsAScenarioAndAnEmptySceneStillDraws) {
    files.Write("scenes/Empty_scene.json", R"({"objects": []})");
    files.Write("run.json", R"({"start": {"scene": "Demo_scene"}, "steps": [{"wait": 0.5},
        {"call": "DemoTicker.ResetTicks"}, {"snapshot": "drawn"}]})");
    const std::string demo = Path("scenario.png"), empty = Path("empty.png");
    RunResult r = RunWindowed("--screenshot " + demo + " --scenario " + Path("run.json") +
                              " --screen 180x320 --trace -");
    SKIP_WITHOUT_DISPLAY(r);
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(r.Output.find(R"("ev":"snapshot","name":"drawn")"), std::string::npos) << r.Output;
    EXPECT_EQ(Read(demo).Width, 180);

    r = RunWindowed("--screenshot " + empty + " --frames 2 --screen 64x64 --assets " +
                    files.Folder().string() + " --scene Empty_scene");
    ASSERT_EQ(r.Status, 0) << r.Output;
    const Picture p = Read(empty);
    ASSERT_EQ(p.Width, 64);
    EXPECT_EQ(DistinctColours(p), 1u) << "an empty scene is the clear colour only";
}

TEST_F(DesktopFrontEndTest, WindowedOptionsAreCheckedLikeTheOthers) {
    struct Case {
        std::string Arguments;
        std::string Message;
    };
    const std::vector<Case> cases = {
        {"--headless --screenshot x.png", "cannot go with --headless"},
        {"--headless --bench-frames 3", "cannot go with --headless"},
        {"--screenshot", "--screenshot needs a file"},
        {"--bench-frames 0", "--bench-frames needs a whole number >= 1"},
        {"--screenshot a.png --bench-frames 2", "exclude each other"},
        {"--screenshot " + Path("x.png") + " --scene No_such_scene", "No_such_scene"},
    };
    for (const Case& c : cases) {
        RunResult r = RunWindowed(c.Arguments);
        if (r.Status == 1) {
            continue; // a run that got as far as opening a window, on a machine without one
        }
        EXPECT_EQ(r.Status, 2) << c.Arguments << "\n" << r.Output;
        EXPECT_NE(r.Output.find(c.Message), std::string::npos) << c.Arguments << "\n" << r.Output;
    }
    RunResult help = RunWindowed("--help");
    EXPECT_EQ(help.Status, 0);
    for (const char* key : {"--screenshot FILE", "--bench-frames N", "Esc", "Tab", "F11"}) {
        EXPECT_NE(help.Output.find(key), std::string::npos) << key;
    }
}
