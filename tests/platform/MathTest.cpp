#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Math.h"

namespace {

using namespace cellkeep::platform;

constexpr float EPSILON = 1e-4f;
constexpr float ANGLE_EPSILON = 1e-3f;

// q and -q are the same rotation.
bool SameRotation(const glm::quat& a, const glm::quat& b, float epsilon = EPSILON) {
    return std::abs(std::abs(glm::dot(a, b)) - 1.0f) < epsilon;
}

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float epsilon, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, epsilon) << what;
    EXPECT_NEAR(actual.y, expected.y, epsilon) << what;
    EXPECT_NEAR(actual.z, expected.z, epsilon) << what;
}

} // namespace

TEST(Math, EulerAppliesZThenXThenY) {
    struct Case {
        glm::vec3 euler;
        glm::vec3 input;
        glm::vec3 expected;
    };
    const Case cases[] = {
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},   // yaw right
        {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},  // pitch down
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},   // roll: right goes up
        {{0, 180, 0}, {1, 0, 0}, {-1, 0, 0}}, //
        {{90, 90, 0}, {0, 0, 1}, {0, -1, 0}}, // X before Y (Y first would give +X)
        {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},  // Z before Y (Y first would give -Z)
        {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},  // Z before X (X first would give +Y)
        {{0, 450, 0}, {0, 0, 1}, {1, 0, 0}},  // beyond a full turn
        {{0, -90, 0}, {0, 0, 1}, {-1, 0, 0}}, // negative angles
    };
    for (const Case& c : cases) {
        ExpectNear(Euler(c.euler) * c.input, c.expected, EPSILON, "Euler * vector");
    }
}

TEST(Math, EulerAnglesGivesCanonicalDegrees) {
    struct Case {
        glm::vec3 euler;
        glm::vec3 expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},           {{30, 45, 60}, {30, 45, 60}}, {{-10, 0, 0}, {350, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},       {{0, 360, 0}, {0, 0, 0}},     {{0, 720.5f, 0}, {0, 0.5f, 0}},
        {{359.5f, 0, 0}, {359.5f, 0, 0}}, {{0.5f, 0, 0}, {0.5f, 0, 0}}, {{10, 200, 350}, {10, 200, 350}},
        {{100, 0, 0}, {80, 180, 180}}, // pitch past vertical folds back into [0, 90]
        {{90, 30, 0}, {90, 30, 0}},    // gimbal lock: z is 0
        {{90, 30, 20}, {90, 10, 0}},   // looking straight down only y - z is defined
        {{270, 30, 20}, {270, 50, 0}}, // looking straight up only y + z is defined
        {{-90, 30, 20}, {270, 50, 0}},
    };
    for (const Case& c : cases) {
        const glm::vec3 angles = EulerAngles(Euler(c.euler));
        ExpectNear(angles, c.expected, ANGLE_EPSILON, "EulerAngles");
        EXPECT_TRUE(SameRotation(Euler(angles), Euler(c.euler)));
    }
}

TEST(Math, EulerAnglesRoundTripStaysInRange) {
    for (float x = -180.0f; x <= 180.0f; x += 22.5f) {
        for (float y = -360.0f; y <= 360.0f; y += 45.0f) {
            for (float z = -180.0f; z <= 180.0f; z += 30.0f) {
                const glm::quat q = Euler(x, y, z);
                const glm::vec3 angles = EulerAngles(q);
                for (int i = 0; i < 3; ++i) {
                    ASSERT_GE(angles[i], 0.0f);
                    ASSERT_LT(angles[i], 360.0f);
                }
                ASSERT_TRUE(SameRotation(Euler(angles), q)) << x << " " << y << " " << z;
                // The sign of the quaternion does not change the angles.
                ASSERT_LT(EulerDistance(angles, EulerAngles(-q)), ANGLE_EPSILON);
            }
        }
    }
    // A rotation a hair below zero must not come out as 360.
    const glm::vec3 tiny = EulerAngles(Euler(-1e-6f, -1e-6f, -1e-6f));
    for (int i = 0; i < 3; ++i) {
        EXPECT_LT(tiny[i], 360.0f);
    }
}

