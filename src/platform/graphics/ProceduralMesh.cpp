#include "platform/graphics/ProceduralMesh.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace cellkeep::platform {

namespace {

using glm::vec3;

// Collects vertices and triangles; every triangle is turned so that its cross product points along
// the sum of its vertex normals (outward for every kind built here).
class Builder {
public:
    // The normal may have any length except zero, which cannot be normalised. The returned index
    // is what Triangle and Quad take.
    uint16_t Vertex(vec3 position, vec3 normal) {
        data.Vertices.push_back({position, glm::normalize(normal)});
        return uint16_t(data.Vertices.size() - 1);
    }
    void Triangle(uint16_t a, uint16_t b, uint16_t c) {
        const auto& v = data.Vertices;
        const vec3 n = v[a].Normal + v[b].Normal + v[c].Normal;
        const vec3 cross = glm::cross(v[b].Position - v[a].Position, v[c].Position - v[a].Position);
        // Swapping two corners reverses the cross product. With normals pointing up, corners
        // (0,0,0), (1,0,0), (0,0,1) give a cross product of (0,-1,0), so b and c change places.
        if (glm::dot(cross, n) < 0.0f) {
            std::swap(b, c);
        }
        data.Indices.insert(data.Indices.end(), {a, b, c});
    }
    // The corners must follow the outline, since the split runs along the diagonal from a to c.
    void Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    // A flat polygon (convex, corners in order) with one normal.
    void Face(const std::vector<vec3>& corners, vec3 normal) {
        const uint16_t first = uint16_t(data.Vertices.size());
        for (const vec3& p : corners) {
            Vertex(p, normal);
        }
        // A fan around the first corner: four corners give triangles 0-1-2 and 0-2-3. Fewer than
        // three corners give no triangle.
        for (size_t i = 1; i + 1 < corners.size(); ++i) {
            Triangle(first, uint16_t(first + i), uint16_t(first + i + 1));
        }
    }
    // A flat triangle whose normal is its own face normal, pointing away from inside.
    void FlatTriangle(vec3 a, vec3 b, vec3 c, vec3 inside) {
        // The corners must not lie on one line, or the cross product is zero and has no direction.
        // The inside point must lie off the triangle's plane, as the side it is on decides the
        // sign.
        vec3 n = glm::normalize(glm::cross(b - a, c - a));
        if (glm::dot(n, a - inside) < 0.0f) {
            n = -n;
        }
        Face({a, b, c}, n);
    }
    MeshData data;
};

// Angle 0 lies on +x and a quarter turn on +z. With radius 1 and y 0 the result doubles as the
// outward unit direction.
vec3 Ring(float angle, float radius, float y) {
    return {radius * std::cos(angle), y, radius * std::sin(angle)};
}

void Box(Builder& b) {
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
            vec3 n(0.0f);
            n[axis] = sign;
            // The two axes that span the face: for axis 1 (y) they are 2 (z) and 0 (x).
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            std::vector<vec3> corners;
            for (auto [su, sv] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
                vec3 p = 0.5f * n;
                p[u] = 0.5f * float(su);
                p[v] = 0.5f * float(sv);
                corners.push_back(p);
            }
            b.Face(corners, n);
        }
    }
}

// A disc cap at height y facing up (+1) or down (-1).
void Cap(Builder& b, int segments, float radius, float y, float facing, float phase = 0.0f) {
    std::vector<vec3> corners;
    for (int i = 0; i < segments; ++i) {
        corners.push_back(Ring(phase + glm::two_pi<float>() * float(i) / float(segments), radius, y));
    }
    b.Face(corners, {0.0f, facing, 0.0f});
}

void Cylinder(Builder& b, int segments) {
    // The side's seam shares its first pair of corners (see RoundBody).
    for (int i = 0; i < segments; ++i) {
        const float a = glm::two_pi<float>() * float(i) / float(segments);
        const vec3 n = Ring(a, 1.0f, 0.0f);
        b.Vertex(Ring(a, 0.5f, -0.5f), n);
        b.Vertex(Ring(a, 0.5f, 0.5f), n);
    }
    for (int i = 0; i < segments; ++i) {
        const uint16_t k = uint16_t(2 * i), next = uint16_t(2 * ((i + 1) % segments));
        b.Quad(k, uint16_t(k + 1), uint16_t(next + 1), next);
    }
    Cap(b, segments, 0.5f, 0.5f, 1.0f);
    Cap(b, segments, 0.5f, -0.5f, -1.0f);
}

