// Sections: --- Build context and owners --- / --- Build --- / --- Queries ---
#include "platform/world/RecastNavigationSurface.h"

#include "platform/world/NavBuildPlan.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace cellkeep::platform {

// --- Build context and owners ---

namespace {

// Keeps the first error Recast reports, so a failed step can say why.
class BuildContext : public rcContext {
public:
    // Logging stays on because doLog needs it; only the timers, which nothing here reads, are
    // switched off.
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string FirstError;

protected:
    // Later errors are dropped: the first one is closest to the cause, and the rest tend to follow
    // from it. A negative length is clamped to 0, since the cast to size_t would turn it into a
    // huge count.
    void doLog(const rcLogCategory category, const char* message, const int length) override {
        if (category == RC_LOG_ERROR && FirstError.empty()) {
            FirstError.assign(message, static_cast<size_t>(std::max(length, 0)));
        }
    }
};

// Turns a free function into a stateless deleter, so each owner below is as small as a raw
// pointer. Recast and Detour objects must go back through their own free functions, not through
// delete.
template <auto Free> struct FreeWith {
    template <typename T> void operator()(T* object) const { Free(object); }
};
using HeightfieldPtr = std::unique_ptr<rcHeightfield, FreeWith<rcFreeHeightField>>;
using CompactHeightfieldPtr = std::unique_ptr<rcCompactHeightfield, FreeWith<rcFreeCompactHeightfield>>;
using ContourSetPtr = std::unique_ptr<rcContourSet, FreeWith<rcFreeContourSet>>;
using PolyMeshPtr = std::unique_ptr<rcPolyMesh, FreeWith<rcFreePolyMesh>>;
using PolyMeshDetailPtr = std::unique_ptr<rcPolyMeshDetail, FreeWith<rcFreePolyMeshDetail>>;
using NavMeshPtr = std::unique_ptr<dtNavMesh, FreeWith<dtFreeNavMesh>>;
using NavMeshQueryPtr = std::unique_ptr<dtNavMeshQuery, FreeWith<dtFreeNavMeshQuery>>;

// The bit shared by polygons and filter: Build sets it on each polygon and includes it in the
// query filter. Detour skips a polygon whose flags have no included bit, so the two uses must
// agree.
constexpr unsigned short WalkableFlag = 1;
// Size of the node pool for Detour's path search. A search that runs out of nodes ends with the
// best path found so far, which FindPath then reports as Partial.
constexpr int QueryNodes = 2048;

NavBuildResult Failure(std::string what) {
    return {false, "navigation build: " + what};
}

bool IsFinite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

// Everything a finished build leaves behind, replaced as one unit. Query keeps a raw pointer to
// NavMesh, so NavMesh must stay declared first: members are destroyed in reverse order and the
// query has to go before the mesh.
struct RecastNavigationSurface::Mesh {
    NavMeshPtr NavMesh;
    NavMeshQueryPtr Query;
    dtQueryFilter Filter;
    glm::vec3 HalfExtents{1.0f};
    glm::vec3 BoundsMin{0.0f};
    glm::vec3 BoundsMax{0.0f};
    int PolygonCount = 0;
    // Scratch of the queries, sized once so a query allocates nothing.
    mutable std::array<dtPolyRef, MaxPathPolygons> Polygons{};
    // Three floats per corner. A path over n polygons crosses n - 1 shared edges and adds its
    // start and end, so it has at most n + 1 corners: 513 for 512 polygons. FindPath is const yet
    // writes both arrays, so calls on one surface must not run at the same time.
    mutable std::array<float, 3 * (MaxPathPolygons + 1)> Straight{};
};

namespace {

// Keeps the polygon whose closest point lies nearest to Point, in straight-line distance.
class NearestPolygon : public dtPolyQuery {
public:
    NearestPolygon(const dtNavMeshQuery& query, const glm::vec3& point) : Point(point), query(query) {}
    glm::vec3 Point;
    dtPolyRef Ref = 0;
    glm::vec3 Nearest{0.0f};
    // Starts at infinity so that the first polygon measured is accepted whatever its distance.
    float DistanceSquared = std::numeric_limits<float>::infinity();

