/*
 * Loads a small scene with two animators and checks what their clips write to the child objects at
 * chosen clock times. Time advances only through Frame, in steps of 0.125 s, so each expected
 * value can be worked out by hand from the keys in SCENE. Clips start by trigger or as the default
 * clip, and the tests read their effect from the target's transform or CanvasGroup. The last test
 * loads faulty clip data and checks the error text.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Engine.h"
#include "platform/motion/Animator.h"
#include "platform/widgets/CanvasGroup.h"
#include "support/TestAssets.h"

using namespace cellkeep::platform;
using cellkeep::test::TestAssets;

namespace {

// A transition curtain that fades in on "Start", then holds; and a creature whose body bobs in a
// looping walk cycle offset by the "offset" parameter.
constexpr const char* SCENE = R"({"objects": [
  {"name": "Loader", "components": [{"type": "Animator", "Clips": [
      {"Name": "Close", "Trigger": "Start", "Duration": 1, "Tracks": [
        {"Target": "Curtain", "Property": "Alpha", "Keys": [{"Time": 0, "Value": 0}, {"Time": 1, "Value": 1}]},
        {"Target": "Curtain", "Property": "LocalScale", "Ease": "OutQuad",
         "Keys": [{"Time": 0, "Value": [0, 0, 0]}, {"Time": 1, "Value": [2, 2, 2]}]}]}]}],
   "children": [{"name": "Curtain", "components": [{"type": "CanvasGroup", "Alpha": 0}]}]},
  {"name": "Dino", "components": [{"type": "Animator", "DefaultClip": "Walk", "Clips": [
      {"Name": "Walk", "Loop": true, "Duration": 1, "TimeOffset": "offset", "Tracks": [
        {"Target": "Body", "Property": "LocalPosition",
         "Keys": [{"Time": 0.5, "Value": [0, 1, 0]}, {"Time": 0, "Value": [0, 0, 0]}, {"Time": 1, "Value": [0, 0, 0]}]},
        {"Target": "Body", "Property": "LocalRotation",
         "Keys": [{"Time": 0, "Value": [0, 0, 0]}, {"Time": 1, "Value": [0, 0, 90]}]}]},
      {"Name": "Jump", "Trigger": "Jump", "Duration": 0.5, "Next": "Walk", "Tracks": [
        {"Target": "Body", "Property": "LocalPosition",
         "Keys": [{"Time": 0, "Value": [0, 5, 0]}, {"Time": 0.5, "Value": [0, 5, 0]}]}]}]}],
   "children": [{"name": "Body"}]}]})";

// Each test gets a new engine with its clock at the start. assets is declared before engine, so it
// is destroyed after it.
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets.Write("scenes/anim.json", SCENE);
        engine = assets.MakeEngine();
        auto error = engine->LoadScene("anim");
        ASSERT_FALSE(error.has_value()) << *error;
    }
    // Steps of 0.125 are exact in binary, so times that are multiples of it are met exactly. The
    // small tolerance prevents an extra frame from rounding, and a time already reached runs no
    // frame.
    void RunTo(double t) {
        while (engine->GetClock().Time() < t - 1e-9) {
            engine->Frame(0.125);
        }
    }
    Animator& AnimatorOf(const char* path) {
        return *engine->GetScene().Find(path)->GetComponent<Animator>();
    }
    Transform& Body() { return engine->GetScene().Find("Dino/Body")->GetTransform(); }
    TestAssets assets;
    std::unique_ptr<Engine> engine;
};

TEST_F(AnimatorTest, TriggerStartsItsClipAndKeysHoldAtTheirTimes) {
    CanvasGroup& curtain = *engine->GetScene().Find("Loader/Curtain")->GetComponent<CanvasGroup>();
    Animator& loader = AnimatorOf("Loader");
    RunTo(1);
    EXPECT_FLOAT_EQ(curtain.Alpha, 0.0f); // nothing plays before the trigger
    // Loader has no DefaultClip, so it stays idle with an empty clip name however many frames
    // pass.
    EXPECT_EQ(loader.CurrentClip(), "");
    loader.SetTrigger("Nothing"); // no clip answers it
    EXPECT_EQ(loader.CurrentClip(), "");
    loader.SetTrigger("Start"); // at 1 s
    EXPECT_EQ(loader.CurrentClip(), "Close");
    Transform& t = engine->GetScene().Find("Loader/Curtain")->GetTransform();
    // No frame has run since SetTrigger, so the trigger itself must apply the keys at time 0.
    EXPECT_FLOAT_EQ(t.GetLocalScale().x, 0.0f); // first values at once
    struct Key {
        double At;
        float Alpha, Scale;
    };
    // Linear alpha; out-quad scale: 2 × f × (2 − f).
    const Key keys[] = {{1.25, 0.25f, 0.875f}, {1.5, 0.5f, 1.5f}, {2.0, 1.0f, 2.0f}, {3.0, 1.0f, 2.0f}};
    // The clip started at 1 s, so 1.25 means f = 0.25: alpha 0.25 and scale 2 × 0.25 × 1.75 =
    // 0.875. The clip ends at 2 s, and the sample at 3 s shows that the last values hold.
    for (const Key& k : keys) {
        RunTo(k.At);
        EXPECT_NEAR(curtain.Alpha, k.Alpha, 1e-5f) << k.At;
        EXPECT_NEAR(t.GetLocalScale().y, k.Scale, 1e-5f) << k.At;
    }
    // A second trigger restarts the clip from its beginning.
    loader.SetTrigger("Start");
    // Alpha was held at 1, so reading 0 without a frame shows that the restart takes effect at
    // once.
    EXPECT_FLOAT_EQ(curtain.Alpha, 0.0f);
}

TEST_F(AnimatorTest, FloatParameterOffsetsTheLoopingWalkCycle) {
    Animator& dino = AnimatorOf("Dino");
    EXPECT_FLOAT_EQ(dino.GetFloat("offset"), 0.0f); // never set
    // Set before the first frame, because that frame starts the default clip.
    dino.SetFloat("offset", 0.25f);
    EXPECT_FLOAT_EQ(dino.GetFloat("offset"), 0.25f);
    engine->Frame(0.125); // starts the default clip at 0, then its first frame at 0.125
    EXPECT_EQ(dino.CurrentClip(), "Walk");
    struct Key {
        double At;
        float Y, RollDegrees;
    };
    // Clip time = game time + 0.25, wrapped at 1; keys were given out of order and sorted.
    const Key keys[] = {
        {0.125, 0.75f, 33.75f}, {0.25, 1.0f, 45.0f}, {0.75, 0.0f, 0.0f}, {1.125, 0.75f, 33.75f}};
    // At 0.125 the clip time is 0.375: y is 0.375 / 0.5 = 0.75 and the roll 0.375 × 90 = 33.75
    // degrees. At 0.75 it reaches 1.0 and wraps to 0, which gives the first key again and not the
    // last roll of 90.
    for (const Key& k : keys) {
        RunTo(k.At);
        EXPECT_NEAR(Body().GetLocalPosition().y, k.Y, 1e-4f) << k.At;
        // glm::angle gives the whole turn without its axis; it equals the roll because the track
        // turns Body about z alone.
        const float roll = glm::degrees(glm::angle(Body().GetLocalRotation()));
        EXPECT_NEAR(roll, k.RollDegrees, 1e-3f) << k.At;
    }
}

TEST_F(AnimatorTest, AClipWithANextClipHandsOverWhenItEnds) {
    Animator& dino = AnimatorOf("Dino");
    RunTo(0.5);
    dino.SetTrigger("Jump"); // at 0.5
    // Both Jump keys hold y at 5, a height Walk never reaches, so this value shows which clip is
    // writing.
    EXPECT_FLOAT_EQ(Body().GetLocalPosition().y, 5.0f);
    RunTo(0.875);
    EXPECT_EQ(dino.CurrentClip(), "Jump");
    RunTo(1.125); // Jump ended at 1.0; Walk runs from there: 0.125 s in
    EXPECT_EQ(dino.CurrentClip(), "Walk");
    // Walk rises from 0 to 1 in its first half second, so 0.125 s in gives 0.25. The offset was
    // never set here and adds nothing.
    EXPECT_NEAR(Body().GetLocalPosition().y, 0.25f, 1e-4f);
}

// LoadScene returns the problem as text instead of throwing. The first case expects the path of
// the faulty entry in the message, the second the rule that a key's time broke.
TEST_F(AnimatorTest, BadClipDataIsReported) {
    assets.Write("scenes/bad.json",
                 R"({"objects": [{"name": "A", "components": [{"type": "Animator", "Clips": [
        {"Name": "X", "Tracks": [{"Property": "Colour", "Keys": []}]}]}]}]})");
    auto e = assets.MakeEngine();
    auto error = e->LoadScene("bad");
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("Clips[0].Tracks[0].Property"), std::string::npos) << *error;
    assets.Write("scenes/bad.json",
                 R"({"objects": [{"name": "A", "components": [{"type": "Animator", "Clips": [
        {"Name": "X", "Tracks": [{"Keys": [{"Time": -1, "Value": 0}]}]}]}]}]})");
    // The rewritten scene is loaded by a new engine, separate from the one that read the earlier
    // version. The returned message is held by value and outlives that temporary engine.
    error = assets.MakeEngine()->LoadScene("bad");
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("seconds >= 0"), std::string::npos) << *error;
}

} // namespace
