#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "app/ChangedRows.h"
#include "platform/graphics/SpriteImage.h"
#include "platform/graphics/SpriteRegistry.h"

namespace cellkeep::app {

// Where a sprite sits in the atlas.
struct AtlasSprite {
    glm::vec2 UvMin{0.0f}, UvMax{0.0f}; // v grows downward (row 0 at the top)
    glm::ivec2 Pixels{0};               // its size in the atlas
    platform::SpriteBorder Border;      // 9-slice insets in pixels; all zero when not sliced
    bool Sliced() const { return Border.Left || Border.Top || Border.Right || Border.Bottom; }
};

// The code-drawn sprites packed into one RGBA image with premultiplied alpha, so that a whole
// interface draws from one texture. Sprites are drawn from a registry (an engine's, see Use) on
// first use at SPRITE_PIXELS on their longer side; a solid white block serves plain rectangles. A
// full atlas refuses further sprites.
class SpriteAtlas {
public:
    static constexpr int WIDTH = 1024;
    static constexpr int HEIGHT = 1024;
    static constexpr int SPRITE_PIXELS = 160;
    static constexpr int PADDING = 4;

    SpriteAtlas();

    // Draws from registry from now on, starting over empty (only the white block). Not owned: it must
    // outlive the atlas's use, or Use is called again first.
    void Use(platform::SpriteRegistry& registry);
    // The named sprite, or nullptr (with the reason in error) for an unknown name, a full atlas or
    // no registry in use.
    const AtlasSprite* Get(const std::string& name, std::string* error = nullptr);
    const AtlasSprite& White() const { return white; }

    const std::vector<uint8_t>& Pixels() const { return pixels; }
    // The rows that changed since the last call (the white block's at first), and none until more do.
    ChangedRows TakeChanged();

private:
    bool Place(const platform::SpriteImage& image, AtlasSprite& out);
    void PlaceWhite();

    platform::SpriteRegistry* registry = nullptr;
    std::map<std::string, AtlasSprite, std::less<>> sprites;
    std::map<std::string, std::string, std::less<>> failures;
    AtlasSprite white;
    std::vector<uint8_t> pixels;
    int cursorX = 0, cursorY = 0, rowHeight = 0;
    int usedRows = 0; // rows below are blank
    ChangedRows changed;
};

} // namespace cellkeep::app
