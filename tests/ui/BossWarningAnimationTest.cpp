/*
 * Plays the boss warning in a small canvas scene and checks it against its timeline. The fixture
 * loads the scene, runs one frame and looks up the animation and the three parts it moves. Tests
 * then call ShowAnimation and step with RunTo, which measures from the first frame after setup and
 * not from the latest ShowAnimation, so its targets are absolute times and have to grow within a
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/motion/TweenSystem.h"
#include "platform/widgets/CanvasGroup.h"
#include "platform/widgets/Image.h"
#include "support/TestAssets.h"
#include "ui/BossWarningAnimation.h"

using namespace cellkeep;
using platform::CanvasGroup;
using platform::Image;

namespace {

constexpr double DT = 1.0 / 60.0;

class BossWarningAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets.Write("scenes/Warning_scene.json", R"({"objects": [
            {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
                {"name": "Warning", "components": [{"type": "RectTransform"},
                    {"type": "BossWarningAnimation", "screenGlowImage": {"object": "Canvas/Warning/Glow"},
                     "warningLabelGroup": {"object": "Canvas/Warning/Label"},
                     "bossIconGroup": {"object": "Canvas/Warning/Icon"}}],
                 "children": [
                    {"name": "Glow", "components": [{"type": "RectTransform"},
                        {"type": "Image", "Sprite": "glow", "Color": [1, 0.2, 0.1, 0.6]}]},
                    {"name": "Label", "position": [0, 300, 0], "components": [{"type": "RectTransform"},
                        {"type": "CanvasGroup"}, {"type": "Text", "Text": "Boss!"}]},
                    {"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "CanvasGroup"},
                        {"type": "Image", "Sprite": "skull"}]}]}]}]})");
        // The scene names the sprites "glow" and "skull", so this needs the engine that has the
        // game's sprites registered.
        engine = assets.MakeGameEngine();
        auto error = engine->LoadScene("Warning_scene");
        ASSERT_FALSE(error) << *error;
        engine->Frame(DT);
        warning = engine->GetScene().FindFirst<ui::BossWarningAnimation>();
        glow = warning->screenGlowImage.Get();
        label = warning->warningLabelGroup.Get();
        icon = warning->bossIconGroup.Get();
    }
    // AllShown(false) means that all three parts are hidden, not merely that one of them is.
    bool AllShown(bool shown) const {
        return glow->Object().IsShown() == shown && label->Object().IsShown() == shown &&
               icon->Object().IsShown() == shown;
    }
    // Runs frames until `seconds` after the call.
    void RunTo(double seconds) {
        // Rounding keeps a quotient just under a whole number from losing a frame: 0.3 s is 18
        // frames. After RunTo(0.3), RunTo(0.5) runs the 12 frames still missing, and an earlier
        // target runs none.
        while (frames < int(std::lround(seconds / DT))) {
            engine->Frame(DT);
            ++frames;
        }
    }
    float LabelX() const { return label->GetTransform().GetPosition().x; }

    test::TestAssets assets;
    std::unique_ptr<platform::Engine> engine;
    ui::BossWarningAnimation* warning = nullptr;
    Image* glow = nullptr;
    CanvasGroup* label = nullptr;
    CanvasGroup* icon = nullptr;
    int frames = 0;
};

TEST_F(BossWarningAnimationTest, OneWarningFollowsItsTimeline) {
    // The scene data does not hide the parts, so it is the animation that has hidden them by now.
    EXPECT_TRUE(AllShown(false));
    const float startX = LabelX();
    warning->ShowAnimation();
    EXPECT_TRUE(AllShown(true));
    EXPECT_TRUE(warning->IsPlaying());
    // No frame has run since the call, so ShowAnimation itself must set this start value; the
    // scene gives the glow an alpha of 0.6.
    EXPECT_EQ(glow->GetAlpha(), 0.0f);
    EXPECT_EQ(glow->Tint.R, 1.0f); // the colour stays, only the alpha moves
    struct Probe {
        double At;
        float Glow, Label;
    };
    // The glow: dark 0.5 s, up 0.3 s, down 0.3 s, repeating; label and icon in over the first 0.3 s.
    const Probe probes[] = {{0.3, 0.0f, 1.0f}, {0.5, 0.0f, 1.0f}, {0.8, 1.0f, 1.0f}, {1.1, 0.0f, 1.0f},
                            {1.6, 0.0f, 1.0f}, {1.9, 1.0f, 1.0f}, {2.2, 0.0f, 1.0f}, {2.7, 0.0f, 1.0f},
                            {3.0, 1.0f, 1.0f}, {3.3, 0.0f, 1.0f}, {3.8, 0.0f, 1.0f}};
    for (const Probe& p : probes) {
        RunTo(p.At);
        EXPECT_NEAR(glow->GetAlpha(), p.Glow, 1e-4f) << "glow at " << p.At;
        EXPECT_NEAR(label->GetAlpha(), p.Label, 1e-4f) << "label at " << p.At;
        EXPECT_NEAR(icon->GetAlpha(), p.Label, 1e-4f) << "icon at " << p.At;
    }
    // The fourth cycle begins at 3.3 s and its rise at 3.8 s, so this is 4.0 s, 0.2 s into a rise
    // of 0.3 s. Out-quad gives 1 - (1/3)² = 8/9.
    RunTo(2.0 / 3.0 * 0.3 + 3.8); // two thirds into the fourth rise: out-quad of 2/3
    EXPECT_NEAR(glow->GetAlpha(), 8.0f / 9.0f, 1e-3f);
    EXPECT_NEAR(LabelX(), startX + 0.5f, 1e-3f); // the drift ends with the main sequence at 4 s
    const float cutAt = glow->GetAlpha();
    // Halfway through the closing fade, which runs from 4 s to 4.3 s: glow and label are dimmer
    // but not yet hidden.
    RunTo(4.15);
    EXPECT_TRUE(AllShown(true));
    EXPECT_LT(glow->GetAlpha(), cutAt);
    EXPECT_GT(glow->GetAlpha(), 0.0f);
    EXPECT_LT(label->GetAlpha(), 1.0f);
    // Frame 257 still shows everything and frame 258 hides it, which pins the end to a single
    // frame.
    RunTo(4.3 - DT);
    EXPECT_TRUE(AllShown(true));
    EXPECT_TRUE(warning->IsPlaying());
    RunTo(4.3);
    EXPECT_TRUE(AllShown(false));
    EXPECT_FALSE(warning->IsPlaying());
    // Hiding leaves the label where the drift ended. The next ShowAnimation puts it back; without
    // that each warning would begin 0.5 further along.
    EXPECT_NEAR(LabelX(), startX + 0.5f, 1e-3f);

    // The next warning starts from the recorded place.
    warning->ShowAnimation();
    EXPECT_FLOAT_EQ(LabelX(), startX);
    EXPECT_TRUE(AllShown(true));
}

TEST_F(BossWarningAnimationTest, CallsWhilePlayingAreDropped) {
    warning->ShowAnimation();
    RunTo(2.0);
    // A restart would show up either as a changed number of tweens or as a label alpha back at 0,
    // so both are checked right after the second call.
    const size_t running = Tweens(*engine).RunningCount();
    warning->ShowAnimation();
    EXPECT_EQ(Tweens(*engine).RunningCount(), running);
    EXPECT_NEAR(label->GetAlpha(), 1.0f, 1e-4f);
    // Still hidden at the end of the first warning, not 4.3 s after the second call.
    RunTo(4.3);
    EXPECT_TRUE(AllShown(false));
    RunTo(5.0);
    warning->ShowAnimation();
    EXPECT_TRUE(warning->IsPlaying());
    // Alpha 0 shows that this call was accepted and began a new fade-in, unlike the one at 2 s.
    EXPECT_EQ(label->GetAlpha(), 0.0f);
}

} // namespace
