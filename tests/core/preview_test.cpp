/* Previews: scaled so that no side is longer than asked, each pixel the
 * average of those it covers, made without the full-size picture. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "general.h"
#include "spritecore/preview.h"
#include "support/alloc_count.h"
#include "support/sprite_files.h"

namespace {

C16Sprite *sprite_with(C16Image *frame)
{
    C16Image **images = (C16Image **)malloc(sizeof *images);
    images[0] = frame;
    return c16_sprite_new_with_data(3, 1, C16_FILE_C16, 0, 0, NULL, images);
}

TEST(Preview, SidesKeepTheirProportion)
{
    static const struct {
        uint32_t side, longer, size, want;
    } cases[] = {
        {100, 100, 128, 100}, {256, 256, 128, 128}, {64, 256, 128, 32},
        {1, 1000, 128, 1},    {7, 7, 0, 1},         {300, 300, 1, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(preview_side(c.side, c.longer, c.size), c.want)
            << c.side << " of " << c.longer << " at " << c.size;
}

TEST(Preview, AFrameAtItsSizeIsTheFrame)
{
    C16Sprite *s = sprite_with(image_from_words(2, 1, {0xF800, 0}));
    Picture p;
    std::string reason;
    ASSERT_TRUE(preview_frame(s, 0, 128, &p, &reason)) << reason;
    EXPECT_EQ(p.width, 2u);
    EXPECT_EQ(p.height, 1u);
    EXPECT_EQ(p.channels, 4u);
    EXPECT_EQ(std::vector<uint8_t>(p.pixels, p.pixels + 8),
              (std::vector<uint8_t>{248, 0, 0, 255, 0, 0, 0, 0}));
    picture_free(&p);
    EXPECT_FALSE(preview_frame(s, 1, 128, &p, &reason));
    EXPECT_EQ(reason, "the sprite holds no frame to show");
    c16_sprite_free(s);
}

TEST(Preview, PixelsAverageWhatTheyCover)
{
    /* 4 x 2 at size 2: each preview pixel covers a 2 x 2 block.  Block 0:
     * red, red, blue, transparent; block 1: all transparent. */
    C16Sprite *s = sprite_with(
        image_from_words(4, 2, {0xF800, 0xF800, 0, 0, 0x001F, 0, 0, 0}));
    Picture p;
    std::string reason;
    ASSERT_TRUE(preview_frame(s, 0, 2, &p, &reason)) << reason;
    ASSERT_EQ(p.width, 2u);
    ASSERT_EQ(p.height, 1u);
    /* Colour: the mean of the three visible pixels; alpha: 3 of 4 visible. */
    EXPECT_EQ(std::vector<uint8_t>(p.pixels, p.pixels + 8),
              (std::vector<uint8_t>{165, 0, 83, 191, 0, 0, 0, 0}));
    picture_free(&p);
    c16_sprite_free(s);
}

TEST(Preview, AHugeMostlyClearFrameNeedsOnlyThePreviewsMemory)
{
    /* 16384 x 16384, one transparent run a line, but the top left 64 x 64
     * pixels red: 1 GiB as RGBA rows; the preview must stay far below. */
    const uint16_t side = 16384;
    uint16_t *counts = (uint16_t *)malloc(side * sizeof *counts);
    C16Run ***lines = (C16Run ***)malloc(side * sizeof *lines);
    for (uint32_t y = 0; y < side; y++) {
        bool red = y < 64;
        counts[y] = red ? 2 : 1;
        lines[y] = (C16Run **)malloc(counts[y] * sizeof **lines);
        if (red) {
            uint16_t *px = (uint16_t *)malloc(64 * sizeof *px);
            for (int i = 0; i < 64; i++)
                px[i] = 0xF800;
            lines[y][0] = c16_run_new_with_data(C16_RUN_COLOUR, 64, px);
            lines[y][1] = c16_run_new_with_data(C16_RUN_TRANSPARENT, side - 64, NULL);
        } else {
            lines[y][0] = c16_run_new_with_data(C16_RUN_TRANSPARENT, side, NULL);
        }
    }
    C16Sprite *s = sprite_with(c16_image_new_with_runs(side, side, counts, lines));
    Picture p;
    std::string reason;
    alloc_count_begin();
    bool made = preview_frame(s, 0, 256, &p, &reason);
    AllocCount used = alloc_count_end();
    ASSERT_TRUE(made) << reason;
    EXPECT_EQ(p.width, 256u);
    EXPECT_EQ(p.height, 256u);
    EXPECT_LT(used.peak, (size_t)8 << 20);
    /* The red square is the preview's first pixel, all else is clear. */
    for (uint32_t y = 0; y < 256; y++) {
        const uint8_t *px = picture_row(p, y);
        for (uint32_t x = 0; x < 256; x++, px += 4) {
            std::vector<uint8_t> want = {0, 0, 0, 0};
            if (x == 0 && y == 0)
                want = {248, 0, 0, 255};
            ASSERT_EQ(std::vector<uint8_t>(px, px + 4), want) << x << "," << y;
        }
    }
    picture_free(&p);
    c16_sprite_free(s);
}

