#include "image.h"

#include <stdlib.h>
#include <string.h>

#include "check.h"
#include "general.h"
#include "image_fill.h"

/* A fatal check made by a helper on behalf of the public operation func, so
 * that the line names the operation the caller called. */
#define image_assert(func, expr)                                                  \
    do {                                                                          \
        if (!(expr))                                                              \
            c16_fail_fatal(__FILE__, __LINE__, func, #expr);                      \
    } while (0)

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

static void drop_runs(C16Run **runs, size_t n)
{
    int32_t code = c16_ERR;
    for (size_t i = 0; i < n; i++)
        c16_run_free(runs[i]);
    c16_ERR = code;
}

/* Releases what a conversion from rows built before it gave up: lines
 * 0 .. done-1 with their runs, the current line's first count runs (in tmp),
 * and the three arrays.  Leaves c16_ERR alone. */
static void drop_partial_lines(C16Run ***runs, uint16_t *rnum, size_t done, C16Run **tmp,
                               size_t count)
{
    for (size_t i = 0; i < done; i++) {
        drop_runs(runs[i], rnum[i]);
        free(runs[i]);
    }
    drop_runs(tmp, count);
    free(tmp);
    free(rnum);
    free(runs);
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
    self->width = 0;
    self->height = 0;
    self->run_nums = NULL;
    self->runs = NULL;
    c16_image_set_width(self, width);
    if (c16_ERR != C16_ERR_NONE)
        goto fail;
    c16_image_set_height(self, height);
    if (c16_ERR != C16_ERR_NONE)
        goto fail;
    c16_image_set_lines_as_rgb(self, rgb);
    if (c16_ERR != C16_ERR_NONE)
        goto fail;
    c16_ERR = C16_ERR_NONE;
    return self;
fail:
    /* A failed conversion stores no lines, so the record is all there is. */
    c16_image_free_wo_data(self);
    return NULL;
}

void c16_image_free(C16Image *self)
{
    if (self == NULL)
        return;
    uint16_t *run_nums = c16_image_get_run_nums(self);
    C16Run ***runs = c16_image_get_lines_as_runs(self);
    /* An image abandoned half way through reading has sizes but no lines. */
    if (run_nums != NULL && runs != NULL) {
        for (uint32_t i = 0; i < c16_image_get_height(self); i++) {
            C16Run **line = runs[i];
            if (line == NULL)
                continue;
            for (uint32_t j = 0; j < run_nums[i]; j++)
                c16_run_free(line[j]);
            free(line);
        }
    }
    free(runs);
    free(run_nums);
    free(self);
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
 * reader sets the sizes first and the arrays last) instead of indexing NULL. */
uint16_t c16_image_get_run_num_nth(C16Image *self, uint16_t index)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, 0);
    c16_return_val_if_fail(index < c16_image_get_height(self), C16_ERR_RANGE, 0);
    c16_return_val_if_fail(c16_image_get_run_nums(self) != NULL, C16_ERR_NULL_ARG, 0);
    c16_ERR = C16_ERR_NONE;
    return self->run_nums[index];
}

void c16_image_set_run_num_nth(C16Image *self, uint16_t index, uint16_t count)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    c16_return_if_fail(index < c16_image_get_height(self), C16_ERR_RANGE);
    c16_return_if_fail(c16_image_get_run_nums(self) != NULL, C16_ERR_NULL_ARG);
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
    c16_return_val_if_fail(index < c16_image_get_height(self), C16_ERR_RANGE, NULL);
    c16_return_val_if_fail(c16_image_get_lines_as_runs(self) != NULL, C16_ERR_NULL_ARG, NULL);
    c16_ERR = C16_ERR_NONE;
    return self->runs[index];
}

void c16_image_set_line_nth_runs(C16Image *self, uint16_t index, C16Run **runs)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    c16_return_if_fail(index < c16_image_get_height(self), C16_ERR_RANGE);
    c16_return_if_fail(c16_image_get_lines_as_runs(self) != NULL, C16_ERR_NULL_ARG);
    self->runs[index] = runs;
    c16_ERR = C16_ERR_NONE;
}

/* Writes len colour pixels as BPP bytes each: 3 (RGB) or 4 (RGBA, opaque).
 * The low bits stay 0, so the bytes convert back to the same words. */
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

/* Fills the row of line i; false when a run accessor refused (c16_ERR holds
 * its code).  func is the operation called. */
