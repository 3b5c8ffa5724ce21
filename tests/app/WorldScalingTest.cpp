/*
 * Checks how the renderer picks the whole number that divides a large screen when the world is
 * drawn, and how it tells software renderers by name. Both tests call static functions with tables
 * of inputs, so they need no window or engine.
 */
#include <gtest/gtest.h>

#include "app/Renderer.h"

using cellkeep::app::Renderer;

TEST(WorldScalingTest, LargeScreensDrawTheWorldAtAWholeFractionWithinTheBudgetAndSlack) {
    struct Case {
        glm::ivec2 Screen;
        int Divisor;
    };
    const long budget = Renderer::DEFAULT_WORLD_PIXEL_BUDGET; // 540 × 960
    const Case cases[] = {
        {{540, 960}, 1},                      // the default window: full size
        {{1280, 720}, 1},                     // under 1.5 × the budget's size each way: filtered, not whole
        {{1080, 1920}, 2},                    // exactly the budget at half size
        {{1080, 2340}, 2},                    // 540 × 1170: 22 % over the budget, within the slack
        {{1920, 1080}, 2}, {{1440, 3200}, 3}, // 480 × 1067
        {{3840, 2160}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Screen.x) + "x" + std::to_string(c.Screen.y));
        const int n = Renderer::WorldDivisor(c.Screen, budget);
        EXPECT_EQ(n, c.Divisor);
        // Divisor 1 is exempt from the limit: 1280 × 720 has 921600 pixels, well over the budget
        // of 518400, and still stays at full size.
        if (n > 1) {
            // Adding n - 1 rounds the division up: 1440 × 3200 over 3 gives 480 × 1067, or 512160
            // pixels.
            const double part = double((c.Screen.x + n - 1) / n) * double((c.Screen.y + n - 1) / n);
            EXPECT_LE(part, double(budget) * Renderer::WORLD_BUDGET_SLACK);
        }
    }
    EXPECT_EQ(Renderer::WorldDivisor({3840, 2160}, LONG_MAX), 1) << "no budget: full size";
}

TEST(WorldScalingTest, SoftwareRenderersAreToldFromGraphicsProcessorsByName) {
    // Driver details may follow the name, so it has to be recognised inside a longer string.
    for (const char* software : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Google SwiftShader",
                                 "Microsoft Basic Render Driver Software"}) {
        EXPECT_TRUE(Renderer::IsSoftwareRenderer(software)) << software;
    }
    for (const char* gpu :
         {"Mali-G78", "Adreno (TM) 650", "AMD Radeon RX 6600 (radeonsi, navi23)", "WebKit WebGL", ""}) {
        EXPECT_FALSE(Renderer::IsSoftwareRenderer(gpu)) << gpu;
    }
}
