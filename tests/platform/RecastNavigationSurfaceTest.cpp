/*
 * Builds navigation surfaces from small boards of square road cells and checks the paths and
 * nearest points they return. Cells are 1.5 apart, with the second cell coordinate running towards
 * negative z. The fixture tests share one layout, an L-shaped road with a separate island; the
 * other tests build their own input. Throughout, Invalid means that an end point found no surface
 * nearby, while Partial means that both ends were found but are not connected.
 */
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "platform/world/RecastNavigationSurface.h"
#include "support/NavigationBoard.h"

using namespace cellkeep;
using platform::NavBuildInput;
using platform::NavPathStatus;
using platform::RecastNavigationSurface;

namespace {

// The L road, plus a base on its own at (0, 3): reachable from nowhere.
std::vector<glm::ivec2> LRoadWithIsland() {
    std::vector<glm::ivec2> cells = test::LRoad();
    cells.push_back({0, 3});
    return cells;
}

// Each test gets a freshly built surface, so no query can influence another test.
class RecastNavigationSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::NavBuildResult result = surface.Build(test::BoardInput(LRoadWithIsland()));
        // Without a surface the queries would all report Invalid, so a failed build ends the test
        // here and shows its reason.
        ASSERT_TRUE(result) << result.Error;
    }
    RecastNavigationSurface surface;
};

float Length(const std::vector<glm::vec3>& corners) {
    // Sums the straight pieces between neighbouring corners; a path with no corner or just one has
    // length 0.
    float length = 0.0f;
    for (size_t i = 1; i < corners.size(); ++i) {
        length += glm::distance(corners[i - 1], corners[i]);
    }
    return length;
}

} // namespace

TEST_F(RecastNavigationSurfaceTest, PathAlongTheLRoadTurnsAtTheBendAndStaysOnTheRoad) {
    const glm::vec3 start = test::CellCenter(0, 0);
    const glm::vec3 end = test::CellCenter(4, 3);
    platform::NavPath path = surface.FindPath(start, end);

    // The checks below read the first and last corner, which is valid only when the path has some.
    ASSERT_EQ(path.Status, NavPathStatus::Complete);
    ASSERT_GE(path.Corners.size(), 3u); // start, at least one corner at the bend, end
    EXPECT_NEAR(path.Corners.front().x, start.x, 1e-3f);
    EXPECT_NEAR(path.Corners.front().z, start.z, 1e-3f);
    EXPECT_NEAR(path.Corners.back().x, end.x, 1e-3f);
    EXPECT_NEAR(path.Corners.back().z, end.z, 1e-3f);
    for (const glm::vec3& corner : path.Corners) {
        EXPECT_TRUE(test::OverCells(test::LRoad(), corner)) << corner.x << ", " << corner.z;
        // On the top face, at most a couple of voxels above it.
        EXPECT_GE(corner.y, test::BoardTop - 1e-3f);
        // The surface is built from voxels, so its height is only as exact as their size.
        EXPECT_LE(corner.y, test::BoardTop + 0.15f);
    }
    // The inner corners sit between the two straight legs of the L: after x = 4.5 and before z = -1.5.
    for (size_t i = 1; i + 1 < path.Corners.size(); ++i) {
        EXPECT_GT(path.Corners[i].x, 4.5f);
        EXPECT_GT(path.Corners[i].z, -1.5f);
    }
    // Cutting the inner corner is shorter than the centre line (6 + 4.5) and longer than the straight line.
    const float length = Length(path.Corners);
    // With the inner corner near (5.6, -0.4) the path measures about 5.6 + 4.1 = 9.8, between the
    // 10.5 of the centre line and the 7.5 of the straight line. The margin of 1 rules out a path
    // that cuts across the gap.
    EXPECT_LT(length, 10.5f);
    EXPECT_GT(length, glm::distance(start, end) + 1.0f);
}

