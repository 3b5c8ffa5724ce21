#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/EnemyUnit.h"
#include "combat/GridElement.h"
#include "combat/Tower.h"
#include "data/LevelData.h"
#include "data/LevelStoreManager.h"
#include "data/SaveDataManager.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/world/Camera.h"
#include "support/LevelFixture.h"

using namespace cellkeep;
using platform::Json;
using State = level::LevelController::LevelState;

namespace {

constexpr double DT = 1.0 / 60.0;

class PauseAndSpeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both fields must be set before Load, which builds the level from them. The money pays
        // for the towers of the drag test.
        fixture.ControllerFields = R"("baseMoney": 1000, "fastTimeScale": 2)";
        engine = &fixture.Load(1);
        level = &fixture.Level();
        engine->GetTrace().Sink = [this](const Json& line) {
            if (line["ev"] == "time") {
                timeLines.push_back(line);
            }
        };
        // Counts how often the event is raised, so a call that changes nothing can be told from
        // one that does.
        level->OnTimeControlChanged.Subscribe([this] { ++changes; });
    }
    double Scale() { return engine->GetClock().TimeScale(); }

    test::LevelFixture fixture;
    platform::Engine* engine = nullptr;
    level::LevelController* level = nullptr;
    std::vector<Json> timeLines;
    int changes = 0;
};

TEST_F(PauseAndSpeedTest, PauseAndSpeedSetTheTimeScaleAndAreRaisedOncePerChange) {
    struct Step {
        const char* Call;
        bool Paused, Fast;
        double Scale;
        int Changes; // total so far
    };
    // Each step starts from the state the one before left, so the order matters. The scale is 0
    // while paused, otherwise 2 when fast and 1 when not.
    const std::vector<Step> steps = {
        {"ToggleSpeed", false, true, 2.0, 1},  {"Pause", true, true, 0.0, 2},
        {"Pause", true, true, 0.0, 2},        // a second pause changes nothing
        {"ToggleSpeed", true, false, 0.0, 3}, // the speed changes under the pause, time stays stopped
        {"TogglePause", false, false, 1.0, 4}, {"Resume", false, false, 1.0, 4},
        {"TogglePause", true, false, 0.0, 5},
    };
    EXPECT_EQ(Scale(), 1.0);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Call);
        const std::string call = s.Call;
        if (call == "ToggleSpeed") {
            level->ToggleSpeed();
        } else if (call == "Pause") {
            level->Pause();
        } else if (call == "Resume") {
            level->Resume();
        } else {
            level->TogglePause();
        }
        EXPECT_EQ(level->IsPaused(), s.Paused);
        EXPECT_EQ(level->IsFast(), s.Fast);
        EXPECT_EQ(Scale(), s.Scale);
        EXPECT_EQ(changes, s.Changes);
    }
    // Seven calls but five real changes: the second Pause and the Resume of a running level are
    // not traced.
    ASSERT_EQ(timeLines.size(), 5u);
    EXPECT_EQ(timeLines[1]["paused"], true);
    // The line gives the chosen speed, not the clock's scale, which is 0 at this point.
    EXPECT_EQ(timeLines[1]["speed"], 2.0);
}

TEST_F(PauseAndSpeedTest, PausedCountdownWaitsAndTheFastOneTakesHalfTheRealTime) {
    level->StartLevel();
    level->Pause();
    // More than twice the 4 s countdown, so only a stopped clock can keep the level in PrePlay.
    for (int i = 0; i < 600; ++i) { // 10 real seconds
        engine->Frame(DT);
    }
    EXPECT_TRUE(level->Fsm().Is(State::PrePlay));
    level->Resume();
    level->ToggleSpeed();
    int frames = 0;
    // The frame limit ends the loop if the countdown never finishes, and the check below then
    // fails.
    while (!level->Fsm().Is(State::Play) && frames < 1000) {
        engine->Frame(DT);
        ++frames;
    }
    // 4 s of countdown at 2x: 2 real seconds, 120 frames (one more for the frame that paused).
    EXPECT_NEAR(frames, 120, 1);
}

TEST_F(PauseAndSpeedTest, PauseIsRefusedOnceTheLevelIsOverAndLeavingResumes) {
    level->Pause();
    ASSERT_TRUE(level->IsPaused());
    level->RestartLevel(); // the transition runs in game time: it must not wait on a stopped clock
    EXPECT_FALSE(level->IsPaused());
    EXPECT_EQ(Scale(), 1.0);

    // A second level is needed because the first is already on its way out.
    test::LevelFixture other;
    auto& engine2 = other.Load(1);
    auto& level2 = other.Level();
    // Lose is entered directly, without playing, as only the state matters for refusing the pause.
    level2.Fsm().ChangeState(State::Lose);
    level2.Pause();
    EXPECT_FALSE(level2.IsPaused());
    EXPECT_EQ(engine2.GetClock().TimeScale(), 1.0);
}

