#pragma once
// Probes for the pictures of code-drawn sprites, shared by the engine's and the game's sprite tests.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/graphics/SpriteRegistry.h"

namespace cellkeep::test {

inline constexpr int SIZE = 128;

inline const platform::SpriteImage& Image(platform::SpriteRegistry& registry, const std::string& name,
                                          int size = SIZE) {
    auto lookup = registry.Get(name, size);
    EXPECT_TRUE(lookup) << lookup.Error;
    static const platform::SpriteImage empty;
    return lookup ? *lookup.Image : empty;
}

// Alpha in [0, 1] at shape coordinates (y up, [-1, 1] over the height), nearest pixel.
inline float AlphaAtShape(const platform::SpriteImage& image, float x, float y) {
    const int px = int(std::floor((x + 1.0f) * 0.5f * float(image.Width)));
    const int py = int(std::floor((1.0f - y) * 0.5f * float(image.Height)));
    return float(image.AlphaAt(px, py)) / 255.0f;
}

// Number of opaque pixels (alpha at least half) in rows [top, bottom).
inline int OpaqueCount(const platform::SpriteImage& image, int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.Width; ++x) {
            count += image.AlphaAt(x, y) >= 128;
        }
    }
    return count;
}

} // namespace cellkeep::test