TEST_F(RecastNavigationSurfaceTest, PathToADisconnectedIslandIsPartialAndEndsAtTheClosestRoadPoint) {
    const glm::vec3 island = test::CellCenter(0, 3);
    platform::NavPath path = surface.FindPath(test::CellCenter(0, 0), island);

    ASSERT_EQ(path.Status, NavPathStatus::Partial);
    ASSERT_FALSE(path.Corners.empty());
    // The road's nearest point to the island is on the first cell's far edge, shrunk by the agent
    // radius and one voxel: (0, -0.375).
    const glm::vec3 last = path.Corners.back();
    // Tested against the road without the island, so an end point that jumped over to the island
    // would fail.
    EXPECT_TRUE(test::OverCells(test::LRoad(), last));
    EXPECT_NEAR(last.x, 0.0f, 0.1f);
    EXPECT_NEAR(last.z, -0.375f, 0.1f);
}

TEST_F(RecastNavigationSurfaceTest, PointsOffTheSurfaceGiveAnInvalidPathWithoutCorners) {
    struct Case {
        const char* Name;
        glm::vec3 Start;
        glm::vec3 End;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case has one good end and one bad end. Cell (2, 2) lies about 2.6 from the nearest
    // road, so the search around an end point must stay short of that, and the last but one case
    // shows that it is limited in height as well.
    const Case cases[] = {
        {"end far away", test::CellCenter(0, 0), {30.0f, 0.0f, 30.0f}},
        {"start far away", {-20.0f, 0.0f, 5.0f}, test::CellCenter(4, 3)},
        {"end over a non-road cell", test::CellCenter(0, 0), test::CellCenter(2, 2)},
        {"end far above", test::CellCenter(0, 0), test::CellCenter(4, 3) + glm::vec3(0.0f, 10.0f, 0.0f)},
        {"end not a number", test::CellCenter(0, 0), {nan, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        platform::NavPath path;
        path.Corners.push_back({1.0f, 2.0f, 3.0f}); // stale content is cleared
        // This overload fills a path owned by the caller and also returns the status; the two have
        // to agree.
        EXPECT_EQ(surface.FindPath(c.Start, c.End, path), NavPathStatus::Invalid) << c.Name;
        EXPECT_EQ(path.Status, NavPathStatus::Invalid) << c.Name;
        EXPECT_TRUE(path.Corners.empty()) << c.Name;
    }
}

TEST_F(RecastNavigationSurfaceTest, StartAndEndOnTheSamePointGiveOneCorner) {
    platform::NavPath path = surface.FindPath(test::CellCenter(2, 0), test::CellCenter(2, 0));
    EXPECT_EQ(path.Status, NavPathStatus::Complete);
    // The start and the end are merged into one corner, so callers can't count on two corners in a
    // complete path.
    EXPECT_EQ(path.Corners.size(), 1u);
}

TEST_F(RecastNavigationSurfaceTest, NearestPointIsFoundWithinItsDistanceAndNotBeyond) {
    struct Case {
        const char* Name;
        glm::vec3 Point;
        float MaxDistance;
        bool Found;
        glm::vec3 Expected; // x and z of the expected point, when found
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The walkable strip ends 0.375 short of the road's edge at 0.75. From z = -2 it is therefore
    // 2 - 0.375 = 1.625 away, inside a reach of 2 and outside a reach of 1. At the far end of the
    // leg the same margin gives 6 + 0.75 - 0.375 = 6.375. An infinite reach is valid, but a
    // negative one or NaN finds nothing, even for a point over the road.
    const Case cases[] = {
        {"right above the road", {3.0f, 2.0f, 0.0f}, 5.0f, true, {3.0f, 0.0f, 0.0f}},
        {"beside the road, within reach", {3.0f, 0.0f, -2.0f}, 2.0f, true, {3.0f, 0.0f, -0.375f}},
        {"beside the road, out of reach", {3.0f, 0.0f, -2.0f}, 1.0f, false, {}},
        {"far from everything", {40.0f, 0.0f, 40.0f}, 10.0f, false, {}},
        {"unlimited reach",
         {40.0f, 0.0f, 0.0f},
         std::numeric_limits<float>::infinity(),
         true,
         {6.375f, 0, 0}},
        {"negative distance", {3.0f, 0.0f, 0.0f}, -1.0f, false, {}},
        {"distance not a number", {3.0f, 0.0f, 0.0f}, nan, false, {}},
        {"point not a number", {nan, 0.0f, 0.0f}, 5.0f, false, {}},
    };
    for (const Case& c : cases) {
        std::optional<glm::vec3> nearest = surface.NearestPoint(c.Point, c.MaxDistance);
        ASSERT_EQ(nearest.has_value(), c.Found) << c.Name;
        if (nearest) {
            EXPECT_NEAR(nearest->x, c.Expected.x, 0.1f) << c.Name;
            EXPECT_NEAR(nearest->z, c.Expected.z, 0.1f) << c.Name;
            // The reach is a distance in space, so height counts towards it too.
            EXPECT_LE(glm::distance(*nearest, c.Point), c.MaxDistance) << c.Name;
            EXPECT_NEAR(nearest->y, test::BoardTop, 0.15f) << c.Name;
        }
    }
}

// Queries before the first build are allowed and report no result.
TEST(RecastNavigationSurface, AnUnbuiltSurfaceFindsNothing) {
    RecastNavigationSurface surface;
    EXPECT_FALSE(surface.IsBuilt());
    EXPECT_EQ(surface.PolygonCount(), 0);
    EXPECT_EQ(surface.FindPath({0, 0, 0}, {1, 0, 0}).Status, NavPathStatus::Invalid);
    EXPECT_FALSE(surface.NearestPoint({0, 0, 0}, 100.0f).has_value());
}

TEST(RecastNavigationSurface, BadInputIsReportedAndKeepsThePreviousSurface) {
    struct Case {
        const char* Name;
        NavBuildInput Input;
        const char* ErrorMentions;
    };
    // Starts from a valid board and applies one change, so a failure can come from nothing else.
    auto board = [](auto change) {
        NavBuildInput input = test::BoardInput(test::LRoad());
        change(input);
        return input;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Messages count boxes and triangles separately, each from 0: the bad triangle is number 0
    // although the board's boxes come before it.
    const Case cases[] = {
        {"empty", NavBuildInput{}, "no walkable geometry"},
        {"negative box size", board([](NavBuildInput& in) { in.Boxes[3].Size.y = -1.0f; }), "box 3"},
        {"triangle not a number", board([&](NavBuildInput& in) {
             in.Triangles.push_back({{0, 0, 0}, {nan, 0, 0}, {0, 0, 1}});
         }),
         "triangle 0"},
        {"zero cell size", board([](NavBuildInput& in) { in.Settings.CellSize = 0.0f; }), "CellSize"},
        {"negative radius", board([](NavBuildInput& in) { in.Settings.AgentRadius = -0.1f; }), "AgentRadius"},
        {"no detail sampling", board([](NavBuildInput& in) { in.Settings.DetailSampleDistance = 0.0f; }),
         "DetailSampleDistance"},
        {"vertical slope limit", board([](NavBuildInput& in) { in.Settings.MaxSlopeDegrees = 90.0f; }),
         "MaxSlopeDegrees"},
        {"grid too large", board([](NavBuildInput& in) {
             // The box is tiny, but the grid has to span the whole bounding box, which it
             // stretches to 5000 units.
             in.Boxes.push_back({{5000, 0, 0}, {1, 1, 1}});
         }),
         "raise CellSize"},
        {"huge box", board([](NavBuildInput& in) { in.Boxes[0].Size = glm::vec3(1e30f); }), "raise CellSize"},
        {"far from the origin",
         [] {
             NavBuildInput in;
             // A box without size keeps the bounds small, so the position alone is at fault: near
             // 1e30 neighbouring floats are about 7.6e22 apart and can't tell cells apart.
             in.Boxes.push_back({glm::vec3(1e30f), glm::vec3(0.0f)});
             return in;
         }(),
         "nearer the origin"},
        {"agent taller than the voxel grid",
         board([](NavBuildInput& in) { in.Settings.AgentHeight = 1e12f; }), "AgentHeight"},
        {"radius closes the road", board([](NavBuildInput& in) { in.Settings.AgentRadius = 0.8f; }),
         "no walkable area"},
        {"only a wall",
         [] {
             NavBuildInput in;
             // The triangle stands upright in the plane z = 0. The input is well formed, but
             // nothing in it can be walked on.
             in.Triangles.push_back({{0, 0, 0}, {0, 3, 0}, {3, 0, 0}});
             return in;
         }(),
         "no walkable area"},
    };
    RecastNavigationSurface surface;
    // One surface lives through all the cases, so each failed build must leave it intact for the
    // next one.
    ASSERT_TRUE(surface.Build(test::BoardInput(test::LRoad())));
    const platform::NavPath before = surface.FindPath(test::CellCenter(0, 0), test::CellCenter(4, 3));
    for (const Case& c : cases) {
        platform::NavBuildResult result = surface.Build(c.Input);
        EXPECT_FALSE(result) << c.Name;
        EXPECT_NE(result.Error.find(c.ErrorMentions), std::string::npos) << c.Name << ": " << result.Error;
        // Searching backwards from position 0 can match only at the start, which makes this a test
        // for the prefix.
        EXPECT_EQ(result.Error.rfind("navigation build: ", 0), 0u) << c.Name << ": " << result.Error;
        ASSERT_TRUE(surface.IsBuilt()) << c.Name;
        // The corners are compared exactly: the old surface must still be in use, not a similar
        // one built again.
        EXPECT_EQ(surface.FindPath(test::CellCenter(0, 0), test::CellCenter(4, 3)).Corners, before.Corners)
            << c.Name;
    }
}

TEST(RecastNavigationSurface, TrianglesWalkInEitherWinding) {
    // A 3 x 3 square floor; A->B->C turns one way seen from above in the first list and the other way in
    // the second. Recast itself only walks triangles whose (B - A) x (C - A) points up.
    const glm::vec3 p00(0, 0, 0), p10(3, 0, 0), p01(0, 0, 3), p11(3, 0, 3);
    NavBuildInput up, down;
    // For the first triangle (p01 - p00) x (p11 - p00) = (0, 9, 0), which points up. Swapping the
    // last two corners, as in the other list, gives (0, -9, 0).
    up.Triangles = {{p00, p01, p11}, {p00, p11, p10}};
    down.Triangles = {{p00, p11, p01}, {p00, p10, p11}};
    for (const NavBuildInput* input : {&up, &down}) {
        RecastNavigationSurface surface;
        platform::NavBuildResult result = surface.Build(*input);
        ASSERT_TRUE(result) << result.Error;
        platform::NavPath path = surface.FindPath({0.5f, 0, 0.5f}, {2.5f, 0, 2.5f});
        EXPECT_EQ(path.Status, NavPathStatus::Complete);
        // On an open floor nothing bends the path, so it has just its start and its end.
        EXPECT_EQ(path.Corners.size(), 2u);
    }
}

TEST(RecastNavigationSurface, AStepHigherThanTheClimbSeparatesTwoFloors) {
    // Two adjacent cells, the second raised: walkable within AgentMaxClimb, cut off above it.
    struct Case {
        float Rise;
        NavPathStatus Expected;
    };
    // The higher step gives Partial, not Invalid, because the raised cell is still walkable; it
    // just can't be reached.
    for (const Case& c : {Case{0.1f, NavPathStatus::Complete}, Case{0.6f, NavPathStatus::Partial}}) {
        NavBuildInput input = test::BoardInput({{0, 0}, {1, 0}});
        input.Boxes[1].Center.y += c.Rise;
        RecastNavigationSurface surface;
        ASSERT_TRUE(surface.Build(input));
        // The end point is raised along with its cell, so that the search around it still finds
        // the upper floor.
        EXPECT_EQ(
            surface.FindPath(test::CellCenter(0, 0), test::CellCenter(1, 0) + glm::vec3(0, c.Rise, 0)).Status,
            c.Expected)
            << "rise " << c.Rise;
    }
}

TEST(RecastNavigationSurface, ABoxHangingLowOverTheRoadBlocksIt) {
    // A straight road of five cells with a box hovering 0.5 above the middle one: lower than AgentHeight.
    NavBuildInput input = test::BoardInput({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    // The box is 2 high and centred 1.6 above the cell centre, so its underside is 1.6 - 1 = 0.6
    // above that point. It covers the full 1.5 width of the road and leaves no way round.
    input.Boxes.push_back({test::CellCenter(2, 0) + glm::vec3(0, 1.6f, 0), {1.5f, 2.0f, 1.5f}});
    RecastNavigationSurface surface;
    ASSERT_TRUE(surface.Build(input));
    EXPECT_EQ(surface.FindPath(test::CellCenter(0, 0), test::CellCenter(4, 0)).Status,
              NavPathStatus::Partial);
}
