#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "general.h"
#include "sprite.h"
#include "support/log_lines.h"
#include "support/sprite_files.h"

/* A 128 x 128 tile whose pixels are all word, except a transparent column
 * at x = 100. */
static C16Image *tile_of(uint16_t word)
{
    std::vector<uint16_t> words(128 * 128, word);
    for (unsigned y = 0; y < 128; y++)
        words[y * 128 + 100] = 0;
    return image_from_words(128, 128, words);
}

static C16Sprite *background(uint16_t bw, uint16_t bh, const std::vector<C16Image *> &tiles,
                             C16FileType type = C16_FILE_BLK)
{
    C16Image **images = (C16Image **)malloc((tiles.empty() ? 1 : tiles.size()) * sizeof *images);
    for (size_t i = 0; i < tiles.size(); i++)
        images[i] = tiles[i];
    return c16_sprite_new_with_data(1, (uint16_t)tiles.size(), type, bw, bh, NULL, images);
}

static void free_picture(uint8_t **rows, unsigned n)
{
    for (unsigned i = 0; i < n; i++)
        free(rows[i]);
    free(rows);
}

/* Distinct, exactly representable colours per tile. */
static uint16_t tile_word(unsigned i)
{
    return (uint16_t)(0x0841 * (i + 1));
}

/* 2 across, 3 down, each tile in its own colour: image x * 3 + y is tile
 * (x, y).  The tiles are left in tiles, owned by the sprite. */
static C16Sprite *grid_2x3(std::vector<C16Image *> &tiles)
{
    for (unsigned i = 0; i < 6; i++)
        tiles.push_back(tile_of(tile_word(i)));
    return background(2, 3, tiles);
}

TEST(BlkImage, TilesGoColumnByColumn)
{
    std::vector<C16Image *> tiles;
    C16Sprite *sprite = grid_2x3(tiles);
    uint8_t **rows = c16_sprite_get_blk_image(sprite);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    for (unsigned x = 0; x < 2; x++) {
        for (unsigned y = 0; y < 3; y++) {
            SCOPED_TRACE("tile " + std::to_string(x) + "," + std::to_string(y));
            uint8_t **lines = c16_image_get_lines_as_rgb(tiles[x * 3 + y]);
            for (unsigned k = 0; k < 128; k++) {
                ASSERT_EQ(memcmp(rows[y * 128 + k] + x * 384, lines[k], 384), 0) << "line " << k;
            }
            free_picture(lines, 128);
        }
    }
    /* The two cases named for this grid, spelt out. */
    uint16_t w1 = tile_word(1), w3 = tile_word(3);
    EXPECT_EQ(rows[128][0], (w1 >> 8) & 0xF8);
    EXPECT_EQ(rows[255][383], (w1 & 0x1F) << 3);
    EXPECT_EQ(rows[0][384], (w3 >> 8) & 0xF8);
    EXPECT_EQ(rows[127][767], (w3 & 0x1F) << 3);
    /* Transparent pixels come out black. */
    for (unsigned b = 0; b < 3; b++)
        EXPECT_EQ(rows[200][384 + 100 * 3 + b], 0);
    free_picture(rows, 3 * 128);
    c16_sprite_free(sprite);
}

TEST(BlkImage, SingleTileIsItsOwnLines)
{
    std::vector<uint16_t> words;
    for (unsigned i = 0; i < 128 * 128; i++)
        words.push_back(i % 7 == 0 ? 0 : (uint16_t)(i * 37));
    C16Image *tile = image_from_words(128, 128, words);
    C16Sprite *sprite = background(1, 1, {tile});
    uint8_t **rows = c16_sprite_get_blk_image(sprite);
    ASSERT_NE(rows, nullptr);
    uint8_t **lines = c16_image_get_lines_as_rgb(tile);
    for (unsigned k = 0; k < 128; k++)
        ASSERT_EQ(memcmp(rows[k], lines[k], 384), 0) << "line " << k;
    free_picture(lines, 128);
    free_picture(rows, 128);
    c16_sprite_free(sprite);
}

TEST(BlkImage, ReadFromFile)
{
    ScratchDir dir;
    write_bytes(dir.file("bg.blk"), blk_example());
    C16Sprite *sprite = c16_sprite_new_from_file(dir.file("bg.blk").c_str(), C16_FILE_BLK);
    ASSERT_NE(sprite, nullptr);
    uint8_t **rows = c16_sprite_get_blk_image(sprite);
    ASSERT_NE(rows, nullptr);
    for (unsigned y = 0; y < 128; y += 31) {
        for (unsigned px = 0; px < 256; px++) {
            uint16_t w = blk_word(px / 128, px % 128, y);
            const uint8_t *rgb = rows[y] + px * 3;
            ASSERT_EQ(rgb[0], (w >> 8) & 0xF8) << px;
            ASSERT_EQ(rgb[1], (w >> 3) & 0xFC) << px;
            ASSERT_EQ(rgb[2], (w & 0x1F) << 3) << px;
        }
    }
    free_picture(rows, 128);
    c16_sprite_free(sprite);
}

