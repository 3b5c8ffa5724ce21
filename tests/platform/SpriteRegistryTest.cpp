/*
 * Checks the sprite registry from outside: the drawings it makes, the names it holds, its cache,
 * its background preparation and the errors it gives. A test builds its own registry, so custom
 * names and cached images do not carry over to the next. Drawings are judged by their pixels, with
 * coverage read from the alpha channel, either at pixel positions or through a probe that takes
 * shape coordinates centred on zero. Failures come back as values: registering and writing a file
 * give an error text, empty on success, and a lookup gives a null image with its own text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/SpriteRegistry.h"
#include "support/SpriteProbes.h"

using cellkeep::platform::SpriteDefinition;
using cellkeep::platform::SpriteImage;
using cellkeep::platform::SpriteRegistry;
using cellkeep::platform::SpriteSample;
using cellkeep::test::AlphaAtShape;
using cellkeep::test::Image;
using cellkeep::test::SIZE;

TEST(SpriteRegistry, CircleCoverageMatchesItsArea) {
    SpriteRegistry registry;
    const SpriteImage& image = Image(registry, "circle", 256);
    double sum = 0.0;
    for (int y = 0; y < image.Height; ++y) {
        for (int x = 0; x < image.Width; ++x) {
            // Alpha runs from 0 to 1 here, so an edge pixel that is half covered adds half a pixel
            // and the sum approximates the disc's area in pixels.
            sum += image.At(x, y).a;
        }
    }
    // The disc's radius is 0.92 of the half size; anti-aliased coverage keeps the area within a pixel ring.
    const double expected = std::numbers::pi * std::pow(0.92 * 128.0, 2);
    // The radius is 0.92 * 128 = 117.76 pixels, so the area is about 43566 and the allowance is 5%
    // of the circumference of 740, about 37 pixels. Edges drawn without partial coverage or a
    // slightly different radius can exceed that.
    EXPECT_NEAR(sum, expected, 2.0 * std::numbers::pi * 0.92 * 128.0 * 0.05);
}

TEST(SpriteRegistry, RingIsHollow) {
    SpriteRegistry registry;
    const SpriteImage& ring = Image(registry, "ring");
    // The comparisons are exact, so the probed points have to lie clear of the anti-aliased edges,
    // where alpha falls between 0 and 1.
    EXPECT_EQ(AlphaAtShape(ring, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(AlphaAtShape(ring, 0.78f, 0.0f), 1.0f);
    EXPECT_EQ(AlphaAtShape(ring, 0.0f, -0.78f), 1.0f);
}

TEST(SpriteRegistry, RoundedRectSlicesIntoStretchableEdges) {
    SpriteRegistry registry;
    for (const char* name : {"rounded_rect", "rounded_frame"}) {
        SCOPED_TRACE(name);
        const SpriteImage& panel = Image(registry, name);
        const auto& b = panel.Border;
        // These limits also guarantee that a middle strip exists. Without one the loop below would
        // run no times and the test would pass without comparing a pixel.
        ASSERT_GT(b.Left, 0);
        ASSERT_LT(b.Left + b.Right, panel.Width);
        ASSERT_LT(b.Top + b.Bottom, panel.Height);
        // Between the insets every row is the same (stretching vertically repeats it), and every
        // column likewise, so a 9-slice draw has no seams.
        for (int y = b.Top; y < panel.Height - b.Bottom; ++y) {
            for (int x = 0; x < panel.Width; ++x) {
                ASSERT_EQ(panel.AlphaAt(x, y), panel.AlphaAt(x, b.Top)) << x << "," << y;
                // The indices are swapped so that one loop covers both directions: y picks a
                // column of the middle strip and x a row. This relies on the panel being square
                // with the same insets on both axes.
                ASSERT_EQ(panel.AlphaAt(y, x), panel.AlphaAt(b.Left, x)) << y << "," << x;
            }
        }
    }
    const SpriteImage& panel = Image(registry, "rounded_rect");
    EXPECT_EQ(panel.AlphaAt(panel.Width / 2, panel.Height / 2), 255);
    EXPECT_EQ(panel.AlphaAt(panel.Width / 2, 5), 255) << "the filled panel reaches close to its edges";
}

TEST(SpriteRegistry, HoldsOnlyTheEnginesOwnShapes) {
    // The engine draws interface shapes; pictures of a game (its icons, its towers' glyphs) are the
    // game's to register.
    const auto& names = SpriteRegistry::BuiltInNames();
    // Comparing the whole lists shows that a new registry starts with the built-in names and
    // nothing else.
    EXPECT_EQ(SpriteRegistry().Names(), names);
    for (const char* shape : {"circle", "ring", "glow", "rounded_rect", "rounded_frame", "gear"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), shape), names.end()) << shape;
    }
    for (const char* picture : {"heart", "coin", "hand", "triangle", "hexagon"}) {
        EXPECT_EQ(std::find(names.begin(), names.end(), picture), names.end()) << picture;
    }
}

TEST(SpriteRegistry, MeasuredAspectFollowsTheDrawnPixels) {
    SpriteRegistry registry;
    SpriteDefinition wide;
    wide.Aspect = 1.5f;
    // Full coverage everywhere leaves no transparent margin, so the measured aspect can only come
    // from the rounded pixel size of the image.
    wide.Shade = [](glm::vec2, float) { return SpriteSample{1.0f, 1.0f}; };
    ASSERT_EQ(registry.Register("wide", wide), "");
    // At 64 pixels: 64 x round(64 / 1.5) = 43.
    EXPECT_FLOAT_EQ(registry.MeasuredAspect("wide"), 64.0f / 43.0f);
    EXPECT_FLOAT_EQ(registry.MeasuredAspect("circle"), 1.0f);
    // An unknown name gives the neutral aspect 1 rather than an error, so callers cannot use this
    // value to tell whether a sprite exists.
    EXPECT_FLOAT_EQ(registry.MeasuredAspect("no_such_sprite"), 1.0f);
}

TEST(SpriteRegistry, CachesPerNameAndSize) {
    SpriteRegistry registry;
    auto first = registry.Get("gear");
    auto again = registry.Get("gear", SpriteRegistry::DEFAULT_SIZE);
    auto small = registry.Get("gear", 32);
    ASSERT_TRUE(first && again && small);
    // These compare pointers, not pixels: the default size and the same size given explicitly must
    // share one cache entry, while size 32 gets an image of its own.
    EXPECT_EQ(first.Image, again.Image);
    EXPECT_NE(first.Image, small.Image);
    EXPECT_EQ(small.Image->Width, 32);
    EXPECT_EQ(first.Image->Width, SpriteRegistry::DEFAULT_SIZE);
}

TEST(SpriteRegistry, PreparedDrawingsAreTheSameAsDrawingsOnDemand) {
    const auto same = [](const SpriteImage& a, const SpriteImage& b) {
        return a.Width == b.Width && a.Height == b.Height && a.Pixels == b.Pixels &&
               a.Border.Left == b.Border.Left && a.Border.Top == b.Border.Top &&
               a.Border.Right == b.Border.Right && a.Border.Bottom == b.Border.Bottom;
    };
    SpriteRegistry onDemand;
    // Asked for at once, in the middle of the drawing, after it, at another size, and registered
    // after the preparing started (drawn on demand then).
    SpriteRegistry prepared;
    prepared.Prepare(48);
    ASSERT_EQ(prepared.Register("late", {[](glm::vec2 p, float) {
                                    return SpriteSample{1.0f, p.x > 0 ? 1.0f : 0.0f};
                                }}),
              "");
    ASSERT_EQ(onDemand.Register("late", {[](glm::vec2 p, float) {
                                    return SpriteSample{1.0f, p.x > 0 ? 1.0f : 0.0f};
                                }}),
              "");
    for (const std::string& name : prepared.Names()) {
        // 48 is the size being prepared and 20 is not, so each name is fetched once from the
        // prepared size and once from a size drawn on demand. The names include the one registered
        // late.
        for (int size : {48, 20}) {
            SCOPED_TRACE(name + " at " + std::to_string(size));
            const auto a = prepared.Get(name, size), b = onDemand.Get(name, size);
            ASSERT_TRUE(a && b);
            EXPECT_TRUE(same(*a.Image, *b.Image));
            EXPECT_EQ(prepared.Get(name, size).Image, a.Image); // cached, not taken again
        }
    }
    // A registry destroyed while it prepares stops its thread.
    SpriteRegistry dropped;
    // The largest size makes it likely that drawing is still under way when the test ends. No
    // expectation follows, because the check is that the destructor returns.
    dropped.Prepare(SpriteRegistry::MAX_SIZE);
}

TEST(SpriteRegistry, BadLookupsAreErrorsThatNameTheProblem) {
    SpriteRegistry registry;
    struct Case {
        std::string name;
        int size;
        std::string mentions;
    };
    // The sizes sit on both sides of the accepted range, with MAX_SIZE + 1 the first one too
    // large. The last column is a piece of text the error has to contain.
    const std::vector<Case> cases = {{"harte", 128, "harte"},
                                     {"", 128, "no sprite"},
                                     {"circle", 0, "size 0"},
                                     {"circle", 3, "size 3"},
                                     {"circle", SpriteRegistry::MAX_SIZE + 1, "outside"}};
    for (const Case& c : cases) {
        auto lookup = registry.Get(c.name, c.size);
        EXPECT_FALSE(lookup) << c.name << " " << c.size;
        EXPECT_EQ(lookup.Image, nullptr);
        EXPECT_NE(lookup.Error.find(c.mentions), std::string::npos) << lookup.Error;
    }
    EXPECT_FALSE(registry.Has("harte"));
    EXPECT_TRUE(registry.Has("circle"));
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
    // The requested size is the width and the height follows from the aspect: 64 / 2 = 32.
    EXPECT_EQ(lookup.Image->Height, 32);
    // The middle of the image is at x = 32, so pixel 10 has a negative p.x and is transparent,
    // while pixel 50 is on the opaque side.
    EXPECT_EQ(lookup.Image->AlphaAt(10, 16), 0);
    EXPECT_EQ(lookup.Image->AlphaAt(50, 16), 255);
    // An 8-bit channel cannot hold 0.5 exactly; 127/255 and 128/255 both lie within the tolerance.
    EXPECT_NEAR(lookup.Image->At(50, 16).r, 0.5f, 0.01f);

    SpriteDefinition noShade;
    // The bad definitions are copies of one that was just accepted, with a single field spoiled,
    // so a refusal can only be due to that field.
    SpriteDefinition badAspect = wide;
    badAspect.Aspect = 0.0f;
    SpriteDefinition badBorder = wide;
    badBorder.BorderLeft = 0.6f;
    struct Case {
        std::string name;
        SpriteDefinition definition;
        std::string mentions;
    };
    // Both kinds of name clash are covered: "circle" is built in and "half" was registered above.
    const std::vector<Case> cases = {{"", wide, "empty"},           {"circle", wide, "already"},
                                     {"half", wide, "already"},     {"blank", noShade, "shading"},
                                     {"flat", badAspect, "aspect"}, {"edgy", badBorder, "border"}};
    for (const Case& c : cases) {
        const std::string error = registry.Register(c.name, c.definition);
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.name << ": " << error;
    }
    EXPECT_FALSE(registry.Has("blank"));
    // The built-in circle was not replaced.
    EXPECT_EQ(registry.Get("circle").Image->Width, SpriteRegistry::DEFAULT_SIZE);
}

TEST(SpriteRegistry, SheetShowsEverySpriteOverAnOpaqueBackground) {
    SpriteRegistry registry;
    // Three names in 2 columns need 2 rows, so cells of 32 pixels give a sheet of 64 by 64. The
    // unknown name "nothing" does not fail the sheet; its cell still has to be opaque.
    const SpriteImage sheet = registry.ComposeSheet({"circle", "gear", "nothing"}, 32, 2);
    EXPECT_EQ(sheet.Width, 64);
    EXPECT_EQ(sheet.Height, 64);
    for (int y = 0; y < sheet.Height; ++y) {
        for (int x = 0; x < sheet.Width; ++x) {
            ASSERT_EQ(sheet.AlphaAt(x, y), 255);
        }
    }
    EXPECT_GT(sheet.At(16, 16).r, 0.9f);    // inside the circle
    // The gear is in the second cell, which starts at x = 32. Its corner lies outside the shape,
    // so the dark background shows there.
    EXPECT_LT(sheet.At(32 + 2, 2).r, 0.5f); // gear cell, its corner
    EXPECT_NE(SpriteRegistry::WritePng(SpriteImage{}, "/nonexistent/x.png"), "");
}