    // Detour hands over the polygons in batches and may call this several times in one query, so
    // the best result lives in the members and carries over. On equal distances the strict
    // comparison keeps the polygon seen first.
    void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, const int count) override {
        for (int i = 0; i < count; ++i) {
            glm::vec3 closest;
            // The last argument would tell whether the point lies over the polygon; it is not
            // needed, and Detour accepts null for it. A polygon that cannot be measured is passed
            // over without ending the search.
            if (dtStatusFailed(query.closestPointOnPoly(refs[i], &Point.x, &closest.x, nullptr))) {
                continue;
            }
            const glm::vec3 offset = closest - Point;
            const float distanceSquared = glm::dot(offset, offset);
            if (distanceSquared < DistanceSquared) {
                DistanceSquared = distanceSquared;
                Ref = refs[i];
                Nearest = closest;
            }
        }
    }

private:
    const dtNavMeshQuery& query;
};

// The polygon nearest to point among those overlapping point ± halfExtents. The box is clipped to the
// mesh bounds first: Detour visits every tile cell a box covers, and a box far larger than the mesh would
// take minutes.
bool FindNearest(const dtNavMeshQuery& query, const dtQueryFilter& filter, const glm::vec3& boundsMin,
                 const glm::vec3& boundsMax, const glm::vec3& point, const glm::vec3& halfExtents,
                 dtPolyRef& ref, glm::vec3& nearest) {
    // On one axis, a point at 8 with half extent 5 and mesh bounds -10..10 gives lo = 3 and hi =
    // 10, so below the centre is 6.5 and the half size 3.5. An infinite half extent simply becomes
    // the mesh bounds.
    const glm::vec3 lo = glm::max(point - halfExtents, boundsMin);
    const glm::vec3 hi = glm::min(point + halfExtents, boundsMax);
    // Crossed limits on one axis mean that the box misses the mesh altogether; going on would give
    // Detour negative extents.
    if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) {
        return false;
    }
    const glm::vec3 center = (lo + hi) * 0.5f;
    const glm::vec3 extents = (hi - lo) * 0.5f;
    // Distances are measured from the caller's point, not from the centre of the clipped box,
    // which may have moved away from it.
    NearestPolygon search(query, point);
    // A query that finds nothing still succeeds, so the empty Ref has to be tested as well. The
    // outputs are written only when a polygon was found.
    if (dtStatusFailed(query.queryPolygons(&center.x, &extents.x, &filter, &search)) || search.Ref == 0) {
        return false;
    }
    ref = search.Ref;
    nearest = search.Nearest;
    return true;
}

} // namespace

// Both are defined here, not in the header, because destroying the unique_ptr needs the complete
// Mesh type.
RecastNavigationSurface::RecastNavigationSurface() = default;
RecastNavigationSurface::~RecastNavigationSurface() = default;

bool RecastNavigationSurface::IsBuilt() const {
    // The pointer is set only by the last step of a successful Build, so a non-null mesh is ready
    // for queries.
    return mesh != nullptr;
}

int RecastNavigationSurface::PolygonCount() const {
    return mesh ? mesh->PolygonCount : 0;
}

// --- Build ---

