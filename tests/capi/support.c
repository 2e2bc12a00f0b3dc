/*
 * Compares the pixels of open sprites with expected bytes and feeds pictures to the library in
 * pieces. Checks given words or the pattern first expand them to RGBA or RGB, then rely on
 * frame_is or band_is, which stop at the first wrong pixel and report it. In the other direction,
 * the helpers that add rows leave garbage between them, so a stride that is not honoured changes
 * the result. frames_add hands its status back for the caller to judge, while walk_frames and
 * pattern_background fail the case themselves and return NULL.
 */
#include "support.h"

#include <stdlib.h>
#include <string.h>

#include "check.h"

const char *fixture(const char *name, bytes b)
{
    const char *path = case_path(name);
    CHECK(file_write(path, b.data, b.size), "cannot write the fixture %s", path);
    /* b is released whether or not the write succeeded, so a caller must not use its data
       afterwards. */
    bytes_free(&b);
    return path;
}

cs_sprite *open_fixture(const char *name, int kind)
{
    cs_sprite *sprite = NULL;
    if (!CHECK_OK(cs_sprite_open(case_path(name), kind, &sprite)))
        return NULL;
    CHECK(sprite != NULL, "cs_sprite_open of %s succeeded without a sprite", name);
    return sprite;
}

/* The first byte that differs, for the failure message. */
static int rows_differ(const uint8_t *got, const uint8_t *expected, size_t n, size_t *at)
{
    /* at is set only when 1 is returned; it counts bytes, and callers divide it by the pixel size
       to find the column. */
    for (size_t i = 0; i < n; i++) {
        if (got[i] != expected[i]) {
            *at = i;
            return 1;
        }
    }
    return 0;
}

int frame_is(cs_sprite *sprite, uint32_t index, uint32_t width, uint32_t height,
             const uint8_t *rgba, const char *what)
{
    uint32_t w = 0, h = 0, band = 0;
    if (!CHECK_OK(cs_sprite_get_frame_size(sprite, index, &w, &h)))
        return 0;
    if (w != width || h != height) {
        CHECK(0, "%s is %u x %u, not %u x %u", what, w, h, width, height);
        return 0;
    }
    if (!CHECK_OK(cs_band_rows(width, height, 4, &band)))
        return 0;
    /* The last band may be shorter: 10 rows in bands of 4 are asked for as 4, 4 and 2. As first
       stays below height, height - first cannot wrap. */
    for (uint32_t first = 0; first < height; first += band) {
        uint32_t count = height - first < band ? height - first : band;
        const uint8_t *pixels = NULL;
        size_t stride = 0;
        if (!CHECK_OK(cs_sprite_get_frame_rows(sprite, index, first, count, &pixels, &stride)))
            return 0;
        /* Checked before any row address is formed from them. A stride longer than the row is
           accepted, and the bytes past the row are not compared. */
        if (pixels == NULL || stride < (size_t)width * 4) {
            CHECK(0, "%s rows %u..: pixels %p, stride %zu for %u pixels across", what, first,
                  (const void *)pixels, stride, width);
            return 0;
        }
        for (uint32_t y = 0; y < count; y++) {
            size_t at;
            const uint8_t *expected = rgba + (size_t)(first + y) * width * 4;
            if (rows_differ(pixels + y * stride, expected, (size_t)width * 4, &at)) {
                /* Rounds down to the start of the pixel: a difference at byte 14 is in pixel 3,
                   whose channels are bytes 12 to 15. */
                const uint8_t *got = pixels + y * stride + at / 4 * 4;
                const uint8_t *want = expected + at / 4 * 4;
                CHECK(0, "%s pixel (%zu, %u) is %u,%u,%u,%u, not %u,%u,%u,%u", what, at / 4,
                      first + y, got[0], got[1], got[2], got[3], want[0], want[1], want[2],
                      want[3]);
                return 0;
            }
        }
    }
    return 1;
}

int frame_is_words(cs_sprite *sprite, uint32_t index, const frame_words *expected,
                   const char *what)
{
    size_t n = (size_t)expected->width * expected->height;
    /* The extra byte keeps the request above zero for a frame without pixels, where malloc could
       return NULL. */
    uint8_t *rgba = (uint8_t *)malloc(n * 4 + 1);
    for (size_t i = 0; i < n; i++)
        rgba_of_word(expected->words[i], rgba + 4 * i);
    int ok = frame_is(sprite, index, expected->width, expected->height, rgba, what);
    free(rgba);
    return ok;
}

