/* Cutting a picture into a background: tiles column by column, padded with
 * black, bands of the rows they must have, the note a person is given, the
 * size limit; the file byte for byte and read back. */
#include <stdlib.h>
#include <string.h>

#include "check.h"
#include "support.h"

/* Neither side is a multiple of 128, so there is padding both ways: the right-hand tiles hold 200
   - 128 = 72 picture columns, the bottom ones 130 - 128 = 2 picture rows. */
#define W 200
#define H 130

/* The 200 x 130 picture: channels that differ across, down and in their low
 * bits. */
static void picture_rgb(unsigned x, unsigned y, uint8_t out[3])
{
    /* The casts wrap at 256: red at x = 51 is 258 - 256 = 2. Blue mixes both coordinates, so
       swapped axes show. */
    out[0] = (uint8_t)(x * 5 + 3);
    out[1] = (uint8_t)(y * 3 + 1);
    out[2] = (uint8_t)(x ^ (y * 7));
}

/* Rows first .. first + count - 1 of the picture as RGB, stride apart. */
static uint8_t *picture_rows(uint32_t first, uint32_t count, size_t stride)
{
    uint8_t *rows = (uint8_t *)malloc(stride * (count > 0 ? count : 1));
    /* The gap after each row's pixels keeps 0xEE, so a reader that ignored the stride would take
       these bytes for colours. */
    memset(rows, 0xEE, stride * count);
    for (uint32_t y = 0; y < count; y++)
        for (uint32_t x = 0; x < W; x++)
            picture_rgb(x, first + y, rows + y * stride + 3 * x);
    return rows;
}

/* The background is not told first, which just picks the picture rows to make; to get the expected
   file, callers must add the bands from the top down. */
static int add_band(cs_background *background, uint32_t first, uint32_t count)
{
    size_t stride = W * 3 + 7;
    uint8_t *rows = picture_rows(first, count, stride);
    int status = cs_background_add_rows(background, rows, count, stride, 3);
    /* Freed before the save, so the background must have taken the pixels in during the call. */
    free(rows);
    return status;
}

/* The words of the 2 x 2 tiles, black (0) past the picture. */
static uint16_t picture_word(unsigned x, unsigned y)
{
    uint8_t rgb[3];
    if (x >= W || y >= H)
        return 0;
    picture_rgb(x, y, rgb);
    return word_of_rgb(rgb[0], rgb[1], rgb[2]);
}

static bytes expected_file(void)
{
    uint16_t *tiles[4];
    for (unsigned t = 0; t < 4; t++) {
        tiles[t] = (uint16_t *)malloc(128 * 128 * sizeof **tiles);
        /* t = 0, 1, 2, 3 gives (tx, ty) = (0,0), (0,1), (1,0), (1,1), so tile 2 starts at pixel
           (128, 0) and tile 3 holds just the 72 x 2 corner of the picture. */
        unsigned tx = t / 2, ty = t % 2; /* column by column */
        for (unsigned y = 0; y < 128; y++)
            for (unsigned x = 0; x < 128; x++)
                tiles[t][y * 128 + x] = picture_word(tx * 128 + x, ty * 128 + y);
    }
    bytes b = blk_file(2, 2, (const uint16_t *const *)tiles, 1);
    for (unsigned t = 0; t < 4; t++)
        free(tiles[t]);
    return b;
}

static void saved_file_is_expected(const char *name)
{
    bytes got = {0}, want = expected_file();
    CHECK(file_read(case_path(name), &got), "%s cannot be read", name);
    CHECK(bytes_equal(&got, &want), "%s: %zu bytes, not the %zu expected", name, got.size,
          want.size);
    bytes_free(&got);
    bytes_free(&want);
}

