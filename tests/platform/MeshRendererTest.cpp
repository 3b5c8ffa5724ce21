#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/core/Engine.h"
#include "platform/graphics/MeshRenderer.h"
#include "support/TestAssets.h"

using namespace cellkeep::platform;
using cellkeep::test::TestAssets;

TEST(MeshRendererTest, FieldsLoadFromDataAndPlaceTheShapeUnderItsObject) {
    TestAssets assets;
    assets.Write("scenes/m.json", R"({"objects": [
      {"name": "Base", "position": [10, 0, 0], "rotation": [0, 90, 0], "scale": 2, "children": [
        {"name": "Tower", "components": [{"type": "MeshRenderer", "Mesh": "Cylinder", "Color": "#ff0000",
          "Offset": [0, 0.5, 0], "Scale": [0.5, 1, 0.5], "CastShadow": false, "Glyph": "circle",
          "GlyphSize": 0.4, "Emission": 0.25}]}]}]})");
    auto engine = assets.MakeEngine();
    // LoadScene returns an optional error, so an empty result means success.
    ASSERT_FALSE(engine->LoadScene("m").has_value()) << engine->LastLoadError();
    auto* mesh = engine->GetScene().Find("Base/Tower")->GetComponent<MeshRenderer>();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Mesh, MeshKind::Cylinder);
    // The "Color" key fills Tint, and six hex digits leave alpha at 1.
    EXPECT_EQ(mesh->Tint, (Color{1, 0, 0, 1}));
    EXPECT_FALSE(mesh->CastShadow);
    EXPECT_EQ(mesh->Glyph.Value, "circle");
    EXPECT_FLOAT_EQ(mesh->Emission, 0.25f);
    // Top of the shape: offset 0.5 + half the height 1 = 1 local unit, times the parent's scale 2.
    const glm::vec3 top = mesh->WorldTop();
    // The offset lies along Y, the axis of the parent's turn, so the top stays straight above the
    // base at x = 10.
    EXPECT_NEAR(top.x, 10.0f, 1e-4f);
    EXPECT_NEAR(top.y, 2.0f, 1e-4f);
    EXPECT_NEAR(top.z, 0.0f, 1e-4f);
    // The shape's X axis: scale 0.5 × 2, turned by the parent's 90° about Y onto the world's -Z or +Z.
    const glm::mat4 m = mesh->WorldMatrix();
    // glm matrices are stored by column, so m[0] is the shape's X axis in world space. Its length
    // is the combined scale of 1, and after the quarter turn all of it lies along Z.
    EXPECT_NEAR(glm::length(glm::vec3(m[0])), 1.0f, 1e-4f);
    EXPECT_NEAR(std::abs(m[0].z), 1.0f, 1e-4f);
}

TEST(MeshRendererTest, AGlyphStandsOverTheTopOrAtItsOffsetInTheObjectsFrame) {
    TestAssets assets;
    // A plinth (top at 0.2) under a base turned 90 degrees about Y and scaled 2: one glyph over the top,
    // one as a badge at the plinth's front right corner, with a backing.
    assets.Write("scenes/m.json", R"({"objects": [
      {"name": "Base", "position": [10, 0, 0], "rotation": [0, 90, 0], "scale": 2, "components": [
        {"type": "MeshRenderer", "Mesh": "Box", "Offset": [0, 0.1, 0], "Scale": [0.9, 0.2, 0.9],
         "Glyph": "circle", "GlyphSize": 0.5},
        {"type": "MeshRenderer", "Mesh": "Box", "Offset": [0, 0.1, 0], "Scale": [0.9, 0.2, 0.9],
         "Glyph": "circle", "GlyphSize": 0.3, "GlyphOffset": [0.5, 0.1, -0.5], "GlyphBacking": "#1d2740e6"}]}]})");
    auto engine = assets.MakeEngine();
    ASSERT_FALSE(engine->LoadScene("m").has_value()) << engine->LastLoadError();
    const auto& components = engine->GetScene().Find("Base")->Components();
    const auto* over = static_cast<const MeshRenderer*>(components[0].get());
    const auto* badge = static_cast<const MeshRenderer*>(components[1].get());
    const glm::vec3 up = glm::normalize(glm::vec3(0.0f, 0.6f, 0.8f));
    const glm::vec3 top(10.0f, 0.4f, 0.0f); // the plinth's top, 0.2 local units up, times 2
    const glm::vec3 lifted = over->WorldGlyphCentre(up);
    EXPECT_NEAR(glm::distance(lifted, top + up * 0.3f), 0.0f, 1e-4f); // 0.6 of its height along up
    EXPECT_EQ(over->GlyphBacking.A, 0.0f);
    // (0.5, 0.1, -0.5) in the base's frame: scaled by 2, local +X onto world -Z, local -Z onto world -X.
    EXPECT_NEAR(glm::distance(badge->WorldGlyphCentre(up), top + glm::vec3(-1.0f, 0.2f, -1.0f)), 0.0f, 1e-4f);
    EXPECT_NEAR(badge->GlyphBacking.A, 0xe6 / 255.0f, 1e-6f);
    EXPECT_NEAR(badge->GlyphBacking.B, 0x40 / 255.0f, 1e-6f);
}

TEST(MeshRendererTest, BadDataIsReportedWithThePathAndTheChoices) {
    struct Case {
        std::string Fields;
        std::string Message;
    };
    const std::vector<Case> cases = {
        {R"("Mesh": "Teapot")", "one of Box, Cylinder, Sphere"},
        {R"("Glyph": "no_such_sprite")", "no_such_sprite"},
        {R"("Scale": [1, 2])", "Scale"},
    };
    for (const Case& c : cases) {
        // Each case gets its own assets and engine, so no scene or error carries over.
        TestAssets assets;
        assets.Write("scenes/m.json",
                     R"({"objects": [{"name": "A", "components": [{"type": "MeshRenderer", )" + c.Fields +
                         "}]}]}");
        auto engine = assets.MakeEngine();
        auto error = engine->LoadScene("m");
        ASSERT_TRUE(error.has_value()) << c.Fields;
        EXPECT_NE(error->find(c.Message), std::string::npos) << *error;
        EXPECT_NE(error->find("m.json"), std::string::npos) << *error;
    }
}
