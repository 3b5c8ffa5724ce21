// What a player sees of the heads-up display, the pause screen and the menu's damage hint, at the
// screen shapes players have. Where the controls are comes from the scenes themselves, loaded here in
// the same engine the game runs (the canvases place their rectangles for the screen size); what the
// picture shows there comes from the game's own screenshots, and the texts from its trace.
// Sections: the scenes in process (where the controls are), the game's pictures (what the
// screenshots show there).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "app/DragBetweenCells.h"
#include "combat/DamageEffect.h"
#include "combat/EnemyUnit.h"
#include "combat/GridElement.h"
#include "combat/Tower.h"
#include "data/LevelStoreManager.h"
#include "data/LevelsManager.h"
#include "data/SaveDataManager.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/EventSystem.h"
#include "platform/widgets/RectTransform.h"
#include "platform/widgets/Text.h"
#include "platform/world/Camera.h"
#include "support/RunBinary.h"
#include "support/TestAssets.h"
#include "ui/LevelUIController.h"
#include "ui/MainMenuController.h"
#include "ui/WalkingDino.h"

using namespace cellkeep;
using platform::Json;
using platform::UiRect;

namespace {

// The fixed step of every call to ShippedScene::Frames, which makes frame counts readable as time:
// 30 frames are half a second, 40 about 0.67 s and 80 about 1.33 s.
constexpr double DT = 1.0 / 60.0;

// --- The scenes in process ---

struct ScreenShape {
    const char* Name;
    // Width, then height, in pixels. Rectangles and screenshots are compared pixel for pixel, so
    // both must be made at this same size.
    glm::ivec2 Size;
};
// Three upright and three sideways shapes. Two of them are 540 wide, so the width alone does not
// tell the shapes apart.
const std::vector<ScreenShape> SHAPES = {{"9:16", {540, 960}},
                                         {"20:9", {540, 1200}},
                                         {"16:9 wide", {1280, 720}},
                                         {"3:4 tablet", {768, 1024}},
                                         {"19.5:9 sideways", {1170, 540}},
                                         {"4:3 sideways", {1024, 768}}};

// A level or the menu of the shipped game at a screen size, with the progress given.
class ShippedScene {
public:
    // The progress is set once the engine exists and before a scene is loaded, so the scene starts
    // with this level, pass and money. Pass the same values as the "store" of a scenario when its
    // screenshot is to be compared with this scene.
    ShippedScene(glm::ivec2 screen, int level, int loop, int money = 0) {
        platform::EngineOptions options;
        options.AssetRoots = {CELLKEEP_SOURCE_ASSETS};
        options.ScreenSize = screen;
        engine = test::MakeGameEngine(options);
        data::SaveDataManager::SetLevel(level);
        data::SaveDataManager::SetLevelLoop(loop);
        data::SaveDataManager::SetMoney(money);
    }
    // Asks the level list which scene serves the number, as scene names are not derived from level
    // numbers here. The helper returns void because ASSERT needs that; a failed ASSERT leaves this
    // function, not the test that called it.
    void LoadLevel(int number) {
        auto& levels = engine->Assets().Load<data::LevelsManager>("data/levels");
        const auto scene = levels.ChooseLevel(number);
        ASSERT_TRUE(scene);
        Load(*scene);
    }
    void Load(const std::string& scene) {
        const auto error = engine->LoadScene(scene);
        ASSERT_FALSE(error) << *error;
        // Two frames pass before a caller measures or clicks anything, and Frames also places the
        // canvases' rectangles.
        Frames(2);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine->Frame(DT);
        }
        // Rect reads the rectangles as the canvases last placed them, so they are brought up to
        // date after the last frame. Frames(0) would do this part alone.
        platform::Canvas::RefreshAll(engine->GetScene());
    }
    // The object's rectangle in screen pixels (origin top left), or none when it is not shown.
    std::optional<UiRect> Rect(const std::string& path) const { return Rect(engine->GetScene().Find(path)); }
    // None stands for four cases: no such object, an object hidden by itself or by a parent, no
    // RectTransform, and no canvas above it. Callers that dereference the result at once rely on
    // the object being shown.
    std::optional<UiRect> Rect(platform::SceneObject* o) const {
        if (!o || !o->IsShownInHierarchy()) {
            return std::nullopt;
        }
        auto* rect = o->GetComponent<platform::RectTransform>();
        platform::Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
        if (!canvas) {
            return std::nullopt;
        }
        glm::vec3 corners[4];
        rect->WorldCorners(corners);
        // Starts turned inside out so that the first corner replaces both ends. Taking the
        // extremes of all four corners gives the upright box round a turned rectangle too: corners
        // (10,20), (10,60), (90,60) and (90,20) give Min (10,20) and Max (90,60), whichever corner
        // comes first.
        UiRect r{glm::vec2(1e9f), glm::vec2(-1e9f)};
        for (const glm::vec3& c : corners) {
            const glm::vec2 s = canvas->WorldToScreen(glm::vec2(c));
            r.Min = glm::min(r.Min, s);
            r.Max = glm::max(r.Max, s);
        }
        return r;
    }
    // Clicks through the scene's event system by object, without a pointer position. The check is
    // an EXPECT since ASSERT cannot be used in a function that returns a value; a missing object
    // is reported as NotShown, so the caller's comparison with Clicked fails as well.
    platform::EventSystem::ClickResult Click(const std::string& path) {
        platform::SceneObject* o = engine->GetScene().Find(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? Events(*engine).Click(*o) : platform::EventSystem::ClickResult::NotShown;
    }
    platform::Engine& Engine() { return *engine; }

private:
    std::unique_ptr<platform::Engine> engine;
};

// The comparisons are strict, so rectangles that only share an edge do not overlap: x ranges 0 to
// 10 and 10 to 20 are apart.
bool Overlap(const UiRect& a, const UiRect& b) {
    return a.Min.x < b.Max.x && b.Min.x < a.Max.x && a.Min.y < b.Max.y && b.Min.y < a.Max.y;
}
// The edges belong to the screen: on a 540 wide screen a rectangle may end at exactly 540.
bool Inside(const UiRect& r, glm::ivec2 screen) {
    return r.Min.x >= 0 && r.Min.y >= 0 && r.Max.x <= float(screen.x) && r.Max.y <= float(screen.y);
}
// Edges count as inside. For upright rectangles it is enough to test Min and Max to know that one
// lies wholly in the other, and the panel tests use it that way.
bool Contains(const UiRect& r, glm::vec2 p) {
    return p.x >= r.Min.x && p.x <= r.Max.x && p.y >= r.Min.y && p.y <= r.Max.y;
}
// For failure messages; the fractions are cut off, so two rectangles that differ by less than a
// pixel can read the same.
std::string Describe(const UiRect& r) {
    return "(" + std::to_string(int(r.Min.x)) + "," + std::to_string(int(r.Min.y)) + ")-(" +
           std::to_string(int(r.Max.x)) + "," + std::to_string(int(r.Max.y)) + ")";
}

// --- The game's pictures ---

struct Picture {
    // Stays 0 by 0 when no picture was taken; Share then finds no pixels, and At must not be
    // called.
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgba;
    // Rows run from the top, four bytes to a pixel: in a picture 540 wide, x = 3 and y = 2 is byte
    // (2 * 540 + 3) * 4 = 4332. Alpha is left out. There is no range check, so x and y must lie
    // inside the picture.
    std::array<int, 3> At(int x, int y) const {
        const size_t i = (size_t(y) * size_t(Width) + size_t(x)) * 4;
        return {Rgba[i], Rgba[i + 1], Rgba[i + 2]};
    }
    // Share of the pixels in r (screen pixels, origin top left) for which test holds.
    template <class F> double Share(const UiRect& r, F test) const {
        int hits = 0, all = 0;
        // The rectangle is clipped to the picture and cut to whole pixels, the upper end excluded:
        // a range from 10.6 to 20.9 covers pixels 10 to 19.
        for (int y = std::max(0, int(r.Min.y)); y < std::min(Height, int(r.Max.y)); ++y) {
            for (int x = std::max(0, int(r.Min.x)); x < std::min(Width, int(r.Max.x)); ++x) {
                hits += test(At(x, y));
                ++all;
            }
        }
        // A rectangle with no pixels in the picture gives 0 instead of dividing by zero, which
        // fails the checks that ask for at least some share of a colour.
        return all ? double(hits) / all : 0.0;
    }
};

Picture Read(const std::string& path) {
    Picture p;
    int channels = 0;
    // The last argument asks for four channels whatever the file holds, which is what At counts
    // on; channels receives the file's own number and is not used.
    if (unsigned char* data = stbi_load(path.c_str(), &p.Width, &p.Height, &channels, 4)) {
        // The pixels are copied into the vector because the loader's buffer has to be given back
        // with stbi_image_free.
        p.Rgba.assign(data, data + size_t(p.Width) * size_t(p.Height) * 4);
        stbi_image_free(data);
    }
    return p;
}

bool White(std::array<int, 3> c) {
    // The weakest channel decides, so a tinted bright colour does not pass: (255, 255, 200) is not
    // white.
    return std::min({c[0], c[1], c[2]}) >= 215;
}
bool Dark(std::array<int, 3> c) {
    // The average of the channels is below 90. It is a sum, not a limit for each channel, so a
    // strong single colour passes too: (0, 0, 255) sums to 255, under 270.
    return c[0] + c[1] + c[2] < 3 * 90;
}
// The tutorial hands' light skin tone.
bool Skin(std::array<int, 3> c) {
    // Red must lead blue by more than 25, which keeps white and light grey out: (255, 255, 255)
    // meets the three lower limits but not this one.
    return c[0] >= 200 && c[1] >= 160 && c[2] >= 120 && c[0] > c[2] + 25;
}
// Brightness weighted 3, 6 and 1 tenths for red, green and blue: (200, 100, 50) gives (600 + 600 +
// 50) / 10 = 125.
int Luma(std::array<int, 3> c) {
    return (c[0] * 3 + c[1] * 6 + c[2]) / 10;
}

// The windowed game's screenshot of a scenario, with its trace.
struct Shot {
    // Check this before the picture or a snapshot: Image is filled only for status 0, and -1 means
    // that no run has been recorded.
    int Status = -1;
    std::string Output;
    Picture Image;
    // The named snapshot line of the trace, or null.
    Json Snapshot(const std::string& name) const {
        // Walks the output from one opening brace to the end of its line, so that plain messages
        // between the trace lines are passed over. The first snapshot with the name is returned.
        size_t from = 0;
        while ((from = Output.find('{', from)) != std::string::npos) {
            const size_t end = Output.find('\n', from);
            // Parsing with exceptions turned off gives a discarded value for text that is not
            // JSON; is_object is then false and the search moves on to the next line.
            const Json line = Json::parse(Output.substr(from, end - from), nullptr, false);
            if (line.is_object() && line.value("ev", "") == "snapshot" && line.value("name", "") == name) {
                return line;
            }
            // On a last line without a newline, end is npos; from then becomes npos as well, and
            // the next find ends the loop.
            from = end == std::string::npos ? end : end + 1;
        }
        // A null Json, so tests assert is_object before they read fields from the result.
        return nullptr;
    }
};

class PlayScreensTest : public ::testing::Test {
protected:
    // extra: more command-line arguments (an asset overlay, a frame time).
    Shot TakeShot(const std::string& name, const std::string& scenario, glm::ivec2 screen,
                  const std::string& extra = "") {
        // One run yields both kinds of evidence: the picture is written to a file and the trace
        // goes to the captured output. The name serves for the scenario and the picture, so two
        // shots in one test need different names, or the second would replace the first one's
        // files.
        files.Write(name + ".json", scenario);
        const std::string png = (files.Folder() / (name + ".png")).string();
        const auto r = test::RunCellkeep(
            "--screenshot " + png + " --memory-store --trace - --screen " + std::to_string(screen.x) + "x" +
                std::to_string(screen.y) + " --scenario " + (files.Folder() / (name + ".json")).string() +
                (extra.empty() ? "" : " " + extra),
            "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0");
        Shot shot{r.Status, r.Output, {}};
        // A failed run leaves Image empty, and its Output then holds the reason for the skip or
        // the failure message.
        if (r.Status == 0) {
            shot.Image = Read(png);
        }
        return shot;
    }
    // GoogleTest makes a new fixture for each test, and with it a new TestAssets object.
    test::TestAssets files;
};

// A macro, not a function, because GTEST_SKIP returns from the function it stands in and has to
// leave the test itself. Use it right after TakeShot, before the check for status 0.
#define SKIP_WITHOUT_DISPLAY(shot)                                                                           \
    if ((shot).Status == 1 && (shot).Output.find("cellkeep: ") != std::string::npos) {                       \
        GTEST_SKIP() << "no offscreen GLES context here: " << (shot).Output;                                 \
    }

// The snapshot lists texts as pairs of path and text, and the first pair with the path counts. The
// marker returned for an absent path makes a comparison fail with a readable value instead of an
// exception.
std::string TextIn(const Json& snapshot, const std::string& path) {
    for (const auto& t : snapshot["ui"]["texts"]) {
        if (t[0] == path) {
            return t[1];
        }
    }
    return "<none>";
}
// Looks for the exact path; a child being listed says nothing here about its parent.
bool ShownIn(const Json& snapshot, const std::string& path) {
    for (const auto& s : snapshot["ui"]["shown"]) {
        if (s == path) {
            return true;
        }
    }
    return false;
}

// StartWaveButton appears after a purchase, so a test that walks this list has to click Buy first.
const char* const HUD[] = {"LevelInterface/Game/PauseButton",     "LevelInterface/Game/MoneyRow",
                           "LevelInterface/Game/Hearts",          "LevelInterface/Game/Info",
                           "LevelInterface/Game/SpeedButton",     "LevelInterface/Game/BuyButton",
                           "LevelInterface/Game/StartWaveButton", "LevelInterface/Menu/Title"};

// The level of the screenshots below: one bought tower, the start-wave button shown.
const std::string PLAY_START = R"({"store": {"level": 4, "level_loop": 2}, "start": {"level": 4}, "steps": [
    {"wait": 0.5}, {"click": "LevelInterface/Game/BuyButton"})";

} // namespace