template <int BPP>
static bool line_to_row(C16Image *self, uint16_t i, uint8_t *dst, uint16_t width,
                        const char *func)
{
    uint16_t nruns = c16_image_get_run_num_nth(self, i);
    if (c16_ERR != C16_ERR_NONE)
        return false;
    C16Run **line = c16_image_get_line_nth_runs(self, i);
    if (c16_ERR != C16_ERR_NONE)
        return false;

    uint32_t offs = 0;
    for (uint32_t j = 0; j < nruns; j++) {
        /* A line that claims runs but holds no array reads as empty slots,
         * which the run accessors refuse. */
        C16Run *run = line != NULL ? line[j] : NULL;
        const uint16_t *pixels = c16_run_get_pixels(run);
        if (c16_ERR != C16_ERR_NONE)
            return false;
        uint16_t len = c16_run_get_length(run);
        if (c16_ERR != C16_ERR_NONE)
            return false;
        uint16_t type = c16_run_get_type(run);

        offs += len;
        image_assert(func, offs <= width);
        switch (type) {
        case C16_RUN_COLOUR:
            image_assert(func, pixels != NULL);
            dst = put_colour<BPP>(dst, pixels, len);
            break;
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
    uint16_t width = c16_image_get_width(self);
    if (c16_ERR != C16_ERR_NONE)
        return NULL;
    if (width == 0)
        c16_warning("Image has width 0!");
    uint16_t height = c16_image_get_height(self);
    if (c16_ERR != C16_ERR_NONE)
        return NULL;
    if (height == 0)
        c16_warning("Image has height 0");

    uint8_t **lines = (uint8_t **)alloc_array(height, sizeof *lines);
    image_assert(func, lines != NULL);
    for (uint32_t i = 0; i < height; i++) {
        lines[i] = (uint8_t *)alloc_array((size_t)BPP * width, 1);
        image_assert(func, lines[i] != NULL);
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
    uint16_t width = c16_image_get_width(self);
    if (c16_ERR != C16_ERR_NONE)
        return 0;
    uint16_t height = c16_image_get_height(self);
    if (c16_ERR != C16_ERR_NONE)
        return 0;
    for (uint32_t i = 0; i < height; i++)
        if (!line_to_row<BPP>(self, (uint16_t)i, rows[i] + offset, width, func))
            return 0;
    c16_ERR = C16_ERR_NONE;
    return 1;
}

int c16_image_fill_rgb(C16Image *self, uint8_t *const *rows, size_t offset)
{
    static const char func[] = "c16_image_get_lines_as_rgb";
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, 0);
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
    C16Run **line = self->runs[i];
    uint32_t offs = 0;
    for (uint32_t j = 0; j < self->run_nums[i]; j++) {
        C16Run *run = line != NULL ? line[j] : NULL;
        uint16_t len = c16_run_get_length(run);
        uint16_t type = c16_run_get_type(run);
        offs += len;
        image_assert(func, offs <= width);
        if (type == C16_RUN_COLOUR) {
            const uint16_t *pixels = run->pixels;
            image_assert(func, pixels != NULL);
            memcpy(row + (offs - len), pixels, (size_t)len * sizeof *pixels);
        }
    }
    image_assert(func, offs == width);
}

void c16_image_fill_pixels(C16Image *self, uint16_t i, uint16_t *row)
{
    line_to_pixels(self, i, row, self->width, "c16_image_get_lines_as_pixels");
}

uint16_t **c16_image_get_lines_as_pixels(C16Image *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, NULL);
    uint16_t width = c16_image_get_width(self);
    uint16_t height = c16_image_get_height(self);
    uint16_t *run_nums = c16_image_get_run_nums(self);
    C16Run ***runs = c16_image_get_lines_as_runs(self);
    /* Lines are indexed directly below: an image without them is refused. */
    if (height > 0) {
        c16_return_val_if_fail(run_nums != NULL, C16_ERR_NULL_ARG, NULL);
        c16_return_val_if_fail(runs != NULL, C16_ERR_NULL_ARG, NULL);
    }

    uint16_t **lines = (uint16_t **)alloc_array(height, sizeof *lines);
    c16_assert(lines != NULL);
    for (uint32_t i = 0; i < height; i++) {
        lines[i] = (uint16_t *)malloc(width > 0 ? width * sizeof **lines : 1);
        c16_assert(lines[i] != NULL);
        line_to_pixels(self, i, lines[i], width, __func__);
    }
    c16_ERR = C16_ERR_NONE;
    return lines;
}

void c16_image_set_lines_as_rgb(C16Image *self, uint8_t **lines)
{
    c16_assert(self != NULL);
    uint16_t width = c16_image_get_width(self);
    if (c16_ERR != C16_ERR_NONE)
        return;
    if (width == 0)
        c16_warning("Image has width 0!");
    uint16_t height = c16_image_get_height(self);
    if (c16_ERR != C16_ERR_NONE)
        return;
    if (height == 0)
        c16_warning("Image has height 0!");
    if (height > 0)
        c16_return_if_fail(lines != NULL, C16_ERR_NULL_ARG);

    C16Run ***runs = (C16Run ***)alloc_array(height, sizeof *runs);
    c16_assert(runs != NULL);
    uint16_t *rnum = (uint16_t *)alloc_array(height, sizeof *rnum);
    c16_assert(rnum != NULL);
    C16Run **tmp = (C16Run **)alloc_array(width, sizeof *tmp);
    c16_assert(tmp != NULL);

    for (uint32_t i = 0; i < height; i++) {
        uint16_t count = 0;
        uint32_t pos = 0;
        const uint8_t *ptr = lines[i];
        while (pos < width) {
            C16Run *run = c16_run_new_from_rgb(ptr, (uint16_t)(width - pos));
            tmp[count] = run;
            if (c16_ERR != C16_ERR_NONE) {
                drop_partial_lines(runs, rnum, i, tmp, count);
                return;
            }
            uint16_t rlen = run->length;
            c16_assert(rlen > 0);
            count++;
            pos += rlen;
            ptr += 3 * (size_t)rlen;
            c16_assert((ptr - lines[i]) <= 3 * width);
        }
        c16_assert((ptr - lines[i]) == 3 * width);
        rnum[i] = count;
        runs[i] = (C16Run **)alloc_array(count, sizeof *runs[i]);
        c16_assert(runs[i] != NULL);
        memcpy(runs[i], tmp, count * sizeof *tmp);
    }
    free(tmp);
    c16_image_set_run_nums(self, rnum);
    c16_image_set_lines_as_runs(self, runs);
    c16_ERR = C16_ERR_NONE;
}

void c16_image_set_lines_as_pixels(C16Image *self, uint16_t **lines)
{
    c16_assert(self != NULL);
    uint16_t width = c16_image_get_width(self);
    if (c16_ERR != C16_ERR_NONE)
        return;
    if (width == 0)
        c16_warning("Image has width 0!");
    uint16_t height = c16_image_get_height(self);
    if (c16_ERR != C16_ERR_NONE)
        return;
    if (height == 0)
        c16_warning("Image has height 0!");
    if (height > 0)
        c16_return_if_fail(lines != NULL, C16_ERR_NULL_ARG);

    C16Run ***runs = (C16Run ***)alloc_array(height, sizeof *runs);
    c16_assert(runs != NULL);
    uint16_t *rnum = (uint16_t *)alloc_array(height, sizeof *rnum);
    c16_assert(rnum != NULL);
    C16Run **tmp = (C16Run **)alloc_array(width, sizeof *tmp);
    c16_assert(tmp != NULL);

    for (uint32_t i = 0; i < height; i++) {
        uint16_t count = 0;
        uint32_t pos = 0;
        const uint16_t *ptr = lines[i];
        while (pos < width) {
            C16Run *run = c16_run_new_from_pixels(ptr, (uint16_t)(width - pos));
            tmp[count] = run;
            if (c16_ERR != C16_ERR_NONE) {
                drop_partial_lines(runs, rnum, i, tmp, count);
                return;
            }
            uint16_t rlen = run->length;
            c16_assert(rlen > 0);
            count++;
            pos += rlen;
            ptr += rlen;
        }
        c16_assert((ptr -lines[i]) == width);
        rnum[i] = count;
        runs[i] = (C16Run **)alloc_array(count, sizeof *runs[i]);
        c16_assert(runs[i] != NULL);
        memcpy(runs[i], tmp, count * sizeof *tmp);
    }
    free(tmp);
    c16_image_set_run_nums(self, rnum);
    c16_image_set_lines_as_runs(self, runs);
    c16_ERR = C16_ERR_NONE;
}
