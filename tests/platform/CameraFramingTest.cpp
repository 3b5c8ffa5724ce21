/*
 * Loads a scene with one framed camera, resizes the screen, runs a frame and measures where the
 * framed box's corners land in the viewport. A frame follows each new size before anything is
 * read, since the checks look at the camera as that frame left it. The first test uses one box
 * with its margins; the second adds another box, margins and field of view that take over on wider
 * screens. Both end on a narrow screen, which must give the scene's own position again.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/world/Camera.h"
#include "platform/world/CameraFraming.h"
#include "support/TestAssets.h"

using namespace cellkeep::platform;
using cellkeep::test::TestAssets;

namespace {

// The game's camera: up and behind a board of 9 × 18 units, looking down at it.
const char* SCENE = R"({"objects": [{"name": "Camera", "position": [0, 17.5, -12.5], "rotation": [58, 0, 0],
  "components": [{"type": "Camera", "FieldOfView": 60},
    {"type": "CameraFraming", "Centre": [0, 0.5, 0], "Size": [9, 1, 18], "FromAspect": 0.9,
     "Margin": [0.05, 0.1, 0.2]}]}]})";

// The box's picture on the screen, in viewport units (0..1 from the bottom left).
struct Extent {
    // Lo starts above and Hi below any coordinate expected here, so the first corner replaces
    // both.
    glm::vec2 Lo{1e9f}, Hi{-1e9f};
};

// Projects the box's corners and keeps the smallest and largest x and y. The corners are enough
// while the whole box is in front of the camera: perspective keeps straight edges straight, so no
// inner point can land outside them.
Extent Picture(const Camera& camera, glm::vec3 centre, glm::vec3 size) {
    Extent e;
    for (int corner = 0; corner < 8; ++corner) {
        // Each bit of corner picks a side on one axis. Corner 5 (binary 101) of the scene's box
        // gives (1, -1, 1), so p = (0, 0.5, 0) + (4.5, -0.5, 9) = (4.5, 0, 9).
        const glm::vec3 p =
            centre + 0.5f * size * glm::vec3(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
        const glm::vec2 v(camera.WorldToViewportPoint(p));
        e.Lo = glm::min(e.Lo, v);
        e.Hi = glm::max(e.Hi, v);
    }
    return e;
}

} // namespace

TEST(CameraFramingTest, OnWideScreensTheBoxFillsTheHeightBetweenTheMarginsAndNarrowOnesKeepTheScenesCamera) {
    TestAssets assets;
    assets.Write("scenes/c.json", SCENE);
    auto engine = assets.MakeEngine();
    // 540 / 960 = 0.5625 is under FromAspect 0.9, so the first frame must leave the scene's
    // position alone.
    engine->SetScreenSize({540, 960});
    ASSERT_FALSE(engine->LoadScene("c").has_value()) << engine->LastLoadError();
    engine->Frame(0.02f);
    SceneObject& object = *engine->GetScene().Find("Camera");
    const Camera& camera = *object.GetComponent<Camera>();
    const glm::quat rotation = object.GetTransform().GetRotation();
    EXPECT_EQ(object.GetTransform().GetPosition(), glm::vec3(0, 17.5f, -12.5f));

    for (const glm::ivec2 screen :
         {glm::ivec2(1920, 1080), glm::ivec2(1280, 720), glm::ivec2(2400, 1080), glm::ivec2(1024, 1000)}) {
        SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
        engine->SetScreenSize(screen);
        engine->Frame(0.02f);
        const Extent e = Picture(camera, {0, 0.5f, 0}, {9, 1, 18});
        // Inside the window left by the margins, touching it at the top and bottom or at the sides.
        EXPECT_GE(e.Lo.x, 0.05f - 1e-3f);
        EXPECT_LE(e.Hi.x, 0.95f + 1e-3f);
        // Margin holds the sides, the bottom and the top: the window is 0.05 to 1 - 0.05 = 0.95
        // across and 0.1 to 1 - 0.2 = 0.8 up.
        EXPECT_GE(e.Lo.y, 0.1f - 1e-3f);
        EXPECT_LE(e.Hi.y, 0.8f + 1e-3f);
        // Two opposite edges must touch together, so a box shown too small fails even when it
        // rests on one edge.
        const bool fillsHeight = e.Lo.y < 0.1f + 2e-3f && e.Hi.y > 0.8f - 2e-3f;
        const bool fillsWidth = e.Lo.x < 0.05f + 2e-3f && e.Hi.x > 0.95f - 2e-3f;
        EXPECT_TRUE(fillsHeight || fillsWidth)
            << "spans " << e.Lo.y << ".." << e.Hi.y << " high, " << e.Lo.x << ".." << e.Hi.x << " wide";
        EXPECT_NEAR(0.5f * (e.Lo.x + e.Hi.x), 0.5f, 2e-3f) << "centred across";
        EXPECT_EQ(object.GetTransform().GetRotation(), rotation) << "only the position changes";
    }
    // A 1920 × 1080 screen is limited by its height.
    engine->SetScreenSize({1920, 1080});
    engine->Frame(0.02f);
    const Extent wide = Picture(camera, {0, 0.5f, 0}, {9, 1, 18});
    // The loop accepts either pair of edges; here the height itself must be 0.8 - 0.1 = 0.7.
    EXPECT_NEAR(wide.Hi.y - wide.Lo.y, 0.7f, 2e-3f);

    engine->SetScreenSize({540, 960});
    engine->Frame(0.02f);
    EXPECT_EQ(object.GetTransform().GetPosition(), glm::vec3(0, 17.5f, -12.5f))
        << "back where the scene put it";
}

TEST(CameraFramingTest,
     FromTheWideAspectTheWideBoxFillsTheHeightWithItsFieldOfViewAndNarrowerGivesTheOwnBack) {
    TestAssets assets;
    assets.Write("scenes/c.json", R"({"objects": [{"name": "Camera", "position": [0, 17.5, -12.5],
      "rotation": [58, 0, 0], "components": [{"type": "Camera", "FieldOfView": 60},
        {"type": "CameraFraming", "Centre": [0, 0.5, 0], "Size": [9, 1, 18], "FromAspect": 0.9,
         "Margin": [0.05, 0.1, 0.2], "WideFromAspect": 1.3, "WideCentre": [0, 0.5, -0.5],
         "WideSize": [9, 1, 16], "WideMargin": [0, 0.02, 0.03], "WideFieldOfView": 35}]}]})");
    auto engine = assets.MakeEngine();
    engine->SetScreenSize({540, 960});
    ASSERT_FALSE(engine->LoadScene("c").has_value()) << engine->LastLoadError();
    engine->Frame(0.02f);
    SceneObject& object = *engine->GetScene().Find("Camera");
    const Camera& camera = *object.GetComponent<Camera>();
    struct Case {
        glm::ivec2 Screen;
        bool Wide;
    };
    // 1.29 and 1.3 wide: either side of the switch.
    for (const Case c : {Case{{1290, 1000}, false}, Case{{1300, 1000}, true}, Case{{2340, 1080}, true},
                         Case{{1280, 1024}, false}, Case{{540, 960}, false}}) {
        // The list goes back below 1.3 after the wide screens (1280 / 1024 = 1.25), so leaving the
        // wide framing is checked as well as entering it.
        SCOPED_TRACE(std::to_string(c.Screen.x) + "x" + std::to_string(c.Screen.y));
        engine->SetScreenSize(c.Screen);
        engine->Frame(0.02f);
        EXPECT_EQ(camera.FieldOfView, c.Wide ? 35.0f : 60.0f);
        // Stands for the aspect under 0.9: 540 x 960 is the one case here taller than wide, and no
        // box is fitted to it.
        if (c.Screen.x < c.Screen.y) {
            EXPECT_EQ(object.GetTransform().GetPosition(), glm::vec3(0, 17.5f, -12.5f));
            continue;
        }
        const Extent e = c.Wide ? Picture(camera, {0, 0.5f, -0.5f}, {9, 1, 16})
                                : Picture(camera, {0, 0.5f, 0}, {9, 1, 18});
        // The window's bottom and top from the margins in use: 1 - 0.03 = 0.97 for the wide set, 1
        // - 0.2 = 0.8 for the other.
        const glm::vec2 bottomTop = c.Wide ? glm::vec2(0.02f, 0.97f) : glm::vec2(0.1f, 0.8f);
        EXPECT_NEAR(e.Lo.y, bottomTop.x, 2e-3f);
        EXPECT_NEAR(e.Hi.y, bottomTop.y, 2e-3f);
        EXPECT_NEAR(0.5f * (e.Lo.x + e.Hi.x), 0.5f, 2e-3f) << "centred across";
    }
}
