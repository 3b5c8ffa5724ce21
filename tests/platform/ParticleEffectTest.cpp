/*
 * Loads a scene whose one object carries a ParticleEffect built from JSON fields, then checks the
 * effect's play state against the engine clock. The fixture's Load writes the scene, creates the
 * engine and returns the live component, so it has to run before RunTo, which steps that same
 * engine. With drawing off the tests see play state without particles; with drawing on the
 * simulation fills too. The last test loads faulty data and checks the error text instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Engine.h"
#include "platform/motion/ParticleEffect.h"
#include "support/TestAssets.h"

using namespace cellkeep::platform;
using cellkeep::test::TestAssets;

namespace {

// Holds the assets and the engine that owns the scene. The reference from Load points into that
// scene, so another Load would leave it dangling.
class ParticleEffectTest : public ::testing::Test {
protected:
    ParticleEffect& Load(const std::string& fields, bool draws = false) {
        assets.Write("scenes/fx.json", R"({"objects": [{"name": "Fx", "position": [1, 2, 3],
            "components": [{"type": "ParticleEffect", )" +
                                           fields + "}]}]}");
        engine = assets.MakeEngine();
        // Set before LoadScene, so the choice already holds when the component comes into being.
        engine->DrawsParticles = draws;
        auto error = engine->LoadScene("fx");
        EXPECT_FALSE(error.has_value()) << *error;
        return *engine->GetScene().Find("Fx")->GetComponent<ParticleEffect>();
    }
    // Frames of 0.1 s (exact fixed steps) until the clock reads t.
    void RunTo(double t) {
        // The small margin absorbs rounding: ten additions of 0.1 give 0.9999999999999999, which
        // would otherwise cost one frame too many.
        while (engine->GetClock().Time() < t - 1e-9) {
            engine->Frame(0.1);
        }
    }
    TestAssets assets;
    std::unique_ptr<Engine> engine;
};

// Played at time t, this emits until t + 1 and counts as playing until t + 1.5.
constexpr const char* BURST = R"("Emission": {"Duration": 1, "BurstCount": 5, "StartLifetime": 0.5})";

TEST_F(ParticleEffectTest, HeadlessOneShotPlaysForItsDurationAndLastParticleLifetime) {
    ParticleEffect& fx = Load(BURST);
    EXPECT_FLOAT_EQ(fx.MainDuration(), 1.0f);
    EXPECT_FALSE(fx.IsLooping());
    EXPECT_FALSE(fx.IsPlaying()); // plays on start, before the first frame
    engine->Frame(0.1);
    EXPECT_TRUE(fx.IsPlaying());
    RunTo(0.9);
    EXPECT_TRUE(fx.IsEmitting());
    RunTo(1.2);
    EXPECT_FALSE(fx.IsEmitting());
    EXPECT_TRUE(fx.IsPlaying()); // its last particles may live 0.5 s past the cycle
    RunTo(1.7);
    EXPECT_FALSE(fx.IsPlaying());
    EXPECT_TRUE(fx.Simulation().Particles().empty()); // nothing simulated headless
}

TEST_F(ParticleEffectTest, StopEndsEmissionAndPlayAgainRestarts) {
    ParticleEffect& fx = Load(std::string(R"("PlayOnStart": false, )") + BURST);
    RunTo(0.2);
    EXPECT_FALSE(fx.IsPlaying());
    fx.Play(); // at 0.2
    RunTo(0.5);
    // A restart here would move the end of emission from 1.2 to 1.5 and fail the check at 1.3.
    fx.Play(); // while emitting: the running cycle goes on
    RunTo(1.1);
    EXPECT_TRUE(fx.IsEmitting());
    RunTo(1.3);
    EXPECT_FALSE(fx.IsEmitting());
    fx.Play(); // at 1.3: a new cycle
    RunTo(1.5);
    // Particles born by 1.5 live 0.5 s at most, so playing ends at 2.0, between the next two
    // checks.
    fx.Stop(); // at 1.5
    EXPECT_FALSE(fx.IsEmitting());
    EXPECT_TRUE(fx.IsPlaying());
    RunTo(1.9);
    EXPECT_TRUE(fx.IsPlaying());
    RunTo(2.1);
    EXPECT_FALSE(fx.IsPlaying());
    fx.Play();
    fx.StopAndClear();
    EXPECT_FALSE(fx.IsPlaying());
}

TEST_F(ParticleEffectTest, LoopingPlaysUntilStopped) {
    ParticleEffect& fx = Load(R"("Emission": {"Duration": 0.5, "Looping": true, "RateOverTime": 10})");
    RunTo(5);
    EXPECT_TRUE(fx.IsLooping());
    EXPECT_TRUE(fx.IsEmitting());
    fx.Stop();
    RunTo(6.1);
    EXPECT_FALSE(fx.IsPlaying());
}

TEST_F(ParticleEffectTest, WhereDrawnItSimulatesAtItsTransformWithoutTouchingTheGameGenerator) {
    ParticleEffect& fx = Load(BURST, true);
    engine->Frame(0.1);
    ASSERT_EQ(fx.Simulation().Particles().size(), 5u);
    for (const Particle& p : fx.Simulation().Particles()) {
        EXPECT_EQ(p.StartPosition, glm::vec3(1, 2, 3));
    }
    RunTo(1.7);
    EXPECT_FALSE(fx.IsPlaying());
    // The game's generator gives the same sequence as in a run without the effect.
    Random fresh(1);
    // One extra draw by the effect would shift this sequence, so a single equal draw shows that it
    // made none.
    EXPECT_EQ(engine->GetRandom().Range(0, 1000000), fresh.Range(0, 1000000));
}

TEST_F(ParticleEffectTest, BadEmissionDataIsReported) {
    struct Case {
        const char* Fields;
        const char* Expected;
    };
    const Case cases[] = {
        {R"("Emission": {"Duration": 0})", "Duration"},
        {R"("Emission": {"StartLifetime": [2, 1]})", "StartLifetime"},
        {R"("Emission": {"Shape": "Ring"})", "one of Point, Sphere, Cone, Box"},
        {R"("Emission": {"Bursts": 3})", "unknown field 'Bursts'"},
        {R"("Sprite": "sparkle")", "unknown sprite 'sparkle'"},
    };
    for (const Case& c : cases) {
        assets.Write(
            "scenes/bad.json",
            std::string(R"({"objects": [{"name": "Fx", "components": [{"type": "ParticleEffect", )") +
                c.Fields + "}]}]}");
        auto e = assets.MakeEngine();
        auto error = e->LoadScene("bad");
        ASSERT_TRUE(error.has_value()) << c.Fields;
        // The prefix locates the fault by file, object and component; the field or value follows
        // it.
        EXPECT_NE(error->find("bad.json: objects[0].components[0]."), std::string::npos) << *error;
        EXPECT_NE(error->find(c.Expected), std::string::npos) << *error;
    }
}

} // namespace
