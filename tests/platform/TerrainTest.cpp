/*
 * Builds one small ground from inline scene data and checks what the terrain component makes of
 * it: heights, mesh, liquid surface, contact shadows and rebuild key. Load writes the scene,
 * creates an engine over it, runs one frame and hands back the component together with the objects
 * that keep it alive. The tests then call the component directly and use Nearest to pick out the
 * vertex at a given spot. Positions are in the ground's own space, so the ground's offset of -0.5
 * does not appear in the expected numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/core/Engine.h"
#include "platform/graphics/Terrain.h"
#include "support/TestAssets.h"

using namespace cellkeep::platform;
using cellkeep::test::TestAssets;

namespace {

// A ground of 20 × 20 units: a clearing over x, z in [-2, 2], hills and a slope down to a liquid at
// -1, one child on dry ground beside the clearing and one far out where the ground is under the liquid.
const char* SCENE = R"({"objects": [{"name": "Ground", "position": [0, -0.5, 0], "components": [
    {"type": "Terrain", "Size": 20, "Step": 0.5, "Clearing": [-2, -2, 2, 2], "ClearingColor": "#808080",
     "ClearingBlend": 1, "Color": "#40a040", "ColorAlt": "#308030", "Hills": 0.4, "HillSize": 3,
     "Slope": -0.25, "LiquidLevel": -1, "LiquidColor": "#ff6000", "LiquidColorAlt": "#ffa000",
     "LiquidGlow": 0.9, "ContactShadow": 0.5, "Seed": 3}],
  "children": [
    {"name": "Dry", "position": [3, 0.25, 0], "components": [{"type": "MeshRenderer", "Scale": [1, 1, 1]}]},
    {"name": "Drowned", "position": [9.5, 0, 9.5], "components": [{"type": "MeshRenderer"}]}]}]})";

// Holds what a test needs alive. The engine is declared after the assets and so is destroyed
// before them; the terrain pointer is borrowed from the engine's scene and is valid only as long
// as this struct.
struct Loaded {
    TestAssets assets;
    std::unique_ptr<Engine> engine;
    Terrain* terrain = nullptr;
};

std::unique_ptr<Loaded> Load() {
    auto l = std::make_unique<Loaded>();
    l->assets.Write("scenes/t.json", SCENE);
    l->engine = l->assets.MakeEngine();
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and so needs a function
    // returning void.
    EXPECT_FALSE(l->engine->LoadScene("t").has_value()) << l->engine->LastLoadError();
    l->engine->Frame(0.02f);
    l->terrain = l->engine->GetScene().Find("Ground")->GetComponent<Terrain>();
    return l;
}

// Compares x and z only, so height plays no part. The mesh must not be empty, and on a tie the
// earlier vertex wins. The result points into the mesh passed in.
const TerrainVertex& Nearest(const TerrainMesh& mesh, glm::vec2 at) {
    const TerrainVertex* best = &mesh.Vertices.front();
    for (const TerrainVertex& v : mesh.Vertices) {
        if (glm::distance(glm::vec2(v.Position.x, v.Position.z), at) <
            glm::distance(glm::vec2(best->Position.x, best->Position.z), at)) {
            best = &v;
        }
    }
    return *best;
}

} // namespace

TEST(TerrainTest, ChildrenStandOnTheGroundAndThoseUnderTheLiquidAreHidden) {
    auto l = Load();
    ASSERT_NE(l->terrain, nullptr);
    SceneObject* dry = l->engine->GetScene().Find("Ground/Dry");
    SceneObject* drowned = l->engine->GetScene().Find("Ground/Drowned");
    // Guards the fixture: if other hill settings lifted this corner above -1, the hidden child
    // below would prove nothing.
    ASSERT_LT(l->terrain->Height({9.5f, 9.5f}), -1.0f) << "the fixture's far corner should be flooded";
    EXPECT_FALSE(drowned->IsShown());
    EXPECT_TRUE(dry->IsShown());
    // Its own height above the ground is kept.
    EXPECT_NEAR(dry->GetTransform().GetLocalPosition().y, 0.25f + l->terrain->Height({3.0f, 0.0f}), 1e-5f);
    EXPECT_FLOAT_EQ(l->terrain->Height({1.5f, -1.9f}), 0.0f) << "the clearing is level";
}

TEST(TerrainTest, TheMeshFacesUpIsLevelAndPlainInTheClearingAndGlowsUnderTheLiquid) {
    auto l = Load();
    const TerrainMesh mesh = l->terrain->Build({});
    // 20 units at a step of 0.5 give 40 cells a side, hence 41 vertices a side, and two triangles
    // (6 indices) per cell.
    ASSERT_EQ(mesh.Vertices.size(), 41u * 41u);
    ASSERT_EQ(mesh.Indices.size(), 40u * 40u * 6u);
    for (size_t i = 0; i < mesh.Indices.size(); i += 3) {
        const glm::vec3 a = mesh.Vertices[mesh.Indices[i]].Position,
                        b = mesh.Vertices[mesh.Indices[i + 1]].Position,
                        c = mesh.Vertices[mesh.Indices[i + 2]].Position;
        // The upward part of the cross product is positive only for a triangle wound to face up;
        // one with no area fails too.
        ASSERT_GT(glm::cross(b - a, c - a).y, 0.0f) << "triangle " << i / 3 << " faces down";
    }
    for (const TerrainVertex& v : mesh.Vertices) {
        ASSERT_GT(v.Normal.y, 0.0f);
        ASSERT_NEAR(glm::length(v.Normal), 1.0f, 1e-4f);
    }
    const TerrainVertex& centre = Nearest(mesh, {0.0f, 0.0f});
    EXPECT_FLOAT_EQ(centre.Position.y, 0.0f);
    // The clearing's #808080 is 128 / 255, about 0.502 per channel.
    EXPECT_NEAR(centre.Color.r, 0.5f, 0.05f);
    EXPECT_NEAR(centre.Color.g, 0.5f, 0.05f);
    EXPECT_FLOAT_EQ(centre.Color.a, 0.0f) << "dry ground does not glow";
    const TerrainVertex& bed = Nearest(mesh, {10.0f, 10.0f});
    EXPECT_LT(bed.Position.y, -1.0f) << "the bed lies under the liquid's surface";
    EXPECT_GT(bed.Color.a, 0.6f);
    // Both liquid colours have full red and no blue, while both ground colours have red equal to
    // blue, so this gap cannot come from ground paint.
    EXPECT_GT(bed.Color.r, bed.Color.b + 0.5f) << "painted in the liquid's colours";

    // The liquid's surface: flat at its level, over the flooded cells only (none near the clearing).
    const TerrainMesh surface = l->terrain->BuildSurface();
    ASSERT_FALSE(surface.Vertices.empty());
    // Four vertices belong to one flooded cell, so a quarter of the count is the number of cells,
    // out of 1600.
    EXPECT_LT(surface.Vertices.size() / 4, 40u * 40u) << "dry cells have no surface";
    EXPECT_EQ(surface.Indices.size() * 4, surface.Vertices.size() * 6) << "a quad per flooded cell";
    for (const TerrainVertex& v : surface.Vertices) {
        ASSERT_FLOAT_EQ(v.Position.y, -1.0f);
        // The larger of the two distances measures from a square, not a circle: the clearing ends
        // at 2, so this keeps half a unit clear around it.
        ASSERT_GT(std::max(std::abs(v.Position.x), std::abs(v.Position.z)), 2.5f)
            << "a surface over the clearing";
    }
}

TEST(TerrainTest, TheGroundDarkensUnderItsChildrenAndItsKeyFollowsThem) {
    auto l = Load();
    const auto spots = l->terrain->ChildSpots();
    ASSERT_EQ(spots.size(), 1u) << "the hidden child casts nothing";
    EXPECT_NEAR(spots[0].x, 3.0f, 1e-5f);
    // The third component is a radius, not a position: the child's scale of 1 gives 0.5.
    EXPECT_NEAR(spots[0].z, 0.5f, 1e-5f) << "half its shape's width";
    // The mesh is a temporary that dies at the end of this statement, so the number is copied out;
    // keeping Nearest's reference would leave it dangling.
    const float lit = Nearest(l->terrain->Build({}), {3.0f, 0.0f}).Color.g;
    const float shaded = Nearest(l->terrain->Build(spots), {3.0f, 0.0f}).Color.g;
    EXPECT_LT(shaded, lit * 0.7f);
    // This spot lies about 10.8 units from the child at (3, 0), far outside a shadow of radius
    // 0.5.
    EXPECT_NEAR(Nearest(l->terrain->Build(spots), {-6.0f, 6.0f}).Color.g,
                Nearest(l->terrain->Build({}), {-6.0f, 6.0f}).Color.g, 1e-6f)
        << "ground away from the child is untouched";
    const uint64_t key = l->terrain->Key();
    EXPECT_EQ(l->terrain->Key(), key);
    // No frame runs between the move and the next call, so the key has to be worked out from the
    // children's current positions.
    l->engine->GetScene().Find("Ground/Dry")->GetTransform().SetLocalPosition({4, 0, 1});
    EXPECT_NE(l->terrain->Key(), key);
}
