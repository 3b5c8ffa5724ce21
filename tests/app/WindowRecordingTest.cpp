// The window's recording: a windowed run driven by synthetic input through SDL's event queue (clicks,
// drags, a merge, a pause, the pause screen's "Save replay", 2x speed, F5) is recorded, replayed headless,
// and the traces compared line by line. Runs in-process under the offscreen video driver; skips where no GLES
// context can be had.
// Sections: reading traces, the window driver (synthetic SDL input), the recorded run and its replay.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/DesktopRunner.h"
#include "app/LaunchOptions.h"
#include "combat/GridElement.h"
#include "combat/Tower.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/services/SqliteStore.h"
#include "platform/widgets/EventSystem.h"
#include "platform/world/Camera.h"
#include "support/RunBinary.h"
#include "support/TestAssets.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using cellkeep::platform::Json;
using LevelState = cellkeep::level::LevelController::LevelState;

namespace {

// --- Reading traces ---

std::vector<Json> ReadLines(const std::string& path) {
    std::vector<Json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(Json::parse(line));
        }
    }
    return lines;
}

// --- The window driver ---

// Drives a DesktopRunner by pushing SDL events and running its frames, about 60 a second (the frames'
// own times are whatever the clock gives, as a player's are).
class WindowDriver {
public:
    explicit WindowDriver(cellkeep::app::DesktopRunner& runner) : runner(runner) {}
    cellkeep::platform::Engine& Engine() { return *runner.GetEngine(); }

    bool Frame() {
        SDL_Delay(FRAME_MS);
        ++frames;
        return runner.RunFrame();
    }
    static constexpr Uint32 FRAME_MS = 15;

    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(Frame());
        }
    }
    // Runs frames until done() or limit frames; true when done.
    bool FramesUntil(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) {
                return true;
            }
            if (!Frame()) {
                return false;
            }
        }
        return done();
    }
    void Mouse(Uint32 type, glm::vec2 at) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = int(at.x);
            e.motion.y = int(at.y);
            e.motion.state = held ? SDL_BUTTON_LMASK : 0;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = int(at.x);
            e.button.y = int(at.y);
            held = type == SDL_MOUSEBUTTONDOWN;
        }
        SDL_PushEvent(&e);
    }
    void Key(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        SDL_PushEvent(&e);
    }
    // A press and release over an interface object's centre, a frame each.
    void Click(const std::string& path) {
        auto* object = Engine().GetScene().Find(path);
        ASSERT_TRUE(object) << path;
        auto centre = Events(Engine()).ScreenCenter(*object);
        ASSERT_TRUE(centre) << path << " is not shown";
        Mouse(SDL_MOUSEBUTTONDOWN, *centre);
        Frames(1);
        Mouse(SDL_MOUSEBUTTONUP, *centre);
        Frames(1);
    }
    // A finger-like drag from one world point to another over a few frames.
    void Drag(glm::vec3 from, glm::vec3 to) {
        auto* camera = cellkeep::platform::Camera::MainOf(Engine().GetScene());
        ASSERT_TRUE(camera);
        const glm::vec2 a = camera->WorldToScreenPoint(from);
        const glm::vec2 b = camera->WorldToScreenPoint(to);
        Mouse(SDL_MOUSEBUTTONDOWN, a);
        Frames(2);
        for (int i = 1; i <= 4; ++i) {
            Mouse(SDL_MOUSEMOTION, a + (b - a) * (float(i) / 4.0f));
            Frames(1);
        }
        Mouse(SDL_MOUSEBUTTONUP, b);
        Frames(2);
    }
    cellkeep::level::LevelController* Level() {
        return Engine().GetScene().FindFirst<cellkeep::level::LevelController>();
    }
    // Two towers of one kind, or none.
    std::pair<cellkeep::combat::Tower*, cellkeep::combat::Tower*> MergePair() {
        std::vector<cellkeep::combat::Tower*> towers;
        for (const auto& ref : Level()->Grids()) {
            if (auto* g = ref.Get(); g && g->CurrentTower()) {
                towers.push_back(g->CurrentTower());
            }
        }
        for (size_t i = 0; i < towers.size(); ++i) {
            for (size_t j = i + 1; j < towers.size(); ++j) {
                if (towers[i]->TowerData() == towers[j]->TowerData()) {
                    return {towers[i], towers[j]};
                }
            }
        }
        return {nullptr, nullptr};
    }
    cellkeep::combat::GridElement* FreeCell() {
        for (const auto& ref : Level()->Grids()) {
            if (auto* g = ref.Get(); g && !g->CurrentTower() && g->IsCanPlaceTower) {
                return g;
            }
        }
        return nullptr;
    }
    int frames = 0;

private:
    cellkeep::app::DesktopRunner& runner;
    bool held = false;
};

// --- The recorded run and its replay ---

