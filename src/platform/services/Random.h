#pragma once
#include <cstdint>
#include <random>

#include <glm/vec3.hpp>

namespace cellkeep::platform {

// The game's uniform generator, seedable so headless runs repeat exactly.
class Random {
public:
    explicit Random(uint64_t seed = 1) : engine(seed) {}
    void Seed(uint64_t seed) { engine.seed(seed); }
    // Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int32_t Range(int32_t minInclusive, int32_t maxExclusive);
    // Uniform float in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive);
    // Uniform float in [0, 1].
    float Value() { return Range(0.0f, 1.0f); }
    // Uniform point inside the unit sphere (length <= 1).
    glm::vec3 InsideUnitSphere();

private:
    std::mt19937_64 engine;
};

} // namespace cellkeep::platform