static void picture_cut_padded_and_read_back(void)
{
    cs_background *background = NULL;
    REQUIRE_OK(cs_background_new(W, H, NULL, &background));
    CHECK_OK(add_band(background, 0, 128));
    CHECK_OK(add_band(background, 128, H - 128));
    if (CHECK_OK(cs_background_save(background, case_path("cut.blk"), CS_SAVE_NEW)))
        saved_file_is_expected("cut.blk");
    cs_background_free(background);

    cs_sprite *room = open_fixture("cut.blk", CS_KIND_UNKNOWN);
    REQUIRE(room != NULL, "the saved background does not open");
    uint32_t width = 0, height = 0, across = 0, down = 0;
    CHECK_OK(cs_sprite_get_size(room, &width, &height));
    CHECK_OK(cs_sprite_get_grid(room, &across, &down));
    CHECK(width == 256 && height == 256 && across == 2 && down == 2,
          "%u x %u pixels in %u x %u tiles, not 256 x 256 in 2 x 2", width, height, across, down);
    uint8_t *rgb = (uint8_t *)malloc(256 * 3 * CS_TILE);
    for (uint32_t band = 0; band < 2; band++) {
        /* The wanted bytes go through the 16-bit word and back, as the file keeps words and not
           the picture's own bytes. In band 1 only y = 0 and 1 are picture rows; the rest is black. */
        for (unsigned y = 0; y < CS_TILE; y++)
            for (unsigned x = 0; x < 256; x++)
                rgb_of_word(picture_word(x, band * CS_TILE + y), rgb + (y * 256 + x) * 3);
        band_is(room, band, 256, rgb, band == 0 ? "band 0" : "band 1");
    }
    free(rgb);
    cs_sprite_free(room);
}

/* Grey pixels are three equal channels. */
static void grey_picture(void)
{
    uint8_t *grey = (uint8_t *)malloc(128 * 128);
    uint16_t *words = (uint16_t *)malloc(128 * 128 * sizeof *words);
    for (unsigned i = 0; i < 128 * 128; i++) {
        /* 13 * 256 is a multiple of 256, so without i / 128, the row number, rows two apart would
           be equal and a mix-up of them would pass. */
        grey[i] = (uint8_t)(i * 13 + i / 128);
        words[i] = word_of_rgb(grey[i], grey[i], grey[i]);
    }
    cs_background *background = NULL;
    REQUIRE_OK(cs_background_new(128, 128, NULL, &background));
    if (CHECK_OK(cs_background_add_rows(background, grey, 128, 128, 1)) &&
        CHECK_OK(cs_background_save(background, case_path("grey.blk"), CS_SAVE_NEW))) {
        const uint16_t *tiles[1] = {words};
        bytes got = {0}, want = blk_file(1, 1, tiles, 1);
        file_read(case_path("grey.blk"), &got);
        CHECK(bytes_equal(&got, &want), "the grey background's words are not those expected");
        bytes_free(&got);
        bytes_free(&want);
    }
    cs_background_free(background);
    free(grey);
    free(words);
}

/* Every band but the last is 128 rows, the last what is left; pixels are
 * grey or RGB; the refused calls change nothing. */
static void bands_of_wrong_rows(void)
{
    cs_background *background = NULL;
    REQUIRE_OK(cs_background_new(W, H, "picture", &background));
    /* 130 rows are still to come, more than a tile holds, so the first band must have exactly 128:
       one fewer and one more are both refused. */
    CHECK_STATUS(CS_ERR_ARGUMENT, add_band(background, 0, 127));
    CHECK_STATUS(CS_ERR_ARGUMENT, add_band(background, 0, 129));
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_background_save(background, case_path("early.blk"),
                                                     CS_SAVE_NEW));
    CHECK(!file_exists(case_path("early.blk")), "a refused save left a file");
    /* A stride of 800 bytes has room for 4 channels of 200 pixels, and 128 is the right row count,
       so the channel count is the one thing wrong in the next two calls. */
    uint8_t *rows = picture_rows(0, 128, W * 4);
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_background_add_rows(background, rows, 128, W * 4, 4));
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_background_add_rows(background, rows, 128, W * 4, 2));
    free(rows);
    /* Band 0 is still accepted here, and the file compared below shows that the refused calls left
       no rows behind. */
    CHECK_OK(add_band(background, 0, 128));
    /* 130 - 128 = 2 rows are left, so 3 and 1 are refused and 2 accepted; after that even one row
       is too many. */
    CHECK_STATUS(CS_ERR_ARGUMENT, add_band(background, 128, 3));
    CHECK_STATUS(CS_ERR_ARGUMENT, add_band(background, 128, 1));
    CHECK_OK(add_band(background, 128, 2));
    CHECK_STATUS(CS_ERR_ARGUMENT, add_band(background, 130, 1));
    if (CHECK_OK(cs_background_save(background, case_path("cut.blk"), CS_SAVE_NEW)))
        saved_file_is_expected("cut.blk");
    /* Saved again, for another file. */
    if (CHECK_OK(cs_background_save(background, case_path("again.blk"), CS_SAVE_NEW)))
        saved_file_is_expected("again.blk");
    cs_background_free(background);
}

