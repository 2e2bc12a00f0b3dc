/* Backgrounds: a picture cut into tiles band by band, padded with black,
 * column by column; and a background's bands back as RGB rows. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "general.h"
#include "spritecore/background.h"
#include "spritecore/reading.h"
#include "support/sprite_files.h"

namespace {

/* A distinct colour for every pixel, whose 5-6-5 word is never 0. */
void colour_at(uint32_t x, uint32_t y, uint8_t *rgb)
{
    // Red steps from 8 to 248 and starts again at 8 when x reaches 31, so its top five bits are
    // never all zero. That keeps picture pixels apart from the black padding, whose word is 0.
    rgb[0] = (uint8_t)(8 + (x * 8) % 248);
    rgb[1] = (uint8_t)((y * 4) % 256);
    rgb[2] = (uint8_t)((x + y) * 8 % 256);
}

// Keeps the top 5, 6 and 5 bits of red, green and blue: the colour at (1, 1) is 16, 4, 16 and
// becomes 0x1000 | 0x0020 | 0x0002 = 0x1022.
uint16_t word_of(const uint8_t *rgb)
{
    return (uint16_t)((rgb[0] >> 3) << 11 | (rgb[1] >> 2) << 5 | rgb[2] >> 3);
}

/* Cuts a width x height picture fed in bands as the savers do; channels 1
 * repeats the red value as grey. */
C16Sprite *cut_picture(uint32_t width, uint32_t height, unsigned channels, std::string *reason)
{
    BackgroundCut *cut = background_cut_new(width, height, "picture", reason);
    if (cut == nullptr)
        return nullptr;
    // One set of 128 row buffers is refilled for each band, so this works only if
    // background_cut_add_band is done with the pixels when it returns.
    std::vector<std::vector<uint8_t>> rows(128, std::vector<uint8_t>(width * channels));
    for (uint32_t top = 0; top < height; top += 128) {
        std::vector<const uint8_t *> band;
        // The last band holds only the rows that are left: a height of 129 gives a band of 128 row
        // pointers, then one of a single pointer. No padding rows are passed, so the cutter must
        // not read past the height it was given.
        for (uint32_t k = 0; k < 128 && top + k < height; k++) {
            for (uint32_t x = 0; x < width; x++) {
                uint8_t rgb[3];
                colour_at(x, top + k, rgb);
                for (unsigned c = 0; c < channels; c++)
                    rows[k][x * channels + c] = rgb[channels == 1 ? 0 : c];
            }
            band.push_back(rows[k].data());
        }
        if (!background_cut_add_band(cut, band.data(), channels, reason)) {
            background_cut_free(cut);
            return nullptr;
        }
    }
    // The cut is not touched after this call, even if it fails: the tests count on
    // background_cut_finish taking it over either way. After a refused band it is still the
    // caller's to free.
    return background_cut_finish(cut, reason);
}

TEST(BackgroundCut, TilesGoColumnByColumnPaddedWithBlack)
{
    // The sizes leave an edge tile short both ways, fill one tile exactly, stack three tiles in
    // one column, and spread a single grey row over three tiles.
    static const struct {
        uint32_t width, height;
        unsigned channels;
    } cases[] = {{130, 129, 3}, {128, 128, 3}, {1, 300, 3}, {257, 1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "/" +
                     std::to_string(c.channels));
        std::string reason;
        C16Sprite *s = cut_picture(c.width, c.height, c.channels, &reason);
        ASSERT_NE(s, nullptr) << reason;
        // Rounds up to whole tiles: 130 gives 257 / 128 = 2 across, while 128 gives 255 / 128 = 1,
        // with no empty tile added.
        uint32_t across = (c.width + 127) / 128, down = (c.height + 127) / 128;
        EXPECT_EQ(s->type, (C16FileType)C16_FILE_BLK);
        EXPECT_EQ(s->flags, 1u);
        EXPECT_EQ(s->blk_width, across);
        EXPECT_EQ(s->blk_height, down);
        ASSERT_EQ(s->count, across * down);
        for (uint32_t bx = 0; bx < across; bx++) {
            for (uint32_t by = 0; by < down; by++) {
                // Tiles are stored down each column first, so with two tiles down the top tile of
                // the second column is image 1 * 2 + 0 = 2.
                std::vector<uint16_t> words = words_of(s->images[bx * down + by]);
                ASSERT_EQ(words.size(), 128u * 128u);
                for (uint32_t k = 0; k < 128; k++) {
                    for (uint32_t p = 0; p < 128; p++) {
                        uint32_t x = bx * 128 + p, y = by * 128 + k;
                        uint8_t rgb[3] = {0, 0, 0};
                        if (x < c.width && y < c.height) {
                            colour_at(x, y, rgb);
                            if (c.channels == 1)
                                rgb[1] = rgb[2] = rgb[0];
                        }
                        ASSERT_EQ(words[k * 128 + p], word_of(rgb)) << x << "," << y;
                    }
                }
            }
        }
        c16_sprite_free(s);
    }
}

