// Sections: ray entry helpers · closest points and overlaps · surface normals · rays · sphere sweeps.
#include "platform/world/PhysicsShapes.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace cellkeep::platform::shapes {

namespace {

// Below this squared length a capsule's axis or a direction's component counts as zero.
constexpr float DegenerateSq = 1e-12f;

// Unit vector of v, or fallback when v has no usable length.
glm::vec3 NormalOr(const glm::vec3& v, const glm::vec3& fallback) {
    float lengthSq = glm::dot(v, v);
    return lengthSq > DegenerateSq ? v / std::sqrt(lengthSq) : fallback;
}

// Entry distance of a ray into a sphere centered at center; false when the origin is strictly inside,
// the sphere is behind, missed or beyond maxDistance.
bool RaySphereEntry(const glm::vec3& center, float radius, const glm::vec3& origin,
                    const glm::vec3& direction, float maxDistance, float& t) {
    glm::vec3 m = origin - center;
    float b = glm::dot(m, direction);
    float c = glm::dot(m, m) - radius * radius;
    if (c < 0.0f || (b > 0.0f && c > 0.0f)) {
        return false;
    }
    float discriminant = b * b - c;
    if (discriminant < 0.0f) {
        return false;
    }
    t = std::max(0.0f, -b - std::sqrt(discriminant));
    return t <= maxDistance;
}

// Slab test of a ray against an axis-aligned box centered at the origin (local frame). Returns the entry
// distance and the entry axis; false when missed, behind, beyond maxDistance, or the origin is strictly
// inside.
bool RayAabbEntry(const glm::vec3& halfExtents, const glm::vec3& origin, const glm::vec3& direction,
                  float maxDistance, float& t, int& axis, bool& inside) {
    float tMin = -INFINITY;
    float tMax = INFINITY;
    axis = -1;
    inside = std::abs(origin.x) < halfExtents.x && std::abs(origin.y) < halfExtents.y &&
             std::abs(origin.z) < halfExtents.z;
    for (int i = 0; i < 3; ++i) {
        float h = halfExtents[i];
        if (std::abs(direction[i]) < 1e-12f) {
            if (std::abs(origin[i]) > h) {
                return false;
            }
            continue;
        }
        float inverse = 1.0f / direction[i];
        float t1 = (-h - origin[i]) * inverse;
        float t2 = (h - origin[i]) * inverse;
        if (t1 > t2) {
            std::swap(t1, t2);
        }
        if (t1 > tMin) {
            tMin = t1;
            axis = i;
        }
        tMax = std::min(tMax, t2);
        if (tMin > tMax) {
            return false;
        }
    }
    if (inside || axis < 0 || tMin < 0.0f || tMin > maxDistance) {
        return false;
    }
    t = tMin;
    return true;
}

// Entry of a ray into a capsule from outside it; false when the origin is strictly inside.
bool RayCapsuleEntry(const glm::vec3& a, const glm::vec3& b, float radius, const glm::vec3& origin,
                     const glm::vec3& direction, float maxDistance, float& t) {
    glm::vec3 ab = b - a;
    glm::vec3 ao = origin - a;
    float abab = glm::dot(ab, ab);
    if (abab <= DegenerateSq) {
        return RaySphereEntry(a, radius, origin, direction, maxDistance, t);
    }
    float abd = glm::dot(ab, direction);
    float abo = glm::dot(ab, ao);
    glm::vec3 fromAxis = ao - ab * std::clamp(abo / abab, 0.0f, 1.0f);
    if (glm::dot(fromAxis, fromAxis) < radius * radius) {
        return false;
    }
    // Every point of the cap spheres lies in the infinite cylinder. So where the ray first enters that
    // cylinder within the body's span, it enters the capsule; entering beyond an end, it can only meet
    // that end's sphere. A start inside the infinite cylinder (beyond an end) meets a sphere or nothing.
    float qa = abab - abd * abd; // abab * (perpendicular part of the direction)^2
    float qb = abab * glm::dot(ao, direction) - abo * abd;
    float qc = abab * glm::dot(ao, ao) - abo * abo - radius * radius * abab;
    float y = abo; // position along the axis, scaled by abab, where the cylinder is entered
    if (qa > DegenerateSq * abab) {
        float discriminant = qb * qb - qa * qc;
        if (discriminant < 0.0f) {
            return false;
        }
        float tc = (-qb - std::sqrt(discriminant)) / qa;
        if (tc >= 0.0f) {
            y = abo + tc * abd;
            if (y >= 0.0f && y <= abab) {
                t = tc;
                return tc <= maxDistance;
            }
        }
    } else if (qc > 0.0f) {
        return false; // parallel to the axis, outside the cylinder
    }
    return RaySphereEntry(y < 0.0f ? a : b, radius, origin, direction, maxDistance, t);
}

// Ray against the box rounded by radius (the Minkowski sum with a sphere), in the box's local frame.
bool RayRoundedBox(const glm::vec3& h, float radius, const glm::vec3& origin, const glm::vec3& direction,
                   float maxDistance, float& distance) {
    float t = 0.0f;
    int axis = -1;
    bool inside = false;
    bool entered = RayAabbEntry(h + glm::vec3(radius), origin, direction, maxDistance, t, axis, inside);
    if (!entered && (!inside || radius <= 0.0f)) {
        return false;
    }
    if (entered) {
        glm::vec3 p = origin + direction * t;
        int outside = 0;
        for (int i = 0; i < 3; ++i) {
            outside += std::abs(p[i]) > h[i] ? 1 : 0;
        }
        if (outside <= 1 || radius <= 0.0f) {
            distance = t;
            return true;
        }
    }
    // The entry (or the start) lies in an edge or corner region: the rounded surface there is made of
    // the capsules around the box's twelve edges.
    bool found = false;
    float best = maxDistance;
    for (int k = 0; k < 3; ++k) {
        int i = (k + 1) % 3;
        int j = (k + 2) % 3;
        for (int corner = 0; corner < 4; ++corner) {
            glm::vec3 a{0.0f};
            a[i] = (corner & 1) ? h[i] : -h[i];
            a[j] = (corner & 2) ? h[j] : -h[j];
            a[k] = -h[k];
            glm::vec3 b = a;
            b[k] = h[k];
            float tc = 0.0f;
            if (RayCapsuleEntry(a, b, radius, origin, direction, best, tc)) {
                best = tc;
                found = true;
            }
        }
    }
    if (found) {
        distance = best;
    }
    return found;
}

} // namespace