static void padding_note(void)
{
    /* A NULL note means whole tiles already, with nothing to tell. 129 rows need two tiles, 127
       rows of them black; the text names the right and the bottom even though only the height is
       padded there. */
    static const struct {
        uint32_t width, height;
        const char *note;
    } notes[] = {
        {200, 130,
         "The image is 200 x 130 pixels. A BLK background is made of whole tiles of 128 x 128, "
         "so it is saved as 256 x 256 pixels (2 x 2 tiles), padded with black on the right and "
         "at the bottom."},
        {128, 129,
         "The image is 128 x 129 pixels. A BLK background is made of whole tiles of 128 x 128, "
         "so it is saved as 128 x 256 pixels (1 x 2 tiles), padded with black on the right and "
         "at the bottom."},
        {256, 128, NULL},
        {128 * 40, 128 * 3, NULL},
    };
    for (size_t i = 0; i < sizeof notes / sizeof notes[0]; i++) {
        /* cs_padding_note must set the pointer even when there is no note: this text left in place
           would not match NULL. */
        char *note = (char *)"untouched";
        if (CHECK_OK(cs_padding_note(notes[i].width, notes[i].height, &note)))
            CHECK_TEXT(notes[i].note, note);
        cs_free(note);
    }
}

/* A background holds at most 65535 tiles (and that many along a side). */
static void size_limit(void)
{
    /* The sizes meet the limit from both sides: 65535 x 1 and 255 x 257 tiles are exactly 65535,
       256 x 256 and 65536 x 1 are one more. A NULL what reads as "picture" in the reason, and
       success must leave the reason empty. */
    static const struct {
        uint64_t width, height;
        const char *what;
        int status;
        const char *reason;
    } sizes[] = {
        {128 * 65535u, 128, NULL, CS_OK, ""},
        {128 * 255, 128 * 257, NULL, CS_OK, ""},
        {32768, 32768, NULL, CS_ERR_LIMIT,
         "A picture of 32768 x 32768 pixels needs 256 x 256 tiles; a background holds at most "
         "65535"},
        {128 * 65536u, 1, "drawable", CS_ERR_LIMIT,
         "A drawable of 8388608 x 1 pixels needs 65536 x 1 tiles; a background holds at most "
         "65535"},
    };
    for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; i++)
        if (CHECK_STATUS(sizes[i].status,
                         cs_background_fits(sizes[i].width, sizes[i].height, sizes[i].what)))
            CHECK_REASON(sizes[i].reason);
    CHECK(cs_background_fits(0, 128, NULL) != CS_OK, "a picture of 0 x 128 fits a background");

    /* The constructor must refuse by itself, for a caller that did not ask cs_background_fits
       first. */
    cs_background *background = NULL;
    CHECK_STATUS(CS_ERR_LIMIT, cs_background_new(32768, 32768, NULL, &background));
}

/* run_case gives each case a folder of its own, so the two cases that save cut.blk do not meet. */
static const struct test_case cases[] = {
    {"picture_cut_padded_and_read_back", picture_cut_padded_and_read_back},
    {"grey_picture", grey_picture},
    {"bands_of_wrong_rows", bands_of_wrong_rows},
    {"padding_note", padding_note},
    {"size_limit", size_limit},
};
const struct test_group background_save_group = GROUP("background_save", cases);
