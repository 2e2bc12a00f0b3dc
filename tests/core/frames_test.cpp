/* Frames: the savers' rule from pixels to words at its edges, the frame's
 * pixels back as RGBA, layer names and the format's limits. */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "general.h"
#include "spritecore/frames.h"
#include "support/sprite_files.h"

namespace {

// One pixel and what saving must make of it. The channel count says how to read the pixel: 1 is
// grey, 2 grey and alpha, 3 RGB, 4 RGBA.
struct PixelCase {
    const char *name;
    unsigned channels;
    std::vector<uint8_t> pixel;
    FrameOptions options;
    uint16_t word;           /* what the frame stores; 0 = transparent */
    FrameStats stats;        /* what the rule reports */
};

/* By name: GoogleTest would print the record's bytes, padding and all,
 * which valgrind sees as uninitialised. */
void PrintTo(const PixelCase &c, std::ostream *os)
{
    *os << c.name;
}

FrameOptions opts(bool black_visible, unsigned threshold)
{
    FrameOptions o;
    o.black_visible = black_visible;
    o.alpha_threshold = threshold;
    return o;
}

FrameStats stats(uint64_t dark, uint64_t faint, uint64_t partial)
{
    FrameStats s;
    s.dark_made_transparent = dark;
    s.faint_made_transparent = faint;
    s.partial_made_opaque = partial;
    return s;
}

// With a threshold of 1 only alpha 0 becomes transparent, and black is left to turn into word 0.
const FrameOptions plain = opts(false, 1);

const std::vector<PixelCase> &pixel_cases()
{
    // 200, 100, 50 gives 25 << 11 | 25 << 5 | 6 = 0xCB26. 7, 3, 7 loses all its bits and becomes
    // 0, which means transparent, so it counts as dark. Alpha from the threshold up to 254 counts
    // as partial; alpha below the threshold counts as faint, except alpha 0, which was clear
    // already and counts as nothing.
    static const std::vector<PixelCase> cases = {
        {"rgb", 3, {200, 100, 50}, plain, 0xCB26, stats(0, 0, 0)},
        {"rgb_darkest_still_black", 3, {7, 3, 7}, plain, 0, stats(1, 0, 0)},
        {"rgb_red_step", 3, {8, 0, 0}, plain, 0x0800, stats(0, 0, 0)},
        {"rgb_green_step", 3, {0, 4, 0}, plain, 0x0020, stats(0, 0, 0)},
        {"rgb_black_visible", 3, {0, 0, 0}, opts(true, 1), C16_DARKEST_WORD, stats(0, 0, 0)},
        {"rgba_alpha_0", 4, {200, 100, 50, 0}, plain, 0, stats(0, 0, 0)},
        {"rgba_alpha_1_is_opaque", 4, {200, 100, 50, 1}, plain, 0xCB26, stats(0, 0, 1)},
        {"rgba_alpha_254", 4, {200, 100, 50, 254}, plain, 0xCB26, stats(0, 0, 1)},
        {"rgba_alpha_255", 4, {200, 100, 50, 255}, plain, 0xCB26, stats(0, 0, 0)},
        {"rgba_below_threshold", 4, {200, 100, 50, 127}, opts(false, 128), 0, stats(0, 1, 0)},
        {"rgba_at_threshold", 4, {200, 100, 50, 128}, opts(false, 128), 0xCB26, stats(0, 0, 1)},
        {"rgba_dark_opaque", 4, {0, 0, 0, 255}, plain, 0, stats(1, 0, 0)},
        {"rgba_dark_visible", 4, {0, 0, 0, 255}, opts(true, 1), C16_DARKEST_WORD, stats(0, 0, 0)},
        {"rgba_clear_black_stays_clear", 4, {0, 0, 0, 0}, opts(true, 1), 0, stats(0, 0, 0)},
        {"grey", 1, {128}, plain, 0x8410, stats(0, 0, 0)},
        {"grey_alpha_0", 2, {128, 0}, plain, 0, stats(0, 0, 0)},
        {"grey_alpha_half", 2, {128, 100}, plain, 0x8410, stats(0, 0, 1)},
        {"grey_black", 1, {3}, plain, 0, stats(1, 0, 0)},
    };
    return cases;
}

class SaveRule : public testing::TestWithParam<PixelCase> {};

TEST_P(SaveRule, OnePixelBecomesItsWord)
{
    const PixelCase &c = GetParam();
    /* The pixel between two red ones, so that a run boundary is seen too. */
    std::vector<uint8_t> row;
    // Only the first c.channels values are copied into the row, so RGB pixels drop the alpha. For
    // grey the neighbour is white, 0xFFFF, since 255, 0 would read as a clear pixel where there is
    // an alpha.
    std::vector<uint8_t> red = {255, 0, 0, 255};
    if (c.channels <= 2)
        red = {255, 255};
    for (int i = 0; i < 3; i++) {
        const std::vector<uint8_t> &px = i == 1 ? c.pixel : red;
        row.insert(row.end(), px.begin(), px.begin() + c.channels);
    }
    const uint8_t *rows[] = {row.data()};
    FrameStats got;
    std::string reason;
    C16Image *frame = frame_from_rows(3, 1, c.channels, rows, c.options, &got, &reason);
    ASSERT_NE(frame, nullptr) << reason;
    uint16_t edge = c.channels <= 2 ? 0xFFFF : 0xF800;
    EXPECT_EQ(words_of(frame), (std::vector<uint16_t>{edge, c.word, edge}));
    // The neighbours are bright and fully opaque, so they add nothing and the counts are those of
    // the middle pixel alone.
    EXPECT_EQ(got.dark_made_transparent, c.stats.dark_made_transparent);
    EXPECT_EQ(got.faint_made_transparent, c.stats.faint_made_transparent);
    EXPECT_EQ(got.partial_made_opaque, c.stats.partial_made_opaque);
    c16_image_free(frame);

    /* Without statistics the words are the same. */
    frame = frame_from_rows(3, 1, c.channels, rows, c.options, nullptr, &reason);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(words_of(frame), (std::vector<uint16_t>{edge, c.word, edge}));
    c16_image_free(frame);
}

/* In a row long enough to be taken several pixels at a time: the pixel at
 * every third place, so in every lane and in the pixels left over, between
 * red ones. */
TEST_P(SaveRule, EveryPlaceOfAWideRowKeepsTheRule)
{
    const PixelCase &c = GetParam();
    std::vector<uint8_t> red = {255, 0, 0, 255};
    if (c.channels <= 2)
        red = {255, 255};
    const uint16_t edge = c.channels <= 2 ? 0xFFFF : 0xF800;
    // 19 is 16 + 3, so steps of 4, 8 or 16 pixels all leave three over. The tested pixel stands at
    // 1, 4, 7, 10, 13 and 16: six times, the last of them among those left over.
    const uint32_t width = 19;
    std::vector<uint8_t> row;
    std::vector<uint16_t> want;
    for (uint32_t x = 0; x < width; x++) {
        const std::vector<uint8_t> &px = x % 3 == 1 ? c.pixel : red;
        row.insert(row.end(), px.begin(), px.begin() + c.channels);
        want.push_back(x % 3 == 1 ? c.word : edge);
    }
    const uint8_t *rows[] = {row.data()};
    FrameStats six;
    std::string reason;
    C16Image *frame = frame_from_rows(width, 1, c.channels, rows, c.options, &six, &reason);
    ASSERT_NE(frame, nullptr) << reason;
    EXPECT_EQ(words_of(frame), want);
    // The counts must add up over the row, whichever way a pixel was handled: six tested pixels
    // give six times the count of one.
    EXPECT_EQ(six.dark_made_transparent, 6 * c.stats.dark_made_transparent);
    EXPECT_EQ(six.faint_made_transparent, 6 * c.stats.faint_made_transparent);
    EXPECT_EQ(six.partial_made_opaque, 6 * c.stats.partial_made_opaque);
    c16_image_free(frame);
}

// GoogleTest builds the test's name from this string, so each case's name must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pixels, SaveRule, testing::ValuesIn(pixel_cases()),
                         [](const testing::TestParamInfo<PixelCase> &i) { return i.param.name; });