int band_is(cs_sprite *sprite, uint32_t band, uint32_t width, const uint8_t *rgb,
            const char *what)
{
    const uint8_t *pixels = NULL;
    size_t stride = 0;
    if (!CHECK_OK(cs_sprite_get_background_rows(sprite, band, &pixels, &stride)))
        return 0;
    if (pixels == NULL || stride < (size_t)width * 3) {
        CHECK(0, "%s: pixels %p, stride %zu for %u pixels across", what, (const void *)pixels,
              stride, width);
        return 0;
    }
    /* A band is a full CS_TILE rows; unlike a frame's last band it is never shorter. */
    for (uint32_t y = 0; y < CS_TILE; y++) {
        size_t at;
        const uint8_t *expected = rgb + (size_t)y * width * 3;
        if (rows_differ(pixels + y * stride, expected, (size_t)width * 3, &at)) {
            /* With three bytes to a pixel, a difference at byte 7 is in pixel 2, bytes 6 to 8. */
            const uint8_t *got = pixels + y * stride + at / 3 * 3;
            const uint8_t *want = expected + at / 3 * 3;
            CHECK(0, "%s: pixel (%zu, %u) of the band is %u,%u,%u, not %u,%u,%u", what, at / 3, y,
                  got[0], got[1], got[2], want[0], want[1], want[2]);
            return 0;
        }
    }
    return 1;
}

int band_is_pattern(cs_sprite *sprite, uint32_t band, unsigned across, unsigned down,
                    const char *what)
{
    uint32_t width = across * CS_TILE;
    uint8_t *rgb = (uint8_t *)malloc((size_t)width * 3 * CS_TILE);
    /* pattern_rgb takes rows of the whole picture, so row 5 of band 2 is asked for as 2 * CS_TILE
       + 5. */
    for (unsigned y = 0; y < CS_TILE; y++)
        for (unsigned x = 0; x < width; x++)
            pattern_rgb(down, x, band * CS_TILE + y, rgb + ((size_t)y * width + x) * 3);
    int ok = band_is(sprite, band, width, rgb, what);
    free(rgb);
    return ok;
}

int frames_add(cs_frames *frames, uint32_t width, uint32_t height, unsigned channels,
               const uint8_t *pixels, uint32_t piece)
{
    int status = cs_frames_begin(frames, width, height);
    if (status != CS_OK)
        return status;
    /* Rows of 4 RGBA pixels take 16 bytes and start 21 bytes apart. */
    size_t row = (size_t)width * channels, stride = row + 5;
    uint8_t *rows = (uint8_t *)malloc(stride * (piece > 0 ? piece : 1));
    /* Stops at the first status that is not CS_OK. A height of 3 with a piece of 2 goes over as 2
       rows, then 1. */
    for (uint32_t first = 0; first < height && status == CS_OK; first += piece) {
        uint32_t count = height - first < piece ? height - first : piece;
        /* Refilled for each piece, which also wipes the rows of the piece before: pixels read late
           from this buffer would come out wrong. */
        memset(rows, 0xEE, stride * count);
        for (uint32_t y = 0; y < count; y++)
            memcpy(rows + y * stride, pixels + (size_t)(first + y) * row, row);
        status = cs_frames_add_rows(frames, rows, count, stride, channels);
    }
    free(rows);
    return status;
}

int frames_add_words(cs_frames *frames, const frame_words *frame, uint32_t piece)
{
    size_t n = (size_t)frame->width * frame->height;
    uint8_t *rgba = (uint8_t *)malloc(n * 4 + 1);
    for (size_t i = 0; i < n; i++)
        rgba_of_word(frame->words[i], rgba + 4 * i);
    int status = frames_add(frames, frame->width, frame->height, 4, rgba, piece);
    free(rgba);
    return status;
}

cs_frames *walk_frames(int kind)
{
    cs_frames *frames = NULL;
    if (!CHECK_OK(cs_frames_new(kind, NULL, NULL, &frames)))
        return NULL;
    for (size_t i = 0; i < 3; i++) {
        /* Two rows at a time splits the 4 x 3 frame into 2 + 1 rows, while the other two frames go
           over in one call each. */
        if (!CHECK_OK(frames_add_words(frames, &WALK_FRAMES[i], 2))) {
            cs_frames_free(frames);
            return NULL;
        }
    }
    return frames;
}

cs_background *pattern_background(unsigned across, unsigned down)
{
    uint32_t width = across * CS_TILE;
    /* The gap is as wide as one RGB pixel and holds the 0xEE fill. */
    size_t stride = (size_t)width * 3 + 3;
    uint8_t *band = (uint8_t *)malloc(stride * CS_TILE);
    cs_background *background = NULL;
    if (!CHECK_OK(cs_background_new(width, down * CS_TILE, NULL, &background))) {
        free(band);
        return NULL;
    }
    for (unsigned b = 0; b < down; b++) {
        memset(band, 0xEE, stride * CS_TILE);
        for (unsigned y = 0; y < CS_TILE; y++)
            for (unsigned x = 0; x < width; x++)
                pattern_rgb(down, x, b * CS_TILE + y, band + y * stride + 3 * x);
        if (!CHECK_OK(cs_background_add_rows(background, band, CS_TILE, stride, 3))) {
            cs_background_free(background);
            /* Cleared so that the caller gets NULL and not the freed handle; the break still
               reaches the release of band. */
            background = NULL;
            break;
        }
    }
    free(band);
    return background;
}

char *text_dup(const char *text)
{
    /* Counts the terminating zero, which is copied with the text. The caller frees the copy, or
       gets NULL when malloc fails. */
    size_t n = strlen(text) + 1;
    char *copy = (char *)malloc(n);
    if (copy != NULL)
        memcpy(copy, text, n);
    return copy;
}
