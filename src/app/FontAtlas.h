#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/widgets/Alignment.h"
#include "platform/widgets/RectTransform.h"

struct stbtt_fontinfo;

namespace cellkeep::app {

// One glyph's quad of laid-out text: corners in the text's local units (y up) and atlas coordinates.
struct GlyphQuad {
    glm::vec2 Min{0.0f}, Max{0.0f};
    glm::vec2 UvMin{0.0f}, UvMax{0.0f}; // v grows downward in the atlas image (row 0 at the top)
};

// The regular and bold TrueType fonts as signed-distance glyphs in one single-channel atlas, so text
// stays sharp at any size. Glyphs are rendered when first laid out (measuring needs metrics only); an atlas
// that is full drops further glyphs rather than failing. Sizes are in the caller's units: fontSize is the em.
class FontAtlas {
public:
    static constexpr int ATLAS_SIZE = 1024;
    static constexpr int EM_PIXELS = 40; // em height of the rendered glyphs
    static constexpr int PADDING = 6;    // distance field reach around each glyph, in pixels

    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // Reads both font files. On success they replace the fonts held so far and the atlas starts over;
    // on failure nothing changes and the message says which file failed and why.
    std::string Load(const std::string& regularPath, const std::string& boldPath);
    bool Loaded() const { return !fonts[0].Data.empty(); }

    // Width of the widest line and the height of all lines of text (lines split at '\n').
    glm::vec2 Measure(std::string_view text, float fontSize, bool bold);
    // Lays text out inside rect (local units, y up) by alignment, appending one quad per visible glyph.
    void Layout(std::string_view text, float fontSize, bool bold, platform::Alignment align,
                const platform::UiRect& rect, std::vector<GlyphQuad>& out);

    // The atlas image (ATLAS_SIZE² bytes, row 0 at the top) and whether it changed since the last call.
    const std::vector<uint8_t>& Pixels() const { return pixels; }
    bool TakeChanged();

private:
    struct Glyph {
        float Advance = 0;      // em units
        glm::vec2 Offset{0.0f}; // top-left of the bitmap from the pen, em units, y down
        glm::vec2 Size{0.0f};   // em units
        glm::vec2 UvMin{0.0f}, UvMax{0.0f};
        bool HasBitmap = false;
        bool Rendered = false; // the distance field was made (or found empty)
    };
    struct Font {
        std::vector<unsigned char> Data;
        std::unique_ptr<stbtt_fontinfo> Info;       // reads Data
        float Scale = 0;                            // font units to EM_PIXELS
        float Ascent = 0, Descent = 0, LineGap = 0; // em units
        std::unordered_map<uint32_t, Glyph> Glyphs;
    };
    // The glyph's advance only: measuring renders nothing.
    Glyph& MetricsOf(Font& font, uint32_t codepoint);
    // The glyph with its distance field in the atlas, rendered on first use.
    const Glyph& GlyphOf(Font& font, uint32_t codepoint);
    float Kern(Font& font, uint32_t a, uint32_t b) const;
    float LineWidth(Font& font, std::string_view line);

    Font fonts[2];
    std::vector<uint8_t> pixels;
    int cursorX = 0, cursorY = 0, rowHeight = 0;
    bool changed = true;
};

// Decodes one UTF-8 code point from text at i and advances i; malformed bytes read as U+FFFD.
uint32_t NextCodepoint(std::string_view text, size_t& i);

} // namespace cellkeep::app