// --- Closest points and overlaps ---

glm::vec3 ClosestPointInBox(const Box& box, const glm::vec3& point) {
    glm::vec3 local = glm::transpose(box.Axes) * (point - box.Center);
    local = glm::clamp(local, -box.HalfExtents, box.HalfExtents);
    return box.Center + box.Axes * local;
}

// --- Surface normals ---

glm::vec3 SurfaceNormal(const Sphere& shape, const glm::vec3& point, const glm::vec3& fallback) {
    return NormalOr(point - shape.Center, fallback);
}

glm::vec3 SurfaceNormal(const Capsule& shape, const glm::vec3& point, const glm::vec3& fallback) {
    return NormalOr(point - ClosestPointOnSegment(point, shape.A, shape.B), fallback);
}

glm::vec3 SurfaceNormal(const Box& shape, const glm::vec3& point, const glm::vec3& fallback) {
    glm::mat3 toLocal = glm::transpose(shape.Axes);
    glm::vec3 local = toLocal * (point - shape.Center);
    glm::vec3 outside = local - glm::clamp(local, -shape.HalfExtents, shape.HalfExtents);
    if (glm::dot(outside, outside) > DegenerateSq) {
        return shape.Axes * glm::normalize(outside);
    }
    // On (or within rounding of) a face: the face whose plane is nearest.
    int axis = 0;
    float nearest = std::abs(local.x) - shape.HalfExtents.x;
    for (int i = 1; i < 3; ++i) {
        float gap = std::abs(local[i]) - shape.HalfExtents[i];
        if (gap > nearest) {
            nearest = gap;
            axis = i;
        }
    }
    float side = local[axis] != 0.0f ? local[axis] : (toLocal * fallback)[axis];
    glm::vec3 normal{0.0f};
    normal[axis] = side >= 0.0f ? 1.0f : -1.0f;
    return shape.Axes * normal;
}

// --- Rays ---

