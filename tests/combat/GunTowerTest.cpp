// The gun tower. Sections: the test towers, firing (rate, damage, projectiles, the head), target search
// (range, which enemy, keeping a target).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "CombatBoard.h"
#include "combat/Bullet.h"
#include "combat/GunTower.h"
#include "platform/core/Math.h"

using namespace cellkeep;
using namespace cellkeep::combat;
using cellkeep::test::CombatBoard;
using cellkeep::test::TowerHeight;

namespace {

// A gun tower firing the test's "bullet" template.
std::string Gun(float damage, float attackRate) {
    return R"({"type": "GunTower", "damage": )" + CombatBoard::Number(damage) + R"(, "attackRate": )" +
           CombatBoard::Number(attackRate) + R"(, "tower": {"object": ""}, "bullet": {"template": "bullet"},
             "firePlace": {"object": "Head/FirePlace"}, "levelStoreManager": {"asset": "data/store"}})";
}

void WriteBullet(CombatBoard& board, float moveSpeed) {
    board.assets.Write("templates/bullet.json", R"({"name": "Bullet", "components": [
        {"type": "Bullet", "distanceToDamage": 0.3, "moveSpeed": )" +
                                                    CombatBoard::Number(moveSpeed) +
                                                    R"(, "particlesOnDamage": {"template": "burst"}}]})");
}

// The clock of fixed step k (1-based), accumulated as the engine accumulates it.
double StepTime(int k) {
    double t = 0.0;
    for (int i = 0; i < k; ++i) {
        t += platform::GameClock::FIXED_STEP;
    }
    return t;
}

const glm::vec3 GOAL(-14.0f, 0.0f, 0.0f);

// --- Firing ---

TEST(GunTower, FiresOnlyWhenTheClockIsStrictlyPastTheLastShotPlusTheRate) {
    struct Case {
        const char* name;
        float attackRate;
        int firstShotStep;
    };
    // Target found at the end of step 1, engaged from step 2; lastShotTime starts at 0.
    const Case cases[] = {
        {"rate equal to the clock of step 3 waits for step 4", float(StepTime(3)), 4},
        {"a rate just below it fires at step 3", std::nextafter(float(StepTime(3)), 0.0f), 3},
        {"rate equal to the clock of step 6 waits for step 7", float(StepTime(6)), 7},
        {"no rate fires as soon as engaged", 0.0f, 2},
    };
    for (const Case& c : cases) {
        CombatBoard board;
        WriteBullet(board, 0.0f);
        board.WriteTower("gun", 3.0f, Gun(1.0f, c.attackRate));
        auto& gun = *board.PlaceTower("gun", {0, TowerHeight, 0}).GetComponent<GunTower>();
        board.Enemy({0, 0, 2}, GOAL);
        int firstShot = 0;
        for (int step = 1; step <= 10 && firstShot == 0; ++step) {
            board.Step();
            if (board.Count("Bullet") > 0) {
                firstShot = step;
            }
        }
        EXPECT_EQ(firstShot, c.firstShotStep) << c.name;
        EXPECT_FLOAT_EQ(gun.LastShotTime(), float(StepTime(c.firstShotStep))) << c.name;
    }
}

TEST(GunTower, TheIntervalAfterAShotIsStrictToo) {
    // The first shot comes at step 4 (clock t4 > 0 + rate, t3 not); the rate of exactly t7 - t4 in float
    // arithmetic makes the second wait for step 8.
    const float t3 = float(StepTime(3));
    const float t4 = float(StepTime(4));
    const float t7 = float(StepTime(7));
    const float rate = t7 - t4;
    ASSERT_EQ(t4 + rate, t7) << "the boundary must be exact for this test";
    ASSERT_TRUE(t3 <= rate && t4 > rate);
    CombatBoard board;
    WriteBullet(board, 0.0f);
    board.WriteTower("gun", 3.0f, Gun(1.0f, rate));
    board.PlaceTower("gun", {0, TowerHeight, 0});
    board.Enemy({0, 0, 2}, GOAL);
    std::vector<int> shots;
    for (int step = 1; step <= 8; ++step) {
        const size_t before = board.Count("Bullet");
        board.Step();
        if (board.Count("Bullet") > before) {
            shots.push_back(step);
        }
    }
    EXPECT_EQ(shots, (std::vector<int>{4, 8}));
}