TEST(Preview, BackgroundsAverageTheirTiles)
{
    /* Two tiles across: the left all white, the right all black; at size 2
     * the preview is white and black. */
    C16Image **tiles = (C16Image **)malloc(2 * sizeof *tiles);
    tiles[0] = image_from_words(128, 128, std::vector<uint16_t>(128 * 128, 0xFFFF));
    tiles[1] = image_from_words(128, 128, std::vector<uint16_t>(128 * 128, 0));
    C16Sprite *s = c16_sprite_new_with_data(1, 2, C16_FILE_BLK, 2, 1, NULL, tiles);
    Picture p;
    std::string reason;
    ASSERT_TRUE(preview_background(s, 2, &p, &reason)) << reason;
    ASSERT_EQ(p.width, 2u);
    ASSERT_EQ(p.height, 1u);
    EXPECT_EQ(p.channels, 3u);
    EXPECT_EQ(std::vector<uint8_t>(p.pixels, p.pixels + 6),
              (std::vector<uint8_t>{248, 252, 248, 0, 0, 0}));
    picture_free(&p);
    c16_sprite_free(s);
}

} // namespace

namespace {

/* What an open dialog is told: the preview, its layer's name, and the size
 * and layers of a full load. */
TEST(FilePreview, SpritesAndBackgroundsEachTheirOwnWay)
{
    ScratchDir dir;
    std::string sprite = dir.file("walk.c16"), background = dir.file("room.blk");
    write_bytes(sprite, c16_example(0xF800, 0x001F));
    write_bytes(background, blk_example());
    FilePreview p;
    std::string reason;
    ASSERT_TRUE(file_preview(sprite.c_str(), C16_FILE_C16, "walk.c16", 2, &p, &reason)) << reason;
    EXPECT_STREQ(p.layer_name, "Frame");
    EXPECT_EQ(p.picture.channels, 4u);
    EXPECT_EQ(p.picture.width, 2u);
    EXPECT_EQ(p.width, 3u);
    EXPECT_EQ(p.height, 2u);
    EXPECT_EQ(p.layers, 1u);
    file_preview_free(&p);

    ASSERT_TRUE(file_preview(background.c_str(), C16_FILE_BLK, "room.blk", 64, &p, &reason))
        << reason;
    EXPECT_STREQ(p.layer_name, "Background");
    EXPECT_EQ(p.picture.channels, 3u);
    EXPECT_EQ(p.picture.width, 64u);
    EXPECT_EQ(p.picture.height, 32u);
    EXPECT_EQ(p.width, 256u);
    EXPECT_EQ(p.height, 128u);
    EXPECT_EQ(p.layers, 1u);
    file_preview_free(&p);

    EXPECT_FALSE(file_preview(sprite.c_str(), C16_FILE_BLK, "walk.c16", 64, &p, &reason));
    EXPECT_EQ(reason, "Could not open 'walk.c16': the file is a C16 sprite, not a BLK background");
}

} // namespace
