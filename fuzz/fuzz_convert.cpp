/* For every sprite the input reads as: every image to pixel, RGB and RGBA
 * rows, checked pixel by pixel against its runs; BLK sprites joined into one
 * picture, checked against their tiles; and 5-5-5 sprites turned to 5-6-5. */
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "harness.h"

/* C16 runs cover up to 32767 pixels per 2-byte tag, so a small file can
 * describe a large image; beyond this many pixels an image's rows are not
 * made (the fatal-on-allocation rule makes huge rows a dead end, not a bug). */
enum { kMaxPixels = 1 << 22 };

// Widens a 5-6-5 word by shifting and leaves the low bits zero, so 0xFFFF becomes 248, 252, 248
// and not 255. The library's rows are held to exactly these values.
static void rgb_of(uint16_t w, uint8_t *out)
{
    out[0] = (uint8_t)((w >> 8) & 0xF8);
    out[1] = (uint8_t)((w >> 3) & 0xFC);
    out[2] = (uint8_t)((w & 0x1F) << 3);
}

static void free_rows(void **rows, unsigned n)
{
    for (unsigned i = 0; i < n; i++)
        free(rows[i]);
    free(rows);
}

// Closes the log that the caller opened with fuzz_log_begin just before the conversion, so that an
// error or a logged line is blamed on the right step.
static void check_log_quiet(const char *what, unsigned i)
{
    std::vector<std::string> log = fuzz_log_end();
    FUZZ_CHECK(c16_ERR == C16_ERR_NONE, "%s of image %u: code %d", what, i, c16_ERR);
    FUZZ_CHECK(log.empty(), "%s of image %u logged: %s", what, i, log[0].c_str());
}

static void check_image(C16Image *im, unsigned i)
{
    const unsigned w = im->width, h = im->height;
    fuzz_log_begin();
    uint16_t **pixels = c16_image_get_lines_as_pixels(im);
    check_log_quiet("pixel rows", i);
    fuzz_log_begin();
    uint8_t **rgb = c16_image_get_lines_as_rgb(im);
    check_log_quiet("RGB rows", i);
    fuzz_log_begin();
    uint8_t **rgba = c16_image_get_lines_as_rgba(im);
    check_log_quiet("RGBA rows", i);
    FUZZ_CHECK(pixels != NULL && rgb != NULL && rgba != NULL, "image %u: rows missing", i);
    /* The rows came from the words the image keeps; its records, made only
     * now, must say the same. */
    std::vector<uint16_t> words = fuzz_expand_runs(im);

    for (unsigned j = 0; j < h; j++) {
        FUZZ_CHECK(memcmp(pixels[j], &words[(size_t)j * w], 2 * (size_t)w) == 0,
                   "image %u line %u: pixel row differs", i, j);
        unsigned x = 0;
        for (unsigned k = 0; k < im->run_nums[j]; k++) {
            const C16Run *run = im->runs[j][k];
            for (unsigned p = 0; p < run->length; p++, x++) {
                uint8_t want[4] = {0, 0, 0, 0};
                if (run->type == C16_RUN_COLOUR) {
                    rgb_of(run->pixels[p], want);
                    want[3] = 255;
                }
                FUZZ_CHECK(memcmp(rgb[j] + 3 * x, want, 3) == 0, "image %u (%u,%u): RGB differs",
                           i, x, j);
                FUZZ_CHECK(memcmp(rgba[j] + 4 * x, want, 4) == 0,
                           "image %u (%u,%u): RGBA differs", i, x, j);
            }
        }
    }
    free_rows((void **)pixels, h);
    free_rows((void **)rgb, h);
    free_rows((void **)rgba, h);
}

