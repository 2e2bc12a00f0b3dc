#include "image.h"

#include <stdlib.h>
#include <string.h>

#include "check.h"
#include "kept_texts.h"
#include "general.h"
#include "image_fill.h"
#include "image_store.h"
#include "release.h"
#include "word565.h"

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

/* The run constructor that would read a missing row refuses it. */
static const KeptLine &no_row(const uint8_t *)
{
    return KEPT_NO_RGB_ROW;
}

static const KeptLine &no_row(const uint16_t *)
{
    return KEPT_NO_PIXEL_ROW;
}

static ImageStore *store_from_rows(uint16_t width, uint16_t height, const uint8_t *const *rows)
{
    return store_from_rgb(width, height, rows);
}

static ImageStore *store_from_rows(uint16_t width, uint16_t height, const uint16_t *const *rows)
{
    return store_from_words(width, height, rows);
}

/* Cuts new lines for self from its height rows of width pixels (RGB bytes
 * or pixel words).  The previous lines are not released.  False when that
 * cannot be done (c16_ERR holds its code), with the previous lines still in
 * place.  func is the operation called. */
template <typename T>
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
    for (uint32_t i = 0; width > 0 && i < height; i++) {
        if (lines[i] == NULL) {
            c16_fail_as(no_row(lines[i]));
            return false;
        }
    }

    ImageStore *store = store_from_rows(width, height, lines);
    c16_return_val_if_no_memory_func(store != NULL, false, func);
    free(self->store);
    self->store = store;
    self->run_nums = NULL;
    self->runs = NULL;
    c16_ERR = C16_ERR_NONE;
    return true;
}

C16Image *c16_image_new(void)
{
    C16Image *self = (C16Image *)malloc(sizeof *self);
    c16_return_val_if_no_memory(self != NULL, NULL);
    self->width = 0;
    self->height = 0;
    self->run_nums = NULL;
    self->runs = NULL;
    self->store = NULL;
    c16_ERR = C16_ERR_NONE;
    return self;
}

C16Image *c16_image_new_with_runs(uint16_t width, uint16_t height, uint16_t *run_nums,
                                  C16Run ***runs)
{
    C16Image *self = (C16Image *)malloc(sizeof *self);
    c16_return_val_if_no_memory(self != NULL, NULL);
    self->width = width;
    self->height = height;
    self->run_nums = run_nums;
    self->runs = runs;
    self->store = NULL;
    c16_ERR = C16_ERR_NONE;
    return self;
}

/* An image of the size, its lines cut from rows (RGB bytes or pixel words);
 * NULL when that fails.  func is the conversion its lines name. */
template <typename T>
static C16Image *image_from_rows(uint16_t width, uint16_t height, T *const *rows,
                                 const char *func)
{
    C16Image *self = (C16Image *)malloc(sizeof *self);
    c16_return_val_if_no_memory(self != NULL, NULL);
    self->width = width;
    self->height = height;
    self->run_nums = NULL;
    self->runs = NULL;
    self->store = NULL;
    if (!rows_to_runs<T>(self, rows, func)) {
        /* A failed conversion stores no lines, so the record is all there is. */
        free(self);
        return NULL;
    }
    c16_ERR = C16_ERR_NONE;
    return self;
}

C16Image *c16_image_new_with_rgb(uint16_t width, uint16_t height, uint8_t **rgb)
{
    /* Its lines have always named the conversion it goes through. */
    return image_from_rows<uint8_t>(width, height, rgb, "c16_image_set_lines_as_rgb");
}

C16Image *c16_image_new_with_pixels(uint16_t width, uint16_t height, uint16_t **pixels)
{
    return image_from_rows<uint16_t>(width, height, pixels, "c16_image_set_lines_as_pixels");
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
    /* Words no caller can hold go with the record; records handed out stay. */
    if (self != NULL)
        free(self->store);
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
    if (!image_make_records(self, __func__))
        return NULL;
    c16_ERR = C16_ERR_NONE;
    return self->run_nums;
}

