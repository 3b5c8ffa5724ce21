/*
 * Draws integers, floats and points from one shared engine, so for a given seed the results depend
 * on the order of calls.
 */
#include "platform/services/Random.h"

#include <glm/geometric.hpp>

namespace cellkeep::platform {

int32_t Random::Range(int32_t minInclusive, int32_t maxExclusive) {
    // An empty range draws nothing, so the engine's sequence does not advance.
    if (maxExclusive <= minInclusive) {
        return minInclusive;
    }
    std::uniform_int_distribution<int64_t> dist(minInclusive, int64_t(maxExclusive) - 1);
    return int32_t(dist(engine));
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) {
        return minInclusive;
    }
    // Draw 24 bits so that both bounds are reachable: k / 2^24 covers [0, 1] inclusive.
    const uint32_t k = uint32_t(engine() >> 40) % ((1u << 24) + 1);
    const float t = float(k) / float(1u << 24);
    return minInclusive + (maxInclusive - minInclusive) * t;
}

// Draws points in the enclosing cube until one lies in the sphere; about 52% do, so two tries are
// typical.
glm::vec3 Random::InsideUnitSphere() {
    for (;;) {
        glm::vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) {
            return p;
        }
    }
}

} // namespace cellkeep::platform
