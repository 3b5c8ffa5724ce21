/*
 * Builds collider objects from JSON templates and queries the physics world with the same sphere
 * cast after each change. A unit is moved, hidden, shown and removed, with a frame run after each
 * change so that the physics world takes it over before the next cast. A second test checks that
 * an unknown layer name is rejected when the template loads.
 */
#include <gtest/gtest.h>

#include <array>

#include "platform/world/Collider.h"
#include "platform/world/PhysicsSystem.h"
#include "support/TestAssets.h"

using namespace cellkeep::platform;

namespace {

TEST(Collider, FollowsItsTransformAfterFixedStepsAndMapsHitsBackToItsComponent) {
    cellkeep::test::TestAssets assets;
    assets.Write("settings.json", R"({"layers": ["Default", "Unit", "Tower"]})");
    assets.Write("templates/unit.json", R"({"name": "Unit", "components": [
        {"type": "CapsuleCollider", "Layer": "Unit", "Radius": 0.3, "Height": 1.2}]})");
    assets.Write("templates/tower.json", R"({"name": "Tower", "components": [
        {"type": "BoxCollider", "Layer": "Tower", "Size": [1, 1, 1]}]})");
    auto engine = assets.MakeEngine();
    Scene& scene = engine->GetScene();
    SceneObject& unit = scene.Create(engine->Assets().LoadTemplate("unit"), {0, 0, 5}, glm::quat(1, 0, 0, 0));
    scene.Create(engine->Assets().LoadTemplate("tower"), {0, 0, 3}, glm::quat(1, 0, 0, 0));
    // The tower at z = 3 stands in the path before the unit at z = 5, so without this mask the
    // cast would meet it too.
    const uint32_t unitMask = engine->Assets().LayerBits("Unit");

    std::array<SweepHit, 10> hits;
    // No frame has run yet, so a newly created collider must be found straight away.
    ASSERT_EQ(Physics(*engine).SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 10, hits, unitMask), 1);
    EXPECT_EQ(&Collider::FromHit(*engine, hits[0])->Object(), &unit) << "only the Unit layer";

    // Moved between steps: the world sees the move after the next fixed step.
    unit.GetTransform().SetPosition({20, 0, 5});
    engine->Frame(0.02);
    EXPECT_EQ(Physics(*engine).SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 10, hits, unitMask), 0);
    // Hidden objects are not seen; removed ones are gone.
    unit.SetShown(false);
    // Back in the path of the cast while hidden, so the zero below comes from hiding and not from
    // the position.
    unit.GetTransform().SetPosition({0, 0, 5});
    engine->Frame(0.02);
    EXPECT_EQ(Physics(*engine).SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 10, hits, unitMask), 0);
    unit.SetShown(true);
    engine->Frame(0.02);
    ASSERT_EQ(Physics(*engine).SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 10, hits, unitMask), 1);
    scene.Remove(unit);
    engine->Frame(0.02);
    // hits[0] still holds the hit from the cast before the removal. Looking it up must give null
    // rather than a pointer to the removed component.
    EXPECT_EQ(Collider::FromHit(*engine, hits[0]), nullptr);
    EXPECT_EQ(Physics(*engine).SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 10, hits, unitMask), 0);
}

TEST(Collider, UnknownLayerNameIsBadData) {
    cellkeep::test::TestAssets assets;
    assets.Write("settings.json", R"({"layers": ["Default"]})");
    assets.Write("templates/bad.json", R"({"components": [{"type": "SphereCollider", "Layer": "Ghost"}]})");
    auto engine = assets.MakeEngine();
    try {
        // The layer name is resolved during loading, so the error comes before any object is
        // created from the template. Reaching FAIL means nothing was thrown.
        engine->Assets().LoadTemplate("bad");
        FAIL() << "loaded";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("no layer named 'Ghost'"), std::string::npos) << e.what();
    }
}

} // namespace
