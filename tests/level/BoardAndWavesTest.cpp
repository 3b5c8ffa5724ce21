/*
 * Loads small levels from fixture JSON and runs them in simulated time to check the board's cells,
 * the wave timeline, and enemy health, arrival, poison and slowing. A test fills in the fixture's
 * JSON first, then calls Load; those about waves or enemies go on to StartLevel and run until
 * Play, when the first unit is already on the board. Spawns and deaths are gathered from the
 * engine's trace, whose sink has to be set before the events it should catch.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "combat/EnemyUnit.h"
#include "combat/GridElement.h"
#include "data/LevelStoreManager.h"
#include "data/LevelsManager.h"
#include "data/SaveDataManager.h"
#include "level/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/world/NavAgent.h"
#include "support/LevelFixture.h"

using namespace cellkeep;
using platform::Json;

namespace {

TEST(Board, CellsFollowTheCheckerboardTheRoadAndTheBoardMapping) {
    test::LevelFixture fixture;
    auto& engine = fixture.Load();
    auto& level = fixture.Level();
    const auto& grids = level.Grids();
    ASSERT_EQ(grids.size(), 24u);
    struct Case {
        int X, Y;
        const char* Template;
        bool Placeable;
    };
    // Road down column 1; the checkerboard follows x + y and ignores the road.
    const Case cases[] = {{0, 0, "Cell", true}, {0, 1, "Cell2", true}, {1, 0, "Road", false},
                          {2, 0, "Cell", true}, {2, 1, "Cell2", true}, {3, 2, "Cell2", true}};
    for (const auto& c : cases) {
        // Grids are in creation order: x, then y.
        combat::GridElement* g = grids[size_t(c.X * 4 + c.Y)].Get();
        // Four cells per column give the index: (3, 2) is at 3 * 4 + 2 = 14. The null check must
        // stop the test, since the lines below dereference the cell.
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->Object().Name(), c.Template) << c.X << "," << c.Y;
        EXPECT_EQ(g->IsCanPlaceTower, c.Placeable) << c.X << "," << c.Y;
        // Rows run towards negative z, 1.5 units per cell, so (3, 2) lies at x = 4.5, z = -3.
        const glm::vec3 p = g->GetTransform().GetLocalPosition();
        EXPECT_FLOAT_EQ(p.x, 1.5f * c.X);
        EXPECT_FLOAT_EQ(p.z, -1.5f * c.Y);
        EXPECT_EQ(g->Coordinate(), glm::ivec2(c.X, c.Y));
        EXPECT_EQ(level.CellAt({c.X, c.Y}), g) << c.X << "," << c.Y;
        EXPECT_EQ(level::LevelController::CellOf(*g), Json::array({c.X, c.Y}));
    }
    // Off the board (x in [0, 6), y in [0, 4)) there is no cell.
    for (glm::ivec2 off : {glm::ivec2(-1, 0), glm::ivec2(6, 0), glm::ivec2(0, 4), glm::ivec2(0, -1)}) {
        // Both axes need their own bounds check: by creation order (0, 4) would give index 4,
        // which is the cell (1, 0).
        EXPECT_EQ(level.CellAt(off), nullptr) << off.x << "," << off.y;
    }
    // A base outside the board uses the same mapping.
    const glm::vec3 base = level.EnemyBase()->GetTransform().GetLocalPosition();
    // This is where the mapping puts (1, -1), one row before the start of the road in column 1.
    EXPECT_FLOAT_EQ(base.x, 1.5f);
    EXPECT_FLOAT_EQ(base.z, 1.5f);
    EXPECT_EQ(level.CurrentTowerPrice->Value(), 10);
    (void)engine;
}

TEST(Waves, PartsSpawnOnTheirTimelineAndTheNextWaveStartsInsideTheLastDeath) {
    test::LevelFixture fixture;
    fixture.WavesJson = R"([{"WaveParts": [
        {"UnitTemplate": {"template": "enemy"}, "UnitCount": 3, "Delay": 1, "DelayForNextPart": 2},
        {"UnitTemplate": {"template": "enemy"}, "UnitCount": 1}]},
        {"WaveParts": [{"UnitTemplate": {"template": "boss"}, "UnitCount": 3, "Delay": 0.5}]}])";
    fixture.ControllerFields = R"("baseHealth": 50)";
    auto& engine = fixture.Load();
    std::vector<Json> spawns;
    engine.GetTrace().Sink = [&](const Json& line) {
        if (line["ev"] == "spawn") {
            spawns.push_back(line);
        }
    };
    auto& level = fixture.Level();
    level.StartLevel();
    ASSERT_TRUE(fixture.RunUntilState("Play", 5));
    const double start = engine.GetClock().Time();
    test::RunFor(engine, 4.1);
    ASSERT_EQ(spawns.size(), 4u);
    // Delay spaces the three units of the first part at 0, 1 and 2 s; DelayForNextPart then counts
    // from the last of them, which puts the second part at 2 + 2 = 4 s.
    const double expected[] = {0, 1, 2, 4};
    for (size_t i = 0; i < 4; ++i) {
        // Spawns happen on frames, so a time may be off by one frame of 1/60 s.
        EXPECT_NEAR(spawns[i]["t"].get<double>() - start, expected[i], 1.0 / 60.0 + 1e-6) << i;
    }
    EXPECT_EQ(level.CurrentWaveIndex(), 0);
    // Kill the wave: the next one starts inside the last death, in the same frame.
    auto units = level.UnitsOnWave();
    // The loop runs over a copy of the list, because the last death starts the next wave while the
    // loop is still going.
    for (auto& u : units) {
        u->AddDamage(100);
        u->AddDamage(100); // a second death in the frame is counted once
    }
    EXPECT_EQ(level.CurrentWaveIndex(), 1);
    // No frame has run since the kills, so the fifth spawn can only come from within the damage
    // call.
    ASSERT_EQ(spawns.size(), 5u);
    EXPECT_EQ(spawns[4]["template"], "boss");
    // The other two bosses follow at 0.5 and 1.0 s, both inside this run.
    test::RunFor(engine, 1.2);
    EXPECT_EQ(std::count(fixture.ViewCalls().begin(), fixture.ViewCalls().end(), "ShowAnimation"), 3)
        << "each boss spawn asks for the warning; the warning itself ignores repeats";
}

TEST(EnemyUnit, ArrivalCostsOneHealthAndDeathIsReportedOncePerCause) {
    test::LevelFixture fixture;
    fixture.WavesJson =
        R"([{"WaveParts": [{"UnitTemplate": {"template": "enemy"}, "UnitCount": 2, "Delay": 0.5}]}])";
    auto& engine = fixture.Load();
    std::vector<Json> deaths;
    engine.GetTrace().Sink = [&](const Json& line) {
        if (line["ev"] == "dead") {
            deaths.push_back(line);
        }
    };
    auto& level = fixture.Level();
    level.StartLevel();
    ASSERT_TRUE(fixture.RunUntilState("Play", 5));
    auto first = level.UnitsOnWave().front();
    engine.Frame(1.0 / 60.0);
    first->AddDamage(12.9f);
    EXPECT_NEAR(first->CurrentHealth(), 30 - 12.9f, 1e-4);
    first->AddDamage(100);
    first->AddDamage(5); // same frame, after the fatal blow: applied, death raised again, traced once
    // The second unit is left to walk to the base. Its arrival ends the wave, and with health left
    // that is a win.
    ASSERT_TRUE(fixture.RunUntilState("Win", 20));
    ASSERT_EQ(deaths.size(), 2u);
    EXPECT_EQ(deaths[0]["cause"], "killed");
    EXPECT_EQ(deaths[1]["cause"], "arrived");
    EXPECT_EQ(level.levelStoreManager->Health().Value(), 4);
}

// The level list's factor multiplies every enemy's health once per pass after the first.
TEST(EnemyUnit, EachPassAfterTheFirstMultipliesEnemyHealthByTheListsFactor) {
    // Expected health is 30 * factor^(pass - 1): 1.5 on pass 3 gives 30 * 2.25 = 67.5. A factor of
    // 0 leaves the health at 30, and 1000 on pass 5 comes out at 1000 times the base, not 1000^4
    // times.
    struct Case {
        const char* Factor;
        int Loop;
        float Health;
    };
    const Case cases[] = {
        {"1.5", 1, 30}, {"1.5", 2, 45}, {"1.5", 3, 67.5f}, {"0", 2, 30}, {"1000", 5, 30000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Factor) + " pass " + std::to_string(c.Loop));
        test::LevelFixture fixture(2);
        fixture.ListFields = std::string(R"("PassHealthFactor": )") + c.Factor;
        auto& engine = fixture.Load(2);
        // The pass number lives in the engine's store, so it can be set only after Load; the scene
        // is then loaded again to build the level with it.
        data::SaveDataManager::SetLevelLoop(c.Loop);
        ASSERT_FALSE(engine.LoadScene("level").has_value());
        auto& level = fixture.Level();
        level.StartLevel();
        ASSERT_TRUE(fixture.RunUntilState("Play", 5));
        combat::EnemyUnit* unit = level.UnitsOnWave().front().Get();
        EXPECT_FLOAT_EQ(unit->MaxHealth(), c.Health);
        EXPECT_FLOAT_EQ(unit->CurrentHealth(), c.Health);
        unit->AddDamage(c.Health - 1);
        EXPECT_TRUE(unit->CurrentHealth() > 0) << "alive until its whole health is gone";
    }
    // A negative factor is refused where the list is read.
    test::LevelFixture fixture(2);
    fixture.ListFields = R"("PassHealthFactor": -2)";
    EXPECT_ANY_THROW(fixture.Load(2));
}

TEST(EnemyUnit, PoisonRestartsItsClockAndTheLatestSlowWins) {
    test::LevelFixture fixture;
    fixture.WavesJson = R"([{"WaveParts": [{"UnitTemplate": {"template": "enemy"}, "UnitCount": 1}]}])";
    auto& engine = fixture.Load();
    auto& level = fixture.Level();
    level.StartLevel();
    ASSERT_TRUE(fixture.RunUntilState("Play", 5));
    combat::EnemyUnit* unit = level.UnitsOnWave().front().Get();
    unit->agent->Stop(); // stands still, so it lives through the test
    // Re-applied faster than its rate: never ticks.
    for (int i = 0; i < 6; ++i) {
        unit->Poison(5, 1, 0.5f);
        // 0.4 s is shorter than the 0.5 s rate, so each new call resets the clock before a tick is
        // due, even though 2.4 s pass in all.
        test::RunFor(engine, 0.4);
    }
    EXPECT_FLOAT_EQ(unit->CurrentHealth(), 30);
    // Left alone: ticks at 0.5 s intervals until its duration ends.
    unit->Poison(1.6f, 1, 0.5f);
    test::RunFor(engine, 2.5);
    // Ticks at 0.5, 1.0 and 1.5 s take 1 each, so 30 becomes 27. A tick at 2.0 s would fall after
    // the 1.6 s duration.
    EXPECT_FLOAT_EQ(unit->CurrentHealth(), 27);
    auto* agent = unit->agent.Get();
    unit->Slow(3, 0.2f);
    EXPECT_FLOAT_EQ(agent->Speed, 0.4f);
    unit->Slow(1, 0.8f); // weaker, but newer: wins at once
    // Each slow is taken from the base speed of 2, not from the slowed one: 2 * 0.8 = 1.6, where
    // stacking would give 0.4 * 0.8 = 0.32.
    EXPECT_FLOAT_EQ(agent->Speed, 1.6f);
    // Long enough to outlast the newer slow of 1 s but not the older one of 3 s, so a return to
    // 0.4 would show here.
    test::RunFor(engine, 1.1);
    EXPECT_FLOAT_EQ(agent->Speed, 2.0f)
        << "restored to base after the newer slow; the old one's time is lost";
}

} // namespace
