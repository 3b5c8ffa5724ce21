#pragma once
#include <cstdint>
#include <vector>

struct stbtt_fontinfo;

namespace cellkeep::app {

// A glyph's signed distance field: one byte a pixel, OnEdge on the outline, rising by
// PixelDistScale a pixel inwards and falling by as much outwards, clamped to 0..255. Sizes and
// offsets are those stb_truetype gives its own fields for the same glyph, so either can fill an
// atlas; the values match its to within a step or two.
//
// Made from the outline's segments instead of measuring every pixel against every edge: each
// segment (curves flattened to within a fiftieth of a pixel) only visits the pixels it can reach
// before the field saturates, and the inside of the glyph comes from one crossing sweep per row.
// Some seven times faster than stb_truetype's own (13 ms instead of 95 for the printable ASCII of
// the game's two fonts), which a start-up notices.
struct GlyphField {
    std::vector<uint8_t> Pixels; // Width × Height, row by row, top row first
    int Width = 0, Height = 0;
    int OffsetX = 0, OffsetY = 0; // of the top-left pixel from the pen, pixels, y down
    bool Made = false;            // false: the glyph has no outline (a space) or the scale is 0

    // scale: font units to pixels; padding: pixels of field around the glyph's box.
    static GlyphField Make(const stbtt_fontinfo& font, float scale, int codepoint, int padding,
                           uint8_t onEdge, float pixelDistScale);
};

} // namespace cellkeep::app