TEST_F(PauseAndSpeedTest, APauseDuringADragPutsTheTowerBackOnItsCellAndTheBoardIgnoresThePointer) {
    level->BuyNewTower(); // red_1 at (0, 0)
    level->BuyNewTower(); // red_1 at (2, 0): a merge partner under the pointer
    engine->Frame(DT);
    platform::Camera* camera = platform::Camera::MainOf(engine->GetScene());
    auto cell = [&](int x, int y) { return level->CellAt({x, y}); };
    combat::Tower* held = cell(0, 0)->CurrentTower();
    ASSERT_NE(held, nullptr);
    // Noted before the drag, so the later press can aim at the place the tower must return to.
    const glm::vec3 home = held->GetTransform().GetPosition();
    engine->Pointer().Press(camera->WorldToScreenPoint(home));
    engine->Frame(DT);
    engine->Pointer().Move(camera->WorldToScreenPoint(cell(2, 0)->GetTransform().GetPosition()));
    engine->Frame(DT);
    ASSERT_EQ(level->DragTower(), held);

    level->Pause();
    // Checked without running a frame: Pause itself has to end the drag.
    EXPECT_EQ(level->DragTower(), nullptr);
    // During a drag the start cell gives up its tower, so the pause must set it there again and
    // not only move it back.
    EXPECT_EQ(cell(0, 0)->CurrentTower(), held);
    // Both towers began as red_1, so a merge would have left a different tower kind on this cell.
    EXPECT_EQ(cell(2, 0)->CurrentTower()->TowerData(), held->TowerData()) << "no merge happened";
    // While paused a press on a tower picks nothing up.
    engine->Pointer().Release();
    engine->Frame(DT);
    engine->Pointer().Press(camera->WorldToScreenPoint(home));
    engine->Frame(DT);
    EXPECT_EQ(level->DragTower(), nullptr);
}

// Pause, then Restart while the last enemy is half a second from the base, on level 2 of three: the
// transition's second runs in game time, and the enemy's arrival in it used to win the level (reward
// paid, level 3 stored) before level 2 was loaded again, so that level 3 was skipped.
TEST(LeavingALevel, NothingInTheTransitionWinsLosesBuysOrDrags) {
    const std::string loader =
        R"({"name": "Loader", "components": [{"type": "LevelLoader", "levelsManager": {"asset": "data/levels"}}]})";
    // When the one enemy of the wave reaches the base (a win, with health left), in seconds of Play.
    double arrival = 0;
    {
        test::LevelFixture probe(3);
        probe.SceneObjects = loader;
        probe.Load(2);
        probe.Level().StartLevel();
        ASSERT_TRUE(probe.RunUntilState("Play", 5));
        const double playStart = probe.GetEngine().GetClock().Time();
        ASSERT_TRUE(probe.RunUntilState("Win", 30));
        arrival = probe.GetEngine().GetClock().Time() - playStart;
        ASSERT_GT(arrival, 1.0);
    }
    for (const char* way : {"RestartLevel", "NextLevel", "OpenMenu"}) {
        SCOPED_TRACE(way);
        test::LevelFixture fixture(3);
        fixture.SceneObjects = loader;
        fixture.ControllerFields = R"("baseMoney": 1000)";
        fixture.Assets.Write("scenes/MainMenu_scene.json", R"({"objects": [{"name": "Menu"}]})");
        auto& engine = fixture.Load(2);
        data::SaveDataManager::SetLevel(2);
        auto* level = &fixture.Level();
        std::vector<std::string> states;
        engine.GetTrace().Sink = [&](const Json& line) {
            if (line["ev"] == "state") {
                states.push_back(line["state"]);
            }
        };
        level->BuyNewTower(); // a tower to try to drag
        level->StartLevel();
        ASSERT_TRUE(fixture.RunUntilState("Play", 5));
        test::RunFor(engine, arrival - 0.5);
        ASSERT_TRUE(level->Fsm().Is(State::Play));
        ASSERT_EQ(engine.GetScene().FindAll<combat::EnemyUnit>().size(), 1u);
        const int storedMoney = data::SaveDataManager::Money();
        const int levelMoney = level->levelStoreManager->Money().Value();
        level->Pause();
        const std::string call = way;
        if (call == "RestartLevel") {
            level->RestartLevel();
        } else if (call == "NextLevel") {
            level->NextLevel();
        } else {
            level->OpenMenu();
        }
        EXPECT_FALSE(level->IsPaused());
        // Everything a player could still press in that second.
        level->BuyNewTower();
        level->Pause();
        level->ToggleSpeed();
        level->RestartLevel();
        EXPECT_FALSE(level->IsPaused());
        EXPECT_FALSE(level->IsFast());
        EXPECT_EQ(engine.GetClock().TimeScale(), 1.0);
        platform::Camera* camera = platform::Camera::MainOf(engine.GetScene());
        combat::GridElement* held = level->CellAt({0, 0});
        ASSERT_NE(held->CurrentTower(), nullptr);
        engine.Pointer().Press(camera->WorldToScreenPoint(held->GetTransform().GetPosition()));
        engine.Frame(DT);
        engine.Pointer().Move(
            camera->WorldToScreenPoint(level->CellAt({3, 2})->GetTransform().GetPosition()));
        engine.Frame(DT);
        EXPECT_EQ(level->DragTower(), nullptr);
        // Up to the frame before the change of scene: the enemy has long arrived.
        test::RunFor(engine, 1.0 - 3 * DT);
        ASSERT_EQ(&fixture.Level(), level) << "the scene changed before its transition time";
        EXPECT_EQ(level->levelStoreManager->Money().Value(), levelMoney) << "no income, no purchase";
        EXPECT_EQ(states, (std::vector<std::string>{"PrePlay", "Play"}));
        EXPECT_EQ(data::SaveDataManager::Level(), 2) << "level 3 is not stored";
        EXPECT_EQ(data::SaveDataManager::Money(), storedMoney) << "no reward";
        test::RunFor(engine, 0.1);
        if (call == "OpenMenu") {
            EXPECT_EQ(engine.SceneName(), "MainMenu_scene");
        } else {
            ASSERT_NE(engine.GetScene().FindFirst<level::LevelController>(), nullptr);
            EXPECT_EQ(fixture.Level().CurrentLevelData()->Number, 2);
            EXPECT_TRUE(fixture.Level().Fsm().Is(State::Init));
        }
    }
}

} // namespace
