// The particle simulation. Sections: emission settings and stepping helpers, emission (bursts, rates,
// lifetimes, stop), determinism and shapes, motion over a particle's age, limits and bad settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/motion/ParticleSimulation.h"

using cellkeep::platform::ColorKey;
using cellkeep::platform::EmitterShape;
using cellkeep::platform::Particle;
using cellkeep::platform::ParticleEmission;
using cellkeep::platform::ParticleSimulation;

namespace {

// --- Helpers ---

ParticleEmission Burst(int count, float lifetime) {
    // Equal bounds make the lifetime fixed. Duration and Looping keep their defaults, and the
    // tests below count on a single one-second cycle.
    ParticleEmission e;
    e.BurstCount = count;
    e.StartLifetime = {lifetime, lifetime};
    return e;
}

ParticleEmission Rate(float perSecond, float duration, float lifetime) {
    // BurstCount stays at its default, so Play alone creates no particle and the first one appears
    // after 1 / perSecond seconds.
    ParticleEmission e;
    e.RateOverTime = perSecond;
    e.Duration = duration;
    e.StartLifetime = {lifetime, lifetime};
    return e;
}

std::vector<float> SortedAges(const ParticleSimulation& simulation) {
    // Sorting puts the youngest first, so the checks don't depend on the order in which the
    // simulation stores its particles.
    std::vector<float> ages;
    for (const Particle& p : simulation.Particles()) {
        ages.push_back(p.Age);
    }
    std::sort(ages.begin(), ages.end());
    return ages;
}

void AdvanceFor(ParticleSimulation& simulation, float seconds, float dt) {
    // Rounding rather than truncating matters, because a quotient such as 1.05 / 0.35 may come out
    // just under 3 and lose a whole step. The time really simulated is steps * dt, so seconds
    // should be close to a multiple of dt.
    const int steps = int(std::lround(seconds / dt));
    for (int i = 0; i < steps; ++i) {
        simulation.Advance(dt);
    }
}

} // namespace

// --- Emission ---

TEST(ParticleSimulation, PlayEmitsTheBurstAtOnce) {
    ParticleEmission e = Burst(30, 1.0f);
    e.StartSpeed = {2.0f, 3.0f};
    e.StartSize = {0.1f, 0.2f};
    ParticleSimulation simulation(e, 5);
    // The pose has to be set before Play, since Play itself creates the burst at the current pose.
    simulation.SetEmitterPose({1, 2, 3}, glm::quat(1, 0, 0, 0));
    EXPECT_FALSE(simulation.IsPlaying());
    EXPECT_TRUE(simulation.Particles().empty());

    simulation.Play();
    ASSERT_EQ(simulation.Particles().size(), 30u);
    EXPECT_TRUE(simulation.IsEmitting());
    EXPECT_TRUE(simulation.IsPlaying());
    for (const Particle& p : simulation.Particles()) {
        EXPECT_EQ(p.Age, 0.0f);
        EXPECT_EQ(p.Position, glm::vec3(1, 2, 3));
        // The speed is the length of the velocity whatever its direction; the margin covers
        // rounding from scaling a direction vector.
        EXPECT_GE(glm::length(p.Velocity), 2.0f - 1e-4f);
        EXPECT_LE(glm::length(p.Velocity), 3.0f + 1e-4f);
        EXPECT_GE(p.Size, 0.1f);
        EXPECT_LE(p.Size, 0.2f);
    }
    // A second Play while the cycle runs adds nothing.
    simulation.Play();
    EXPECT_EQ(simulation.Particles().size(), 30u);
}

