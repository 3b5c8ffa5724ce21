/*
 * Pins down the defaults of DisplaySettings, the ranges its values are kept in and the frame limit
 * that follows from them.
 */
#include <gtest/gtest.h>

#include "platform/services/DisplaySettings.h"

using cellkeep::platform::DisplaySettings;

TEST(DisplaySettings, DefaultsBeforeAnyoneSetsThem) {
    const DisplaySettings settings;
    EXPECT_EQ(settings.RefreshRate(), 60);
    EXPECT_EQ(settings.VSyncCount(), 1);
    EXPECT_EQ(settings.TargetFrameRate(), 0);
#ifdef NDEBUG
    // The expected answer follows this file's own NDEBUG, so the test and the platform code must
    // be built with the same setting.
    EXPECT_FALSE(DisplaySettings::IsDebugBuild());
#else
    EXPECT_TRUE(DisplaySettings::IsDebugBuild());
#endif
}

TEST(DisplaySettings, ValuesAreKeptInRange) {
    DisplaySettings settings;
    struct Case {
        int refreshSet, refreshRead, vSyncSet, vSyncRead;
    };
    // A refresh rate of 0 or -5 reads as 60, even straight after 120; the sync count is clamped,
    // -1 to 0 and 9 to 4.
    const Case cases[] = {{70, 70, 1, 1}, {120, 120, 0, 0}, {0, 60, -1, 0}, {-5, 60, 9, 4}, {144, 144, 2, 2}};
    for (const Case& c : cases) {
        settings.SetRefreshRate(c.refreshSet);
        settings.SetVSyncCount(c.vSyncSet);
        EXPECT_EQ(settings.RefreshRate(), c.refreshRead);
        EXPECT_EQ(settings.VSyncCount(), c.vSyncRead);
    }
}

TEST(DisplaySettings, FrameLimitOnlyWithoutVerticalSync) {
    struct Case {
        int targetFrameRate;
        int vSyncCount;
        double expected;
    };
    // The same rate of 60 gives 1/60 s at sync count 0 but 0.0, no limit, at 1.
    const Case cases[] = {{60, 0, 1.0 / 60.0}, {60, 1, 0.0}, {30, 0, 1.0 / 30.0}, {0, 0, 0.0}, {-1, 0, 0.0}};
    for (const Case& c : cases) {
        DisplaySettings settings;
        settings.SetTargetFrameRate(c.targetFrameRate);
        settings.SetVSyncCount(c.vSyncCount);
        EXPECT_DOUBLE_EQ(settings.FrameLimitSeconds(), c.expected)
            << c.targetFrameRate << " " << c.vSyncCount;
    }
}
