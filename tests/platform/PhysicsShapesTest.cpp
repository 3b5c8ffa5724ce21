/*
 * Checks rays, sphere sweeps and sphere overlaps against spheres, capsules and boxes. A variant
 * holds any of the three shapes, and two helpers dispatch on it, so one table or one loop can
 * cover them all. Casts are first compared with distances worked out by hand, then overlaps are
 * checked right at the touching distance. The last test relies on both: it walks the overlap test
 * along random paths and expects the casts to find the same first contact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <variant>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/world/PhysicsShapes.h"

namespace shapes = cellkeep::platform::shapes;
using glm::vec3;

namespace {

using AnyShape = std::variant<shapes::Sphere, shapes::Capsule, shapes::Box>;

// The generic lambda lets overload resolution pick SphereOverlaps for whichever shape the variant
// holds.
bool Overlaps(const AnyShape& shape, const vec3& center, float radius) {
    return std::visit([&](const auto& s) { return shapes::SphereOverlaps(s, center, radius); }, shape);
}

// A sweep of radius 0 is a ray.
bool Cast(const AnyShape& shape, const vec3& origin, float radius, const vec3& direction, float maxDistance,
          shapes::ShapeHit& hit) {
    return std::visit(
        [&](const auto& s) {
            // The exact comparison is sound because callers pass a literal 0 for a ray, not a
            // computed radius.
            return radius == 0.0f ? shapes::Raycast(s, origin, direction, maxDistance, hit)
                                  : shapes::SphereSweep(s, origin, radius, direction, maxDistance, hit);
        },
        shape);
}

shapes::Box RotatedBox(const vec3& center, const vec3& half, float yawDegrees) {
    // The rotation matrix has the box's turned axes as its columns; half is measured along those
    // axes, not along the world's.
    glm::quat q = glm::angleAxis(glm::radians(yawDegrees), vec3(0, 1, 0));
    return shapes::Box{center, glm::mat3_cast(q), half};
}

} // namespace

TEST(PhysicsShapes, CastsMatchHandComputedDistances) {
    const vec3 up(0, 1, 0);
    const vec3 forward(0, 0, 1);
    // Hit distances aren't negative, so -1 can't be mistaken for one.
    const float noHit = -1.0f;
    struct Case {
        std::string name;
        AnyShape shape;
        vec3 origin;
        float radius;
        vec3 direction;
        float maxDistance;
        float distance; // noHit when nothing is hit
        vec3 normal;    // checked when non-zero
    };
    const shapes::Sphere ball{vec3(0, 0, 5), 1.0f};
    // The rounded ends add the radius, so the pillar reaches from y = -1.5 to 1.5, and its front
    // lies at z = 4.5.
    const shapes::Capsule pillar{vec3(0, -1, 5), vec3(0, 1, 5), 0.5f};
    const shapes::Box crate{vec3(0, 0, 5), glm::mat3(1.0f), vec3(1.0f)};
    const shapes::Box unitBox{vec3(0.0f), glm::mat3(1.0f), vec3(1.0f)};
    // A cast that starts inside a shape reports no hit, while one that just touches does. Off the
    // capsule's axis by 0.3, the cap is sqrt(0.25 - 0.09) = 0.4 above its centre at y = 1, so a
    // ray from y = 5 travels 3.6. A sweep acts like a ray against a shape grown by the radius: 5 -
    // 1 - 0.5 = 3.5 for the ball. At the box corner the sphere is 0.5 off in x and y, leaving
    // sqrt(1 - 0.5) along z, hence 5 - (1 + 0.707).
    const Case cases[] = {
        {"ray sphere front", ball, vec3(0), 0, forward, 10, 4, vec3(0, 0, -1)},
        {"ray sphere tangent", ball, vec3(1, 0, 0), 0, forward, 10, 5, vec3(1, 0, 0)},
        {"ray sphere just beside", ball, vec3(1.001f, 0, 0), 0, forward, 10, noHit, vec3(0)},
        {"ray sphere short", ball, vec3(0), 0, forward, 3.99f, noHit, vec3(0)},
        {"ray sphere exactly long enough", ball, vec3(0), 0, forward, 4, 4, vec3(0)},
        {"ray sphere behind", ball, vec3(0, 0, 7), 0, forward, 10, noHit, vec3(0)},
        {"ray sphere from inside", ball, vec3(0, 0, 5.5f), 0, forward, 10, noHit, vec3(0)},
        {"ray capsule side", pillar, vec3(0), 0, forward, 10, 4.5f, vec3(0, 0, -1)},
        {"ray capsule cap", pillar, vec3(0, 5, 5), 0, -up, 10, 3.5f, up},
        {"ray capsule cap off axis", pillar, vec3(0.3f, 5, 5), 0, -up, 10, 3.6f, vec3(0)},
        {"ray capsule grazing side", pillar, vec3(0.5f, 0, 0), 0, forward, 10, 5, vec3(1, 0, 0)},
        {"ray capsule beside", pillar, vec3(0.51f, 0, 0), 0, forward, 10, noHit, vec3(0)},
        {"ray capsule from inside", pillar, vec3(0, 0.8f, 5), 0, up, 10, noHit, vec3(0)},
        {"ray box face", crate, vec3(0), 0, forward, 10, 4, vec3(0, 0, -1)},
        {"ray box from above", crate, vec3(0.9f, 3, 5.9f), 0, -up, 10, 2, up},
        {"ray turned box corner", RotatedBox(vec3(0, 0, 5), vec3(1), 45), vec3(0), 0, forward, 10,
         5 - std::sqrt(2.0f), vec3(0)},
        {"ray turned box face", RotatedBox(vec3(0, 0, 5), vec3(2, 1, 1), 90), vec3(3, 0, 5), 0,
         vec3(-1, 0, 0), 10, 2, vec3(1, 0, 0)},
        {"ray box from inside", crate, vec3(0, 0, 5), 0, forward, 10, noHit, vec3(0)},
        {"ray flat box (plane)", shapes::Box{vec3(0), glm::mat3(1.0f), vec3(10, 0, 10)}, vec3(1, 4, 1), 0,
         -up, 10, 4, up},
        {"sweep sphere", ball, vec3(0), 0.5f, forward, 10, 3.5f, vec3(0, 0, -1)},
        {"sweep capsule", pillar, vec3(0, 3, 0), 0.5f, forward, 10, noHit, vec3(0)},
        {"sweep capsule cap reach", pillar, vec3(0, 2, 0), 0.5f, forward, 10, 5, up},
        {"sweep box face", unitBox, vec3(0, 0, -5), 1, forward, 10, 3, vec3(0, 0, -1)},
        {"sweep box corner", unitBox, vec3(1.5f, 1.5f, -5), 1, forward, 10, 5 - (1 + std::sqrt(0.5f)),
         vec3(0)},
        {"sweep box beside edge", unitBox, vec3(1.71f, 1.71f, -5), 1, forward, 10, noHit, vec3(0)},
        {"sweep box edge from within the bounds", unitBox, vec3(1.9f, 1.9f, 0), 1, vec3(-1, 0, 0), 10,
         0.9f - std::sqrt(0.19f), vec3(0)},
        {"sweep turned box", RotatedBox(vec3(0, 0, 5), vec3(1), 45), vec3(0), 0.5f, forward, 10,
         4.5f - std::sqrt(2.0f), vec3(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shapes::ShapeHit hit;
        bool found = Cast(c.shape, c.origin, c.radius, c.direction, c.maxDistance, hit);
        if (c.distance == noHit) {
            EXPECT_FALSE(found) << "hit at " << hit.Distance;
            continue;
        }
        // ASSERT leaves the test at once, so the checks below don't read a hit that was not found.
        ASSERT_TRUE(found);
        EXPECT_NEAR(hit.Distance, c.distance, 1e-4f);
        EXPECT_NEAR(glm::length(hit.Normal), 1.0f, 1e-4f);
        if (c.normal != vec3(0)) {
            EXPECT_NEAR(glm::distance(hit.Normal, c.normal), 0.0f, 1e-4f);
        }
    }
}

TEST(PhysicsShapes, OverlapsCountTouching) {
    const shapes::Capsule pillar{vec3(0, -1, 0), vec3(0, 1, 0), 0.5f};
    const shapes::Box turned = RotatedBox(vec3(0), vec3(1), 45);
    EXPECT_TRUE(shapes::SphereOverlaps(shapes::Sphere{vec3(0), 1}, vec3(2, 0, 0), 1.0f));
    EXPECT_FALSE(shapes::SphereOverlaps(shapes::Sphere{vec3(0), 1}, vec3(2.01f, 0, 0), 1.0f));
    // The pillar's top is at 1.5 and the sphere's bottom at 2 - 0.5 = 1.5, so they just touch;
    // 0.01 higher they no longer do.
    EXPECT_TRUE(shapes::SphereOverlaps(pillar, vec3(0, 2, 0), 0.5f));
    EXPECT_FALSE(shapes::SphereOverlaps(pillar, vec3(0, 2.01f, 0), 0.5f));
    EXPECT_TRUE(shapes::SphereOverlaps(pillar, vec3(1, 0.3f, 0), 0.5f));
    // Turned by 45 degrees, the unit box points an edge along X that reaches sqrt(2), about 1.414,
    // instead of 1.
    EXPECT_TRUE(shapes::SphereOverlaps(turned, vec3(std::sqrt(2.0f) + 0.5f, 0, 0), 0.5f));
    EXPECT_FALSE(shapes::SphereOverlaps(turned, vec3(std::sqrt(2.0f) + 0.51f, 0, 0), 0.5f));
    EXPECT_TRUE(shapes::SphereOverlaps(turned, vec3(0.2f, 0.1f, 0.3f), 0.0f)); // a point inside
}

// Every cast is compared with a brute-force march of the overlap test along the path: the first
// sampled contact must agree with the analytic distance to within one sampling step, except for grazes
// that a slightly larger or smaller sphere would decide the other way.
TEST(PhysicsShapes, CastsAgreeWithMarchingTheOverlapTest) {
    // A fixed seed repeats the same trials on each run, so the number in a failure's trace can be
    // reproduced.
    std::mt19937 random(12345);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto unitVector = [&] {
        vec3 v(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        // A vector near zero has no reliable direction and would divide by almost nothing, so a
        // fixed one replaces it.
        return glm::length(v) < 1e-3f ? vec3(0, 0, 1) : glm::normalize(v);
    };
    const int steps = 4000;
    int compared = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        AnyShape shape;
        // The shape repeats every 3 trials and the ray case every 4, so in 3000 trials each shape
        // gets 250 rays and 750 sweeps.
        switch (trial % 3) {
        case 0:
            shape = shapes::Sphere{vec3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)), uniform(0.2f, 1.5f)};
            break;
        case 1: {
            vec3 center(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
            // The length may come close to 0, which brings in capsules that are nearly spheres;
            // the box below may likewise be almost flat along its third axis.
            vec3 half = unitVector() * uniform(0.0f, 1.5f);
            shape = shapes::Capsule{center - half, center + half, uniform(0.1f, 1.0f)};
            break;
        }
        default: {
            glm::quat q =
                glm::normalize(glm::quat(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)));
            shape = shapes::Box{vec3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)), glm::mat3_cast(q),
                                vec3(uniform(0.1f, 1.5f), uniform(0.1f, 1.5f), uniform(0.0f, 1.5f))};
            break;
        }
        }
        float radius = trial % 4 == 0 ? 0.0f : uniform(0.05f, 1.5f);
        vec3 origin = unitVector() * uniform(1.0f, 6.0f);
        // Aim near the shape so that most casts hit.
        vec3 direction =
            glm::normalize(vec3(uniform(-1.5f, 1.5f), uniform(-1.5f, 1.5f), uniform(-1.5f, 1.5f)) - origin);
        float maxDistance = uniform(1.0f, 12.0f);
        // A cast from inside finds nothing while the march would report contact at 0, so such
        // starts can't be compared. The extra 1e-3 also drops starts that all but touch.
        if (Overlaps(shape, origin, radius + 1e-3f)) {
            continue; // start overlaps are the caller's case
        }
        // Returns the first sampled distance in contact, or -1. The radius is a parameter so that
        // the same path can be walked again with a slightly different sphere. Computing t from i
        // keeps rounding from building up over 4000 steps.
        auto firstContact = [&](float r) {
            for (int i = 0; i <= steps; ++i) {
                float t = maxDistance * static_cast<float>(i) / steps;
                if (Overlaps(shape, origin + direction * t, r)) {
                    return t;
                }
            }
            return -1.0f;
        };
        shapes::ShapeHit hit;
        bool found = Cast(shape, origin, radius, direction, maxDistance, hit);
        float marched = firstContact(radius);
        SCOPED_TRACE("trial " + std::to_string(trial));
        if (found && marched >= 0.0f) {
            // The march notices a contact up to one step late, at most 12 / 4000 = 0.003 units,
            // and 1e-3 is added for rounding.
            EXPECT_NEAR(hit.Distance, marched, maxDistance / steps + 1e-3f);
            ++compared;
        } else if (found) {
            // The contact was too brief for any sample to meet, so a sphere larger by 0.002 must
            // touch somewhere along the path.
            EXPECT_GE(firstContact(radius + 2e-3f), 0.0f) << "analytic hit at " << hit.Distance;
        } else if (marched >= 0.0f) {
            // The reverse graze: a slightly smaller sphere must miss entirely. The max keeps the
            // radius from going negative.
            EXPECT_LT(firstContact(std::max(0.0f, radius - 2e-3f)), 0.0f) << "missed contact at " << marched;
        }
    }
    // Skipped starts and misses compare no distance, so this makes sure that enough trials really
    // did.
    EXPECT_GT(compared, 1000);
}
