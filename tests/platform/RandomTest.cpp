/*
 * Draws many values from seeded generators to check their bounds, and compares two generators that
 * share a seed.
 */
#include <gtest/gtest.h>

#include "platform/services/Random.h"

using cellkeep::platform::Random;

TEST(Random, IntegerRangeExcludesUpperBound) {
    Random random(7);
    bool sawLower = false;
    for (int i = 0; i < 2000; ++i) {
        int v = random.Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        sawLower |= v == 0;
    }
    EXPECT_TRUE(sawLower);
    // An empty range gives back its lower bound.
    EXPECT_EQ(random.Range(5, 5), 5);
}

TEST(Random, FloatRangeAndSphereStayInBounds) {
    Random random(7);
    for (int i = 0; i < 2000; ++i) {
        float f = random.Range(-1.0f, 2.0f);
        ASSERT_GE(f, -1.0f);
        // Unlike the integer range, the float range may return its upper bound.
        ASSERT_LE(f, 2.0f);
        glm::vec3 p = random.InsideUnitSphere();
        ASSERT_LE(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f);
    }
}

TEST(Random, SameSeedSameSequence) {
    Random a(42), b(42);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(a.Range(0, 1000), b.Range(0, 1000));
    }
}
