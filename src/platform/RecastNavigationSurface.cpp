// Sections: --- Build context and owners --- / --- Input checks --- / --- Geometry --- / --- Build ---
// / --- Queries ---
#include "platform/RecastNavigationSurface.h"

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
    // Logging has to stay on, because Recast calls doLog only while it is enabled. The timers are
    // not read here, so they are switched off.
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string FirstError;

protected:
    void doLog(const rcLogCategory category, const char* message, const int length) override {
        // Later errors tend to follow from the first, so they are dropped. A negative length is
        // clamped to 0, since converting it to size_t would give a huge count.
        if (category == RC_LOG_ERROR && FirstError.empty()) {
            FirstError.assign(message, static_cast<size_t>(std::max(length, 0)));
        }
    }
};

// Turns a library's free function into a deleter type, so that each early return in Build releases
// whatever has been allocated up to that point.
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

constexpr unsigned short WalkableFlag = 1;
// Size of the node pool for one path search. When it runs out, Detour returns the best path found
// so far, which FindPath then reports as Partial.
constexpr int QueryNodes = 2048;
// Recast keeps polygon vertices in 16 bits and span heights in 13; a grid past these limits would wrap.
constexpr int MaxGridSide = 8192;
// A separate cap on the product of the sides: the side limit alone would let through 8192 x 8192 =
// 67,108,864 columns, four times this value.
constexpr long long MaxGridColumns = 16LL * 1024 * 1024;
// With 13 bits the highest span value is 8191, which leaves 8127 layers here.
constexpr int MaxGridLayers = RC_SPAN_MAX_HEIGHT - 64;

NavBuildResult Failure(std::string what) {
    return {false, "navigation build: " + what};
}

// Three %g numbers take at most 13 characters each, so they fit the buffer with their punctuation;
// snprintf would cut off anything longer.
std::string Format(const glm::vec3& v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", v.x, v.y, v.z);
    return text;
}

bool IsFinite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

// Everything a successful Build publishes, replaced as a whole. NavMesh must stay declared before
// Query: members are destroyed in reverse order, and the query keeps a raw pointer to the mesh.
// Because const queries write to the scratch arrays, two threads must not run FindPath on the same
// surface at once.
struct RecastNavigationSurface::Mesh {
    NavMeshPtr NavMesh;
    NavMeshQueryPtr Query;
    dtQueryFilter Filter;
    glm::vec3 HalfExtents{1.0f};
    // The polygon mesh's bounds plus one voxel on each side; NearestPoint clips its search box to
    // them.
    glm::vec3 BoundsMin{0.0f};
    glm::vec3 BoundsMax{0.0f};
    int PolygonCount = 0;
    // Scratch of the queries, sized once so a query allocates nothing.
    mutable std::array<dtPolyRef, MaxPathPolygons> Polygons{};
    // Three floats per corner. A path through n polygons crosses n - 1 shared edges and adds its
    // start and end, so it has at most n + 1 corners.
    mutable std::array<float, 3 * (MaxPathPolygons + 1)> Straight{};
};

namespace {

// Keeps the polygon whose closest point lies nearest to Point, in straight-line distance.
class NearestPolygon : public dtPolyQuery {
public:
    NearestPolygon(const dtNavMeshQuery& query, const glm::vec3& point) : Point(point), query(query) {}
    glm::vec3 Point;
    // Detour never uses 0 for a real polygon, so 0 means that nothing has been found.
    dtPolyRef Ref = 0;
    glm::vec3 Nearest{0.0f};
    float DistanceSquared = std::numeric_limits<float>::infinity();