bool RaycastDistance(const Sphere& shape, const glm::vec3& origin, const glm::vec3& direction,
                     float maxDistance, float& distance) {
    return RaySphereEntry(shape.Center, shape.Radius, origin, direction, maxDistance, distance);
}

bool RaycastDistance(const Capsule& shape, const glm::vec3& origin, const glm::vec3& direction,
                     float maxDistance, float& distance) {
    return RayCapsuleEntry(shape.A, shape.B, shape.Radius, origin, direction, maxDistance, distance);
}

bool RaycastDistance(const Box& shape, const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                     float& distance) {
    glm::mat3 toLocal = glm::transpose(shape.Axes);
    return RayRoundedBox(shape.HalfExtents, 0.0f, toLocal * (origin - shape.Center), toLocal * direction,
                         maxDistance, distance);
}

template <class Shape>
bool RaycastWithNormal(const Shape& shape, const glm::vec3& origin, const glm::vec3& direction,
                       float maxDistance, ShapeHit& hit) {
    float distance = 0.0f;
    if (!RaycastDistance(shape, origin, direction, maxDistance, distance)) {
        return false;
    }
    hit.Distance = distance;
    hit.Normal = SurfaceNormal(shape, origin + direction * distance, -direction);
    return true;
}

bool Raycast(const Sphere& shape, const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
             ShapeHit& hit) {
    return RaycastWithNormal(shape, origin, direction, maxDistance, hit);
}

bool Raycast(const Capsule& shape, const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
             ShapeHit& hit) {
    return RaycastWithNormal(shape, origin, direction, maxDistance, hit);
}

bool Raycast(const Box& shape, const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
             ShapeHit& hit) {
    return RaycastWithNormal(shape, origin, direction, maxDistance, hit);
}

// --- Sphere sweeps ---

bool SphereSweepDistance(const Sphere& shape, const glm::vec3& origin, float radius,
                         const glm::vec3& direction, float maxDistance, float& distance) {
    return RaySphereEntry(shape.Center, shape.Radius + radius, origin, direction, maxDistance, distance);
}

bool SphereSweepDistance(const Capsule& shape, const glm::vec3& origin, float radius,
                         const glm::vec3& direction, float maxDistance, float& distance) {
    return RayCapsuleEntry(shape.A, shape.B, shape.Radius + radius, origin, direction, maxDistance, distance);
}

bool SphereSweepDistance(const Box& shape, const glm::vec3& origin, float radius, const glm::vec3& direction,
                         float maxDistance, float& distance) {
    glm::mat3 toLocal = glm::transpose(shape.Axes);
    glm::vec3 localOrigin = toLocal * (origin - shape.Center);
    glm::vec3 outside = localOrigin - glm::clamp(localOrigin, -shape.HalfExtents, shape.HalfExtents);
    if (glm::dot(outside, outside) < radius * radius) {
        return false;
    }
    return RayRoundedBox(shape.HalfExtents, radius, localOrigin, toLocal * direction, maxDistance, distance);
}

template <class Shape>
bool SweepWithNormal(const Shape& shape, const glm::vec3& origin, float radius, const glm::vec3& direction,
                     float maxDistance, ShapeHit& hit) {
    float distance = 0.0f;
    if (!SphereSweepDistance(shape, origin, radius, direction, maxDistance, distance)) {
        return false;
    }
    hit.Distance = distance;
    hit.Normal = SurfaceNormal(shape, origin + direction * distance, -direction);
    return true;
}

bool SphereSweep(const Sphere& shape, const glm::vec3& origin, float radius, const glm::vec3& direction,
                 float maxDistance, ShapeHit& hit) {
    return SweepWithNormal(shape, origin, radius, direction, maxDistance, hit);
}

bool SphereSweep(const Capsule& shape, const glm::vec3& origin, float radius, const glm::vec3& direction,
                 float maxDistance, ShapeHit& hit) {
    return SweepWithNormal(shape, origin, radius, direction, maxDistance, hit);
}

bool SphereSweep(const Box& shape, const glm::vec3& origin, float radius, const glm::vec3& direction,
                 float maxDistance, ShapeHit& hit) {
    return SweepWithNormal(shape, origin, radius, direction, maxDistance, hit);
}

} // namespace cellkeep::platform::shapes
