/* Previews: within the size asked, in proportion, each pixel the average of
 * those it covers, with what an open dialog is told of the file. */
#include <stdlib.h>
#include <string.h>

#include "check.h"
#include "support.h"

/* The preview's pixel (x, y) against the average of the block of source
 * pixels it covers, block_w x block_h of them: colours of visible pixels
 * averaged, alpha the visible share (for RGBA); within 1 for rounding. */
static int near(unsigned a, unsigned b)
{
    /* Adding 1 to either side instead of subtracting keeps the unsigned values from wrapping below
       zero: near(0, 1) tests 1 >= 1 and 2 >= 0 and holds, while near(3, 5) fails at 4 >= 5. */
    return a + 1 >= b && b + 1 >= a;
}

/* The caller must have checked the preview's size first: the loops follow p's width and height, so
   a preview larger than the source divided by the block would read past the end of source. The
   first wrong pixel ends the check, so one fault gives one message. */
static void check_average(const cs_preview *p, const uint8_t *source, uint32_t source_w,
                          unsigned channels, uint32_t block_w, uint32_t block_h, const char *what)
{
    for (uint32_t y = 0; y < p->height; y++) {
        for (uint32_t x = 0; x < p->width; x++) {
            unsigned long sum[3] = {0, 0, 0}, seen = 0;
            for (uint32_t dy = 0; dy < block_h; dy++) {
                for (uint32_t dx = 0; dx < block_w; dx++) {
                    /* Counts in pixels, not bytes. With 2 x 2 blocks in a source 8 wide, preview
                       pixel (1, 1) at dy 0, dx 1 is (2 + 0) * 8 + 2 + 1 = 19. */
                    size_t at = (size_t)(y * block_h + dy) * source_w + x * block_w + dx;
                    const uint8_t *s = source + at * channels;
                    /* A transparent pixel stays out of both the sum and the count, or its black
                       would darken the visible ones. RGB has no alpha byte, so there every pixel
                       counts. */
                    if (channels == 4 && s[3] == 0)
                        continue;
                    for (int c = 0; c < 3; c++)
                        sum[c] += s[c];
                    seen++;
                }
            }
            const uint8_t *got = p->pixels + y * p->stride + x * channels;
            unsigned all = block_w * block_h;
            if (channels == 4) {
                /* Half the divisor is added to round to nearest: 2 visible pixels of 4 give (510 +
                   2) / 4 = 128. */
                unsigned alpha = (unsigned)((255 * seen + all / 2) / all);
                if (!near(got[3], alpha)) {
                    CHECK(0, "%s: pixel (%u, %u) has alpha %u, not %u", what, x, y, got[3], alpha);
                    return;
                }
            }
            /* With nothing visible there is no average, and seen would be a zero divisor, so the
               colour under alpha 0 is left unchecked. */
            for (int c = 0; seen > 0 && c < 3; c++) {
                /* Divides by the visible pixels, not the whole block. The first block of
                   blocks.c16 has reds 248, 0, 0 and 248, so (496 + 2) / 4 = 124. */
                unsigned want = (unsigned)((sum[c] + seen / 2) / seen);
                if (!near(got[c], want)) {
                    CHECK(0, "%s: pixel (%u, %u) channel %d is %u, not about %u", what, x, y, c,
                          got[c], want);
                    return;
                }
            }
        }
    }
}

/* An 8 x 4 frame: opaque blocks of two colours, a half-transparent block
 * and an empty one, previewed at 4 (4 x 2, blocks of 2 x 2). */
