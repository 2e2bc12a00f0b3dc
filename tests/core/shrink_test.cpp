/* Pictures made smaller row by row from the runs: every pixel the average
 * of the block it covers, the same as the previews and as averaging the
 * full-size picture, in memory for a row of the result. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "spritecore/preview.h"
#include "spritecore/sheet.h"
#include "spritecore/shrink.h"
#include "support/alloc_count.h"
#include "support/sprite_files.h"

namespace {

/* Words that mix colours and transparent stretches of every length. */
std::vector<uint16_t> mixed_words(uint32_t n, uint32_t seed)
{
    std::vector<uint16_t> w(n);
    uint32_t s = seed * 2654435761u + 1;
    for (uint32_t i = 0; i < n; i++) {
        s = s * 1103515245u + 12345u;
        w[i] = (s >> 16) % 3 == 0 ? 0 : (uint16_t)((s >> 8) | 1);
    }
    return w;
}

C16Sprite *frames_of(const std::vector<std::pair<uint16_t, uint16_t>> &sizes)
{
    C16Image **images = (C16Image **)calloc(sizes.size(), sizeof *images);
    for (size_t i = 0; i < sizes.size(); i++)
        images[i] = image_from_words(sizes[i].first, sizes[i].second,
                                     mixed_words((uint32_t)sizes[i].first * sizes[i].second,
                                                 (uint32_t)i));
    return c16_sprite_new_with_data(C16_FLAGS_C16, (uint16_t)sizes.size(), C16_FILE_C16, 0, 0,
                                    NULL, images);
}

/* The full picture averaged block by block: what every result pixel must
 * be.  channels 4: colour of the visible pixels, alpha their share; 3: all
 * pixels, as they are. */
std::vector<uint8_t> averaged(const std::vector<uint8_t> &full, uint32_t w, uint32_t h,
                              unsigned channels, uint32_t ow, uint32_t oh)
{
    std::vector<uint8_t> out((size_t)ow * oh * channels, 0);
    for (uint32_t ty = 0; ty < oh; ty++)
        for (uint32_t tx = 0; tx < ow; tx++) {
            uint64_t sum[3] = {0, 0, 0}, n = 0, all = 0;
            for (uint32_t y = 0; y < h; y++)
                for (uint32_t x = 0; x < w; x++) {
                    if ((uint64_t)x * ow / w != tx || (uint64_t)y * oh / h != ty)
                        continue;
                    const uint8_t *p = &full[((size_t)y * w + x) * channels];
                    all++;
                    if (channels == 4 && p[3] == 0)
                        continue;
                    n++;
                    for (int c = 0; c < 3; c++)
                        sum[c] += p[c];
                }
            uint8_t *d = &out[((size_t)ty * ow + tx) * channels];
            uint64_t by = channels == 4 ? n : all;
            if (by == 0)
                continue;
            for (int c = 0; c < 3; c++)
                d[c] = (uint8_t)((sum[c] + by / 2) / by);
            if (channels == 4)
                d[3] = (uint8_t)((255 * n + all / 2) / all);
        }
    return out;
}

struct SizeCase {
    uint32_t width, height;
};

TEST(Shrink, SheetsAverageAsTheFullPictureDoes)
{
    /* Five frames of different sizes: a sheet of 3 x 2 cells of 13 x 9. */
    C16Sprite *s = frames_of({{13, 9}, {7, 9}, {13, 2}, {1, 1}, {10, 5}});
    SheetLayout l{};
    std::string reason;
    ASSERT_TRUE(sheet_of_sprite(s, PICTURE_MAX_PIXELS, &l, &reason)) << reason;
    std::vector<uint8_t> full((size_t)l.width * l.height * 4, 0);
    ASSERT_TRUE(sheet_to_rgba(s, l, full.data(), (size_t)l.width * 4, &reason)) << reason;

    /* Halves, a third, a column, a pixel, one side alone, the sheet itself. */
    const SizeCase sizes[] = {{l.width / 2, l.height / 2}, {l.width / 3, l.height / 3},
                              {1, l.height},               {1, 1},
                              {l.width, 5},                {l.width, l.height},
                              {l.width - 1, l.height - 1}};
    for (const SizeCase &c : sizes) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const size_t stride = (size_t)c.width * 4 + 3;
        std::vector<uint8_t> got(stride * c.height, 0xAA);
        ASSERT_TRUE(sheet_shrunk_to_rgba(s, l, c.width, c.height, got.data(), stride, &reason))
            << reason;
        std::vector<uint8_t> want = averaged(full, l.width, l.height, 4, c.width, c.height);
        for (uint32_t y = 0; y < c.height; y++) {
            const uint8_t *row = &got[y * stride];
            ASSERT_EQ(std::vector<uint8_t>(row, row + (size_t)c.width * 4),
                      std::vector<uint8_t>(&want[(size_t)y * c.width * 4],
                                           &want[(size_t)(y + 1) * c.width * 4]))
                << "row " << y;
            for (size_t k = (size_t)c.width * 4; k < stride; k++)
                ASSERT_EQ(row[k], 0xAA) << "guard byte of row " << y;
        }
    }
    c16_sprite_free(s);
}

