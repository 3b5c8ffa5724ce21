#include "platform/world/NavBuildPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <glm/geometric.hpp>

namespace cellkeep::platform {

namespace {

// Recast keeps polygon vertices in 16 bits and span heights in 13 (RC_SPAN_MAX_HEIGHT = 8191); a grid
// past these limits would wrap.
constexpr int MaxGridSide = 8192;
constexpr long long MaxGridColumns = 16LL * 1024 * 1024;
constexpr int MaxGridLayers = ((1 << 13) - 1) - 64;

NavBuildResult Failure(std::string what) {
    return {false, "navigation build: " + what};
}

std::string Format(const glm::vec3& v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", v.x, v.y, v.z);
    return text;
}

bool IsFinite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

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

    int Add(const glm::vec3& v) {
        Vertices.insert(Vertices.end(), {v.x, v.y, v.z});
        return static_cast<int>(Vertices.size() / 3 - 1);
    }
    void AddTriangle(const glm::vec3& a, glm::vec3 b, glm::vec3 c, const glm::vec3& outward) {
        if (glm::dot(glm::cross(b - a, c - a), outward) < 0.0f) {
            std::swap(b, c);
        }
        Triangles.insert(Triangles.end(), {Add(a), Add(b), Add(c)});
    }
    // inset (world units) pulls the sides in, off the voxel edges they would often lie on: a side on an
    // edge is rasterised into the column outside on one side of the box and not on the other, and the
    // walkable area then shrinks unevenly.
    void AddBox(const NavBox& box, float inset) {
        const glm::vec3 shrink(std::min(inset, box.Size.x * 0.25f), 0.0f,
                               std::min(inset, box.Size.z * 0.25f));
        const glm::vec3 lo = box.Center - box.Size * 0.5f + shrink;
        const glm::vec3 hi = box.Center + box.Size * 0.5f - shrink;
        auto corner = [&](int i) {
            return glm::vec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
        };
        // Each face: four corners around it (bit 0 = x, bit 1 = y, bit 2 = z) and its outward axis.
        struct Face {
            int Corners[4];
            glm::vec3 Outward;
        };
        static const Face faces[] = {
            {{2, 3, 7, 6}, {0, 1, 0}}, {{0, 1, 5, 4}, {0, -1, 0}}, {{0, 2, 6, 4}, {-1, 0, 0}},
            {{1, 3, 7, 5}, {1, 0, 0}}, {{0, 1, 3, 2}, {0, 0, -1}}, {{4, 5, 7, 6}, {0, 0, 1}},
        };
        for (const Face& face : faces) {
            AddTriangle(corner(face.Corners[0]), corner(face.Corners[1]), corner(face.Corners[2]),
                        face.Outward);
            AddTriangle(corner(face.Corners[0]), corner(face.Corners[2]), corner(face.Corners[3]),
                        face.Outward);
        }
    }
};

} // namespace

