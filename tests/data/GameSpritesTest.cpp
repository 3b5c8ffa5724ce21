/*
 * Registers the game's sprites beside the engine's shapes, draws them at a given size and probes
 * the pixels. General rules on size, colour and soft edges are checked for every registered name,
 * while the heart, star, hand and tower glyphs get tests of their own outline. Two coordinate
 * systems are in use: pixel rows count downward from the top, whereas AlphaAtShape takes positions
 * around the centre with y pointing up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "data/GameSprites.h"
#include "platform/graphics/SpriteRegistry.h"
#include "support/SpriteProbes.h"

using cellkeep::data::GameSprites;
using cellkeep::platform::SpriteImage;
using cellkeep::platform::SpriteRegistry;
using cellkeep::test::AlphaAtShape;
using cellkeep::test::Image;
using cellkeep::test::OpaqueCount;
using cellkeep::test::SIZE;

TEST(GameSprites, RegisterOnceBesideTheEngineShapes) {
    SpriteRegistry registry;
    // A new registry already holds the engine's shapes, so they are counted before the game's
    // names are added.
    const size_t engineShapes = registry.Names().size();
    GameSprites::Register(registry);
    EXPECT_EQ(registry.Names().size(), engineShapes + GameSprites::Names().size());
    for (const std::string& name : GameSprites::Names()) {
        EXPECT_TRUE(registry.Has(name)) << name;
    }
    // A second registration into the same registry is a fault of the program, said loudly.
    EXPECT_THROW(GameSprites::Register(registry), std::logic_error);
}

// Every sprite the game can name, the engine's shapes and the game's own pictures.
TEST(GameSprites, EverySpriteIsWhiteOnTransparentWithSoftEdges) {
    SpriteRegistry registry;
    GameSprites::Register(registry);
    for (const std::string& name : registry.Names()) {
        SCOPED_TRACE(name);
        const SpriteImage& image = Image(registry, name);
        ASSERT_EQ(image.Width, SIZE);
        ASSERT_EQ(image.Height, SIZE);
        // Four bytes for each pixel. The size checks are fatal because the loops below run up to
        // SIZE in both directions.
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
                // The colour of a fully transparent pixel is never seen, so it is left out. A
                // black but invisible background would otherwise pull the minimum to 0.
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

TEST(GameSprites, HeartIsMirrorSymmetricWithTwoLobesAndAPoint) {
    SpriteRegistry registry;
    GameSprites::Register(registry);
    const SpriteImage& heart = Image(registry, "heart");
    // Compares each column of the left half with its mirror column, 0 with SIZE - 1 and so on,
    // allowing one alpha step for rounding. The fatal assertion ends the test at the first
    // mismatch instead of reporting each pixel.
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE / 2; ++x) {
            ASSERT_NEAR(heart.AlphaAt(x, y), heart.AlphaAt(SIZE - 1 - x, y), 1) << x << "," << y;
        }
    }
    // The probes at 0.8 above and 0.8 below the centre tell the heart's way up: the notch is empty
    // and the point is filled, so an upside-down heart fails.
    EXPECT_EQ(AlphaAtShape(heart, 0.0f, 0.0f), 1.0f);
    EXPECT_EQ(AlphaAtShape(heart, -0.45f, 0.5f), 1.0f); // left lobe
    EXPECT_EQ(AlphaAtShape(heart, 0.45f, 0.5f), 1.0f);  // right lobe
    EXPECT_EQ(AlphaAtShape(heart, 0.0f, 0.8f), 0.0f);   // the notch between the lobes
    EXPECT_EQ(AlphaAtShape(heart, 0.0f, -0.8f), 1.0f);  // the point
    EXPECT_EQ(AlphaAtShape(heart, 0.4f, -0.8f), 0.0f);  // beside the point
}

TEST(GameSprites, StarHasFivePointsTheFirstOneUp) {
    SpriteRegistry registry;
    GameSprites::Register(registry);
    const SpriteImage& star = Image(registry, "star", 256);
    // The star's centre is its centroid.
    double sx = 0, sy = 0, sa = 0;
    for (int y = 0; y < star.Height; ++y) {
        for (int x = 0; x < star.Width; ++x) {
            // Weighting by alpha lets the soft edge pixels count in part. The added 0.5 uses pixel
            // centres: a full row of 256 then averages 128, the middle of the picture, and not
            // 127.5.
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
    // Counts the changes from outside to inside along the circle, one for each point crossed.
    int points = 0;
    bool wasInside = false;
    constexpr int SAMPLES = 720;
    std::vector<double> pointAngles;
    // The first sample only sets wasInside. The last one repeats the starting angle, so a change
    // between the final step and the start is still counted. Each step is half a degree.
    for (int i = 0; i <= SAMPLES; ++i) {
        // Starts 0.3 radians, about 17 degrees, past straight up, to keep the start away from the
        // middle of the top point.
        const double angle = 2.0 * std::numbers::pi * i / SAMPLES + std::numbers::pi / 2.0 + 0.3;
        // The sine is subtracted because rows grow downward while the angle turns upward.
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

TEST(GameSprites, HandPointsUp) {
    SpriteRegistry registry;
    GameSprites::Register(registry);
    // A raised index finger: the top third is one narrow column, the lower half a wide fist.
    const SpriteImage& hand = Image(registry, "hand");
    int widest = 0;
    // Leaves out the top tenth, since every row examined must contain part of the finger and the
    // tip may begin below the picture's edge.
    for (int y = SIZE / 10; y < SIZE / 3; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < SIZE; ++x) {
            if (hand.AlphaAt(x, y) >= 128) {
                // Ends up as the rightmost opaque column while first keeps the leftmost, so the
                // width is the full span and includes any holes.
                last = x;
                first = first < 0 ? x : first;
            }
        }
        ASSERT_GE(first, 0) << "row " << y << " of the finger is empty";
        widest = std::max(widest, last - first + 1);
    }
    EXPECT_LT(widest, SIZE / 3);
    // The lower band has one and a half times as many rows as the upper, so three times the pixels
    // means more than twice the average width.
    EXPECT_GT(OpaqueCount(hand, SIZE / 2, SIZE), 3 * OpaqueCount(hand, 0, SIZE / 3));
}

TEST(GameSprites, TowerGlyphsAreTellApartByShapeAlone) {
    SpriteRegistry registry;
    GameSprites::Register(registry);
    const std::vector<std::string> glyphs = {"triangle", "square", "diamond", "hexagon", "plus"};
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // Starting after i compares each pair once and no glyph with itself: five glyphs make ten
        // pairs.
        for (size_t j = i + 1; j < glyphs.size(); ++j) {
            const SpriteImage& a = Image(registry, glyphs[i], 64);
            const SpriteImage& b = Image(registry, glyphs[j], 64);
            // The shared area divided by the combined area is 1 for identical shapes. Below 0.85,
            // more than 15 percent of the combined area belongs to just one glyph; 900 shared of
            // 1000 would fail.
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