NavBuildResult RecastNavigationSurface::Build(const NavBuildInput& input) {
    // All work goes into local objects, and the mesh member is replaced at the very end. Each
    // early return therefore frees the partial results and leaves a previously built surface in
    // use.
    const NavBuildSettings& s = input.Settings;
    NavBuildPlan plan;
    if (NavBuildResult made = NavBuildPlan::Make(input, plan); !made) {
        return made;
    }
    const int vertexCount = plan.VertexCount();
    const int triangleCount = plan.TriangleCount();

    // Sizes such as walkableHeight, walkableClimb and walkableRadius are counted in voxels here,
    // while cs and ch are world units. Fields left out stay 0, among them the tile and border
    // sizes, as the whole surface is one tile.
    rcConfig config{};
    config.cs = plan.CellSize;
    config.ch = plan.CellHeight;
    config.walkableSlopeAngle = plan.WalkableSlopeAngle;
    config.walkableHeight = plan.WalkableHeight;
    config.walkableClimb = plan.WalkableClimb;
    config.walkableRadius = plan.WalkableRadius;
    config.maxEdgeLen = plan.MaxEdgeLength;
    config.maxSimplificationError = plan.MaxSimplificationError;
    config.minRegionArea = plan.MinRegionArea;
    config.mergeRegionArea = plan.MergeRegionArea;
    // Detour refuses polygons with more vertices than this constant, so the Recast limit is tied
    // to it.
    config.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    config.detailSampleDist = plan.DetailSampleDistance;
    config.detailSampleMaxError = plan.DetailSampleMaxError;
    rcVcopy(config.bmin, plan.BoundsMin);
    rcVcopy(config.bmax, plan.BoundsMax);
    config.width = plan.Width;
    config.height = plan.Height;

    BuildContext context;
    // Captures context by reference, so it reads the error present when a step fails. A failed
    // allocation logs nothing, and the message then ends after "failed".
    auto stepFailed = [&](const char* step) {
        return Failure(std::string(step) + " failed" +
                       (context.FirstError.empty() ? std::string() : ": " + context.FirstError));
    };

    HeightfieldPtr solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&context, *solid, config.width, config.height, config.bmin,
                                       config.bmax, config.cs, config.ch)) {
        return stepFailed("creating the heightfield");
    }
    // Marking only touches triangles that are flat enough, so the others must already hold
    // RC_NULL_AREA. Steep triangles are still rasterised and block the space they fill.
    std::vector<unsigned char> areas(static_cast<size_t>(triangleCount), RC_NULL_AREA);
    rcMarkWalkableTriangles(&context, config.walkableSlopeAngle, plan.Vertices.data(), vertexCount,
                            plan.Triangles.data(), triangleCount, areas.data());
    if (!rcRasterizeTriangles(&context, plan.Vertices.data(), vertexCount, plan.Triangles.data(),
                              areas.data(), triangleCount, *solid, config.walkableClimb)) {
        return stepFailed("rasterising the geometry");
    }
    // The order matters. The first filter makes low obstacles within the climb height walkable
    // again, which would undo the other two if it ran later; those then remove ledges with too
    // deep a drop and spans with too little headroom.
    rcFilterLowHangingWalkableObstacles(&context, config.walkableClimb, *solid);
    rcFilterLedgeSpans(&context, config.walkableHeight, config.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&context, config.walkableHeight, *solid);

    CompactHeightfieldPtr compact(rcAllocCompactHeightfield());
    if (!compact ||
        !rcBuildCompactHeightfield(&context, config.walkableHeight, config.walkableClimb, *solid, *compact)) {
        return stepFailed("compacting the heightfield");
    }
    // The compact form holds all that the later steps read, so the voxel field is released early
    // to lower peak memory.
    solid.reset();
    // Queries treat the agent as a point, so its radius is taken off the walkable area here. With
    // a radius of 3 cells, a corridor 6 cells wide loses 3 from each side and vanishes.
    if (!rcErodeWalkableArea(&context, config.walkableRadius, *compact)) {
        return stepFailed("eroding by the agent radius");
    }
    // Monotone partitioning: less than half the build time of watershed regions on a board. Its long
    // thin polygons in wide open areas do not change the straightened paths, only the polygon count.
    if (!rcBuildRegionsMonotone(&context, *compact, 0, config.minRegionArea, config.mergeRegionArea)) {
        return stepFailed("building regions");
    }
    ContourSetPtr contours(rcAllocContourSet());
    if (!contours ||
        !rcBuildContours(&context, *compact, config.maxSimplificationError, config.maxEdgeLen, *contours)) {
        return stepFailed("tracing contours");
    }
    PolyMeshPtr polyMesh(rcAllocPolyMesh());
    if (!polyMesh || !rcBuildPolyMesh(&context, *contours, config.maxVertsPerPoly, *polyMesh)) {
        return stepFailed("building polygons");
    }
    // Recast does not treat an empty result as an error. Without this test the build would stop
    // later at the packing step, with a message that hides the real cause.
    if (polyMesh->npolys == 0) {
        return Failure("no walkable area is left: every surface is steeper than MaxSlopeDegrees, lower "
                       "than AgentHeight, or narrower than twice AgentRadius (" +
                       std::to_string(s.AgentRadius) + ")");
    }
    PolyMeshDetailPtr detailMesh(rcAllocPolyMeshDetail());
    // Samples heights from the compact heightfield, which must therefore live until this step is
    // done.
    if (!detailMesh || !rcBuildPolyMeshDetail(&context, *polyMesh, *compact, config.detailSampleDist,
                                              config.detailSampleMaxError, *detailMesh)) {
        return stepFailed("building the height detail");
    }
    // Recast leaves the flags at 0, and the query filter would reject every such polygon.
    for (int i = 0; i < polyMesh->npolys; ++i) {
        polyMesh->flags[i] = WalkableFlag;
    }

    // Only borrows the arrays of polyMesh and detailMesh. Packing copies them into one new block,
    // so both may be freed when Build returns.
    dtNavMeshCreateParams params{};
    params.verts = polyMesh->verts;
    params.vertCount = polyMesh->nverts;
    params.polys = polyMesh->polys;
    params.polyAreas = polyMesh->areas;
    params.polyFlags = polyMesh->flags;
    params.polyCount = polyMesh->npolys;
    params.nvp = polyMesh->nvp;
    params.detailMeshes = detailMesh->meshes;
    params.detailVerts = detailMesh->verts;
    params.detailVertsCount = detailMesh->nverts;
    params.detailTris = detailMesh->tris;
    params.detailTriCount = detailMesh->ntris;
    // Detour expects these three in world units, so they come from the settings and not from the
    // voxel counts in config.
    params.walkableHeight = s.AgentHeight;
    params.walkableRadius = s.AgentRadius;
    params.walkableClimb = s.AgentMaxClimb;
    rcVcopy(params.bmin, polyMesh->bmin);
    rcVcopy(params.bmax, polyMesh->bmax);
    params.cs = config.cs;
    params.ch = config.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
        return Failure("packing the navigation data failed (" + std::to_string(polyMesh->nverts) +
                       " vertices, " + std::to_string(polyMesh->npolys) + " polygons)");
    }

    auto built = std::make_unique<Mesh>();
    built->NavMesh.reset(dtAllocNavMesh());
    if (!built->NavMesh) {
        dtFree(data);
        return Failure("allocating the navigation mesh failed");
    }
    if (dtStatusFailed(built->NavMesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data); // the mesh takes ownership of data only when init succeeds
        return Failure("loading the navigation data failed");
    }
    // From here on the mesh owns the packed data, so a failure needs no dtFree: destroying built
    // releases everything.
    built->Query.reset(dtAllocNavMeshQuery());
    if (!built->Query || dtStatusFailed(built->Query->init(built->NavMesh.get(), QueryNodes))) {
        return Failure("creating the path query failed");
    }
    built->Filter.setIncludeFlags(WalkableFlag);
    built->Filter.setExcludeFlags(0);
    built->HalfExtents = s.QueryHalfExtents;
    // A margin of one voxel keeps points right on the border inside.
    const glm::vec3 margin(config.cs, config.ch, config.cs);
    built->BoundsMin = glm::vec3(polyMesh->bmin[0], polyMesh->bmin[1], polyMesh->bmin[2]) - margin;
    built->BoundsMax = glm::vec3(polyMesh->bmax[0], polyMesh->bmax[1], polyMesh->bmax[2]) + margin;
    built->PolygonCount = polyMesh->npolys;
    mesh = std::move(built);
    return {true, {}};
}