TEST(Math, LookRotationIsLeftHanded) {
    struct Case {
        glm::vec3 forward;
        glm::vec3 up;
        glm::vec3 expectedEuler; // the same rotation written as Euler angles
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 1, 0}, {0, 0, 0}},    {{0, 0, 5}, {0, 1, 0}, {0, 0, 0}}, // length does not matter
        {{1, 0, 0}, {0, 1, 0}, {0, 90, 0}},   {{0, 0, -1}, {0, 1, 0}, {0, 180, 0}},
        {{-1, 0, 0}, {0, 1, 0}, {0, 270, 0}}, {{1, 0, 1}, {0, 1, 0}, {0, 45, 0}},
        {{0, 1, 1}, {0, 1, 0}, {315, 0, 0}}, // looking up is a negative pitch
        {{0, -1, 1}, {0, 1, 0}, {45, 0, 0}}, // looking down
        {{0, 0, 1}, {1, 0, 0}, {0, 0, 270}}, // up hint to the right rolls
        {{1, 0, 0}, {0, 3, 0}, {0, 90, 0}},  // up need not be unit
        {{0, 1, 0}, {0, 1, 0}, {270, 0, 0}}, // parallel to up: shortest arc from +Z
        {{0, -2, 0}, {0, 1, 0}, {90, 0, 0}},  {{0, 0, 1}, {0, 0, 0}, {0, 0, 0}}, // zero up: shortest arc
        {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}},                                       // zero forward: identity
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const glm::quat q = LookRotation(c.forward, c.up);
        EXPECT_FALSE(std::isnan(q.w) || std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z));
        EXPECT_NEAR(glm::length(q), 1.0f, EPSILON);
        EXPECT_TRUE(SameRotation(q, Euler(c.expectedEuler)))
            << "forward " << c.forward.x << "," << c.forward.y << "," << c.forward.z;
        if (glm::length(c.forward) > 0.0f) {
            ExpectNear(q * WorldForward, glm::normalize(c.forward), EPSILON, "looks along forward");
        }
    }
}

TEST(Math, LookRotationKeepsUpInThePlaneOfTheHint) {
    // A tilted up hint: the rotated +Y is the hint made perpendicular to forward.
    const glm::quat q = LookRotation({0, 0, 1}, {1, 1, 0});
    ExpectNear(q * WorldUp, glm::normalize(glm::vec3(1, 1, 0)), EPSILON, "up");
    ExpectNear(q * WorldRight, glm::normalize(glm::vec3(1, -1, 0)), EPSILON, "right");
    // The camera convention: a camera looking down at 60 degrees sees along its rotated +Z.
    const glm::quat camera = Euler(60, 30, 0);
    const glm::quat look = LookRotation(camera * WorldForward, camera * WorldUp);
    EXPECT_TRUE(SameRotation(look, camera));
}

TEST(Math, LerpTakesTheShorterArcAndClamps) {
    const glm::quat identity(1, 0, 0, 0);
    const glm::quat quarter = Euler(0, 90, 0);
    struct Case {
        glm::quat a;
        glm::quat b;
        float t;
        glm::quat expected;
    };
    const Case cases[] = {
        {identity, quarter, 0.0f, identity},
        {identity, quarter, 1.0f, quarter},
        {identity, quarter, 0.5f, Euler(0, 45, 0)},
        // Normalised lerp, not slerp: 2 * atan(0.25 sin45 / (0.75 + 0.25 cos45)) = 21.598 degrees.
        {identity, quarter, 0.25f, Euler(0, 21.598f, 0)},
        {identity, quarter, -1.0f, identity},
        {identity, quarter, 2.0f, quarter},
        {identity, -quarter, 0.5f, Euler(0, 45, 0)},
        // 10 and 350 degrees meet at 0, not at 180.
        {Euler(0, 10, 0), Euler(0, 350, 0), 0.5f, identity},
    };
    for (const Case& c : cases) {
        const glm::quat q = Lerp(c.a, c.b, c.t);
        EXPECT_NEAR(glm::length(q), 1.0f, EPSILON);
        EXPECT_TRUE(SameRotation(q, c.expected, 1e-6f)) << "t " << c.t << " yaw " << EulerAngles(q).y;
    }
}

