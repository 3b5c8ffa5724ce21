/*
 * Turns UTF-8 text into textured quads, drawing each glyph's field into one shared single-channel
 * atlas the first time it is laid out. Load must succeed first: it replaces both fonts, empties
 * the atlas and starts a worker that makes the fields of a fixed character range ahead of use.
 * Measure needs advances and kerning alone, so it takes no atlas room; Layout also renders glyphs
 * and appends quads. TakeChanged then tells which atlas rows differ, so it belongs after the
 * Layout calls of a frame.
 */
#include "app/FontAtlas.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <thread>
#include <utility>

#include <stb/stb_truetype.h>

namespace cellkeep::app {

// Needs i < text.size() and moves i past what it read. For E2 82 AC the lead byte gives 2, then 2
// << 6 | 2 = 0x82, then 0x82 << 6 | 0x2C = 0x20AC, and i grows by 3. Reads past the end give 0,
// which is no continuation byte, so a cut-off sequence ends in U+FFFD.
uint32_t NextCodepoint(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return k < text.size() ? uint8_t(text[k]) : uint8_t(0); };
    const uint8_t b0 = byte(i);
    int length = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    if (length == 0) {
        ++i;
        return 0xFFFD;
    }
    // The mask for length 1 would be 0x3F and turn 'A' (0x41) into 0x01, so a plain byte is taken
    // whole.
    uint32_t cp = length == 1 ? b0 : b0 & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const uint8_t b = byte(i + size_t(k));
        if ((b & 0xC0) != 0x80) {
            // The offending byte stays unread, as it may start a character: C3 41 gives U+FFFD,
            // then 'A'.
            i += size_t(k);
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += size_t(length);
    return cp;
}

// Shared with the worker: the first index is the font (0 regular, 1 bold), the second the
// character's place in the early range. A field may be read once its Done flag is set.
struct FontAtlas::EarlyFields {
    std::array<std::array<GlyphField, EARLY_COUNT>, 2> Fields;
    std::array<std::array<std::atomic<bool>, EARLY_COUNT>, 2> Done{};
    std::atomic<bool> Stop{false};
    std::thread Worker;
};

FontAtlas::FontAtlas() : pixels(size_t(ATLAS_SIZE) * ATLAS_SIZE, 0) {}

FontAtlas::~FontAtlas() {
    StopEarlyFields();
}

// Runs on the worker as well as the calling thread, so it must not touch the glyph tables or the
// atlas.
GlyphField FontAtlas::MakeField(const Font& font, uint32_t codepoint) {
    if (!font.Info) {
        return {};
    }
    return GlyphField::Make(*font.Info, font.Scale, int(codepoint), PADDING, ON_EDGE,
                            float(ON_EDGE) / PADDING);
}

// The fonts must be in their final place, since the worker reads them through this object. Where
// no thread is started, early stays null and GlyphOf makes every field itself.
void FontAtlas::StartEarlyFields() {
#ifndef __EMSCRIPTEN__
    early = std::make_unique<EarlyFields>();
    EarlyFields& e = *early;
    // Reads the fonts only (the reader keeps no state between calls); the glyph tables and the atlas
    // stay the calling thread's.
    e.Worker = std::thread([this, &e] {
        for (size_t i = 0; i < EARLY_COUNT; ++i) {
            for (int k = 0; k < 2; ++k) {
                if (e.Stop.load(std::memory_order_relaxed)) {
                    return;
                }
                e.Fields[size_t(k)][i] = MakeField(fonts[k], EARLY_FIRST + uint32_t(i));
                e.Done[size_t(k)][i].store(true, std::memory_order_release);
            }
        }
    });
#endif
}

// Waits for at most the glyph in progress. The join must precede the reset, because the worker
// writes into the fields being freed. Finished fields not yet used are dropped.
void FontAtlas::StopEarlyFields() {
    if (early) {
        early->Stop = true;
        if (early->Worker.joinable()) {
            early->Worker.join();
        }
        early.reset();
    }
}

// Returns an empty string on success. Both files are checked in local fonts first, so an error
// leaves the current fonts, glyphs and atlas as they were, though without early fields.
std::string FontAtlas::Load(const std::string& regularPath, const std::string& boldPath) {
    const std::string paths[2] = {regularPath, boldPath};
    StopEarlyFields(); // it reads the fonts about to be replaced
    Font loaded[2];
    for (int k = 0; k < 2; ++k) {
        Font& f = loaded[k];
        // In one read: a byte at a time, two fonts cost milliseconds of the start.
        std::ifstream in(paths[k], std::ios::binary | std::ios::ate);
        const std::streamoff size = in ? std::streamoff(in.tellg()) : 0;
        if (size > 0) {
            f.Data.resize(size_t(size));
            in.seekg(0);
            if (!in.read(reinterpret_cast<char*>(f.Data.data()), size)) {
                f.Data.clear();
            }
        }
        f.Info = std::make_unique<stbtt_fontinfo>();
        // The offset is -1 for a file that is neither a font nor a font collection; a file shorter than
        // a font's header is not looked into at all.
        const int offset = f.Data.size() >= 12 ? stbtt_GetFontOffsetForIndex(f.Data.data(), 0) : -1;
        if (f.Data.empty() || offset < 0 || !stbtt_InitFont(f.Info.get(), f.Data.data(), offset)) {
            return "font " + paths[k] + ": " +
                   (f.Data.empty() ? "cannot read the file" : "not a TrueType font");
        }
        f.Scale = stbtt_ScaleForMappingEmToPixels(f.Info.get(), float(EM_PIXELS));
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(f.Info.get(), &ascent, &descent, &gap);
        // Kept as fractions of the em, to be multiplied by the font size: an ascent of 1536 units
        // in a 2048-unit em gives 0.75. The font's descent is negative below the baseline, hence
        // the sign change.
        f.Ascent = float(ascent) * f.Scale / EM_PIXELS;
        f.Descent = float(-descent) * f.Scale / EM_PIXELS;
        f.LineGap = float(gap) * f.Scale / EM_PIXELS;
    }
    for (int k = 0; k < 2; ++k) {
        fonts[k] = std::move(loaded[k]);
        fonts[k].Info->data = fonts[k].Data.data(); // the buffer moved with the vector
    }
    std::fill(pixels.begin(), pixels.end(), uint8_t(0));
    // The rows just cleared must be reported too, before usedRows is zeroed on the next line.
    changed.Add(0, usedRows);
    cursorX = cursorY = rowHeight = usedRows = 0;
    StartEarlyFields();
    return {};
}

FontAtlas::Glyph& FontAtlas::MetricsOf(Font& font, uint32_t codepoint) {
    auto found = font.Glyphs.find(codepoint);
    if (found != font.Glyphs.end()) {
        return found->second;
    }
    Glyph g;
    if (stbtt_fontinfo* info = font.Info.get()) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(info, int(codepoint), &advance, &bearing);
        g.Advance = float(advance) * font.Scale / EM_PIXELS;
    }
    return font.Glyphs.emplace(codepoint, g).first->second;
}

