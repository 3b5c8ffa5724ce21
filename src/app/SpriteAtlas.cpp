/*
 * Packs sprites into one pixel buffer in rows, left to right and top to bottom, each with a blank
 * margin of PADDING pixels. Get answers from the sprites or failures already known, else asks the
 * registry for the image and hands it to Place, which copies the pixels, works out the UVs and
 * moves the cursor. Changes to the pixels are noted in changed, which TakeChanged hands over and
 * resets.
 */
#include "app/SpriteAtlas.h"

#include <algorithm>
#include <utility>

namespace cellkeep::app {

using namespace platform;

SpriteAtlas::SpriteAtlas() : pixels(size_t(WIDTH) * HEIGHT * 4, 0) {
    PlaceWhite();
}

void SpriteAtlas::Use(SpriteRegistry& sprites) {
    registry = &sprites;
    this->sprites.clear();
    failures.clear();
    std::fill(pixels.begin(), pixels.end(), uint8_t(0));
    // Must come before usedRows is reset: the rows just blanked have changed too, and go
    // unreported otherwise.
    changed.Add(0, usedRows);
    cursorX = cursorY = rowHeight = usedRows = 0;
    PlaceWhite();
}

void SpriteAtlas::PlaceWhite() {
    SpriteImage block;
    block.Width = block.Height = 8;
    block.Pixels.assign(8 * 8 * 4, 255);
    Place(block, white);
    // Sample the block's middle only, so filtering never reaches the padding.
    const glm::vec2 inset(2.0f / WIDTH, 2.0f / HEIGHT);
    white.UvMin += inset;
    white.UvMax -= inset;
}

bool SpriteAtlas::Place(const SpriteImage& image, AtlasSprite& out) {
    // A sprite 160 pixels wide takes 168 with its padding. After the white block's 16, six of them
    // fill the row exactly (16 + 6 * 168 = 1024); a seventh starts a new row.
    if (cursorX + image.Width + 2 * PADDING > WIDTH) {
        cursorX = 0;
        cursorY += rowHeight;
        rowHeight = 0;
    }
    if (cursorY + image.Height + 2 * PADDING > HEIGHT) {
        return false;
    }
    const int x0 = cursorX + PADDING, y0 = cursorY + PADDING;
    for (int y = 0; y < image.Height; ++y) {
        for (int x = 0; x < image.Width; ++x) {
            const uint8_t* s = &image.Pixels[(size_t(y) * size_t(image.Width) + size_t(x)) * 4];
            uint8_t* d = &pixels[(size_t(y0 + y) * WIDTH + size_t(x0 + x)) * 4];
            const unsigned a = s[3];
            for (int c = 0; c < 3; ++c) {
                // Premultiplies with rounding: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
                d[c] = uint8_t((unsigned(s[c]) * a + 127) / 255);
            }
            d[3] = uint8_t(a);
        }
    }
    out.UvMin = glm::vec2(float(x0), float(y0)) / glm::vec2(WIDTH, HEIGHT);
    out.UvMax = glm::vec2(float(x0 + image.Width), float(y0 + image.Height)) / glm::vec2(WIDTH, HEIGHT);
    out.Pixels = {image.Width, image.Height};
    out.Border = image.Border;
    cursorX += image.Width + 2 * PADDING;
    rowHeight = std::max(rowHeight, image.Height + 2 * PADDING);
    // With the padding around it: filtering at the sprite's edge reads it.
    changed.Add(y0 - PADDING, y0 + image.Height + PADDING);
    usedRows = std::max(usedRows, y0 + image.Height + PADDING);
    return true;
}

const AtlasSprite* SpriteAtlas::Get(const std::string& name, std::string* error) {
    if (auto found = sprites.find(name); found != sprites.end()) {
        return &found->second;
    }
    if (auto failed = failures.find(name); failed != failures.end()) {
        if (error) {
            *error = failed->second;
        }
        return nullptr;
    }
    if (!registry) {
        if (error) {
            *error = "sprite '" + name + "': no sprite registry in use";
        }
        return nullptr;
    }
    const SpriteLookup lookup = registry->Get(name, SPRITE_PIXELS);
    AtlasSprite placed;
    std::string why = lookup ? std::string() : lookup.Error;
    if (lookup && !Place(*lookup.Image, placed)) {
        why = "sprite '" + name + "': the sprite atlas is full";
    }
    if (!why.empty()) {
        // Kept until the next Use, so a name that failed is not looked up again.
        failures.emplace(name, why);
        if (error) {
            *error = why;
        }
        return nullptr;
    }
    // Map nodes stay put, so the pointer holds as more sprites are added, until Use clears the
    // map.
    return &sprites.emplace(name, placed).first->second;
}

ChangedRows SpriteAtlas::TakeChanged() {
    return std::exchange(changed, ChangedRows{});
}

} // namespace cellkeep::app
