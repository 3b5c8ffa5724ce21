#pragma once
#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/graphics/SpriteName.h"
#include "platform/motion/ParticleSimulation.h"

namespace cellkeep::platform {

// A particle effect on a scene object, its emitter following the object's world position and rotation.
// Data: "Emission" (the ParticleEmission settings by field name; bad settings are reported at load),
// "PlayOnStart" (default true: a burst copied from a template plays at once), "Sprite", "Color".
//
// The particles themselves are simulated only where they are drawn (Engine::DrawsParticles). Play, Stop
// and IsPlaying mean the same either way; without simulation they follow game time: a cycle emits for
// MainDuration seconds (until Stop when looping), and the effect counts as playing until its longest
// possible particle lifetime has passed after emission ended.
class ParticleEffect : public Component {
    CELLKEEP_REFLECTED(ParticleEffect);

public:
    ParticleEmission Emission;
    bool PlayOnStart = true;
    SpriteName Sprite{"circle"};
    Color Tint;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

    // Starts a cycle; does nothing while one runs. After Stop or the end of a cycle it starts again.
    void Play();
    // Stops emitting; particles already out live their lifetimes.
    void Stop();
    // Stops emitting and removes every particle.
    void StopAndClear();
    bool IsPlaying() const;
    bool IsEmitting() const;
    // Seconds of one emission cycle.
    float MainDuration() const { return Emission.Duration; }
    bool IsLooping() const { return Emission.Looping; }
    // The simulation (live particles only where particles are drawn).
    const ParticleSimulation& Simulation() const { return simulation; }

private:
    bool Simulated() const;
    double Now() const;
    ParticleSimulation simulation;
    // Game-time bookkeeping used when not simulated.
    bool emitting = false;
    double cycleStart = 0.0;
    double emissionEnd = -1e300; // when the last emission stopped
};

template <> struct FieldCodec<FloatRange> : CopyByAssign<FloatRange> {
    static void Read(const Json& j, FloatRange& value, LoadContext& c);
    static Json Write(const FloatRange& value, SaveContext&);
};
template <> struct FieldCodec<ColorKey> : CopyByAssign<ColorKey> {
    static void Read(const Json& j, ColorKey& value, LoadContext& c);
    static Json Write(const ColorKey& value, SaveContext&);
};
template <> struct FieldCodec<ParticleEmission> : CopyByAssign<ParticleEmission> {
    static void Read(const Json& j, ParticleEmission& value, LoadContext& c);
    static Json Write(const ParticleEmission& value, SaveContext& s);
};

} // namespace cellkeep::platform

CELLKEEP_ENUM_NAMES(cellkeep::platform::EmitterShape, {cellkeep::platform::EmitterShape::Point, "Point"},
                    {cellkeep::platform::EmitterShape::Sphere, "Sphere"},
                    {cellkeep::platform::EmitterShape::Cone, "Cone"},
                    {cellkeep::platform::EmitterShape::Box, "Box"});
