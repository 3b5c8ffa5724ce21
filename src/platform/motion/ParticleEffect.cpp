/*
 * Ties a particle simulation to a scene object and converts its settings to and from JSON. Where
 * particles are drawn, each frame hands the object's pose to the simulation and advances it by the
 * frame time, and the play state is read from it. Elsewhere the play state is worked out from the
 * game clock and three values: emitting, cycleStart and emissionEnd. OnCreate has to run before
 * the first Play, because it gives the simulation its settings and seed.
 */
#include "platform/motion/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(ParticleEffect, Component) {
    type.Field("Emission", &ParticleEffect::Emission);
    type.Field("PlayOnStart", &ParticleEffect::PlayOnStart);
    type.Field("Sprite", &ParticleEffect::Sprite);
    // The strings are the names used in data and need not match the members: Tint is stored as
    // "Color".
    type.Field("Color", &ParticleEffect::Tint);
}

// --- Data ---

namespace {
// The emission settings described once; not registered by name, since they are a field, not a type.
const TypeInfo& EmissionType() {
    // Built on first use and kept for the life of the program, so the returned reference stays
    // valid. Reading and writing share this one table, which keeps the two formats in step.
    static const TypeInfo info = [] {
        TypeInfo t;
        t.Name = "ParticleEmission";
        TypeBuilder<ParticleEmission> b(t);
        b.Field("Duration", &ParticleEmission::Duration)
            .Field("Looping", &ParticleEmission::Looping)
            .Field("BurstCount", &ParticleEmission::BurstCount)
            .Field("RateOverTime", &ParticleEmission::RateOverTime)
            .Field("MaxParticles", &ParticleEmission::MaxParticles)
            .Field("StartLifetime", &ParticleEmission::StartLifetime)
            .Field("StartSpeed", &ParticleEmission::StartSpeed)
            .Field("StartSize", &ParticleEmission::StartSize)
            .Field("ColorOverLife", &ParticleEmission::ColorOverLife)
            .Field("SizeOverLifeStart", &ParticleEmission::SizeOverLifeStart)
            .Field("SizeOverLifeEnd", &ParticleEmission::SizeOverLifeEnd)
            .Field("Gravity", &ParticleEmission::Gravity)
            .Field("Shape", &ParticleEmission::Shape)
            .Field("ShapeRadius", &ParticleEmission::ShapeRadius)
            .Field("ConeAngle", &ParticleEmission::ConeAngle)
            .Field("BoxExtents", &ParticleEmission::BoxExtents);
        return t;
    }();
    return info;
}
} // namespace

void FieldCodec<FloatRange>::Read(const Json& j, FloatRange& value, LoadContext& c) {
    // A single number is a fixed value: 2 gives Min = Max = 2. Writing uses the two-element form,
    // so it comes back as [2, 2].
    if (j.is_number()) {
        value.Min = value.Max = j.get<float>();
        return;
    }
    float v[2];
    detail::ReadFloats<2>(j, v, c, "a number or [min, max]");
    value = {v[0], v[1]};
}

Json FieldCodec<FloatRange>::Write(const FloatRange& value, SaveContext&) {
    return Json::array({value.Min, value.Max});
}

void FieldCodec<ColorKey>::Read(const Json& j, ColorKey& value, LoadContext& c) {
    // With both keys known to be present, a size other than 2 means there is an extra key, such as
    // a misspelt one.
    if (!j.is_object() || !j.contains("Time") || !j.contains("Color") || j.size() != 2) {
        c.Expected("a colour key {\"Time\": fraction of life, \"Color\": colour}", j);
    }
    {
        PathScope scope(c, "Time");
        FieldCodec<float>::Read(j["Time"], value.Time, c);
    }
    // The block above has ended the Time scope, so this one is not nested inside it.
    PathScope scope(c, "Color");
    Color colour;
    FieldCodec<Color>::Read(j["Color"], colour, c);
    value.Color = {colour.R, colour.G, colour.B, colour.A};
}