// Buys a tower and lets the buttons settle, then checks each control against the screen, each pair
// of controls against each other, and the title against the things standing in the far row.
TEST_F(PlayScreensTest, HeadsUpDisplayControlsStayApartOnScreenAndOffTheBoardsFarRow) {
    for (const ScreenShape& shape : SHAPES) {
        SCOPED_TRACE(shape.Name);
        ShippedScene s(shape.Size, 4, 2);
        s.LoadLevel(4);
        ASSERT_EQ(s.Click("LevelInterface/Game/BuyButton"), platform::EventSystem::ClickResult::Clicked);
        s.Frames(30); // Buy slides aside for the start-wave button
        std::vector<std::pair<std::string, UiRect>> rects;
        for (const char* path : HUD) {
            const auto r = s.Rect(path);
            ASSERT_TRUE(r) << path << " is not shown";
            EXPECT_TRUE(Inside(*r, shape.Size)) << path << " " << Describe(*r);
            rects.emplace_back(path, *r);
        }
        // Starting j after i compares each pair once: the eight controls make 28 pairs.
        for (size_t i = 0; i < rects.size(); ++i) {
            for (size_t j = i + 1; j < rects.size(); ++j) {
                EXPECT_FALSE(Overlap(rects[i].second, rects[j].second))
                    << rects[i].first << " " << Describe(rects[i].second) << " overlaps " << rects[j].first
                    << " " << Describe(rects[j].second);
            }
        }
        // The level title stays off the enemy base and the tower just bought (the far row), up to
        // their tops.
        auto* level = s.Engine().GetScene().FindFirst<level::LevelController>();
        platform::Camera* camera = platform::Camera::MainOf(s.Engine().GetScene());
        // Safe to dereference, as the loop above has already asserted that the title, the last
        // entry of HUD, is shown.
        const UiRect title = *s.Rect("LevelInterface/Menu/Title");
        std::vector<glm::vec3> points;
        const glm::vec3 base = level->EnemyBase()->GetTransform().GetPosition();
        for (const auto& grid : level->Grids()) {
            if (grid->CurrentTower()) {
                points.push_back(grid->CurrentTower()->GetTransform().GetPosition());
            }
        }
        points.push_back(base);
        for (const glm::vec3& p : points) {
            // A model rises above its foot, so several heights of it are projected, 0.35 units
            // apart; testing the foot alone would miss a title that covers just the upper part.
            for (float up = 0.0f; up <= 1.4f; up += 0.35f) {
                EXPECT_FALSE(Contains(title, camera->WorldToScreenPoint(p + glm::vec3(0, up, 0))))
                    << "the title covers the board at height " << up;
            }
        }
    }
}

