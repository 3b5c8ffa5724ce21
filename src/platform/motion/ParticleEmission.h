#pragma once
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace cellkeep::platform {

// A value drawn uniformly from [Min, Max] for each particle.
struct FloatRange {
    float Min = 0.0f;
    float Max = 0.0f;
};

// The colour (RGBA, each in [0, 1]) a particle has at Time, its age as a fraction of its lifetime.
struct ColorKey {
    float Time = 0.0f;
    glm::vec4 Color{1.0f};
};

// Where particles start, in the emitter's frame (forward = +Z), and which way they fly.
enum class EmitterShape {
    Point,  // at the emitter, in every direction
    Sphere, // anywhere inside ShapeRadius, flying outward from the centre
    Cone, // on a disc of ShapeRadius across +Z, flying within ConeAngle of +Z (leaning out with the distance
          // from the axis)
    Box,  // anywhere inside BoxExtents (half sizes), flying along +Z
};

// The settings of one particle effect; plain data, loaded from JSON. Particles live in world space:
// once emitted they do not follow the emitter.
struct ParticleEmission {
    float Duration = 1.0f;     // main duration, seconds: how long one emission cycle lasts
    bool Looping = false;      // start a new cycle (with its burst) when one ends, until stopped
    int BurstCount = 0;        // particles emitted at once at the start of every cycle
    float RateOverTime = 0.0f; // particles per second during a cycle, the first 1 / rate s after its start
    int MaxParticles = 1000;   // emissions beyond this many live particles are dropped
    FloatRange StartLifetime{1.0f, 1.0f}; // seconds
    FloatRange StartSpeed{1.0f, 1.0f};    // world units per second
    FloatRange StartSize{1.0f, 1.0f};     // world units
    std::vector<ColorKey> ColorOverLife;  // sorted or not; none means white throughout
    float SizeOverLifeStart = 1.0f;       // size factor at birth
    float SizeOverLifeEnd = 1.0f;         // size factor at the end of life, linear in between
    glm::vec3 Gravity{0.0f};              // world units per second squared
    EmitterShape Shape = EmitterShape::Point;
    float ShapeRadius = 0.0f;   // sphere and cone, world units
    float ConeAngle = 25.0f;    // cone half angle, degrees in [0, 90]
    glm::vec3 BoxExtents{0.5f}; // box half sizes, world units

    // What is wrong with these settings, one message per field ("StartLifetime: Min 2 is above Max 1");
    // empty when they are usable as they are. A simulation given bad settings clamps them instead.
    std::vector<std::string> Problems() const;
};

} // namespace cellkeep::platform
