#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <stb/stb_image.h>

#include "platform/core/Reflection.h"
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

// Share of the pixels of a region (fractions of the picture, y from the top) that differ clearly from
// colour.
double ShareDiffering(const Picture& p, std::array<double, 4> region, std::array<uint8_t, 4> colour) {
    int differing = 0, all = 0;
    for (int y = int(region[1] * p.Height); y < int(region[3] * p.Height); ++y) {
        for (int x = int(region[0] * p.Width); x < int(region[2] * p.Width); ++x) {
            const auto c = p.At(x, y);
            differing +=
                std::abs(c[0] - colour[0]) + std::abs(c[1] - colour[1]) + std::abs(c[2] - colour[2]) > 30;
            ++all;
        }
    }
    return all ? double(differing) / all : 0.0;
}

// Near-white pixels (glyphs, icons) in a band of rows (fractions of the height, from the top).
int BrightPixels(const Picture& p, double top, double bottom) {
    int bright = 0;
    for (int y = int(top * p.Height); y < int(bottom * p.Height); ++y) {
        for (int x = 0; x < p.Width; ++x) {
            const auto c = p.At(x, y);
            bright += std::min({c[0], c[1], c[2]}) >= 225;
        }
    }
    return bright;
}

// The scenario that plays level 1 through the interface, cut after its win snapshot.
std::string WinScenario(const std::filesystem::path& to) {
    std::ifstream in(std::string(CELLKEEP_TEST_DATA) + "/scenarios/first_level.json");
    cellkeep::platform::Json scenario = cellkeep::platform::Json::parse(in);
    auto& steps = scenario["steps"];
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].contains("snapshot") && steps[i]["snapshot"] == "won") {
            steps.erase(steps.begin() + std::ptrdiff_t(i) + 1, steps.end());
            break;
        }
    }
    std::ofstream(to) << scenario.dump();
    return to.string();
}

class DesktopFrontEndTest : public ::testing::Test {
protected:
    cellkeep::test::TestAssets files;
    std::string Path(const std::string& name) { return (files.Folder() / name).string(); }
};

} // namespace

TEST_F(DesktopFrontEndTest, ScreenshotOfTheDemoSceneShowsTheWorldAndTheInterface) {
    // A small window, and a phone-sized one whose world is drawn smaller and scaled up.
    struct Size {
        int Width, Height, Frames;
    };
    for (const Size size : {Size{270, 480, 20}, Size{1080, 1920, 3}}) {
        const std::string screen = std::to_string(size.Width) + "x" + std::to_string(size.Height);
        SCOPED_TRACE(screen);
        const std::string png = Path("demo-" + screen + ".png");
        RunResult r = RunWindowed("--screenshot " + png + " --frames " + std::to_string(size.Frames) +
                                  " --screen " + screen + " --scene Demo_scene");
        SKIP_WITHOUT_DISPLAY(r);
        ASSERT_EQ(r.Status, 0) << r.Output;
        const Picture p = Read(png);
        ASSERT_EQ(p.Width, size.Width);
        ASSERT_EQ(p.Height, size.Height);
        EXPECT_GE(DistinctColours(p), 40u) << "a picture of a few flat colours: the scene did not draw";
        // The top-left corner is background (sky or the interface's bar); the middle shows the board,
        // in other colours.
        EXPECT_GT(ShareDiffering(p, {1.0 / 3, 0.4, 2.0 / 3, 0.6}, p.At(2, 2)), 0.5)
            << "the centre looks like the background";
        // Opaque everywhere: a screenshot with holes would show the desktop behind the window.
        for (int y = 0; y < p.Height; y += 37) {
            EXPECT_EQ(p.At(p.Width / 2, y)[3], 255);
        }
    }
}