// Shows the tip by calling the interface controller directly, so the test does not depend on when
// the game would offer it by itself.
TEST_F(PlayScreensTest, BuyTipArrowPointsDownAtBuyUnderADarkLabel) {
    for (const ScreenShape& shape : SHAPES) {
        SCOPED_TRACE(shape.Name);
        ShippedScene s(shape.Size, 4, 2);
        s.LoadLevel(4);
        s.Engine().GetScene().FindFirst<ui::LevelUIController>()->ShowTipBuy();
        s.Frames(1);
        const UiRect buy = *s.Rect("LevelInterface/Game/BuyButton");
        const auto arrow = s.Rect("LevelInterface/Game/Tip/Arrow");
        ASSERT_TRUE(arrow);
        const float centreX = 0.5f * (arrow->Min.x + arrow->Max.x);
        // Only the middle of the arrow has to be over the button, since the arrow may be wider or
        // stand off centre.
        EXPECT_TRUE(centreX > buy.Min.x && centreX < buy.Max.x) << Describe(*arrow) << " " << Describe(buy);
        // The arrow's lower edge may reach two pixels into the button, and the next check lets it
        // stand at most a tenth of the screen's height above: 96 pixels on a 540 by 960 screen.
        EXPECT_LE(arrow->Max.y, buy.Min.y + 2.0f);
        EXPECT_GE(arrow->Max.y, buy.Min.y - 0.1f * float(shape.Size.y));
        // The arrow sprite points up; turned half round it points down at the button.
        const glm::quat turn =
            s.Engine().GetScene().Find("LevelInterface/Game/Tip/Arrow")->GetTransform().GetLocalRotation();
        // A half turn takes (0, 1, 0) to (0, -1, 0). The limit of -0.99 leaves room for about
        // eight degrees of tilt.
        const glm::vec3 tip = turn * glm::vec3(0, 1, 0);
        EXPECT_LT(tip.y, -0.99f);
        EXPECT_LE(s.Rect("LevelInterface/Game/Tip/Label")->Max.y, arrow->Min.y + 1.0f)
            << "the label sits above";
    }
}

// Loads the menu with level 7 and no money, reads the labels from the scene itself, and then calls
// the label functions with values the menu does not reach here.
TEST_F(PlayScreensTest, MenuNamesTheLevelPlayStartsAndWhatEachUpgradeGives) {
    ShippedScene s({540, 960}, 7, 1, 0);
    s.Load("MainMenu_scene");
    auto text = [&](const std::string& path) {
        auto* t = s.Engine().GetScene().Find(path)->GetComponent<platform::Text>();
        return t ? t->GetText() : std::string("<none>");
    };
    EXPECT_EQ(text("Canvas/PlayButton/LevelText"), "Level 7");
    // From the level store's tuning: 0.02 damage, 0.03 luck and 1 income per level.
    EXPECT_EQ(text("Canvas/Upgrades/DamageButton/EffectText"), "+2% damage");
    EXPECT_EQ(text("Canvas/Upgrades/LuckButton/EffectText"), "+3% luck");
    EXPECT_EQ(text("Canvas/Upgrades/IncomeButton/EffectText"), "+1 income");
    // The labels round to whole percents, a half away from zero: 0.125 is 12.5 and shows as 13. A
    // negative value brings its own sign, and zero still gets a plus.
    EXPECT_EQ(ui::MainMenuController::DamageEffectLabel(0.125f), "+13% damage");
    EXPECT_EQ(ui::MainMenuController::LuckEffectLabel(-0.05f), "-5% luck");
    EXPECT_EQ(ui::MainMenuController::IncomeEffectLabel(0), "+0 income");
}

// Plays into the first wave and doubles the speed in the real game, reads the words from the
// snapshot, and then looks for the buttons' colours at the places given by an in-process scene of
// the same level and size.
TEST_F(PlayScreensTest, LevelInPlayShowsPauseAndSpeedButtonsAndTheLevelAndWave) {
    const glm::ivec2 screen{540, 960};
    const Shot shot =
        TakeShot("play", PLAY_START + R"(, {"click": "LevelInterface/Game/StartWaveButton"}, {"wait": 5},
        {"click": "LevelInterface/Game/SpeedButton"}, {"wait": 1}, {"snapshot": "hud"}]})",
                 screen);
    SKIP_WITHOUT_DISPLAY(shot);
    ASSERT_EQ(shot.Status, 0) << shot.Output;
    const Json hud = shot.Snapshot("hud");
    ASSERT_TRUE(hud.is_object());
    EXPECT_EQ(hud["state"], "Play");
    EXPECT_EQ(TextIn(hud, "LevelInterface/Game/Info/LevelText"), "Level 4");
    EXPECT_EQ(TextIn(hud, "LevelInterface/Game/Info/WaveText"), "Wave 1/3");
    EXPECT_EQ(TextIn(hud, "LevelInterface/Game/SpeedButton/Label"), "2\u00d7");
    // The speed label could change without the game running faster, so the trace's time event is
    // checked too.
    EXPECT_NE(shot.Output.find(R"("ev":"time","paused":false,"speed":2.0)"), std::string::npos);
    EXPECT_FALSE(ShownIn(hud, "LevelInterface/Pause"));

    ShippedScene s(screen, 4, 2);
    s.LoadLevel(4);
    const Picture& p = shot.Image;
    // The rectangles are in screen pixels, so they fit the picture only if it has the size that
    // was asked for; this also stops the test when no picture could be read.
    ASSERT_EQ(p.Width, screen.x);
    // Each button shows its face (dark) with a white icon or label on it; the level and wave labels
    // are bright on their dark pill.
    for (const char* path :
         {"LevelInterface/Game/PauseButton", "LevelInterface/Game/SpeedButton", "LevelInterface/Game/Info"}) {
        SCOPED_TRACE(path);
        const UiRect r = *s.Rect(path);
        // The shares are of the whole rectangle, rounded corners and gaps included, so they are
        // set far below one. Dark and white are asked for together because a plain dark box or a
        // plain white one would meet just one of them.
        EXPECT_GT(p.Share(r, Dark), 0.35) << Describe(r);
        EXPECT_GT(p.Share(r, White), 0.02) << Describe(r);
    }
    const UiRect wave = *s.Rect("LevelInterface/Game/Info/WaveText");
    // The limit on blue keeps white letters from passing as the yellow of the wave label.
    EXPECT_GT(p.Share(wave, [](std::array<int, 3> c) { return c[0] > 200 && c[1] > 180 && c[2] < 190; }),
              0.04)
        << "the wave label's yellow";
}

TEST_F(PlayScreensTest, PauseButtonOpensThePauseScreenOverTheDimmedGame) {
    const glm::ivec2 screen{540, 960};
    // The shot without the pause is the reference for the dimming check at the end. Both runs
    // share their steps up to the click on the pause button, so that the same places can be
    // compared.
    const Shot playing = TakeShot("playing", PLAY_START + R"(, {"wait": 0.5}]})", screen);
    SKIP_WITHOUT_DISPLAY(playing);
    ASSERT_EQ(playing.Status, 0) << playing.Output;
    const Shot paused =
        TakeShot("paused",
                 PLAY_START + R"(, {"wait": 0.5}, {"click": "LevelInterface/Game/PauseButton"}, {"wait": 0.5},
            {"snapshot": "paused"}]})",
                 screen);
    ASSERT_EQ(paused.Status, 0) << paused.Output;
    const Json snap = paused.Snapshot("paused");
    ASSERT_TRUE(snap.is_object());
    EXPECT_TRUE(ShownIn(snap, "LevelInterface/Pause"));
    EXPECT_EQ(TextIn(snap, "LevelInterface/Pause/Window/Title"), "Paused");
    EXPECT_EQ(TextIn(snap, "LevelInterface/Pause/Window/ResumeButton/Label"), "Resume");
    EXPECT_EQ(TextIn(snap, "LevelInterface/Pause/Window/RestartButton/Label"), "Restart");
    EXPECT_EQ(TextIn(snap, "LevelInterface/Pause/Window/SaveReplayButton/Label"), "Save replay");
    EXPECT_EQ(TextIn(snap, "LevelInterface/Pause/Window/MenuButton/Label"), "Main menu");
    // The screen could be shown while the game runs on behind it; the trace's time event shows
    // that time stands still.
    EXPECT_NE(paused.Output.find(R"("ev":"time","paused":true)"), std::string::npos);

    // The title and the buttons stay inside the window, apart, at every screen shape.
    const char* parts[] = {"LevelInterface/Pause/Window/Title", "LevelInterface/Pause/Window/ResumeButton",
                           "LevelInterface/Pause/Window/RestartButton",
                           "LevelInterface/Pause/Window/SaveReplayButton",
                           "LevelInterface/Pause/Window/MenuButton"};
    for (const ScreenShape& shape : SHAPES) {
        SCOPED_TRACE(shape.Name);
        ShippedScene shaped(shape.Size, 4, 2);
        shaped.LoadLevel(4);
        ASSERT_EQ(shaped.Click("LevelInterface/Game/PauseButton"),
                  platform::EventSystem::ClickResult::Clicked);
        shaped.Frames(1);
        const UiRect frame = *shaped.Rect("LevelInterface/Pause/Window");
        EXPECT_TRUE(Inside(frame, shape.Size)) << Describe(frame);
        for (const char* a : parts) {
            const UiRect r = *shaped.Rect(a);
            EXPECT_TRUE(Contains(frame, r.Min) && Contains(frame, r.Max)) << a;
            for (const char* b : parts) {
                // Compares pointers, not texts, which is enough because both loops walk the same
                // array.
                if (a != b) {
                    EXPECT_FALSE(Overlap(r, *shaped.Rect(b))) << a << " / " << b;
                }
            }
        }
    }

    // A scene at the size of the screenshots, since those in the loop above had their own sizes
    // and are gone by now.
    ShippedScene s(screen, 4, 2);
    s.LoadLevel(4);
    ASSERT_EQ(s.Click("LevelInterface/Game/PauseButton"), platform::EventSystem::ClickResult::Clicked);
    s.Frames(1);
    const UiRect window = *s.Rect("LevelInterface/Pause/Window");
    // Leaves out parts[0], the title, so buttons[0] is Resume and the other three are the blue
    // ones.
    const char* buttons[] = {parts[1], parts[2], parts[3], parts[4]};
    const Picture& p = paused.Image;
    // The panel's blue header behind its title, the green Resume button.
    const UiRect title = *s.Rect("LevelInterface/Pause/Window/Title");
    EXPECT_GT(p.Share(title, [](std::array<int, 3> c) { return c[2] > 200 && c[2] > c[0] + 100; }), 0.4);
    EXPECT_GT(p.Share(*s.Rect(buttons[0]),
                      [](std::array<int, 3> c) { return c[1] > c[0] + 40 && c[1] > c[2] + 40; }),
              0.6);
    // Restart, Save replay and Main menu share one blue face.
    for (const char* path : {buttons[1], buttons[2], buttons[3]}) {
        EXPECT_GT(p.Share(*s.Rect(path), [](std::array<int, 3> c) { return c[2] > c[0] + 60; }), 0.6) << path;
    }
    // Outside the window the game is dimmed: darker than the same place unpaused.
    const UiRect below{{0, window.Max.y + 10}, {float(screen.x), float(screen.y)}};
    double before = 0, after = 0;
    int n = 0;
    // Every seventh pixel in both directions is enough for an average, and both pictures are read
    // at the same points.
    for (int y = int(below.Min.y); y < int(below.Max.y); y += 7) {
        for (int x = 0; x < screen.x; x += 7) {
            before += Luma(playing.Image.At(x, y));
            after += Luma(p.At(x, y));
            ++n;
        }
    }
    // Less than 60 percent of the former brightness: if the strip averaged 100 before, it has to
    // stay under 60 when paused.
    EXPECT_LT(after / n, 0.6 * before / n) << "the game behind the pause screen is not dimmed";
}