/* The band by band join gives the same rows, through one reused buffer. */
TEST(BlkImage, BandsMatchTheJoin)
{
    std::vector<C16Image *> tiles;
    C16Sprite *sprite = grid_2x3(tiles);
    uint8_t **whole = c16_sprite_get_blk_image(sprite);
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(c16_sprite_check_blk_tiles(sprite), 1);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    std::vector<uint8_t> buffer(128 * 768, 0xAA);
    uint8_t *band[128];
    for (unsigned k = 0; k < 128; k++)
        band[k] = buffer.data() + k * 768;
    for (uint16_t b = 0; b < 3; b++) {
        ASSERT_EQ(c16_sprite_fill_blk_band(sprite, b, band), 1);
        EXPECT_EQ(c16_ERR, C16_ERR_NONE);
        for (unsigned k = 0; k < 128; k++)
            ASSERT_EQ(memcmp(band[k], whole[b * 128 + k], 768), 0) << "band " << b << " line " << k;
    }
    free_picture(whole, 3 * 128);

    int ok = -1;
    EXPECT_EQ(stderr_of([&] { ok = c16_sprite_fill_blk_band(sprite, 3, band); }),
              critical_line("sprite_blk.cpp", "c16_sprite_fill_blk_band",
                            "band < c16_sprite_get_blk_height(self)"));
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(c16_ERR, C16_ERR_RANGE);
    c16_sprite_free(sprite);

    /* A band over a tile that is not 128 x 128 is refused, not read past. */
    C16Sprite *odd = background(2, 1, {tile_of(1), image_from_words(64, 64, std::vector<uint16_t>(64 * 64, 5))});
    stderr_of([&] { ok = c16_sprite_fill_blk_band(odd, 0, band); });
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(c16_ERR, C16_ERR_BAD_FILE);
    c16_sprite_free(odd);
}

/* The whole join and the check before a band by band join refuse the same
 * sprites with the same lines and codes. */
class BlkRefusals : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(JoinAndCheck, BlkRefusals, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &p) {
                             return std::string(p.param ? "Join" : "Check");
                         });

TEST_P(BlkRefusals, Refusals)
{
    int32_t code = 0;
    uint8_t **rows = nullptr;
    static uint8_t *checked[128 * 3];
    auto join = [&](C16Sprite *s) {
        return stderr_of([&] {
            if (GetParam())
                rows = c16_sprite_get_blk_image(s);
            else
                rows = c16_sprite_check_blk_tiles(s) ? checked : nullptr;
            code = c16_ERR;
        });
    };
    auto free_picture = [&](uint8_t **picture, unsigned n) {
        if (picture != checked)
            ::free_picture(picture, n);
    };

    EXPECT_EQ(join(NULL), critical_line("sprite_blk.cpp", "c16_sprite_get_blk_image", "self != NULL"));
    EXPECT_EQ(rows, nullptr);
    EXPECT_EQ(code, C16_ERR_NULL_ARG);

    static const C16FileType kinds[] = {C16_FILE_C16, C16_FILE_S16};
    for (C16FileType kind : kinds) {
        C16Sprite *s = background(1, 1, {tile_of(1)}, kind);
        EXPECT_EQ(join(s), warning_line("Sprite is not of BLK type!"));
        EXPECT_EQ(rows, nullptr);
        EXPECT_EQ(code, C16_ERR_GENERAL);
        c16_sprite_free(s);
    }

    /* Fewer images than tiles: the missing tile's lookup fails, and the
     * conversion is handed NULL. */
    C16Sprite *short_grid = background(2, 2, {tile_of(1), tile_of(2), tile_of(3)});
    EXPECT_EQ(join(short_grid),
              critical_line("sprite.cpp", "c16_sprite_get_image_nth",
                            "index < c16_sprite_get_count(self)") +
                  critical_line("image.cpp", "c16_image_get_lines_as_rgb", "self != NULL"));
    EXPECT_EQ(rows, nullptr);
    EXPECT_EQ(code, C16_ERR_NULL_ARG);
    c16_sprite_free(short_grid);

    /* A grid of 65535 x 65535 tiles claimed over one tile is refused the
     * same way, before anything is allocated for the picture. */
    C16Sprite *huge = background(0xFFFF, 0xFFFF, {tile_of(1)});
    join(huge);
    EXPECT_EQ(rows, nullptr);
    EXPECT_EQ(code, C16_ERR_NULL_ARG);
    c16_sprite_free(huge);

    /* Tiles must be 128 x 128: nothing is read past a shorter line. */
    static const struct {
        uint16_t w, h;
    } sizes[] = {{64, 128}, {128, 64}, {129, 128}, {128, 200}, {1, 1}};
    for (const auto &sz : sizes) {
        SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h));
        C16Image *odd = image_from_words(sz.w, sz.h, std::vector<uint16_t>((size_t)sz.w * sz.h, 5));
        C16Sprite *s = background(2, 1, {tile_of(1), odd});
        EXPECT_EQ(join(s), critical_line("sprite_blk.cpp", "c16_sprite_get_blk_image",
                                         "w == C16_BLK_TILE && h == C16_BLK_TILE"));
        EXPECT_EQ(rows, nullptr);
        EXPECT_EQ(code, C16_ERR_BAD_FILE);
        c16_sprite_free(s);
    }

    /* More images than tiles: the extra ones are ignored. */
    C16Sprite *extra = background(1, 1, {tile_of(1), tile_of(2)});
    EXPECT_EQ(join(extra), "");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(code, C16_ERR_NONE);
    free_picture(rows, 128);
    c16_sprite_free(extra);
}