TEST(ParticleSimulation, RateEmissionDoesNotDependOnTheStepLength) {
    // 10 per second, the k-th at k / 10 s: at 1.05 s there are 10, aged 0.95, 0.85, ... 0.05.
    for (float dt : {0.05f, 0.15f, 0.35f, 1.05f, 1.0f / 60.0f}) {
        SCOPED_TRACE(dt);
        // The five-second cycle and ten-second lifetime both outlast the 1.05 s run, so emission
        // doesn't end and no particle dies. The count then depends on the rate alone.
        ParticleSimulation simulation(Rate(10.0f, 5.0f, 10.0f));
        simulation.Play();
        EXPECT_TRUE(simulation.Particles().empty()) << "no burst configured";
        AdvanceFor(simulation, 1.05f, dt);
        const std::vector<float> ages = SortedAges(simulation);
        ASSERT_EQ(ages.size(), 10u);
        for (size_t i = 0; i < ages.size(); ++i) {
            // Sorted youngest first, index 0 is the tenth particle, born at 1.0 s and aged 0.05,
            // and index 9 is the first, born at 0.1 s and aged 0.95. Ending half an interval after
            // a birth keeps rounding from adding or dropping one. Even the single 1.05 s step must
            // give each particle the age it has since its own birth time, not since the end of the
            // step.
            EXPECT_NEAR(ages[i], 0.05f + 0.1f * float(i), 2e-4f);
        }
    }
}

TEST(ParticleSimulation, ParticlesDieWhenTheirAgeReachesTheirLifetime) {
    ParticleSimulation fixed(Burst(5, 1.0f));
    fixed.Play();
    fixed.Advance(0.5f);
    fixed.Advance(0.25f);
    EXPECT_EQ(fixed.Particles().size(), 5u);
    // The steps 0.5, 0.25, 0.1875 and 0.0625 are exact in binary and sum to exactly 1, so the ages
    // here are 0.9375 and then 1.0 with no rounding. That lets the test tell "reaches" from
    // "exceeds".
    fixed.Advance(0.1875f);
    EXPECT_EQ(fixed.Particles().size(), 5u) << "just before the lifetime";
    fixed.Advance(0.0625f);
    EXPECT_EQ(fixed.Particles().size(), 0u) << "at the lifetime";
    EXPECT_FALSE(fixed.IsPlaying()) << "the one-second cycle has ended too";

    // With lifetimes drawn from a range each particle goes at its own lifetime.
    ParticleEmission e = Burst(200, 0.0f);
    e.StartLifetime = {0.5f, 1.5f};
    ParticleSimulation varied(e, 9);
    varied.Play();
    // Copied before the first Advance, while all 200 particles are still present; later the dead
    // ones can no longer be asked.
    std::vector<float> lifetimes;
    for (const Particle& p : varied.Particles()) {
        lifetimes.push_back(p.Lifetime);
    }
    for (float t = 0.1f; t < 1.6f; t += 0.1f) {
        varied.Advance(0.1f);
        // All particles come from one burst and share one age, so any survivor gives the
        // simulation's own accumulated time. Using it instead of t avoids a mismatch from rounding
        // when a lifetime lies very near a step. With none left, t serves.
        const float age = varied.Particles().empty() ? t : varied.Particles()[0].Age;
        // The strict comparison mirrors the rule that a particle whose age equals its lifetime is
        // already gone.
        const auto expected =
            std::count_if(lifetimes.begin(), lifetimes.end(), [&](float l) { return l > age; });
        ASSERT_EQ(long(varied.Particles().size()), long(expected)) << "at " << t;
        for (const Particle& p : varied.Particles()) {
            ASSERT_LT(p.Age, p.Lifetime);
        }
    }
    EXPECT_TRUE(varied.Particles().empty());
}

