// Distance fields of the printable ASCII glyphs at the game's size: the game's own (from the
// outline's segments) against stb_truetype's exact ones, for one font.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

#include <stb/stb_truetype.h>

#include "app/FontAtlas.h"
#include "app/GlyphField.h"

namespace {

using cellkeep::app::FontAtlas;
using cellkeep::app::GlyphField;

// Info refers into the bytes of Data instead of copying them, so Data must stay unchanged for as
// long as Info is used, and a copy of this struct would still point at the first one's bytes.
// Scale stays 0 if the file is missing or not accepted as a font.
struct DejaVu {
    std::vector<unsigned char> Data;
    stbtt_fontinfo Info{};
    float Scale = 0;
    DejaVu() {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        Data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // stbtt_InitFont is given no length, so an empty buffer has to be ruled out first.
        if (!Data.empty() && stbtt_InitFont(&Info, Data.data(), 0)) {
            Scale = stbtt_ScaleForMappingEmToPixels(&Info, float(FontAtlas::EM_PIXELS));
        }
    }
};

// Makes the field fall from ON_EDGE at the outline to 0 at PADDING pixels outside it; with 128 and
// 8, for example, that would be 16 per pixel. The cast comes before the division to keep the
// fraction.
constexpr float PER_PIXEL = float(FontAtlas::ON_EDGE) / FontAtlas::PADDING;

// The font, or null with the benchmark skipped where it is not installed.
const DejaVu* FontFor(benchmark::State& state) {
    static const DejaVu font;
    if (font.Scale == 0) {
        // SkipWithError does not leave the benchmark function, hence the null that callers must
        // check.
        state.SkipWithError("no DejaVu Sans on this machine");
        return nullptr;
    }
    return &font;
}

void GlyphFieldsFromSegments(benchmark::State& state) {
    const DejaVu* font = FontFor(state);
    if (!font) {
        return;
    }
    for (auto _ : state) {
        // Codes 32 to 126, so one iteration is 95 glyphs.
        for (int cp = 32; cp < 127; ++cp) {
            GlyphField field = GlyphField::Make(font->Info, font->Scale, cp, FontAtlas::PADDING,
                                                FontAtlas::ON_EDGE, PER_PIXEL);
            benchmark::DoNotOptimize(field.Pixels.data());
        }
    }
}
BENCHMARK(GlyphFieldsFromSegments)->Unit(benchmark::kMillisecond);

void GlyphFieldsExact(benchmark::State& state) {
    const DejaVu* font = FontFor(state);
    if (!font) {
        return;
    }
    for (auto _ : state) {
        for (int cp = 32; cp < 127; ++cp) {
            int w = 0, h = 0, x = 0, y = 0;
            unsigned char* field = stbtt_GetCodepointSDF(&font->Info, font->Scale, cp, FontAtlas::PADDING,
                                                         FontAtlas::ON_EDGE, PER_PIXEL, &w, &h, &x, &y);
            benchmark::DoNotOptimize(field);
            // Freed inside the loop, as the other benchmark's field is destroyed there, so both
            // times include releasing the result. A glyph without an outline, such as the space,
            // gives null, which may be freed too.
            stbtt_FreeSDF(field, nullptr);
        }
    }
}
BENCHMARK(GlyphFieldsExact)->Unit(benchmark::kMillisecond);

} // namespace
