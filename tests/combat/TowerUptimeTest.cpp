#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "CombatBoard.h"
#include "combat/GunTower.h"
#include "combat/SlowTower.h"
#include "combat/TeslaTower.h"

using namespace cellkeep;
using namespace cellkeep::combat;
using cellkeep::test::CombatBoard;
using cellkeep::test::TowerHeight;

namespace {

// How often a shipped tower fires at a stream of enemies walking past it, against the number of
// shots its attack rate allows while an enemy is within its range.
struct Uptime {
    int Fired = 0;
    double Allowed = 0.0;
    double Ratio() const { return Allowed > 0.0 ? double(Fired) / Allowed : 0.0; }
};

// The last shot time of whichever attack the tower carries; rate receives its attack interval.
float LastShotOf(platform::SceneObject& root, float& rate) {
    if (auto* gun = root.GetComponent<GunTower>()) {
        rate = gun->attackRate;
        return gun->LastShotTime();
    }
    if (auto* slow = root.GetComponent<SlowTower>()) {
        rate = slow->attackRate;
        return slow->LastShotTime();
    }
    auto* tesla = root.GetComponent<TeslaTower>();
    rate = tesla->attackRate;
    return tesla->LastShotTime();
}

// Tough walkers (a health no tower empties in the run) enter at x = -12 every spawnEvery seconds on
// the line z = lane and walk to x = +12, past a tower standing at the origin.
Uptime MeasureStream(const std::string& tower, float lane, float seconds = 24.0f, float spawnEvery = 1.0f) {
    CombatBoard board(0, true);
    board.assets.Write("data/walker.json", R"({"type": "UnitStats", "Speed": 1.5, "Hp": 1000000})");
    board.assets.Write("templates/walker.json", R"({"name": "Enemy", "components": [
        {"type": "EnemyUnit", "agent": {"object": ""}, "distanceToAddDamage": 0.01,
         "stats": {"asset": "data/walker"}},
        {"type": "NavAgent", "Speed": 1.5},
        {"type": "CapsuleCollider", "Layer": "Unit", "Radius": 0.35, "Height": 1.2, "Center": [0, 0.6, 0]}]})");
    platform::SceneObject& root = board.PlaceTower(tower, {0, TowerHeight, 0});
    const Tower& core = *root.GetComponent<Tower>();
    const glm::vec3 at = root.GetTransform().GetPosition();
    const double step = platform::GameClock::FIXED_STEP;
    std::vector<EnemyUnit*> walkers;
    Uptime uptime;
    float rate = 0.0f;
    float lastShot = LastShotOf(root, rate);
    // The rule fires in the first step strictly past the interval.
    const double intervalSteps = std::floor(double(rate) / step) + 1.0;
    double nextSpawn = 0.0;
    bool wasInRange = false;
    const int steps = int(std::lround(seconds / step));
    for (int i = 0; i < steps; ++i) {
        const double now = double(i) * step;
        if (now >= nextSpawn && now < seconds - 8.0) {
            walkers.push_back(&board.Enemy({-12, 0, lane}, {12, 0, lane}, "walker"));
            nextSpawn += spawnEvery;
        }
        bool inRange = false;
        for (platform::SceneObject* o : board.Scene().Roots()) {
            if (auto* e = o->GetComponent<EnemyUnit>()) {
                inRange |= glm::distance(e->GetTransform().GetPosition(), at) < core.Radius();
            }
        }
        board.Step();
        const float shot = LastShotOf(root, rate);
        if (shot != lastShot) {
            ++uptime.Fired;
            lastShot = shot;
        }
        // A busy stretch allows a shot at its start (the interval has long passed), then one every
        // interval.
        if (inRange) {
            uptime.Allowed += wasInRange ? 1.0 / intervalSteps : 1.0;
        }
        wasInRange = inRange;
    }
    return uptime;
}

TEST(TowerUptime, EveryTowerTypeFiresAtLeastEightyPercentOfTheShotsItsRateAllows) {
    for (const std::string& name : CombatBoard::ShippedTowers(1)) {
        for (float lane : {1.2f, -1.2f}) {
            const Uptime u = MeasureStream(name, lane);
            std::printf("%s lane %.1f: fired %d of %.1f allowed (%.0f%%)\n", name.c_str(), double(lane),
                        u.Fired, u.Allowed, 100.0 * u.Ratio());
            EXPECT_GT(u.Allowed, 10.0) << name << ": the stream must keep the tower busy";
            EXPECT_GE(u.Ratio(), 0.8)
                << name << " lane " << lane << ": fired " << u.Fired << " of " << u.Allowed;
        }
    }
}

} // namespace