void c16_image_set_run_nums(C16Image *self, uint16_t *run_nums)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    if (!image_make_records(self, __func__))
        return;
    self->run_nums = run_nums;
    c16_ERR = C16_ERR_NONE;
}

/* The indexed accessors refuse an image whose arrays were never stored (the
 * reader sets the sizes first and the arrays last) instead of indexing NULL. */
uint16_t c16_image_get_run_num_nth(C16Image *self, uint16_t index)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, 0);
    c16_return_val_if_fail_text(index < self->height, KEPT_IMAGE_INDEX,
                                C16_ERR_RANGE, 0);
    if (!image_make_records(self, __func__))
        return 0;
    c16_return_val_if_fail_text(self->run_nums != NULL, KEPT_IMAGE_RUN_NUMS,
                                C16_ERR_NULL_ARG, 0);
    c16_ERR = C16_ERR_NONE;
    return self->run_nums[index];
}

void c16_image_set_run_num_nth(C16Image *self, uint16_t index, uint16_t count)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    c16_return_if_fail_text(index < self->height, KEPT_IMAGE_INDEX,
                            C16_ERR_RANGE);
    if (!image_make_records(self, __func__))
        return;
    c16_return_if_fail_text(self->run_nums != NULL, KEPT_IMAGE_RUN_NUMS,
                            C16_ERR_NULL_ARG);
    self->run_nums[index] = count;
    c16_ERR = C16_ERR_NONE;
}

C16Run ***c16_image_get_lines_as_runs(C16Image *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, NULL);
    if (!image_make_records(self, __func__))
        return NULL;
    c16_ERR = C16_ERR_NONE;
    return self->runs;
}

void c16_image_set_lines_as_runs(C16Image *self, C16Run ***runs)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    if (!image_make_records(self, __func__))
        return;
    self->runs = runs;
    c16_ERR = C16_ERR_NONE;
}

C16Run **c16_image_get_line_nth_runs(C16Image *self, uint16_t index)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, NULL);
    c16_return_val_if_fail_text(index < self->height, KEPT_IMAGE_INDEX,
                                C16_ERR_RANGE, NULL);
    if (!image_make_records(self, __func__))
        return NULL;
    c16_return_val_if_fail_text(self->runs != NULL, KEPT_IMAGE_RUNS,
                                C16_ERR_NULL_ARG, NULL);
    c16_ERR = C16_ERR_NONE;
    return self->runs[index];
}

void c16_image_set_line_nth_runs(C16Image *self, uint16_t index, C16Run **runs)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    c16_return_if_fail_text(index < self->height, KEPT_IMAGE_INDEX,
                            C16_ERR_RANGE);
    if (!image_make_records(self, __func__))
        return;
    c16_return_if_fail_text(self->runs != NULL, KEPT_IMAGE_RUNS,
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
        dst[0] = c16_word_red(w);
        dst[1] = c16_word_green(w);
        dst[2] = c16_word_blue(w);
        if (BPP == 4)
            dst[3] = 255;
        dst += BPP;
    }
    return dst;
}