TEST(Shrink, OneFrameGivesTheFramesPreview)
{
    C16Sprite *s = frames_of({{37, 23}});
    SheetLayout l = sheet_layout(1, 37, 23);
    for (uint32_t size : {1u, 5u, 16u, 36u}) {
        SCOPED_TRACE(size);
        Picture p;
        std::string reason;
        ASSERT_TRUE(preview_frame(s, 0, size, &p, &reason)) << reason;
        std::vector<uint8_t> got(picture_stride(p) * p.height);
        ASSERT_TRUE(sheet_shrunk_to_rgba(s, l, p.width, p.height, got.data(), picture_stride(p),
                                         &reason))
            << reason;
        EXPECT_EQ(got, std::vector<uint8_t>(p.pixels, p.pixels + got.size()));
        picture_free(&p);
    }
    c16_sprite_free(s);
}

TEST(Shrink, BackgroundsGiveTheirPreview)
{
    /* 3 x 2 tiles, transparent words black. */
    C16Image **tiles = (C16Image **)malloc(6 * sizeof *tiles);
    for (unsigned t = 0; t < 6; t++)
        tiles[t] = image_from_words(128, 128, mixed_words(128 * 128, 100 + t));
    C16Sprite *s = c16_sprite_new_with_data(1, 6, C16_FILE_BLK, 3, 2, NULL, tiles);
    for (uint32_t size : {1u, 7u, 128u, 300u}) {
        SCOPED_TRACE(size);
        Picture p;
        std::string reason;
        ASSERT_TRUE(preview_background(s, size, &p, &reason)) << reason;
        std::vector<uint8_t> got(picture_stride(p) * p.height);
        ASSERT_TRUE(background_shrunk_to_rgb(s, p.width, p.height, got.data(),
                                             picture_stride(p), &reason))
            << reason;
        EXPECT_EQ(got, std::vector<uint8_t>(p.pixels, p.pixels + got.size()));
        picture_free(&p);
    }
    c16_sprite_free(s);
}

TEST(Shrink, NoSideMayGrowOrVanish)
{
    C16Sprite *s = frames_of({{4, 4}});
    SheetLayout l = sheet_layout(1, 4, 4);
    uint8_t row[64];
    std::string reason;
    EXPECT_FALSE(sheet_shrunk_to_rgba(s, l, 5, 4, row, 20, &reason));
    EXPECT_EQ(reason, "a picture of 4 x 4 pixels cannot be made 5 x 4");
    EXPECT_FALSE(sheet_shrunk_to_rgba(s, l, 4, 0, row, 16, &reason));
    c16_sprite_free(s);
}

TEST(Shrink, AHugeFrameNeedsARowOfTheResult)
{
    /* 16383 x 16383, one transparent run a line but a red 128 x 128 corner:
     * 1 GiB as RGBA, 64 KiB at 128 x 128. */
    const uint16_t side = 16383;
    uint16_t *counts = (uint16_t *)malloc(side * sizeof *counts);
    C16Run ***lines = (C16Run ***)malloc(side * sizeof *lines);
    for (uint32_t y = 0; y < side; y++) {
        bool red = y < 128;
        counts[y] = red ? 2 : 1;
        lines[y] = (C16Run **)malloc(counts[y] * sizeof **lines);
        if (red) {
            uint16_t *px = (uint16_t *)malloc(128 * sizeof *px);
            for (int i = 0; i < 128; i++)
                px[i] = 0xF800;
            lines[y][0] = c16_run_new_with_data(C16_RUN_COLOUR, 128, px);
            lines[y][1] = c16_run_new_with_data(C16_RUN_TRANSPARENT, side - 128, NULL);
        } else {
            lines[y][0] = c16_run_new_with_data(C16_RUN_TRANSPARENT, side, NULL);
        }
    }
    C16Image **images = (C16Image **)malloc(sizeof *images);
    images[0] = c16_image_new_with_runs(side, side, counts, lines);
    C16Sprite *s = c16_sprite_new_with_data(3, 1, C16_FILE_C16, 0, 0, NULL, images);
    std::vector<uint8_t> out(128 * 128 * 4, 0xAA);
    std::string reason;
    alloc_count_begin();
    bool made = sheet_shrunk_to_rgba(s, sheet_layout(1, side, side), 128, 128, out.data(),
                                     128 * 4, &reason);
    AllocCount used = alloc_count_end();
    ASSERT_TRUE(made) << reason;
    /* What the core takes from the C heap itself: no picture, no rows (its
     * vectors, a row of sums and one line, are bounded where the loaders
     * are tested, in a child with little address space). */
    EXPECT_LT(used.peak, (size_t)64 << 10);
    /* Result pixel 0 covers source columns and rows 0 to 127, all red. */
    for (uint32_t i = 0; i < 128 * 128; i++) {
        std::vector<uint8_t> want = {0, 0, 0, 0};
        if (i == 0)
            want = {248, 0, 0, 255};
        ASSERT_EQ(std::vector<uint8_t>(&out[4 * i], &out[4 * i + 4]), want) << "pixel " << i;
    }
    c16_sprite_free(s);
}

}  // namespace
