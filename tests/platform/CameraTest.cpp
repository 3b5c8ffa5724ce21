/*
 * Checks a camera's projection both ways, from world to viewport or screen and from a pixel back
 * to a world ray. The fixture points the camera straight down at the ground on a 1000 by 2000
 * screen, so the expected values follow from simple ratios.
 */
#include <gtest/gtest.h>

#include "platform/core/Math.h"
#include "platform/world/Camera.h"
#include "support/TestAssets.h"

using namespace cellkeep::platform;

namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = assets.MakeEngine();
        engine->SetScreenSize({1000, 2000});
        SceneObject& o = engine->GetScene().CreateObject("Camera");
        camera = &o.AddComponent<Camera>();
        camera->FieldOfView = 90.0f;
        // Looking straight down from 10 units up; screen up is world +Z.
        o.GetTransform().SetPosition({0, 10, 0});
        o.GetTransform().SetRotation(Euler(90, 0, 0));
    }
    cellkeep::test::TestAssets assets;
    std::unique_ptr<Engine> engine;
    Camera* camera = nullptr;
};

TEST_F(CameraTest, WorldPointsLandOnHandComputedViewportPoints) {
    struct Case {
        glm::vec3 World;
        glm::vec3 Viewport;
    };
    // Vertical half-angle 45° at distance 10: the screen's half height covers 10 units, its half
    // width 5 (aspect 0.5).
    const Case cases[] = {
        {{0, 0, 0}, {0.5f, 0.5f, 10}},        {{0, 0, 10}, {0.5f, 1.0f, 10}}, {{5, 0, 0}, {1.0f, 0.5f, 10}},
        {{-2.5f, 0, -5}, {0.25f, 0.25f, 10}}, {{0, 5, 5}, {0.5f, 1.0f, 5}},
    };
    // For (-2.5, 0, -5), x is 0.5 - 2.5 / 10 = 0.25 and y is 0.5 - 5 / 20 = 0.25. The point at
    // height 5 is only 5 units away, where the half height covers 5 units, so z = 5 already
    // reaches the top edge. The third viewport value is that distance.
    for (const auto& c : cases) {
        const glm::vec3 v = camera->WorldToViewportPoint(c.World);
        EXPECT_NEAR(v.x, c.Viewport.x, 1e-4);
        EXPECT_NEAR(v.y, c.Viewport.y, 1e-4);
        EXPECT_NEAR(v.z, c.Viewport.z, 1e-4);
    }
    EXPECT_EQ(Camera::MainOf(engine->GetScene()), camera);
}

TEST_F(CameraTest, ScreenRaysGoThroughTheirWorldPoints) {
    // Screen origin top-left: pixel (750, 500) is 3/4 across and 1/4 down.
    const Ray ray = camera->ScreenPointToRay({750, 500});
    // Solves Origin.y + t × Direction.y = 0 for the ground plane; the ray points down, so t is
    // positive.
    const float t = ray.Origin.y / -ray.Direction.y;
    const glm::vec3 ground = ray.Origin + ray.Direction * t;
    // Three quarters across is half of the 5-unit half width, 2.5; a quarter down is half of the
    // 10-unit half height, 5.
    EXPECT_NEAR(ground.x, 2.5f, 1e-4);
    EXPECT_NEAR(ground.z, 5.0f, 1e-4);
    const glm::vec2 back = camera->WorldToScreenPoint(ground);
    EXPECT_NEAR(back.x, 750, 1e-2);
    EXPECT_NEAR(back.y, 500, 1e-2);
}

} // namespace