// A player on level 2 of the first pass with 100 money gets the hand over Damage, with Play held
// back. The position is checked in process at every shape, the drawn hand in one screenshot.
TEST_F(PlayScreensTest, MenuAfterLevelOnePointsTheHintAtDamage) {
    const glm::ivec2 screen{540, 960};
    for (const ScreenShape& shape : SHAPES) {
        SCOPED_TRACE(shape.Name);
        ShippedScene s(shape.Size, 2, 1, 100);
        s.Load("MainMenu_scene");
        const auto hand = s.Rect("Canvas/Hand");
        ASSERT_TRUE(hand) << "no hint";
        EXPECT_FALSE(s.Rect("Canvas/PlayButton")) << "Play shows before Damage is bought";
        const UiRect damage = *s.Rect("Canvas/Upgrades/DamageButton");
        const UiRect luck = *s.Rect("Canvas/Upgrades/LuckButton");
        // Over the damage row, its fingertip (the bottom: the hand points down) just above it.
        const float centreX = 0.5f * (hand->Min.x + hand->Max.x);
        EXPECT_TRUE(centreX > damage.Min.x && centreX < damage.Max.x) << Describe(*hand);
        // The fingertip may reach a quarter of the button's height into it, and the next check
        // lets it hover at most 15 percent of the screen's height above: 144 pixels at 960.
        EXPECT_LE(hand->Max.y, damage.Min.y + 0.25f * (damage.Max.y - damage.Min.y)) << Describe(*hand);
        EXPECT_GE(hand->Max.y, damage.Min.y - 0.15f * float(shape.Size.y)) << Describe(*hand);
        EXPECT_FALSE(Overlap(*hand, luck));
    }
    const Shot shot = TakeShot("menu",
                               R"({"store": {"level": 2, "level_loop": 1, "money": 100},
        "start": {"scene": "MainMenu_scene"}, "steps": [{"wait": 1.2}, {"snapshot": "menu"}]})",
                               screen);
    SKIP_WITHOUT_DISPLAY(shot);
    ASSERT_EQ(shot.Status, 0) << shot.Output;
    const Json menu = shot.Snapshot("menu");
    ASSERT_TRUE(menu.is_object());
    EXPECT_TRUE(ShownIn(menu, "Canvas/Hand"));
    EXPECT_FALSE(ShownIn(menu, "Canvas/PlayButton"));
    EXPECT_EQ(TextIn(menu, "Canvas/Upgrades/DamageButton/EffectText"), "+2% damage");
    // The same level, pass and money as in the scenario's store, so that the hand stands here
    // where the game has drawn it.
    ShippedScene s(screen, 2, 1, 100);
    s.Load("MainMenu_scene");
    EXPECT_GT(shot.Image.Share(*s.Rect("Canvas/Hand"), Skin), 0.15)
        << "the hand is not drawn where it stands";
}

// --- The interface's panels, hearts, stars and the menu at every screen shape ---

namespace {

// The level's waves replaced by quick ones (enemies that run to the base in a few seconds, one hit
// kills them), so that a test reaches the end of a level with a chosen number of hearts lost. Each
// entry is a wave's enemy count; a negative one is a quiet wave, whose one enemy comes after a minute.
void WriteQuickLevel(const test::TestAssets& files, int number, const std::vector<int>& waves) {
    // The same relative path serves for reading the shipped file and for writing the replacement
    // under overlay/, so the overlay folder given with --assets stands in for that one file. Level
    // 4 becomes data/levels/level_04.json.
    char name[32];
    std::snprintf(name, sizeof name, "data/levels/level_%02d.json", number);
    std::ifstream in(std::string(CELLKEEP_SOURCE_ASSETS) + "/" + name);
    // Starts from the shipped level and replaces only its waves, so the rest of the level's
    // settings stay as the game has them.
    Json level = Json::parse(in);
    level["Waves"] = Json::array();
    for (int count : waves) {
        Json parts = Json::array();
        // A part without a unit template holds the wave open for 60 seconds before the real part
        // starts. With -1 the wave is this pause followed by abs(-1) = 1 enemy.
        if (count < 0) {
            parts.push_back(
                {{"UnitTemplate", nullptr}, {"UnitCount", 1}, {"Delay", 0}, {"DelayForNextPart", 60}});
        }
        parts.push_back({{"UnitTemplate", {{"template", "enemies/basic"}}},
                         {"UnitCount", std::abs(count)},
                         {"Delay", 0.3},
                         {"DelayForNextPart", 0}});
        level["Waves"].push_back({{"WaveParts", parts}});
    }
    files.Write(std::string("overlay/") + name, level.dump());
    // Speed and Hp are changed for the basic enemy, the template that the waves above use. A test
    // that passes this overlay gets both files together.
    files.Write("overlay/data/enemies/basic.json", R"({"type": "UnitStats", "Speed": 9, "Hp": 1})");
}

// The limit on blue separates gold from white and cream, whose blue is high.
bool Gold(std::array<int, 3> c) {
    return c[0] > 200 && c[1] > 150 && c[2] < 100;
}
// Blue has to lie between 181 and 239: gold falls below that range and pure white, with 255, above
// it.
bool Cream(std::array<int, 3> c) {
    return c[0] > 230 && c[1] > 220 && c[2] > 180 && c[2] < 240;
}

// The rectangles of a panel's parts lie inside the screen and inside its window, apart from each other.
void ExpectPanelFits(ShippedScene& s, const std::string& window, const std::vector<std::string>& parts,
                     glm::ivec2 screen) {
    // Being void, the helper may use ASSERT, but a failure leaves just the helper and the caller
    // goes on. The parts are tested against the screen and against each other; a caller that wants
    // them inside the window compares them itself.
    const auto frame = s.Rect(window);
    ASSERT_TRUE(frame) << window << " is not shown";
    EXPECT_TRUE(Inside(*frame, screen)) << window << " " << Describe(*frame);
    std::vector<UiRect> rects;
    for (const std::string& part : parts) {
        const auto r = s.Rect(part);
        ASSERT_TRUE(r) << part << " is not shown";
        EXPECT_TRUE(Inside(*r, screen)) << part << " " << Describe(*r);
        rects.push_back(*r);
    }
    for (size_t i = 0; i < rects.size(); ++i) {
        for (size_t j = i + 1; j < rects.size(); ++j) {
            EXPECT_FALSE(Overlap(rects[i], rects[j])) << parts[i] << " / " << parts[j];
        }
    }
}

} // namespace

