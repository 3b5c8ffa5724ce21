// The fight's effects drawn from what the fight recorded (combat::CombatEffects): the slow tower's
// beam, the tesla arc, pops and rings, muzzle flashes, projectile trails; and world-space canvases
// that must not cover each other (health bars) kept apart.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "app/Renderer.h"
#include "combat/Bullet.h"
#include "combat/CombatEffects.h"
#include "combat/EnemyUnit.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/RectTransform.h"

namespace cellkeep::app {

using namespace platform;
using combat::CombatEffects;

namespace {
// Every combat effect here is drawn with these three sprites. AddPop takes all three by reference,
// so AddCombatEffects looks them up together and returns before drawing anything, trails included,
// when one cannot be found.
constexpr const char* GLOW_SPRITE = "glow";
constexpr const char* RING_SPRITE = "wave";
constexpr const char* SPARK_SPRITE = "spark";

// Seconds each effect shows.
constexpr double BEAM_SECONDS = 0.3;
constexpr double ARC_SECONDS = 0.28;
constexpr double DEATH_SECONDS = 0.35;
constexpr double MUZZLE_SECONDS = 0.09;
constexpr double SPLASH_SECONDS = 0.32;
constexpr double MERGE_SECONDS = 0.55; // a tier-1 merge; a tier-3 one shows three times as long

// An arc's segment between two struck points is drawn as this many jagged pieces; the jags change
// ARC_FLICKER times a second.
constexpr int ARC_PIECES = 6;
constexpr double ARC_FLICKER = 30.0;
constexpr float ARC_JAG = 0.12f;

// Repeatable noise: the same n gives the same value, so jags and sparks need no stored random
// state. The unsigned arithmetic wraps on purpose. The top bit is masked off and the rest scaled
// to 0..1, both ends possible.
float Hash(uint32_t n) {
    n = (n << 13U) ^ n;
    n = n * (n * n * 15731U + 789221U) + 1376312589U;
    return float(n & 0x7fffffffU) / float(0x7fffffff);
}

// The given alpha multiplies the colour's own: a tint with alpha 0.5 drawn at 0.8 comes out at
// 0.4.
glm::vec4 Rgba(const Color& c, float alpha) {
    return {c.R, c.G, c.B, c.A * alpha};
}
} // namespace

// Adds one quad from a to b, turned about its own length to face the eye: the cross product of its
// direction and the direction to the eye is the way it widens.
void Renderer::Strip(const AtlasSprite& sprite, glm::vec3 a, glm::vec3 b, float width, const glm::vec3& eye,
                     glm::vec4 color) {
    const glm::vec3 along = b - a;
    glm::vec3 side = glm::cross(along, eye - 0.5f * (a + b));
    const float length = glm::length(side);
    // The cross product is nearly zero when a and b coincide or when the eye lies on their line.
    // There is then no sideways direction, and the division below would blow up.
    if (length < 1e-6f || color.a <= 0.0f) {
        return;
    }
    // Half the width goes to each side of the line: a width of 0.6 puts the corners 0.3 away from
    // it.
    side *= 0.5f * width / length;
    // Across the strip the sprite's profile, along it the sprite's middle row: a soft-edged line.
    const float v = 0.5f * (sprite.UvMin.y + sprite.UvMax.y);
    quads.push_back({a - side, {sprite.UvMin.x, v}, color, QUAD_SPRITE});
    quads.push_back({b - side, {sprite.UvMin.x, v}, color, QUAD_SPRITE});
    quads.push_back({b + side, {sprite.UvMax.x, v}, color, QUAD_SPRITE});
    quads.push_back({a + side, {sprite.UvMax.x, v}, color, QUAD_SPRITE});
}

// Turns the recorded effects into quads for this frame. Nothing is carried between frames: size,
// place and fade are worked out anew from the current time and each record's own time. right and
// up are the axes billboards are spread along.
void Renderer::AddCombatEffects(Engine& engine, const glm::vec3& right, const glm::vec3& up,
                                const glm::vec3& eye) {
    // Placed in the atlas at the first frame, whatever play does, as the highlights' parts are.
    const AtlasSprite* glow = sprites.Get(GLOW_SPRITE);
    const AtlasSprite* ring = sprites.Get(RING_SPRITE);
    const AtlasSprite* spark = sprites.Get(SPARK_SPRITE);
    if (!glow || !ring || !spark) {
        return;
    }
    // Trails come from the bullets in the scene, not from the record, so they are drawn even when
    // there is no CombatEffects system.
    AddTrails(engine, *glow, eye);
    const CombatEffects* effects = engine.FindSystem<CombatEffects>();
    if (!effects) {
        return;
    }
    const double now = effects->Now();
    for (const CombatEffects::Beam& beam : effects->Beams()) {
        // Age runs from 0 at the start to 1 at the end: a beam recorded 0.15 s ago is at 0.5. A
        // record dated later than now gets a negative age and is skipped, as a finished one is.
        const float age = float((now - beam.Time) / BEAM_SECONDS);
        if (age < 0.0f || age >= 1.0f) {
            continue;
        }
        // Stays bright for longer than a straight fade and drops late: still 0.75 at half its
        // time, where the arc below is at 0.5.
        const float fade = 1.0f - age * age;
        // A wide cold glow, a bright core, and a pulse running out along the ray.
        Strip(*glow, beam.From, beam.To, 0.6f * (1.0f + 0.3f * age), eye, {0.4f, 0.78f, 1.0f, 0.7f * fade});
        Strip(*glow, beam.From, beam.To, 0.2f, eye, {0.92f, 0.98f, 1.0f, fade});
        // The pulse arrives at age 0.4, 0.12 s in, and stays at the far end. Without the limit,
        // mix would carry it on past the target.
        const glm::vec3 pulse = glm::mix(beam.From, beam.To, std::min(1.0f, 2.5f * age));
        Billboard(*glow, pulse, glm::vec2(0.5f), right, up, {0.8f, 0.95f, 1.0f, 0.8f * fade}, QUAD_SPRITE);
        Billboard(*glow, beam.From, glm::vec2(0.55f), right, up, {0.7f, 0.9f, 1.0f, 0.9f * fade},
                  QUAD_SPRITE);
    }
    for (const CombatEffects::Chain& chain : effects->Chains()) {
        const float age = float((now - chain.Time) / ARC_SECONDS);
        if (age < 0.0f || age >= 1.0f || chain.Points.size() < 2) {
            continue;
        }
        const float fade = 1.0f - age;
        // A whole number that changes 30 times a second, so the jags hold still between steps: at
        // 2.05 s it is 61. The lower limit is there because converting a negative number to
        // unsigned is undefined.
        const uint32_t flicker = uint32_t(std::max(0.0, now * ARC_FLICKER));
        for (size_t s = 0; s + 1 < chain.Points.size(); ++s) {
            const glm::vec3 a = chain.Points[s], b = chain.Points[s + 1];
            const glm::vec3 along = b - a;
            glm::vec3 side = glm::cross(along, eye - 0.5f * (a + b));
            // With the segment pointing at the eye there is no sideways direction and normalize
            // would divide by zero, so the camera's right is used.
            side = glm::length(side) > 1e-6f ? glm::normalize(side) : right;
            // Jagged: each inner joint pushed sideways (and half as far up or down) by up to ARC_JAG of
            // the segment's length.
            const float reach = ARC_JAG * std::min(glm::length(along), 2.5f);
            // The length counted for the jags stops at 2.5 units: a segment 1 long is pushed by at
            // most 0.12, one of 2.5 or longer by at most 0.3.
            glm::vec3 previous = a;
            for (int i = 1; i <= ARC_PIECES; ++i) {
                glm::vec3 joint = glm::mix(a, b, float(i) / float(ARC_PIECES));
                // The last joint is b itself and is not moved, so the arc passes through each
                // struck point and neighbouring segments meet there.
                if (i < ARC_PIECES) {
                    // Step, segment and piece all enter the seed, so joints move differently from
                    // each other and from one step to the next. Adding 7 draws a separate number
                    // for the vertical push; doubling and subtracting 1 turns 0..1 into -1..1.
                    const uint32_t seed = flicker * 977U + uint32_t(s) * 131U + uint32_t(i) * 17U;
                    joint += side * (reach * (Hash(seed) * 2.0f - 1.0f)) +
                             glm::vec3(0.0f, 0.5f * reach * (Hash(seed + 7U) * 2.0f - 1.0f), 0.0f);
                }
                Strip(*glow, previous, joint, 0.46f, eye, {0.62f, 0.55f, 1.0f, 0.7f * fade});
                Strip(*glow, previous, joint, 0.14f, eye, {0.97f, 0.97f, 1.0f, fade});
                previous = joint;
            }
            // Only a segment's far end flashes: a chain of four points gets three flashes and none
            // at its first point.
            Billboard(*glow, b, glm::vec2(0.7f), right, up, {0.75f, 0.7f, 1.0f, 0.7f * fade}, QUAD_SPRITE);
        }
    }
    for (const CombatEffects::Pop& pop : effects->Pops()) {
        AddPop(pop, now, *glow, *ring, *spark, right, up);
    }
}

// Draws one pop at its present age. The expiry test sits in each case because each kind lasts a
// different time.
void Renderer::AddPop(const CombatEffects::Pop& pop, double now, const AtlasSprite& glow,
                      const AtlasSprite& ring, const AtlasSprite& spark, const glm::vec3& right,
                      const glm::vec3& up) {
    // World x and z given to Billboard in place of the camera's axes lay a picture flat on the
    // ground.
    const glm::vec3 flatRight(1.0f, 0.0f, 0.0f), flatUp(0.0f, 0.0f, 1.0f);
    const float seconds = float(now - pop.Time);
    switch (pop.Kind) {
    case CombatEffects::PopKind::Muzzle: {
        const float age = seconds / float(MUZZLE_SECONDS);
        if (age >= 0.0f && age < 1.0f) {
            // Shrinks from 2 to 1.2 times the pop's size while it fades.
            const float size = 2.0f * pop.Size * (0.6f + 0.4f * (1.0f - age));
            Billboard(glow, pop.Position, glm::vec2(size), right, up, Rgba(pop.Tint, 1.0f - age),
                      QUAD_SPRITE);
            Billboard(spark, pop.Position, glm::vec2(0.8f * size), right, up, {1.0f, 1.0f, 0.9f, 1.0f - age},
                      QUAD_SPRITE);
        }
        break;
    }
    case CombatEffects::PopKind::Splash: {
        const float age = seconds / float(SPLASH_SECONDS);
        if (age >= 0.0f && age < 1.0f) {
            // The ring grows out to the splash's radius on the ground: what it reached.
            const float grow = 1.0f - (1.0f - age) * (1.0f - age);
            // The height is fixed instead of taken from the pop, so a burst in the air still marks
            // the ground below it.
            const glm::vec3 ground(pop.Position.x, 0.05f, pop.Position.z);
            // The diameter goes from 0.35 of the full splash to all of it, quickly at first. For a
            // size of 2 it starts at 1.4, is 3.35 at half time and ends at 4.
            Billboard(ring, ground, glm::vec2(2.0f * pop.Size * (0.35f + 0.65f * grow)), flatRight, flatUp,
                      Rgba(pop.Tint, 0.85f * (1.0f - age)), QUAD_SPRITE);
            Billboard(glow, pop.Position, glm::vec2(pop.Size * (0.6f + 0.6f * grow)), right, up,
                      Rgba(pop.Tint, 0.7f * (1.0f - age)), QUAD_SPRITE);
        }
        break;
    }
    case CombatEffects::PopKind::Death: {
        const float age = seconds / float(DEATH_SECONDS);
        if (age >= 0.0f && age < 1.0f) {
            const float fade = 1.0f - age;
            // Most of the growth comes early: 0.875 of it is done at half time.
            const float grow = 1.0f - fade * fade * fade;
            Billboard(glow, pop.Position, glm::vec2(2.0f * pop.Size * (0.6f + 0.8f * grow)), right, up,
                      {1.0f, 1.0f, 1.0f, 0.8f * fade * fade}, QUAD_SPRITE);
            Billboard(ring, pop.Position, glm::vec2(2.2f * pop.Size * (0.4f + grow)), right, up,
                      Rgba(pop.Tint, fade), QUAD_SPRITE);
            // Bits of the body flung out and falling.
            const uint32_t seed = uint32_t(std::fabs(pop.Position.x * 73.0f + pop.Position.z * 151.0f));
            // The seed depends only on where the pop is, so each bit keeps its direction from
            // frame to frame. The absolute value keeps the conversion to unsigned defined for
            // negative coordinates.
            for (uint32_t i = 0; i < 6; ++i) {
                // Each bit has its own sixth of the full turn and a random place within it, so
                // they never all fly one way. Bit 2 with a hash of 0.5 leaves at 2.5 sixths, 150
                // degrees.
                const float a = 6.2831853f * (float(i) + Hash(seed + i)) / 6.0f;
                const float out = pop.Size * (0.5f + 1.4f * grow);
                // The bits spread in the plane of the screen, flattened to 0.6 upward, but fall
                // along the world's y with the square of age.
                const glm::vec3 at = pop.Position + out * (std::cos(a) * right + std::sin(a) * 0.6f * up) -
                                     glm::vec3(0.0f, 0.9f * age * age, 0.0f);
                Billboard(spark, at, glm::vec2(0.5f * pop.Size * fade + 0.05f), right, up,
                          Rgba(pop.Tint, fade), QUAD_SPRITE);
            }
        }
        break;
    }
    case CombatEffects::PopKind::Merge: {
        // A strength below 1 counts as tier 1, which also keeps the division by 4 * tier further
        // down away from zero.
        const float tier = std::max(1.0f, pop.Strength);
        const float age = seconds / float(MERGE_SECONDS * (tier >= 3.0f ? 3.0 : 1.0));
        if (age >= 0.0f && age < 1.0f) {
            const float fade = 1.0f - age;
            const float grow = 1.0f - fade * fade;
            // Unlike the splash's ring, this one lies just above the pop's own height.
            const glm::vec3 ground(pop.Position.x, pop.Position.y + 0.06f, pop.Position.z);
            // A ring on the ground that grows with the tier, a flash at the tower.
            Billboard(ring, ground, glm::vec2(2.0f * pop.Size * (0.3f + grow)), flatRight, flatUp,
                      Rgba(pop.Tint, fade), QUAD_SPRITE);
            Billboard(glow, pop.Position + glm::vec3(0.0f, 0.6f, 0.0f), glm::vec2(pop.Size * (1.2f + grow)),
                      right, up, {1.0f, 0.97f, 0.85f, 0.85f * fade * fade}, QUAD_SPRITE);
            if (tier >= 3.0f) {
                // A tier-3 tower is an event: a second, wider ring, a pillar of light and sparkles
                // rising around it.
                const float late = std::clamp((age - 0.15f) / 0.85f, 0.0f, 1.0f);
                // The second ring waits at zero size for the first 15% of the time, then widens to
                // four times the pop's size as it fades out.
                Billboard(ring, ground, glm::vec2(4.0f * pop.Size * late), flatRight, flatUp,
                          Rgba(pop.Tint, 0.8f * (1.0f - late)), QUAD_SPRITE);
                const glm::vec3 base = pop.Position, top = pop.Position + glm::vec3(0.0f, 5.0f, 0.0f);
                // The pillar comes up over the first sixth of the time and then fades with the
                // rest.
                const float pillar = fade * std::min(1.0f, 6.0f * age);
                Strip(glow, base, top, 1.4f * pop.Size * (1.0f - 0.5f * age), base + 10.0f * (right + up),
                      {1.0f, 0.92f, 0.6f, 0.55f * pillar});
                for (uint32_t i = 0; i < 10; ++i) {
                    // Ten sparkles evenly round a circle that turns by 3 radians over the effect.
                    // Their hashes depend on the index alone, so every tier-3 merge shows the same
                    // pattern.
                    const float a = 6.2831853f * float(i) / 10.0f + 3.0f * age;
                    const float r = pop.Size * (0.8f + 0.5f * Hash(i));
                    const glm::vec3 at =
                        pop.Position + glm::vec3(r * std::cos(a),
                                                 0.4f + 2.6f * age * (0.6f + 0.4f * Hash(i + 20U)),
                                                 r * std::sin(a));
                    Billboard(spark, at, glm::vec2(0.32f * fade + 0.06f), right, up,
                              {1.0f, 0.95f, 0.7f, fade}, QUAD_SPRITE);
                }
            } else {
                // Four sparks per tier, evenly spaced: four for tier 1, eight for tier 2.
                for (uint32_t i = 0; i < uint32_t(4.0f * tier); ++i) {
                    const float a = 6.2831853f * float(i) / (4.0f * tier);
                    const float r = pop.Size * (0.3f + grow);
                    const glm::vec3 at =
                        pop.Position + glm::vec3(r * std::cos(a), 0.5f + 0.8f * grow, r * std::sin(a));
                    Billboard(spark, at, glm::vec2(0.22f * fade + 0.04f), right, up, Rgba(pop.Tint, fade),
                              QUAD_SPRITE);
                }
            }
        }
        break;
    }
    }
}

// No past positions are read: the way back is taken as directly away from where the target is now,
// level with the ground. A bullet without a target therefore has no trail.
void Renderer::AddTrails(Engine& engine, const AtlasSprite& glow, const glm::vec3& eye) {
    for (combat::Bullet* bullet : engine.GetScene().FindAll<combat::Bullet>()) {
        const combat::EnemyUnit* target = bullet->Target();
        if (!target || !bullet->Object().IsShownInHierarchy() || bullet->Object().IsRemoved()) {
            continue;
        }
        const glm::vec3 at = bullet->GetTransform().GetPosition();
        glm::vec3 toward = target->GetTransform().GetPosition() - at;
        toward.y = 0.0f;
        // A shot straight above or below its target, within a thousandth of a unit, has no level
        // direction to normalize.
        if (glm::dot(toward, toward) < 1e-6f) {
            continue;
        }
        // A streak behind the shot, as long as a tenth of a second of its flight, in its body's colour.
        const glm::vec3 back = -glm::normalize(toward) * std::min(0.1f * bullet->moveSpeed, 1.2f);
        Color tint{1.0f, 0.9f, 0.6f, 1.0f};
        if (const MeshRenderer* body = bullet->Object().GetComponentInChildren<MeshRenderer>()) {
            tint = body->Tint;
        }
        // A speed of 8 gives a streak 0.8 long; from speed 12 upward it stays at 1.2.
        Strip(glow, at + back, at, 0.22f, eye, Rgba(tint, 0.5f));
        Strip(glow, at + 0.5f * back, at, 0.08f, eye, {1.0f, 1.0f, 0.95f, 0.8f});
    }
}

// Removes the losing canvases from the caller's list and leaves the others in their order. Only
// kept canvases block: if A covers B and B covers C, but A does not reach C, then C stays.
void Renderer::KeepCanvasesClear(std::vector<Canvas*>& canvases, const glm::mat4& viewProj) {
    // The canvases that keep clear, nearest the camera first; each is kept where its rectangle on the
    // screen (clip space) overlaps none already kept. Others are drawn as they come.
    struct Placed {
        Canvas* Target;
        // The sum of the four corners' clip w, not their average; it is only compared with other
        // sums.
        float Depth;
        glm::vec2 Min, Max;
    };
    std::vector<Placed> clear;
    for (Canvas* canvas : canvases) {
        if (!canvas->KeepClear) {
            continue;
        }
        const auto* rect = canvas->Object().GetComponent<RectTransform>();
        if (!rect) {
            continue;
        }
        glm::vec3 corners[4];
        rect->WorldCorners(corners);
        // The reversed limits make the first corner set both Min and Max.
        Placed p{canvas, 0.0f, glm::vec2(1e30f), glm::vec2(-1e30f)};
        bool behind = false;
        for (const glm::vec3& c : corners) {
            const glm::vec4 clip = viewProj * glm::vec4(c, 1.0f);
            // A corner at or behind the camera's plane has no usable screen position, so such a
            // canvas takes no part: it stays in the list and hides nothing.
            behind = behind || clip.w <= 0.0f;
            const glm::vec2 ndc = glm::vec2(clip) / std::max(clip.w, 1e-6f);
            p.Min = glm::min(p.Min, ndc);
            p.Max = glm::max(p.Max, ndc);
            p.Depth += clip.w;
        }
        if (!behind) {
            clear.push_back(p);
        }
    }
    if (clear.empty()) {
        return;
    }
    std::sort(clear.begin(), clear.end(), [](const Placed& a, const Placed& b) { return a.Depth < b.Depth; });
    // These point into clear, which must not grow or be sorted again from here on.
    std::vector<const Placed*> kept;
    std::vector<Canvas*> hidden;
    for (const Placed& p : clear) {
        const bool covers = std::any_of(kept.begin(), kept.end(), [&](const Placed* k) {
            // Overlap is needed on both axes, and the comparisons are strict: rectangles that only
            // share an edge are both kept.
            return p.Min.x < k->Max.x && k->Min.x < p.Max.x && p.Min.y < k->Max.y && k->Min.y < p.Max.y;
        });
        if (covers) {
            hidden.push_back(p.Target);
        } else {
            kept.push_back(&p);
        }
    }
    // Sorted by address only so that the binary search below works.
    std::sort(hidden.begin(), hidden.end());
    std::erase_if(canvases, [&](Canvas* c) { return std::binary_search(hidden.begin(), hidden.end(), c); });
}

} // namespace cellkeep::app