TEST_F(DesktopFrontEndTest, ScreenshotsOfTheMenuALevelInPlayAndTheWinScreenShowTheirContent) {
    struct Case {
        std::string Name;
        std::string Arguments;
        std::vector<std::string> Trace; // in the trace, in this order
        std::array<double, 4> Middle;   // a region (x0, y0, x1, y1) that must differ from the background
        std::array<double, 2> TextBand; // rows (from the top) that must hold bright glyph pixels
    };
    const std::string scenarios = std::string(CELLKEEP_TEST_DATA) + "/scenarios/";
    const std::vector<Case> cases = {
        // The upgrade rows in the middle, the money and settings icon in the header.
        {"menu",
         "--scene MainMenu_scene --frames 30",
         {R"("name":"MainMenu_scene")"},
         {0.15, 0.4, 0.85, 0.6},
         {0.0, 0.12}},
        // The board under the camera with bought towers and a wave's enemies; money and hearts above.
        {"play",
         "--scenario " + scenarios + "level_in_play.json",
         {R"("ev":"buy")", R"("state":"Play")", R"("ev":"spawn")", R"("name":"in-play")"},
         {0.25, 0.4, 0.75, 0.6},
         {0.0, 0.12}},
        // The dimmed board with the win panel and its title.
        {"win",
         "--scenario " + WinScenario(files.Folder() / "win.json"),
         {R"("state":"Win")", R"("name":"won")"},
         {0.25, 0.4, 0.75, 0.6},
         {0.2, 0.35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string png = Path(c.Name + ".png");
        RunResult r = RunWindowed("--screenshot " + png + " --screen 270x480 --trace - " + c.Arguments);
        SKIP_WITHOUT_DISPLAY(r);
        ASSERT_EQ(r.Status, 0) << r.Output;
        size_t at = 0;
        for (const std::string& expected : c.Trace) {
            at = r.Output.find(expected, at);
            ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << expected;
        }
        const Picture p = Read(png);
        ASSERT_EQ(p.Width, 270);
        ASSERT_EQ(p.Height, 480);
        EXPECT_GE(DistinctColours(p), 30u) << "a picture of a few flat colours";
        EXPECT_GT(ShareDiffering(p, c.Middle, p.At(2, p.Height - 3)), 0.5)
            << "the middle looks like the background";
        EXPECT_GE(BrightPixels(p, c.TextBand[0], c.TextBand[1]), 40) << "no text where the text should be";
        EXPECT_EQ(p.At(p.Width / 2, p.Height / 2)[3], 255);
    }
}

TEST_F(DesktopFrontEndTest, DraggingATowerShowsItsRangeZoneTheCellUnderItAndItsMergeCandidate) {
    // Two towers of one kind bought onto cells (3, 0) and (2, 1) of a level whose road turns away from
    // them; the first is picked up and held over the board. The level is the test's own, so the
    // screen points do not follow the campaign's roads.
    std::string road;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {2, 0}, {1, 0}, {0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {1, 4}, {1, 5}, {1, 6},
             {1, 7}, {2, 7}, {3, 7}, {3, 6}, {3, 5}, {3, 4}, {3, 3}, {3, 2}, {4, 2}, {5, 2},
             {5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}, {4, 9}}) {
        road += std::string(road.empty() ? "" : ", ") + "{\"X\": " + std::to_string(x) +
                ", \"Y\": " + std::to_string(y) + "}";
    }
    files.Write(
        "assets/data/levels/level_02.json", R"({"type": "LevelData", "Number": 2, "GridX": 6, "GridY": 10,
        "EnemyBase": [2, -1], "PlayerBase": [4, 10], "baseUnitTemplate": {"template": "enemies/basic"},
        "RoadGame": [)" + road + R"(],
        "Waves": [{"WaveParts": [{"UnitTemplate": {"template": "enemies/basic"}, "UnitCount": 8, "Delay": 1}]}]})");
    const std::string level = " --assets " + Path("assets");
    const std::string buy = R"({"store": {"level": 1, "level_loop": 1}, "start": {"level": 2}, "steps": [
        {"wait": 0.5}, {"click": "LevelInterface/Game/BuyButton"}, {"click": "LevelInterface/Game/BuyButton"},
        {"wait": 0.5})";
    files.Write("still.json", buy + R"(, {"wait": 0.7}]})");
    files.Write("drag.json", buy + R"(, {"pointer": "press", "screen": [297, 215]}, {"wait": 0.1},
        {"pointer": "move", "screen": [300, 400]}, {"wait": 0.6}]})");
    const std::string still = Path("still.png"), drag = Path("drag.png");
    RunResult r =
        RunWindowed("--screenshot " + still + " --screen 540x960 --scenario " + Path("still.json") + level);
    SKIP_WITHOUT_DISPLAY(r);
    ASSERT_EQ(r.Status, 0) << r.Output;
    r = RunWindowed("--screenshot " + drag + " --screen 540x960 --trace - --scenario " + Path("drag.json") +
                    level);
    ASSERT_EQ(r.Status, 0) << r.Output;
    ASSERT_EQ(r.Output.find(R"("ev":"move")"), std::string::npos) << "the tower was dropped";
    const Picture a = Read(still), b = Read(drag);
    ASSERT_EQ(a.Width, b.Width);
    // Lighter: the translucent zone around the held tower and the highlight of the cell under it.
    // Greener: the frame on the cell of the other tower, which the held one can merge with.
    int lighter = 0, greener = 0;
    for (int y = 0; y < a.Height; ++y) {
        for (int x = 0; x < a.Width; ++x) {
            const auto p = a.At(x, y), q = b.At(x, y);
            lighter += q[0] + q[1] + q[2] > p[0] + p[1] + p[2] + 30 && q[0] > 200 && q[1] > 200;
            greener += q[1] > p[1] + 30 && q[1] > q[0] + 60 && q[1] > q[2] + 60;
        }
    }
    EXPECT_GT(lighter, 5000) << "no range zone or cell highlight";
    EXPECT_GT(greener, 600) << "no merge-candidate highlight (the cell's sparks alone give about 400 pixels)";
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
        {"--bench-frames 0", "--bench-frames needs a whole number from 1 to 5184000"},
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