// --- Queries ---

NavPathStatus RecastNavigationSurface::FindPath(const glm::vec3& start, const glm::vec3& end,
                                                NavPath& path) const {
    // Cleared before any check, so a path object that is used again never shows corners of an
    // earlier call after a failure.
    path.Corners.clear();
    path.Status = NavPathStatus::Invalid;
    if (!mesh || !IsFinite(start) || !IsFinite(end)) {
        return path.Status;
    }
    const dtNavMeshQuery& query = *mesh->Query;
    dtPolyRef startRef = 0, endRef = 0;
    glm::vec3 startPoint, endPoint;
    // Snaps both ends to polygons within HalfExtents. Finding none counts as success with a
    // reference of 0, hence the two tests for each end.
    if (dtStatusFailed(
            query.findNearestPoly(&start.x, &mesh->HalfExtents.x, &mesh->Filter, &startRef, &startPoint.x)) ||
        startRef == 0 ||
        dtStatusFailed(
            query.findNearestPoly(&end.x, &mesh->HalfExtents.x, &mesh->Filter, &endRef, &endPoint.x)) ||
        endRef == 0) {
        return path.Status;
    }
    int polygonCount = 0;
    // Yields the chain of polygons to walk through. If the end cannot be reached, Detour still
    // succeeds and returns the chain to the polygon it found closest to the end.
    const dtStatus found = query.findPath(startRef, endRef, &startPoint.x, &endPoint.x, &mesh->Filter,
                                          mesh->Polygons.data(), &polygonCount, MaxPathPolygons);
    if (dtStatusFailed(found) || polygonCount == 0) {
        return path.Status;
    }
    int cornerCount = 0;
    // Pulls the chain tight into corner points. When the chain stops short, Detour moves the end
    // onto the last polygon, so a partial path stays on the surface.
    const dtStatus straightened =
        query.findStraightPath(&startPoint.x, &endPoint.x, mesh->Polygons.data(), polygonCount,
                               mesh->Straight.data(), nullptr, nullptr, &cornerCount, MaxPathPolygons + 1);
    if (dtStatusFailed(straightened) || cornerCount == 0) {
        return path.Status;
    }
    path.Corners.reserve(static_cast<size_t>(cornerCount));
    for (int i = 0; i < cornerCount; ++i) {
        const float* p = &mesh->Straight[static_cast<size_t>(3 * i)];
        path.Corners.emplace_back(p[0], p[1], p[2]);
    }
    // Success alone does not mean arrival. If the end is 600 polygons away, only the first 512 are
    // stored, the last one is not endRef, and the path is Partial. Corners cut off by a full
    // buffer count as Partial too.
    const bool reached = mesh->Polygons[static_cast<size_t>(polygonCount - 1)] == endRef &&
                         !dtStatusDetail(straightened, DT_BUFFER_TOO_SMALL);
    path.Status = reached ? NavPathStatus::Complete : NavPathStatus::Partial;
    return path.Status;
}

std::optional<glm::vec3> RecastNavigationSurface::NearestPoint(const glm::vec3& point,
                                                               float maxDistance) const {
    // Written as a negated comparison so that NaN is refused along with negative distances.
    // Infinity passes and searches the whole mesh.
    if (!mesh || !IsFinite(point) || !(maxDistance >= 0.0f)) {
        return std::nullopt;
    }
    dtPolyRef ref = 0;
    glm::vec3 nearest;
    // The box reaches further than maxDistance at its corners. With a limit of 2, a point offset
    // by (1.9, 0, 1.9) is in the box but about 2.69 away, so it is rejected. As it was the nearest
    // one, no other can qualify.
    if (!FindNearest(*mesh->Query, mesh->Filter, mesh->BoundsMin, mesh->BoundsMax, point,
                     glm::vec3(maxDistance), ref, nearest) ||
        glm::distance(point, nearest) > maxDistance) {
        return std::nullopt;
    }
    return nearest;
}

} // namespace cellkeep::platform
