#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/SpriteRegistry.h"

using cellkeep::platform::SpriteDefinition;
using cellkeep::platform::SpriteImage;
using cellkeep::platform::SpriteRegistry;
using cellkeep::platform::SpriteSample;

namespace {

constexpr int SIZE = 128;

const SpriteImage& Image(SpriteRegistry& registry, const std::string& name, int size = SIZE) {
    auto lookup = registry.Get(name, size);
    EXPECT_TRUE(lookup) << lookup.Error;
    static const SpriteImage empty;
    return lookup ? *lookup.Image : empty;
}

// Alpha in [0, 1] at shape coordinates (y up, [-1, 1] over the height), nearest pixel.
float AlphaAtShape(const SpriteImage& image, float x, float y) {
    const int px = int(std::floor((x + 1.0f) * 0.5f * float(image.Width)));
    const int py = int(std::floor((1.0f - y) * 0.5f * float(image.Height)));
    return float(image.AlphaAt(px, py)) / 255.0f;
}

// Number of opaque pixels (alpha at least half) in rows [top, bottom).
int OpaqueCount(const SpriteImage& image, int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.Width; ++x) {
            count += image.AlphaAt(x, y) >= 128;
        }
    }
    return count;
}

} // namespace

TEST(SpriteRegistry, EveryBuiltInIsWhiteOnTransparentWithSoftEdges) {
    SpriteRegistry registry;
    ASSERT_FALSE(SpriteRegistry::BuiltInNames().empty());
    for (const std::string& name : SpriteRegistry::BuiltInNames()) {
        SCOPED_TRACE(name);
        const SpriteImage& image = Image(registry, name);
        ASSERT_EQ(image.Width, SIZE);
        ASSERT_EQ(image.Height, SIZE);
        ASSERT_EQ(image.Pixels.size(), size_t(SIZE * SIZE * 4));
        for (auto [x, y] : {std::pair{0, 0}, {SIZE - 1, 0}, {0, SIZE - 1}, {SIZE - 1, SIZE - 1}}) {
            EXPECT_EQ(image.AlphaAt(x, y), 0) << "corner " << x << "," << y;
        }
        int opaque = 0, partial = 0;
        float darkest = 1.0f;
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x) {
                const glm::vec4 c = image.At(x, y);
                opaque += c.a == 1.0f;
                partial += c.a > 0.0f && c.a < 1.0f;
                EXPECT_TRUE(c.r == c.g && c.g == c.b) << "not grey at " << x << "," << y;
                if (c.a > 0.0f) {
                    darkest = std::min(darkest, c.r);
                }
            }
        }
        EXPECT_GT(opaque, 0);
        EXPECT_GT(partial, 0) << "edges are not anti-aliased";
        EXPECT_GE(darkest, 0.4f) << "detail lines must stay light enough to take a tint";
    }
}

TEST(SpriteRegistry, CircleCoverageMatchesItsArea) {
    SpriteRegistry registry;
    const SpriteImage& image = Image(registry, "circle", 256);
    double sum = 0.0;
    for (int y = 0; y < image.Height; ++y) {
        for (int x = 0; x < image.Width; ++x) {
            sum += image.At(x, y).a;
        }
    }
    // The disc's radius is 0.92 of the half size; anti-aliased coverage keeps the area within a pixel ring.
    const double expected = std::numbers::pi * std::pow(0.92 * 128.0, 2);
    EXPECT_NEAR(sum, expected, 2.0 * std::numbers::pi * 0.92 * 128.0 * 0.05);
}

TEST(SpriteRegistry, HeartIsMirrorSymmetricWithTwoLobesAndAPoint) {
    SpriteRegistry registry;
    const SpriteImage& heart = Image(registry, "heart");
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE / 2; ++x) {
            ASSERT_NEAR(heart.AlphaAt(x, y), heart.AlphaAt(SIZE - 1 - x, y), 1) << x << "," << y;
        }
    }
    EXPECT_EQ(AlphaAtShape(heart, 0.0f, 0.0f), 1.0f);
    EXPECT_EQ(AlphaAtShape(heart, -0.45f, 0.5f), 1.0f); // left lobe
    EXPECT_EQ(AlphaAtShape(heart, 0.45f, 0.5f), 1.0f);  // right lobe
    EXPECT_EQ(AlphaAtShape(heart, 0.0f, 0.8f), 0.0f);   // the notch between the lobes
    EXPECT_EQ(AlphaAtShape(heart, 0.0f, -0.8f), 1.0f);  // the point
    EXPECT_EQ(AlphaAtShape(heart, 0.4f, -0.8f), 0.0f);  // beside the point
}

