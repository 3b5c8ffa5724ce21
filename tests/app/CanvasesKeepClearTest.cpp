// Health bars in a crowd: world-space canvases marked KeepClear never cover each other on the screen;
// the nearer one stays, others are drawn as they come.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/Renderer.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/widgets/Canvas.h"
#include "support/TestAssets.h"

using namespace cellkeep;

TEST(CanvasesKeepClear, TheNearerOfTwoOverlappingBarsStaysAndTheOthersKeepTheirOrder) {
    test::TestAssets assets;
    // Bars one unit wide and a tenth tall; the view below divides x and y by z (clip w = z).
    auto bar = [](const char* name, float x, float z, bool keepClear) {
        return std::string(R"({"name": ")") + name + R"(", "position": [)" + std::to_string(x) + ", 0, " +
               std::to_string(z) +
               R"(], "scale": 0.01, "components": [{"type": "Canvas", "Mode": "WorldSpace",
               "WorldSize": [100, 10], "KeepClear": )" +
               (keepClear ? "true" : "false") + R"(}, {"type": "RectTransform", "SizeDelta": [100, 10]}]})";
    };
    assets.Write("scenes/bars.json",
                 R"({"objects": [)" + bar("Far", 0.3f, 4.0f, true) + "," + bar("Near", 0.0f, 2.0f, true) +
                     "," + bar("Aside", 1.5f, 2.0f, true) + "," + bar("Plain", 0.1f, 3.0f, false) + "," +
                     bar("Behind", 0.0f, -2.0f, true) + "]}");
    auto engine = assets.MakeEngine();
    ASSERT_FALSE(engine->LoadScene("bars").has_value()) << engine->LastLoadError();
    platform::Canvas::RefreshAll(engine->GetScene());
    std::vector<platform::Canvas*> canvases =
        platform::Canvas::InDrawOrder(engine->GetScene(), platform::CanvasMode::WorldSpace);
    ASSERT_EQ(canvases.size(), 5u);
    glm::mat4 viewProj(1.0f);
    viewProj[2][3] = 1.0f; // w = z
    viewProj[3][3] = 0.0f;
    app::Renderer::KeepCanvasesClear(canvases, viewProj);
    std::vector<std::string> names;
    for (platform::Canvas* c : canvases) {
        names.push_back(c->Object().Name());
    }
    // Far covers Near's rectangle (x in [-0.05, 0.2] against [-0.25, 0.25]) and goes; Aside is clear of
    // both; Plain does not take part; Behind the eye is not judged (the clip stage deals with it).
    EXPECT_EQ(names, (std::vector<std::string>{"Near", "Aside", "Plain", "Behind"}));
}
