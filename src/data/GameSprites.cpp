#include "data/GameSprites.h"

// The game's code-drawn pictures: its icons (lives, money, the tutorial's hand, effects) and one
// glyph per tower type, each with a distinct outline that reads without colour. Each is a signed
// distance in shape units turned into coverage (see platform/SpriteShapes.h).
//
// Sections: game icons, tower glyphs, the table of names, registration.
#include <array>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

#include "platform/graphics/SpriteShapes.h"

namespace cellkeep::data {

namespace {

using namespace platform::shapes;
using platform::SpriteDefinition;
using platform::SpriteSample;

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

// --- Interface icons of the game (the empty heart slot) ---

// The heart's outline: an empty slot in the hearts row where a heart was lost.
float HeartOutlineShape(vec2 p) {
    return std::abs(HeartShape(p) + 0.07f) - 0.07f;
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

// A pointing hand, index finger up, seen from the back: one smooth silhouette (finger, fist, thumb
// and cuff blended together) with a darker rim, a soft light from the upper left, the creases of the
// curled fingers and a darker cuff.
float SmoothUnion(float a, float b, float k) {
    const float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
    return b + (a - b) * h - k * h * (1.0f - h);
}

float HandSilhouette(vec2 p) {
    const float finger = Capsule(p, vec2(-0.14f, -0.12f), vec2(-0.14f, 0.7f), 0.2f);
    const float fist = RoundedBox(p, vec2(0.04f, -0.34f), vec2(0.4f, 0.32f), 0.24f);
    const float thumb = Capsule(p, vec2(-0.44f, -0.14f), vec2(-0.2f, -0.5f), 0.13f);
    float hand = SmoothUnion(finger, fist, 0.08f);
    hand = SmoothUnion(hand, thumb, 0.06f);
    for (int i = 0; i < 3; ++i) {
        // The knuckles of the curled fingers round the top of the fist.
        hand = SmoothUnion(hand, Circle(p, vec2(0.1f + 0.14f * float(i), -0.04f - 0.02f * float(i)), 0.13f),
                           0.05f);
    }
    return hand;
}

SpriteSample HandShade(vec2 p, float pixel) {
    const float hand = HandSilhouette(p);
    const float cuff = RoundedBox(p, vec2(0.04f, -0.8f), vec2(0.34f, 0.13f), 0.08f);
    const float shape = std::min(hand, cuff);
    // Light from the upper left, darker toward the lower right.
    float luminance = 0.93f + 0.07f * std::clamp(-p.x + p.y, -1.0f, 1.0f);
    constexpr float lineHalfWidth = 0.022f;
    float crease = Capsule(p, vec2(0.04f, -0.2f), vec2(0.4f, -0.22f), lineHalfWidth);
    crease = std::min(crease, Capsule(p, vec2(0.04f, -0.38f), vec2(0.4f, -0.4f), lineHalfWidth));
    crease = std::min(crease, Capsule(p, vec2(-0.34f, -0.24f), vec2(-0.18f, -0.46f), lineHalfWidth));
    luminance -= 0.3f * Coverage(crease, pixel) * Coverage(hand + 0.05f, pixel);
    if (cuff < hand) {
        luminance = 0.62f;
    }
    // A darker rim inside the outline keeps the hand apart from a light board.
    luminance = std::min(luminance, 0.45f + 0.55f * Coverage(shape + 0.045f, pixel));
    return SpriteSample{luminance, Coverage(shape, pixel)};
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

// --- Effect pictures ---

// A thin ring with a soft halo: shock waves and a splash's reach.
SpriteSample WaveShade(vec2 p, float pixel) {
    const float r = glm::length(p);
    const float band = Line(r - 0.84f, 0.07f, pixel);
    const float halo = 0.35f * std::max(0.0f, 1.0f - std::abs(r - 0.84f) / 0.16f);
    return SpriteSample{1.0f, std::max(band, halo)};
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

// --- The table of names ---

std::vector<std::pair<std::string, SpriteDefinition>> Definitions() {
    std::vector<std::pair<std::string, SpriteDefinition>> table;
    auto add = [&](const char* name, SpriteDefinition definition) {
        table.emplace_back(name, std::move(definition));
    };

    add("heart", Solid(HeartShape));
    add("heart_outline", Solid(HeartOutlineShape));
    add("star", Solid(StarShape));
    add("spark", Solid(SparkShape));
    add("coin", Shaded(CoinShade));
    add("skull", Solid(SkullShape));
    add("hand", Shaded(HandShade));
    add("bolt", Solid(BoltShape));
    add("snowflake", Solid(SnowflakeShape));
    add("drop", Solid(DropShape));
    add("wave", Shaded(WaveShade));

    add("triangle", Solid(TriangleShape));
    add("square", Solid(SquareShape));
    add("diamond", Solid(DiamondShape));
    add("hexagon", Solid(HexagonShape));
    add("plus", Solid(PlusShape));
    return table;
}

} // namespace

// --- Registration ---

void GameSprites::Register(platform::SpriteRegistry& sprites) {
    for (auto& [name, definition] : Definitions()) {
        if (std::string error = sprites.Register(name, std::move(definition)); !error.empty()) {
            throw std::logic_error("game sprites: " + error);
        }
    }
}

const std::vector<std::string>& GameSprites::Names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> result;
        for (const auto& entry : Definitions()) {
            result.push_back(entry.first);
        }
        return result;
    }();
    return names;
}

} // namespace cellkeep::data