TEST(WindowRecording, AWindowedRunDrivenBySdlEventsReplaysHeadlessEventForEvent) {
    cellkeep::test::TestAssets files;
    const std::string recording = (files.Folder() / "window.json").string();
    // The data folder, where F5 and the pause screen save recordings.
    const std::filesystem::path dataHome = files.Folder() / "xdg";
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    // Asked for by name: a window on no display (the front end refuses SDL's silent fall-back to it).
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const std::filesystem::path saved = dataHome / "cellkeep" / "recordings";
    std::filesystem::path savedByButton;
    cellkeep::app::LaunchOptions options;
    const std::string seed = "7";
    const char* argv[] = {"cellkeep", "--memory-store", "--seed",   seed.c_str(),
                          "--screen", "270x480",        "--record", recording.c_str()};
    ASSERT_FALSE(cellkeep::app::LaunchOptions::Parse(int(std::size(argv)), argv, options));
    {
#if defined(__SANITIZE_ADDRESS__)
        // The GL driver keeps some of what it allocates (strings, tables of the libraries it loads) until
        // the process ends; that is not the game's to free. As for the windowed runs of the other front-end
        // tests, leaks are not checked while the window lives; memory errors still are.
        __lsan::ScopedDisabler driverAllocations;
#endif
        cellkeep::app::DesktopRunner runner(options);
        const int status = runner.Start();
        if (status == 1) {
            GTEST_SKIP() << "no offscreen GLES context here";
        }
        ASSERT_EQ(status, 0);
        WindowDriver drive(runner);

        // The menu's play button, through the pointer.
        drive.Frames(20);
        drive.Click("Canvas/PlayButton");
        ASSERT_TRUE(drive.FramesUntil([&] { return drive.Level() != nullptr; }, 600)) << "no level came";
        drive.Frames(30);

        // Three towers bought; two of one kind merged; another moved to a free cell.
        for (int i = 0; i < 3; ++i) {
            drive.Click("LevelInterface/Game/BuyButton");
            drive.Frames(3);
        }
        auto [a, b] = drive.MergePair();
        if (!a) {
            drive.Click("LevelInterface/Game/BuyButton");
            drive.Frames(3);
            std::tie(a, b) = drive.MergePair();
        }
        ASSERT_TRUE(a) << "no two towers of one kind to merge";
        drive.Drag(a->GetTransform().GetPosition(), b->GetTransform().GetPosition());
        drive.Frames(20);
        for (const auto& ref : drive.Level()->Grids()) {
            auto* g = ref.Get();
            auto* free = drive.FreeCell();
            if (g && g->CurrentTower() && free) {
                drive.Drag(g->CurrentTower()->GetTransform().GetPosition(),
                           free->GetTransform().GetPosition());
                break;
            }
        }
        drive.Frames(20);

        // The waves start; a pause by the key; the pause screen's "Save replay" saves the run so far to
        // the data folder and the banner says where; resumed by the pause screen's button; 2x speed by the
        // key and back by the speed button, then 2x by the key to the end.
        drive.Click("LevelInterface/Game/StartWaveButton");
        drive.Frames(120);
        drive.Key(SDLK_ESCAPE);
        drive.Frames(30);
        ASSERT_TRUE(drive.Level()->IsPaused());
        EXPECT_FALSE(std::filesystem::exists(saved));
        drive.Click("LevelInterface/Pause/Window/SaveReplayButton");
        std::vector<std::filesystem::path> byButton;
        for (const auto& entry : std::filesystem::directory_iterator(saved)) {
            byButton.push_back(entry.path());
        }
        ASSERT_EQ(byButton.size(), 1u) << "the button saves one recording";
        EXPECT_EQ(byButton[0].extension(), ".json");
        EXPECT_TRUE(runner.Notice().Shown());
        EXPECT_EQ(runner.Notice().Title(), "Recording saved");
        EXPECT_EQ(runner.Notice().Detail(), byButton[0].string());
        savedByButton = byButton[0];
        drive.Frames(10);
        ASSERT_TRUE(drive.Level()->IsPaused()) << "saving leaves the game paused";
        drive.Click("LevelInterface/Pause/Window/ResumeButton");
        drive.Frames(10);
        ASSERT_FALSE(drive.Level()->IsPaused());
        drive.Key(SDLK_TAB);
        drive.Frames(60);
        drive.Click("LevelInterface/Game/SpeedButton");
        drive.Frames(60);
        drive.Key(SDLK_TAB);
        const bool ended = drive.FramesUntil(
            [&] {
                auto* level = drive.Level();
                auto state = level ? level->Fsm().Current() : std::nullopt;
                return state == LevelState::Win || state == LevelState::Lose;
            },
            4000);
        EXPECT_TRUE(ended) << "the level did not end within " << drive.frames << " frames";
        drive.Frames(30);

        // F5 saves the run so far; a second save within the same second must not overwrite the first.
        drive.Key(SDLK_F5);
        drive.Frames(2);
        drive.Key(SDLK_F5);
        drive.Frames(2);
        ASSERT_EQ(runner.Finish(), 0);
    }
    std::vector<std::filesystem::path> savedFiles;
    for (const auto& entry : std::filesystem::directory_iterator(saved)) {
        savedFiles.push_back(entry.path());
    }
    ASSERT_EQ(savedFiles.size(), 3u) << "the button and each F5 save one recording";
    for (const auto& file : savedFiles) {
        auto check = cellkeep::test::RunCellkeep("--headless --replay-check " + file.string());
        EXPECT_EQ(check.Status, 0) << file << "\n" << check.Output;
    }
    {
        // The button's recording holds the frame of the click: its last input is the release over the
        // button, and it ends on the pause screen, which its replay shows too (headless the button is
        // there and does nothing).
        std::ifstream file(savedByButton);
        const Json byButton = Json::parse(file);
        Json lastPointer;
        for (const Json& step : byButton["steps"]) {
            if (step.contains("pointer")) {
                lastPointer = step;
            }
        }
        EXPECT_EQ(lastPointer.value("pointer", ""), "release");
        EXPECT_EQ(byButton["steps"].back().count("frames"), 1u) << "the frame of the release is recorded";
        const std::string shown = byButton["final"]["ui"]["shown"].dump();
        EXPECT_NE(shown.find("\"LevelInterface/Pause/Window/SaveReplayButton\""), std::string::npos) << shown;
    }

    std::ifstream in(recording);
    ASSERT_TRUE(in) << "no recording written";
    const Json doc = Json::parse(in);
    // The keys are recorded as the level's operations they call; the buttons as pointer input.
    int pauseKeys = 0, speedKeys = 0, clicks = 0;
    for (const Json& step : doc["steps"]) {
        clicks += step == Json{{"sound", "click"}};
        pauseKeys += step == Json{{"call", "LevelController.TogglePause"}};
        speedKeys += step == Json{{"call", "LevelController.ToggleSpeed"}};
    }
    EXPECT_EQ(pauseKeys, 1);
    EXPECT_EQ(speedKeys, 2);
    EXPECT_GE(clicks, 6) << "the window's button clicks sound, and the sounds are recorded";
    const Json& recorded = doc["trace"];
    const std::string text = recorded.dump();
    for (const char* change :
         {R"("paused":true)", R"("paused":false,"speed":2.0)", R"("paused":false,"speed":1.0)"}) {
        EXPECT_NE(text.find(change), std::string::npos) << change;
    }
    for (const char* event : {"buy", "merge", "move", "spawn", "dead"}) {
        EXPECT_NE(recorded.dump().find(std::string(R"("ev":")") + event + "\""), std::string::npos) << event;
    }

    // Replayed headless, the trace is the window's, event for event.
    const std::string replayed = (files.Folder() / "replayed.jsonl").string();
    auto r = cellkeep::test::RunCellkeep("--headless --scenario " + recording + " --trace " + replayed);
    ASSERT_EQ(r.Status, 0) << r.Output;
    const std::vector<Json> lines = ReadLines(replayed);
    for (size_t i = 0; i < std::min(lines.size(), recorded.size()); ++i) {
        ASSERT_EQ(lines[i], recorded[i]) << "event " << i + 1 << " differs";
    }
    EXPECT_EQ(lines.size(), recorded.size());
    auto check = cellkeep::test::RunCellkeep("--headless --replay-check " + recording);
    EXPECT_EQ(check.Status, 0) << check.Output;
}

