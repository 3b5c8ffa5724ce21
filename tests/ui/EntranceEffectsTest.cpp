// GroupFadeAnimation, ImageFadeAnimation and ScaleAnimation: each plays when its object is shown.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/DataError.h"
#include "platform/widgets/CanvasGroup.h"
#include "platform/widgets/Image.h"
#include "support/TestAssets.h"

using namespace cellkeep;

namespace {

constexpr double DT = 1.0 / 60.0;
// Out-quad halfway.
constexpr float HALF = 0.75f;

// The scene holds five hidden objects, so a test decides with SetShown when each effect begins.
// Their own values (alpha 0.5, scale 2) differ from both 0 and the end value, which tells a start
// from zero apart from a start at the current value.
class EntranceEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets.Write("scenes/Effects_scene.json", R"({"objects": [
            {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
                {"name": "Group", "shown": false, "components": [{"type": "RectTransform"},
                    {"type": "CanvasGroup", "Alpha": 0.5},
                    {"type": "GroupFadeAnimation", "group": {"object": "Canvas/Group"}, "duration": 1,
                     "endValue": 1, "isFromZero": false}]},
                {"name": "GroupFromZero", "shown": false, "components": [{"type": "RectTransform"},
                    {"type": "CanvasGroup", "Alpha": 0.5},
                    {"type": "GroupFadeAnimation", "group": {"object": "Canvas/GroupFromZero"}, "duration": 1,
                     "endValue": 1, "isFromZero": true}]},
                {"name": "Picture", "shown": false, "components": [{"type": "RectTransform"},
                    {"type": "Image", "Color": [0.2, 0.4, 0.6, 0.9]},
                    {"type": "ImageFadeAnimation", "image": {"object": "Canvas/Picture"}, "duration": 1,
                     "endValue": 0.8}]},
                {"name": "Grow", "shown": false, "scale": 2, "components": [{"type": "RectTransform"},
                    {"type": "ScaleAnimation", "duration": 1, "ease": "Linear", "isFromZero": false}]},
                {"name": "Pop", "shown": false, "scale": 2, "components": [{"type": "RectTransform"},
                    {"type": "ScaleAnimation", "duration": 1, "ease": "OutQuad", "isFromZero": true}]}]}]})");
        engine = assets.MakeEngine();
        auto error = engine->LoadScene("Effects_scene");
        ASSERT_FALSE(error) << *error;
        engine->Frame(DT);
    }
    // The result of Find is dereferenced unchecked, so the name has to be a direct child of Canvas
    // in the loaded scene.
    platform::SceneObject& Object(const std::string& name) {
        return *engine->GetScene().Find("Canvas/" + name);
    }

    // Declared before the engine and therefore destroyed after it, so the folder exists for as
    // long as the engine does.
    test::TestAssets assets;
    std::unique_ptr<platform::Engine> engine;
};

TEST_F(EntranceEffectsTest, EachEffectPlaysFromItsStartWhenShown) {
    for (const char* name : {"Group", "GroupFromZero", "Picture", "Grow", "Pop"}) {
        Object(name).SetShown(true);
    }
    auto alpha = [&](const char* name) { return Object(name).GetComponent<platform::CanvasGroup>()->Alpha; };
    auto* picture = Object("Picture").GetComponent<platform::Image>();
    // No frame has run since SetShown, so the start values must be in place at once; otherwise the
    // object could be drawn with its old alpha or scale first.
    EXPECT_FLOAT_EQ(alpha("GroupFromZero"), 0.0f);
    EXPECT_FLOAT_EQ(picture->GetAlpha(), 0.0f); // from 0 whatever the data said
    EXPECT_FLOAT_EQ(picture->Tint.B, 0.6f);
    EXPECT_FLOAT_EQ(Object("Pop").GetTransform().GetLocalScale().x, 0.0f);
    test::RunFor(*engine, 0.5);
    // Without isFromZero the fade starts at the group's own 0.5: halfway it stands at 0.5 + 0.5 ×
    // 0.75 = 0.875, while the group from zero is at 0.75.
    EXPECT_NEAR(alpha("Group"), 0.5f + 0.5f * HALF, 1e-4f);
    EXPECT_NEAR(alpha("GroupFromZero"), HALF, 1e-4f);
    EXPECT_NEAR(picture->GetAlpha(), 0.8f * HALF, 1e-4f);
    // Linear from 2 to 1 gives 1.5 halfway; out-quad would already be at 1.25, so this also shows
    // that the ease in the data is used.
    EXPECT_NEAR(Object("Grow").GetTransform().GetLocalScale().x, 1.5f, 1e-4f); // shrinks toward 1
    EXPECT_NEAR(Object("Pop").GetTransform().GetLocalScale().y, HALF, 1e-4f);
    test::RunFor(*engine, 0.5);
    EXPECT_NEAR(alpha("Group"), 1.0f, 1e-4f);
    EXPECT_NEAR(picture->GetAlpha(), 0.8f, 1e-4f);
    EXPECT_NEAR(Object("Grow").GetTransform().GetLocalScale().z, 1.0f, 1e-4f);
}

TEST_F(EntranceEffectsTest, EveryShowingPlaysAgain) {
    platform::SceneObject& pop = Object("Pop");
    pop.SetShown(true);
    test::RunFor(*engine, 1.0);
    // Hidden and shown again with no frame between, so the replay has to come from the showing
    // itself and not from a later update.
    pop.SetShown(false);
    pop.SetShown(true);
    EXPECT_FLOAT_EQ(pop.GetTransform().GetLocalScale().x, 0.0f);
    test::RunFor(*engine, 1.0);
    // The growth ends at scale 1, not at the 2 that the scene gives the object.
    EXPECT_NEAR(pop.GetTransform().GetLocalScale().x, 1.0f, 1e-4f);
}

TEST_F(EntranceEffectsTest, UnknownEaseIsReportedWithItsPlace) {
    // Written after the engine was made, which works because the file is looked up when the scene
    // is loaded.
    assets.Write("scenes/BadEase_scene.json", R"({"objects": [{"name": "X", "components": [
        {"type": "ScaleAnimation", "duration": 1, "ease": "Wobbly"}]}]})");
    auto error = engine->LoadScene("BadEase_scene");
    // LoadScene returns an empty optional on success. The test must stop here in that case, since
    // the checks below dereference the error.
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("Wobbly"), std::string::npos) << *error;
    // The scene file does not contain "OutBack", so the message must offer known ease names
    // besides quoting the wrong one.
    EXPECT_NE(error->find("OutBack"), std::string::npos) << *error;
    EXPECT_NE(error->find("BadEase_scene"), std::string::npos) << *error;
    EXPECT_EQ(engine->SceneName(), "Effects_scene"); // the running scene stays
}

} // namespace