// Each block builds its own scene, because a panel brought up in one state would get in the way of
// the next. The states are forced where that is quicker than playing to them.
TEST_F(PlayScreensTest, EveryPanelAndItsButtonsFitTheScreenAtEveryShape) {
    const std::string W = "LevelInterface/Win/", L = "LevelInterface/Lose/",
                      P = "LevelInterface/Pause/Window/";
    for (const ScreenShape& shape : SHAPES) {
        SCOPED_TRACE(shape.Name);
        {
            // The last level of the list: the win panel with the campaign's end above it.
            ShippedScene s(shape.Size, 30, 1);
            s.LoadLevel(30);
            // Puts the level's state machine straight into Win without playing 30 levels; 40
            // frames then let the panel come in before it is measured.
            s.Engine().GetScene().FindFirst<level::LevelController>()->Fsm().ChangeState(
                level::LevelController::LevelState::Win);
            s.Frames(40);
            ExpectPanelFits(s, W + "Window",
                            {W + "Campaign", W + "Title", W + "Stars", W + "RewardRow", W + "NextLevelButton",
                             W + "MenuButton"},
                            shape.Size);
            const UiRect window = *s.Rect(W + "Window");
            // Campaign is not in this list: it stands above the window, while these five have to
            // lie in it.
            for (const char* part : {"Title", "Stars", "RewardRow", "NextLevelButton", "MenuButton"}) {
                const UiRect r = *s.Rect(W + part);
                EXPECT_TRUE(Contains(window, r.Min) && Contains(window, r.Max)) << part;
            }
        }
        {
            ShippedScene s(shape.Size, 4, 2);
            s.LoadLevel(4);
            auto* level = s.Engine().GetScene().FindFirst<level::LevelController>();
            // With no health left the level is lost, which brings up the Lose panel without any
            // enemy.
            level->levelStoreManager->Health().SetValue(0);
            s.Frames(40);
            ExpectPanelFits(s, L + "Window",
                            {L + "Title", L + "Skull", L + "WaveText", L + "RestartButton", L + "MenuButton"},
                            shape.Size);
            // Screen y grows downwards, so Restart ending before Menu begins means that Restart is
            // on top.
            EXPECT_LT(s.Rect(L + "RestartButton")->Max.y, s.Rect(L + "MenuButton")->Min.y) << "Restart first";
        }
        {
            ShippedScene s(shape.Size, 4, 2);
            s.LoadLevel(4);
            ASSERT_EQ(s.Click("LevelInterface/Game/PauseButton"),
                      platform::EventSystem::ClickResult::Clicked);
            s.Frames(1);
            ExpectPanelFits(s, "LevelInterface/Pause/Window",
                            {P + "Title", P + "ResumeButton", P + "RestartButton", P + "SaveReplayButton",
                             P + "MenuButton"},
                            shape.Size);
        }
        {
            ShippedScene s(shape.Size, 3, 1);
            s.Load("MainMenu_scene");
            ASSERT_EQ(s.Click("Canvas/SettingsButton"), platform::EventSystem::ClickResult::Clicked);
            s.Frames(30);
            const std::string S = "Canvas/SettingsPanel/Window/";
            ExpectPanelFits(s, "Canvas/SettingsPanel/Window",
                            {S + "Title", S + "Sound", S + "Music", S + "Vibration", S + "CloseButton"},
                            shape.Size);
            for (const char* row : {"Sound", "Music", "Vibration"}) {
                // Icon, name and switch side by side inside the row.
                const UiRect r = *s.Rect(S + row);
                std::vector<UiRect> parts;
                for (const char* part : {"/Icon", "/Label", "/Switch"}) {
                    parts.push_back(*s.Rect(S + row + part));
                    EXPECT_TRUE(Contains(r, parts.back().Min) && Contains(r, parts.back().Max))
                        << row << part;
                }
                // Neighbours may overlap by less than one pixel, which leaves room for rounding in
                // the layout.
                EXPECT_LT(parts[0].Max.x, parts[1].Min.x + 1) << row;
                EXPECT_LT(parts[1].Max.x, parts[2].Min.x + 1) << row;
            }
        }
    }
}

// Follows each creature through 30 seconds of the menu and measures the longest time without a
// break in which it could not be seen.
TEST_F(PlayScreensTest, MenuTitleIsInsideTheScreenAndTheCreaturesAreNeverLongBehindACard) {
    // A coarser step than DT, for a long watch with fewer frames: 30 seconds take about 900 of
    // them, and half a second behind a card is about 15.
    constexpr double STEP = 1.0 / 30.0;
    constexpr double LONGEST_CROSSING = 0.5; // seconds a creature may spend behind a card
    for (const ScreenShape& shape : SHAPES) {
        SCOPED_TRACE(shape.Name);
        ShippedScene s(shape.Size, 5, 2, 500);
        s.Load("MainMenu_scene");
        const auto title = s.Rect("Canvas/Title");
        ASSERT_TRUE(title);
        EXPECT_TRUE(Inside(*title, shape.Size)) << Describe(*title);
        std::vector<UiRect> cards;
        for (const char* card :
             {"Canvas/Upgrades/DamageButton", "Canvas/Upgrades/LuckButton", "Canvas/Upgrades/IncomeButton",
              "Canvas/PlayButton", "Canvas/MoneyRow", "Canvas/Title", "Canvas/Pass"}) {
            const auto r = s.Rect(card);
            ASSERT_TRUE(r) << card;
            cards.push_back(*r);
        }
        // cards[0] is the Damage button, the first name in the list above. The title is in that
        // list too, since a creature can vanish behind it as well.
        EXPECT_FALSE(Overlap(*title, cards[0])) << "the title and the first card";
        platform::Camera* camera = platform::Camera::MainOf(s.Engine().GetScene());
        auto dinos = s.Engine().GetScene().FindAll<ui::WalkingDino>();
        ASSERT_EQ(dinos.size(), 3u);
        std::vector<double> behind(dinos.size(), 0.0), longest(dinos.size(), 0.0);
        for (double t = 0; t < 30.0; t += STEP) {
            // Calls the engine directly because ShippedScene::Frames has its own step, and the
            // cards were measured before the loop.
            s.Engine().Frame(STEP);
            for (size_t i = 0; i < dinos.size(); ++i) {
                // Seen when the middle of its body is on the screen and on no card.
                const glm::vec2 p = camera->WorldToScreenPoint(dinos[i]->GetTransform().GetPosition() +
                                                               glm::vec3(0, 0.4f, 0));
                // Being off the screen counts as hidden just like being behind a card, so a
                // creature that walks out has to be back in time.
                bool hidden = !Contains(UiRect{{0, 0}, glm::vec2(shape.Size)}, p);
                for (const UiRect& card : cards) {
                    hidden |= Contains(card, p);
                }
                // The time grows while the creature stays hidden and falls back to zero once it is
                // seen. Hidden for 10 steps, seen for one and hidden for 12 gives a longest time
                // of 12 / 30 = 0.4 s, not 22 steps.
                behind[i] = hidden ? behind[i] + STEP : 0.0;
                longest[i] = std::max(longest[i], behind[i]);
            }
        }
        for (size_t i = 0; i < dinos.size(); ++i) {
            EXPECT_LE(longest[i], LONGEST_CROSSING) << "creature " << i;
        }
    }
}

// One case per screen shape: each takes the game's screenshots at its shape.
class ShapeScreensTest : public PlayScreensTest, public ::testing::WithParamInterface<ScreenShape> {};

TEST_P(ShapeScreensTest, MenuShowsItsTitleAndThePassOncePastTheFirst) {
    {
        const ScreenShape& shape = GetParam();
        SCOPED_TRACE(shape.Name);
        // A frame time of 0.1 s reaches the end of the scenario's waits in few rendered frames,
        // which keeps a run per shape short.
        const Shot shot = TakeShot(std::string("menu-") + std::to_string(shape.Size.x),
                                   R"({"store": {"level": 7, "level_loop": 2, "money": 50},
            "start": {"scene": "MainMenu_scene"}, "steps": [{"wait": 1.0}, {"snapshot": "menu"}]})",
                                   shape.Size, "--dt 0.1");
        SKIP_WITHOUT_DISPLAY(shot);
        ASSERT_EQ(shot.Status, 0) << shot.Output;
        const Json menu = shot.Snapshot("menu");
        ASSERT_TRUE(menu.is_object());
        EXPECT_EQ(TextIn(menu, "Canvas/Title"), "Cellkeep");
        EXPECT_TRUE(ShownIn(menu, "Canvas/Pass"));
        EXPECT_EQ(TextIn(menu, "Canvas/Pass/PassText"), "Pass 2");
        // Uses the same progress as the scenario's store, so the title and the cards stand where
        // the picture has them.
        ShippedScene s(shape.Size, 7, 2, 50);
        s.Load("MainMenu_scene");
        // The title's cream letters and their dark outline, where the scene puts the title.
        const UiRect title = *s.Rect("Canvas/Title");
        EXPECT_GT(shot.Image.Share(title, Cream), 0.12) << Describe(title);
        EXPECT_GT(shot.Image.Share(title, Dark), 0.06) << Describe(title);
        // Cards are opaque: the one that cannot be bought shows its own face, not the meadow.
        UiRect card = *s.Rect("Canvas/Upgrades/IncomeButton");
        // Takes 15 percent off each side: a card of 200 by 100 pixels loses 30 at the left and
        // right and 15 at the top and bottom.
        const glm::vec2 inset = 0.15f * (card.Max - card.Min); // off the rounded corners
        card = UiRect{card.Min + inset, card.Max - inset};
        // Green has to lead both other channels by more than 30, which an opaque card's own face
        // should hardly show; two percent is left for stray pixels.
        EXPECT_LT(
            shot.Image.Share(card, [](std::array<int, 3> c) { return c[1] > c[0] + 30 && c[1] > c[2] + 30; }),
            0.02)
            << "green meadow through the card";
    }
}