// Rendered is set before the attempt, so a glyph with no picture, or one that found no room, is
// not tried again at each layout.
const FontAtlas::Glyph& FontAtlas::GlyphOf(Font& font, uint32_t codepoint) {
    Glyph& g = MetricsOf(font, codepoint);
    if (g.Rendered) {
        return g;
    }
    g.Rendered = true;
    const size_t k = &font == &fonts[0] ? 0 : 1;
    const size_t slot = codepoint - EARLY_FIRST;
    GlyphField field;
    // The acquire pairs with the worker's release, making the whole field visible. If the worker
    // is not there yet, the field is made here without waiting; Rendered ensures a slot is moved
    // from once.
    if (early && codepoint >= EARLY_FIRST && codepoint < EARLY_END &&
        early->Done[k][slot].load(std::memory_order_acquire)) {
        field = std::move(early->Fields[k][slot]);
    } else {
        field = MakeField(font, codepoint);
    }
    if (!field.Made) {
        return g;
    }
    const int w = field.Width, h = field.Height;
    // Glyphs fill shelves from left to right with a free pixel between them. After heights 20, 34
    // and 28 the next shelf starts 35 rows further down.
    if (cursorX + w + 1 > ATLAS_SIZE) {
        cursorX = 0;
        cursorY += rowHeight + 1;
        rowHeight = 0;
    }
    // In a full atlas the glyph keeps its advance but gets no quad, leaving a gap in the text.
    if (cursorY + h + 1 <= ATLAS_SIZE) {
        for (int y = 0; y < h; ++y) {
            std::copy_n(field.Pixels.data() + y * w, w,
                        &pixels[size_t(cursorY + y) * ATLAS_SIZE + size_t(cursorX)]);
        }
        g.HasBitmap = true;
        g.Offset = glm::vec2(float(field.OffsetX), float(field.OffsetY)) / float(EM_PIXELS);
        g.Size = glm::vec2(float(w), float(h)) / float(EM_PIXELS);
        g.UvMin = glm::vec2(float(cursorX), float(cursorY)) / float(ATLAS_SIZE);
        g.UvMax = glm::vec2(float(cursorX + w), float(cursorY + h)) / float(ATLAS_SIZE);
        cursorX += w + 1;
        rowHeight = std::max(rowHeight, h);
        changed.Add(cursorY, cursorY + h);
        usedRows = std::max(usedRows, cursorY + h);
    }
    return g;
}

