/*
 * Takes a level from Init through PrePlay and Play to Win or Lose, frame by frame, and checks what
 * each change leaves behind: trace lines, analytics reports, view calls, haptics and saved
 * progress. Recording services are moved into the engine, and the test keeps a plain pointer or
 * reference to them, good only while the engine owns them. Saved upgrades and switches are copied
 * into the level store, so tests that change them load the scene again and fetch the level afresh.
 * Health changes act on the frame after they are set, while an enemy's death acts at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "combat/EnemyUnit.h"
#include "data/LevelStoreManager.h"
#include "data/SaveDataManager.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/services/RecordingAnalytics.h"
#include "platform/services/RecordingHaptics.h"
#include "platform/widgets/Text.h"
#include "support/CommitRecordingStore.h"
#include "support/LevelFixture.h"

using namespace cellkeep;
using platform::Json;
using State = level::LevelController::LevelState;

namespace {

// Collects trace lines of the given events.
struct TraceLog {
    std::vector<Json> Lines;
    // The sink points back to this log, so the log must stay alive and in place while lines are
    // traced. An engine has one sink: attaching again replaces the earlier one.
    void Attach(platform::Engine& engine, std::vector<std::string> events) {
        engine.GetTrace().Sink = [this, events](const Json& line) {
            for (const auto& e : events) {
                // The loop does not stop at a match, so an event named twice in the list would be
                // stored twice.
                if (line["ev"] == e) {
                    Lines.push_back(line);
                }
            }
        };
    }
};

TEST(LevelStates, CountdownRunsFourSecondsThenPlayStartsTheWaveAndReports) {
    test::LevelFixture fixture;
    auto& engine = fixture.Load();
    TraceLog trace;
    trace.Attach(engine, {"state", "spawn"});
    auto analytics = std::make_unique<platform::RecordingAnalytics>();
    // Taken before the move, as the unique_ptr is empty afterwards.
    auto* recorded = analytics.get();
    engine.SetAnalytics(std::move(analytics));
    auto& level = fixture.Level();
    EXPECT_TRUE(level.Fsm().Is(State::Init));
    engine.Frame(1.0 / 60.0);
    level.StartLevel();
    const double started = engine.GetClock().Time();
    while (!level.Fsm().Is(State::Play)) {
        engine.Frame(1.0 / 60.0);
    }
    // Four seconds are 240 frames of 1/60 s, and the tolerance is far below one frame, so a
    // countdown that is one frame late fails.
    EXPECT_NEAR(engine.GetClock().Time() - started, 4.0, 1e-6);
    EXPECT_EQ(fixture.CountdownTexts(), (std::vector<std::string>{"3", "2", "1", "GO!"}));
    // The first enemy, the report and the change to Play share one frame.
    ASSERT_EQ(trace.Lines.size(), 3u);
    // Init was entered before the log was attached, so PrePlay is the first state seen. The spawn
    // comes ahead of the Play line because the wave starts before the state change is traced.
    EXPECT_EQ(trace.Lines[0]["state"], "PrePlay");
    EXPECT_EQ(trace.Lines[1]["ev"], "spawn");
    EXPECT_EQ(trace.Lines[2]["state"], "Play");
    EXPECT_EQ(trace.Lines[1]["frame"], trace.Lines[2]["frame"]);
    ASSERT_EQ(recorded->Reported().size(), 1u);
    EXPECT_EQ(recorded->Reported()[0].Name, "level_start");
    // A second start changes nothing: the countdown, waves and income run once.
    level.StartLevel();
    EXPECT_TRUE(level.Fsm().Is(State::Play));
}

TEST(LevelStates, IncomeOfBasePlusBonusEverySecondFromOneSecondAfterPlay) {
    test::LevelFixture fixture;
    // This is the starting balance, not income: it must not show up in the amounts earned below.
    fixture.ControllerFields = R"("baseMoney": 3)";
    auto& engine = fixture.Load();
    // Income level 1 gives a bonus of 2; the level store copies the upgrade when the level starts.
    data::SaveDataManager::SetUpgradeIncome(1);
    ASSERT_FALSE(engine.LoadScene("level").has_value());
    // The reload builds a new level, so the level and its money holder are looked up only now.
    auto& reloaded = fixture.Level();
    auto& money = reloaded.levelStoreManager->Money();
    reloaded.StartLevel();
    ASSERT_TRUE(fixture.RunUntilState("Play", 5));
    const double play = engine.GetClock().Time();
    std::vector<std::pair<double, int>> changes;
    int last = money.Value();
    // Stops shortly after the third payment at 3 s and well before a fourth.
    while (engine.GetClock().Time() < play + 3.05) {
        engine.Frame(1.0 / 60.0);
        // Payments are found by comparing the balance after each frame, so two in one frame would
        // show as a single change of 14 and fail.
        if (money.Value() != last) {
            changes.emplace_back(engine.GetClock().Time() - play, money.Value() - last);
            last = money.Value();
        }
    }
    ASSERT_EQ(changes.size(), 3u);
    for (size_t i = 0; i < changes.size(); ++i) {
        // Payments fall at 1, 2 and 3 s, with none at the moment Play begins.
        EXPECT_NEAR(changes[i].first, double(i + 1), 1.0 / 60.0 + 1e-9);
        EXPECT_EQ(changes[i].second, 5 + 2);
    }
}

TEST(LevelStates, LossReportsWholeSecondsOfPlayAndStopsEverything) {
    test::LevelFixture fixture;
    // Ten enemies a second apart keep the level in play; the loss is forced at 10.5 s.
    fixture.WavesJson =
        R"([{"WaveParts": [{"UnitTemplate": {"template": "enemy"}, "UnitCount": 10, "Delay": 1}]}])";
    // Keeps arriving enemies from losing the level before the forced loss.
    fixture.ControllerFields = R"("baseHealth": 50)";
    auto& engine = fixture.Load();
    auto analytics = std::make_unique<platform::RecordingAnalytics>();
    auto* recorded = analytics.get();
    engine.SetAnalytics(std::move(analytics));
    auto& level = fixture.Level();
    level.StartLevel();
    ASSERT_TRUE(fixture.RunUntilState("Play", 5));
    test::RunFor(engine, 10.5);
    level.levelStoreManager->Health().SetValue(0);
    // The loss is checked after a frame has run, since setting the health only records the new
    // value.
    engine.Frame(1.0 / 60.0);
    EXPECT_TRUE(level.Fsm().Is(State::Lose));
    // The first report is the level_start sent when Play began, so the finish is at index 1.
    ASSERT_EQ(recorded->Reported().size(), 2u);
    const auto& finish = recorded->Reported()[1];
    EXPECT_EQ(finish.Name, "level_finish");
    std::vector<std::string> names;
    for (const auto& p : finish.Parameters) {
        names.push_back(p.Name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"level_number", "result", "time", "level_loop"}));
    EXPECT_EQ(std::get<std::string>(*finish.Find("result")), "lose");
    // Play lasted about 10.52 s and is cut down to whole seconds; rounding to the nearest would
    // give 11.
    EXPECT_EQ(std::get<int32_t>(*finish.Find("time")), 10);
    EXPECT_EQ(recorded->Sends().size(), 2u) << "each report is sent at once";
    // Enemies go without their death events; income stops.
    const int money = level.levelStoreManager->Money().Value();
    // Two seconds would bring at least one payment if income were still running.
    test::RunFor(engine, 2.0);
    EXPECT_EQ(level.levelStoreManager->Money().Value(), money);
    EXPECT_TRUE(engine.GetScene().FindAll<combat::EnemyUnit>().empty());
    EXPECT_EQ(data::SaveDataManager::Level(), 1) << "a loss stores nothing";
}

TEST(LevelStates, EveryNumberOfTheCountdownIsSeenAtEveryFrameRate) {
    for (double dt : {1.0 / 30.0, 1.0 / 60.0, 1.0 / 120.0, 1.0 / 144.0}) {
        test::LevelFixture fixture;
        auto& engine = fixture.Load();
        auto& level = fixture.Level();
        // Text and alpha are read from the real label, because the numbers fade and a low frame
        // rate could step over the bright part of a fade.
        auto* label = engine.GetScene().Find("View/Countdown")->GetComponent<platform::Text>();
        engine.Frame(dt);
        level.StartLevel();
        std::map<std::string, float> brightest;
        while (!level.Fsm().Is(State::Play)) {
            engine.Frame(dt);
            // A hidden label does not count, whatever its alpha.
            if (label->Object().IsShown()) {
                // The first sight of a text creates its entry at 0, and after that the entry only
                // rises. A number that was never shown also reads as 0 below, and so fails.
                float& seen = brightest[label->GetText()];
                seen = std::max(seen, label->GetAlpha());
            }
        }
        for (const char* number : {"3", "2", "1", "GO!"}) {
            EXPECT_GT(brightest[number], 0.5f) << number << " at " << 1.0 / dt << " frames a second";
        }
    }
}

// The parameter is the saved vibration switch.
class WinTest : public ::testing::TestWithParam<bool> {};

TEST_P(WinTest, WinPaysHealthTimesRewardAdvancesAndTapsOnlyWithVibration) {
    const bool vibration = GetParam();
    // Two levels in the list make level 2 the last one, so winning it has to wrap around.
    test::LevelFixture fixture(2);
    auto& engine = fixture.Load(2);
    data::SaveDataManager::SetVibration(vibration);
    data::SaveDataManager::SetLevel(2);
    ASSERT_FALSE(engine.LoadScene("level").has_value()); // the store copies the switch at Init
    auto haptics = std::make_unique<platform::RecordingHaptics>();
    auto* pulses = haptics.get();
    // Installed after the reload, so nothing from loading is recorded.
    engine.SetHaptics(std::move(haptics));
    auto& level = fixture.Level();
    // Sets the factor of the reward: 3 health at 10 each pays 30. It also differs from the
    // starting 5, so it counts as a health change.
    level.levelStoreManager->Health().SetValue(3);
    engine.Frame(1.0 / 60.0); // a health change: shake and short tap
    level.StartLevel();
    ASSERT_TRUE(fixture.RunUntilState("Play", 5));
    for (auto* unit : engine.GetScene().FindAll<combat::EnemyUnit>()) {
        unit->AddDamage(1000);
    }
    EXPECT_TRUE(level.Fsm().Is(State::Win)) << "the last enemy's death wins at once";
    EXPECT_EQ(data::SaveDataManager::Money(), 30);
    // The last level of the list: level 1 of the next pass.
    EXPECT_EQ(data::SaveDataManager::Level(), 1);
    EXPECT_EQ(data::SaveDataManager::LevelLoop(), 2);
    EXPECT_NE(std::find(fixture.ViewCalls().begin(), fixture.ViewCalls().end(), "SetFinishScore 3 10"),
              fixture.ViewCalls().end());
    if (vibration) {
        // The single 50 answers the health change made before the start, and the pattern belongs
        // to the win. With the switch off neither may be recorded.
        ASSERT_EQ(pulses->Patterns().size(), 1u);
        EXPECT_EQ(pulses->Patterns()[0], (std::vector<int>{0, 50, 50, 50}));
        EXPECT_EQ(pulses->Vibrations(), (std::vector<int>{50}));
    } else {
        EXPECT_TRUE(pulses->Patterns().empty());
        EXPECT_TRUE(pulses->Vibrations().empty());
    }
}

// Bool() gives false and true, so the whole test runs once for each setting with its own fixture.
INSTANTIATE_TEST_SUITE_P(Vibration, WinTest, ::testing::Bool());

TEST(LevelStates, WinRewardAndAdvanceAreOneCommitAndTheRewardSaturates) {
    test::LevelFixture fixture(2);
    auto& engine = fixture.Load(2);
    data::SaveDataManager::SetLevel(1);
    ASSERT_FALSE(engine.LoadScene("level").has_value());
    // Only 5 below the limit, so the reward must stop at INT32_MAX. A sum that wrapped to a
    // negative number would later read as 0 money.
    auto store = std::make_unique<test::CommitRecordingStore>(
        test::CommitRecordingStore::Values{{"level", 1}, {"money", INT32_MAX - 5}});
    auto& commits = *store;
    // Put in after the scene has loaded, so that only writes made by playing and winning are
    // recorded. The reference above stays good because the object itself does not move.
    engine.SetStore(std::move(store));
    auto& level = fixture.Level();
    level.StartLevel();
    ASSERT_TRUE(fixture.RunUntilState("Play", 5));
    for (auto* unit : engine.GetScene().FindAll<combat::EnemyUnit>()) {
        unit->AddDamage(1000);
    }
    ASSERT_TRUE(level.Fsm().Is(State::Win));
    // A crash finds the level before (not paid) or after (paid and advanced), never paid but not
    // advanced, which would pay the same level again.
    ASSERT_EQ(commits.Commits().size(), 1u);
    // The whole set of values is compared, so the loop count must not appear either: level 1 is
    // not the last of the two, and winning it moves on without a new pass.
    EXPECT_EQ(commits.Commits()[0], (test::CommitRecordingStore::Values{{"level", 2}, {"money", INT32_MAX}}));
}

TEST(LevelStates, LastEnemyTakingTheLastHealthPointLosesTheLevel) {
    test::LevelFixture fixture;
    auto& engine = fixture.Load();
    TraceLog trace;
    trace.Attach(engine, {"state"});
    auto analytics = std::make_unique<platform::RecordingAnalytics>();
    auto* recorded = analytics.get();
    engine.SetAnalytics(std::move(analytics));
    auto& level = fixture.Level();
    const int storedMoney = data::SaveDataManager::Money();
    // One point left, so a single arrival brings it to 0. The frame that follows lets this change
    // be handled before the level starts.
    level.levelStoreManager->Health().SetValue(1);
    engine.Frame(1.0 / 60.0);
    level.StartLevel();
    ASSERT_TRUE(fixture.RunUntilState("Play", 5));
    // The one enemy walks to the base: health 0 in the same frame as the last enemy goes.
    ASSERT_TRUE(fixture.RunUntilState("Lose", 20));
    // Gives a win that comes late the time to show itself.
    test::RunFor(engine, 1.0);
    EXPECT_TRUE(level.Fsm().Is(State::Lose));
    EXPECT_EQ(level.levelStoreManager->Health().Value(), 0);
    // The final state alone would not reveal a brief pass through Win, which could already have
    // paid the reward.
    for (const Json& line : trace.Lines) {
        EXPECT_NE(line["state"], "Win");
    }
    EXPECT_EQ(data::SaveDataManager::Money(), storedMoney) << "no reward";
    EXPECT_EQ(data::SaveDataManager::Level(), 1) << "no level advance";
    ASSERT_FALSE(recorded->Reported().empty());
    const platform::AnalyticsValue* result = recorded->Reported().back().Find("result");
    // Find gives null when the report has no such parameter, so this must hold before the value is
    // read.
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(std::get<std::string>(*result), "lose");
}

TEST(LevelStates, OverlappingCameraShakesComeToRestAtTheRestRotation) {
    test::LevelFixture fixture;
    auto& engine = fixture.Load();
    auto& level = fixture.Level();
    auto* camera = engine.GetScene().Find("Camera");
    // Read before the first shake, as the reference for the end.
    const glm::quat rest = camera->GetTransform().GetLocalRotation();
    for (int i = 0; i < 3; ++i) {
        // Health goes 5, 4, 3, 2: each step is a real change, and so shakes the camera, but none
        // reaches 0 and ends the level. At 0.1 s apart a shake begins before the last has settled;
        // one that took the tilted rotation as its rest would leave the camera askew.
        level.levelStoreManager->Health().SetValue(4 - i);
        test::RunFor(engine, 0.1);
    }
    test::RunFor(engine, 2.0);
    const glm::quat now = camera->GetTransform().GetLocalRotation();
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::abs(glm::dot(now, rest)), 1.0f, 1e-5f);
}

// The level controller keeps no pointer to the camera: once the camera is gone, a lost heart (which
// shakes the camera) and a press on the board (a ray from the camera) do nothing with it, and the level
// plays on. Run under the sanitizer build, a read of the freed camera fails there.
TEST(LevelStates, PlaysOnSafelyOnceTheCameraIsGone) {
    test::LevelFixture fixture;
    fixture.ControllerFields = R"("baseMoney": 1000)";
    auto& engine = fixture.Load();
    auto& level = fixture.Level();
    // Bought while the camera still exists, so the board is not empty when it is pressed.
    level.BuyNewTower();
    engine.Frame(1.0 / 60.0);
    engine.GetScene().Remove(*engine.GetScene().Find("Camera"));
    engine.Frame(1.0 / 60.0); // the camera is freed at the end of this frame
    ASSERT_EQ(engine.GetScene().Find("Camera"), nullptr);
    // One point less than now keeps the level alive while still setting off the shake.
    level.levelStoreManager->Health().SetValue(level.levelStoreManager->Health().Value() - 1);
    engine.Pointer().Press({540.0f, 960.0f});
    engine.Frame(1.0 / 60.0);
    EXPECT_EQ(level.DragTower(), nullptr);
    // The press is ended before the level starts, so no held pointer carries over into the
    // countdown.
    engine.Pointer().Release();
    level.StartLevel();
    EXPECT_TRUE(fixture.RunUntilState("Play", 6.0));
}

} // namespace