    // Detour may hand over the candidates in several batches, so the best one so far lives in
    // members and carries over from call to call.
    void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, const int count) override {
        for (int i = 0; i < count; ++i) {
            glm::vec3 closest;
            if (dtStatusFailed(query.closestPointOnPoly(refs[i], &Point.x, &closest.x, nullptr))) {
                continue;
            }
            const glm::vec3 offset = closest - Point;
            const float distanceSquared = glm::dot(offset, offset);
            // The infinite starting distance lets the first usable polygon in; on a tie the
            // earlier one stays.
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
    const glm::vec3 lo = glm::max(point - halfExtents, boundsMin);
    const glm::vec3 hi = glm::min(point + halfExtents, boundsMax);
    // Clipping turns a box that misses the mesh inside out. With a mesh from x = 0 to 20, a point
    // at 50 and a half extent of 5, lo.x is 45 and hi.x is 20, so nothing can be found.
    if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) {
        return false;
    }
    // The clipped box is no longer centred on the point, so its centre and extents are worked out
    // again. For a mesh from 0 to 20, a point at 2 and a half extent of 10, it runs from 0 to 12:
    // centre 6, extent 6. Distances are still measured from the original point.
    const glm::vec3 center = (lo + hi) * 0.5f;
    const glm::vec3 extents = (hi - lo) * 0.5f;
    NearestPolygon search(query, point);
    if (dtStatusFailed(query.queryPolygons(&center.x, &extents.x, &filter, &search)) || search.Ref == 0) {
        return false;
    }
    // The outputs are written only on success; after a false return the caller's values are
    // unchanged.
    ref = search.Ref;
    nearest = search.Nearest;
    return true;
}

} // namespace

RecastNavigationSurface::RecastNavigationSurface() = default;
RecastNavigationSurface::~RecastNavigationSurface() = default;

// Stays true when a later Build fails, because the earlier mesh is kept.
bool RecastNavigationSurface::IsBuilt() const {
    return mesh != nullptr;
}

int RecastNavigationSurface::PolygonCount() const {
    return mesh ? mesh->PolygonCount : 0;
}

// --- Input checks ---

namespace {

// Returns the message for the first broken rule, or an empty string when all settings pass. Build
// relies on this running first, since it divides by CellSize and CellHeight.
std::string CheckSettings(const NavBuildSettings& s) {
    struct Rule {
        const char* Name;
        float Value;
        bool Zero; // whether 0 is allowed
    };
    const Rule rules[] = {
        {"AgentRadius", s.AgentRadius, true},
        {"AgentHeight", s.AgentHeight, false},
        {"AgentMaxClimb", s.AgentMaxClimb, true},
        {"CellSize", s.CellSize, false},
        {"CellHeight", s.CellHeight, false},
        {"MinRegionArea", s.MinRegionArea, true},
        {"MaxEdgeLength", s.MaxEdgeLength, true},
        {"DetailSampleDistance", s.DetailSampleDistance, false}, // Recast crashes on 0
        {"DetailSampleMaxError", s.DetailSampleMaxError, true},
    };
    for (const Rule& rule : rules) {
        // The finite test comes first because NaN would slip through both comparisons after it.
        if (!std::isfinite(rule.Value) || rule.Value < 0.0f || (!rule.Zero && rule.Value == 0.0f)) {
            return std::string("setting ") + rule.Name + " must be a finite number " +
                   (rule.Zero ? ">= 0" : "> 0") + ", was " + std::to_string(rule.Value);
        }
    }
    if (!std::isfinite(s.MaxSlopeDegrees) || s.MaxSlopeDegrees < 0.0f || s.MaxSlopeDegrees >= 90.0f) {
        return "setting MaxSlopeDegrees must lie in [0, 90), was " + std::to_string(s.MaxSlopeDegrees);
    }
    const glm::vec3& e = s.QueryHalfExtents;
    if (!IsFinite(e) || e.x < 0.0f || e.y < 0.0f || e.z < 0.0f) {
        return "setting QueryHalfExtents must be finite and >= 0, was " + Format(e);
    }
    return {};
}

// Returns an empty string when the geometry is usable, otherwise a message with the index of the
// first bad item. Boxes of zero thickness pass, and triangles may have either winding, since
// AddTriangle turns them the right way.
std::string CheckGeometry(const NavBuildInput& input) {
    if (input.Boxes.empty() && input.Triangles.empty()) {
        return "no walkable geometry (no boxes and no triangles)";
    }
    for (size_t i = 0; i < input.Boxes.size(); ++i) {
        const NavBox& box = input.Boxes[i];
        if (!IsFinite(box.Center) || !IsFinite(box.Size) || box.Size.x < 0.0f || box.Size.y < 0.0f ||
            box.Size.z < 0.0f) {
            return "box " + std::to_string(i) + " has center " + Format(box.Center) + " and size " +
                   Format(box.Size) + "; both must be finite and the size >= 0";
        }
    }
    for (size_t i = 0; i < input.Triangles.size(); ++i) {
        const NavTriangle& t = input.Triangles[i];
        if (!IsFinite(t.A) || !IsFinite(t.B) || !IsFinite(t.C)) {
            return "triangle " + std::to_string(i) + " has a non-finite corner: " + Format(t.A) + ", " +
                   Format(t.B) + ", " + Format(t.C);
        }
    }
    return {};
}

// --- Geometry ---

// Triangle soup in Recast's layout, with each triangle's normal (e1 - e0) x (e2 - e0) facing outward
// of a box or upward for a surface triangle: Recast takes that side as the top.
struct Soup {
    std::vector<float> Vertices;
    std::vector<int> Triangles;

