#pragma once
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace cellkeep::platform {

// A solid axis-aligned box whose top face is walkable. Center and Size are world units; Size is the full
// extent along each axis.
struct NavBox {
    glm::vec3 Center{0.0f};
    glm::vec3 Size{0.0f};
};

// A walkable triangle in world space. Either winding is accepted: the surface is the side facing up. A
// triangle steeper than NavBuildSettings::MaxSlopeDegrees is an obstacle, not a surface.
struct NavTriangle {
    glm::vec3 A{0.0f};
    glm::vec3 B{0.0f};
    glm::vec3 C{0.0f};
};

// Agent and voxel settings of a build. Lengths are world units. The defaults suit a board of 1.5-unit
// cells: the agent radius stays well under half a cell, because the walkable area shrinks by the radius
// (plus about one voxel at a drop-off) on every side, and a one-cell road would close otherwise.
struct NavBuildSettings {
    float AgentRadius = 0.25f;          // >= 0; distance kept from edges and walls
    float AgentHeight = 1.0f;           // > 0; clearance needed above the surface
    float AgentMaxClimb = 0.25f;        // >= 0; highest step walked up or down
    float MaxSlopeDegrees = 45.0f;      // in [0, 90); steeper surfaces are not walkable
    float CellSize = 0.125f;            // > 0; horizontal voxel size (1.5 / 12: voxel edges meet cell edges)
    float CellHeight = 0.05f;           // > 0; vertical voxel size
    float MinRegionArea = 0.0f;         // >= 0, square units; separate islands smaller than this are dropped
    float MaxEdgeLength = 12.0f;        // >= 0; longest polygon edge along a border, 0 = unlimited
    float DetailSampleDistance = 0.75f; // > 0; spacing of the height samples of the detail mesh
    float DetailSampleMaxError = 0.05f; // height error allowed by the detail mesh
    // How far from the surface (half extents per axis) a start or end point may lie and still be taken
    // as its nearest surface point by path queries. A point farther away is off the surface.
    glm::vec3 QueryHalfExtents{0.75f, 1.0f, 0.75f};
};

// Everything a build needs: walkable geometry (boxes and/or triangles, world space) and the settings.
struct NavBuildInput {
    std::vector<NavBox> Boxes;
    std::vector<NavTriangle> Triangles;
    NavBuildSettings Settings;
};

// The outcome of a build: Succeeded, or an Error naming what was wrong and where.
struct NavBuildResult {
    bool Succeeded = false;
    std::string Error;
    explicit operator bool() const { return Succeeded; }
};

enum class NavPathStatus {
    Complete, // the path ends at the requested end point (snapped to the surface)
    Partial,  // the end is not reachable: the path ends at the reachable point closest to it
    Invalid,  // no path: the surface is not built, or the start or end is off the surface
};

// A straight path: corners on the surface, the first at the start point and the last at the end (or at
// the closest reachable point). An Invalid path has no corners.
struct NavPath {
    NavPathStatus Status = NavPathStatus::Invalid;
    std::vector<glm::vec3> Corners;
};

// The navigation surface of a scene: built once from walkable geometry, then queried for paths and for
// surface points. Queries on a surface that has not been built report nothing found; no call crashes on
// bad input. Queries are not thread-safe (a backend may keep scratch buffers).
class NavigationSurface {
public:
    virtual ~NavigationSurface() = default;

    // Builds the surface from input, replacing the previous one. On failure the previous surface (if any)
    // stays in use and the result names the fault.
    virtual NavBuildResult Build(const NavBuildInput& input) = 0;
    // True once a build has succeeded.
    virtual bool IsBuilt() const = 0;

    // Straight path from start to end, written into path (its storage is reused). Returns path.Status.
    virtual NavPathStatus FindPath(const glm::vec3& start, const glm::vec3& end, NavPath& path) const = 0;
    // Same, returning a new path.
    NavPath FindPath(const glm::vec3& start, const glm::vec3& end) const {
        NavPath path;
        FindPath(start, end, path);
        return path;
    }

    // The surface point nearest to point within maxDistance (world units, measured in 3D), or nothing
    // when no surface lies that close. The point lies on the surface within about one voxel height.
    virtual std::optional<glm::vec3> NearestPoint(const glm::vec3& point, float maxDistance) const = 0;
};

} // namespace cellkeep::platform