TEST_F(DesktopFrontEndTest, TheBoardFillsTheHeightOfAWideScreenAndTheWidthOfAPhone) {
    // The beach's cells painted one glowing magenta (unlit, unfogged) so the board can be found by its
    // pixels.
    for (const char* cell : {"light", "dark", "road"}) {
        std::ifstream in(std::string(CELLKEEP_SOURCE_ASSETS) + "/templates/board/beach/" + cell + ".json");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t tile = text.find("\"Tile\"");
        ASSERT_NE(tile, std::string::npos) << cell;
        const size_t colour = text.find("\"Color\": \"#", tile);
        ASSERT_NE(colour, std::string::npos) << cell;
        text.replace(colour, std::string("\"Color\": \"#000000\"").size(),
                     R"("Color": "#ff00ff", "Emission": 1)");
        files.Write(std::string("assets/templates/board/beach/") + cell + ".json", text);
    }
    files.Write("level.json", R"({"store": {"level": 2, "level_loop": 1}, "start": {"level": 2},
        "steps": [{"wait": 0.5}]})");
    struct Case {
        std::string Screen;
        double MinHeight, MinWidth; // of the board's picture, parts of the screen's
    };
    for (const Case& c : {Case{"1920x1080", 0.52, 0.0}, Case{"540x960", 0.0, 0.75}}) {
        SCOPED_TRACE(c.Screen);
        const std::string png = Path("board-" + c.Screen + ".png");
        const RunResult r =
            RunWindowed("--screenshot " + png + " --screen " + c.Screen + " --memory-store --scenario " +
                        Path("level.json") + " --assets " + Path("assets"));
        SKIP_WITHOUT_DISPLAY(r);
        ASSERT_EQ(r.Status, 0) << r.Output;
        const Picture p = Read(png);
        int top = p.Height, bottom = -1, left = p.Width, right = -1;
        for (int y = 0; y < p.Height; ++y) {
            int row = 0;
            for (int x = 0; x < p.Width; ++x) {
                const auto q = p.At(x, y);
                if (q[0] > 200 && q[1] < 80 && q[2] > 200) {
                    ++row;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
            if (row >= 20) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        ASSERT_GT(bottom, top) << "no board in the picture";
        EXPECT_GE(double(bottom - top) / p.Height, c.MinHeight) << "rows " << top << ".." << bottom;
        EXPECT_GE(double(right - left) / p.Width, c.MinWidth) << "columns " << left << ".." << right;
        EXPECT_NEAR(0.5 * (left + right) / p.Width, 0.5, 0.05) << "off centre";
    }
}