TEST(BackgroundCut, SizesTheFormatCannotHoldAreRefusedFirst)
{
    // 256 x 256 and 65536 x 1 tiles both come to 65536, one more than a background holds, so the
    // product is tested as well as a single long side.
    static const struct {
        uint32_t width, height;
        const char *reason;
    } cases[] = {
        {0, 5, "a drawable of 0 x 5 pixels holds nothing to save as a background"},
        {32768, 32768,
         "a drawable of 32768 x 32768 pixels needs 256 x 256 tiles; a background holds at most "
         "65535"},
        {65536u * 128, 1,
         "a drawable of 8388608 x 1 pixels needs 65536 x 1 tiles; a background holds at most "
         "65535"},
    };
    for (const auto &c : cases) {
        std::string reason, fits;
        EXPECT_EQ(background_cut_new(c.width, c.height, "drawable", &reason), nullptr);
        EXPECT_EQ(reason, c.reason);
        EXPECT_FALSE(background_size_fits(c.width, c.height, "drawable", &fits));
        EXPECT_EQ(fits, c.reason);
    }
    std::string reason;
    /* 255 x 257 tiles: the most a background holds. */
    EXPECT_TRUE(background_size_fits(255 * 128, 257 * 128, "drawable", &reason)) << reason;
    BackgroundCut *cut = background_cut_new(255 * 128, 257 * 128, "drawable", &reason);
    EXPECT_NE(cut, nullptr) << reason;
    background_cut_free(cut);
    /* Sides past 32 bits, as a host may report them: refused, not wrapped. */
    EXPECT_FALSE(background_size_fits(uint64_t(1) << 40, 128, "picture", &reason));
    EXPECT_EQ(reason, "a picture of 1099511627776 x 128 pixels needs 8589934592 x 1 tiles; a "
                      "background holds at most 65535");
    // Cut to 32 bits this height would be 128, a single tile, and would pass, so the size has to
    // be judged in 64 bits.
    EXPECT_FALSE(background_size_fits(128, (uint64_t(1) << 32) + 128, "picture", &reason));
}

TEST(BackgroundCut, BandsMustMatchTheSize)
{
    std::string reason;
    BackgroundCut *cut = background_cut_new(10, 10, "picture", &reason);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(background_cut_finish(cut, &reason), nullptr);
    EXPECT_EQ(reason, "the picture ended before its last row");

    cut = background_cut_new(1, 1, "picture", &reason);
    uint8_t px[4] = {1, 2, 3, 4};
    const uint8_t *rows[] = {px};
    // A band refused for its pixel size uses up no rows: the same row is accepted next with 3
    // channels, and only then is the height of 1 reached and a further band refused.
    EXPECT_FALSE(background_cut_add_band(cut, rows, 4, &reason));
    EXPECT_EQ(reason, "only RGB and grey pixels can be saved as a background, not pixels of 4 "
                      "bytes");
    EXPECT_TRUE(background_cut_add_band(cut, rows, 3, &reason));
    EXPECT_FALSE(background_cut_add_band(cut, rows, 3, &reason));
    EXPECT_EQ(reason, "the picture has more rows than its height");
    background_cut_free(cut);
}

/* The cut picture written as a BLK in dir and opened as the hosts open it;
 * NULL with *reason set. */
C16Sprite *saved_and_opened(uint32_t width, uint32_t height, ScratchDir &dir,
                            std::string *reason)
{
    C16Sprite *made = cut_picture(width, height, 3, reason);
    if (made == nullptr)
        return nullptr;
    std::string path = dir.file("bg.blk");
    c16_sprite_compute_headers(made);
    bool written = c16_sprite_write_to_file(made, path.c_str()) == 1;
    // Freed before the result of the write is looked at, so the failing path does not leak the
    // sprite.
    c16_sprite_free(made);
    if (!written) {
        *reason = "the background could not be written";
        return nullptr;
    }
    return sprite_open(path.c_str(), C16_FILE_BLK, "bg.blk", reason);
}

