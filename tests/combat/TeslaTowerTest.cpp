/*
 * Builds a tower from a JSON template, puts it on a CombatBoard among enemies, steps the
 * simulation and reads the enemies' health to learn whom the lightning struck. The template has to
 * be written before the tower is placed, and the stepping comes last. Each strike shows as lost
 * health, so the chain's length, preference and reach are checked without looking inside the
 * tower. The last case watches the head's rotation instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CombatBoard.h"
#include "combat/TeslaTower.h"
#include "platform/core/Math.h"

using namespace cellkeep;
using namespace cellkeep::combat;
using cellkeep::test::CombatBoard;
using cellkeep::test::TowerHeight;

namespace {

// With the default attackRate of 0 there is no interval to wait out, so the cases that leave it
// out see a strike within two steps.
std::string Tesla(float jumpCountLimit, float jumpDistanceLimit, float attackRate = 0.0f) {
    return R"({"type": "TeslaTower", "damage": 10, "attackRate": )" + CombatBoard::Number(attackRate) +
           R"(, "tower": {"object": ""}, "jumpCountLimit": )" + CombatBoard::Number(jumpCountLimit) +
           R"(, "jumpDistanceLimit": )" + CombatBoard::Number(jumpDistanceLimit) +
           R"(, "fireParticles": {"object": "Head/FirePlace"}, "damageParticles": {"template": "burst"},
             "levelStoreManager": {"asset": "data/store"}})";
}

// Struck enemies by their health (each strike deals 10).
std::vector<bool> Struck(const std::vector<EnemyUnit*>& enemies) {
    // Keeps the order of the input, so a result can be compared with a literal list. It tells
    // whether an enemy was struck, not how often: 990 and 970 both give true.
    std::vector<bool> struck;
    for (EnemyUnit* e : enemies) {
        struck.push_back(e->CurrentHealth() < 1000.0f);
    }
    return struck;
}

TEST(TeslaTower, ASingleEnemyIsStruckOnceWithTheUpgradedDamage) {
    CombatBoard board(5);
    board.WriteTower("tesla", 4.0f, Tesla(5.0f, 3.0f, 0.5f), 0.5f); // a slow head: no aiming wait
    board.PlaceTower("tesla", {0, TowerHeight, 0});
    EnemyUnit& enemy = board.Enemy({1, 0, 2}, {-14, 0, 0});
    board.Step(26); // found in step 1, struck at the first step past 0.5 s
    // A second strike would leave 970, so the exact value also shows that the chain, though its
    // limit is 5, does not come back to the only enemy.
    EXPECT_FLOAT_EQ(enemy.CurrentHealth(), 1000.0f - 15.0f);
    EXPECT_EQ(board.Count("Burst"), 1u);
    EXPECT_TRUE(
        board.Scene().Find("Tower/Head/FirePlace")->GetComponent<platform::ParticleEffect>()->IsPlaying());
}

TEST(TeslaTower, TheChainLengthFollowsTheFloatLimitWithTheFirstJumpAlwaysTried) {
    struct Case {
        float limit;
        int struck;
    };
    // The count includes the first target. It is the limit rounded up, at least 2 and at most the
    // 6 enemies present: 2.5 gives 3, 4 gives 4, 0 gives 2 and 9 gives 6.
    const Case cases[] = {{0.0f, 2}, {1.0f, 2}, {2.0f, 2}, {2.5f, 3}, {3.0f, 3}, {4.0f, 4}, {9.0f, 6}};
    for (const Case& c : cases) {
        CombatBoard board;
        board.WriteTower("tesla", 5.0f, Tesla(c.limit, 6.0f));
        board.PlaceTower("tesla", {0, TowerHeight, 0});
        std::vector<EnemyUnit*> enemies;
        for (int i = 0; i < 6; ++i) {
            // The row spans 5 units from x = -2.5 to 2.5, less than the jump distance of 6, so
            // distance cannot end the chain early.
            enemies.push_back(&board.Enemy({-2.5f + float(i), 0, 2}, {-14, 0, 2}));
        }
        board.Step(2);
        int struck = 0;
        for (bool s : Struck(enemies)) {
            struck += s;
        }
        EXPECT_EQ(struck, c.struck) << "limit " << c.limit;
    }
}

TEST(TeslaTower, EachJumpPrefersTheEnemyNearestTheTowerNotTheOneNearestTheLastStruck) {
    CombatBoard board;
    // A limit of 2 allows the first target and one jump, so just one of the two neighbours can be
    // struck. Both lie within the jump distance of 1.5.
    board.WriteTower("tesla", 5.0f, Tesla(2.0f, 1.5f));
    board.PlaceTower("tesla", {0, TowerHeight, 0});
    const glm::vec3 goal(-14, 0, 3);
    EnemyUnit& target = board.Enemy({0, 0, 3}, goal);            // least path left
    EnemyUnit& nextToIt = board.Enemy({0, 0, 4}, goal);          // 1 from the target, 4 from the tower
    EnemyUnit& towardTower = board.Enemy({1.2f, 0, 2.2f}, goal); // 1.4 from the target, 2.5 from the tower
    board.Step(2);
    EXPECT_EQ(Struck({&target, &nextToIt, &towardTower}), (std::vector<bool>{true, false, true}));
}

TEST(TeslaTower, AJumpReachesTwiceItsLimitAlongPlusZAndOnlyTheLimitElsewhere) {
    // A capsule's radius extends the reach: 1.35 toward -Z and sideways, 2.35 toward +Z. So -1.2
    // is reached and -1.5 is not, 2.2 is reached and 2.5 is not.
    struct Case {
        const char* name;
        glm::vec3 offset; // of the candidate from the first target
        bool reached;
    };
    // Limit 1; enemies' capsules have radius 0.35.
    const Case cases[] = {
        {"toward -Z within the limit", {0, 0, -1.2f}, true},
        {"toward -Z beyond the limit", {0, 0, -1.5f}, false},
        {"toward +Z beyond the limit", {0, 0, 1.5f}, true},
        {"toward +Z nearly twice the limit", {0, 0, 2.2f}, true},
        {"toward +Z beyond twice the limit", {0, 0, 2.5f}, false},
        {"sideways beyond the limit", {1.5f, 0, 0}, false},
        {"sideways at +Z beyond the limit", {1.5f, 0, 1}, false},
    };
    for (const Case& c : cases) {
        CombatBoard board;
        board.WriteTower("tesla", 6.0f, Tesla(2.0f, 1.0f));
        board.PlaceTower("tesla", {0, TowerHeight, 0});
        const glm::vec3 first(0, 0, 3);
        const glm::vec3 goal(-14, 0, 3);
        EnemyUnit& target = board.Enemy(first, goal);
        EnemyUnit& candidate = board.Enemy(first + c.offset, goal);
        // The tower opens on the enemy with the least path left. If that were the candidate, the
        // jump would run the other way and the offset would have the wrong sign.
        ASSERT_LT(target.RemainingDistance(), candidate.RemainingDistance());
        board.Step(2);
        EXPECT_EQ(Struck({&target, &candidate}), (std::vector<bool>{true, c.reached})) << c.name;
    }
}

TEST(TeslaTower, TheHeadEasesBackToRestInEveryStepWithoutATarget) {
    CombatBoard board;
    board.WriteTower("tesla", 3.0f, Tesla(2.0f, 1.0f), 5.0f);
    board.PlaceTower("tesla", {0, TowerHeight, 0});
    platform::Transform& head = board.Scene().Find("Tower/Head")->GetTransform();
    // Out of range but in the swept capsule, with the least path left: taken and dropped every step.
    board.Enemy({-1, 0, 4.5f}, {-14, 0, 0});
    head.SetRotation(platform::Euler(0, 90, 0));
    float lastYaw = 90.0f;
    for (int step = 1; step <= 10; ++step) {
        board.Step();
        const float yaw = platform::EulerAngles(head.GetRotation()).y;
        // Strictly less, because a step that took the enemy, dropped it and skipped the easing
        // would leave the yaw unchanged.
        EXPECT_LT(yaw, lastYaw) << "step " << step;
        lastYaw = yaw;
    }
}

} // namespace