static void frame_preview_averages(void)
{
    /* Two blocks in the lower half have one visible pixel of four: their alpha should be (255 + 2)
       / 4 = 64, while their colour stays that of the one pixel, undimmed. */
    static const uint16_t words[] = {
        0xF800, 0x001F, 0xFFFF, 0xFFFF, 0x0000, 0x0000, 0x07E0, 0x0000,
        0x001F, 0xF800, 0xFFFF, 0xFFFF, 0x0000, 0x0000, 0x0000, 0x07E0,
        0x1234, 0x1234, 0x0841, 0x0000, 0x8410, 0x8410, 0xF81F, 0x0000,
        0x1234, 0x1234, 0x0000, 0x0000, 0x8410, 0x8410, 0x0000, 0x0000,
    };
    const frame_words frame = {8, 4, words};
    uint8_t rgba[8 * 4 * 4];
    for (size_t i = 0; i < 32; i++)
        rgba_of_word(words[i], rgba + 4 * i);
    fixture("blocks.c16", c16_file(&frame, 1, 3));

    /* Starts as NULL because the free below is reached even when the call fails. */
    cs_preview *p = NULL;
    if (CHECK_OK(cs_preview_new(case_path("blocks.c16"), CS_KIND_UNKNOWN, 4, &p))) {
        CHECK(p->width == 4 && p->height == 2 && p->channels == 4 && p->stride == 16,
              "a preview of 8 x 4 at 4 is %u x %u x %u (stride %zu)", p->width, p->height,
              p->channels, p->stride);
        /* The shape is tested again because check_average relies on it: a larger preview would
           index past the 32 pixels of rgba. */
        if (p->width == 4 && p->height == 2 && p->channels == 4)
            check_average(p, rgba, 8, 4, 2, 2, "cs_preview_new");
    }
    cs_preview_free(p);

    cs_sprite *sprite = open_fixture("blocks.c16", CS_KIND_C16);
    /* The old preview is already freed. If the sprite does not open, the && below stops before p
       is set, and a stale pointer would be freed twice. */
    p = NULL;
    if (sprite != NULL && CHECK_OK(cs_sprite_preview(sprite, 0, 4, &p)) && p->width == 4 &&
        p->height == 2 && p->channels == 4)
        check_average(p, rgba, 8, 4, 2, 2, "cs_sprite_preview");
    cs_preview_free(p);
    cs_sprite_free(sprite);
}

/* The longer side is the size asked (or the frame's own, never larger),
 * the other in proportion and at least 1. */
static void frame_preview_sizes(void)
{
    /* The cases cover both orientations, squares, frames smaller than the size asked, and strips
       so thin that the short side scales to 0: 2000 x 3 at 100 gives 3 * 100 / 2000 = 0. */
    static const struct {
        uint32_t width, height, size;
    } sizes[] = {{40, 10, 8}, {10, 40, 8},  {100, 1, 10},  {5, 3, 64},
                 {7, 7, 7},   {300, 200, 128}, {1, 1, 1}, {2000, 3, 100}};
    for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; i++) {
        uint32_t w = sizes[i].width, h = sizes[i].height, size = sizes[i].size;
        uint16_t *words = (uint16_t *)malloc((size_t)w * h * sizeof *words);
        /* For 300 x 200 the sum passes 65535 and the cast wraps it, so word 57344 is 0, a
           transparent pixel. That does no harm, as only sizes and labels are checked here. */
        for (size_t k = 0; k < (size_t)w * h; k++)
            words[k] = (uint16_t)(0x2000 + k);
        const frame_words frame = {w, h, words};
        fixture("frame.s16", s16_file(&frame, 1, 1));
        /* The frame only points at the words, but s16_file has written them all into its own bytes
           by now. */
        free(words);
        cs_preview *p = NULL;
        if (!CHECK_OK(cs_preview_new(case_path("frame.s16"), CS_KIND_S16, size, &p)))
            continue;
        /* A square frame takes the second choice in all four expressions, so the wanted and the
           actual sides still match up. */
        uint32_t longer = w > h ? w : h, shorter = w > h ? h : w;
        uint32_t got_longer = w > h ? p->width : p->height;
        uint32_t got_shorter = w > h ? p->height : p->width;
        uint32_t want_longer = longer < size ? longer : size;
        uint64_t want_shorter = (uint64_t)shorter * want_longer / longer;
        /* The short side may round either way, hence the margin of 1. For 100 x 1 at 10 the wanted
           value is 0, which would let 0 through, so the last test is what demands a side of at
           least 1. */
        CHECK(got_longer == want_longer &&
                  (got_shorter + 1 >= want_shorter && got_shorter <= want_shorter + 1) &&
                  got_shorter >= 1,
              "%u x %u at %u: %u x %u", w, h, size, p->width, p->height);
        CHECK(p->channels == 4 && p->stride == (size_t)p->width * 4 && p->pixels != NULL,
              "%u x %u at %u: %u channels, stride %zu", w, h, size, p->channels, p->stride);
        CHECK(p->full_width == w && p->full_height == h && p->layers == 1,
              "%u x %u at %u: full size %u x %u, %u layers", w, h, size, p->full_width,
              p->full_height, p->layers);
        CHECK_TEXT("Frame", p->layer_name);
        cs_preview_free(p);
    }
}

/* What the dialog is told is the file's: every frame's extent and count,
 * whichever frame the preview shows. */
