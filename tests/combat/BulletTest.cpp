/*
 * Fires projectiles at enemies on a test board and checks what the flight, the hit, the poison and
 * the splash leave behind. A test writes a projectile template, places enemies, shoots, then steps
 * the board and reads health, death events and the number of objects named "Bullet" or "Burst".
 * The template has to be written before the shot, which loads it by name from the same board. The
 * boards are separate, but the poison tally is static and outlives them, so its test compares
 * differences.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CombatBoard.h"
#include "combat/Bullet.h"
#include "combat/PoisonBullet.h"
#include "combat/RangeBullet.h"
#include "platform/world/NavAgent.h"

using namespace cellkeep;
using namespace cellkeep::combat;
using cellkeep::test::CombatBoard;

namespace {

const glm::vec3 GOAL(-14.0f, 0.0f, 0.0f);

// Writes templates/<name>.json: a projectile of the given type with extra fields, bursting "burst".
void WriteProjectile(CombatBoard& board, const std::string& name, const std::string& type, float moveSpeed,
                     const std::string& extra = "") {
    // The object is named "Bullet" whatever the file or component type, so Count("Bullet") finds
    // poison and splash projectiles too. The extra text is pasted inside the component's braces
    // after the last field, so it must start with a comma or the JSON breaks.
    board.assets.Write("templates/" + name + ".json",
                       R"({"name": "Bullet", "components": [{"type": ")" + type +
                           R"(", "distanceToDamage": 0.3, "moveSpeed": )" + CombatBoard::Number(moveSpeed) +
                           R"(, "particlesOnDamage": {"template": "burst"})" + extra + "}]}");
}

// Creates the projectile from its template and aims it before the next frame runs. Asking for the
// base Bullet component serves the poison and range types as well.
Bullet& Shoot(CombatBoard& board, const std::string& name, const glm::vec3& from, EnemyUnit& target,
              float damage) {
    platform::SceneObject& o =
        board.Scene().Create(board.engine->Assets().LoadTemplate(name), from, CombatBoard::Identity());
    Bullet& bullet = *o.GetComponent<Bullet>();
    bullet.SetTarget(target, damage);
    return bullet;
}

TEST(Bullet, HomesOnItsMovingTargetAndHitsItOnce) {
    CombatBoard board;
    WriteProjectile(board, "bullet", "Bullet", 5.0f);
    EnemyUnit& enemy = board.Enemy({0, 0, 0}, GOAL);
    Shoot(board, "bullet", {0, 0, 4}, enemy, 7.0f);
    board.Step(10);
    // The target moves aside; the projectile follows it.
    enemy.agent->Stop();
    // The agent is stopped first, so that its walk to the goal does not carry the enemy away from
    // this spot.
    enemy.GetTransform().SetPosition({2, 0, 1});
    int frames = 0;
    // The limit of 200 frames keeps a projectile that never arrives from hanging the test; the
    // checks below then fail instead.
    while (board.Count("Bullet") > 0 && frames < 200) {
        board.Step();
        ++frames;
    }
    EXPECT_FLOAT_EQ(enemy.CurrentHealth(), 1000.0f - 7.0f);
    EXPECT_EQ(board.Count("Bullet"), 0u);
    EXPECT_EQ(board.Count("Burst"), 1u) << "the burst stays for its main duration";
    board.Step(10);
    EXPECT_FLOAT_EQ(enemy.CurrentHealth(), 1000.0f - 7.0f) << "one hit only";
    // The burst has to clear itself away, at most 40 frames after the frame of the hit.
    board.Step(30);
    EXPECT_EQ(board.Count("Burst"), 0u);
}

TEST(Bullet, VanishesWithoutHitOrBurstWhenItsTargetDiesFirst) {
    CombatBoard board;
    WriteProjectile(board, "bullet", "Bullet", 1.0f);
    EnemyUnit& target = board.Enemy({0, 0, 0}, GOAL);
    // Stands one unit from the projectile's start, nearer than the target, so a projectile that
    // picked a new enemy after the death would show up in this health.
    EnemyUnit& bystander = board.Enemy({0, 0, 3}, GOAL);
    Shoot(board, "bullet", {0, 0, 4}, target, 5.0f);
    board.Step(3);
    target.AddDamage(5000.0f);
    board.Step();
    EXPECT_EQ(board.Count("Bullet"), 0u);
    EXPECT_EQ(board.Count("Burst"), 0u);
    EXPECT_FLOAT_EQ(bystander.CurrentHealth(), 1000.0f);
}

TEST(Bullet, GoesWhenItsTargetIsRemovedWithoutDying) {
    CombatBoard board;
    WriteProjectile(board, "bullet", "Bullet", 1.0f);
    EnemyUnit& target = board.Enemy({0, 0, 0}, GOAL);
    Shoot(board, "bullet", {0, 0, 4}, target, 5.0f);
    board.Step(2);
    // Removal deals no damage, so the projectile has to notice that its target is missing rather
    // than dead.
    board.Scene().Remove(target.Object());
    board.Step(2);
    EXPECT_EQ(board.Count("Bullet"), 0u) << "nothing is left to hit: no inert projectile stays behind";
    EXPECT_EQ(board.Count("Burst"), 0u);
}

TEST(Bullet, TwoProjectilesArrivingInOneFrameBothDealDamageThoughTheFirstKills) {
    CombatBoard board;
    WriteProjectile(board, "bullet", "Bullet", 1.0f);
    EnemyUnit& target = board.Enemy({0, 0, 0}, GOAL, "weak");
    int deaths = 0;
    target.OnDead.Subscribe([&](EnemyUnit*) { ++deaths; });
    // Both projectiles start inside the hit distance of 0.3, at 0 and 0.1 from the target, so both
    // arrive in the first frame.
    const glm::vec3 at = target.GetTransform().GetPosition();
    Shoot(board, "bullet", at, target, 4.0f);
    Shoot(board, "bullet", at + glm::vec3(0.1f, 0, 0), target, 3.0f);
    // The enemy is gone after the frame, so its removal is checked through this reference and not
    // through target.
    platform::Ref<EnemyUnit> ref(&target);
    board.engine->Frame(platform::GameClock::FIXED_STEP);
    EXPECT_EQ(deaths, 2) << "the second hit lands on the dying enemy";
    EXPECT_EQ(board.Count("Burst"), 2u);
    EXPECT_EQ(ref.Get(), nullptr);
}

// The poison lasts 0.35 s at 0.1 s a tick, so the fourth tick, due at 0.4 s, never comes. Level 0
// ends at 1000 - 5 - 6 = 989; level 5 raises the tick from 2 to 3 and ends at 986.
TEST(PoisonBullet, PoisonsBeforeThePlainHitWithTheUpgradedTickDamage) {
    struct Case {
        const char* kind;
        int upgradeLevel;
        float expectedHealth; // after the poison has run out
    };
    // damagePoison 2 every 0.1 s for 0.35 s: three ticks; plain hit 5.
    const Case cases[] = {{"tough", 0, 1000.0f - 5.0f - 3 * 2.0f}, {"tough", 5, 1000.0f - 5.0f - 3 * 3.0f}};
    for (const Case& c : cases) {
        CombatBoard board(c.upgradeLevel);
        WriteProjectile(board, "poison", "PoisonBullet", 1.0f,
                        R"(, "poisonRate": 0.1, "damagePoison": 2, "poisonDuration": 0.35,
                           "levelStoreManager": {"asset": "data/store"})");
        EnemyUnit& enemy = board.Enemy({0, 0, 0}, GOAL, c.kind);
        Shoot(board, "poison", enemy.GetTransform().GetPosition(), enemy, 5.0f);
        // Fifty steps have to outlast the 0.35 s of poison, or ticks would be missing from the
        // total.
        board.Step(50);
        EXPECT_FLOAT_EQ(enemy.CurrentHealth(), c.expectedHealth) << "upgrade level " << c.upgradeLevel;
    }
}

TEST(PoisonBullet, AKillingHitStillFindsThePoisonStarted) {
    CombatBoard board;
    WriteProjectile(board, "poison", "PoisonBullet", 1.0f,
                    R"(, "poisonRate": 0.1, "damagePoison": 2, "poisonDuration": 1)");
    EnemyUnit& enemy = board.Enemy({0, 0, 0}, GOAL, "weak");
    platform::ParticleEffect& poison = board.Watch();
    enemy.poisonParticle.Reset(&poison);
    bool poisonedAtDeath = false;
    // The effect is sampled inside the death event. The plain hit of 5 kills the weak enemy, so
    // the effect is playing here only if the poison was started before that damage was dealt.
    enemy.OnDead.Subscribe([&](EnemyUnit*) { poisonedAtDeath = poison.IsPlaying(); });
    Shoot(board, "poison", enemy.GetTransform().GetPosition(), enemy, 5.0f);
    board.Step();
    EXPECT_TRUE(poisonedAtDeath);
}

// The balance tools' measure of poison: a poisoning that runs its whole duration delivers all its
// ticks; a re-hit restarts the clock and the first poisoning's remaining ticks are lost; a death ends it.
TEST(EnemyUnit, PoisonTallyCountsNominalAndDeliveredTicks) {
    struct Case {
        const char* name;
        const char* kind;
        double rehitAfter; // seconds; 0: hit once
        int64_t poisonings;
        double nominalTicks;
        int64_t ticks;
    };
    // 1 damage every 0.1 s for 0.5 s: five ticks each.
    const Case cases[] = {{"one poisoning, run to its end", "tough", 0, 1, 5.0, 5},
                          {"re-hit after 0.25 s", "tough", 0.25, 2, 10.0, 2 + 5},
                          {"killed by the first tick", "weak", 0, 1, 5.0, 1}};
    for (const Case& c : cases) {
        CombatBoard board;
        EnemyUnit& enemy = board.Enemy({0, 0, 0}, GOAL, c.kind);
        // A copy, not a reference: the tally keeps running across cases, and only the difference
        // from this snapshot belongs to the current one.
        const EnemyUnit::PoisonTally before = EnemyUnit::Poisoned();
        enemy.Poison(0.5f, 1.0f, 0.1f);
        if (c.rehitAfter > 0) {
            // Seconds become a whole number of steps by rounding, since truncating could lose a
            // step when the quotient falls just below a whole number.
            board.Step(int(std::lround(c.rehitAfter / platform::GameClock::FIXED_STEP)));
            enemy.Poison(0.5f, 1.0f, 0.1f);
        }
        // One second covers the full 0.5 s of the latest poisoning, re-hit or not.
        board.Step(int(std::lround(1.0 / platform::GameClock::FIXED_STEP)));
        const EnemyUnit::PoisonTally& after = EnemyUnit::Poisoned();
        EXPECT_EQ(after.Poisonings - before.Poisonings, c.poisonings) << c.name;
        EXPECT_NEAR(after.NominalTicks - before.NominalTicks, c.nominalTicks, 1e-5) << c.name; // 0.1f
        EXPECT_EQ(after.Ticks - before.Ticks, c.ticks) << c.name;
    }
}

TEST(RangeBullet, HitsTheTargetOnceAndEveryOtherEnemyInTheSplashOnce) {
    CombatBoard board;
    WriteProjectile(board, "splash", "RangeBullet", 1.0f, R"(, "damageRange": 2)");
    EnemyUnit& target = board.Enemy({0, 0, 0}, GOAL);
    EnemyUnit& near1 = board.Enemy({1.5f, 0, 0}, GOAL);
    EnemyUnit& near2 = board.Enemy({0, 0, -2.2f}, GOAL); // its capsule reaches within 2
    EnemyUnit& outside = board.Enemy({0, 0, 3}, GOAL);
    // Starting 0.2 above the target is within the hit distance of 0.3, so one step is enough and
    // the enemies have hardly moved from their places.
    Shoot(board, "splash", target.GetTransform().GetPosition() + glm::vec3(0, 0.2f, 0), target, 10.0f);
    board.Step();
    // The target stands inside its own splash; counting it there as well as in the direct hit
    // would leave 980.
    EXPECT_FLOAT_EQ(target.CurrentHealth(), 990.0f);
    EXPECT_FLOAT_EQ(near1.CurrentHealth(), 990.0f);
    EXPECT_FLOAT_EQ(near2.CurrentHealth(), 990.0f);
    EXPECT_FLOAT_EQ(outside.CurrentHealth(), 1000.0f);
    EXPECT_EQ(board.Count("Bullet"), 0u);
}

} // namespace