TEST_P(ShapeScreensTest, FiveHeartSlotsAfterTwoHeartsAreLost) {
    // No tower is bought, so both enemies of the first wave reach the base. The quiet second wave
    // then keeps the level in play while the snapshot and the picture are taken.
    WriteQuickLevel(files, 4, {2, -1});
    const std::string overlay = "--assets " + (files.Folder() / "overlay").string();
    {
        const ScreenShape& shape = GetParam();
        SCOPED_TRACE(shape.Name);
        const Shot shot = TakeShot(std::string("hearts-") + std::to_string(shape.Size.x),
                                   R"({"store": {"level": 4, "level_loop": 2}, "start": {"level": 4},
            "steps": [{"wait": 0.3}, {"call": "LevelController.StartLevel"}, {"wait": 10.5},
                      {"snapshot": "hurt"}]})",
                                   shape.Size, "--dt 0.1 " + overlay);
        SKIP_WITHOUT_DISPLAY(shot);
        ASSERT_EQ(shot.Status, 0) << shot.Output;
        const Json hurt = shot.Snapshot("hurt");
        ASSERT_TRUE(hurt.is_object());
        // The pixel checks below assume two empty slots and three full ones, so a run that lost
        // another number of hearts stops here with a clearer message.
        ASSERT_EQ(hurt["health"], 3) << "two enemies should have reached the base";
        // The same scene in process, with the same health: where the slots and hearts stand.
        ShippedScene s(shape.Size, 4, 2);
        s.LoadLevel(4);
        auto* level = s.Engine().GetScene().FindFirst<level::LevelController>();
        // Goes from five to three in two steps with a frame between them, so that each heart is
        // lost by itself as in the game, then gives 80 frames for the changes to finish.
        level->levelStoreManager->Health().SetValue(4);
        s.Frames(1);
        level->levelStoreManager->Health().SetValue(3);
        s.Frames(80);
        const auto slots =
            s.Engine().GetScene().Find("LevelInterface/Game/HeartSlots")->GetTransform().Children();
        ASSERT_EQ(slots.size(), 5u);
        std::vector<double> bright;
        for (size_t i = 0; i < slots.size(); ++i) {
            const UiRect r = *s.Rect(slots[i]);
            EXPECT_TRUE(Inside(r, shape.Size)) << "slot " << i << " " << Describe(r);
            // Measures the game's picture at the slot found in process, which is why both need the
            // same screen size.
            bright.push_back(shot.Image.Share(r, White));
        }
        // The two lost hearts are outlines: some white, much less than a heart that fills its slot.
        for (size_t i = 0; i < 5; ++i) {
            // The slots empty from the front: numbers 0 and 1 are the lost hearts, 2 to 4 the ones
            // still there.
            if (i < 2) {
                EXPECT_GT(bright[i], 0.015) << "slot " << i << ": no outline";
            } else {
                // Compared with the brighter of the two outlines instead of a fixed share: with
                // outlines of 0.05 and 0.06, a full heart has to show more than 0.12.
                EXPECT_GT(bright[i], 2.0 * std::max(bright[0], bright[1])) << "slot " << i << ": no heart";
            }
        }
    }
}

TEST_P(ShapeScreensTest, WinPanelShowsEveryStarSlotWithTheEarnedOnesGold) {
    // One wave of two enemies that nobody stops: they cost two of the five hearts and the wave is
    // over, so the level is won with three stars.
    WriteQuickLevel(files, 3, {2});
    const std::string overlay = "--assets " + (files.Folder() / "overlay").string();
    {
        const ScreenShape& shape = GetParam();
        SCOPED_TRACE(shape.Name);
        const Shot shot = TakeShot(std::string("stars-") + std::to_string(shape.Size.x),
                                   R"({"store": {"level": 3, "level_loop": 2}, "start": {"level": 3},
            "steps": [{"wait": 0.3}, {"call": "LevelController.StartLevel"}, {"wait": 15},
                      {"snapshot": "won"}]})",
                                   shape.Size, "--dt 0.1 " + overlay);
        SKIP_WITHOUT_DISPLAY(shot);
        ASSERT_EQ(shot.Status, 0) << shot.Output;
        const Json won = shot.Snapshot("won");
        ASSERT_TRUE(won.is_object());
        ASSERT_EQ(won["state"], "Win");
        ASSERT_EQ(won["health"], 3);
        ShippedScene s(shape.Size, 3, 2);
        s.LoadLevel(3);
        // Only the places of the slots are needed from this scene, so the panel is simply shown
        // instead of being won; the earned stars are looked for in the game's picture.
        s.Engine().GetScene().Find("LevelInterface/Win")->SetShown(true);
        s.Frames(1);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE("slot " + std::to_string(i));
            const UiRect r = *s.Rect("LevelInterface/Win/Stars/Slot" + std::to_string(i));
            EXPECT_TRUE(Inside(r, shape.Size)) << Describe(r);
            const double gold = shot.Image.Share(r, Gold);
            if (i < 3) {
                // An earned star is a large gold area. An empty slot must have next to none, but
                // must still be dark enough to show that it is drawn at all.
                EXPECT_GT(gold, 0.25) << "an earned star";
            } else {
                EXPECT_LT(gold, 0.01) << "an empty slot";
                EXPECT_GT(shot.Image.Share(r, Dark), 0.25) << "the empty slot is not drawn";
            }
        }
        EXPECT_GT(shot.Image.Share(*s.Rect("LevelInterface/Win/RewardRow/Coin"), Gold), 0.3)
            << "the reward's coin";
        EXPECT_EQ(TextIn(won, "LevelInterface/Win/RewardRow/Reward"), "+60");
    }
}

