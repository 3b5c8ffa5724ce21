#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/HapticSchedule.h"
#include "platform/services/NullHaptics.h"
#include "platform/services/RecordingHaptics.h"
#include "platform/services/SdlHaptics.h"

namespace {

using namespace cellkeep::platform;

// The double tap of a won level: off 0, on 50, off 50, on 50.
const std::vector<int> DOUBLE_TAP = {0, 50, 50, 50};

// Pulse times are sums of seconds and milliseconds: compare them to within a nanosecond.
void ExpectPulses(const std::vector<HapticPulse>& actual, const std::vector<HapticPulse>& expected,
                  const char* what = "") {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].StartSeconds, expected[i].StartSeconds, 1e-9) << what << " pulse " << i;
        EXPECT_EQ(actual[i].DurationMs, expected[i].DurationMs) << what << " pulse " << i;
    }
}

} // namespace

TEST(HapticSchedule, HandsOutPulsesAsTimeReachesThem) {
    HapticSchedule schedule;
    schedule.Start(DOUBLE_TAP, 10.0);
    struct Step {
        double now;
        std::vector<HapticPulse> expected;
    };
    const Step steps[] = {
        {10.0, {{10.0, 50}}}, // the zero "off" lets the first tap start at once
        {10.0, {}},           // each pulse only once
        {10.0999, {}},        // just before the second tap
        {10.1, {{10.1, 50}}}, // at it
        {10.2, {}},           // after it: nothing more, no repeat
        {20.0, {}},
    };
    for (const Step& step : steps) {
        ExpectPulses(schedule.TakeDue(step.now), step.expected, std::to_string(step.now).c_str());
    }
    EXPECT_FALSE(schedule.IsPlaying());
}

TEST(HapticSchedule, ShapesOfPatterns) {
    struct Case {
        const char* name;
        std::vector<int> pattern;
        std::vector<HapticPulse> expected; // all pulses, started at 0
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"off only", {100}, {}},
        {"trailing off", {0, 30, 200}, {{0.0, 30}}},
        {"leading off", {250, 40}, {{0.25, 40}}},
        {"negative counts as zero", {-100, 20, -5, 10}, {{0.0, 20}, {0.02, 10}}},
        {"zero on gives no pulse", {0, 0, 10, 5}, {{0.01, 5}}},
        {"three taps", {0, 10, 20, 30, 40, 50}, {{0.0, 10}, {0.03, 30}, {0.1, 50}}},
    };
    for (const Case& c : cases) {
        HapticSchedule schedule;
        schedule.Start(c.pattern, 0.0);
        ExpectPulses(schedule.TakeDue(1000.0), c.expected, c.name); // a late call gets them all
    }
}

TEST(HapticSchedule, StartReplacesThePatternInProgress) {
    HapticSchedule schedule;
    schedule.Start({0, 10, 500, 10}, 0.0);
    EXPECT_EQ(schedule.TakeDue(0.0).size(), 1u);
    schedule.Start({100, 20}, 0.2);
    EXPECT_TRUE(schedule.TakeDue(0.25).empty());
    ExpectPulses(schedule.TakeDue(0.6), {{0.3, 20}}); // the old pulse at 0.51 is gone
    schedule.Start(DOUBLE_TAP, 1.0);
    schedule.Clear();
    EXPECT_TRUE(schedule.TakeDue(5.0).empty());
}

TEST(RecordingHaptics, RecordsCallsAndTimedPulses) {
    RecordingHaptics haptics;
    haptics.Initialise();
    haptics.Initialise();
    haptics.Update(1.0);
    haptics.Vibrate(50);
    haptics.Vibrate(0); // recorded, but plays nothing
    haptics.Update(2.0);
    haptics.VibratePattern(DOUBLE_TAP);
    // The first tap plays inside the call, the second only when a frame reaches it.
    EXPECT_EQ(haptics.Pulses().size(), 2u);
    haptics.Update(2.05);
    EXPECT_EQ(haptics.Pulses().size(), 2u);
    haptics.Update(2.1);

    EXPECT_EQ(haptics.InitialiseCount(), 2);
    EXPECT_EQ(haptics.Vibrations(), (std::vector<int>{50, 0}));
    EXPECT_EQ(haptics.Patterns(), std::vector<std::vector<int>>{DOUBLE_TAP});
    ExpectPulses(haptics.Pulses(), {{1.0, 50}, {2.0, 50}, {2.1, 50}});
}

TEST(RecordingHaptics, VibrateStopsAPattern) {
    RecordingHaptics haptics;
    haptics.Update(0.0);
    haptics.VibratePattern({0, 50, 500, 50});
    haptics.Update(0.1);
    haptics.Vibrate(100);
    haptics.Update(1.0);
    ExpectPulses(haptics.Pulses(), {{0.0, 50}, {0.1, 100}});
}

TEST(Haptics, BackendsWithoutADeviceDoNothingSafely) {
    SdlHaptics sdl;
    NullHaptics null;
    for (HapticsService* haptics : std::vector<HapticsService*>{&sdl, &null}) {
        haptics->Update(0.0);
        haptics->Vibrate(50); // before Initialise
        haptics->Initialise();
        haptics->Initialise();
        haptics->Vibrate(100);
        haptics->Vibrate(-5);
        haptics->VibratePattern(DOUBLE_TAP);
        haptics->VibratePattern({});
        haptics->Update(0.2);
    }
    EXPECT_EQ(sdl.HasDevice(), !sdl.DeviceName().empty());
}
