// The game's own distance fields against stb_truetype's, which measure every pixel against every
// edge of the outline exactly: same box, same values to within the flattening of curves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stb/stb_truetype.h>

#include "app/GlyphField.h"

using cellkeep::app::GlyphField;

namespace {

constexpr int PADDING = 6;
constexpr uint8_t ON_EDGE = 128;
constexpr float PER_PIXEL = float(ON_EDGE) / PADDING;

struct LoadedFont {
    std::vector<unsigned char> Data;
    stbtt_fontinfo Info{};
    float Scale = 0;
};

LoadedFont Load(const std::string& path, float emPixels) {
    LoadedFont f;
    std::ifstream in(path, std::ios::binary);
    f.Data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!f.Data.empty() && stbtt_InitFont(&f.Info, f.Data.data(), 0)) {
        f.Scale = stbtt_ScaleForMappingEmToPixels(&f.Info, emPixels);
    }
    return f;
}

TEST(GlyphField, MatchesTheExactFieldOfEveryPrintableGlyph) {
    // The game's two fonts at its size, a small size where curves are tight, and a large one.
    struct Case {
        std::string Path;
        float EmPixels;
    };
    const Case cases[] = {{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 40.0f},
                          {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 40.0f},
                          {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 11.0f},
                          {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 96.0f}};
    for (const Case& c : cases) {
        LoadedFont font = Load(c.Path, c.EmPixels);
        ASSERT_GT(font.Scale, 0.0f) << c.Path;
        // Printable ASCII, and a few beyond: accents (several contours), a ligature, a missing glyph.
        std::vector<int> codepoints;
        for (int cp = 32; cp < 127; ++cp) {
            codepoints.push_back(cp);
        }
        for (int cp : {0xE9, 0xC5, 0x2665, 0xFB01, 0x10FFFF}) {
            codepoints.push_back(cp);
        }
        for (int cp : codepoints) {
            SCOPED_TRACE(c.Path + " at " + std::to_string(c.EmPixels) + " px, U+" + std::to_string(cp));
            int w = 0, h = 0, ox = 0, oy = 0;
            unsigned char* exact = stbtt_GetCodepointSDF(&font.Info, font.Scale, cp, PADDING, ON_EDGE,
                                                         PER_PIXEL, &w, &h, &ox, &oy);
            const GlyphField made = GlyphField::Make(font.Info, font.Scale, cp, PADDING, ON_EDGE, PER_PIXEL);
            ASSERT_EQ(made.Made, exact != nullptr);
            if (!exact) {
                continue;
            }
            ASSERT_EQ(made.Width, w);
            ASSERT_EQ(made.Height, h);
            EXPECT_EQ(made.OffsetX, ox);
            EXPECT_EQ(made.OffsetY, oy);
            ASSERT_EQ(made.Pixels.size(), size_t(w) * size_t(h));
            // A step is 1/21 of a pixel: two steps allow for the curves' flattening and rounding. Any
            // pixel on the wrong side of the outline would be off by far more.
            int worst = 0;
            for (size_t i = 0; i < made.Pixels.size(); ++i) {
                worst = std::max(worst, std::abs(int(made.Pixels[i]) - int(exact[i])));
            }
            EXPECT_LE(worst, 2);
            stbtt_FreeSDF(exact, nullptr);
        }
    }
}

TEST(GlyphField, NothingForAZeroScale) {
    LoadedFont font = Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 40.0f);
    ASSERT_GT(font.Scale, 0.0f);
    EXPECT_FALSE(GlyphField::Make(font.Info, 0.0f, 'A', PADDING, ON_EDGE, PER_PIXEL).Made);
    EXPECT_FALSE(GlyphField::Make(font.Info, font.Scale, ' ', PADDING, ON_EDGE, PER_PIXEL).Made);
}

} // namespace
