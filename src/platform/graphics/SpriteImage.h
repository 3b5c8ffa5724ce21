#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec4.hpp>

namespace cellkeep::platform {

// Insets of a 9-slice image in pixels: the corners keep their size, the edges stretch along their
// length, the centre stretches both ways. All zero for an image that is not sliced.
struct SpriteBorder {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    bool operator==(const SpriteBorder&) const = default;
};

// An RGBA8 picture: rows from top to bottom, 4 bytes per pixel, straight (not premultiplied) alpha.
// Code-drawn sprites are white (grey for inner detail lines) and are tinted by a colour when drawn.
struct SpriteImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels; // Width * Height * 4 bytes
    SpriteBorder Border;

    // The pixel at column x (from the left) and row y (from the top), each channel in [0, 1];
    // transparent black outside the image.
    glm::vec4 At(int x, int y) const;
    // Alpha of the pixel at (x, y) in [0, 255]; 0 outside the image.
    uint8_t AlphaAt(int x, int y) const;
};

} // namespace cellkeep::platform