TEST(ParticleSimulation, StopLetsParticlesLiveOutAndStopAndClearRemovesThem) {
    ParticleEmission e = Rate(20.0f, 1.0f, 0.5f);
    e.Looping = true;
    e.BurstCount = 4;
    ParticleSimulation simulation(e);
    simulation.Play();
    AdvanceFor(simulation, 2.0f, 0.02f);
    // The count isn't fixed here, because two seconds of 0.02 s steps end right at a cycle
    // boundary, where rounding decides whether the next burst has happened. The checks below only
    // compare with it.
    const size_t alive = simulation.Particles().size();
    ASSERT_GT(alive, 0u);

    simulation.Stop();
    EXPECT_FALSE(simulation.IsEmitting());
    EXPECT_TRUE(simulation.IsPlaying()) << "particles still alive";
    // Half a lifetime removes the particles that were older than 0.25 s at the stop and keeps the
    // younger ones. The second half brings even the youngest to 0.5 s, so the simulation must then
    // be empty and no longer playing.
    simulation.Advance(0.25f);
    EXPECT_LT(simulation.Particles().size(), alive);
    EXPECT_GT(simulation.Particles().size(), 0u);
    simulation.Advance(0.25f);
    EXPECT_TRUE(simulation.Particles().empty());
    EXPECT_FALSE(simulation.IsPlaying());

    // Play after a stop starts a new cycle with its burst.
    simulation.Play();
    // Only the burst is there: the first particle from the rate of 20 per second is due 0.05 s
    // into the new cycle.
    EXPECT_EQ(simulation.Particles().size(), 4u);
    EXPECT_EQ(simulation.CycleTime(), 0.0);
    simulation.Advance(0.3f);
    simulation.StopAndClear();
    EXPECT_TRUE(simulation.Particles().empty());
    EXPECT_FALSE(simulation.IsPlaying());
    // Advancing after the clear shows that emission has ended too, not just that the live
    // particles were dropped.
    simulation.Advance(1.0f);
    EXPECT_TRUE(simulation.Particles().empty());
}

TEST(ParticleSimulation, MainDurationEndsEmissionUnlessLooping) {
    struct Case {
        bool looping;
        float at;     // seconds after Play
        size_t count; // particles alive then (burst 3 per cycle, long lifetime)
        bool emitting;
    };
    // Looping bursts fall at 0, 1, 2 and 3 s, so at 3.5 s there are 4 * 3 = 12 particles. At
    // exactly 1.0 s the cycle is over: a looping emitter has already begun the next one and holds
    // 6, while a single-shot one has stopped emitting with its 3.
    const Case cases[] = {
        {false, 0.99f, 3, true}, {false, 1.0f, 3, false}, {false, 3.5f, 3, false},
        {true, 0.99f, 3, true},  {true, 1.0f, 6, true},   {true, 3.5f, 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "looping " << c.looping << " at " << c.at);
        ParticleEmission e = Burst(3, 100.0f);
        e.Duration = 1.0f;
        e.Looping = c.looping;
        ParticleSimulation simulation(e);
        EXPECT_EQ(simulation.MainDuration(), 1.0f);
        simulation.Play();
        // One step covers the whole time, so at 3.5 s a single Advance has to pass through three
        // cycle boundaries and emit a burst at each.
        simulation.Advance(c.at);
        EXPECT_EQ(simulation.Particles().size(), c.count);
        EXPECT_EQ(simulation.IsEmitting(), c.emitting);
        // The lifetime of 100 s keeps the particles alive, so playing stays true even where
        // emission has ended.
        EXPECT_TRUE(simulation.IsPlaying());
    }

    // A new cycle's burst is aged by the part of the step after the cycle began.
    ParticleEmission e = Burst(3, 100.0f);
    e.Looping = true;
    ParticleSimulation simulation(e);
    simulation.Play();
    simulation.Advance(1.25f);
    const std::vector<float> ages = SortedAges(simulation);
    ASSERT_EQ(ages.size(), 6u);
    // The second burst comes at 1.0 s, so a step to 1.25 s leaves it 0.25 s old, and the first
    // burst 1.25 s old.
    EXPECT_NEAR(ages[0], 0.25f, 1e-6f);
    EXPECT_NEAR(ages[5], 1.25f, 1e-6f);
    EXPECT_NEAR(simulation.CycleTime(), 0.25, 1e-6);
}