static void sprite_preview_tells_the_file(void)
{
    fixture("walk.c16", walk_c16());
    cs_sprite *walk = open_fixture("walk.c16", CS_KIND_C16);
    REQUIRE(walk != NULL, "walk.c16 does not open");
    for (uint32_t index = 0; index < 3; index++) {
        cs_preview *p = NULL;
        if (!CHECK_OK(cs_sprite_preview(walk, index, 64, &p)))
            continue;
        CHECK(p->width == WALK_FRAMES[index].width && p->height == WALK_FRAMES[index].height,
              "frame %u previews as %u x %u", index, p->width, p->height);
        /* No single frame is 5 x 3: the width comes from frame 1 (5 x 2) and the height from frame
           0 (4 x 3), so reporting the previewed frame's own size would fail. */
        CHECK(p->full_width == 5 && p->full_height == 3 && p->layers == 3,
              "frame %u: full size %u x %u, %u layers, not 5 x 3 and 3", index, p->full_width,
              p->full_height, p->layers);
        CHECK_TEXT("Frame", p->layer_name);
        /* At its own size a preview is the frame itself. */
        for (size_t k = 0; k < (size_t)p->width * p->height; k++) {
            uint8_t want[4];
            rgba_of_word(WALK_FRAMES[index].words[k], want);
            /* Splits k into row and column: in frame 1, 5 wide, k = 7 is row 1, column 2. All four
               bytes are compared, so here a transparent pixel must be 0, 0, 0, 0. */
            const uint8_t *got = p->pixels + (k / p->width) * p->stride + (k % p->width) * 4;
            if (memcmp(got, want, 4) != 0) {
                CHECK(0, "frame %u at its own size differs at pixel %zu", index, k);
                break;
            }
        }
        cs_preview_free(p);
    }
    cs_preview *p = NULL;
    /* The file has frames 0 to 2, so 3 is the first index past the end. */
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_sprite_preview(walk, 3, 64, &p));
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_sprite_preview(walk, 0, 0, &p));
    CHECK_STATUS(CS_ERR_ARGUMENT, cs_preview_new(case_path("walk.c16"), CS_KIND_C16, 0, &p));
    cs_sprite_free(walk);
}

/* A background previews as RGB, blocks of 4 x 4 at a quarter. */
static void background_preview(void)
{
    fixture("room.blk", pattern_blk(2, 1));
    /* Two tiles of 128 x 128 side by side, 3 bytes a pixel. The 1 given to pattern_rgb is the
       number of tiles down, and must match the file: x = 200 then falls in tile 1. */
    uint8_t *rgb = (uint8_t *)malloc(256 * 128 * 3);
    for (unsigned y = 0; y < 128; y++)
        for (unsigned x = 0; x < 256; x++)
            pattern_rgb(1, x, y, rgb + (y * 256 + x) * 3);

    cs_preview *p = NULL;
    if (CHECK_OK(cs_preview_new(case_path("room.blk"), CS_KIND_UNKNOWN, 64, &p))) {
        CHECK(p->width == 64 && p->height == 32 && p->channels == 3 && p->stride == 192,
              "a 256 x 128 background at 64: %u x %u x %u, stride %zu", p->width, p->height,
              p->channels, p->stride);
        CHECK(p->full_width == 256 && p->full_height == 128 && p->layers == 1,
              "full size %u x %u, %u layers", p->full_width, p->full_height, p->layers);
        CHECK_TEXT("Background", p->layer_name);
        /* The pattern has words of 0 among its pixels. With 3 channels they are averaged in as
           black, not skipped. */
        if (p->width == 64 && p->height == 32 && p->channels == 3)
            check_average(p, rgb, 256, 3, 4, 4, "cs_preview_new of room.blk");
    }
    cs_preview_free(p);

    cs_sprite *room = open_fixture("room.blk", CS_KIND_BLK);
    p = NULL;
    if (room != NULL && CHECK_OK(cs_sprite_preview(room, 0, 64, &p)) && p->width == 64 &&
        p->height == 32 && p->channels == 3)
        check_average(p, rgb, 256, 3, 4, 4, "cs_sprite_preview of room.blk");
    cs_preview_free(p);
    if (room != NULL) {
        p = NULL;
        CHECK_STATUS(CS_ERR_ARGUMENT, cs_sprite_preview(room, 1, 64, &p));
    }
    cs_sprite_free(room);
    free(rgb);
}

/* The tests are static, so a new one runs only once it is listed here. */
static const struct test_case cases[] = {
    {"frame_preview_averages", frame_preview_averages},
    {"frame_preview_sizes", frame_preview_sizes},
    {"sprite_preview_tells_the_file", sprite_preview_tells_the_file},
    {"background_preview", background_preview},
};
const struct test_group preview_group = GROUP("preview", cases);
