/*
 * Checks that text over the limit loses its start, not its end, with the ellipsis counted as one
 * unit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/NoticeBanner.h"

TEST(NoticeBanner, ALongDetailKeepsItsEndBehindAnEllipsis) {
    struct Case {
        std::string Text;
        size_t MaxChars;
        std::string Shown;
    };
    const std::string ellipsis = "\xE2\x80\xA6";
    // The limit counts bytes: 9 leaves 8 for "run.json". With 4, the last three bytes begin inside
    // a letter, so just "/x" remains.
    const std::vector<Case> cases = {
        {"/home/a/run.json", 16, "/home/a/run.json"}, // fits exactly
        {"/home/a/run.json", 9, ellipsis + "run.json"},
        // A cut inside a two-byte letter starts after it.
        {"/d\xC3\xA9j\xC3\xA0/x", 4, ellipsis + "/x"},
        {"abc", 1, ellipsis},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cellkeep::app::NoticeBanner::KeepEnd(c.Text, c.MaxChars), c.Shown) << c.Text;
    }
}