// --- Determinism and shapes ---

TEST(ParticleSimulation, SameSeedSameParticles) {
    ParticleEmission e = Rate(40.0f, 1.0f, 0.8f);
    e.BurstCount = 10;
    e.Looping = true;
    // Ranges for lifetime and speed, and a cone with a radius, let the seed affect how long, how
    // fast, from where and in which direction each particle goes.
    e.StartLifetime = {0.2f, 0.9f};
    e.StartSpeed = {0.5f, 4.0f};
    e.Shape = EmitterShape::Cone;
    e.ShapeRadius = 0.3f;
    auto run = [&](uint64_t seed) {
        ParticleSimulation simulation(e, seed);
        simulation.Play();
        AdvanceFor(simulation, 2.3f, 1.0f / 60.0f);
        // The particles are copied out because the simulation is local to the lambda and ends with
        // it.
        return std::vector<Particle>(simulation.Particles().begin(), simulation.Particles().end());
    };
    const auto a = run(77), b = run(77), c = run(78);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i) {
        // Exact equality is intended: the same seed and the same steps repeat the same
        // floating-point operations, so no tolerance is needed.
        ASSERT_EQ(a[i].Position, b[i].Position);
        ASSERT_EQ(a[i].Velocity, b[i].Velocity);
        ASSERT_EQ(a[i].Lifetime, b[i].Lifetime);
    }
    // Unequal counts already prove a difference. Otherwise both lists have the same length, so
    // indexing c by a's range stays in bounds.
    bool differs = a.size() != c.size();
    for (size_t i = 0; !differs && i < a.size(); ++i) {
        differs = a[i].Position != c[i].Position;
    }
    EXPECT_TRUE(differs) << "another seed gives other particles";

    // Seed restarts the generator.
    ParticleSimulation reseeded(e, 1);
    // Seeding has to come before Play, whose burst already draws from the generator.
    reseeded.Seed(77);
    reseeded.Play();
    AdvanceFor(reseeded, 2.3f, 1.0f / 60.0f);
    ASSERT_EQ(reseeded.Particles().size(), a.size());
    EXPECT_EQ(reseeded.Particles()[0].Position, a[0].Position);
}

