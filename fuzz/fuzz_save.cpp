/* The savers' path: images cut from RGB rows, headers computed, the file
 * written and read back.  Every pixel must come back as the 5-6-5 word of
 * its RGB (0 where that word is 0), and C16 lines as runs no tag can
 * overflow.  The rows are made from the input:
 *
 *   byte 0     kind (C16, S16, BLK) and image count (1 to 3)
 *   bytes 1-2  width - 1, bytes 3-4 height - 1 (BLK: 128 x 128 regardless)
 *   the rest   RGB bytes, repeated to fill the rows; with long stretches of
 *              black, so lines get runs longer than a tag holds
 *
 * Runs read from S16 and BLK rows have no tag and no length limit below
 * 65535; only C16 runs must fit a tag.
 */
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "harness.h"

/* Room for one line of 65535 pixels, or two longer than a tag holds. */
enum { kMaxPixels = 70000 };

static uint16_t word_of(const uint8_t *rgb)
{
    return (uint16_t)(((rgb[0] & 0xF8) << 8) | ((rgb[1] & 0xFC) << 3) | (rgb[2] >> 3));
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_init();
    if (size < 5)
        return 0;
    static const C16FileType kinds[3] = {C16_FILE_C16, C16_FILE_S16, C16_FILE_BLK};
    const C16FileType kind = kinds[data[0] % 3];
    const unsigned count = 1 + (data[0] / 3) % 3;
    unsigned width = 1 + (data[1] | (data[2] << 8));
    unsigned height = 1 + (data[3] | (data[4] << 8));
    if (kind == C16_FILE_BLK)
        width = height = C16_BLK_TILE;
    if (width > 65535 || height > 65535 || (size_t)width * height * count > kMaxPixels)
        return 0;
    const uint8_t *pattern = data + 5;
    const size_t plen = size - 5;

    /* Pixel p of image i takes pattern byte triple (p + i) mod the pattern;
     * a 0 byte in the pattern stands for a stretch of black as long as the
     * next byte says, times 256. */
    std::vector<std::vector<uint8_t>> pixels(count);
    for (unsigned i = 0; i < count; i++) {
        std::vector<uint8_t> &px = pixels[i];
        px.reserve((size_t)3 * width * height);
        size_t at = i;
        while (px.size() < (size_t)3 * width * height) {
            if (plen < 3) {
                px.push_back(0);
                continue;
            }
            const uint8_t *t = pattern + (at % (plen / 3)) * 3;
            at++;
            if (t[0] == 0 && t[1] == 0) {
                size_t black = (size_t)3 * 256 * (1 + t[2]);
                px.insert(px.end(), black, 0);
            } else {
                px.insert(px.end(), t, t + 3);
            }
        }
        px.resize((size_t)3 * width * height);
    }

    C16Image **images = (C16Image **)malloc(count * sizeof *images);
    FUZZ_CHECK(images != NULL, "out of memory");
    fuzz_log_begin();
    for (unsigned i = 0; i < count; i++) {
        std::vector<uint8_t *> rows(height);
        for (unsigned j = 0; j < height; j++)
            rows[j] = &pixels[i][(size_t)3 * width * j];
        images[i] = c16_image_new_with_rgb((uint16_t)width, (uint16_t)height, rows.data());
        FUZZ_CHECK(images[i] != NULL && c16_ERR == C16_ERR_NONE, "image %u: code %d", i, c16_ERR);
    }
    const uint16_t across = kind == C16_FILE_BLK ? (uint16_t)count : 0;
    const uint16_t down = kind == C16_FILE_BLK ? 1 : 0;
    C16Sprite *s = c16_sprite_new_with_data(kind == C16_FILE_C16 ? 3 : 1, (uint16_t)count, kind,
                                            across, down, NULL, images);
    FUZZ_CHECK(s != NULL, "sprite: code %d", c16_ERR);
    c16_sprite_compute_headers(s);
    FUZZ_CHECK(c16_ERR == C16_ERR_NONE, "headers: code %d", c16_ERR);
    int ok = c16_sprite_write_to_file(s, fuzz_output_file(0));
    std::vector<std::string> log = fuzz_log_end();
    FUZZ_CHECK(ok == 1 && c16_ERR == C16_ERR_NONE && log.empty(), "write: %d, code %d: %s", ok,
               c16_ERR, log.empty() ? "" : log[0].c_str());

    fuzz_log_begin();
    C16Sprite *t = c16_sprite_new_from_file(fuzz_output_file(0), kind);
    log = fuzz_log_end();
    FUZZ_CHECK(t != NULL, "written file refused: %s", log.empty() ? "" : log.back().c_str());
    FUZZ_CHECK(t->count == count && t->flags == s->flags, "preamble differs");
    for (unsigned i = 0; i < count; i++) {
        C16Image *im = t->images[i];
        FUZZ_CHECK(im->width == width && im->height == height, "image %u: size", i);
        std::vector<uint16_t> words = fuzz_expand_runs(im);
        for (size_t p = 0; p < words.size(); p++)
            FUZZ_CHECK(words[p] == word_of(&pixels[i][3 * p]), "image %u pixel %zu: %04x, not %04x",
                       i, p, words[p], word_of(&pixels[i][3 * p]));
        for (unsigned j = 0; kind == C16_FILE_C16 && j < height; j++)
            for (unsigned k = 0; k < im->run_nums[j]; k++)
                FUZZ_CHECK(im->runs[j][k]->length <= 0x7FFF, "image %u line %u: run of %u", i, j,
                           (unsigned)im->runs[j][k]->length);
    }
    if (kind == C16_FILE_BLK) {
        fuzz_log_begin();
        uint8_t **picture = c16_sprite_get_blk_image(t);
        log = fuzz_log_end();
        FUZZ_CHECK(picture != NULL && log.empty(), "joining refused: %s",
                   log.empty() ? "" : log.back().c_str());
        for (unsigned y = 0; y < C16_BLK_TILE; y++) {
            for (unsigned x = 0; x < C16_BLK_TILE * count; x++) {
                const uint8_t *src = &pixels[x / C16_BLK_TILE][3 * (y * C16_BLK_TILE + x % C16_BLK_TILE)];
                uint16_t w = word_of(src);
                uint8_t want[3] = {(uint8_t)((w >> 8) & 0xF8), (uint8_t)((w >> 3) & 0xFC),
                                   (uint8_t)((w & 0x1F) << 3)};
                FUZZ_CHECK(memcmp(picture[y] + 3 * x, want, 3) == 0, "picture (%u,%u) differs", x,
                           y);
            }
            free(picture[y]);
        }
        free(picture);
    }
    c16_sprite_free(t);
    c16_sprite_free(s);
    return 0;
}
