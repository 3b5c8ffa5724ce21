#include <gtest/gtest.h>

#include <string>

#include "CombatBoard.h"
#include "combat/SlowTower.h"

using namespace cellkeep;
using namespace cellkeep::combat;
using cellkeep::test::CombatBoard;
using cellkeep::test::TowerHeight;

namespace {

// A goal level with z = 2 makes the enemy at (0, 0, 2) the one with the least path left.
const glm::vec3 GOAL(-14.0f, 0.0f, 2.0f);

std::string Slow(float damage, float attackRate) {
    return R"({"type": "SlowTower", "damage": )" + CombatBoard::Number(damage) + R"(, "attackRate": )" +
           CombatBoard::Number(attackRate) + R"(, "tower": {"object": ""}, "towerHead": {"object": "Head"},
             "levelStoreManager": {"asset": "data/store"}, "slowDuration": 2, "slowCoefficient": 0.5,
             "fireParticle": {"object": "Head/FirePlace"}, "fireParticleDuration": 0.2})";
}

// The slow tower's template, with a fire effect on Head/FirePlace.
void WriteSlowTower(CombatBoard& board, float damage, float attackRate, float speedRotateHead = 1000.0f) {
    board.WriteTower("slow", 5.0f, Slow(damage, attackRate), speedRotateHead);
}

struct Watched {
    EnemyUnit* Enemy;
    platform::ParticleEffect* SlowSeen;
};

Watched WatchedEnemy(CombatBoard& board, const glm::vec3& at, const char* kind = "tough") {
    EnemyUnit& e = board.Enemy(at, GOAL, kind);
    platform::ParticleEffect& seen = board.Watch();
    e.slowParticle.Reset(&seen);
    return {&e, &seen};
}

TEST(SlowTower, TheRayPiercesEveryEnemyOnTheLineWithinRangeAtTheTowersHeight) {
    CombatBoard board(5);
    WriteSlowTower(board, 10.0f, 0.0f, 1.0f); // a slow head: the tower does not wait to be aimed
    platform::SceneObject& root = board.PlaceTower("slow", {0, TowerHeight, 0});
    struct Case {
        const char* name;
        glm::vec3 at;
        bool struck;
    };
    const Case cases[] = {
        {"the target", {0, 0, 2}, true},
        {"behind the target on the line", {0, 0, 3.5f}, true},
        {"near the end of the range", {0, 0, 4.8f}, true},
        {"beyond the range", {0, 0, 5.6f}, false},
        {"beside the line", {1.2f, 0, 2}, false},
        {"behind the tower", {0, 0, -1.5f}, false},
    };
    std::vector<Watched> enemies;
    for (const Case& c : cases) {
        enemies.push_back(WatchedEnemy(board, c.at));
    }
    board.Step(2); // found in step 1, struck in step 2
    ASSERT_EQ(root.GetComponent<SlowTower>()->Target(), enemies[0].Enemy);
    for (size_t i = 0; i < enemies.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_FLOAT_EQ(enemies[i].Enemy->CurrentHealth(), c.struck ? 1000.0f - 15.0f : 1000.0f) << c.name;
        EXPECT_EQ(enemies[i].SlowSeen->IsPlaying(), c.struck) << c.name;
    }
    EXPECT_LE(root.GetComponent<Tower>()->FireKickback(), 0.0f) << "no kickback";
    EXPECT_TRUE(
        board.Scene().Find("Tower/Head/FirePlace")->GetComponent<platform::ParticleEffect>()->IsPlaying());
}

TEST(SlowTower, ARayThatMeetsNobodyCostsNoShotAndIsTriedAgainEveryStep) {
    CombatBoard board;
    WriteSlowTower(board, 10.0f, 0.5f);
    // Raised above the enemies' colliders: the sweep still finds them, the level ray passes over them.
    platform::SceneObject& root = board.PlaceTower("slow", {0, 3.0f, 0});
    auto& slow = *root.GetComponent<SlowTower>();
    EnemyUnit& enemy = board.Enemy({0, 0, 2}, GOAL);
    board.Step(40); // past the rate
    ASSERT_EQ(slow.Target(), &enemy);
    EXPECT_FLOAT_EQ(enemy.CurrentHealth(), 1000.0f);
    EXPECT_EQ(slow.LastShotTime(), 0.0f);
    EXPECT_FALSE(
        board.Scene().Find("Tower/Head/FirePlace")->GetComponent<platform::ParticleEffect>()->IsPlaying());
    // Lowered to the enemies' height, it strikes in the very next step.
    root.GetTransform().SetPosition({0, TowerHeight, 0});
    board.Step();
    EXPECT_FLOAT_EQ(enemy.CurrentHealth(), 990.0f);
    EXPECT_FLOAT_EQ(slow.LastShotTime(), float(board.engine->GetClock().Time()));
}

TEST(SlowTower, AnEnemyKilledByTheShotIsStillSlowed) {
    CombatBoard board;
    WriteSlowTower(board, 10.0f, 0.0f);
    board.PlaceTower("slow", {0, TowerHeight, 0});
    Watched weak = WatchedEnemy(board, {0, 0, 2}, "weak");
    platform::Ref<EnemyUnit> ref(weak.Enemy);
    board.Step(2);
    EXPECT_EQ(ref.Get(), nullptr) << "killed";
    EXPECT_TRUE(weak.SlowSeen->IsPlaying()) << "slowed after the killing damage";
}

TEST(SlowTower, EachShotPlaysTheFireEffectForItsDuration) {
    CombatBoard board;
    WriteSlowTower(board, 1.0f, 1.0f);
    board.PlaceTower("slow", {0, TowerHeight, 0});
    board.Enemy({0, 0, 2}, GOAL);
    auto* effect = board.Scene().Find("Tower/Head/FirePlace")->GetComponent<platform::ParticleEffect>();
    board.Step(51); // the first shot at the first step past 1 s
    EXPECT_TRUE(effect->IsEmitting());
    board.Step(11); // 0.22 s later: stopped
    EXPECT_FALSE(effect->IsEmitting());
}

} // namespace