// Four runs of the game that end in different states, each described by a Case: the texts that
// must be on the screen and the objects that must not.
TEST_F(PlayScreensTest, EndOfLevelTextsTheCampaignTheLoseWaveBoardFullAndALaterPassesNext) {
    WriteQuickLevel(files, 30, {2});
    WriteQuickLevel(files, 1, {1});
    // Seven enemies in two waves against five hearts: the first wave costs one heart and the
    // second takes the rest, so the level is lost in wave 2 of 2.
    WriteQuickLevel(files, 6, {1, 6});
    // A level that starts rich enough to fill its board.
    {
        std::ifstream in(std::string(CELLKEEP_SOURCE_ASSETS) + "/scenes/Level_base.json");
        Json scene = Json::parse(in);
        for (Json& object : scene["objects"]) {
            if (object.value("name", "") == "Level") {
                object["components"][0]["baseMoney"] = 1000000;
            }
        }
        // Written to a folder of its own, so that only the run which names it starts rich and the
        // others keep the shipped scene.
        files.Write("rich/scenes/Level_base.json", scene.dump());
    }
    const std::string overlay = "--dt 0.1 --assets " + (files.Folder() / "overlay").string();
    struct Case {
        const char* Name;
        std::string Scenario;
        std::string Extra;
        std::vector<std::pair<std::string, std::string>> Texts; // shown, with these texts
        std::vector<std::string> Hidden;
    };
    std::string buys;
    for (int i = 0; i < 70; ++i) {
        // Each click ends with a comma because the steps are joined into one JSON list and a wait
        // follows the last of them.
        buys += R"({"click": "LevelInterface/Game/BuyButton"},)";
    }
    const std::vector<Case> cases = {
        {"campaign",
         R"({"store": {"level": 30, "level_loop": 1}, "start": {"level": 30}, "steps": [{"wait": 0.3},
            {"call": "LevelController.StartLevel"}, {"wait": 9}, {"snapshot": "end"}]})",
         overlay,
         {{"LevelInterface/Win/Campaign/Label", "Campaign complete!"},
          {"LevelInterface/Win/Campaign/PassText", "Pass 1"},
          {"LevelInterface/Win/Title", "Victory!"},
          {"LevelInterface/Win/NextLevelButton/Label", "Next"}},
         {}},
        {"lose",
         R"({"store": {"level": 6, "level_loop": 2}, "start": {"level": 6}, "steps": [{"wait": 0.3},
            {"call": "LevelController.StartLevel"}, {"wait": 25}, {"snapshot": "end"}]})",
         overlay,
         {{"LevelInterface/Lose/Title", "Defeat"},
          {"LevelInterface/Lose/WaveText", "Wave 2/2"},
          {"LevelInterface/Lose/RestartButton/Label", "Restart"}},
         {}},
        {"full",
         R"({"store": {"level": 4, "level_loop": 2}, "start": {"level": 4}, "steps": [{"wait": 0.3},)" +
             buys + R"({"wait": 0.2}, {"snapshot": "end"}]})",
         "--dt 0.1 --assets " + (files.Folder() / "rich").string(),
         {{"LevelInterface/Game/BuyButton/BoardFull", "Board full"}},
         {"LevelInterface/Game/BuyButton/Price"}},
        {"later-pass",
         R"({"store": {"level": 1, "level_loop": 2}, "start": {"level": 1}, "steps": [{"wait": 0.3},
            {"call": "LevelController.StartLevel"}, {"wait": 9}, {"snapshot": "end"}]})",
         overlay,
         {{"LevelInterface/Win/NextLevelButton/Label", "Next"},
          {"LevelInterface/Win/MenuButton/Label", "Menu"}},
         {"LevelInterface/Tutorial/HandExit", "LevelInterface/Win/Campaign"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Shot shot = TakeShot(c.Name, c.Scenario, {540, 960}, c.Extra);
        SKIP_WITHOUT_DISPLAY(shot);
        ASSERT_EQ(shot.Status, 0) << shot.Output;
        const Json end = shot.Snapshot("end");
        ASSERT_TRUE(end.is_object());
        // Texts and visibility are separate lists in the snapshot, so each expected path is looked
        // up in both.
        for (const auto& [path, text] : c.Texts) {
            EXPECT_EQ(TextIn(end, path), text) << path;
            EXPECT_TRUE(ShownIn(end, path)) << path;
        }
        for (const std::string& path : c.Hidden) {
            EXPECT_FALSE(ShownIn(end, path)) << path;
        }
    }
}

// --- Wide screens ---

namespace {

// The board's ground (every cell's square) on the screen: the four outer corners, in screen pixels.
std::array<glm::vec2, 4> BoardOutline(platform::Engine& engine) {
    auto* level = engine.GetScene().FindFirst<level::LevelController>();
    // Lowest and highest start turned inside out, so the first cell sets both.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const auto& grid : level->Grids()) {
        lo = glm::min(lo, grid->GetTransform().GetPosition());
        hi = glm::max(hi, grid->GetTransform().GetPosition());
    }
    // The positions are the middles of the cells, so the ground reaches half a cell further on
    // each side: with cells one unit wide and middles from -2 to 2 it spans -2.5 to 2.5.
    const float half = 0.5f * level->gridSize;
    platform::Camera* camera = platform::Camera::MainOf(engine.GetScene());
    // The corners go round the board in order, so that neighbours in the array share an edge.
    // Overlap builds its edges from neighbours and would get diagonals from another order. In
    // perspective the result is a four-sided shape, not an upright rectangle.
    return {camera->WorldToScreenPoint({lo.x - half, 0, lo.z - half}),
            camera->WorldToScreenPoint({hi.x + half, 0, lo.z - half}),
            camera->WorldToScreenPoint({hi.x + half, 0, hi.z + half}),
            camera->WorldToScreenPoint({lo.x - half, 0, hi.z + half})};
}

// True when the rectangle and the convex outline share more than an edge (separating axes).
bool Overlap(const UiRect& r, const std::array<glm::vec2, 4>& outline) {
    // Two convex shapes are apart exactly when some line across one of their edges separates them.
    // The upright rectangle needs just the two screen axes; the outline adds one direction for
    // each of its four edges.
    std::vector<glm::vec2> axes = {{1, 0}, {0, 1}};
    for (size_t i = 0; i < outline.size(); ++i) {
        const glm::vec2 edge = outline[(i + 1) % outline.size()] - outline[i];
        // Turning an edge (x, y) to (-y, x) gives the direction square to it. Its length does not
        // matter, as both shapes are projected onto the same axis.
        axes.push_back({-edge.y, edge.x});
    }
    const glm::vec2 corners[4] = {r.Min, {r.Max.x, r.Min.y}, r.Max, {r.Min.x, r.Max.y}};
    for (const glm::vec2 axis : axes) {
        // The spans of the two shapes along this axis, started anew for each one: a is the
        // rectangle, b the outline.
        float aLo = 1e30f, aHi = -1e30f, bLo = 1e30f, bHi = -1e30f;
        for (const glm::vec2 c : corners) {
            aLo = std::min(aLo, glm::dot(c, axis));
            aHi = std::max(aHi, glm::dot(c, axis));
        }
        for (const glm::vec2 c : outline) {
            bLo = std::min(bLo, glm::dot(c, axis));
            bHi = std::max(bHi, glm::dot(c, axis));
        }
        // One gap is enough to know the answer. Touching counts as apart: a rectangle spanning 0
        // to 100 beside a board spanning 100 to 600 does not overlap it.
        if (aHi <= bLo || bHi <= aLo) {
            return false;
        }
    }
    return true;
}

// Everything of the level's interface that stands on the screen while the board is played: the
// heads-up display, the pre-play countdown, the buy tip and the tutorial's hands at the buttons.
const char* const BESIDE_THE_BOARD[] = {
    "LevelInterface/Game/PauseButton",  "LevelInterface/Game/MoneyRow",
    "LevelInterface/Game/Hearts",       "LevelInterface/Game/HeartSlots",
    "LevelInterface/Game/Info",         "LevelInterface/Game/SpeedButton",
    "LevelInterface/Game/BuyButton",    "LevelInterface/Game/StartWaveButton",
    "LevelInterface/Game/Tip",          "LevelInterface/Menu/Title",
    "LevelInterface/PrePlayTimer",      "LevelInterface/Tutorial/HandBuy",
    "LevelInterface/Tutorial/HandStart"};

} // namespace

// Projects the board's ground and both bases onto the screen, then checks that each part of the
// interface stays on the screen and off the board, including parts that are hidden at the moment.
TEST_F(PlayScreensTest, OnWideScreensTheBoardFillsTheHeightAndTheInterfaceStandsBesideIt) {
    for (const glm::ivec2 screen : {glm::ivec2(1920, 1080), glm::ivec2(2340, 1080), glm::ivec2(1024, 768)}) {
        SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
        ShippedScene s(screen, 4, 2);
        s.LoadLevel(4);
        ASSERT_EQ(s.Click("LevelInterface/Game/BuyButton"), platform::EventSystem::ClickResult::Clicked);
        s.Frames(30);
        const std::array<glm::vec2, 4> board = BoardOutline(s.Engine());
        float top = 1e9f, bottom = -1e9f;
        for (const glm::vec2 c : board) {
            top = std::min(top, c.y);
            bottom = std::max(bottom, c.y);
        }
        EXPECT_GE(top, 0.0f);
        EXPECT_LE(bottom, float(screen.y));
        // The cells fill most of the height; the rest is the gate standing whole beyond them.
        EXPECT_GE(bottom - top, 0.78f * float(screen.y)) << "the cells span " << top << ".." << bottom;
        // Both bases stand on the screen, the keep whole from its foot up, the gate up to the top of its
        // arch (behind its portal, 1.55 units up).
        auto* level = s.Engine().GetScene().FindFirst<level::LevelController>();
        platform::Camera* camera = platform::Camera::MainOf(s.Engine().GetScene());
        const platform::Transform& gate = level->EnemyBase()->GetTransform();
        // The first point lies 0.35 units in front of the keep, towards lower z. The last is given
        // in the gate's own space and taken through its world matrix, so it follows the gate's
        // turn and scale; the 1 at the end makes it a position, not a direction.
        for (const glm::vec3 p :
             {level->PlayerBase()->GetTransform().GetPosition() - glm::vec3(0, 0, 0.35f), gate.GetPosition(),
              glm::vec3(gate.WorldMatrix() * glm::vec4(0, 1.55f, 0.52f, 1))}) {
            const glm::vec2 at = camera->WorldToScreenPoint(p);
            EXPECT_TRUE(Contains({glm::vec2(0), glm::vec2(screen)}, at)) << at.x << "," << at.y;
        }
        for (const char* path : BESIDE_THE_BOARD) {
            platform::SceneObject* o = s.Engine().GetScene().Find(path);
            ASSERT_NE(o, nullptr) << path;
            // Measured as it stands when shown (the tip, the countdown and the hands come and go).
            const bool shown = o->IsShown();
            // Shown just long enough to measure and then put back, with no frame in between, so
            // the game never acts on the change. The parents must be shown already, or Rect
            // returns none.
            o->SetShown(true);
            const auto r = s.Rect(o);
            o->SetShown(shown);
            ASSERT_TRUE(r) << path;
            EXPECT_TRUE(Inside(*r, screen)) << path << " " << Describe(*r);
            // Takes the overload for outlines: the board's upright bounding box would also cover
            // the corners beside its slanted sides, where controls may stand.
            EXPECT_FALSE(Overlap(*r, board)) << path << " " << Describe(*r) << " covers the board";
        }
    }
}