// A count of 0 is left out of the text, two parts are joined by a semicolon, and a count of 1
// takes the singular.
TEST(Frames, WarningsCountWhatTheRuleDid)
{
    EXPECT_EQ(frame_stats_warning(stats(0, 0, 0)), "");
    EXPECT_EQ(frame_stats_warning(stats(3, 0, 2)),
              "3 visible pixels too dark for the format became transparent; 2 partly "
              "transparent pixels became opaque");
    EXPECT_EQ(frame_stats_warning(stats(0, 1, 0)),
              "1 pixel below the alpha threshold became transparent");
}

/* A frame sent a band at a time gives the rows the whole frame gives. */
TEST(Frames, BandsAreTheFramesRows)
{
    const uint32_t w = 3, h = 7;
    // Every second word stays 0, so clear and opaque pixels alternate. The largest word is 0x0841
    // * 21 = 44373, which still fits in 16 bits.
    std::vector<uint16_t> words(w * h, 0);
    for (uint32_t i = 0; i < w * h; i += 2)
        words[i] = (uint16_t)(0x0841 * (i + 1));
    C16Image *frame = image_from_words(w, h, words);
    std::string reason;
    std::vector<uint8_t> whole(w * h * 4), bands(w * h * 4, 0xEE);
    ASSERT_TRUE(frame_to_rgba(frame, whole.data(), w * 4, &reason)) << reason;
    for (uint32_t rows : {1u, 2u, 3u, 7u}) {
        SCOPED_TRACE(rows);
        // Filled afresh for each band height, or rows left unwritten would still hold the right
        // pixels from the round before.
        std::fill(bands.begin(), bands.end(), 0xEE);
        for (uint32_t first = 0; first < h; first += rows) {
            // The last band is cut to the rows that remain: 7 rows in bands of 3 go as 3, 3 and 1.
            uint32_t n = h - first < rows ? h - first : rows;
            ASSERT_TRUE(frame_band_to_rgba(frame, first, n, &bands[first * w * 4], w * 4,
                                           &reason))
                << reason;
        }
        EXPECT_EQ(bands, whole);
    }
    EXPECT_FALSE(frame_band_to_rgba(frame, 5, 3, bands.data(), w * 4, &reason));
    EXPECT_EQ(reason, "rows 5 to 8 are not in a frame of 3 x 7 pixels");
    // A first row beyond the frame is refused even when no rows are asked for.
    EXPECT_FALSE(frame_band_to_rgba(frame, 8, 0, bands.data(), w * 4, &reason));
    c16_image_free(frame);
}

