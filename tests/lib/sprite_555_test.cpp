/*
 * Tests the in-place conversion of a sprite's colour words from 5-5-5 to 5-6-5. Helpers build
 * sprites on the heap from nested lists of runs, each test calls the converter, and the results
 * are read back from the runs or as RGB lines. Bit 0 of the sprite's flags marks 5-6-5 data: it is
 * set by a successful conversion and makes a later call leave the words alone. The outcome of each
 * call is read from the global c16_ERR, so it has to be checked before another library call can
 * change it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "general.h"
#include "sprite.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// The words go into a malloc block because the run keeps the pointer as its pixels, and one test
// releases it with free.
uint16_t *heap_words(const std::vector<uint16_t> &words)
{
    // The extra byte keeps the request above zero, so an empty list does not depend on what
    // malloc(0) returns.
    uint16_t *p = static_cast<uint16_t *>(malloc(words.size() * sizeof(uint16_t) + 1));
    // An empty vector may hand out a null data pointer, which memcpy must not be given even for
    // zero bytes.
    if (!words.empty())
        memcpy(p, words.data(), words.size() * sizeof(uint16_t));
    return p;
}

/* One line per entry of lines; each line is a list of runs, a run given as
 * its words (colour) or as an empty list with a length (transparent). */
struct RunDef {
    uint16_t transparent_length; /* > 0: a transparent run of that length */
    std::vector<uint16_t> words; /* otherwise a colour run holding these */
};

// Width is passed on unchecked, so the run lengths of each line should add up to it. The height is
// the number of lines and must fit in 16 bits.
C16Image *make_image(uint16_t width, const std::vector<std::vector<RunDef>> &lines)
{
    uint16_t height = static_cast<uint16_t>(lines.size());
    uint16_t *counts = static_cast<uint16_t *>(malloc(height * sizeof(uint16_t) + 1));
    C16Run ***table = static_cast<C16Run ***>(malloc(height * sizeof(C16Run **) + 1));
    for (uint16_t j = 0; j < height; j++) {
        counts[j] = static_cast<uint16_t>(lines[j].size());
        table[j] = static_cast<C16Run **>(malloc(lines[j].size() * sizeof(C16Run *) + 1));
        for (size_t k = 0; k < lines[j].size(); k++) {
            const RunDef &r = lines[j][k];
            // A length above 0 decides the kind of run, and any words given with it are ignored.
            // So {2, {}} is two transparent pixels without a pixel array, while {0, {0x7C00}} is a
            // colour run of length 1.
            table[j][k] = r.transparent_length > 0
                              ? c16_run_new_with_data(C16_RUN_TRANSPARENT, r.transparent_length,
                                                      NULL)
                              : c16_run_new_with_data(C16_RUN_COLOUR,
                                                      static_cast<uint16_t>(r.words.size()),
                                                      heap_words(r.words));
        }
    }
    return c16_image_new_with_runs(width, height, counts, table);
}

// Entries of images may be NULL, which the refusal test uses to build a broken sprite. The
// pointers are stored as given, so the tests release the images through the sprite.
C16Sprite *make_sprite(uint32_t flags, C16FileType type, std::vector<C16Image *> images)
{
    C16Image **array = static_cast<C16Image **>(malloc(images.size() * sizeof(C16Image *) + 1));
    for (size_t i = 0; i < images.size(); i++)
        array[i] = images[i];
    return c16_sprite_new_with_data(flags, static_cast<uint16_t>(images.size()), type, 0, 0, NULL,
                                    array);
}

// Only for colour runs: a transparent run has a length but NULL pixels, so copying from it would
// read through a null pointer.
std::vector<uint16_t> run_words(C16Sprite *sprite, uint16_t image, uint16_t line, uint16_t run)
{
    C16Run *r = sprite->images[image]->runs[line][run];
    return std::vector<uint16_t>(r->pixels, r->pixels + r->length);
}

} // namespace

