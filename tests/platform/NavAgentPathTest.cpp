/*
 * Walks an agent along paths found on a navigation surface and checks its position, corners and
 * distances after each step. The fixture builds an L-shaped road plus one separate cell, which
 * gives complete, partial and failed paths from the same surface. SetDestination asks the surface
 * for a path, and Advance then takes only a time, moving the agent by speed times seconds. The
 * tests compare the state before and after such calls, including stops, warps and speed changes.
 */
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "platform/world/NavAgentPath.h"
#include "platform/world/RecastNavigationSurface.h"
#include "support/NavigationBoard.h"

using namespace cellkeep;
using platform::NavAgentPath;
using platform::NavPathStatus;

namespace {

constexpr float Frame = 1.0f / 60.0f;

// Sums the legs between neighbouring corners. No corners or a single one give 0, as the loop
// starts at the second.
float CornerLength(std::span<const glm::vec3> corners) {
    float length = 0.0f;
    for (size_t i = 1; i < corners.size(); ++i) {
        length += glm::distance(corners[i - 1], corners[i]);
    }
    return length;
}

class NavAgentPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<glm::ivec2> cells = test::LRoad();
        cells.push_back({0, 3}); // an island nothing reaches
        platform::NavBuildResult result = surface.Build(test::BoardInput(cells));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test walks on a
        // surface that failed to build.
        ASSERT_TRUE(result) << result.Error;
    }
    platform::RecastNavigationSurface surface;
};

} // namespace

TEST_F(NavAgentPathTest, WalksTheLRoadToTheGoalAndArrivesOnTime) {
    const float speed = 2.0f;
    NavAgentPath agent(test::CellCenter(0, 0), speed);
    const glm::vec3 goal = test::CellCenter(4, 3);
    ASSERT_TRUE(agent.SetDestination(surface, goal));
    ASSERT_TRUE(agent.HasPath());
    EXPECT_FALSE(agent.PathPending());
    EXPECT_EQ(agent.PathStatus(), NavPathStatus::Complete);
    ASSERT_GE(agent.Corners().size(), 3u);
    const float total = agent.RemainingDistance();
    EXPECT_GT(total, 9.0f);
    EXPECT_LT(total, 10.5f);

    // At speed 2 a frame covers 1/30 unit, so a path of 9.5 units takes about 285 frames. The last
    // frame may be a partial one, hence the rounding up.
    const int expectedFrames = static_cast<int>(std::ceil(total / (speed * Frame)));
    int frames = 0;
    float previous = total;
    // The frame limit ends the loop if the agent stops making progress.
    while (agent.RemainingDistance() > 0.0f && frames < 10 * expectedFrames) {
        // The span is only a view of the agent's corners, so it is fetched again on each pass and
        // not used after Advance.
        std::span<const glm::vec3> corners = agent.Corners();
        ASSERT_FALSE(corners.empty());
        // The first corner is the agent's own position, compared exactly. The next point to walk
        // to is therefore corners[1].
        EXPECT_EQ(corners.front(), agent.Position());
        for (const glm::vec3& corner : corners) {
            ASSERT_EQ(corner.y, 0.0f) << "corners are at the agent's height";
        }
        EXPECT_NEAR(agent.RemainingDistance(), CornerLength(corners), 1e-3f);
        EXPECT_NEAR(glm::length(agent.Direction()), 1.0f, 1e-4f);
        // The direction points at the next corner.
        EXPECT_GT(glm::dot(agent.Direction(), glm::normalize(corners[1] - corners[0])), 0.999f);

        agent.Advance(Frame);
        ++frames;
        ASSERT_TRUE(test::OverCells(test::LRoad(), agent.Position())) << "frame " << frames;
        EXPECT_EQ(agent.Position().y, 0.0f);
        const float remaining = agent.RemainingDistance();
        // The frame that arrives may cover less than a full step, so it is left out of this check.
        if (remaining > 0.0f) {
            EXPECT_NEAR(previous - remaining, speed * Frame, 1e-3f) << "frame " << frames;
        }
        previous = remaining;
    }
    // One frame of slack absorbs the rounding that adds up over several hundred small steps.
    EXPECT_NEAR(frames, expectedFrames, 1);

    // At the end: one corner at the agent's position, nothing left to walk, the path kept.
    EXPECT_TRUE(agent.HasPath());
    EXPECT_TRUE(agent.ReachedEnd());
    ASSERT_EQ(agent.Corners().size(), 1u);
    EXPECT_EQ(agent.Corners().front(), agent.Position());
    EXPECT_EQ(agent.RemainingDistance(), 0.0f);
    EXPECT_EQ(agent.PathRemainingDistance(), 0.0f);
    EXPECT_NEAR(agent.Position().x, goal.x, 1e-3f);
    EXPECT_NEAR(agent.Position().z, goal.z, 1e-3f);
    EXPECT_EQ(agent.Velocity(), glm::vec3(0.0f));
    // The last direction walked stays: the second leg runs along -Z.
    EXPECT_LT(agent.Direction().z, -0.99f);

    // Further frames change nothing.
    const glm::vec3 at = agent.Position();
    agent.Advance(1.0f);
    EXPECT_EQ(agent.Position(), at);
    EXPECT_EQ(agent.Corners().size(), 1u);
}