// Checks the join of a BLK's tiles three ways: the advance check must agree with it, its pixels
// must match the tiles, and the band by band fill must give the same rows.
static void check_background(C16Sprite *s)
{
    const unsigned bw = s->blk_width, bh = s->blk_height;
    const unsigned tiles = bw * bh;
    // More images than the grid needs are accepted: a 3 x 2 grid is complete with 6 or more.
    bool complete = s->count >= tiles;
    bool square = true;
    // Stops at the images that exist, as a short file has fewer than the grid asks for.
    for (unsigned t = 0; t < tiles && t < s->count; t++)
        square = square && s->images[t]->width == C16_BLK_TILE &&
                 s->images[t]->height == C16_BLK_TILE;

    /* The check before a band by band join says what the whole join does,
     * in the same lines. */
    fuzz_log_begin();
    int checked = c16_sprite_check_blk_tiles(s);
    // The code is copied at once, since the join below reports through the same c16_ERR.
    int32_t check_code = c16_ERR;
    std::vector<std::string> check_log = fuzz_log_end();

    fuzz_log_begin();
    uint8_t **picture = c16_sprite_get_blk_image(s);
    int32_t code = c16_ERR;
    std::vector<std::string> log = fuzz_log_end();
    FUZZ_CHECK((checked == 1) == (picture != NULL) && check_code == code && check_log == log,
               "check %d (code %d, %zu lines) against join %s (code %d, %zu lines)", checked,
               check_code, check_log.size(), picture != NULL ? "ok" : "refused", code, log.size());

    if (picture == NULL) {
        // A refusal has to explain itself, with both an error code and a log line.
        FUZZ_CHECK(code != C16_ERR_NONE && !log.empty(), "no picture, code %d, %zu lines", code,
                   log.size());
        /* Missing tiles are the one refusal with a fixed report; a tile of
         * another size may be refused as the library sees fit. */
        FUZZ_CHECK(!(complete && square), "complete %ux%u background refused: %s", bw, bh,
                   log.back().c_str());
        if (!complete && square)
            FUZZ_CHECK(code == C16_ERR_NULL_ARG && log.size() == 2,
                       "%ux%u grid, %u tiles: code %d, %zu lines", bw, bh, (unsigned)s->count,
                       code, log.size());
        return;
    }
    FUZZ_CHECK(complete && code == C16_ERR_NONE && log.empty(),
               "picture for %ux%u grid of %u tiles, code %d", bw, bh, (unsigned)s->count, code);
    // With tiles of other sizes there is no fixed layout to compare against, so only the bands are
    // checked then.
    if (square) {
        for (unsigned x = 0; x < bw; x++) {
            for (unsigned y = 0; y < bh; y++) {
                // Tiles count down the columns: in a grid 2 high, tile (1, 0) is image 2.
                std::vector<uint16_t> words = fuzz_expand_runs(s->images[x * bh + y]);
                for (unsigned k = 0; k < C16_BLK_TILE; k++) {
                    // Each tile is 3 * 128 = 384 bytes wide in a picture row, so tile column 2
                    // starts at byte 768.
                    const uint8_t *row = picture[y * C16_BLK_TILE + k] + x * 3 * C16_BLK_TILE;
                    for (unsigned p = 0; p < C16_BLK_TILE; p++) {
                        uint8_t want[3];
                        rgb_of(words[k * C16_BLK_TILE + p], want);
                        FUZZ_CHECK(memcmp(row + 3 * p, want, 3) == 0,
                                   "tile (%u,%u) pixel (%u,%u) differs", x, y, p, k);
                    }
                }
            }
        }
    }
    /* Every band, through one reused buffer, is the join's rows. */
    const size_t row_bytes = (size_t)bw * 3 * C16_BLK_TILE;
    // Sharing one buffer between bands is deliberate: pixels that a fill forgets to write keep the
    // previous band's values and can show up as a difference.
    std::vector<uint8_t> buffer(row_bytes * C16_BLK_TILE);
    uint8_t *band[C16_BLK_TILE];
    for (unsigned k = 0; k < C16_BLK_TILE; k++)
        band[k] = buffer.data() + k * row_bytes;
    for (unsigned y = 0; y < bh; y++) {
        FUZZ_CHECK(c16_sprite_fill_blk_band(s, (uint16_t)y, band) == 1 && c16_ERR == C16_ERR_NONE,
                   "band %u of %ux%u refused, code %d", y, bw, bh, c16_ERR);
        for (unsigned k = 0; k < C16_BLK_TILE; k++)
            FUZZ_CHECK(memcmp(band[k], picture[y * C16_BLK_TILE + k], row_bytes) == 0,
                       "band %u line %u differs from the join", y, k);
    }
    free_rows((void **)picture, bh * C16_BLK_TILE);
}

// Converts the sprite in place, so it has to run after the checks that read the original pixels.
static void check_555(C16Sprite *s)
{
    // Bit 0 of the flags marks pixels that are 5-6-5 already, leaving nothing to convert.
    if (s->flags & 1)
        return;
    // Copies of all pixels, taken before the conversion overwrites them.
    std::vector<std::vector<uint16_t>> before;
    for (unsigned i = 0; i < s->count; i++)
        before.push_back(fuzz_expand_runs(s->images[i]));
    fuzz_log_begin();
    c16_sprite_convert_555_to_565(s);
    std::vector<std::string> log = fuzz_log_end();
    FUZZ_CHECK(c16_ERR == C16_ERR_NONE && log.empty(), "5-5-5 conversion: code %d", c16_ERR);
    FUZZ_CHECK(s->flags & 1, "5-5-5 conversion left flags %u", s->flags);
    for (unsigned i = 0; i < s->count; i++) {
        std::vector<uint16_t> after = fuzz_expand_runs(s->images[i]);
        // Only zero against non-zero is compared: black must stay black and no colour may become
        // it. The exact new colour value is not checked.
        for (size_t p = 0; p < after.size(); p++)
            FUZZ_CHECK((after[p] == 0) == (before[i][p] == 0), "image %u pixel %zu: %04x -> %04x",
                       i, p, before[i][p], after[p]);
    }
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_init();
    return 0;
}

// Reads the same bytes as each of the three formats in turn and runs the checks on whatever loads.
// The order of the checks matters, because the last one changes the sprite.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_init();
    const char *name = fuzz_input_file(data, size);
    for (C16FileType kind : {C16_FILE_C16, C16_FILE_S16, C16_FILE_BLK}) {
        fuzz_log_begin();
        C16Sprite *s = c16_sprite_new_from_file(name, kind);
        // The log is thrown away, since most random input is rightly rejected with a message.
        fuzz_log_end();
        if (s == NULL)
            continue;
        // The limit is applied to the sum over all images: 64 images of 256 x 256 make exactly
        // 4194304 pixels and are checked, while a 65th makes the whole sprite be skipped.
        size_t pixels = 0;
        for (unsigned i = 0; i < s->count; i++)
            pixels += (size_t)s->images[i]->width * s->images[i]->height;
        if (pixels <= kMaxPixels) {
            for (unsigned i = 0; i < s->count; i++)
                check_image(s->images[i], i);
            if (kind == C16_FILE_BLK)
                check_background(s);
            check_555(s);
        }
        c16_sprite_free(s);
    }
    return 0;
}
