/*
 * Checks the easing curves against one table and the conversion between eases and their names. The
 * same rows serve for the quarter and half points, for the exact ends and for times outside 0 to
 * 1. A new ease needs a row here, because the first test compares the number of rows with the
 * number of names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/motion/Ease.h"

using cellkeep::platform::Ease;
using cellkeep::platform::EaseFromName;
using cellkeep::platform::EaseName;
using cellkeep::platform::EaseNames;
using cellkeep::platform::Evaluate;
using cellkeep::platform::TryEaseFromName;

namespace {

// Values at t = 0.25 and t = 0.5, computed by hand from Penner's formulas (overshoot 1.70158, elastic
// periods 0.3 and 0.45, bounce 7.5625 / 2.75).
struct Case {
    Ease ease;
    float at25;
    float at50;
};

// For example, InQuad at 0.25 is 0.25 * 0.25 = 0.0625, and OutQuad is 1 - 0.75 * 0.75 = 0.4375.
// The InOut rows all pass through 0.5 at the half. Back and elastic curves may leave the range 0
// to 1, so results must not be clamped.
const Case CASES[] = {
    {Ease::Linear, 0.25f, 0.5f},
    {Ease::InQuad, 0.0625f, 0.25f},
    {Ease::OutQuad, 0.4375f, 0.75f},
    {Ease::InOutQuad, 0.125f, 0.5f},
    {Ease::InCubic, 0.015625f, 0.125f},
    {Ease::OutCubic, 0.578125f, 0.875f},
    {Ease::InOutCubic, 0.0625f, 0.5f},
    {Ease::InQuart, 0.00390625f, 0.0625f},
    {Ease::OutQuart, 0.68359375f, 0.9375f},
    {Ease::InOutQuart, 0.03125f, 0.5f},
    {Ease::InQuint, 0.0009765625f, 0.03125f},
    {Ease::OutQuint, 0.7626953125f, 0.96875f},
    {Ease::InOutQuint, 0.015625f, 0.5f},
    {Ease::InSine, 0.0761205f, 0.2928932f},
    {Ease::OutSine, 0.3826834f, 0.7071068f},
    {Ease::InOutSine, 0.1464466f, 0.5f},
    {Ease::InExpo, 0.0055243f, 0.03125f},
    {Ease::OutExpo, 0.8232233f, 0.96875f},
    {Ease::InOutExpo, 0.015625f, 0.5f},
    {Ease::InCirc, 0.0317542f, 0.1339746f},
    {Ease::OutCirc, 0.6614378f, 0.8660254f},
    {Ease::InOutCirc, 0.0669873f, 0.5f},
    {Ease::InBack, -0.0641366f, -0.0876975f},
    {Ease::OutBack, 0.8174097f, 1.0876975f},
    {Ease::InOutBack, -0.0996818f, 0.5f},
    {Ease::InElastic, -0.0055243f, -0.015625f},
    {Ease::OutElastic, 0.9116117f, 1.015625f},
    {Ease::InOutElastic, 0.0119695f, 0.5f},
    {Ease::InBounce, 0.02734375f, 0.234375f},
    {Ease::OutBounce, 0.47265625f, 0.765625f},
    {Ease::InOutBounce, 0.1171875f, 0.5f},
};

} // namespace

TEST(Ease, TableOfKeyValues) {
    ASSERT_EQ(std::size(CASES), EaseNames().size()) << "every ease has a row";
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::string(EaseName(c.ease)));
        // The ends are compared exactly. InExpo's formula, 2^(10(t - 1)), would give about 0.001
        // at 0, so the ends can't be left to the formula alone.
        EXPECT_EQ(Evaluate(c.ease, 0.0f), 0.0f);
        EXPECT_NEAR(Evaluate(c.ease, 0.25f), c.at25, 2e-6f);
        EXPECT_NEAR(Evaluate(c.ease, 0.5f), c.at50, 2e-6f);
        EXPECT_EQ(Evaluate(c.ease, 1.0f), 1.0f);
    }
}

TEST(Ease, OutsideTheUnitRangeClamps) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::string(EaseName(c.ease)));
        EXPECT_EQ(Evaluate(c.ease, -0.5f), 0.0f);
        EXPECT_EQ(Evaluate(c.ease, 1.5f), 1.0f);
        // Comparisons with NaN are false, so std::clamp would hand it back unchanged; it has to
        // come out as 0.
        EXPECT_EQ(Evaluate(c.ease, std::nanf("")), 0.0f);
    }
}

TEST(Ease, NamesRoundTripAndIgnoreCase) {
    for (size_t i = 0; i < EaseNames().size(); ++i) {
        // The cast needs the enum to run from 0 without gaps, in the order of EaseNames.
        const Ease ease = Ease(i);
        EXPECT_EQ(EaseNames()[i], EaseName(ease));
        EXPECT_EQ(EaseFromName(EaseName(ease)), ease);
    }
    EXPECT_EQ(EaseFromName("outback"), Ease::OutBack);
    // Only case is forgiven: one letter too many gives no match, and the Try form reports that
    // without throwing.
    EXPECT_EQ(TryEaseFromName("OutQuadd"), std::nullopt);
    EXPECT_EQ(TryEaseFromName(""), std::nullopt);
}

TEST(Ease, UnknownNameIsAClearError) {
    try {
        EaseFromName("Wobble");
        FAIL() << "expected an error";
    } catch (const std::invalid_argument& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("\"Wobble\""), std::string::npos) << message;
        // A known name must be in the text too, beside the unknown one that was asked for.
        EXPECT_NE(message.find("OutQuad"), std::string::npos) << message;
    }
}