TEST_F(NavAgentPathTest, OneLongStepPassesEveryCornerAndStopsAtTheEnd) {
    NavAgentPath agent(test::CellCenter(0, 0), 1.0f);
    ASSERT_TRUE(agent.SetDestination(surface, test::CellCenter(4, 3)));
    const float total = agent.RemainingDistance();

    // At speed 1 seconds equal distance, so this single call must carry its leftover movement
    // across the corners and stop half a unit before the end.
    agent.Advance(total - 0.5f);
    EXPECT_NEAR(agent.RemainingDistance(), 0.5f, 1e-3f);
    EXPECT_EQ(agent.Corners().size(), 2u) << "only the last leg is left";
    agent.Advance(0.5f);
    EXPECT_EQ(agent.RemainingDistance(), 0.0f);
    EXPECT_TRUE(agent.ReachedEnd());
}

TEST_F(NavAgentPathTest, ADestinationOffTheSurfaceLeavesTheAgentWithoutAPath) {
    NavAgentPath agent(test::CellCenter(0, 0), 2.0f);
    ASSERT_TRUE(agent.SetDestination(surface, test::CellCenter(4, 3)));
    agent.Advance(1.0f);
    const glm::vec3 at = agent.Position();

    // The failed request also drops the path already being walked: the agent stays where the first
    // second left it and does not carry on to the old goal.
    EXPECT_FALSE(agent.SetDestination(surface, {30.0f, 0.0f, 30.0f}));
    EXPECT_FALSE(agent.HasPath());
    EXPECT_EQ(agent.PathStatus(), NavPathStatus::Invalid);
    EXPECT_TRUE(agent.Corners().empty());
    // Without a path the two distances differ: RemainingDistance gives the largest float, so a
    // "close enough" test cannot pass by accident, while PathRemainingDistance gives -1.
    EXPECT_EQ(agent.RemainingDistance(), std::numeric_limits<float>::max());
    EXPECT_EQ(agent.PathRemainingDistance(), -1.0f);
    EXPECT_EQ(agent.Destination(), glm::vec3(30.0f, 0.0f, 30.0f));
    for (int i = 0; i < 60; ++i) {
        agent.Advance(Frame);
    }
    EXPECT_EQ(agent.Position(), at);
    EXPECT_EQ(agent.Velocity(), glm::vec3(0.0f));
}

TEST_F(NavAgentPathTest, APathToAnIslandIsPartialAndEndsAtTheClosestReachablePoint) {
    NavAgentPath agent(test::CellCenter(3, 0), 3.0f);
    // A partial path still counts as success here. Only PathStatus tells that the goal itself
    // cannot be reached.
    ASSERT_TRUE(agent.SetDestination(surface, test::CellCenter(0, 3)));
    EXPECT_TRUE(agent.HasPath());
    EXPECT_EQ(agent.PathStatus(), NavPathStatus::Partial);
    // 600 frames are ten seconds, enough for 30 units at speed 3, and they bound the loop if the
    // end is never reached.
    for (int i = 0; i < 600 && !agent.ReachedEnd(); ++i) {
        agent.Advance(Frame);
    }
    EXPECT_TRUE(agent.ReachedEnd());
    EXPECT_EQ(agent.RemainingDistance(), 0.0f);
    // The road point nearest the island: the far edge of the first cell, kept off by the agent radius.
    EXPECT_NEAR(agent.Position().x, 0.0f, 0.1f);
    EXPECT_NEAR(agent.Position().z, -0.375f, 0.1f);
}