float FontAtlas::Kern(Font& font, uint32_t a, uint32_t b) const {
    stbtt_fontinfo* info = font.Info.get();
    return info ? float(stbtt_GetCodepointKernAdvance(info, int(a), int(b))) * font.Scale / EM_PIXELS : 0.0f;
}

float FontAtlas::LineWidth(Font& font, std::string_view line) {
    float width = 0.0f;
    uint32_t previous = 0;
    for (size_t i = 0; i < line.size();) {
        const uint32_t cp = NextCodepoint(line, i);
        if (previous) {
            width += Kern(font, previous, cp);
        }
        width += MetricsOf(font, cp).Advance;
        previous = cp;
    }
    return width;
}

namespace {
// Gives at least one line, even for empty text, and "a\n" gives "a" and an empty line. The views
// point into text.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return lines;
        }
        start = end + 1;
    }
}
} // namespace

glm::vec2 FontAtlas::Measure(std::string_view text, float fontSize, bool bold) {
    Font& font = fonts[bold ? 1 : 0];
    if (!font.Info) {
        return {0.0f, 0.0f};
    }
    float widest = 0.0f;
    const auto lines = Lines(text);
    for (std::string_view line : lines) {
        widest = std::max(widest, LineWidth(font, line));
    }
    const float lineHeight = font.Ascent + font.Descent + font.LineGap;
    return glm::vec2(widest, float(lines.size()) * lineHeight) * fontSize;
}

void FontAtlas::Layout(std::string_view text, float fontSize, bool bold, platform::Alignment align,
                       const platform::UiRect& rect, std::vector<GlyphQuad>& out) {
    Font& font = fonts[bold ? 1 : 0];
    if (!font.Info || text.empty()) {
        return;
    }
    const glm::vec2 factor = platform::AlignmentFactor(align);
    const auto lines = Lines(text);
    const float lineHeight = (font.Ascent + font.Descent + font.LineGap) * fontSize;
    const float blockHeight = float(lines.size()) * lineHeight;
    // With y upwards, factor.y shares out the spare height. For two lines at size 20, ascent 0.8,
    // descent 0.2 and gap 0.2, the block is 48 high; in a rect from 0 to 100 at factor 0.5 its top
    // is 74 and the baselines are 56 and 32.
    const float blockTop = rect.Min.y + blockHeight + (rect.Size().y - blockHeight) * factor.y;
    float baseline = blockTop - font.LineGap * 0.5f * fontSize - font.Ascent * fontSize;
    for (std::string_view line : lines) {
        float pen = rect.Min.x + (rect.Size().x - LineWidth(font, line) * fontSize) * factor.x;
        uint32_t previous = 0;
        for (size_t i = 0; i < line.size();) {
            const uint32_t cp = NextCodepoint(line, i);
            if (previous) {
                pen += Kern(font, previous, cp) * fontSize;
            }
            const Glyph& g = GlyphOf(font, cp);
            if (g.HasBitmap) {
                GlyphQuad q;
                // Offset.y runs down from the baseline to the picture's top: with offset -0.7,
                // height 0.9, size 20 and baseline 100, the quad spans 96 to 114.
                q.Min = {pen + g.Offset.x * fontSize, baseline - (g.Offset.y + g.Size.y) * fontSize};
                q.Max = {q.Min.x + g.Size.x * fontSize, baseline - g.Offset.y * fontSize};
                q.UvMin = g.UvMin;
                q.UvMax = g.UvMax;
                out.push_back(q);
            }
            pen += g.Advance * fontSize;
            previous = cp;
        }
        baseline -= lineHeight;
    }
}

// Taking the rows also resets them, so the caller must upload them now; they are not reported
// again.
ChangedRows FontAtlas::TakeChanged() {
    return std::exchange(changed, ChangedRows{});
}

} // namespace cellkeep::app
