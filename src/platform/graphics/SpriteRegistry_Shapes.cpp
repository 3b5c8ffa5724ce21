// The engine's own code-drawn sprites: the shapes of an interface (panels, rings, buttons' icons).
// Each is a signed distance in shape units turned into coverage (see SpriteShapes.h). The game's
// pictures are not here: the game registers them into its engine's registry.
//
// Sections: interface shapes, the table of names.
#include <array>
#include <cmath>

#include "platform/graphics/SpriteRegistry.h"
#include "platform/graphics/SpriteShapes.h"

namespace cellkeep::platform {

namespace {

using namespace shapes;

// --- Interface shapes ---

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

// A capsule filling the picture's width: stretched by its 9-slice borders it is a pill of any length
// (a switch's track).
float PillShape(vec2 p) {
    return RoundedBox(p, vec2(0.0f), vec2(0.94f, 0.94f), 0.94f);
}

// One stroke from lower left to upper right: struck through, as on a muted speaker.
float SlashShape(vec2 p) {
    return Capsule(p, vec2(-0.72f, -0.72f), vec2(0.72f, 0.72f), 0.12f);
}

// A speaker: a box and a cone opening to the right, with two sound arcs.
float SpeakerShape(vec2 p) {
    static const std::array<vec2, 4> cone = {vec2(-0.5f, 0.2f), vec2(0.02f, 0.58f), vec2(0.02f, -0.58f),
                                             vec2(-0.5f, -0.2f)};
    float d = std::min(RoundedBox(p, vec2(-0.62f, 0.0f), vec2(0.2f, 0.22f), 0.05f), Polygon(p, cone));
    for (float r : {0.36f, 0.66f}) {
        const vec2 q = p - vec2(0.04f, 0.0f);
        const float arc = std::abs(glm::length(q) - r) - 0.07f;
        // Only the right-hand part of each ring, between about -50 and 50 degrees.
        const float wedge = std::abs(std::atan2(q.y, q.x)) - 0.85f;
        d = std::min(d, std::max(arc, wedge * glm::length(q)));
    }
    return d;
}

// A musical note: two heads joined by a beam.
float NoteShape(vec2 p) {
    const vec2 head(0.22f, 0.15f);
    auto headAt = [&](vec2 c) { return glm::length((p - c) / head) * std::min(head.x, head.y) - 0.16f; };
    float d = std::min(headAt(vec2(-0.42f, -0.5f)), headAt(vec2(0.42f, -0.36f)));
    d = std::min(d, Capsule(p, vec2(-0.24f, -0.48f), vec2(-0.24f, 0.52f), 0.06f));
    d = std::min(d, Capsule(p, vec2(0.6f, -0.34f), vec2(0.6f, 0.66f), 0.06f));
    static const std::array<vec2, 4> beam = {vec2(-0.3f, 0.42f), vec2(0.66f, 0.56f), vec2(0.66f, 0.78f),
                                             vec2(-0.3f, 0.64f)};
    return std::min(d, Polygon(p, beam));
}

// A phone with wave marks on both sides: vibration.
float PhoneShape(vec2 p) {
    const float body = RoundedBox(p, vec2(0.0f), vec2(0.32f, 0.62f), 0.1f);
    float d = Subtract(body, RoundedBox(p, vec2(0.0f, 0.04f), vec2(0.22f, 0.44f), 0.03f));
    const vec2 m(std::abs(p.x), p.y);
    d = std::min(d, Capsule(m, vec2(0.52f, 0.3f), vec2(0.52f, -0.3f), 0.06f));
    d = std::min(d, Capsule(m, vec2(0.72f, 0.18f), vec2(0.72f, -0.18f), 0.06f));
    return d;
}

} // namespace

// --- The table of names ---

std::vector<std::pair<std::string, SpriteDefinition>> SpriteRegistry::BuiltInDefinitions() {
    std::vector<std::pair<std::string, SpriteDefinition>> table;
    auto add = [&](const char* name, SpriteDefinition definition) {
        table.emplace_back(name, std::move(definition));
    };

    add("circle", Solid(CircleShape));
    add("ring", Solid(RingShape));
    add("glow", Shaded(GlowShade));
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
    add("gear", Shaded(GearShade));
    SpriteDefinition pill = Solid(PillShape);
    pill.BorderLeft = pill.BorderRight = pill.BorderTop = pill.BorderBottom = 0.5f;
    add("pill", pill);
    add("slash", Solid(SlashShape));
    add("speaker", Solid(SpeakerShape));
    add("note", Solid(NoteShape));
    add("phone", Solid(PhoneShape));
    return table;
}

} // namespace cellkeep::platform
