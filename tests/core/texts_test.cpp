/* The words every host shows: file names as hosts name them, the progress
 * line. */
#include <gtest/gtest.h>

#include <string>

#include "spritecore/texts.h"

namespace {

// The name is whatever follows the last separator of either kind: in a/b\c.c16 the later backslash
// wins, and a path that ends in a separator has an empty name.
TEST(Texts, BaseNameEndsAtTheLastSlashOrBackslash)
{
    static const char *const cases[][2] = {
        {"C:\\bg\\room.blk", "room.blk"}, {"room.blk", "room.blk"},
        {"/home/a/walk.s16", "walk.s16"}, {"a/b\\c.c16", "c.c16"},
        {"a\\b/c.c16", "c.c16"},          {"dir/", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(file_base_name(c[0]), c[1]) << c[0];
}

TEST(Texts, TheProgressLineNamesTheFile)
{
    EXPECT_EQ(progress_text("Loading", "/a/walk.c16"), "Loading walk.c16, please wait...");
    EXPECT_EQ(progress_text("Saving", "C:\\bg\\room.blk"), "Saving room.blk, please wait...");
}

TEST(Texts, AClauseBecomesASentenceAndASentenceStaysOne)
{
    static const char *const cases[][2] = {
        {"not enough memory for a frame of 1 x 2 pixels",
         "Not enough memory for a frame of 1 x 2 pixels"},
        {"Could not open 'a.c16': the file is empty", "Could not open 'a.c16': the file is empty"},
        {"", ""},
    };
    for (const auto &c : cases) {
        std::string text = c[0];
        // The text is changed in place through a pointer to its first character; in the empty case
        // that points at the terminating null, so a string of no characters must be accepted.
        text_capitalise(&text[0]);
        EXPECT_EQ(text, c[1]);
    }
}

} // namespace

TEST(Texts, ThePaddingNoteOnlyWhereTilesAreNotWhole)
{
    EXPECT_EQ(padding_note(256, 128), "");
    EXPECT_EQ(padding_note(100, 80),
              "The image is 100 x 80 pixels. A BLK background is made of whole tiles of 128 x 128, "
              "so it is saved as 128 x 128 pixels (1 x 1 tiles), padded with black on the right "
              "and at the bottom.");
    // One side off the grid is enough for a note: 128 columns fill one tile exactly, but 129 rows
    // need two, 2 x 128 = 256.
    EXPECT_NE(padding_note(128, 129).find("128 x 256 pixels (1 x 2 tiles)"), std::string::npos);
}