TEST(BackgroundBands, EveryBandIsThePicture)
{
    std::string reason;
    ScratchDir dir;
    C16Sprite *s = saved_and_opened(300, 200, dir, &reason);
    ASSERT_NE(s, nullptr) << reason;
    ASSERT_EQ(background_bands(s), 2u);
    // 300 pixels take three tiles, so rows are 384 wide. No channel can come back as 0xEE, since
    // red and blue are multiples of 8 and green of 4, so a byte the first band leaves unwritten
    // shows.
    std::vector<std::vector<uint8_t>> rows(128, std::vector<uint8_t>(384 * 3, 0xEE));
    std::vector<uint8_t *> band;
    for (auto &r : rows)
        band.push_back(r.data());
    for (uint32_t b = 0; b < 2; b++) {
        ASSERT_TRUE(background_band_to_rgb(s, b, band.data(), &reason)) << reason;
        for (uint32_t k = 0; k < 128; k++)
            for (uint32_t x = 0; x < 384; x++) {
                uint8_t rgb[3] = {0, 0, 0};
                uint32_t y = b * 128 + k;
                if (x < 300 && y < 200)
                    colour_at(x, y, rgb);
                uint16_t w = word_of(rgb);
                const uint8_t *got = &rows[k][3 * x];
                // Channels come back with their low bits zero, not stretched to 255: the word
                // 0x1022 gives 16, 4, 16.
                ASSERT_EQ(got[0], (w >> 8) & 0xF8) << x << "," << y;
                ASSERT_EQ(got[1], (w >> 3) & 0xFC) << x << "," << y;
                ASSERT_EQ(got[2], (w & 0x1F) << 3) << x << "," << y;
            }
    }
    EXPECT_FALSE(background_band_to_rgb(s, 2, band.data(), &reason));
    c16_sprite_free(s);
}

/* What background_send_bands hands over, band by band. */
struct Sent {
    std::vector<uint32_t> bands;
    std::vector<uint8_t> pixels;
    size_t stride = 0;
    // No band has this number, so by default nothing is refused.
    uint32_t refuse_at = UINT32_MAX;
};

bool take_band(void *data, uint32_t band, const uint8_t *rows, size_t stride, std::string *reason)
{
    Sent *sent = (Sent *)data;
    if (band == sent->refuse_at) {
        *reason = "the host took no more";
        return false;
    }
    sent->bands.push_back(band);
    sent->stride = stride;
    // A band is 128 full rows, even the last: a picture 600 rows high arrives as 5 bands, 640 rows
    // with the padding.
    sent->pixels.insert(sent->pixels.end(), rows, rows + 128 * stride);
    return true;
}

TEST(BackgroundBands, SentInOrderWhileTheNextIsMade)
{
    std::string reason;
    ScratchDir dir;
    C16Sprite *s = saved_and_opened(300, 600, dir, &reason);
    ASSERT_NE(s, nullptr) << reason;

    Sent sent;
    ASSERT_TRUE(background_send_bands(s, take_band, &sent, &reason)) << reason;
    EXPECT_EQ(sent.bands, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    ASSERT_EQ(sent.stride, 384u * 3);
    std::vector<uint8_t> whole(5 * 128 * 384 * 3);
    std::vector<uint8_t *> band(128);
    for (uint32_t b = 0; b < 5; b++) {
        for (uint32_t k = 0; k < 128; k++)
            band[k] = &whole[((size_t)b * 128 + k) * 384 * 3];
        ASSERT_TRUE(background_band_to_rgb(s, b, band.data(), &reason)) << reason;
    }
    EXPECT_TRUE(sent.pixels == whole);

    /* A host that refuses a band stops the rest, with its reason. */
    Sent refusing;
    refusing.refuse_at = 2;
    EXPECT_FALSE(background_send_bands(s, take_band, &refusing, &reason));
    EXPECT_EQ(reason, "the host took no more");
    EXPECT_EQ(refusing.bands, (std::vector<uint32_t>{0, 1}));

    /* A tile gone from the sprite after it was opened: its band is not sent. */
    C16Image *gone = s->images[1 * 5 + 3];
    // With five tiles down, 1 * 5 + 3 is the second column's tile in band 3, so bands 0 to 2 can
    // still be sent before the gap is met.
    s->images[1 * 5 + 3] = NULL;
    Sent damaged;
    EXPECT_FALSE(background_send_bands(s, take_band, &damaged, &reason));
    EXPECT_EQ(damaged.bands, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_FALSE(reason.empty());
    // Put back so that c16_sprite_free releases this tile with the others.
    s->images[1 * 5 + 3] = gone;
    c16_sprite_free(s);
}

} // namespace