Json FieldCodec<ColorKey>::Write(const ColorKey& value, SaveContext&) {
    return Json{{"Time", value.Time},
                {"Color", Json::array({value.Color.r, value.Color.g, value.Color.b, value.Color.a})}};
}

void FieldCodec<ParticleEmission>::Read(const Json& j, ParticleEmission& value, LoadContext& c) {
    ReadFields(EmissionType(), &value, j, c);
    // Checked once all fields are in, since Min and Max have to be compared with each other. All
    // messages are joined into one failure, so a data file with several mistakes shows them
    // together.
    const std::vector<std::string> problems = value.Problems();
    if (!problems.empty()) {
        std::string all;
        for (const auto& p : problems) {
            all += (all.empty() ? "" : "; ") + p;
        }
        c.Fail("bad particle emission: " + all);
    }
}

Json FieldCodec<ParticleEmission>::Write(const ParticleEmission& value, SaveContext& s) {
    return WriteFields(EmissionType(), &value, s);
}

// --- Play state ---

void ParticleEffect::OnCreate() {
    // The simulation keeps its own clamped copy, so a later change to Emission does not reach it.
    simulation.SetEmission(Emission);
    simulation.Seed(Object().Id()); // its own sequence: drawing never touches the game's generator
}

void ParticleEffect::OnStart() {
    if (PlayOnStart) {
        Play();
    }
}

bool ParticleEffect::Simulated() const {
    return GetEngine().DrawsParticles;
}

double ParticleEffect::Now() const {
    return GetEngine().GetClock().Time();
}

bool ParticleEffect::IsEmitting() const {
    if (Simulated()) {
        return simulation.IsEmitting();
    }
    // The flag stays set when a cycle runs out by itself, so the clock decides for one that does
    // not loop: started at 10 with Duration 2, it emits until just before 12.
    return emitting && (Emission.Looping || Now() - cycleStart < double(Emission.Duration));
}

bool ParticleEffect::IsPlaying() const {
    if (Simulated()) {
        return simulation.IsPlaying();
    }
    if (IsEmitting()) {
        return true;
    }
    // The cycle's natural end when it ran out by itself, else the moment Stop was called.
    double end = emissionEnd;
    // With a start at 10, Duration 2 and a longest lifetime of 3, the effect plays until 15.
    if (emitting && !Emission.Looping) {
        end = cycleStart + double(Emission.Duration);
    }
    return Now() < end + double(Emission.StartLifetime.Max);
}

void ParticleEffect::Play() {
    if (Simulated()) {
        // The pose goes first because the simulation emits its burst inside Play; otherwise the
        // burst would leave from the previous pose.
        simulation.SetEmitterPose(GetTransform().GetPosition(), GetTransform().GetRotation());
        simulation.Play();
    }
    if (IsEmitting() && emitting) {
        return;
    }
    if (emitting && !Emission.Looping) {
        emissionEnd = cycleStart + double(Emission.Duration);
    }
    emitting = true;
    cycleStart = Now();
}

void ParticleEffect::Stop() {
    simulation.Stop();
    if (emitting) {
        // Without simulation, a Stop that comes after the cycle ran out keeps the natural end: for
        // a cycle from 10 to 12, a Stop at 20 records 12, so the effect does not start to count as
        // playing again.
        emissionEnd = IsEmitting() ? Now() : cycleStart + double(Emission.Duration);
    }
    emitting = false;
}

void ParticleEffect::StopAndClear() {
    simulation.StopAndClear();
    emitting = false;
    // So far in the past that adding a lifetime cannot reach the present, which makes IsPlaying
    // false at once.
    emissionEnd = -1e300;
}

void ParticleEffect::OnFrame() {
    if (!Simulated()) {
        return;
    }
    // Set before advancing, so that particles emitted in this step start from the object's current
    // pose.
    simulation.SetEmitterPose(GetTransform().GetPosition(), GetTransform().GetRotation());
    simulation.Advance(GetEngine().GetClock().DeltaTime());
}

} // namespace cellkeep::platform
