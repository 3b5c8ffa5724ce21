#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <limits>

#include "platform/world/NavAgent.h"
#include "platform/world/NavSurface.h"
#include "support/TestAssets.h"

using namespace cellkeep::platform;

namespace {

// An L-shaped road of 1.5-unit cells from (0, 0) to (4, 0) to (4, 3), built from walkable cells.
TEST(NavComponents, AgentWalksTheRoadBuiltFromWalkableObjects) {
    cellkeep::test::TestAssets assets;
    assets.Write("templates/cell.json",
                 R"({"name": "Cell", "components": [{"type": "NavWalkable", "Size": [1.5, 0.2, 1.5]}]})");
    std::string cells;
    auto add = [&](int x, int z) {
        cells += std::string(cells.empty() ? "" : ",") + R"({"instance": "cell", "position": [)" +
                 std::to_string(1.5 * x) + ", 0, " + std::to_string(1.5 * z) + "]}";
    };
    for (int x = 0; x <= 4; ++x) {
        add(x, 0);
    }
    for (int z = 1; z <= 3; ++z) {
        add(4, z);
    }
    assets.Write("scenes/road.json",
                 R"({"objects": [{"name": "Surface", "components": [{"type": "NavSurface"}]},
        {"name": "Board", "children": [)" +
                     cells + R"(]},
        {"name": "Walker", "components": [{"type": "NavAgent", "Speed": 3}]}]})");
    auto engine = assets.MakeEngine();
    ASSERT_FALSE(engine->LoadScene("road").has_value());
    ASSERT_TRUE(NavSurface::Of(engine->GetScene())->Build());
    auto* agent = engine->GetScene().Find("Walker")->GetComponent<NavAgent>();
    const glm::vec3 goal(6.0f, 0.0f, 4.5f);
    ASSERT_TRUE(agent->SetDestination(goal));
    EXPECT_EQ(agent->PathStatus(), NavPathStatus::Complete);
    ASSERT_GE(agent->Corners().size(), 3u) << "an L road has a turn";
    // The length left is the path's, corner to corner, as the agent keeps it.
    float corners = 0.0f;
    for (size_t i = 1; i < agent->Corners().size(); ++i) {
        corners += glm::distance(agent->Corners()[i - 1], agent->Corners()[i]);
    }
    EXPECT_NEAR(agent->RemainingDistance(), corners, 1e-4f);
    // 6 + 4.5 units at 3 units/s: 3.5 s, within a frame or so of corner cutting.
    cellkeep::test::RunFor(*engine, 3.6);
    const glm::vec3 at = agent->GetTransform().GetPosition();
    EXPECT_NEAR(at.x, goal.x, 0.05);
    EXPECT_NEAR(at.z, goal.z, 0.05);
    ASSERT_EQ(agent->Corners().size(), 1u) << "at the end one corner remains, at the agent";
    EXPECT_EQ(agent->RemainingDistance(), 0.0f);
    // A destination off the surface gives no path and no motion.
    EXPECT_FALSE(agent->SetDestination({-20.0f, 0.0f, -20.0f}));
    EXPECT_FALSE(agent->HasPath());
    EXPECT_EQ(agent->RemainingDistance(), std::numeric_limits<float>::max());
}

} // namespace