// Red and green move up one bit and blue stays. For 0x0421 that is 0x0400 to 0x0800, 0x0020 to
// 0x0040 and 0x0001 unchanged, together 0x0841.
TEST(Convert555, WordsBecomeTheirFiveSixFiveForm)
{
    static const struct {
        uint16_t in, out;
        const char *what;
    } cases[] = {
        {0x7FFF, 0xFFDF, "white: green's added low bit stays 0"},
        {0x7C00, 0xF800, "red"},
        {0x03E0, 0x07C0, "green"},
        {0x001F, 0x001F, "blue"},
        {0x0421, 0x0841, "one step of each channel"},
        {0xFC00, 0xF800, "bit 15 is not part of any channel"},
        {0x8000, 0x0020, "black with bit 15 must not turn transparent"},
        {0x0000, 0x0000, "a 0 word in a colour run keeps its meaning"},
        {0x0001, 0x0001, "darkest blue"},
        {0x0020, 0x0040, "darkest green"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        C16Sprite *s = make_sprite(0, C16_FILE_S16, {make_image(1, {{{0, {c.in}}}})});
        c16_sprite_convert_555_to_565(s);
        EXPECT_EQ(c16_ERR, C16_ERR_NONE);
        EXPECT_EQ(run_words(s, 0, 0, 0), std::vector<uint16_t>{c.out});
        EXPECT_EQ(s->flags, 1u);
        c16_sprite_free(s);
    }
}

/* Every one of the 65536 words: the converted word shows each 5-bit channel
 * shifted up by 3, and only the bit-15 black differs from that. */
TEST(Convert555, EveryWordShowsItsTrueColour)
{
    // 128 words per line spreads the 65536 words over 512 lines, with one colour run in each.
    const uint16_t width = 128;
    std::vector<std::vector<RunDef>> lines;
    for (uint32_t w = 0; w < 0x10000; w += width) {
        std::vector<uint16_t> words;
        for (uint32_t k = 0; k < width; k++)
            words.push_back(static_cast<uint16_t>(w + k));
        lines.push_back({{0, words}});
    }
    // Starting from flags 2 shows that bit 0 is added and the other bit survives, giving 3.
    C16Sprite *s = make_sprite(2, C16_FILE_C16, {make_image(width, lines)});
    c16_sprite_convert_555_to_565(s);
    ASSERT_EQ(c16_ERR, C16_ERR_NONE);
    EXPECT_EQ(s->flags, 3u);

    uint8_t **rgb = c16_image_get_lines_as_rgb(s->images[0]);
    ASSERT_NE(rgb, nullptr);
    for (uint32_t w = 0; w < 0x10000; w++) {
        const uint8_t *px = rgb[w / width] + 3 * (w % width);
        uint8_t red = static_cast<uint8_t>(((w >> 10) & 0x1F) << 3);
        uint8_t green = static_cast<uint8_t>(((w >> 5) & 0x1F) << 3);
        uint8_t blue = static_cast<uint8_t>((w & 0x1F) << 3);
        // 0x8000 is stored as 0x0020, the lowest bit of the 6-bit green, which expands to 1 << 2 =
        // 4.
        if (w == 0x8000)
            green = 4;
        ASSERT_EQ(px[0], red) << std::hex << w;
        ASSERT_EQ(px[1], green) << std::hex << w;
        ASSERT_EQ(px[2], blue) << std::hex << w;
        uint16_t word = s->images[0]->runs[w / width][0]->pixels[w % width];
        // Dropping bit 15 alone would turn 0x8000 into 0, so only an input of 0 may give 0.
        ASSERT_EQ(word == 0, w == 0) << std::hex << w;
    }
    // Each line is its own allocation and has to be freed before the array that points to it.
    for (uint32_t j = 0; j < 0x10000 / width; j++)
        free(rgb[j]);
    free(rgb);
    c16_sprite_free(s);
}

TEST(Convert555, FiveSixFiveSpritesAreLeftAlone)
{
    // All three values have bit 0 set, with different higher bits that must come through
    // unchanged.
    static const uint32_t flags[] = {1, 3, 0x7};
    for (uint32_t f : flags) {
        SCOPED_TRACE(f);
        C16Sprite *s = make_sprite(f, C16_FILE_C16, {make_image(2, {{{0, {0x7FFF, 0x8000}}}})});
        // A stale error is planted so that the check below proves the early return also resets
        // c16_ERR.
        c16_ERR = C16_ERR_RANGE;
        c16_sprite_convert_555_to_565(s);
        EXPECT_EQ(c16_ERR, C16_ERR_NONE);
        EXPECT_EQ(s->flags, f);
        // A second conversion would show here, as 0x7FFF would become 0xFFDF and 0x8000 would
        // become 0x0020.
        EXPECT_EQ(run_words(s, 0, 0, 0), (std::vector<uint16_t>{0x7FFF, 0x8000}));
        c16_sprite_free(s);
    }
}

TEST(Convert555, WalksEveryImageLineAndColourRun)
{
    // The colour run comes second in the first line and first in the second line, so a walk that
    // handles only one run position fails.
    C16Image *a = make_image(4, {{{2, {}}, {0, {0x7C00, 0x001F}}},
                                 {{0, {0x03E0}}, {3, {}}}});
    C16Image *b = make_image(1, {{{0, {0x4210}}}});
    C16Sprite *s = make_sprite(0, C16_FILE_S16, {a, b});
    c16_sprite_convert_555_to_565(s);
    ASSERT_EQ(c16_ERR, C16_ERR_NONE);
    EXPECT_EQ(s->flags, 1u);
    EXPECT_EQ(run_words(s, 0, 0, 1), (std::vector<uint16_t>{0xF800, 0x001F}));
    EXPECT_EQ(run_words(s, 0, 1, 0), std::vector<uint16_t>{0x07C0});
    EXPECT_EQ(run_words(s, 1, 0, 0), std::vector<uint16_t>{0x8410});
    /* transparent runs stay as they were */
    EXPECT_EQ(a->runs[0][0]->type, C16_RUN_TRANSPARENT);
    EXPECT_EQ(a->runs[0][0]->length, 2);
    EXPECT_EQ(a->runs[0][0]->pixels, nullptr);
    EXPECT_EQ(a->runs[1][1]->length, 3);
    c16_sprite_free(s);
}

TEST(Convert555, AnEmptySpriteOnlyGetsItsFlag)
{
    // A NULL images array is accepted here because the count is 0; the refusal test pairs it with
    // a count of 2.
    C16Sprite *s = c16_sprite_new_with_data(0, 0, C16_FILE_S16, 0, 0, NULL, NULL);
    c16_sprite_convert_555_to_565(s);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    EXPECT_EQ(s->flags, 1u);
    c16_sprite_free(s);
}

TEST(Convert555, RefusesWhatItCannotWalkAndChangesNothing)
{
    CaptureStderr();
    c16_sprite_convert_555_to_565(NULL);
    std::string log = GetCapturedStderr();
    EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    EXPECT_NE(log.find("** CRITICAL ** "), std::string::npos);
    EXPECT_NE(log.find("assertion 'self != NULL' failed!"), std::string::npos);

    /* A valid first image and a missing second one: the first keeps its
     * 5-5-5 words and the flags stay clear. */
    C16Sprite *s = make_sprite(0, C16_FILE_S16, {make_image(1, {{{0, {0x7C00}}}}), NULL});
    CaptureStderr();
    c16_sprite_convert_555_to_565(s);
    log = GetCapturedStderr();
    EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    EXPECT_NE(log.find("image != NULL"), std::string::npos);
    EXPECT_EQ(s->flags, 0u);
    EXPECT_EQ(run_words(s, 0, 0, 0), std::vector<uint16_t>{0x7C00});
    // The image is reached through the sprite, so it must be freed before the sprite is.
    c16_image_free(s->images[0]);
    c16_sprite_free_wo_data(s);

    /* A colour run without its words, behind a good run. */
    C16Image *img = make_image(2, {{{0, {0x7C00}}, {0, {0x001F}}}});
    free(img->runs[0][1]->pixels);
    // Clearing the pointer gives the converter a NULL to find and keeps c16_sprite_free from
    // meeting freed memory. The run's length stays 1.
    img->runs[0][1]->pixels = NULL;
    s = make_sprite(0, C16_FILE_C16, {img});
    CaptureStderr();
    c16_sprite_convert_555_to_565(s);
    // The text is not needed, but the capture has to be ended, since only one stderr capture may
    // be active at a time.
    GetCapturedStderr();
    EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    EXPECT_EQ(s->flags, 0u);
    EXPECT_EQ(run_words(s, 0, 0, 0), std::vector<uint16_t>{0x7C00});
    c16_sprite_free(s);

    /* count above 0 with no images array */
    s = c16_sprite_new_with_data(0, 2, C16_FILE_S16, 0, 0, NULL, NULL);
    CaptureStderr();
    c16_sprite_convert_555_to_565(s);
    GetCapturedStderr();
    EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    EXPECT_EQ(s->flags, 0u);
    c16_sprite_free(s);
}