TEST(SpriteRegistry, StarHasFivePointsTheFirstOneUp) {
    SpriteRegistry registry;
    const SpriteImage& star = Image(registry, "star", 256);
    // The star's centre is its centroid.
    double sx = 0, sy = 0, sa = 0;
    for (int y = 0; y < star.Height; ++y) {
        for (int x = 0; x < star.Width; ++x) {
            const double a = star.At(x, y).a;
            sx += a * (x + 0.5);
            sy += a * (y + 0.5);
            sa += a;
        }
    }
    const double cx = sx / sa, cy = sy / sa;
    EXPECT_NEAR(cx, star.Width / 2.0, 0.5);
    // On a circle between the inner and the outer corners the star is inside exactly at its points.
    const double radius = 0.7 * star.Height / 2.0;
    int points = 0;
    bool wasInside = false;
    constexpr int SAMPLES = 720;
    std::vector<double> pointAngles;
    for (int i = 0; i <= SAMPLES; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / SAMPLES + std::numbers::pi / 2.0 + 0.3;
        const int x = int(cx + radius * std::cos(angle)), y = int(cy - radius * std::sin(angle));
        const bool inside = star.AlphaAt(x, y) >= 128;
        if (inside && !wasInside && i > 0) {
            ++points;
        }
        wasInside = inside;
    }
    EXPECT_EQ(points, 5);
    // Straight up from the centre is a point, straight down is a gap between two points.
    EXPECT_GE(star.AlphaAt(int(cx), int(cy - radius)), 128);
    EXPECT_EQ(star.AlphaAt(int(cx), int(cy + radius)), 0);
}

