#include "image.h"

#include <stdlib.h>
#include <string.h>

#include "check.h"
#include "general.h"
#include "image_fill.h"
#include "release.h"

/* malloc that treats a zero-sized request as a success: images of width or
 * height 0 are legal and still get their (empty) arrays. */
static void *alloc_array(size_t n, size_t size)
{
    return malloc(n > 0 ? n * size : 1);
}

/* Releases rows 0 .. n-1 and the array; leaves c16_ERR alone. */
static void drop_rows(uint8_t **lines, size_t n)
{
    for (size_t i = 0; i < n; i++)
        free(lines[i]);
    free(lines);
}

/* Releases what a conversion from rows built before it gave up: lines
 * 0 .. done-1 with their runs, the current line's first count runs (in tmp),
 * and the three arrays.  Leaves c16_ERR alone. */
static void drop_partial_lines(C16Run ***runs, uint16_t *rnum, size_t done, C16Run **tmp,
                               size_t count)
{
    for (size_t i = 0; i < done; i++) {
        runs_release(runs[i], rnum[i]);
        free(runs[i]);
    }
    runs_release(tmp, count);
    free(tmp);
    free(rnum);
    free(runs);
}

static C16Run *run_from_row(const uint8_t *rgb, uint16_t n)
{
    return c16_run_new_from_rgb(rgb, n);
}

static C16Run *run_from_row(const uint16_t *pixels, uint16_t n)
{
    return c16_run_new_from_pixels(pixels, n);
}

/* Cuts new lines for self from its height rows of width pixels, STRIDE
 * elements a pixel: RGB bytes or pixel words.  The previous lines are not
 * released.  False when a run could not be cut (c16_ERR holds its code),
 * with the previous lines still in place.  func is the operation called. */
template <typename T, size_t STRIDE>
static bool rows_to_runs(C16Image *self, T *const *lines, const char *func)
{
    c16_assert_func(self != NULL, func);
    const uint16_t width = self->width;
    if (width == 0)
        c16_warning("Image has width 0!");
    const uint16_t height = self->height;
    if (height == 0)
        c16_warning("Image has height 0!");
    if (height > 0)
        c16_return_val_if_fail_func(lines != NULL, C16_ERR_NULL_ARG, false, func);

    C16Run ***runs = (C16Run ***)alloc_array(height, sizeof *runs);
    c16_assert_func(runs != NULL, func);
    uint16_t *rnum = (uint16_t *)alloc_array(height, sizeof *rnum);
    c16_assert_func(rnum != NULL, func);
    C16Run **tmp = (C16Run **)alloc_array(width, sizeof *tmp);
    c16_assert_func(tmp != NULL, func);

    for (uint32_t i = 0; i < height; i++) {
        uint16_t count = 0;
        uint32_t pos = 0;
        const T *ptr = lines[i];
        while (pos < width) {
            C16Run *run = run_from_row(ptr, (uint16_t)(width - pos));
            if (run == NULL) {
                drop_partial_lines(runs, rnum, i, tmp, count);
                return false;
            }
            tmp[count++] = run;
            uint16_t rlen = run->length;
            c16_assert_func(rlen > 0, func);
            pos += rlen;
            ptr += STRIDE * (size_t)rlen;
        }
        c16_assert_func(pos == width, func);
        rnum[i] = count;
        runs[i] = (C16Run **)alloc_array(count, sizeof *runs[i]);
        c16_assert_func(runs[i] != NULL, func);
        memcpy(runs[i], tmp, count * sizeof *tmp);
    }
    free(tmp);
    self->run_nums = rnum;
    self->runs = runs;
    c16_ERR = C16_ERR_NONE;
    return true;
}

C16Image *c16_image_new(void)
{
    C16Image *self = (C16Image *)malloc(sizeof *self);
    c16_assert(self != NULL);
    self->width = 0;
    self->height = 0;
    self->run_nums = NULL;
    self->runs = NULL;
    c16_ERR = C16_ERR_NONE;
    return self;
}

C16Image *c16_image_new_with_runs(uint16_t width, uint16_t height, uint16_t *run_nums,
                                  C16Run ***runs)
{
    C16Image *self = (C16Image *)malloc(sizeof *self);
    c16_assert(self != NULL);
    self->width = width;
    self->height = height;
    self->run_nums = run_nums;
    self->runs = runs;
    c16_ERR = C16_ERR_NONE;
    return self;
}