    // Vertices are not shared between triangles. The result is the index of the vertex just added:
    // the first one leaves 3 floats, and 3 / 3 - 1 = 0.
    int Add(const glm::vec3& v) {
        Vertices.insert(Vertices.end(), {v.x, v.y, v.z});
        return static_cast<int>(Vertices.size() / 3 - 1);
    }
    // Swapping two corners reverses the normal. With a = (0, 0, 0), b = (1, 0, 0), c = (0, 0, 1)
    // and outward = (0, 1, 0), the cross product is (0, -1, 0) and the dot product -1, so b and c
    // change places. They are taken by value for this swap.
    void AddTriangle(const glm::vec3& a, glm::vec3 b, glm::vec3 c, const glm::vec3& outward) {
        if (glm::dot(glm::cross(b - a, c - a), outward) < 0.0f) {
            std::swap(b, c);
        }
        // A braced list is evaluated from left to right, so the three corners get consecutive
        // indices in winding order.
        Triangles.insert(Triangles.end(), {Add(a), Add(b), Add(c)});
    }
    // inset (world units) pulls the sides in, off the voxel edges they would often lie on: a side on an
    // edge is rasterised into the column outside on one side of the box and not on the other, and the
    // walkable area then shrinks unevenly.
    void AddBox(const NavBox& box, float inset) {
        // Capping the inset at a quarter of the side keeps at least half the width, so a very thin
        // box cannot turn inside out. Height is left alone, because moving the top would move the
        // walking surface.
        const glm::vec3 shrink(std::min(inset, box.Size.x * 0.25f), 0.0f,
                               std::min(inset, box.Size.z * 0.25f));
        const glm::vec3 lo = box.Center - box.Size * 0.5f + shrink;
        const glm::vec3 hi = box.Center + box.Size * 0.5f - shrink;
        // The bits of i pick the low or high value per axis: corner 6 is binary 110, which gives
        // lo.x, hi.y, hi.z.
        auto corner = [&](int i) {
            return glm::vec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
        };
        // Each face: four corners around it (bit 0 = x, bit 1 = y, bit 2 = z) and its outward axis.
        struct Face {
            int Corners[4];
            glm::vec3 Outward;
        };
        // The winding of a face does not matter, but its corners must follow its outline.
        // Otherwise the line from the first to the third would not be a diagonal and the two
        // triangles would not cover the face.
        static const Face faces[] = {
            {{2, 3, 7, 6}, {0, 1, 0}}, {{0, 1, 5, 4}, {0, -1, 0}}, {{0, 2, 6, 4}, {-1, 0, 0}},
            {{1, 3, 7, 5}, {1, 0, 0}}, {{0, 1, 3, 2}, {0, 0, -1}}, {{4, 5, 7, 6}, {0, 0, 1}},
        };
        for (const Face& face : faces) {
            // Each face is split along the diagonal from its first to its third corner: {2, 3, 7,
            // 6} becomes 2, 3, 7 and 2, 7, 6.
            AddTriangle(corner(face.Corners[0]), corner(face.Corners[1]), corner(face.Corners[2]),
                        face.Outward);
            AddTriangle(corner(face.Corners[0]), corner(face.Corners[2]), corner(face.Corners[3]),
                        face.Outward);
        }
    }
};

} // namespace

// --- Build ---