TEST(WindowStoreNotice, ASaveOfANewerVersionIsLeftAloneAndTheWindowSaysSo) {
    cellkeep::test::TestAssets files;
    const std::filesystem::path dataDir = files.Folder() / "data";
    std::filesystem::create_directories(dataDir);
    const std::string store = (dataDir / "progress.db").string();
    {
        cellkeep::platform::SqliteStore made(store);
        made.Write("level", 6);
    }
    {
        // The schema version (the header's 32-bit field at offset 60) of a later version of the game.
        std::fstream file(store, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(60);
        file.write("\0\0\0\2", 4);
    }
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    cellkeep::app::LaunchOptions options;
    const std::string dir = dataDir.string();
    const char* argv[] = {"cellkeep", "--data-dir", dir.c_str(), "--screen", "270x480"};
    ASSERT_FALSE(cellkeep::app::LaunchOptions::Parse(int(std::size(argv)), argv, options));
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan::ScopedDisabler driverAllocations;
#endif
        cellkeep::app::DesktopRunner runner(options);
        const int status = runner.Start();
        if (status == 1) {
            GTEST_SKIP() << "no offscreen GLES context here";
        }
        ASSERT_EQ(status, 0);
        EXPECT_TRUE(runner.Notice().Shown());
        EXPECT_EQ(runner.Notice().Title(), "Progress is kept in memory");
        EXPECT_NE(runner.Notice().Detail().find("newer version"), std::string::npos)
            << runner.Notice().Detail();
        EXPECT_EQ(runner.GetEngine()->Store().Read("level", 1), 1);
        runner.RunFrame();
        EXPECT_EQ(runner.Finish(), 0);
    }
    cellkeep::platform::SqliteStore reopened(store);
    EXPECT_FALSE(reopened.IsPersistent()); // still the newer version's, untouched
}

} // namespace