C16Image *c16_image_new_with_rgb(uint16_t width, uint16_t height, uint8_t **rgb)
{
    C16Image *self = (C16Image *)malloc(sizeof *self);
    c16_assert(self != NULL);
    self->width = width;
    self->height = height;
    self->run_nums = NULL;
    self->runs = NULL;
    /* Its lines have always named the conversion it goes through. */
    if (!rows_to_runs<uint8_t, 3>(self, rgb, "c16_image_set_lines_as_rgb")) {
        /* A failed conversion stores no lines, so the record is all there is. */
        free(self);
        return NULL;
    }
    c16_ERR = C16_ERR_NONE;
    return self;
}

void c16_image_free(C16Image *self)
{
    if (self == NULL)
        return;
    image_release(self);
    c16_ERR = C16_ERR_NONE;
}

void c16_image_free_wo_data(C16Image *self)
{
    free(self);
}

uint16_t c16_image_get_width(C16Image *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, 0);
    c16_ERR = C16_ERR_NONE;
    return self->width;
}

void c16_image_set_width(C16Image *self, uint16_t width)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    self->width = width;
    c16_ERR = C16_ERR_NONE;
}

uint16_t c16_image_get_height(C16Image *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, 0);
    c16_ERR = C16_ERR_NONE;
    return self->height;
}

void c16_image_set_height(C16Image *self, uint16_t height)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    self->height = height;
    c16_ERR = C16_ERR_NONE;
}

uint16_t *c16_image_get_run_nums(C16Image *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, NULL);
    c16_ERR = C16_ERR_NONE;
    return self->run_nums;
}

void c16_image_set_run_nums(C16Image *self, uint16_t *run_nums)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    self->run_nums = run_nums;
    c16_ERR = C16_ERR_NONE;
}

/* The indexed accessors refuse an image whose arrays were never stored (the
 * reader sets the sizes first and the arrays last) instead of indexing NULL.
 * Their condition texts are kept from when they called the getters. */
uint16_t c16_image_get_run_num_nth(C16Image *self, uint16_t index)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, 0);
    c16_return_val_if_fail_text(index < self->height, "index < c16_image_get_height(self)",
                                C16_ERR_RANGE, 0);
    c16_return_val_if_fail_text(self->run_nums != NULL, "c16_image_get_run_nums(self) != NULL",
                                C16_ERR_NULL_ARG, 0);
    c16_ERR = C16_ERR_NONE;
    return self->run_nums[index];
}

void c16_image_set_run_num_nth(C16Image *self, uint16_t index, uint16_t count)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    c16_return_if_fail_text(index < self->height, "index < c16_image_get_height(self)",
                            C16_ERR_RANGE);
    c16_return_if_fail_text(self->run_nums != NULL, "c16_image_get_run_nums(self) != NULL",
                            C16_ERR_NULL_ARG);
    self->run_nums[index] = count;
    c16_ERR = C16_ERR_NONE;
}

C16Run ***c16_image_get_lines_as_runs(C16Image *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, NULL);
    c16_ERR = C16_ERR_NONE;
    return self->runs;
}

void c16_image_set_lines_as_runs(C16Image *self, C16Run ***runs)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    self->runs = runs;
    c16_ERR = C16_ERR_NONE;
}

C16Run **c16_image_get_line_nth_runs(C16Image *self, uint16_t index)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, NULL);
    c16_return_val_if_fail_text(index < self->height, "index < c16_image_get_height(self)",
                                C16_ERR_RANGE, NULL);
    c16_return_val_if_fail_text(self->runs != NULL, "c16_image_get_lines_as_runs(self) != NULL",
                                C16_ERR_NULL_ARG, NULL);
    c16_ERR = C16_ERR_NONE;
    return self->runs[index];
}

void c16_image_set_line_nth_runs(C16Image *self, uint16_t index, C16Run **runs)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    c16_return_if_fail_text(index < self->height, "index < c16_image_get_height(self)",
                            C16_ERR_RANGE);
    c16_return_if_fail_text(self->runs != NULL, "c16_image_get_lines_as_runs(self) != NULL",
                            C16_ERR_NULL_ARG);
    self->runs[index] = runs;
    c16_ERR = C16_ERR_NONE;
}

/* The bytes red, green, blue of a 5-6-5 word, as the low three bytes of a
 * little-endian 32-bit value, are the sum of a part that depends on the
 * word's high byte alone and one that depends on its low byte alone. */
struct ColourParts {
    uint32_t high[256], low[256];
};