NavBuildResult RecastNavigationSurface::Build(const NavBuildInput& input) {
    // All steps work on locals, and only the last one assigns mesh. A Build that returns a failure
    // therefore leaves an earlier mesh in use, and a successful one destroys it.
    const NavBuildSettings& s = input.Settings;
    if (std::string fault = CheckSettings(s); !fault.empty()) {
        return Failure(fault);
    }
    if (std::string fault = CheckGeometry(input); !fault.empty()) {
        return Failure(fault);
    }

    Soup soup;
    // A box has 6 faces of 2 triangles with 3 corners each, so 36 vertices of 3 floats. Two boxes
    // and four triangles reserve (72 + 12) * 3 = 252 floats.
    soup.Vertices.reserve((input.Boxes.size() * 36 + input.Triangles.size() * 3) * 3);
    for (const NavBox& box : input.Boxes) {
        soup.AddBox(box, 0.01f * s.CellSize);
    }
    for (const NavTriangle& t : input.Triangles) {
        // Surface triangles are turned upward whatever their winding, so their upper side is the
        // one tested for slope.
        soup.AddTriangle(t.A, t.B, t.C, {0.0f, 1.0f, 0.0f});
    }
    const int vertexCount = static_cast<int>(soup.Vertices.size() / 3);
    const int triangleCount = static_cast<int>(soup.Triangles.size() / 3);

    // Voxel counts are worked out in floating point and checked before any conversion to int: Recast
    // keeps polygon vertices in 16 bits and span heights in 13, and a huge value would not convert.
    float bmin[3], bmax[3];
    rcCalcBounds(soup.Vertices.data(), vertexCount, bmin, bmax);
    // One voxel of margin on every side: flat or upright geometry would otherwise give a grid with no
    // columns or no layers, which Recast does not guard against.
    for (int axis = 0; axis < 3; ++axis) {
        const float voxel = axis == 1 ? s.CellHeight : s.CellSize;
        bmin[axis] -= voxel;
        bmax[axis] += voxel;
    }
    // Rounded up: geometry 10 wide with CellSize 0.3 spans 10.6 with its margins, which is 35.33
    // voxels and counts as 36.
    const float columns = std::ceil((bmax[0] - bmin[0]) / s.CellSize);
    const float rows = std::ceil((bmax[2] - bmin[2]) / s.CellSize);
    const float layers = std::ceil((bmax[1] - bmin[1]) / s.CellHeight);
    // Far from the origin, the margin itself vanishes in rounding and the grid would have no columns.
    if (!(columns >= 1.0f && rows >= 1.0f && layers >= 1.0f && columns <= MaxGridSide &&
          rows <= MaxGridSide && columns * rows <= MaxGridColumns && layers <= MaxGridLayers)) {
        // The condition is negated as a whole so that a NaN count also ends here, since every
        // ordered comparison with NaN is false.
        return Failure("the geometry spans " + std::to_string(columns) + " x " + std::to_string(rows) +
                       " x " + std::to_string(layers) + " voxels, over the limit of " +
                       std::to_string(MaxGridSide) + " per side, " + std::to_string(MaxGridColumns) +
                       " columns and " + std::to_string(MaxGridLayers) +
                       " layers, and at least 1 of each; raise CellSize or CellHeight, or bring the geometry "
                       "nearer the origin");
    }
    // Rounding goes against the agent: the height and radius it needs go up, the step it can climb
    // goes down. With CellHeight 0.5, a height of 1.8 becomes 4 layers and a climb of 0.9 becomes
    // 1.
    const float agentLayers = std::ceil(s.AgentHeight / s.CellHeight);
    const float climbLayers = std::floor(s.AgentMaxClimb / s.CellHeight);
    const float radiusVoxels = std::ceil(s.AgentRadius / s.CellSize);
    const float edgeVoxels = s.MaxEdgeLength / s.CellSize;
    // An area is divided by the area of one column: 2 square units with CellSize 0.5 are 2 / 0.25
    // = 8 columns.
    const float regionVoxels = s.MinRegionArea / (s.CellSize * s.CellSize);
    // These limits also make the conversions to int below well defined; NaN fails them as well.
    if (!(agentLayers <= MaxGridLayers && climbLayers <= MaxGridLayers && radiusVoxels <= MaxGridSide &&
          edgeVoxels <= MaxGridSide && regionVoxels <= MaxGridColumns)) {
        return Failure("AgentHeight, AgentMaxClimb, AgentRadius, MaxEdgeLength or MinRegionArea is too large "
                       "for the voxel size (CellSize " +
                       std::to_string(s.CellSize) + ", CellHeight " + std::to_string(s.CellHeight) + ")");
    }

    rcConfig config{};
    config.cs = s.CellSize;
    config.ch = s.CellHeight;
    config.walkableSlopeAngle = s.MaxSlopeDegrees;
    config.walkableHeight = static_cast<int>(agentLayers);
    config.walkableClimb = static_cast<int>(climbLayers);
    config.walkableRadius = static_cast<int>(radiusVoxels);
    // Truncated, so a length shorter than one voxel becomes 0, and 0 tells Recast not to split
    // long border edges.
    config.maxEdgeLen = static_cast<int>(edgeVoxels);
    // In voxels: how far a simplified outline may stray from the stepped border of the region it
    // follows.
    config.maxSimplificationError = 1.3f;
    config.minRegionArea = static_cast<int>(regionVoxels);
    // Counted in columns, so its world size changes with CellSize: at 0.5 it stands for 400 * 0.25
    // = 100 square units.
    config.mergeRegionArea = 400;
    // The largest polygon Detour accepts; dtCreateNavMeshData refuses a mesh built with more
    // vertices per polygon.
    config.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    config.detailSampleDist = s.DetailSampleDistance;
    config.detailSampleMaxError = s.DetailSampleMaxError;
    rcVcopy(config.bmin, bmin);
    rcVcopy(config.bmax, bmax);
    // Recast rounds to the nearest whole number where the check above rounded up, so the grid does
    // not exceed the checked size: 35.33 gives 35 here and 36 there.
    rcCalcGridSize(config.bmin, config.bmax, config.cs, &config.width, &config.height);

    BuildContext context;
    // Holds context by reference and so sees errors logged after this point. A failed allocation
    // logs nothing, and the message then ends after "failed".
    auto stepFailed = [&](const char* step) {
        return Failure(std::string(step) + " failed" +
                       (context.FirstError.empty() ? std::string() : ": " + context.FirstError));
    };

    HeightfieldPtr solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&context, *solid, config.width, config.height, config.bmin,
                                       config.bmax, config.cs, config.ch)) {
        return stepFailed("creating the heightfield");
    }
    // Recast marks only the triangles that are flat enough, so the others must start as
    // unwalkable. They are still rasterised and block the space they fill.
    std::vector<unsigned char> areas(static_cast<size_t>(triangleCount), RC_NULL_AREA);
    rcMarkWalkableTriangles(&context, config.walkableSlopeAngle, soup.Vertices.data(), vertexCount,
                            soup.Triangles.data(), triangleCount, areas.data());
    if (!rcRasterizeTriangles(&context, soup.Vertices.data(), vertexCount, soup.Triangles.data(),
                              areas.data(), triangleCount, *solid, config.walkableClimb)) {
        return stepFailed("rasterising the geometry");
    }
    // The order matters: this filter can make spans walkable again, so the ledge and headroom
    // filters have to come after it to have the last word.
    rcFilterLowHangingWalkableObstacles(&context, config.walkableClimb, *solid);
    rcFilterLedgeSpans(&context, config.walkableHeight, config.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&context, config.walkableHeight, *solid);

    CompactHeightfieldPtr compact(rcAllocCompactHeightfield());
    if (!compact ||
        !rcBuildCompactHeightfield(&context, config.walkableHeight, config.walkableClimb, *solid, *compact)) {
        return stepFailed("compacting the heightfield");
    }
    // Nothing below reads the solid grid, so its memory is given back before the later steps
    // allocate theirs.
    solid.reset();
    // Pulls the walkable area back from walls and edges by the radius, so that paths can treat the
    // agent as a point. It has to happen before the regions are formed from that area.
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
    // Detour would refuse an empty mesh too, but without a reason the caller could act on.
    if (polyMesh->npolys == 0) {
        return Failure("no walkable area is left: every surface is steeper than MaxSlopeDegrees, lower "
                       "than AgentHeight, or narrower than twice AgentRadius (" +
                       std::to_string(s.AgentRadius) + ")");
    }
    // Samples heights from the compact grid, so that points on a polygon can follow the ground
    // instead of the coarse polygon's own plane.
    PolyMeshDetailPtr detailMesh(rcAllocPolyMeshDetail());
    if (!detailMesh || !rcBuildPolyMeshDetail(&context, *polyMesh, *compact, config.detailSampleDist,
                                              config.detailSampleMaxError, *detailMesh)) {
        return stepFailed("building the height detail");
    }
    // Recast leaves the flags at 0, and a Detour filter passes only polygons that share a bit with
    // its include flags. Without this loop no query would find anything.
    for (int i = 0; i < polyMesh->npolys; ++i) {
        polyMesh->flags[i] = WalkableFlag;
    }

    // Zeroing the struct leaves out off-mesh links and puts the single tile at 0, 0. The pointers
    // are only borrowed: dtCreateNavMeshData copies what they refer to into one new block.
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
    // Detour takes these three in world units, so the settings are passed on rather than the voxel
    // counts in config.
    params.walkableHeight = s.AgentHeight;
    params.walkableRadius = s.AgentRadius;
    params.walkableClimb = s.AgentMaxClimb;
    rcVcopy(params.bmin, polyMesh->bmin);
    rcVcopy(params.bmax, polyMesh->bmax);
    params.cs = config.cs;
    params.ch = config.ch;
    // The tree lets box searches skip polygons instead of testing the whole tile one by one.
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
    // From here on the mesh owns data, so a failed return needs no dtFree: destroying built
    // releases it.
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
    // Reset before any check, so that an early return cannot leave corners of an earlier path
    // behind.
    path.Corners.clear();
    path.Status = NavPathStatus::Invalid;
    if (!mesh || !IsFinite(start) || !IsFinite(end)) {
        return path.Status;
    }
    const dtNavMeshQuery& query = *mesh->Query;
    dtPolyRef startRef = 0, endRef = 0;
    glm::vec3 startPoint, endPoint;
    // Both ends are snapped to polygons within the half extents. Detour reports success with
    // reference 0 when the box holds no polygon, so the status and the reference both need a test.
    if (dtStatusFailed(
            query.findNearestPoly(&start.x, &mesh->HalfExtents.x, &mesh->Filter, &startRef, &startPoint.x)) ||
        startRef == 0 ||
        dtStatusFailed(
            query.findNearestPoly(&end.x, &mesh->HalfExtents.x, &mesh->Filter, &endRef, &endPoint.x)) ||
        endRef == 0) {
        return path.Status;
    }
    int polygonCount = 0;
    // If the end cannot be reached, Detour still succeeds and returns the polygons leading closest
    // to it. A path longer than MaxPathPolygons is cut off.
    const dtStatus found = query.findPath(startRef, endRef, &startPoint.x, &endPoint.x, &mesh->Filter,
                                          mesh->Polygons.data(), &polygonCount, MaxPathPolygons);
    if (dtStatusFailed(found) || polygonCount == 0) {
        return path.Status;
    }
    int cornerCount = 0;
    // Reduces the polygon chain to the corners where the path turns. If the chain stops short,
    // Detour moves the end point onto its last polygon.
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
    // Complete needs the chain to end in the end polygon and all corners to fit the buffer. Two
    // different points in one polygon give a chain of 1 and two corners, which is Complete.
    const bool reached = mesh->Polygons[static_cast<size_t>(polygonCount - 1)] == endRef &&
                         !dtStatusDetail(straightened, DT_BUFFER_TOO_SMALL);
    path.Status = reached ? NavPathStatus::Complete : NavPathStatus::Partial;
    return path.Status;
}

std::optional<glm::vec3> RecastNavigationSurface::NearestPoint(const glm::vec3& point,
                                                               float maxDistance) const {
    // Written as a negated comparison so that NaN is refused along with negative distances.
    // Infinity is allowed, because the search box is clipped to the mesh bounds.
    if (!mesh || !IsFinite(point) || !(maxDistance >= 0.0f)) {
        return std::nullopt;
    }
    dtPolyRef ref = 0;
    glm::vec3 nearest;
    // The box reaches beyond the radius at its corners: with a maxDistance of 5 they lie about
    // 8.66 away. The distance is therefore checked again, and if the nearest point is too far, no
    // other can be close enough.
    if (!FindNearest(*mesh->Query, mesh->Filter, mesh->BoundsMin, mesh->BoundsMax, point,
                     glm::vec3(maxDistance), ref, nearest) ||
        glm::distance(point, nearest) > maxDistance) {
        return std::nullopt;
    }
    return nearest;
}

} // namespace cellkeep::platform