NavBuildResult NavBuildPlan::Make(const NavBuildInput& input, NavBuildPlan& plan) {
    const NavBuildSettings& s = input.Settings;
    if (std::string fault = CheckSettings(s); !fault.empty()) {
        return Failure(fault);
    }
    if (std::string fault = CheckGeometry(input); !fault.empty()) {
        return Failure(fault);
    }

    Soup soup;
    soup.Vertices.reserve((input.Boxes.size() * 36 + input.Triangles.size() * 3) * 3);
    for (const NavBox& box : input.Boxes) {
        soup.AddBox(box, 0.01f * s.CellSize);
    }
    for (const NavTriangle& t : input.Triangles) {
        soup.AddTriangle(t.A, t.B, t.C, {0.0f, 1.0f, 0.0f});
    }

    // Voxel counts are worked out in floating point and checked before any conversion to int: Recast
    // keeps polygon vertices in 16 bits and span heights in 13, and a huge value would not convert.
    float* bmin = plan.BoundsMin;
    float* bmax = plan.BoundsMax;
    for (int axis = 0; axis < 3; ++axis) {
        bmin[axis] = bmax[axis] = soup.Vertices[static_cast<size_t>(axis)];
    }
    for (size_t i = 0; i < soup.Vertices.size(); i += 3) {
        for (int axis = 0; axis < 3; ++axis) {
            bmin[axis] = std::min(bmin[axis], soup.Vertices[i + static_cast<size_t>(axis)]);
            bmax[axis] = std::max(bmax[axis], soup.Vertices[i + static_cast<size_t>(axis)]);
        }
    }
    // One voxel of margin on every side: flat or upright geometry would otherwise give a grid with no
    // columns or no layers, which Recast does not guard against.
    for (int axis = 0; axis < 3; ++axis) {
        const float voxel = axis == 1 ? s.CellHeight : s.CellSize;
        bmin[axis] -= voxel;
        bmax[axis] += voxel;
    }
    const float columns = std::ceil((bmax[0] - bmin[0]) / s.CellSize);
    const float rows = std::ceil((bmax[2] - bmin[2]) / s.CellSize);
    const float layers = std::ceil((bmax[1] - bmin[1]) / s.CellHeight);
    // Far from the origin, the margin itself vanishes in rounding and the grid would have no columns.
    if (!(columns >= 1.0f && rows >= 1.0f && layers >= 1.0f && columns <= MaxGridSide &&
          rows <= MaxGridSide && columns * rows <= MaxGridColumns && layers <= MaxGridLayers)) {
        return Failure("the geometry spans " + std::to_string(columns) + " x " + std::to_string(rows) +
                       " x " + std::to_string(layers) + " voxels, over the limit of " +
                       std::to_string(MaxGridSide) + " per side, " + std::to_string(MaxGridColumns) +
                       " columns and " + std::to_string(MaxGridLayers) +
                       " layers, and at least 1 of each; raise CellSize or CellHeight, or bring the geometry "
                       "nearer the origin");
    }
    const float agentLayers = std::ceil(s.AgentHeight / s.CellHeight);
    const float climbLayers = std::floor(s.AgentMaxClimb / s.CellHeight);
    const float radiusVoxels = std::ceil(s.AgentRadius / s.CellSize);
    const float edgeVoxels = s.MaxEdgeLength / s.CellSize;
    const float regionVoxels = s.MinRegionArea / (s.CellSize * s.CellSize);
    if (!(agentLayers <= MaxGridLayers && climbLayers <= MaxGridLayers && radiusVoxels <= MaxGridSide &&
          edgeVoxels <= MaxGridSide && regionVoxels <= MaxGridColumns)) {
        return Failure("AgentHeight, AgentMaxClimb, AgentRadius, MaxEdgeLength or MinRegionArea is too large "
                       "for the voxel size (CellSize " +
                       std::to_string(s.CellSize) + ", CellHeight " + std::to_string(s.CellHeight) + ")");
    }

    plan.Vertices = std::move(soup.Vertices);
    plan.Triangles = std::move(soup.Triangles);
    plan.CellSize = s.CellSize;
    plan.CellHeight = s.CellHeight;
    plan.WalkableSlopeAngle = s.MaxSlopeDegrees;
    plan.WalkableHeight = static_cast<int>(agentLayers);
    plan.WalkableClimb = static_cast<int>(climbLayers);
    plan.WalkableRadius = static_cast<int>(radiusVoxels);
    plan.MaxEdgeLength = static_cast<int>(edgeVoxels);
    plan.MinRegionArea = static_cast<int>(regionVoxels);
    plan.DetailSampleDistance = s.DetailSampleDistance;
    plan.DetailSampleMaxError = s.DetailSampleMaxError;
    // As rcCalcGridSize.
    plan.Width = static_cast<int>((bmax[0] - bmin[0]) / s.CellSize + 0.5f);
    plan.Height = static_cast<int>((bmax[2] - bmin[2]) / s.CellSize + 0.5f);
    return {true, {}};
}

} // namespace cellkeep::platform
