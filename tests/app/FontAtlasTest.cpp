// The font atlas owns the fonts it reads: a load replaces them whole or not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/FontAtlas.h"
#include "support/TestAssets.h"

using cellkeep::app::FontAtlas;
using cellkeep::test::TestAssets;

namespace {

// The tests read these two files from the system, so the DejaVu fonts must be installed at these
// paths. Without them the first ASSERT on Load in each test stops it.
const std::string REGULAR = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// True when each byte is zero, and also for an empty buffer, since all_of holds on an empty range.
bool Blank(const FontAtlas& atlas) {
    const auto& p = atlas.Pixels();
    return std::all_of(p.begin(), p.end(), [](uint8_t v) { return v == 0; });
}

TEST(FontAtlas, AFailedLoadKeepsTheFontsItHad) {
    TestAssets folder;
    folder.Write("notes.txt", std::string(4096, 'x'));
    folder.Write("tiny.ttf", "ab");
    const std::string notAFont = (folder.Folder() / "notes.txt").string();
    const std::string tooShort = (folder.Folder() / "tiny.ttf").string();
    const std::string missing = (folder.Folder() / "missing.ttf").string();

    FontAtlas atlas;
    ASSERT_EQ(atlas.Load(REGULAR, BOLD), "");
    const glm::vec2 regular = atlas.Measure("Cellkeep", 10, false);
    const glm::vec2 bold = atlas.Measure("Cellkeep", 10, true);
    ASSERT_GT(regular.x, 0);
    // The two widths must differ, or the checks below could not tell the regular font from the
    // bold one.
    ASSERT_NE(regular.x, bold.x);

    struct Case {
        std::string Regular, Bold, Message;
    };
    // The bad file takes either position. With REGULAR good and the bold file missing, the new
    // regular font must not be installed on its own.
    const Case cases[] = {
        {REGULAR, missing, "font " + missing + ": cannot read the file"},
        {notAFont, BOLD, "font " + notAFont + ": not a TrueType font"},
        {REGULAR, tooShort, "font " + tooShort + ": not a TrueType font"},
    };
    // One atlas goes through all the cases, so each failure also starts from what the previous
    // ones left.
    for (const auto& c : cases) {
        EXPECT_EQ(atlas.Load(c.Regular, c.Bold), c.Message);
        EXPECT_TRUE(atlas.Loaded()) << c.Message;
        EXPECT_EQ(atlas.Measure("Cellkeep", 10, false), regular) << c.Message;
        EXPECT_EQ(atlas.Measure("Cellkeep", 10, true), bold) << c.Message;
    }

    // With no earlier fonts to fall back on, a half-successful load must leave nothing: not
    // loaded, and a measured size of zero.
    FontAtlas empty;
    EXPECT_NE(empty.Load(REGULAR, missing), "");
    EXPECT_FALSE(empty.Loaded());
    EXPECT_EQ(empty.Measure("Cellkeep", 10, false), glm::vec2(0));
}

TEST(FontAtlas, ASecondLoadReplacesTheFontsAndStartsTheAtlasOver) {
    FontAtlas atlas;
    ASSERT_EQ(atlas.Load(REGULAR, BOLD), "");
    const glm::vec2 bold = atlas.Measure("Cellkeep", 10, true);
    std::vector<cellkeep::app::GlyphQuad> quads;
    atlas.Layout("Cellkeep", 10, false, cellkeep::platform::Alignment::MiddleCenter,
                 cellkeep::platform::UiRect{{0, 0}, {200, 50}}, quads);
    ASSERT_FALSE(quads.empty());
    ASSERT_FALSE(Blank(atlas));
    // Takes the changes of the first layout away, so that what the later call returns comes from
    // the second load.
    atlas.TakeChanged();

    // The bold file as the regular font: no metrics or glyphs of the old regular font stay behind.
    ASSERT_EQ(atlas.Load(BOLD, BOLD), "");
    EXPECT_TRUE(Blank(atlas));
    EXPECT_FALSE(atlas.TakeChanged().Empty()); // the blank rows reach the driver too
    EXPECT_EQ(atlas.Measure("Cellkeep", 10, false), bold);
}

} // namespace
