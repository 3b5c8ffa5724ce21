#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "app/ChangedRows.h"
#include "app/GlyphField.h"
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
    static constexpr int ON_EDGE = 128;  // the field's value (of 255) on a glyph's outline
    // How far the field's value (0..1) falls over one em outside a glyph: a shader turns a distance
    // from the outline into a threshold with it. The field is 0 from PADDING pixels out.
    static constexpr float FIELD_PER_EM = float(EM_PIXELS) * float(ON_EDGE) / (float(PADDING) * 255.0f);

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

    // The atlas image (ATLAS_SIZE² bytes, row 0 at the top) and the rows that changed since the last call.
    const std::vector<uint8_t>& Pixels() const { return pixels; }
    ChangedRows TakeChanged();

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

    // Distance fields of the printable ASCII glyphs of both fonts, made on a thread of their own
    // from Load on, while the window and the first scene are set up; GlyphOf takes a slot that is
    // done and makes any other glyph itself. The fields are those GlyphOf would make, so the atlas
    // is the same either way. None in a build without threads (the browser's).
    static constexpr uint32_t EARLY_FIRST = 32, EARLY_END = 127;
    static constexpr size_t EARLY_COUNT = EARLY_END - EARLY_FIRST;
    void StartEarlyFields();
    void StopEarlyFields();
    static GlyphField MakeField(const Font& font, uint32_t codepoint);
    struct EarlyFields;
    std::unique_ptr<EarlyFields> early;

    Font fonts[2];
    std::vector<uint8_t> pixels;
    int cursorX = 0, cursorY = 0, rowHeight = 0;
    int usedRows = 0; // rows below are blank
    ChangedRows changed;
};

// Decodes one UTF-8 code point from text at i and advances i; malformed bytes read as U+FFFD.
uint32_t NextCodepoint(std::string_view text, size_t& i);

} // namespace cellkeep::app
