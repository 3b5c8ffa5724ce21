#pragma once
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>
#include <glm/vec3.hpp>

// Exact analytic tests between rays, swept spheres and the three collider shapes, in world units.
// Every ray direction here must be unit length; distances are along it. "Touching" counts as
// overlapping everywhere (distance <= radius).
namespace cellkeep::platform::shapes {

struct Sphere {
    glm::vec3 Center{0.0f};
    float Radius = 0.0f;
};

// The set of points within Radius of the segment A..B (A == B gives a sphere).
struct Capsule {
    glm::vec3 A{0.0f};
    glm::vec3 B{0.0f};
    float Radius = 0.0f;
};

// An oriented box: Axes' columns are its unit local X, Y, Z axes in world space.
struct Box {
    glm::vec3 Center{0.0f};
    glm::mat3 Axes{1.0f};
    glm::vec3 HalfExtents{0.0f};
};

// Where a ray or sweep first touches a shape: Distance along the direction and the unit outward
// normal of the shape there.
struct ShapeHit {
    float Distance = 0.0f;
    glm::vec3 Normal{0.0f};
};

// --- Closest points and overlaps (inline: they run for every candidate of every query) ---
inline glm::vec3 ClosestPointOnSegment(const glm::vec3& point, const glm::vec3& a, const glm::vec3& b) {
    glm::vec3 ab = b - a;
    float abab = glm::dot(ab, ab);
    if (abab <= 1e-12f) {
        return a;
    }
    return a + ab * glm::clamp(glm::dot(point - a, ab) / abab, 0.0f, 1.0f);
}

glm::vec3 ClosestPointInBox(const Box& box, const glm::vec3& point);

inline bool SphereOverlaps(const Sphere& shape, const glm::vec3& center, float radius) {
    glm::vec3 d = center - shape.Center;
    float reach = shape.Radius + radius;
    return glm::dot(d, d) <= reach * reach;
}

inline bool SphereOverlaps(const Capsule& shape, const glm::vec3& center, float radius) {
    glm::vec3 d = center - ClosestPointOnSegment(center, shape.A, shape.B);
    float reach = shape.Radius + radius;
    return glm::dot(d, d) <= reach * reach;
}

inline bool SphereOverlaps(const Box& shape, const glm::vec3& center, float radius) {
    // In the box's frame the offset is exactly zero for a point inside, whatever the rotation.
    glm::vec3 local = glm::transpose(shape.Axes) * (center - shape.Center);
    glm::vec3 d = local - glm::clamp(local, -shape.HalfExtents, shape.HalfExtents);
    return glm::dot(d, d) <= radius * radius;
}

// --- Rays ---
// The first entry of the ray origin + t * direction, 0 <= t <= maxDistance, into the shape. A ray whose
// origin lies strictly inside the shape does not hit it (false); a ray starting on its surface and
// heading in hits at distance 0.
bool Raycast(const Sphere& shape, const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
             ShapeHit& hit);
bool Raycast(const Capsule& shape, const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
             ShapeHit& hit);
bool Raycast(const Box& shape, const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
             ShapeHit& hit);

// --- Surface normals ---
// The outward unit normal of the shape at a point on or near its surface (for a box face, the face's
// normal); fallback where it is undefined, such as a sphere's centre or the two sides of a flat box.
glm::vec3 SurfaceNormal(const Sphere& shape, const glm::vec3& point, const glm::vec3& fallback);
glm::vec3 SurfaceNormal(const Capsule& shape, const glm::vec3& point, const glm::vec3& fallback);
glm::vec3 SurfaceNormal(const Box& shape, const glm::vec3& point, const glm::vec3& fallback);

// --- Distances only: the casts below without their normal ---
bool RaycastDistance(const Sphere& shape, const glm::vec3& origin, const glm::vec3& direction,
                     float maxDistance, float& distance);
bool RaycastDistance(const Capsule& shape, const glm::vec3& origin, const glm::vec3& direction,
                     float maxDistance, float& distance);
bool RaycastDistance(const Box& shape, const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                     float& distance);
bool SphereSweepDistance(const Sphere& shape, const glm::vec3& origin, float radius,
                         const glm::vec3& direction, float maxDistance, float& distance);
bool SphereSweepDistance(const Capsule& shape, const glm::vec3& origin, float radius,
                         const glm::vec3& direction, float maxDistance, float& distance);
bool SphereSweepDistance(const Box& shape, const glm::vec3& origin, float radius, const glm::vec3& direction,
                         float maxDistance, float& distance);

// --- Sphere sweeps ---
// The first contact of a sphere of the given radius moving from origin along direction by at most
// maxDistance. A sphere that already overlaps the shape at origin is not reported here (false): callers
// test SphereOverlaps first. The normal is the shape's at the contact.
bool SphereSweep(const Sphere& shape, const glm::vec3& origin, float radius, const glm::vec3& direction,
                 float maxDistance, ShapeHit& hit);
bool SphereSweep(const Capsule& shape, const glm::vec3& origin, float radius, const glm::vec3& direction,
                 float maxDistance, ShapeHit& hit);
bool SphereSweep(const Box& shape, const glm::vec3& origin, float radius, const glm::vec3& direction,
                 float maxDistance, ShapeHit& hit);

} // namespace cellkeep::platform::shapes
