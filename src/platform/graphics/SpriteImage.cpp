/*
 * Reads single pixels from packed rows, with bounds checks that let callers sample past the edges.
 */
#include "platform/graphics/SpriteImage.h"

namespace cellkeep::platform {

glm::vec4 SpriteImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) {
        return glm::vec4(0.0f);
    }
    // In an image 4 pixels wide, (1, 2) starts at byte 36.
    const uint8_t* p = &Pixels[(size_t(y) * size_t(Width) + size_t(x)) * 4];
    return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

uint8_t SpriteImage::AlphaAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) {
        return 0;
    }
    return Pixels[(size_t(y) * size_t(Width) + size_t(x)) * 4 + 3];
}

} // namespace cellkeep::platform
