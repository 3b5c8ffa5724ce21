/*
 * Simulates the particles of one effect. SetEmission brings the settings into usable ranges, and
 * the stepping code relies on that: a positive duration, ordered ranges, sorted colour keys.
 * Advance first ages and removes existing particles, then walks through the emission cycles
 * covered by the step, and Emit creates each particle with the age it has at the step's end.
 * Update derives the current state from a particle's start values and age, for old and new
 * particles alike. Random draws go through NextFloat, so their order is part of what a seed
 * reproduces.
 */
#include "platform/motion/ParticleSimulation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

namespace cellkeep::platform {

namespace {

constexpr int MAX_PARTICLES_LIMIT = 100000;
// Must stay above zero: Advance divides by the duration, and a cycle of no length would never use
// up the step.
constexpr float MIN_DURATION = 1e-3f;

float Finite(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

float NonNegative(float v) {
    return std::max(Finite(v, 0.0f), 0.0f);
}

void Sanitise(FloatRange& range) {
    range.Min = NonNegative(range.Min);
    range.Max = NonNegative(range.Max);
    // Bounds are swapped after each is made non-negative, so {3, 1} becomes {1, 3} and NextRange
    // can rely on Min <= Max.
    if (range.Min > range.Max) {
        std::swap(range.Min, range.Max);
    }
}

} // namespace

ParticleSimulation::ParticleSimulation(const ParticleEmission& settings, uint64_t seed) {
    Seed(seed);
    SetEmission(settings);
}

void ParticleSimulation::SetEmission(const ParticleEmission& settings) {
    emission = settings;
    ParticleEmission& e = emission;
    e.Duration = std::max(Finite(e.Duration, 1.0f), MIN_DURATION);
    e.BurstCount = std::clamp(e.BurstCount, 0, MAX_PARTICLES_LIMIT);
    e.RateOverTime = std::min(NonNegative(e.RateOverTime), float(MAX_PARTICLES_LIMIT));
    e.MaxParticles = std::clamp(e.MaxParticles, 0, MAX_PARTICLES_LIMIT);
    Sanitise(e.StartLifetime);
    Sanitise(e.StartSpeed);
    Sanitise(e.StartSize);
    for (ColorKey& key : e.ColorOverLife) {
        key.Time = std::clamp(Finite(key.Time, 0.0f), 0.0f, 1.0f);
        key.Color = glm::clamp(key.Color, glm::vec4(0.0f), glm::vec4(1.0f));
    }
    // Update searches the keys in time order. The stable sort keeps keys with equal times in their
    // given order, so such a pair makes a sharp colour change in the intended direction.
    std::stable_sort(e.ColorOverLife.begin(), e.ColorOverLife.end(),
                     [](const ColorKey& a, const ColorKey& b) { return a.Time < b.Time; });
    e.SizeOverLifeStart = NonNegative(e.SizeOverLifeStart);
    e.SizeOverLifeEnd = NonNegative(e.SizeOverLifeEnd);
    for (int c = 0; c < 3; ++c) {
        e.Gravity[c] = Finite(e.Gravity[c], 0.0f);
        e.BoxExtents[c] = NonNegative(e.BoxExtents[c]);
    }
    e.ShapeRadius = NonNegative(e.ShapeRadius);
    e.ConeAngle = std::clamp(Finite(e.ConeAngle, 0.0f), 0.0f, 90.0f);
    // An enum can hold a value outside its names, for example after a cast; such a shape falls
    // back to Point.
    if (int(e.Shape) < int(EmitterShape::Point) || int(e.Shape) > int(EmitterShape::Box)) {
        e.Shape = EmitterShape::Point;
    }

    // Room for the expected peak, so that steady emission never reallocates.
    const double peak = double(e.BurstCount) + std::ceil(double(e.RateOverTime) * e.StartLifetime.Max) + 1.0;
    // With a burst of 20, a rate of 10 and a longest lifetime of 1.5 s this is 20 + 15 + 1 = 36.
    // It is only a reservation: overlapping bursts can exceed it, and the vector then grows.
    particles.reserve(size_t(std::min(peak, double(e.MaxParticles))));
}

void ParticleSimulation::Seed(uint64_t seed) {
    // PCG32: a small, fast generator with a 64-bit state; the increment must be odd.
    generatorIncrement = (seed << 1u) | 1u;
    // The usual PCG seeding: step once from zero, add the seed, step again, so the first value
    // handed out already depends on the seed.
    generatorState = 0;
    NextFloat();
    generatorState += seed;
    NextFloat();
}

void ParticleSimulation::SetEmitterPose(const glm::vec3& position, const glm::quat& rotation) {
    emitterPosition = position;
    const float length = glm::length(rotation);
    // Normalised because a quaternion of another length would scale the vectors it rotates. A zero
    // or non-finite one becomes the identity.
    emitterRotation = std::isfinite(length) && length > 0.0f ? rotation / length : glm::quat(1, 0, 0, 0);
}

void ParticleSimulation::Play() {
    if (emitting) {
        return;
    }
    emitting = true;
    cycleTime = 0.0;
    // Index 0 would put a rate particle at the cycle's very start, where the burst belongs; the
    // first leaves at 1 / rate.
    nextRateIndex = 1;
    EmitBurst(0.0f);
}

void ParticleSimulation::Stop() {
    emitting = false;
}

void ParticleSimulation::StopAndClear() {
    emitting = false;
    particles.clear();
}

void ParticleSimulation::Advance(float dt) {
    if (!std::isfinite(dt) || dt <= 0.0f) {
        return;
    }
    for (size_t i = 0; i < particles.size();) {
        Particle& particle = particles[i];
        particle.Age += dt;
        if (particle.Age >= particle.Lifetime) {
            // The last particle fills the gap, which avoids shifting the rest but changes their
            // order. The index stays put because the particle moved here has not been aged yet.
            particle = particles.back();
            particles.pop_back();
            continue;
        }
        Update(particle);
        ++i;
    }

    double remaining = dt;
    const double duration = emission.Duration;
    if (emitting && emission.Looping) {
        // Whole cycles that end before any of their particles could survive this step leave nothing.
        const double useless = remaining - duration - double(emission.StartLifetime.Max) - duration;
        if (useless > 0.0) {
            remaining -= std::floor(useless / duration) * duration;
        }
    }
    const double rate = emission.RateOverTime;
    while (emitting && remaining > 0.0) {
        // Each pass ends at the step's end or the cycle's end, whichever comes first.
        const double stepEnd = std::min(cycleTime + remaining, duration);
        if (rate > 0.0) {
            // Times come from the index rather than a running sum, so rounding errors do not build
            // up. At rate 10, a step of 0.25 from the cycle's start emits at 0.1 and 0.2, aged
            // 0.15 and 0.05; index 3 waits for the next step.
            for (double at = double(nextRateIndex) / rate; at <= stepEnd;
                 at = double(++nextRateIndex) / rate) {
                // Age now = the time left in this Advance after the emission moment.
                Emit(float(remaining - (at - cycleTime)));
            }
        }
        remaining -= stepEnd - cycleTime;
        cycleTime = stepEnd;
        if (cycleTime >= duration) {
            if (!emission.Looping) {
                emitting = false;
                break;
            }
            cycleTime = 0.0;
            nextRateIndex = 1;
            // The new cycle began at the boundary, so its burst has already lived for the rest of
            // the step: from 0.9 in a cycle of 1, a step of 0.25 gives it age 0.15.
            EmitBurst(float(remaining));
        }
    }
}

void ParticleSimulation::EmitBurst(float age) {
    for (int i = 0; i < emission.BurstCount; ++i) {
        Emit(age);
    }
}

void ParticleSimulation::Emit(float age) {
    // Checked before any draw, so a dropped particle does not use up random numbers.
    if (int(particles.size()) >= emission.MaxParticles) {
        return;
    }
    constexpr float TAU = 2.0f * std::numbers::pi_v<float>;
    Particle particle;
    particle.Lifetime = NextRange(emission.StartLifetime);
    const float speed = NextRange(emission.StartSpeed);
    particle.StartSize = NextRange(emission.StartSize);

    glm::vec3 position(0.0f), direction(0.0f, 0.0f, 1.0f);
    switch (emission.Shape) {
    case EmitterShape::Point:
    case EmitterShape::Sphere: {
        // Equal slices of z cover equal areas of a sphere, so a uniform z and azimuth give
        // directions without clustering at the poles. For z = 0.6 the sideways part is 0.8.
        const float z = 2.0f * NextFloat() - 1.0f;
        const float azimuth = TAU * NextFloat();
        const float across = std::sqrt(std::max(0.0f, 1.0f - z * z));
        direction = glm::vec3(across * std::cos(azimuth), across * std::sin(azimuth), z);
        if (emission.Shape == EmitterShape::Sphere) {
            // The volume grows with the cube of the radius, hence the cube root: a draw of 0.125
            // lands at half the radius, which encloses an eighth of the volume.
            position = direction * (emission.ShapeRadius * std::cbrt(NextFloat()));
        }
        break;
    }
    case EmitterShape::Cone: {
        const float fromAxis = std::sqrt(NextFloat()); // uniform over the disc
        const float azimuth = TAU * NextFloat();
        const glm::vec2 around(std::cos(azimuth), std::sin(azimuth));
        position = glm::vec3(around * (fromAxis * emission.ShapeRadius), 0.0f);
        // The same draw sets place and tilt: a draw of 0.25 gives half the radius and, with a cone
        // angle of 25, a tilt of 12.5 degrees.
        const float tilt = glm::radians(emission.ConeAngle) * fromAxis;
        direction = glm::vec3(around * std::sin(tilt), std::cos(tilt));
        break;
    }
    case EmitterShape::Box:
        position = (glm::vec3(NextFloat(), NextFloat(), NextFloat()) * 2.0f - 1.0f) * emission.BoxExtents;
        break;
    }
    // A lifetime of 0 also ends here, even at age 0, so such settings never add a particle.
    if (!(age < particle.Lifetime)) {
        return; // emitted and already gone within this step
    }
    // The pose is applied once, at emission; later emitter movement does not affect this particle.
    particle.StartPosition = emitterPosition + emitterRotation * position;
    particle.StartVelocity = emitterRotation * direction * speed;
    particle.Age = age;
    Update(particle);
    particles.push_back(particle);
}

void ParticleSimulation::Update(Particle& particle) const {
    const float t = particle.Age;
    // Closed-form motion under constant gravity: with gravity -10 and age 2, velocity changes by
    // -20 and position by -20.
    particle.Velocity = particle.StartVelocity + emission.Gravity * t;
    particle.Position =
        particle.StartPosition + particle.StartVelocity * t + emission.Gravity * (0.5f * t * t);
    const float life = particle.Lifetime > 0.0f ? std::min(t / particle.Lifetime, 1.0f) : 1.0f;
    particle.Size = particle.StartSize * (emission.SizeOverLifeStart +
                                          (emission.SizeOverLifeEnd - emission.SizeOverLifeStart) * life);
    const std::vector<ColorKey>& keys = emission.ColorOverLife;
    if (keys.empty()) {
        particle.Color = glm::vec4(1.0f);
    } else if (life <= keys.front().Time) {
        particle.Color = keys.front().Color;
    } else if (life >= keys.back().Time) {
        particle.Color = keys.back().Color;
    } else {
        size_t next = 1;
        // The search stops within the list because life is below the last key's time. For keys at
        // 0.2 and 0.6 and a life of 0.3, f is 0.25.
        while (keys[next].Time < life) {
            ++next;
        }
        const ColorKey& a = keys[next - 1];
        const ColorKey& b = keys[next];
        const float span = b.Time - a.Time;
        const float f = span > 0.0f ? (life - a.Time) / span : 1.0f;
        particle.Color = a.Color + (b.Color - a.Color) * f;
    }
}

float ParticleSimulation::NextFloat() {
    const uint64_t old = generatorState;
    generatorState = old * 6364136223846793005ULL + generatorIncrement;
    const uint32_t shifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    const uint32_t rotation = uint32_t(old >> 59u);
    // The mask turns a shift by 32, undefined for a 32-bit value, into 0 when rotation is 0.
    const uint32_t value = (shifted >> rotation) | (shifted << ((32u - rotation) & 31u));
    // The top 24 bits fit a float exactly, so the result is at most 1 - 2^-24 and never rounds up
    // to 1.
    return float(value >> 8) * (1.0f / 16777216.0f);
}

float ParticleSimulation::NextRange(const FloatRange& range) {
    return range.Min + (range.Max - range.Min) * NextFloat();
}

} // namespace cellkeep::platform
