/*
 * Builds and queries a navigation surface by passing the work to JavaScript functions on the
 * Emscripten Module object. Build turns its input into a plan, flattens plan and settings into one
 * float array, and receives a positive handle that FindPath and NearestPoint hand back with their
 * calls. Results return through buffers owned on this side, since the pointers passed are
 * addresses in the WebAssembly heap. The handle and the values stored beside it change only after
 * a successful build, so a failed one leaves the earlier surface in use.
 */
#include "platform/world/WebNavigationSurface.h"

#include <cmath>
#include <vector>

#include <emscripten.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "platform/world/NavBuildPlan.h"

namespace cellkeep::platform {

namespace {

// The bodies of EM_JS are JavaScript.
// clang-format off
EM_JS(int, cellkeep_nav_build,
      (const float* verts, int vertCount, const int* tris, int triCount, const float* config, float* out,
       char* error, int errorSize),
      { return Module.cellkeepNavBuild(verts, vertCount, tris, triCount, config, out, error, errorSize); });
EM_JS(void, cellkeep_nav_free, (int handle), { Module.cellkeepNavFree(handle); });
EM_JS(int, cellkeep_nav_find_path,
      (int handle, const float* start, const float* end, const float* extents, float* out, int maxCorners,
       int maxPolys, int* status),
      { return Module.cellkeepNavFindPath(handle, start, end, extents, out, maxCorners, maxPolys, status); });
EM_JS(int, cellkeep_nav_nearest_point,
      (int handle, const float* point, const float* lo, const float* hi, float* out),
      { return Module.cellkeepNavNearestPoint(handle, point, lo, hi, out); });
// clang-format on

// Detour's query node pool, as the native backend's.
constexpr int QueryNodes = 2048;

bool IsFinite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

WebNavigationSurface::~WebNavigationSurface() {
    // Only a positive handle names a surface on the JavaScript side, which C++ destructors cannot
    // release by themselves.
    if (handle > 0) {
        cellkeep_nav_free(handle);
    }
}

NavBuildResult WebNavigationSurface::Build(const NavBuildInput& input) {
    const NavBuildSettings& s = input.Settings;
    NavBuildPlan plan;
    if (NavBuildResult made = NavBuildPlan::Make(input, plan); !made) {
        return made;
    }
    // The layout navigation.js reads: see cellkeepNavBuild there.
    const float config[24] = {
        plan.CellSize,
        plan.CellHeight,
        plan.WalkableSlopeAngle,
        float(plan.WalkableHeight),
        float(plan.WalkableClimb),
        float(plan.WalkableRadius),
        float(plan.MaxEdgeLength),
        plan.MaxSimplificationError,
        float(plan.MinRegionArea),
        float(plan.MergeRegionArea),
        plan.DetailSampleDistance,
        plan.DetailSampleMaxError,
        plan.BoundsMin[0],
        plan.BoundsMin[1],
        plan.BoundsMin[2],
        plan.BoundsMax[0],
        plan.BoundsMax[1],
        plan.BoundsMax[2],
        float(plan.Width),
        float(plan.Height),
        s.AgentHeight,
        s.AgentRadius,
        s.AgentMaxClimb,
        float(QueryNodes),
    };
    // Filled by a successful build: 0 to 2 hold the lower corner of the bounds, 3 to 5 the upper
    // corner, and 6 the polygon count. The error text starts zeroed, so it reads as an empty
    // string if nothing is written.
    float out[7] = {};
    char error[256] = {};
    const int built = cellkeep_nav_build(plan.Vertices.data(), plan.VertexCount(), plan.Triangles.data(),
                                         plan.TriangleCount(), config, out, error, int(sizeof error));
    // Must come before the general test below, which -1 would also satisfy; this case gets a
    // message that names the settings to look at.
    if (built == -1) {
        return {false, "navigation build: no walkable area is left: every surface is steeper than "
                       "MaxSlopeDegrees, lower than AgentHeight, or narrower than twice AgentRadius (" +
                           std::to_string(s.AgentRadius) + ")"};
    }
    if (built <= 0) {
        return {false, std::string("navigation build: ") + error};
    }
    // The old surface is freed only now that its replacement exists, so for a moment both take up
    // memory.
    if (handle > 0) {
        cellkeep_nav_free(handle);
    }
    handle = built;
    halfExtents = s.QueryHalfExtents;
    // A margin of one voxel keeps points right on the border inside.
    const glm::vec3 margin(plan.CellSize, plan.CellHeight, plan.CellSize);
    boundsMin = glm::vec3(out[0], out[1], out[2]) - margin;
    boundsMax = glm::vec3(out[3], out[4], out[5]) + margin;
    polygonCount = int(out[6]);
    return {true, {}};
}

NavPathStatus WebNavigationSurface::FindPath(const glm::vec3& start, const glm::vec3& end,
                                             NavPath& path) const {
    path.Corners.clear();
    path.Status = NavPathStatus::Invalid;
    if (handle <= 0 || !IsFinite(start) || !IsFinite(end)) {
        return path.Status;
    }
    constexpr int maxCorners = MaxPathPolygons + 1;
    // Allocated on the first call and then shared by all instances: 3 * 513 = 1539 floats. The
    // corners are copied out before returning, because the next call overwrites them.
    static std::vector<float> corners(3 * maxCorners);
    // Starts as 2, the value treated as invalid below, so a call that leaves it unwritten is not
    // taken for a path. 0 means complete, and other values are reported as Partial.
    int status = 2;
    const int count = cellkeep_nav_find_path(handle, &start.x, &end.x, &halfExtents.x, corners.data(),
                                             maxCorners, MaxPathPolygons, &status);
    if (count <= 0 || status == 2) {
        return path.Status;
    }
    path.Corners.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        path.Corners.emplace_back(corners[size_t(3 * i)], corners[size_t(3 * i + 1)],
                                  corners[size_t(3 * i + 2)]);
    }
    path.Status = status == 0 ? NavPathStatus::Complete : NavPathStatus::Partial;
    return path.Status;
}

std::optional<glm::vec3> WebNavigationSurface::NearestPoint(const glm::vec3& point, float maxDistance) const {
    // The negated comparison also refuses NaN, which a plain test for less than 0 would let
    // through.
    if (handle <= 0 || !IsFinite(point) || !(maxDistance >= 0.0f)) {
        return std::nullopt;
    }
    // The box is clipped to the surface's bounds first, as the native backend does.
    const glm::vec3 lo = glm::max(point - glm::vec3(maxDistance), boundsMin);
    const glm::vec3 hi = glm::min(point + glm::vec3(maxDistance), boundsMax);
    // The box lies wholly outside the surface on some axis, so the call into JavaScript can be
    // skipped.
    if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) {
        return std::nullopt;
    }
    glm::vec3 nearest;
    // The box's corners lie further away than maxDistance, so the result is checked against the
    // true distance. For a limit of 1, an offset of (0.9, 0.9, 0) fits the box but is about 1.27
    // away.
    if (!cellkeep_nav_nearest_point(handle, &point.x, &lo.x, &hi.x, &nearest.x) ||
        glm::distance(point, nearest) > maxDistance) {
        return std::nullopt;
    }
    return nearest;
}

} // namespace cellkeep::platform
