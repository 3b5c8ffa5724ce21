#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "CombatBoard.h"
#include "platform/core/Math.h"

using namespace cellkeep;
using cellkeep::test::CombatBoard;

namespace {

// A camera template and a walker whose health bar the enemy turns towards it.
void WriteCameraAndWalker(CombatBoard& board) {
    board.assets.Write("templates/camera.json", R"({"name": "Camera", "rotation": [50, 20, 0],
        "components": [{"type": "Camera"}]})");
    board.assets.Write("data/walker.json", R"({"type": "UnitStats", "Speed": 3, "Hp": 10})");
    board.assets.Write("templates/walker.json", R"({"name": "Enemy", "components": [
        {"type": "EnemyUnit", "agent": {"object": ""}, "stats": {"asset": "data/walker"},
         "healthBarCanvas": {"object": "HealthBar"}},
        {"type": "NavAgent", "Speed": 3},
        {"type": "CapsuleCollider", "Layer": "Unit", "Radius": 0.35, "Height": 1.2, "Center": [0, 0.6, 0]}],
        "children": [{"name": "HealthBar", "position": [0, 1.5, 0]}]})");
}

TEST(EnemyHealthBar, FacesTheCameraInEveryDrawnFrameWhileTheEnemyTurns) {
    CombatBoard board;
    WriteCameraAndWalker(board);
    platform::SceneObject& camera = board.Scene().Create(board.engine->Assets().LoadTemplate("camera"),
                                                         {0, 12, -10}, CombatBoard::Identity());
    combat::EnemyUnit& enemy = board.Enemy({0, 0, 0}, {8, 0, 0}, "walker");
    enemy.AddDamage(1.0f); // hurt: the bar shows (an unhurt enemy's is hidden, neither drawn nor turned)
    platform::Transform& bar = board.Scene().Find("Enemy/HealthBar")->GetTransform();
    const glm::quat facing = camera.GetTransform().GetRotation() * glm::quat(0.0f, 1.0f, 0.0f, 0.0f);
    // Walk, then turn about at each new goal: the enemy's own rotation changes sharply in those frames.
    const glm::vec3 goals[] = {{0, 0, 8}, {-8, 0, 0}, {0, 0, -8}};
    int frames = 0;
    for (const glm::vec3& goal : goals) {
        enemy.SetTarget(goal);
        for (int i = 0; i < 40; ++i, ++frames) {
            board.engine->Frame(1.0 / 60.0);
            if (frames > 1) {
                ASSERT_LT(platform::AngleBetween(bar.GetRotation(), facing), 0.01f) << "frame " << frames;
            }
        }
    }
    const glm::vec3 forward = enemy.GetTransform().GetRotation() * glm::vec3(0, 0, 1);
    EXPECT_LT(forward.z, -0.5f) << "the enemy did turn toward its last goal";
}

// The bar of an unhurt enemy is hidden and not turned; from the hit that shows it, it faces the camera in
// every frame, the first one included even when the enemy turns in it.
TEST(EnemyHealthBar, FacesTheCameraFromTheFrameItShows) {
    CombatBoard board;
    WriteCameraAndWalker(board);
    platform::SceneObject& camera = board.Scene().Create(board.engine->Assets().LoadTemplate("camera"),
                                                         {0, 12, -10}, CombatBoard::Identity());
    combat::EnemyUnit& enemy = board.Enemy({0, 0, 0}, {8, 0, 0}, "walker");
    platform::SceneObject& canvas = *board.Scene().Find("Enemy/HealthBar");
    const glm::quat facing = camera.GetTransform().GetRotation() * glm::quat(0.0f, 1.0f, 0.0f, 0.0f);
    for (int i = 0; i < 5; ++i) {
        board.engine->Frame(1.0 / 60.0);
    }
    EXPECT_FALSE(canvas.IsShown());
    const size_t routines = board.engine->Routines().Count();
    enemy.SetTarget({0, 0, 8}); // turns in the agents' step of the next frame
    enemy.AddDamage(1.0f);
    EXPECT_TRUE(canvas.IsShown());
    board.engine->Frame(1.0 / 60.0);
    const glm::vec3 forward = enemy.GetTransform().GetRotation() * glm::vec3(0, 0, 1);
    ASSERT_GT(forward.z, 0.9f) << "the enemy turned in that frame";
    EXPECT_LT(platform::AngleBetween(canvas.GetTransform().GetRotation(), facing), 0.01f);
    for (int i = 0; i < 10; ++i) {
        board.engine->Frame(1.0 / 60.0);
        EXPECT_LT(platform::AngleBetween(canvas.GetTransform().GetRotation(), facing), 0.01f)
            << "frame " << i;
    }
    enemy.AddDamage(1.0f); // already shown: no second routine turns it
    EXPECT_LE(board.engine->Routines().Count(), routines + 1);
}

// The enemy keeps no pointer to the camera: once the camera is gone (freed at the end of the frame
// it was removed in) the bar is no longer turned (it keeps its rotation in the enemy's frame) and
// nothing reads the freed camera (run under the sanitizer build, a dangling read fails there).
TEST(EnemyHealthBar, KeepsItsLastFacingOnceTheCameraIsGone) {
    CombatBoard board;
    WriteCameraAndWalker(board);
    platform::SceneObject& camera = board.Scene().Create(board.engine->Assets().LoadTemplate("camera"),
                                                         {0, 12, -10}, CombatBoard::Identity());
    combat::EnemyUnit& enemy = board.Enemy({0, 0, 0}, {8, 0, 0}, "walker");
    enemy.AddDamage(1.0f);
    platform::Transform& bar = board.Scene().Find("Enemy/HealthBar")->GetTransform();
    for (int i = 0; i < 5; ++i) {
        board.engine->Frame(1.0 / 60.0);
    }
    board.Scene().Remove(camera);
    board.engine->Frame(1.0 / 60.0); // the camera is freed at the end of this frame
    const glm::quat last = bar.GetLocalRotation();
    enemy.SetTarget({0, 0, 8}); // the enemy turns: a bar still facing something would turn against it
    for (int i = 0; i < 30; ++i) {
        board.engine->Frame(1.0 / 60.0);
    }
    EXPECT_LT(platform::AngleBetween(bar.GetLocalRotation(), last), 1e-4f);
    EXPECT_GT(enemy.GetTransform().GetPosition().z, 0.1f) << "the enemy walks on";
    // An enemy made after the camera went finds none and still runs.
    board.Enemy({2, 0, 0}, {8, 0, 0}, "walker");
    board.engine->Frame(1.0 / 60.0);
}

} // namespace
