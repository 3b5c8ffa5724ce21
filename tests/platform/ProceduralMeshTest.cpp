/*
 * Builds meshes of the kinds ProceduralMesh offers and checks them by geometry instead of against
 * stored vertices. Volume and IsClosed work together: the first needs a closed surface to mean
 * anything, and the second cannot tell a mesh from the same mesh turned inside out, which the sign
 * of the volume shows. CASES holds the exact sizes of the closed kinds, while the loops up to
 * MESH_KIND_COUNT check rules that hold for open kinds too. Positions are compared after rounding,
 * so float noise does not split a shared corner in two.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "platform/graphics/ProceduralMesh.h"

using namespace cellkeep::platform;

namespace {

// Signed volume of a closed triangle mesh: positive when every triangle turns outward.
double Volume(const MeshData& mesh) {
    double v = 0.0;
    for (size_t i = 0; i < mesh.Indices.size(); i += 3) {
        const glm::dvec3 a(mesh.Vertices[mesh.Indices[i]].Position),
            b(mesh.Vertices[mesh.Indices[i + 1]].Position), c(mesh.Vertices[mesh.Indices[i + 2]].Position);
        // Each triangle and the origin span a tetrahedron of this signed volume; on a closed
        // surface the parts outside the shape cancel. Corners (1,0,0), (0,1,0), (0,0,1) give 1/6,
        // and swapping two of them gives -1/6.
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return v;
}

// A closed surface uses every edge once in each direction (vertices compared by position, since
// flat-shaded faces repeat corners).
bool IsClosed(const MeshData& mesh) {
    // Rounds to steps of 0.0001 units, so 0.5 becomes 5000 and corners computed by different
    // trigonometry still match.
    auto key = [&](uint16_t i) {
        const glm::vec3 p = mesh.Vertices[i].Position;
        return std::make_tuple(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
    };
    std::map<std::pair<decltype(key(0)), decltype(key(0))>, int> edges;
    for (size_t i = 0; i < mesh.Indices.size(); i += 3) {
        for (int e = 0; e < 3; ++e) {
            // The modulo closes the loop: the edges run 0 to 1, 1 to 2 and 2 to 0.
            const auto a = key(mesh.Indices[i + size_t(e)]), b = key(mesh.Indices[i + size_t((e + 1) % 3)]);
            if (a != b) {
                ++edges[{a, b}];
            }
        }
    }
    for (const auto& [edge, count] : edges) {
        // An edge at a hole has no reverse, and an edge beside a flipped triangle is walked twice
        // the same way. Equal counts above one pass, as where two parts of a shape touch along an
        // edge.
        auto reverse = edges.find({edge.second, edge.first});
        if (reverse == edges.end() || reverse->second != count) {
            return false;
        }
    }
    return true;
}

struct Case {
    MeshKind Kind;
    double Volume;    // of the exact shape
    double Tolerance; // relative, for the faceting of round kinds
    glm::vec3 Extent; // half sizes of the bounding box
};

const double PI = glm::pi<double>();
// The capsule is a cylinder of radius 0.25 and height 0.5 plus two half spheres, 0.5 + 2 × 0.25 =
// 1 high. The torus has ring radius 0.35 and tube radius 0.15, which add up to its extent of 0.5.
// Plane has no row because an open sheet encloses no volume.
const std::vector<Case> CASES = {
    {MeshKind::Box, 1.0, 1e-6, {0.5f, 0.5f, 0.5f}},
    {MeshKind::Cylinder, PI * 0.25, 0.02, {0.5f, 0.5f, 0.5f}},
    {MeshKind::Sphere, PI / 6.0, 0.05, {0.5f, 0.5f, 0.5f}},
    {MeshKind::Capsule, PI * 0.0625 * 0.5 + 4.0 / 3.0 * PI * 0.015625, 0.05, {0.25f, 0.5f, 0.25f}},
    {MeshKind::Cone, PI * 0.25 / 3.0, 0.02, {0.5f, 0.5f, 0.5f}},
    {MeshKind::Pyramid, 1.0 / 3.0, 1e-6, {0.5f, 0.5f, 0.5f}},
    {MeshKind::HexPrism, 1.5 * std::sqrt(3.0) * 0.25, 1e-6, {0.5f, 0.5f, 0.4330127f}}, // corners on ±X
    {MeshKind::Torus, 2.0 * PI* PI * 0.35 * 0.15 * 0.15, 0.08, {0.5f, 0.15f, 0.5f}},
    {MeshKind::Octahedron, 4.0 / 3.0 * 0.125, 1e-6, {0.5f, 0.5f, 0.5f}},
    // Six sides and two rings (eyes are a few pixels on screen): two double pyramids of 6 r^3 sin 60° / 3
    // each, and in z (between two of the six corners) 0.25 cos 30° deep.
    {MeshKind::EyePair, 2.0 * 6.0 * 0.015625 * 0.8660254 / 3.0, 1e-4, {0.5f, 0.25f, 0.2165064f}},
};

} // namespace

TEST(ProceduralMeshTest, ClosedKindsAreWatertightTurnOutwardAndHaveTheirSizes) {
    for (const Case& c : CASES) {
        const MeshData mesh = ProceduralMesh::Build(c.Kind);
        const std::string name(ProceduralMesh::Name(c.Kind));
        ASSERT_FALSE(mesh.Indices.empty()) << name;
        EXPECT_TRUE(IsClosed(mesh)) << name;
        // The tolerance is turned from relative to absolute: the cylinder's 0.785 × 0.02 allows
        // about 0.016. A mesh turned inside out fails here with a negative volume.
        EXPECT_NEAR(Volume(mesh), c.Volume, c.Volume * c.Tolerance) << name;
        // The bounds start inverted, so the first vertex replaces both.
        glm::vec3 low(1e9f), high(-1e9f);
        for (const MeshVertex& v : mesh.Vertices) {
            low = glm::min(low, v.Position);
            high = glm::max(high, v.Position);
            EXPECT_NEAR(glm::length(v.Normal), 1.0f, 1e-4f) << name;
        }
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(high[axis], c.Extent[axis], 1e-3f) << name << " axis " << axis;
            EXPECT_NEAR(low[axis], -c.Extent[axis], 1e-3f) << name << " axis " << axis;
        }
        EXPECT_NEAR(high.y, ProceduralMesh::Top(c.Kind), 1e-3f) << name;
    }
}

TEST(ProceduralMeshTest, EveryTriangleTurnsTheWayItsNormalsPoint) {
    for (int k = 0; k < MESH_KIND_COUNT; ++k) {
        const MeshData mesh = ProceduralMesh::Build(MeshKind(k));
        for (size_t i = 0; i < mesh.Indices.size(); i += 3) {
            const MeshVertex& a = mesh.Vertices[mesh.Indices[i]];
            const MeshVertex& b = mesh.Vertices[mesh.Indices[i + 1]];
            const MeshVertex& c = mesh.Vertices[mesh.Indices[i + 2]];
            const glm::vec3 cross = glm::cross(b.Position - a.Position, c.Position - a.Position);
            // The cross product is twice the triangle's area; near zero it has no usable direction
            // and would fail the strict comparison below.
            if (glm::length(cross) < 1e-9f) {
                continue; // a sliver at a pole
            }
            // The three normals are summed because smooth shading tilts each corner's normal away
            // from the face.
            ASSERT_GT(glm::dot(cross, a.Normal + b.Normal + c.Normal), 0.0f)
                << ProceduralMesh::Name(MeshKind(k)) << " triangle " << i / 3;
        }
    }
}

TEST(ProceduralMeshTest, PlaneFacesUpAndSegmentsAreClamped) {
    const MeshData plane = ProceduralMesh::Build(MeshKind::Plane);
    ASSERT_EQ(plane.Indices.size(), 6u);
    for (const MeshVertex& v : plane.Vertices) {
        EXPECT_EQ(v.Normal, glm::vec3(0, 1, 0));
        EXPECT_EQ(v.Position.y, 0.0f);
    }
    // Equal vertex counts show that a count out of range is brought to the limit, not refused.
    EXPECT_EQ(ProceduralMesh::Build(MeshKind::Cylinder, -5).Vertices.size(),
              ProceduralMesh::Build(MeshKind::Cylinder, ProceduralMesh::MIN_SEGMENTS).Vertices.size());
    const MeshData finest = ProceduralMesh::Build(MeshKind::Sphere, 100000);
    EXPECT_EQ(finest.Vertices.size(),
              ProceduralMesh::Build(MeshKind::Sphere, ProceduralMesh::MAX_SEGMENTS).Vertices.size());
    // IsClosed reads indices as 16-bit numbers, which cannot name a vertex past 65535.
    EXPECT_LT(finest.Vertices.size(), 65536u);
}

// A software renderer shades every vertex of every instance: a corner repeated with the same place and
// normal (a pole's ring, a seam) is work that changes no pixel.
TEST(ProceduralMeshTest, NoCornerIsRepeated) {
    for (int k = 0; k < MESH_KIND_COUNT; ++k) {
        for (int segments : {8, 12, ProceduralMesh::DEFAULT_SEGMENTS}) {
            const MeshData mesh = ProceduralMesh::Build(MeshKind(k), segments);
            std::map<std::tuple<long, long, long, long, long, long>, size_t> seen;
            for (size_t i = 0; i < mesh.Vertices.size(); ++i) {
                const glm::vec3 p = mesh.Vertices[i].Position, n = mesh.Vertices[i].Normal;
                // The normal is part of the key because a hard edge needs its corners repeated: a
                // box corner belongs to three faces and gives three different keys.
                const auto key =
                    std::make_tuple(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4),
                                    std::lround(n.x * 1e3), std::lround(n.y * 1e3), std::lround(n.z * 1e3));
                // emplace keeps the entry already there, so on a repeat the iterator still names
                // the first vertex with this key.
                const auto [at, added] = seen.emplace(key, i);
                EXPECT_TRUE(added) << ProceduralMesh::Name(MeshKind(k)) << " at " << segments
                                   << " segments: vertex " << i << " repeats " << at->second;
            }
        }
    }
}