TEST(Frames, BandsKeepToTheirBytesInWholeStrips)
{
    // A row of 1000 RGBA pixels is 4000 bytes, so 1048 rows fit in 4 MiB and 16 strips of 64 make
    // 1024. At 20000 pixels only 52 rows fit, less than a strip, and all 52 are taken. An empty
    // frame still gives 1, so a loop stepping by the result moves on.
    static const struct {
        uint32_t width, height;
        unsigned bpp;
        uint32_t rows;
    } cases[] = {
        {64, 96, 4, 96},          /* a small frame: one band */
        {2048, 4096, 4, 512},     /* 4 MiB in 64-row strips */
        {1000, 5000, 4, 1024},    /* 1048 rows fit: cut down to whole strips */
        {20000, 500, 4, 52},      /* fewer than a strip fit: as many as do */
        {65535, 65535, 4, 16},
        {65535, 65535, 3, 21},
        {1, 1, 4, 1},
        {0, 0, 4, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        uint32_t rows = frame_band_rows(c.width, c.height, c.bpp);
        EXPECT_EQ(rows, c.rows);
        if (rows > 1) {
            EXPECT_LE((size_t)rows * c.width * c.bpp, FRAME_BAND_BYTES);
        }
    }
    EXPECT_EQ(frame_memory_clause(65535, 65535),
              "not enough memory for a frame of 65535 x 65535 pixels");
}

TEST(Frames, RgbaRowsGoWhereTheStrideSays)
{
    C16Image *frame = image_from_words(2, 2, {0xF800, 0, 0, 0x001F});
    std::vector<uint8_t> out(2 * 12, 0xEE); /* 12-byte rows: 8 of pixels, 4 left alone */
    std::string reason;
    ASSERT_TRUE(frame_to_rgba(frame, out.data(), 12, &reason)) << reason;
    // Red 31 comes back as 31 << 3 = 248, and word 0 as four zero bytes, alpha included. The 0xEE
    // bytes past each row's 8 must survive, as they may belong to the caller.
    std::vector<uint8_t> want = {248, 0, 0, 255, 0, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE,
                                 0, 0, 0, 0, 0, 0, 248, 255, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(out, want);
    c16_image_free(frame);
}

TEST(Frames, LayerNamesDropTheLastExtensionOnly)
{
    // Both kinds of slash end the directory part, and a dot inside a directory's name, as in
    // dir.d, does not start an extension.
    static const struct {
        const char *path;
        unsigned index;
        const char *name;
    } cases[] = {
        {"/a/b/walk.left.c16", 2, "walk.left_2"},
        {"C:\\bg\\WALK.S16", 0, "WALK_0"},
        {"plain", 11, "plain_11"},
        {"dir.d/noext", 1, "noext_1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(frame_layer_name(c.path, c.index), c.name) << c.path;
    // Layers run opposite to frames: of three, frame 0 is layer 3 - 1 - 0 = 2, and frame_of_layer
    // turns that back into 0.
    EXPECT_EQ(layer_of_frame(3, 0), 2u);
    EXPECT_EQ(frame_of_layer(3, 2), 0u);
}

TEST(Frames, LimitsAreTheSixteenBitFields)
{
    std::string reason;
    EXPECT_TRUE(frames_count_fits(65535, "layer", &reason));
    EXPECT_FALSE(frames_count_fits(65536, "layer", &reason));
    EXPECT_EQ(reason, "there are 65536 layers to save; a sprite holds at most 65535 frames");
    EXPECT_FALSE(frames_count_fits(0, "picture", &reason));
    EXPECT_EQ(reason, "there is no picture to save");
    EXPECT_TRUE(frame_size_fits(65535, 65535, "layer", &reason));
    // Each side is judged by itself, so a frame of few pixels is still refused when one side
    // passes 65535.
    EXPECT_FALSE(frame_size_fits(65536, 2, "layer", &reason));
    EXPECT_EQ(reason, "a layer of 65536 x 2 pixels is too large: sprite frames are at most "
                      "65535 x 65535");
    EXPECT_FALSE(frame_size_fits(1, 65536, "picture", &reason));
    EXPECT_EQ(reason, "a picture of 1 x 65536 pixels is too large: sprite frames are at most "
                      "65535 x 65535");
}

TEST(Frames, ASpriteOfFramesCarriesItsKindsFlags)
{
    for (C16FileType kind : {C16_FILE_C16, C16_FILE_S16}) {
        // The sprite takes over these images without copying them, as the pointer check below
        // shows, so they are released with it and not one by one.
        C16Image *frames[] = {image_from_words(1, 1, {0x1234}), image_from_words(2, 1, {0, 1})};
        std::string reason;
        C16Sprite *s = sprite_of_frames(kind, frames, 2, &reason);
        ASSERT_NE(s, nullptr) << reason;
        EXPECT_EQ(s->flags, kind == C16_FILE_C16 ? 3u : 1u);
        EXPECT_EQ(s->type, kind);
        EXPECT_EQ(s->count, 2);
        EXPECT_EQ(s->images[1], frames[1]);
        c16_sprite_free(s);
    }
    std::string reason;
    EXPECT_EQ(sprite_of_frames(C16_FILE_C16, nullptr, 0, &reason), nullptr);
    EXPECT_EQ(reason, "there is no frame to save");
}

} // namespace