void Cone(Builder& b, int segments) {
    // Side normals lean up by the slope: radius 0.5 over height 1. The rim's corners are shared by
    // the sides that meet there; the tip has a normal per side.
    auto normal = [](float a) { return vec3(std::cos(a), 0.5f, std::sin(a)); };
    const auto angle = [&](int i) { return glm::two_pi<float>() * float(i) / float(segments); };
    const uint16_t rim = uint16_t(b.data.Vertices.size());
    for (int i = 0; i < segments; ++i) {
        b.Vertex(Ring(angle(i), 0.5f, -0.5f), normal(angle(i)));
    }
    for (int i = 0; i < segments; ++i) {
        const uint16_t tip = b.Vertex({0.0f, 0.5f, 0.0f}, normal(0.5f * (angle(i) + angle(i + 1))));
        b.Triangle(uint16_t(rim + i), uint16_t(rim + (i + 1) % segments), tip);
    }
    Cap(b, segments, 0.5f, -0.5f, -1.0f);
}

// Rings of a sphere of radius r about centre from the bottom pole to the top one, the upper half
// shifted by +lift and the lower by -lift (a capsule when lift > 0).
// rings: of latitude, even (the equator splits the halves); by default half the segments.
// Each pole is one vertex and a ring's seam shares its first: a software renderer shades every vertex
// of every instance, and repeated corners (same place, same normal) only add to that.
void RoundBody(Builder& b, int segments, float r, float lift, vec3 centre = vec3(0.0f), int rings = 0) {
    rings = (rings > 0 ? rings : std::max(2, segments / 2)) & ~1;
    std::vector<uint16_t> ringStart; // the first vertex of each ring from the bottom up, poles included
    for (int j = 0; j <= rings; ++j) {
        const float polar = glm::pi<float>() * float(j) / float(rings); // 0 at the bottom
        const float y = -std::cos(polar), ring = std::sin(polar);
        for (int half = 0; half < (j == rings / 2 && lift > 0 ? 2 : 1); ++half) {
            const float shift = (j < rings / 2 || (j == rings / 2 && half == 0)) ? -lift : lift;
            ringStart.push_back(uint16_t(b.data.Vertices.size()));
            if (j == 0 || j == rings) {
                const vec3 n(0.0f, j == 0 ? -1.0f : 1.0f, 0.0f);
                b.Vertex(centre + r * n + vec3(0.0f, shift, 0.0f), n);
                continue;
            }
            for (int i = 0; i < segments; ++i) {
                const float a = glm::two_pi<float>() * float(i) / float(segments);
                const vec3 n(ring * std::cos(a), y, ring * std::sin(a));
                b.Vertex(centre + r * n + vec3(0.0f, shift, 0.0f), n);
            }
        }
    }
    const size_t last = ringStart.size() - 1;
    const auto at = [&](size_t row, int i) {
        return uint16_t(ringStart[row] + (row == 0 || row == last ? 0 : i % segments));
    };
    for (size_t j = 0; j < last; ++j) {
        for (int i = 0; i < segments; ++i) {
            const uint16_t a = at(j, i), c = at(j + 1, i);
            if (j == 0) {
                b.Triangle(a, at(j + 1, i + 1), c);
            } else if (j + 1 == last) {
                b.Triangle(a, at(j, i + 1), c);
            } else {
                b.Quad(a, at(j, i + 1), at(j + 1, i + 1), c);
            }
        }
    }
}

void Pyramid(Builder& b) {
    const vec3 apex(0.0f, 0.5f, 0.0f);
    const vec3 base[4] = {
        {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}};
    // A point between the base at -0.5 and the apex at 0.5, from which the side normals are turned
    // away.
    const vec3 inside(0.0f, -0.25f, 0.0f);
    for (int i = 0; i < 4; ++i) {
        b.FlatTriangle(base[i], base[(i + 1) % 4], apex, inside);
    }
    b.Face({base[0], base[1], base[2], base[3]}, {0.0f, -1.0f, 0.0f});
}