// Turns the head so that the aiming error toward p is exactly the wanted one (side 0), or just below
// (-1) or just above (+1) it, searched with the tower's own measure: turns of about the wanted angle
// about many axes away from the wanted look; false when no such turn is found.
bool TurnHeadForError(Tower& tower, platform::Transform& head, const glm::vec3& p, float wanted, int side) {
    head.SetRotation(CombatBoard::Identity());
    tower.RotateToTarget(p, false); // the wanted look
    const glm::quat look = head.GetRotation();
    for (int i = 0; i < 1000000; ++i) {
        const glm::vec3 axis = glm::normalize(glm::vec3(
            std::sin(0.37f * float(i)), std::cos(0.73f * float(i)), std::sin(1.31f * float(i)) + 0.1f));
        const float angle = wanted + float(side) * 1e-4f + float(i % 201 - 100) * 2e-7f;
        head.SetRotation(look * glm::angleAxis(glm::radians(angle), axis));
        const float e = tower.RotateToTarget(p, true);
        if ((side == 0 && e == wanted) || (side < 0 && e < wanted) ||
            (side > 0 && e > wanted && e < wanted + 1e-3f)) {
            head.SetRotation(look * glm::angleAxis(glm::radians(angle), axis));
            return true;
        }
    }
    return false;
}

TEST(GunTower, FiresOnlyWhileTheAimingErrorIsStrictlyBelowFifteen) {
    struct Case {
        const char* name;
        int side; // 0: exactly 15; -1: just below; +1: just above
        bool fires;
    };
    const Case cases[] = {
        {"error exactly 15 does not fire", 0, false},
        {"error just below 15 fires", -1, true},
        {"error just above 15 does not fire", +1, false},
    };
    for (const Case& c : cases) {
        CombatBoard board;
        WriteBullet(board, 0.0f);
        // A head that never turns: its error stays what the enemy's place makes it.
        board.WriteTower("gun", 3.0f, Gun(1.0f, 0.0f), 0.0f);
        platform::SceneObject& root = board.PlaceTower("gun", {0, TowerHeight, 0});
        Tower& tower = *root.GetComponent<Tower>();
        EnemyUnit& enemy = board.Enemy({1, 0, 2}, GOAL);
        const glm::vec3 at = enemy.GetTransform().GetPosition();
        platform::Transform& head = board.Scene().Find("Tower/Head")->GetTransform();
        ASSERT_TRUE(TurnHeadForError(tower, head, at, 15.0f, c.side)) << c.name;
        const float error = tower.RotateToTarget(at, true);
        ASSERT_TRUE(c.side == 0 ? error == 15.0f : (c.side < 0 ? error < 15.0f : error > 15.0f)) << error;
        board.Step(5);
        EXPECT_EQ(root.GetComponent<GunTower>()->Target(), &enemy) << c.name;
        EXPECT_EQ(board.Count("Bullet") > 0, c.fires) << c.name;
    }
}

TEST(GunTower, AHeadPointingAtItsTargetFiresWhateverItsEulerAnglesRead) {
    struct Case {
        const char* name;
        glm::vec3 headEuler;
    };
    // Each head is a fraction of a degree from the level look at an enemy straight ahead, with one
    // angle across the 0/360 wrap.
    const Case cases[] = {
        {"a roll of 359.9", {0, 0, 359.9f}},
        {"a hair below level", {0.05f, 0, 359.9f}},
        {"a hair above level", {359.95f, 0, 0}},
        {"a yaw of 359.8", {0, 359.8f, 0}},
    };
    for (const Case& c : cases) {
        CombatBoard board;
        WriteBullet(board, 0.0f);
        // A head that never turns keeps the rotation the case gives it.
        board.WriteTower("gun", 3.0f, Gun(1.0f, 0.0f), 0.0f);
        board.PlaceTower("gun", {0, TowerHeight, 0});
        board.Enemy({0, 0, 2}, GOAL);
        board.Scene().Find("Tower/Head")->GetTransform().SetRotation(platform::Euler(c.headEuler));
        board.Step(3);
        EXPECT_GT(board.Count("Bullet"), 0u) << c.name;
    }
}

