/*
 * Computes easing curves and converts between eases and their names. Evaluate settles the end
 * points itself and passes only times strictly between 0 and 1 to EvaluateInside, which picks the
 * formula and works in double precision. The name functions share one table, indexed by the
 * numeric value of the ease; EaseFromName adds an exception to the optional result of
 * TryEaseFromName.
 */
#include "platform/motion/Ease.h"

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace cellkeep::platform {

namespace {

// Position is meaning here: entry i names Ease(i). The assert below checks the count but not the
// order, so a new ease must take the same place in both lists.
constexpr std::array<std::string_view, 31> NAMES = {
    "Linear",    "InQuad",    "OutQuad",     "InOutQuad", "InCubic",   "OutCubic",   "InOutCubic",
    "InQuart",   "OutQuart",  "InOutQuart",  "InQuint",   "OutQuint",  "InOutQuint", "InSine",
    "OutSine",   "InOutSine", "InExpo",      "OutExpo",   "InOutExpo", "InCirc",     "OutCirc",
    "InOutCirc", "InBack",    "OutBack",     "InOutBack", "InElastic", "OutElastic", "InOutElastic",
    "InBounce",  "OutBounce", "InOutBounce",
};
static_assert(NAMES.size() == size_t(Ease::InOutBounce) + 1, "one name per ease");

constexpr double PI = std::numbers::pi;
constexpr double BACK = 1.70158; // Penner's overshoot, about 10 %
// About 2.595. InOutBack halves the height of each side, and the larger constant keeps its
// overshoot near 10 % of the full range.
constexpr double BACK_IN_OUT = BACK * 1.525;
constexpr double ELASTIC = 2.0 * PI / 3.0;        // period 0.3
constexpr double ELASTIC_IN_OUT = 2.0 * PI / 4.5; // period 0.45

// Four parabolas of equal curvature, each shifted so that t is 0 at its lowest point; neighbours
// meet at height 1. For t = 0.5 the second applies: 0.5 - 1.5 / 2.75 is about -0.045, giving
// 0.0156 + 0.75 = 0.7656.
double OutBounce(double t) {
    constexpr double n = 7.5625;
    constexpr double d = 2.75;
    if (t < 1.0 / d) {
        return n * t * t;
    }
    if (t < 2.0 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

// Power curves: in = t^p, out = 1 - (1 - t)^p, in-out joins both halves at 0.5. Integer powers by
// multiplication: std::pow costs several times more and these run for every tween every frame.
double Power(double x, int p) {
    double r = x;
    for (int i = 1; i < p; ++i) {
        r *= x;
    }
    return r;
}
double InPow(double t, int p) {
    return Power(t, p);
}
double OutPow(double t, int p) {
    return 1.0 - Power(1.0 - t, p);
}
double InOutPow(double t, int p) {
    // The factor 2^(p - 1) brings the first half to exactly 0.5 at the middle: for p = 3, 4 *
    // 0.125.
    return t < 0.5 ? Power(2.0, p - 1) * Power(t, p) : 1.0 - Power(-2.0 * t + 2.0, p) / 2.0;
}

// Expects t strictly inside (0, 1). Some formulas miss the ends, such as InExpo, which would give
// 2^-10 at 0. Back and elastic curves leave [0, 1] on the way.
double EvaluateInside(Ease ease, double t) {
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return t * (2.0 - t);
    case Ease::InOutQuad:
        return InOutPow(t, 2);
    case Ease::InCubic:
        return InPow(t, 3);
    case Ease::OutCubic:
        return OutPow(t, 3);
    case Ease::InOutCubic:
        return InOutPow(t, 3);
    case Ease::InQuart:
        return InPow(t, 4);
    case Ease::OutQuart:
        return OutPow(t, 4);
    case Ease::InOutQuart:
        return InOutPow(t, 4);
    case Ease::InQuint:
        return InPow(t, 5);
    case Ease::OutQuint:
        return OutPow(t, 5);
    case Ease::InOutQuint:
        return InOutPow(t, 5);
    case Ease::InSine:
        return 1.0 - std::cos(t * PI / 2.0);
    case Ease::OutSine:
        return std::sin(t * PI / 2.0);
    case Ease::InOutSine:
        return -(std::cos(PI * t) - 1.0) / 2.0;
    case Ease::InExpo:
        return std::pow(2.0, 10.0 * t - 10.0);
    case Ease::OutExpo:
        return 1.0 - std::pow(2.0, -10.0 * t);
    case Ease::InOutExpo:
        return t < 0.5 ? std::pow(2.0, 20.0 * t - 10.0) / 2.0 : (2.0 - std::pow(2.0, -20.0 * t + 10.0)) / 2.0;
    case Ease::InCirc:
        return 1.0 - std::sqrt(1.0 - t * t);
    case Ease::OutCirc:
        return std::sqrt(1.0 - (t - 1.0) * (t - 1.0));
    case Ease::InOutCirc:
        return t < 0.5 ? (1.0 - std::sqrt(1.0 - 4.0 * t * t)) / 2.0
                       : (std::sqrt(1.0 - (-2.0 * t + 2.0) * (-2.0 * t + 2.0)) + 1.0) / 2.0;
    case Ease::InBack:
        return (BACK + 1.0) * t * t * t - BACK * t * t;
    case Ease::OutBack: {
        const double u = t - 1.0;
        return 1.0 + (BACK + 1.0) * u * u * u + BACK * u * u;
    }
    case Ease::InOutBack: {
        const double c = BACK_IN_OUT;
        const double u = 2.0 * t;
        return t < 0.5 ? (u * u * ((c + 1.0) * u - c)) / 2.0
                       : ((u - 2.0) * (u - 2.0) * ((c + 1.0) * (u - 2.0) + c) + 2.0) / 2.0;
    }
    case Ease::InElastic:
        // The phase makes the wave peak at the end: at t = 1 the angle is -0.75 * 2 pi / 3 = -pi /
        // 2, so the negated product reaches 1.
        return -std::pow(2.0, 10.0 * t - 10.0) * std::sin((10.0 * t - 10.75) * ELASTIC);
    case Ease::OutElastic:
        return std::pow(2.0, -10.0 * t) * std::sin((10.0 * t - 0.75) * ELASTIC) + 1.0;
    case Ease::InOutElastic: {
        // Both halves share this sine, which is -1 at t = 0.5, so they meet at 0.5.
        const double s = std::sin((20.0 * t - 11.125) * ELASTIC_IN_OUT);
        return t < 0.5 ? -(std::pow(2.0, 20.0 * t - 10.0) * s) / 2.0
                       : (std::pow(2.0, -20.0 * t + 10.0) * s) / 2.0 + 1.0;
    }
    case Ease::InBounce:
        // The in curve is the out curve turned around in both time and value.
        return 1.0 - OutBounce(1.0 - t);
    case Ease::OutBounce:
        return OutBounce(t);
    case Ease::InOutBounce:
        return t < 0.5 ? (1.0 - OutBounce(1.0 - 2.0 * t)) / 2.0 : (1.0 + OutBounce(2.0 * t - 1.0)) / 2.0;
    }
    return t;
}

// Folds ASCII letters only, so the result does not depend on the locale.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

float Evaluate(Ease ease, float t) {
    // The end points are exact for every curve, so a finished tween lands exactly on its end value.
    if (!(t > 0.0f)) {
        return 0.0f;
    }
    if (t >= 1.0f) {
        return 1.0f;
    }
    return float(EvaluateInside(ease, double(t)));
}

std::string_view EaseName(Ease ease) {
    const size_t i = size_t(ease);
    // A value outside the table gives "?", which TryEaseFromName does not accept as a name.
    return i < NAMES.size() ? NAMES[i] : std::string_view("?");
}

// Ignores ASCII case, so "outquad" finds OutQuad; an unknown name gives an empty optional.
std::optional<Ease> TryEaseFromName(std::string_view name) {
    for (size_t i = 0; i < NAMES.size(); ++i) {
        if (SameName(NAMES[i], name)) {
            return Ease(i);
        }
    }
    return std::nullopt;
}

Ease EaseFromName(std::string_view name) {
    if (auto ease = TryEaseFromName(name)) {
        return *ease;
    }
    std::string message = "unknown ease \"" + std::string(name) + "\"; expected one of:";
    for (std::string_view n : NAMES) {
        message += ' ';
        message += n;
    }
    throw std::invalid_argument(message);
}

// The span views the constant table, so it stays valid for the whole run.
std::span<const std::string_view> EaseNames() {
    return NAMES;
}

} // namespace cellkeep::platform
