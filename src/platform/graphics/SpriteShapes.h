#pragma once
// Building blocks for code-drawn sprites (SpriteDefinition::Shade): signed distances in shape units
// (negative inside, y up, the image spanning [-1, 1] over its height) and their turning into
// anti-aliased coverage over one pixel. The engine's own shapes and the game's sprites draw with
// them; a shape keeps a margin from the image edge so that the outermost pixels stay transparent.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "platform/graphics/SpriteRegistry.h"

namespace cellkeep::platform::shapes {

using glm::vec2;

inline constexpr float PI = std::numbers::pi_v<float>;

// Coverage of a pixel whose centre lies at the given signed distance, the pixel being `pixel` wide.
inline float Coverage(float distance, float pixel) {
    return std::clamp(0.5f - distance / pixel, 0.0f, 1.0f);
}

inline float Circle(vec2 p, vec2 centre, float radius) {
    return glm::length(p - centre) - radius;
}

// A box of the given half size with corners rounded by radius (radius <= the smaller half size).
inline float RoundedBox(vec2 p, vec2 centre, vec2 halfSize, float radius) {
    const vec2 q = glm::abs(p - centre) - halfSize + vec2(radius);
    return glm::length(glm::max(q, vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

// A stroke of the given radius around the segment from a to b (round caps).
inline float Capsule(vec2 p, vec2 a, vec2 b, float radius) {
    const vec2 ab = b - a;
    const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-12f), 0.0f, 1.0f);
    return glm::length(p - (a + ab * t)) - radius;
}

// Exact signed distance to a simple polygon (any winding); inside by the even-odd rule.
template <size_t N> float Polygon(vec2 p, const std::array<vec2, N>& vertices) {
    float nearest = 1e30f;
    bool inside = false;
    for (size_t i = 0, j = N - 1; i < N; j = i++) {
        const vec2 a = vertices[j], b = vertices[i];
        const vec2 ab = b - a;
        const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-12f), 0.0f, 1.0f);
        const vec2 d = p - (a + ab * t);
        nearest = std::min(nearest, glm::dot(d, d));
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y)) {
            inside = !inside;
        }
    }
    return inside ? -std::sqrt(nearest) : std::sqrt(nearest);
}

// A regular polygon of N corners on a circle of the given radius, the first corner at angle (radians).
template <size_t N> std::array<vec2, N> RegularPolygon(float radius, float angle, vec2 centre = vec2(0.0f)) {
    std::array<vec2, N> vertices;
    for (size_t i = 0; i < N; ++i) {
        const float a = angle + 2.0f * PI * float(i) / float(N);
        vertices[i] = centre + radius * vec2(std::cos(a), std::sin(a));
    }
    return vertices;
}

inline vec2 Rotate(vec2 p, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    return vec2(c * p.x - s * p.y, s * p.x + c * p.y);
}

inline float Subtract(float shape, float hole) {
    return std::max(shape, -hole);
}

// Darkening of a thin line (half width in shape units) along the zero set of distance.
inline float Line(float distance, float halfWidth, float pixel) {
    return Coverage(std::abs(distance) - halfWidth, pixel);
}

// A white sprite covering where distance is negative.
inline SpriteDefinition Solid(float (*distance)(vec2)) {
    SpriteDefinition definition;
    definition.Shade = [distance](vec2 p, float pixel) {
        return SpriteSample{1.0f, Coverage(distance(p), pixel)};
    };
    return definition;
}

// A sprite whose shading function gives luminance and coverage itself.
inline SpriteDefinition Shaded(SpriteSample (*shade)(vec2, float)) {
    SpriteDefinition definition;
    definition.Shade = shade;
    return definition;
}

} // namespace cellkeep::platform::shapes
