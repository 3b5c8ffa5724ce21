// The built-in code-drawn sprites. Every shape is a signed distance in shape units (negative inside,
// y up, the image spanning [-1, 1]), turned into coverage over one pixel; shapes keep a margin from
// the image edge so that the outermost pixels stay transparent.
//
// Sections: distance helpers, UI shapes, game icons, tower glyphs, the table of names.
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include <glm/geometric.hpp>

#include "platform/graphics/SpriteRegistry.h"

namespace cellkeep::platform {

namespace {

using glm::vec2;

// --- Distance helpers ---

float Coverage(float distance, float pixel) {
    return std::clamp(0.5f - distance / pixel, 0.0f, 1.0f);
}

float Circle(vec2 p, vec2 centre, float radius) {
    return glm::length(p - centre) - radius;
}

// A box of the given half size with corners rounded by radius (radius <= the smaller half size).
float RoundedBox(vec2 p, vec2 centre, vec2 halfSize, float radius) {
    const vec2 q = glm::abs(p - centre) - halfSize + vec2(radius);
    return glm::length(glm::max(q, vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

// A stroke of the given radius around the segment from a to b (round caps).
float Capsule(vec2 p, vec2 a, vec2 b, float radius) {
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

// A regular polygon of n corners on a circle of the given radius, the first corner at angle (radians).
template <size_t N> std::array<vec2, N> RegularPolygon(float radius, float angle, vec2 centre = vec2(0.0f)) {
    std::array<vec2, N> vertices;
    for (size_t i = 0; i < N; ++i) {
        const float a = angle + 2.0f * std::numbers::pi_v<float> * float(i) / float(N);
        vertices[i] = centre + radius * vec2(std::cos(a), std::sin(a));
    }
    return vertices;
}

vec2 Rotate(vec2 p, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    return vec2(c * p.x - s * p.y, s * p.x + c * p.y);
}

float Subtract(float shape, float hole) {
    return std::max(shape, -hole);
}

// Darkening of a thin line (half width in shape units) along the zero set of distance.
float Line(float distance, float halfWidth, float pixel) {
    return Coverage(std::abs(distance) - halfWidth, pixel);
}

SpriteDefinition Solid(float (*distance)(vec2)) {
    SpriteDefinition definition;
    definition.Shade = [distance](vec2 p, float pixel) {
        return SpriteSample{1.0f, Coverage(distance(p), pixel)};
    };
    return definition;
}

constexpr float PI = std::numbers::pi_v<float>;

// --- UI shapes ---

float CircleShape(vec2 p) {
    return Circle(p, vec2(0.0f), 0.92f);
}

float RingShape(vec2 p) {
    return std::abs(glm::length(p) - 0.78f) - 0.14f;
}

constexpr float PANEL_HALF = 0.94f;
constexpr float PANEL_RADIUS = 0.4f;
// The corner region a 9-slice must keep unstretched: margin plus corner radius, as a fraction of height.
constexpr float PANEL_BORDER = (1.0f - PANEL_HALF + PANEL_RADIUS) * 0.5f + 0.02f;

float RoundedRectShape(vec2 p) {
    return RoundedBox(p, vec2(0.0f), vec2(PANEL_HALF), PANEL_RADIUS);
}

float RoundedFrameShape(vec2 p) {
    return std::abs(RoundedRectShape(p) + 0.09f) - 0.09f;
}

SpriteSample GlowShade(vec2 p, float) {
    const float r2 = std::min(glm::dot(p, p) / (0.96f * 0.96f), 1.0f);
    const float falloff = (1.0f - r2) * (1.0f - r2);
    return SpriteSample{1.0f, falloff};
}

float ArrowShape(vec2 p) {
    static const std::array<vec2, 7> outline = {
        vec2(0.0f, 0.9f),     vec2(0.64f, 0.18f),  vec2(0.24f, 0.18f), vec2(0.24f, -0.88f),
        vec2(-0.24f, -0.88f), vec2(-0.24f, 0.18f), vec2(-0.64f, 0.18f)};
    return Polygon(p, outline) - 0.03f;
}

float CheckShape(vec2 p) {
    return std::min(Capsule(p, vec2(-0.64f, 0.02f), vec2(-0.2f, -0.46f), 0.15f),
                    Capsule(p, vec2(-0.2f, -0.46f), vec2(0.7f, 0.56f), 0.15f));
}

// Two upright bars: the pause button.
float PauseShape(vec2 p) {
    const vec2 q(std::abs(p.x), p.y);
    return RoundedBox(q, vec2(0.36f, 0.0f), vec2(0.2f, 0.72f), 0.08f);
}

// Two triangles pointing right: the game speed.
float FastShape(vec2 p) {
    static const std::array<vec2, 3> left = {vec2(-0.86f, 0.6f), vec2(-0.86f, -0.6f), vec2(0.0f, 0.0f)};
    static const std::array<vec2, 3> right = {vec2(0.02f, 0.6f), vec2(0.02f, -0.6f), vec2(0.88f, 0.0f)};
    return std::min(Polygon(p, left), Polygon(p, right)) - 0.04f;
}

float CrossShape(vec2 p) {
    return std::min(Capsule(p, vec2(-0.62f), vec2(0.62f), 0.16f),
                    Capsule(p, vec2(-0.62f, 0.62f), vec2(0.62f, -0.62f), 0.16f));
}

// --- Game icons ---

float HeartShape(vec2 p) {
    // A square standing on a corner, with a half-side circle on each of its two upper sides.
    constexpr float halfDiagonal = 0.78f;
    constexpr float centreY = -0.08f;
    constexpr float lobeRadius = halfDiagonal * 0.70710678f;
    const vec2 q = Rotate(p - vec2(0.0f, centreY), PI / 4.0f);
    const float square = RoundedBox(q, vec2(0.0f), vec2(lobeRadius), 0.0f);
    const vec2 lobe(halfDiagonal * 0.5f, centreY + halfDiagonal * 0.5f);
    const float lobes = Circle(vec2(std::abs(p.x), p.y), lobe, lobeRadius);
    return std::min(square, lobes);
}

constexpr float STAR_CENTRE_Y = -0.05f;
constexpr float STAR_OUTER = 0.95f;
constexpr float STAR_INNER = 0.44f;

float StarShape(vec2 p) {
    static const std::array<vec2, 10> outline = [] {
        std::array<vec2, 10> v;
        for (size_t i = 0; i < v.size(); ++i) {
            const float a = PI / 2.0f + PI * float(i) / 5.0f;
            const float r = (i % 2 == 0 ? STAR_OUTER : STAR_INNER) - 0.04f;
            v[i] = vec2(0.0f, STAR_CENTRE_Y) + r * vec2(std::cos(a), std::sin(a));
        }
        return v;
    }();
    return Polygon(p, outline) - 0.04f;
}

// A four-pointed twinkle for sparks and shines.
float SparkShape(vec2 p) {
    const vec2 a = glm::abs(p);
    // Concave sides: the distance to the curve x^0.5 + y^0.5 = 0.95^0.5, approximated by the
    // implicit value scaled by its gradient.
    const float k = std::sqrt(0.95f);
    const float sx = std::sqrt(std::max(a.x, 1e-6f)), sy = std::sqrt(std::max(a.y, 1e-6f));
    const float f = sx + sy - k;
    const vec2 gradient(0.5f / sx, 0.5f / sy);
    return f / std::max(glm::length(gradient), 1e-6f);
}

SpriteSample CoinShade(vec2 p, float pixel) {
    const float r = glm::length(p);
    const float alpha = Coverage(r - 0.92f, pixel);
    float luminance = r < 0.66f ? 0.9f : 1.0f;
    luminance -= 0.3f * Line(r - 0.7f, 0.035f, pixel);
    // A raised bar across the face.
    const float bar = RoundedBox(p, vec2(0.0f), vec2(0.12f, 0.38f), 0.12f);
    luminance = std::max(luminance, Coverage(bar, pixel));
    luminance -= 0.25f * Line(bar, 0.025f, pixel);
    return SpriteSample{luminance, alpha};
}

float SkullShape(vec2 p) {
    const float cranium = Circle(p, vec2(0.0f, 0.16f), 0.72f);
    const float jaw = RoundedBox(p, vec2(0.0f, -0.5f), vec2(0.4f, 0.32f), 0.14f);
    float skull = std::min(cranium, jaw);
    const vec2 mirrored(std::abs(p.x), p.y);
    skull = Subtract(skull, Circle(mirrored, vec2(0.29f, 0.06f), 0.2f));
    static const std::array<vec2, 3> nose = {vec2(0.0f, -0.12f), vec2(0.1f, -0.32f), vec2(-0.1f, -0.32f)};
    skull = Subtract(skull, Polygon(p, nose) - 0.02f);
    for (float x : {-0.14f, 0.0f, 0.14f}) {
        skull = Subtract(skull, Capsule(p, vec2(x, -0.62f), vec2(x, -0.9f), 0.035f));
    }
    return skull;
}

// A pointing hand, index finger up, seen from the back; the curled fingers and the thumb are drawn
// with grey lines, the cuff in grey.
SpriteSample HandShade(vec2 p, float pixel) {
    const float finger = Capsule(p, vec2(-0.17f, -0.1f), vec2(-0.17f, 0.72f), 0.19f);
    const float fist = RoundedBox(p, vec2(0.03f, -0.37f), vec2(0.41f, 0.36f), 0.2f);
    std::array<float, 3> curled;
    for (size_t i = 0; i < curled.size(); ++i) {
        const float y = -0.12f - 0.2f * float(i);
        curled[i] = Capsule(p, vec2(0.1f, y), vec2(0.44f, y), 0.1f);
    }
    const float thumb = Capsule(p, vec2(-0.42f, -0.56f), vec2(0.12f, -0.56f), 0.13f);
    const float cuff = RoundedBox(p, vec2(0.03f, -0.86f), vec2(0.36f, 0.1f), 0.05f);

    float hand = std::min(finger, fist);
    for (float c : curled) {
        hand = std::min(hand, c);
    }
    hand = std::min(hand, thumb);

    // Creases between the curled fingers and along the top of the thumb, kept inside the outline so
    // the silhouette stays clean.
    constexpr float lineHalfWidth = 0.026f;
    float crease = Capsule(p, vec2(0.12f, -0.22f), vec2(0.6f, -0.22f), lineHalfWidth);
    crease = std::min(crease, Capsule(p, vec2(0.12f, -0.42f), vec2(0.6f, -0.42f), lineHalfWidth));
    crease = std::min(crease, Capsule(p, vec2(-0.34f, -0.43f), vec2(0.16f, -0.43f), lineHalfWidth));
    const float darkening = Coverage(crease, pixel) * Coverage(hand + 0.06f, pixel);
    float luminance = 1.0f - 0.45f * darkening;
    if (cuff < hand) {
        luminance = 0.78f;
    }
    return SpriteSample{luminance, Coverage(std::min(hand, cuff), pixel)};
}

// Tesla glyph: a lightning bolt.
float BoltShape(vec2 p) {
    static const std::array<vec2, 6> outline = {vec2(0.26f, 0.94f),   vec2(-0.6f, -0.1f), vec2(-0.08f, -0.1f),
                                                vec2(-0.26f, -0.94f), vec2(0.6f, 0.16f),  vec2(0.08f, 0.16f)};
    return Polygon(p, outline) - 0.02f;
}

// Slow glyph: a six-armed snowflake.
float SnowflakeShape(vec2 p) {
    float d = Circle(p, vec2(0.0f), 0.16f);
    for (int arm = 0; arm < 6; ++arm) {
        const vec2 q = Rotate(p, -float(arm) * PI / 3.0f);
        d = std::min(d, Capsule(q, vec2(0.0f), vec2(0.0f, 0.84f), 0.075f));
        const vec2 branch(0.0f, 0.5f);
        d = std::min(
            d, Capsule(q, branch, branch + 0.26f * vec2(std::sin(PI / 4.0f), std::cos(PI / 4.0f)), 0.06f));
        d = std::min(
            d, Capsule(q, branch, branch + 0.26f * vec2(-std::sin(PI / 4.0f), std::cos(PI / 4.0f)), 0.06f));
    }
    return d;
}

// Poison glyph: a drop, a circle with a point on top.
float DropShape(vec2 p) {
    const vec2 centre(0.0f, -0.3f);
    constexpr float radius = 0.6f;
    const vec2 apex(0.0f, 0.94f);
    const float toApex = glm::length(apex - centre);
    const float turn = std::acos(radius / toApex);
    const vec2 up = (apex - centre) / toApex;
    const std::array<vec2, 3> cone = {apex, centre + radius * Rotate(up, turn),
                                      centre + radius * Rotate(up, -turn)};
    return std::min(Circle(p, centre, radius), Polygon(p, cone));
}

// A cog for the settings button.
SpriteSample GearShade(vec2 p, float pixel) {
    const float angle = std::atan2(p.y, p.x);
    const float sector = 2.0f * PI / 8.0f;
    const float local = std::remainder(angle, sector);
    const vec2 q = Rotate(p, -(angle - local));
    const float tooth = RoundedBox(q, vec2(0.76f, 0.0f), vec2(0.18f, 0.15f), 0.05f);
    float gear = std::min(Circle(p, vec2(0.0f), 0.68f), tooth);
    gear = Subtract(gear, Circle(p, vec2(0.0f), 0.28f));
    return SpriteSample{1.0f, Coverage(gear, pixel)};
}

// --- Tower glyphs: one distinct outline per tower type, readable without colour ---

float TriangleShape(vec2 p) {
    static const std::array<vec2, 3> outline = RegularPolygon<3>(0.98f, PI / 2.0f, vec2(0.0f, -0.16f));
    return Polygon(p, outline) - 0.05f;
}

float SquareShape(vec2 p) {
    return RoundedBox(p, vec2(0.0f), vec2(0.74f), 0.12f);
}

float DiamondShape(vec2 p) {
    static const std::array<vec2, 4> outline = {vec2(0.0f, 0.9f), vec2(0.68f, 0.0f), vec2(0.0f, -0.9f),
                                                vec2(-0.68f, 0.0f)};
    return Polygon(p, outline) - 0.04f;
}

float HexagonShape(vec2 p) {
    static const std::array<vec2, 6> outline = RegularPolygon<6>(0.88f, PI / 2.0f);
    return Polygon(p, outline) - 0.05f;
}

float PlusShape(vec2 p) {
    return std::min(RoundedBox(p, vec2(0.0f), vec2(0.86f, 0.27f), 0.1f),
                    RoundedBox(p, vec2(0.0f), vec2(0.27f, 0.86f), 0.1f));
}

} // namespace

// --- The table of names ---

std::vector<std::pair<std::string, SpriteDefinition>> SpriteRegistry::BuiltInDefinitions() {
    std::vector<std::pair<std::string, SpriteDefinition>> table;
    auto add = [&](const char* name, SpriteDefinition definition) {
        table.emplace_back(name, std::move(definition));
    };
    auto shaded = [](SpriteSample (*shade)(vec2, float)) {
        SpriteDefinition definition;
        definition.Shade = shade;
        return definition;
    };

    add("circle", Solid(CircleShape));
    add("ring", Solid(RingShape));
    add("glow", shaded(GlowShade));
    SpriteDefinition panel = Solid(RoundedRectShape);
    panel.BorderLeft = panel.BorderTop = panel.BorderRight = panel.BorderBottom = PANEL_BORDER;
    add("rounded_rect", panel);
    SpriteDefinition frame = Solid(RoundedFrameShape);
    frame.BorderLeft = frame.BorderTop = frame.BorderRight = frame.BorderBottom = PANEL_BORDER;
    add("rounded_frame", frame);
    add("arrow", Solid(ArrowShape));
    add("check", Solid(CheckShape));
    add("cross", Solid(CrossShape));
    add("pause", Solid(PauseShape));
    add("fast", Solid(FastShape));
    add("gear", shaded(GearShade));

    add("heart", Solid(HeartShape));
    add("star", Solid(StarShape));
    add("spark", Solid(SparkShape));
    add("coin", shaded(CoinShade));
    add("skull", Solid(SkullShape));
    add("hand", shaded(HandShade));
    add("bolt", Solid(BoltShape));
    add("snowflake", Solid(SnowflakeShape));
    add("drop", Solid(DropShape));

    add("triangle", Solid(TriangleShape));
    add("square", Solid(SquareShape));
    add("diamond", Solid(DiamondShape));
    add("hexagon", Solid(HexagonShape));
    add("plus", Solid(PlusShape));
    return table;
}

} // namespace cellkeep::platform