TEST(ParticleSimulation, ShapesPlaceAndAimParticlesInTheEmittersFrame) {
    // The emitter is turned so that its forward (+Z) points along world +Y.
    const glm::quat forwardUp = glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0));
    // Checks the premise itself: turning by -90 degrees about X takes (0, 0, 1) to (0, 1, 0). With
    // the opposite sign forward would point down and the direction checks below would mean
    // something else.
    ASSERT_NEAR(glm::length(forwardUp * glm::vec3(0, 0, 1) - glm::vec3(0, 1, 0)), 0.0f, 1e-5f);
    const glm::vec3 origin(4, 0, -2);
    struct Case {
        EmitterShape shape;
        const char* name;
    };
    for (const Case& c : {Case{EmitterShape::Point, "point"}, Case{EmitterShape::Sphere, "sphere"},
                          Case{EmitterShape::Cone, "cone"}, Case{EmitterShape::Box, "box"}}) {
        SCOPED_TRACE(c.name);
        // Many particles make it likely that a value beyond a shape's limits would show up among
        // the draws.
        ParticleEmission e = Burst(500, 1.0f);
        e.Shape = c.shape;
        e.ShapeRadius = 2.0f;
        e.ConeAngle = 30.0f;
        e.BoxExtents = {1.0f, 2.0f, 3.0f};
        ParticleSimulation simulation(e, 3);
        simulation.SetEmitterPose(origin, forwardUp);
        simulation.Play();
        float farthest = 0.0f;
        for (const Particle& p : simulation.Particles()) {
            const glm::vec3 offset = p.Position - origin;
            const glm::vec3 direction = glm::normalize(p.Velocity);
            // Undoing the emitter's rotation gives the offset in its own axes, where the disc and
            // box limits are stated. The point and sphere checks use only lengths and world
            // directions and don't need it.
            const glm::vec3 local = glm::inverse(forwardUp) * offset;
            farthest = std::max(farthest, glm::length(offset));
            switch (c.shape) {
            case EmitterShape::Point:
                ASSERT_LT(glm::length(offset), 1e-5f);
                break;
            case EmitterShape::Sphere:
                ASSERT_LE(glm::length(offset), 2.0f + 1e-4f);
                ASSERT_GT(glm::dot(direction, glm::normalize(offset)), 0.999f) << "flies outward";
                break;
            case EmitterShape::Cone:
                ASSERT_NEAR(local.z, 0.0f, 1e-4f) << "starts on the disc across forward";
                ASSERT_LE(glm::length(glm::vec2(local)), 2.0f + 1e-4f);
                // A larger dot product means a smaller angle, so "within 30 degrees of forward"
                // becomes a dot of at least cos 30, about 0.866.
                ASSERT_GE(glm::dot(direction, glm::vec3(0, 1, 0)), std::cos(glm::radians(30.0f)) - 1e-4f);
                break;
            case EmitterShape::Box:
                // The extents are half sizes: the box reaches 1, 2 and 3 units to either side of
                // the emitter along its axes.
                ASSERT_LE(std::abs(local.x), 1.0f + 1e-4f);
                ASSERT_LE(std::abs(local.y), 2.0f + 1e-4f);
                ASSERT_LE(std::abs(local.z), 3.0f + 1e-4f);
                ASSERT_GT(glm::dot(direction, glm::vec3(0, 1, 0)), 0.9999f);
                break;
            }
        }
        // The limits above would also hold if each particle started at the origin; this rules that
        // out. A point emitter has no spread, so it is left out.
        if (c.shape != EmitterShape::Point) {
            EXPECT_GT(farthest, 1.0f) << "particles spread over the shape";
        }
    }
}

// --- Motion over a particle's age ---

TEST(ParticleSimulation, MotionColourAndSizeFollowTheParticlesAge) {
    ParticleEmission e = Burst(1, 2.0f);
    e.Shape = EmitterShape::Box;
    // A box without size starts the particle exactly at the emitter and sends it straight forward,
    // so the expected path can be worked out by hand.
    e.BoxExtents = glm::vec3(0.0f);
    e.StartSpeed = {3.0f, 3.0f};
    e.StartSize = {2.0f, 2.0f};
    e.Gravity = {0.0f, -10.0f, 0.0f};
    e.SizeOverLifeStart = 1.0f;
    e.SizeOverLifeEnd = 0.0f;
    // Keys given out of order are sorted by time.
    e.ColorOverLife = {ColorKey{1.0f, {0, 0, 1, 0}}, ColorKey{0.0f, {1, 0, 0, 1}},
                       ColorKey{0.5f, {0, 1, 0, 1}}};
    // One step of 0.5 s and fifty of 0.01 s must agree. Updating the velocity first and then
    // moving by it would drop the particle 2.5 units in the single step instead of 1.25.
    for (float dt : {0.5f, 0.01f}) {
        ParticleSimulation simulation(e);
        simulation.Play();
        AdvanceFor(simulation, 0.5f, dt);
        ASSERT_EQ(simulation.Particles().size(), 1u);
        const Particle& p = simulation.Particles()[0];
        // Forward +Z at 3 u/s for 0.5 s, falling 0.5 * 10 * 0.25.
        EXPECT_NEAR(glm::length(p.Position - glm::vec3(0.0f, -1.25f, 1.5f)), 0.0f, 1e-3f) << dt;
        EXPECT_NEAR(glm::length(p.Velocity - glm::vec3(0.0f, -5.0f, 3.0f)), 0.0f, 1e-3f);
        EXPECT_NEAR(p.Size, 1.5f, 1e-3f); // a quarter of its life: factor 0.75
        // At 0.5 of 2 s the life fraction is 0.25, halfway between red at 0 and green at 0.5.
        EXPECT_NEAR(glm::length(p.Color - glm::vec4(0.5f, 0.5f, 0.0f, 1.0f)), 0.0f, 1e-3f);
    }
    ParticleSimulation simulation(e);
    simulation.Play();
    // The life fraction becomes 0.75, halfway between green at 0.5 and transparent blue at 1, so
    // alpha is halved as well.
    simulation.Advance(1.5f);
    EXPECT_NEAR(glm::length(simulation.Particles()[0].Color - glm::vec4(0.0f, 0.5f, 0.5f, 0.5f)), 0.0f,
                1e-3f);
}

