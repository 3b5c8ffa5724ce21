#include <benchmark/benchmark.h>

#include "platform/graphics/SpriteRegistry.h"
#include "platform/motion/ParticleSimulation.h"

using cellkeep::platform::ColorKey;
using cellkeep::platform::EmitterShape;
using cellkeep::platform::ParticleEmission;
using cellkeep::platform::ParticleSimulation;
using cellkeep::platform::SpriteRegistry;

namespace {

ParticleEmission BurstOf(int count) {
    ParticleEmission e;
    e.Duration = 1.0f;
    e.Looping = true; // a new burst every second keeps the population steady for the measurement
    e.BurstCount = count;
    e.StartLifetime = {0.9f, 0.9f};
    e.StartSpeed = {1.0f, 3.0f};
    e.StartSize = {0.1f, 0.3f};
    e.Gravity = {0.0f, -9.8f, 0.0f};
    e.SizeOverLifeEnd = 0.0f;
    e.ColorOverLife = {ColorKey{0.0f, {1, 1, 0.5f, 1}}, ColorKey{0.5f, {1, 0.5f, 0, 1}},
                       ColorKey{1.0f, {1, 0, 0, 0}}};
    e.Shape = EmitterShape::Sphere;
    e.ShapeRadius = 0.2f;
    return e;
}

// One frame (1/60 s) of an effect with `range(0)` particles per burst; time per particle alive.
void BM_AdvanceBurst(benchmark::State& state) {
    ParticleSimulation simulation(BurstOf(int(state.range(0))), 1);
    simulation.Play();
    for (int i = 0; i < 120; ++i) { // warm-up: the buffer reaches its peak
        simulation.Advance(1.0f / 60.0f);
    }
    size_t particles = 0;
    for (auto _ : state) {
        simulation.Advance(1.0f / 60.0f);
        particles += simulation.Particles().size();
        benchmark::DoNotOptimize(simulation.Particles().data());
    }
    state.counters["particles/frame"] = double(particles) / double(state.iterations());
    state.counters["per_particle"] =
        benchmark::Counter(double(particles), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AdvanceBurst)->Arg(30)->Arg(300);

// A continuous looping emitter (rate 60/s, lifetime 1.5 s): emission and removal every frame.
void BM_AdvanceRate(benchmark::State& state) {
    ParticleEmission e = BurstOf(0);
    e.RateOverTime = 60.0f;
    e.StartLifetime = {1.0f, 2.0f};
    ParticleSimulation simulation(e, 1);
    simulation.Play();
    for (int i = 0; i < 180; ++i) {
        simulation.Advance(1.0f / 60.0f);
    }
    size_t particles = 0;
    for (auto _ : state) {
        simulation.Advance(1.0f / 60.0f);
        particles += simulation.Particles().size();
    }
    state.counters["particles/frame"] = double(particles) / double(state.iterations());
    state.counters["per_particle"] =
        benchmark::Counter(double(particles), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AdvanceRate);

// Playing a 30-particle burst from stopped: the cost of a hit effect's first frame.
void BM_PlayBurst(benchmark::State& state) {
    ParticleSimulation simulation(BurstOf(30), 1);
    for (auto _ : state) {
        simulation.Play();
        benchmark::DoNotOptimize(simulation.Particles().data());
        simulation.StopAndClear();
    }
}
BENCHMARK(BM_PlayBurst);

// Drawing one sprite at 128 px (the first request of a name; later ones are cached).
void BM_DrawSprite(benchmark::State& state) {
    const auto& names = SpriteRegistry::BuiltInNames();
    size_t i = 0;
    for (auto _ : state) {
        SpriteRegistry fresh;
        benchmark::DoNotOptimize(fresh.Get(names[i++ % names.size()], 128).Image);
    }
}
BENCHMARK(BM_DrawSprite)->Unit(benchmark::kMicrosecond);

} // namespace