void HexPrism(Builder& b) {
    const float step = glm::two_pi<float>() / 6.0f;
    for (int i = 0; i < 6; ++i) {
        const float a0 = step * float(i), a1 = step * float(i + 1);
        // The flat side faces the angle midway between its two corners.
        const vec3 n = Ring(0.5f * (a0 + a1), 1.0f, 0.0f);
        b.Face({Ring(a0, 0.5f, -0.5f), Ring(a1, 0.5f, -0.5f), Ring(a1, 0.5f, 0.5f), Ring(a0, 0.5f, 0.5f)}, n);
    }
    Cap(b, 6, 0.5f, 0.5f, 1.0f);
    Cap(b, 6, 0.5f, -0.5f, -1.0f);
}

void Torus(Builder& b, int segments) {
    const float major = 0.35f, minor = 0.15f;
    const int around = std::max(3, segments / 2);
    // Both seams share their first ring of corners (see RoundBody).
    for (int i = 0; i < segments; ++i) {
        const float a = glm::two_pi<float>() * float(i) / float(segments);
        const vec3 out = Ring(a, 1.0f, 0.0f);
        for (int j = 0; j < around; ++j) {
            const float t = glm::two_pi<float>() * float(j) / float(around);
            const vec3 n = std::cos(t) * out + vec3(0.0f, std::sin(t), 0.0f);
            b.Vertex(major * out + minor * n, n);
        }
    }
    const auto at = [&](int i, int j) { return uint16_t((i % segments) * around + j % around); };
    for (int i = 0; i < segments; ++i) {
        for (int j = 0; j < around; ++j) {
            b.Quad(at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
        }
    }
}

void Octahedron(Builder& b) {
    for (float sx : {-0.5f, 0.5f}) {
        for (float sy : {-0.5f, 0.5f}) {
            for (float sz : {-0.5f, 0.5f}) {
                // One face per combination of signs, joining the ends of three half axes, which
                // gives eight faces around the origin.
                b.FlatTriangle({sx, 0.0f, 0.0f}, {0.0f, sy, 0.0f}, {0.0f, 0.0f, sz}, vec3(0.0f));
            }
        }
    }
}

} // namespace

MeshData ProceduralMesh::Build(MeshKind kind, int segments) {
    segments = std::clamp(segments, MIN_SEGMENTS, MAX_SEGMENTS);
    Builder b;
    switch (kind) {
    case MeshKind::Box:
        Box(b);
        break;
    case MeshKind::Cylinder:
        Cylinder(b, segments);
        break;
    case MeshKind::Sphere:
        RoundBody(b, segments, 0.5f, 0.0f);
        break;
    case MeshKind::Capsule:
        // A third of the segments as rings (half for a sphere): the ends are half as wide as the
        // shape is round, so as many rings would make their facets half as tall as the round ones.
        RoundBody(b, segments, 0.25f, 0.25f, vec3(0.0f), std::max(4, segments / 3));
        break;
    case MeshKind::Cone:
        Cone(b, segments);
        break;
    case MeshKind::Plane:
        b.Face({{-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f}, {-0.5f, 0.0f, 0.5f}},
               {0.0f, 1.0f, 0.0f});
        break;
    case MeshKind::Pyramid:
        Pyramid(b);
        break;
    case MeshKind::HexPrism:
        HexPrism(b);
        break;
    case MeshKind::Torus:
        Torus(b, segments);
        break;
    case MeshKind::Octahedron:
        Octahedron(b);
        break;
    case MeshKind::EyePair:
        // A few pixels on screen, on hundreds of faces at once: six sides and two rings each (a dot).
        // Four sides would be a third fewer triangles, but their eyes read thinner from above.
        for (float x : {-0.25f, 0.25f}) {
            RoundBody(b, std::min(segments, 6), 0.25f, 0.0f, vec3(x, 0.0f, 0.0f), 2);
        }
        break;
    }
    return std::move(b.data);
}

float ProceduralMesh::Top(MeshKind kind) {
    switch (kind) {
    case MeshKind::Plane:
        return 0.0f;
    case MeshKind::Torus:
        return 0.15f;
    case MeshKind::EyePair:
        return 0.25f;
    default:
        return 0.5f;
    }
}

float ProceduralMesh::FootprintRadius(MeshKind kind) {
    return kind == MeshKind::Capsule || kind == MeshKind::EyePair ? 0.25f : 0.5f;
}

std::string_view ProceduralMesh::Name(MeshKind kind) {
    for (auto& [value, name] : EnumNames<MeshKind>::Values()) {
        if (value == kind) {
            return name;
        }
    }
    // Reached when a value has no entry in the name table.
    return "?";
}

} // namespace cellkeep::platform