static constexpr ColourParts colour_parts()
{
    ColourParts t{};
    for (uint32_t b = 0; b < 256; b++) {
        t.high[b] = (b & 0xF8) | ((b & 0x07) << 13);
        t.low[b] = (((b >> 3) & 0x1C) << 8) | ((b & 0x1F) << 19);
    }
    return t;
}

static constexpr ColourParts parts = colour_parts();

/* Writes len colour pixels as BPP bytes each: 3 (RGB) or 4 (RGBA, opaque).
 * The low bits stay 0, so the bytes convert back to the same words. */
template <int BPP>
static inline uint8_t *put_colour(uint8_t *dst, const uint16_t *pixels, uint16_t len)
{
    size_t k = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    /* One 4-byte store a pixel: in RGB its fourth byte is the next pixel's
     * red, which that pixel overwrites; the last pixel goes byte by byte. */
    const size_t whole = BPP == 4 ? len : (len > 0 ? len - 1u : 0u);
    for (; k < whole; k++, dst += BPP) {
        const uint16_t w = pixels[k];
        const uint32_t px = parts.high[w >> 8] | parts.low[w & 0xFF] |
                            (BPP == 4 ? 0xFF000000u : 0u);
        memcpy(dst, &px, 4);
    }
#endif
    for (; k < len; k++) {
        const uint16_t w = pixels[k];
        dst[0] = (uint8_t)((w >> 8) & 0xF8);
        dst[1] = (uint8_t)((w >> 3) & 0xFC);
        dst[2] = (uint8_t)((w & 0x1F) << 3);
        if (BPP == 4)
            dst[3] = 255;
        dst += BPP;
    }
    return dst;
}

bool image_has_lines(C16Image *image, uint16_t i)
{
    /* Calls made for their lines: these getters are what refused such an
     * image when the conversions went through them. */
    if (image->run_nums == NULL) {
        (void)c16_image_get_run_num_nth(image, i);
        return false;
    }
    if (image->runs == NULL) {
        (void)c16_image_get_line_nth_runs(image, i);
        return false;
    }
    return true;
}

/* Fills the row of line i; false when the line cannot be read (c16_ERR holds
 * the code).  func is the operation called. */
template <int BPP>
static bool line_to_row(C16Image *self, uint16_t i, uint8_t *dst, uint16_t width,
                        const char *func)
{
    if (!image_has_lines(self, i))
        return false;
    const uint16_t nruns = self->run_nums[i];
    C16Run *const *line = self->runs[i];

    uint32_t offs = 0;
    for (uint32_t j = 0; j < nruns; j++) {
        /* A line that claims runs but holds no array reads as empty slots. */
        const C16Run *run = line != NULL ? line[j] : NULL;
        if (run == NULL) {
            /* Refused with the line of the run getter that read the slot. */
            (void)c16_run_get_pixels(NULL);
            return false;
        }
        const uint16_t len = run->length;
        offs += len;
        c16_assert_func(offs <= width, func);
        switch (run->type) {
        case C16_RUN_COLOUR: {
            const uint16_t *pixels = run->pixels;
            c16_assert_func(pixels != NULL, func);
            dst = put_colour<BPP>(dst, pixels, len);
            break;
        }
        case C16_RUN_TRANSPARENT:
            memset(dst, 0, (size_t)BPP * len);
            dst += (size_t)BPP * len;
            break;
        default:
            c16_fail_unreachable(__FILE__, __LINE__, func);
        }
    }
    /* Pixels no run reached are black (and clear, in RGBA), as if
     * transparent. */
    memset(dst, 0, (size_t)BPP * (width - offs));
    return true;
}

/* The RGB and RGBA conversions, func being the operation called. */
template <int BPP>
static uint8_t **runs_to_rows(C16Image *self, const char *func)
{
    const uint16_t width = self->width;
    if (width == 0)
        c16_warning("Image has width 0!");
    const uint16_t height = self->height;
    /* Without the "!" of the other size warnings: a kept wording. */
    if (height == 0)
        c16_warning("Image has height 0");

    uint8_t **lines = (uint8_t **)alloc_array(height, sizeof *lines);
    c16_assert_func(lines != NULL, func);
    for (uint32_t i = 0; i < height; i++) {
        lines[i] = (uint8_t *)alloc_array((size_t)BPP * width, 1);
        c16_assert_func(lines[i] != NULL, func);
        if (!line_to_row<BPP>(self, (uint16_t)i, lines[i], width, func)) {
            drop_rows(lines, i + 1);
            return NULL;
        }
    }
    c16_ERR = C16_ERR_NONE;
    return lines;
}