// On a wide screen the gate stands at the top edge: the number of a hit on an enemy coming out of it
// starts low enough that its text stays on the screen all through its rise.
TEST_F(PlayScreensTest, OnAWideScreenADamageNumberAtTheGateStaysUnderTheTopEdge) {
    for (const glm::ivec2 screen : {glm::ivec2(1920, 1080), glm::ivec2(2340, 1080), glm::ivec2(1024, 768)}) {
        SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
        ShippedScene s(screen, 4, 2);
        s.LoadLevel(4);
        auto* level = s.Engine().GetScene().FindFirst<level::LevelController>();
        const glm::vec3 gate = level->EnemyBase()->GetTransform().GetPosition();
        // Places an enemy at the gate directly instead of starting a wave, so that the hit falls
        // at the highest spot of the board. The quaternion has w first and means no turn.
        platform::SceneObject& enemy = s.Engine().GetScene().Create(
            s.Engine().Assets().LoadTemplate("enemies/basic"), gate, glm::quat(1, 0, 0, 0));
        s.Frames(1);
        enemy.GetComponent<combat::EnemyUnit>()->AddDamage(1.0f);
        platform::Camera* camera = platform::Camera::MainOf(s.Engine().GetScene());
        // The camera's own upward direction in the world, along which the label's height is
        // measured.
        const glm::vec3 up = camera->GetTransform().GetRotation() * glm::vec3(0, 1, 0);
        bool seen = false;
        // The limit has to hold through the whole rise, not just at its start, so it is checked
        // after each of 50 frames, about 0.83 s.
        for (int frame = 0; frame < 50; ++frame) {
            s.Frames(1);
            for (combat::DamageEffect* number : s.Engine().GetScene().FindAll<combat::DamageEffect>()) {
                const platform::Transform& label = number->Text()->Object().GetTransform();
                // The text's top: half its 0.6-unit height above its middle, at its present size.
                const glm::vec3 top =
                    label.GetPosition() + up * (0.3f * std::abs(label.LossyScale().y) / 0.01f);
                // In viewport terms 1 is the top edge of the screen. At a scale of 0.01 the text's
                // top is 0.3 units above its middle; at 0.015, while the number is enlarged, it is
                // 0.45.
                EXPECT_LE(camera->WorldToViewportPoint(top).y, 1.0f) << "frame " << frame;
                seen = true;
            }
        }
        // Without a number on the screen the inner loop never runs and nothing would be checked,
        // so at least one has to be seen.
        EXPECT_TRUE(seen) << "no damage number shown";
    }
}

// A purchase on a phone slides Buy aside for the start-wave button; a screen that turns wide during
// the slide (a window made wider) puts Buy in its place beside the board, where the slide must not go on
// moving it by the phone's numbers (across the board).
TEST_F(PlayScreensTest, BuySlidingWhenTheScreenTurnsWideEndsInItsPlaceBesideTheBoard) {
    const glm::ivec2 wide(1024, 768);
    // The same purchase on a screen that was wide from the beginning gives the place where Buy
    // belongs.
    ShippedScene wideFromStart(wide, 4, 2);
    wideFromStart.LoadLevel(4);
    ASSERT_EQ(wideFromStart.Click("LevelInterface/Game/BuyButton"),
              platform::EventSystem::ClickResult::Clicked);
    wideFromStart.Frames(30);
    const auto expected = wideFromStart.Rect("LevelInterface/Game/BuyButton");
    ASSERT_TRUE(expected);

    ShippedScene s({540, 960}, 4, 2);
    s.LoadLevel(4);
    ASSERT_EQ(s.Click("LevelInterface/Game/BuyButton"), platform::EventSystem::ClickResult::Clicked);
    s.Frames(3); // the slide is under way
    s.Engine().SetScreenSize(wide);
    // Checked on each frame from the first one after the change, so a slide that goes on and is
    // put right only at the end would be noticed.
    for (int frame = 0; frame < 30; ++frame) {
        s.Frames(1);
        const auto r = s.Rect("LevelInterface/Game/BuyButton");
        ASSERT_TRUE(r);
        EXPECT_NEAR(r->Min.x, expected->Min.x, 1.0f) << "frame " << frame << " " << Describe(*r);
        EXPECT_NEAR(r->Min.y, expected->Min.y, 1.0f) << "frame " << frame << " " << Describe(*r);
    }
}

// Drives the game by pointer positions, not by clicking objects, so a control that is drawn in one
// place and answers in another, or lies under something else, would fail here.
TEST_F(PlayScreensTest, OnAWideScreenTheFingerBuysDragsStartsAndPausesAsOnAPhone) {
    ShippedScene s({1920, 1080}, 4, 2);
    s.LoadLevel(4);
    auto* level = s.Engine().GetScene().FindFirst<level::LevelController>();
    // Enough money for both purchases, so that the number of towers depends on the taps alone.
    level->levelStoreManager->Money().SetValue(1000);
    s.Frames(1);
    // Press and release get a frame each, because the game reads the pointer once per frame and
    // would miss a tap that began and ended between two frames. The ASSERT leaves only the lambda.
    const auto tap = [&](const std::string& path) {
        const auto r = s.Rect(path);
        ASSERT_TRUE(r) << path;
        s.Engine().Pointer().Press(r->Center());
        s.Frames(1);
        s.Engine().Pointer().Release();
        s.Frames(1);
    };
    const auto towers = [&] {
        int n = 0;
        for (const auto& grid : level->Grids()) {
            n += grid->CurrentTower() != nullptr;
        }
        return n;
    };
    tap("LevelInterface/Game/BuyButton");
    tap("LevelInterface/Game/BuyButton");
    s.Frames(30);
    ASSERT_EQ(towers(), 2) << "two taps on Buy, two towers";

    // A drag from the first tower's cell to a free cell far from it moves the tower there.
    combat::GridElement* from = nullptr;
    combat::GridElement* to = nullptr;
    // The first occupied cell from the front and, below, the first free one from the back, which
    // puts them far apart. Cells that do not accept a tower are skipped, as a drop there could not
    // succeed.
    for (const auto& grid : level->Grids()) {
        if (!from && grid->CurrentTower()) {
            from = grid.Get();
        }
    }
    for (auto it = level->Grids().rbegin(); it != level->Grids().rend(); ++it) {
        if (!(*it)->CurrentTower() && (*it)->IsCanPlaceTower) {
            to = it->Get();
            break;
        }
    }
    ASSERT_TRUE(from && to);
    // Remembered before the drag, since afterwards the first cell is empty. Comparing pointers
    // shows that the same tower was moved, not that a second one was made.
    combat::Tower* moved = from->CurrentTower();
    // The callback runs a frame with the canvases refreshed whenever the drag needs the game to
    // move on between pointer positions.
    ASSERT_TRUE(app::DragBetweenCells(s.Engine(), *from, *to, [&] { s.Frames(1); }));
    s.Frames(30);
    EXPECT_EQ(to->CurrentTower(), moved) << "the dragged tower stands on the cell it was dropped on";
    EXPECT_EQ(from->CurrentTower(), nullptr);

    tap("LevelInterface/Game/StartWaveButton");
    // The tap leads to the countdown before the wave, not yet to Play; the pause button is then
    // tried in that state.
    EXPECT_TRUE(level->Fsm().Is(level::LevelController::LevelState::PrePlay));
    tap("LevelInterface/Game/PauseButton");
    EXPECT_TRUE(s.Rect("LevelInterface/Pause/Window")) << "the pause screen is up";
}

// Runs each of the three ShapeScreensTest cases at each of the six shapes, as 18 separate tests
// that can be skipped or fail on their own.
INSTANTIATE_TEST_SUITE_P(Shapes, ShapeScreensTest, ::testing::ValuesIn(SHAPES),
                         [](const ::testing::TestParamInfo<ScreenShape>& info) {
                             // Test names may hold only letters, digits and underscores, which
                             // rules out names such as "9:16". Width and height together are
                             // unique where the width is not: w540h960 and w540h1200.
                             return "w" + std::to_string(info.param.Size.x) + "h" +
                                    std::to_string(info.param.Size.y);
                         });