TEST(Math, EulerDistanceDoesNotWrap) {
    struct Case {
        glm::vec3 a;
        glm::vec3 b;
        float expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 0},     {{3, 4, 0}, {0, 0, 0}, 5},       {{359.5f, 0, 0}, {0.5f, 0, 0}, 359},
        {{0, 1, 0}, {0, 359, 0}, 358}, {{10, 20, 30}, {11, 22, 32}, 3},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(EulerDistance(c.a, c.b), c.expected, ANGLE_EPSILON);
    }
    // Rotations half a degree apart across the wrap are an aiming error of at least 359.
    EXPECT_GE(EulerDistance(Euler(359.5f, 10, 0), Euler(0.5f, 10, 0)), 359.0f - ANGLE_EPSILON);
    EXPECT_NEAR(EulerDistance(Euler(5, 10, 0), Euler(5, 12, 0)), 2.0f, ANGLE_EPSILON);
    EXPECT_NEAR(EulerDistance(LookRotation({1, 0, 1}), Euler(0, 45, 0)), 0.0f, ANGLE_EPSILON);
}

TEST(Math, AngleBetweenIsTheSmallestTurnWhateverTheEulerWrap) {
    struct Case {
        glm::quat a;
        glm::quat b;
        float expected;
    };
    const Case cases[] = {
        {Euler(0, 0, 0), Euler(0, 0, 0), 0},         {Euler(359.5f, 10, 0), Euler(0.5f, 10, 0), 1},
        {Euler(0, 1, 0), Euler(0, 359, 0), 2},       {Euler(0, 0, 359.9f), Euler(0, 0, 0), 0.1f},
        {Euler(0, 0, 0), Euler(0, 90, 0), 90},       {Euler(0, 0, 0), Euler(0, 180, 0), 180},
        {Euler(0, 0, 0), Euler(0, 270, 0), 90},      {Euler(5, 10, 0), -Euler(5, 10, 0), 0},
        {Euler(0, 0, 0), Euler(0, 0.01f, 0), 0.01f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(AngleBetween(c.a, c.b), c.expected, 1e-3f) << c.expected;
        EXPECT_NEAR(AngleBetween(c.b, c.a), c.expected, 1e-3f) << c.expected;
    }
}

TEST(Math, MoveTowardsStopsAtTarget) {
    struct Case {
        glm::vec3 current;
        glm::vec3 target;
        float maxDistance;
        glm::vec3 expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {10, 0, 0}, 3, {3, 0, 0}},   {{0, 0, 0}, {3, 4, 0}, 2.5f, {1.5f, 2, 0}},
        {{0, 0, 0}, {10, 0, 0}, 10, {10, 0, 0}}, {{0, 0, 0}, {10, 0, 0}, 20, {10, 0, 0}},
        {{1, 2, 3}, {1, 2, 3}, 1, {1, 2, 3}},    {{1, 2, 3}, {1, 2, 3}, 0, {1, 2, 3}},
        {{0, 0, 0}, {10, 0, 0}, 0, {0, 0, 0}},   {{0, 0, 0}, {10, 0, 0}, -5, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        ExpectNear(MoveTowards(c.current, c.target, c.maxDistance), c.expected, EPSILON, "MoveTowards");
    }
}

TEST(Math, SaturatingArithmeticStopsAtTheLimits) {
    struct Case {
        int32_t A, B, Sum, Product;
    };
    const Case cases[] = {
        {2, 3, 5, 6},
        {INT32_MAX, 1, INT32_MAX, INT32_MAX},
        {INT32_MAX - 5, 10, INT32_MAX, INT32_MAX},
        {INT32_MIN, -1, INT32_MIN, INT32_MAX},
        {-70000, 70000, 0, INT32_MIN},
        {100000, 100000, 200000, INT32_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaturatingAdd(c.A, c.B), c.Sum) << c.A << " + " << c.B;
        EXPECT_EQ(SaturatingMultiply(c.A, c.B), c.Product) << c.A << " * " << c.B;
    }
}
