#pragma once

namespace cellkeep::platform {

// Linear RGBA, each channel in [0, 1]. In data: "#rrggbb", "#rrggbbaa" or [r, g, b(, a)].
struct Color {
    float R = 1, G = 1, B = 1, A = 1;
    bool operator==(const Color&) const = default;
};

} // namespace cellkeep::platform