TEST(SpriteRegistry, RingIsHollowAndHandPointsUp) {
    SpriteRegistry registry;
    const SpriteImage& ring = Image(registry, "ring");
    EXPECT_EQ(AlphaAtShape(ring, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(AlphaAtShape(ring, 0.78f, 0.0f), 1.0f);
    EXPECT_EQ(AlphaAtShape(ring, 0.0f, -0.78f), 1.0f);

    // A raised index finger: the top third is one narrow column, the lower half a wide fist.
    const SpriteImage& hand = Image(registry, "hand");
    int widest = 0;
    for (int y = SIZE / 10; y < SIZE / 3; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < SIZE; ++x) {
            if (hand.AlphaAt(x, y) >= 128) {
                last = x;
                first = first < 0 ? x : first;
            }
        }
        ASSERT_GE(first, 0) << "row " << y << " of the finger is empty";
        widest = std::max(widest, last - first + 1);
    }
    EXPECT_LT(widest, SIZE / 3);
    EXPECT_GT(OpaqueCount(hand, SIZE / 2, SIZE), 3 * OpaqueCount(hand, 0, SIZE / 3));
}

TEST(SpriteRegistry, RoundedRectSlicesIntoStretchableEdges) {
    SpriteRegistry registry;
    for (const char* name : {"rounded_rect", "rounded_frame"}) {
        SCOPED_TRACE(name);
        const SpriteImage& panel = Image(registry, name);
        const auto& b = panel.Border;
        ASSERT_GT(b.Left, 0);
        ASSERT_LT(b.Left + b.Right, panel.Width);
        ASSERT_LT(b.Top + b.Bottom, panel.Height);
        // Between the insets every row is the same (stretching vertically repeats it), and every
        // column likewise, so a 9-slice draw has no seams.
        for (int y = b.Top; y < panel.Height - b.Bottom; ++y) {
            for (int x = 0; x < panel.Width; ++x) {
                ASSERT_EQ(panel.AlphaAt(x, y), panel.AlphaAt(x, b.Top)) << x << "," << y;
                ASSERT_EQ(panel.AlphaAt(y, x), panel.AlphaAt(b.Left, x)) << y << "," << x;
            }
        }
    }
    const SpriteImage& panel = Image(registry, "rounded_rect");
    EXPECT_EQ(panel.AlphaAt(panel.Width / 2, panel.Height / 2), 255);
    EXPECT_EQ(panel.AlphaAt(panel.Width / 2, 5), 255) << "the filled panel reaches close to its edges";
}

TEST(SpriteRegistry, TowerGlyphsAreTellApartByShapeAlone) {
    SpriteRegistry registry;
    const std::vector<std::string> glyphs = {"triangle", "square", "diamond", "hexagon", "plus"};
    for (size_t i = 0; i < glyphs.size(); ++i) {
        for (size_t j = i + 1; j < glyphs.size(); ++j) {
            const SpriteImage& a = Image(registry, glyphs[i], 64);
            const SpriteImage& b = Image(registry, glyphs[j], 64);
            int both = 0, either = 0;
            for (int y = 0; y < 64; ++y) {
                for (int x = 0; x < 64; ++x) {
                    const bool inA = a.AlphaAt(x, y) >= 128, inB = b.AlphaAt(x, y) >= 128;
                    both += inA && inB;
                    either += inA || inB;
                }
            }
            EXPECT_LT(double(both) / either, 0.85) << glyphs[i] << " vs " << glyphs[j];
        }
    }
}

TEST(SpriteRegistry, CachesPerNameAndSize) {
    SpriteRegistry registry;
    auto first = registry.Get("coin");
    auto again = registry.Get("coin", SpriteRegistry::DEFAULT_SIZE);
    auto small = registry.Get("coin", 32);
    ASSERT_TRUE(first && again && small);
    EXPECT_EQ(first.Image, again.Image);
    EXPECT_NE(first.Image, small.Image);
    EXPECT_EQ(small.Image->Width, 32);
    EXPECT_EQ(first.Image->Width, SpriteRegistry::DEFAULT_SIZE);
}

TEST(SpriteRegistry, BadLookupsAreErrorsThatNameTheProblem) {
    SpriteRegistry registry;
    struct Case {
        std::string name;
        int size;
        std::string mentions;
    };
    const std::vector<Case> cases = {{"harte", 128, "harte"},
                                     {"", 128, "no sprite"},
                                     {"heart", 0, "size 0"},
                                     {"heart", 3, "size 3"},
                                     {"heart", SpriteRegistry::MAX_SIZE + 1, "outside"}};
    for (const Case& c : cases) {
        auto lookup = registry.Get(c.name, c.size);
        EXPECT_FALSE(lookup) << c.name << " " << c.size;
        EXPECT_EQ(lookup.Image, nullptr);
        EXPECT_NE(lookup.Error.find(c.mentions), std::string::npos) << lookup.Error;
    }
    EXPECT_FALSE(registry.Has("harte"));
    EXPECT_TRUE(registry.Has("heart"));
}

TEST(SpriteRegistry, RegistersCustomDrawingsAndRefusesBadOnes) {
    SpriteRegistry registry;
    SpriteDefinition wide;
    wide.Aspect = 2.0f;
    wide.Shade = [](glm::vec2 p, float) { return SpriteSample{0.5f, p.x > 0.0f ? 1.0f : 0.0f}; };
    ASSERT_EQ(registry.Register("half", wide), "");
    auto lookup = registry.Get("half", 64);
    ASSERT_TRUE(lookup) << lookup.Error;
    EXPECT_EQ(lookup.Image->Width, 64);
    EXPECT_EQ(lookup.Image->Height, 32);
    EXPECT_EQ(lookup.Image->AlphaAt(10, 16), 0);
    EXPECT_EQ(lookup.Image->AlphaAt(50, 16), 255);
    EXPECT_NEAR(lookup.Image->At(50, 16).r, 0.5f, 0.01f);

    SpriteDefinition noShade;
    SpriteDefinition badAspect = wide;
    badAspect.Aspect = 0.0f;
    SpriteDefinition badBorder = wide;
    badBorder.BorderLeft = 0.6f;
    struct Case {
        std::string name;
        SpriteDefinition definition;
        std::string mentions;
    };
    const std::vector<Case> cases = {{"", wide, "empty"},           {"heart", wide, "already"},
                                     {"half", wide, "already"},     {"blank", noShade, "shading"},
                                     {"flat", badAspect, "aspect"}, {"edgy", badBorder, "border"}};
    for (const Case& c : cases) {
        const std::string error = registry.Register(c.name, c.definition);
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.name << ": " << error;
    }
    EXPECT_FALSE(registry.Has("blank"));
    // The built-in heart was not replaced.
    EXPECT_EQ(registry.Get("heart").Image->Width, SpriteRegistry::DEFAULT_SIZE);
}

TEST(SpriteRegistry, SheetShowsEverySpriteOverAnOpaqueBackground) {
    SpriteRegistry registry;
    const SpriteImage sheet = registry.ComposeSheet({"heart", "star", "nothing"}, 32, 2);
    EXPECT_EQ(sheet.Width, 64);
    EXPECT_EQ(sheet.Height, 64);
    for (int y = 0; y < sheet.Height; ++y) {
        for (int x = 0; x < sheet.Width; ++x) {
            ASSERT_EQ(sheet.AlphaAt(x, y), 255);
        }
    }
    EXPECT_GT(sheet.At(16, 16).r, 0.9f);    // inside the heart
    EXPECT_LT(sheet.At(32 + 2, 2).r, 0.5f); // star cell, its corner
    EXPECT_NE(SpriteRegistry::WritePng(SpriteImage{}, "/nonexistent/x.png"), "");
}
