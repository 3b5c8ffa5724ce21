#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/motion/ParticleEmission.h"

namespace cellkeep::platform {

// One live particle, in world space. Position, Velocity, Size and Color are its current values; the
// Start fields are what it was emitted with (motion is evaluated from them, so it does not depend on
// the step lengths).
struct Particle {
    glm::vec3 Position{0.0f};
    glm::vec3 Velocity{0.0f};
    float Size = 0.0f;
    glm::vec4 Color{1.0f};
    float Age = 0.0f;      // seconds since emission, below Lifetime
    float Lifetime = 0.0f; // seconds
    glm::vec3 StartPosition{0.0f};
    glm::vec3 StartVelocity{0.0f};
    float StartSize = 0.0f;
};

// The simulation behind a particle effect: emission cycles, bursts and rate emission, motion under
// gravity, colour and size over life. It draws from a generator of its own, so simulating never
// changes the game's random sequence; the same seed and the same calls give the same particles.
// No allocation per Advance once the particle buffer has grown to its peak.
//
// States: stopped (not emitting, no particles), emitting (a cycle runs), dying out (stopped or the
// last cycle ended, particles still alive). IsPlaying is true in the last two; an effect destroyed
// after its main duration is gone before its last particles finish only when they outlive the cycle.
class ParticleSimulation {
public:
    explicit ParticleSimulation(const ParticleEmission& emission = {}, uint64_t seed = 1);

    // Replaces the settings (invalid values clamped into range); live particles keep their start values.
    void SetEmission(const ParticleEmission& emission);
    const ParticleEmission& Emission() const { return emission; }
    // The main duration in seconds: the length of one emission cycle.
    float MainDuration() const { return emission.Duration; }
    // Restarts the particle generator.
    void Seed(uint64_t seed);
    // Where the next particles are emitted from: world position and rotation of the emitter.
    void SetEmitterPose(const glm::vec3& position, const glm::quat& rotation);

    // Starts a cycle at time 0 and emits its burst at once. Does nothing while already emitting (the
    // running cycle continues); after Stop or a finished cycle it starts again, existing particles kept.
    void Play();
    // Stops emitting; live particles live out their lifetimes.
    void Stop();
    // Stops emitting and removes every particle.
    void StopAndClear();
    // True while a cycle runs.
    bool IsEmitting() const { return emitting; }
    // True while emitting or while any particle is alive.
    bool IsPlaying() const { return emitting || !particles.empty(); }
    // Seconds into the running cycle; 0 when not emitting.
    double CycleTime() const { return emitting ? cycleTime : 0.0; }

    // Advances by dt seconds (ignored unless finite and > 0): ages and moves particles, removes those
    // whose age reached their lifetime, then emits what the cycle emits in (t, t + dt], each new
    // particle already aged by the part of the step after its emission.
    void Advance(float dt);

    // The live particles, in no particular order; valid until the next non-const call.
    std::span<const Particle> Particles() const { return particles; }

private:
    void Emit(float age);
    void EmitBurst(float age);
    void Update(Particle& particle) const;
    float NextFloat(); // uniform in [0, 1)
    float NextRange(const FloatRange& range);

    ParticleEmission emission;
    std::vector<Particle> particles;
    glm::vec3 emitterPosition{0.0f};
    glm::quat emitterRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool emitting = false;
    double cycleTime = 0.0;
    int64_t nextRateIndex = 1; // the next rate particle of the cycle leaves at nextRateIndex / rate seconds
    uint64_t generatorState = 0;
    uint64_t generatorIncrement = 0;
};

} // namespace cellkeep::platform