TEST(GunTower, AShotKicksTheHeadAndSendsABulletWithTheUpgradedDamageFromTheFirePlace) {
    struct Case {
        int upgradeLevel;
        float expectedDamage;
    };
    for (const Case c : {Case{0, 10.0f}, Case{3, 13.0f}, Case{10, 20.0f}}) {
        CombatBoard board(c.upgradeLevel);
        WriteBullet(board, 0.0f);
        board.WriteTower("gun", 3.0f, Gun(10.0f, 0.0f));
        platform::SceneObject& root = board.PlaceTower("gun", {0, TowerHeight, 0});
        EnemyUnit& enemy = board.Enemy({0, 0, 2}, GOAL);
        board.Step(2);
        auto bullets = board.Scene().FindAll<Bullet>();
        ASSERT_EQ(bullets.size(), 1u);
        EXPECT_FLOAT_EQ(bullets[0]->Damage(), c.expectedDamage) << "upgrade level " << c.upgradeLevel;
        EXPECT_EQ(bullets[0]->Target(), &enemy);
        const glm::vec3 firePlace = board.Scene().Find("Tower/Head/FirePlace")->GetTransform().GetPosition();
        EXPECT_LT(glm::distance(bullets[0]->GetTransform().GetPosition(), firePlace), 1e-4f);
        EXPECT_GT(root.GetComponent<Tower>()->FireKickback(), 0.9f) << "kickback set at the shot";
    }
}

TEST(GunTower, ABulletThatArrivesDealsItsDamage) {
    CombatBoard board(2);
    WriteBullet(board, 8.0f);
    // First shot at the first step past 0.5 s, the next one past 1.02 s; one flight of 1.5 takes 0.2 s.
    board.WriteTower("gun", 3.0f, Gun(10.0f, 0.5f));
    board.PlaceTower("gun", {0, TowerHeight, 0});
    EnemyUnit& enemy = board.Enemy({0, 0, 2}, GOAL);
    board.Step(45);
    EXPECT_FLOAT_EQ(enemy.CurrentHealth(), 1000.0f - 12.0f);
    EXPECT_EQ(board.Count("Bullet"), 0u);
}

TEST(GunTower, DoesNothingBeforeItIsPlaced) {
    CombatBoard board;
    WriteBullet(board, 0.0f);
    board.WriteTower("gun", 3.0f, Gun(1.0f, 0.0f));
    platform::SceneObject& root = board.Scene().Create(board.engine->Assets().LoadTemplate("gun"),
                                                       {0, TowerHeight, 0}, CombatBoard::Identity());
    board.Enemy({0, 0, 2}, GOAL);
    board.Step(5);
    EXPECT_EQ(root.GetComponent<GunTower>()->Target(), nullptr) << "not even the search runs";
    EXPECT_EQ(board.Count("Bullet"), 0u);
}

// --- Target search ---

TEST(GunTower, SearchTakesTheLeastRemainingPathAndTheEarlierHitOnTies) {
    struct Case {
        const char* name;
        glm::vec3 first;  // created first
        glm::vec3 second; // created second
        glm::vec3 goal;
        int expected; // 0: first, 1: second
    };
    const Case cases[] = {
        // Tower at z = -4, radius 3 (0.7 above the ground): every enemy in range overlaps the swept
        // sphere at its start; (0, 0, -0.9) lies in the swept capsule but beyond the range.
        {"tie: creation order", {0.5f, 0, -2}, {-0.5f, 0, -2}, {0, 0, 12}, 0},
        {"least path left wins over creation", {1, 0, -2}, {-1, 0, -2}, {-14, 0, -2}, 1},
        {"least path left wins, created first", {0, 0, -3}, {0, 0, -5}, {0, 0, 12}, 0},
        {"a better candidate beyond the range is not taken", {0, 0, -2.5f}, {0, 0, -0.9f}, {0, 0, 12}, 0},
    };
    for (const Case& c : cases) {
        CombatBoard board;
        WriteBullet(board, 0.0f);
        board.WriteTower("gun", 3.0f, Gun(1.0f, 100.0f));
        auto& gun = *board.PlaceTower("gun", {0, TowerHeight, -4}).GetComponent<GunTower>();
        EnemyUnit& a = board.Enemy(c.first, c.goal);
        EnemyUnit& b = board.Enemy(c.second, c.goal);
        if (std::string(c.name).rfind("tie", 0) == 0) {
            ASSERT_EQ(a.RemainingDistance(), b.RemainingDistance()) << c.name;
        }
        board.Step();
        EXPECT_EQ(gun.Target(), c.expected == 0 ? &a : &b) << c.name;
    }
}