bool image_has_lines(C16Image *image, uint16_t i)
{
    if (image->store != NULL)
        return true;
    (void)i;
    if (image->run_nums == NULL) {
        c16_fail_as(KEPT_NO_RUN_NUMS);
        return false;
    }
    if (image->runs == NULL) {
        c16_fail_as(KEPT_NO_LINES);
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
    if (self->store != NULL) {
        LineWalk walk = line_walk(self->store, width, i);
        Span s;
        while (line_next(&walk, &s)) {
            if (s.type == C16_RUN_COLOUR) {
                dst = put_colour<BPP>(dst, s.pixels, (uint16_t)s.length);
            } else {
                memset(dst, 0, (size_t)BPP * s.length);
                dst += (size_t)BPP * s.length;
            }
        }
        return true;
    }
    if (!image_has_lines(self, i))
        return false;
    const uint16_t nruns = self->run_nums[i];
    C16Run *const *line = self->runs[i];

    uint32_t offs = 0;
    for (uint32_t j = 0; j < nruns; j++) {
        /* A line that claims runs but holds no array reads as empty slots. */
        const C16Run *run = line != NULL ? line[j] : NULL;
        if (run == NULL) {
            c16_fail_as(KEPT_NO_RUN_PIXELS);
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
    c16_return_val_if_no_memory_func(lines != NULL, NULL, func);
    for (uint32_t i = 0; i < height; i++) {
        lines[i] = (uint8_t *)alloc_array((size_t)BPP * width, 1);
        if (lines[i] == NULL) {
            drop_rows(lines, i);
            c16_fail_memory(__FILE__, __LINE__, func, "lines[i] != NULL");
            return NULL;
        }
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

/* One line into a row the caller holds; func is the operation called. */
template <int BPP>
static int line_into_row(C16Image *self, uint16_t index, uint8_t *row, const char *func)
{
    c16_return_val_if_fail_func(self != NULL, C16_ERR_NULL_ARG, 0, func);
    c16_return_val_if_fail_func(row != NULL, C16_ERR_NULL_ARG, 0, func);
    c16_return_val_if_fail_func(index < self->height, C16_ERR_RANGE, 0, func);
    if (!line_to_row<BPP>(self, index, row, self->width, func))
        return 0;
    c16_ERR = C16_ERR_NONE;
    return 1;
}

int c16_image_fill_line_nth_as_rgb(C16Image *self, uint16_t index, uint8_t *row)
{
    return line_into_row<3>(self, index, row, __func__);
}

int c16_image_fill_line_nth_as_rgba(C16Image *self, uint16_t index, uint8_t *row)
{
    return line_into_row<4>(self, index, row, __func__);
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
    if (self->store != NULL) {
        ImageStore *store = self->store;
        if (store->plain) {
            memcpy(row, store_words(store) + (size_t)i * width, (size_t)width * sizeof *row);
            return;
        }
        LineWalk walk = line_walk(store, width, i);
        Span s;
        uint16_t *at = row;
        while (line_next(&walk, &s)) {
            if (s.type == C16_RUN_COLOUR)
                memcpy(at, s.pixels, (size_t)s.length * sizeof *at);
            else
                memset(at, 0, (size_t)s.length * sizeof *at);
            at += s.length;
        }
        return;
    }
    memset(row, 0, (size_t)width * sizeof *row);
    C16Run *const *line = self->runs[i];
    uint32_t offs = 0;
    for (uint32_t j = 0; j < self->run_nums[i]; j++) {
        const C16Run *run = line != NULL ? line[j] : NULL;
        if (run == NULL) {
            /* An empty slot covers nothing; the line then falls short of
             * its width, which the last check makes fatal. */
            c16_fail_as(KEPT_NO_RUN_LENGTH);
            c16_fail_as(KEPT_NO_RUN_TYPE);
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
    if (height > 0 && self->store == NULL) {
        c16_return_val_if_fail(run_nums != NULL, C16_ERR_NULL_ARG, NULL);
        c16_return_val_if_fail(runs != NULL, C16_ERR_NULL_ARG, NULL);
    }

    uint16_t **lines = (uint16_t **)alloc_array(height, sizeof *lines);
    c16_return_val_if_no_memory(lines != NULL, NULL);
    for (uint32_t i = 0; i < height; i++) {
        lines[i] = (uint16_t *)alloc_array(width, sizeof **lines);
        if (lines[i] == NULL) {
            drop_rows((uint8_t **)lines, i);
            c16_fail_memory(__FILE__, __LINE__, __func__, "lines[i] != NULL");
            return NULL;
        }
        line_to_pixels(self, i, lines[i], width, __func__);
    }
    c16_ERR = C16_ERR_NONE;
    return lines;
}

void c16_image_set_lines_as_rgb(C16Image *self, uint8_t **lines)
{
    rows_to_runs<uint8_t>(self, lines, __func__);
}

void c16_image_set_lines_as_pixels(C16Image *self, uint16_t **lines)
{
    rows_to_runs<uint16_t>(self, lines, __func__);
}