// --- Limits and bad settings ---

TEST(ParticleSimulation, MaxParticlesCapsEmission) {
    ParticleEmission e = Rate(1000.0f, 10.0f, 5.0f);
    e.BurstCount = 30;
    e.MaxParticles = 50;
    ParticleSimulation simulation(e);
    simulation.Play();
    EXPECT_EQ(simulation.Particles().size(), 30u);
    // The burst leaves room for 20 more, which a rate of 1000 per second fills within 0.02 s; the
    // rest of the second adds nothing.
    simulation.Advance(1.0f);
    EXPECT_EQ(simulation.Particles().size(), 50u);
    AdvanceFor(simulation, 4.5f, 0.01f); // the first 50 die at 5 s; later rate particles take their place
    EXPECT_EQ(simulation.Particles().size(), 50u);
    for (const Particle& p : simulation.Particles()) {
        // At 5.5 s the first particles are gone and the oldest replacement was born at about 5.0
        // s, so ages stay near 0.5 or below. An older one would have outlived its five seconds.
        EXPECT_LT(p.Age, 0.6f);
    }
}

TEST(ParticleSimulation, BadSettingsAreReportedAndClampedWithoutHarm) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ParticleEmission e;
    // A looping cycle of no length could restart endlessly within one step, which is why
    // MainDuration must still come out positive below.
    e.Duration = 0.0f;
    e.Looping = true;
    e.BurstCount = -4;
    e.RateOverTime = nan;
    e.StartLifetime = {2.0f, 1.0f};
    e.StartSpeed = {-1.0f, 1.0f};
    e.ColorOverLife = {ColorKey{1.5f, {2, 0, 0, 1}}};
    e.ConeAngle = 120.0f;
    e.Gravity = {0.0f, std::numeric_limits<float>::infinity(), 0.0f};
    const std::vector<std::string> problems = e.Problems();
    for (const char* field : {"Duration", "BurstCount", "RateOverTime", "StartLifetime", "StartSpeed.Min",
                              "ColorOverLife[0].Time", "ColorOverLife[0].Color", "ConeAngle", "Gravity"}) {
        // rfind with position 0 can match only at the start, so each problem text has to begin
        // with the field's name, including the index for a colour key.
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                                [&](const std::string& p) { return p.rfind(field, 0) == 0; }))
            << "no problem reported for " << field;
    }
    EXPECT_TRUE(ParticleEmission{}.Problems().empty());

    ParticleSimulation simulation(e);
    EXPECT_GT(simulation.MainDuration(), 0.0f);
    simulation.Play();
    // The invalid and huge steps sit between two ordinary ones, so the last step also shows that
    // the simulation can still advance after them.
    for (float dt : {0.016f, nan, -1.0f, 1e9f, 0.016f}) {
        simulation.Advance(dt);
    }
    for (const Particle& p : simulation.Particles()) {
        ASSERT_TRUE(std::isfinite(p.Position.x) && std::isfinite(p.Position.y) &&
                    std::isfinite(p.Position.z));
    }
}
