#pragma once
#include <vector>

#include "platform/world/NavigationSurface.h"

namespace cellkeep::platform {

// What a Recast build of a NavBuildInput takes, worked out without Recast itself so that every backend
// (the native library, the browser's Recast module) voxelises the same triangles on the same grid: the
// checked settings in voxel units and the triangle soup with boxes turned into closed solids.
struct NavBuildPlan {
    // Triangle soup in Recast's layout (x, y, z per vertex; three vertex indices per triangle), each
    // triangle's normal (e1 - e0) x (e2 - e0) facing outward of a box or upward for a surface triangle.
    std::vector<float> Vertices;
    std::vector<int> Triangles;

    // The grid: bounds with one voxel of margin, columns along x (Width) and z (Height).
    float BoundsMin[3]{};
    float BoundsMax[3]{};
    int Width = 0;
    int Height = 0;

    // Recast's configuration, in its units (voxels unless named otherwise).
    float CellSize = 0.0f;
    float CellHeight = 0.0f;
    float WalkableSlopeAngle = 0.0f; // degrees
    int WalkableHeight = 0;
    int WalkableClimb = 0;
    int WalkableRadius = 0;
    int MaxEdgeLength = 0;
    float MaxSimplificationError = 1.3f;
    int MinRegionArea = 0;             // voxels
    int MergeRegionArea = 400;         // voxels
    float DetailSampleDistance = 0.0f; // world units
    float DetailSampleMaxError = 0.0f; // world units

    // Fills plan from input; on bad settings or geometry returns a failure naming the fault (prefixed
    // "navigation build: ") and leaves plan unspecified.
    static NavBuildResult Make(const NavBuildInput& input, NavBuildPlan& plan);

    int VertexCount() const { return static_cast<int>(Vertices.size() / 3); }
    int TriangleCount() const { return static_cast<int>(Triangles.size() / 3); }
};

} // namespace cellkeep::platform