TEST(GunTower, OnlyTheFirstTenHitsOfTheSweepAreConsidered) {
    CombatBoard board;
    WriteBullet(board, 0.0f);
    board.WriteTower("gun", 3.0f, Gun(1.0f, 100.0f));
    auto& gun = *board.PlaceTower("gun", {0, TowerHeight, -4}).GetComponent<GunTower>();
    // Ten enemies overlap the sphere at its start; the eleventh, in range too, has the least path left
    // but is beyond the ten the query reports.
    for (int i = 0; i < 10; ++i) {
        board.Enemy({-2.0f + 0.4f * float(i), 0, -4}, {0, 0, 14});
    }
    EnemyUnit& best = board.Enemy({0, 0, -2.5f}, {0, 0, 14});
    board.Step();
    ASSERT_NE(gun.Target(), nullptr);
    EXPECT_NE(gun.Target(), &best);
}

TEST(GunTower, ABetterCandidateBeyondTheRangeIsNeverTakenSoTheEnemyInRangeIsAttacked) {
    CombatBoard board;
    WriteBullet(board, 0.0f);
    board.WriteTower("gun", 3.0f, Gun(1.0f, 0.0f));
    platform::SceneObject& root = board.PlaceTower("gun", {0, TowerHeight, 0});
    auto& gun = *root.GetComponent<GunTower>();
    // Far lies in the swept capsule (up to 6 along +Z) but beyond the range of 3; it has less path
    // left than Near, which stands in range.
    EnemyUnit& far = board.Enemy({-1, 0, 4.5f}, GOAL);
    EnemyUnit& near = board.Enemy({2, 0, 1}, GOAL);
    ASSERT_LT(far.RemainingDistance(), near.RemainingDistance());
    for (int step = 1; step <= 10; ++step) {
        board.Step();
        EXPECT_EQ(gun.Target(), &near) << "step " << step;
    }
    EXPECT_GT(board.Count("Bullet"), 0u);
}

TEST(GunTower, ATargetIsKeptStrictlyInsideTheRangeAndDroppedAtItsEdge) {
    struct Case {
        const char* name;
        int ulps; // the radius against the target's distance, in steps of the float
        bool kept;
    };
    const Case cases[] = {
        {"radius just above the distance keeps it", 1, true},
        {"radius equal to the distance drops it", 0, false},
        {"radius just below the distance drops it", -1, false},
    };
    for (const Case& c : cases) {
        CombatBoard board;
        WriteBullet(board, 0.0f);
        board.WriteTower("gun", 3.0f, Gun(1.0f, 100.0f));
        platform::SceneObject& root = board.PlaceTower("gun", {0, TowerHeight, 0});
        auto& gun = *root.GetComponent<GunTower>();
        EnemyUnit& enemy = board.Enemy({1, 0, 2}, GOAL);
        board.Step();
        ASSERT_EQ(gun.Target(), &enemy) << c.name;
        float radius = glm::distance(enemy.GetTransform().GetPosition(), root.GetTransform().GetPosition());
        for (int i = 0; i < std::abs(c.ulps); ++i) {
            radius = std::nextafter(radius, c.ulps > 0 ? 100.0f : 0.0f);
        }
        root.GetComponent<Tower>()->radius = radius;
        board.Step();
        EXPECT_EQ(gun.Target() == &enemy, c.kept) << c.name;
    }
}

TEST(GunTower, KeepsItsTargetUntilItLeavesTheRangeAndIgnoresEnemiesWithoutAPath) {
    CombatBoard board;
    WriteBullet(board, 0.0f);
    board.WriteTower("gun", 3.0f, Gun(1.0f, 100.0f));
    auto& gun = *board.PlaceTower("gun", {0, TowerHeight, 0}).GetComponent<GunTower>();
    // No path at all: a goal off the ground.
    board.Enemy({0, 0, 1}, {40, 0, 40});
    board.Step(2);
    EXPECT_EQ(gun.Target(), nullptr) << "an enemy with no path is never chosen";
    EnemyUnit& first = board.Enemy({1, 0, 2}, GOAL);
    board.Step();
    ASSERT_EQ(gun.Target(), &first);
    EnemyUnit& better = board.Enemy({-1, 0, 1}, GOAL);
    ASSERT_LT(better.RemainingDistance(), first.RemainingDistance());
    board.Step(3);
    EXPECT_EQ(gun.Target(), &first) << "no switch while the target stays in range";
    board.Scene().Remove(first.Object());
    board.Step(2);
    EXPECT_EQ(gun.Target(), &better) << "a destroyed target counts as none";
}

} // namespace