/* Every line of self into rows the caller holds, at rows[i] + offset; func
 * is the operation its lines name. */
template <int BPP>
static int runs_into_rows(C16Image *self, uint8_t *const *rows, size_t offset, const char *func)
{
    for (uint32_t i = 0; i < self->height; i++)
        if (!line_to_row<BPP>(self, (uint16_t)i, rows[i] + offset, self->width, func))
            return 0;
    c16_ERR = C16_ERR_NONE;
    return 1;
}

int image_fill_rgb(C16Image *self, uint8_t *const *rows, size_t offset)
{
    static const char func[] = "c16_image_get_lines_as_rgb";
    c16_return_val_if_fail_func(self != NULL, C16_ERR_NULL_ARG, 0, func);
    return runs_into_rows<3>(self, rows, offset, func);
}

int c16_image_fill_lines_as_rgb(C16Image *self, uint8_t *const *rows)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, 0);
    c16_return_val_if_fail(rows != NULL, C16_ERR_NULL_ARG, 0);
    return runs_into_rows<3>(self, rows, 0, __func__);
}

int c16_image_fill_lines_as_rgba(C16Image *self, uint8_t *const *rows)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, 0);
    c16_return_val_if_fail(rows != NULL, C16_ERR_NULL_ARG, 0);
    return runs_into_rows<4>(self, rows, 0, __func__);
}

uint8_t **c16_image_get_lines_as_rgb(C16Image *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, NULL);
    return runs_to_rows<3>(self, __func__);
}

uint8_t **c16_image_get_lines_as_rgba(C16Image *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, NULL);
    return runs_to_rows<4>(self, __func__);
}

/* Fills row with the words of line i: zeros first, so every pixel no colour
 * run covers is 0 (transparent).  func is the operation called. */
static void line_to_pixels(C16Image *self, uint32_t i, uint16_t *row, uint16_t width,
                           const char *func)
{
    memset(row, 0, (size_t)width * sizeof *row);
    C16Run *const *line = self->runs[i];
    uint32_t offs = 0;
    for (uint32_t j = 0; j < self->run_nums[i]; j++) {
        const C16Run *run = line != NULL ? line[j] : NULL;
        if (run == NULL) {
            /* An empty slot covers nothing, after the lines of the two run
             * getters that read it; the line then falls short of its width,
             * which the last check makes fatal. */
            (void)c16_run_get_length(NULL);
            (void)c16_run_get_type(NULL);
            continue;
        }
        const uint16_t len = run->length;
        offs += len;
        c16_assert_func(offs <= width, func);
        if (run->type == C16_RUN_COLOUR) {
            const uint16_t *pixels = run->pixels;
            c16_assert_func(pixels != NULL, func);
            memcpy(row + (offs - len), pixels, (size_t)len * sizeof *pixels);
        }
    }
    c16_assert_func(offs == width, func);
}

void image_fill_pixels(C16Image *self, uint16_t i, uint16_t *row)
{
    line_to_pixels(self, i, row, self->width, "c16_image_get_lines_as_pixels");
}

uint16_t **c16_image_get_lines_as_pixels(C16Image *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, NULL);
    const uint16_t width = self->width;
    const uint16_t height = self->height;
    const uint16_t *run_nums = self->run_nums;
    C16Run *const *const *runs = self->runs;
    /* Lines are indexed directly below: an image without them is refused. */
    if (height > 0) {
        c16_return_val_if_fail(run_nums != NULL, C16_ERR_NULL_ARG, NULL);
        c16_return_val_if_fail(runs != NULL, C16_ERR_NULL_ARG, NULL);
    }

    uint16_t **lines = (uint16_t **)alloc_array(height, sizeof *lines);
    c16_assert(lines != NULL);
    for (uint32_t i = 0; i < height; i++) {
        lines[i] = (uint16_t *)alloc_array(width, sizeof **lines);
        c16_assert(lines[i] != NULL);
        line_to_pixels(self, i, lines[i], width, __func__);
    }
    c16_ERR = C16_ERR_NONE;
    return lines;
}

void c16_image_set_lines_as_rgb(C16Image *self, uint8_t **lines)
{
    rows_to_runs<uint8_t, 3>(self, lines, __func__);
}

void c16_image_set_lines_as_pixels(C16Image *self, uint16_t **lines)
{
    rows_to_runs<uint16_t, 1>(self, lines, __func__);
}