TEST_F(NavAgentPathTest, CornersFollowTheAgentsHeightWhateverTheSurfaceHeight) {
    // Heights above and below zero all use the same surface. The exact comparisons require the
    // agent's own y to be kept, not one sampled from the surface.
    for (float height : {0.0f, 0.1f, 0.75f, -0.3f}) {
        NavAgentPath agent(test::CellCenter(0, 0) + glm::vec3(0, height, 0), 1.0f);
        ASSERT_TRUE(agent.SetDestination(surface, test::CellCenter(4, 3)));
        for (const glm::vec3& corner : agent.Corners()) {
            EXPECT_EQ(corner.y, height);
        }
        agent.Advance(3.0f);
        EXPECT_EQ(agent.Position().y, height);
    }
}

TEST_F(NavAgentPathTest, SpeedChangesTakeEffectOnTheNextFrame) {
    struct Case {
        float Speed;
        float Walked; // over one second
    };
    // Negative and NaN speeds count as standing still. The Speed() check below also rules out a
    // stored NaN, since NaN >= 0 is false.
    const Case cases[] = {{2.0f, 2.0f},
                          {0.5f, 0.5f},
                          {0.0f, 0.0f},
                          {-3.0f, 0.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const Case& c : cases) {
        NavAgentPath agent(test::CellCenter(0, 0), 1.0f);
        ASSERT_TRUE(agent.SetDestination(surface, test::CellCenter(4, 0)));
        const float before = agent.RemainingDistance();
        // Set after the path was found, so the new speed must apply without another
        // SetDestination.
        agent.SetSpeed(c.Speed);
        EXPECT_GE(agent.Speed(), 0.0f);
        agent.Advance(1.0f);
        EXPECT_NEAR(before - agent.RemainingDistance(), c.Walked, 1e-4f) << "speed " << c.Speed;
    }
}

TEST_F(NavAgentPathTest, StopAndWarpForgetThePath) {
    NavAgentPath agent(test::CellCenter(0, 0), 2.0f);
    ASSERT_TRUE(agent.SetDestination(surface, test::CellCenter(4, 3)));
    agent.Advance(1.0f);
    const glm::vec3 at = agent.Position();
    const glm::vec3 heading = agent.Direction();

    agent.Stop();
    EXPECT_FALSE(agent.HasPath());
    EXPECT_TRUE(agent.Corners().empty());
    EXPECT_EQ(agent.RemainingDistance(), std::numeric_limits<float>::max());
    agent.Advance(1.0f);
    EXPECT_EQ(agent.Position(), at);
    // Stop forgets the path but not the heading, so the agent keeps facing the way it last walked.
    EXPECT_EQ(agent.Direction(), heading);

    // A new destination walks from where the agent stands.
    ASSERT_TRUE(agent.SetDestination(surface, test::CellCenter(0, 0)));
    EXPECT_EQ(agent.Corners().front(), at);
    // The agent walked about 2 units along X from x = 0, so the way back is about as long as its
    // x.
    EXPECT_NEAR(agent.RemainingDistance(), at.x, 1e-2f);

    agent.Warp(test::CellCenter(4, 2));
    EXPECT_FALSE(agent.HasPath());
    EXPECT_EQ(agent.Position(), test::CellCenter(4, 2));
}

// Uses no fixture, so Build is never called on this surface. A new agent starts with no path and a
// zero direction, and the failed request leaves it in place.
TEST(NavAgentPath, ADestinationOnAnUnbuiltSurfaceGivesNoPath) {
    platform::RecastNavigationSurface surface;
    NavAgentPath agent({1.0f, 0.0f, 1.0f}, 1.0f);
    EXPECT_EQ(agent.RemainingDistance(), std::numeric_limits<float>::max());
    EXPECT_EQ(agent.Direction(), glm::vec3(0.0f));
    EXPECT_FALSE(agent.SetDestination(surface, {2.0f, 0.0f, 2.0f}));
    agent.Advance(1.0f);
    EXPECT_EQ(agent.Position(), glm::vec3(1.0f, 0.0f, 1.0f));
}
