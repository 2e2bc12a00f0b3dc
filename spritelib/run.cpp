#include "run.h"

#include <stdlib.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "check.h"
#include "kept_texts.h"
#include "general.h"
#include "release.h"
#include "word565.h"
#include "words.h"

/* The 5-6-5 word of one RGB pixel, truncating each channel. */
static inline uint16_t rgb_word(const uint8_t *rgb)
{
    return c16_word_from_rgb(rgb[0], rgb[1], rgb[2]);
}

/* Most lines of a background are one long colour run, and the borders
 * around a sprite's figure long clear ones, so many words are tested at
 * once: eight to a compare where SSE2 is there (every x86-64), else, for
 * colour, four in a 64-bit word, where (v - 0x0001...) & ~v & 0x8000... is
 * non-zero exactly when one of the four 16-bit lanes of v is 0.  The
 * number of words at the start of the n at p that are 0 (CLEAR) or not. */
template <bool CLEAR>
static inline size_t words_length(const uint16_t *p, size_t n)
{
    size_t len = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; len + 8 <= n; len += 8) {
        __m128i v = _mm_loadu_si128((const __m128i *)(const void *)(p + len));
        int zeros = _mm_movemask_epi8(_mm_cmpeq_epi16(v, zero));
        int stops = CLEAR ? ~zeros & 0xFFFF : zeros;
        if (stops != 0)
            return len + (size_t)(__builtin_ctz((unsigned)stops) >> 1);
    }
#else
    const uint64_t ones = 0x0001000100010001ull, highs = 0x8000800080008000ull;
    for (; !CLEAR && len + 4 <= n; len += 4) {
        uint64_t v;
        memcpy(&v, p + len, sizeof v);
        if (((v - ones) & ~v & highs) != 0)
            break;
    }
#endif
    while (len < n && (p[len] == 0) == CLEAR)
        len++;
    return len;
}

size_t words_colour_length(const uint16_t *p, size_t n)
{
    return words_length<false>(p, n);
}

size_t words_clear_length(const uint16_t *p, size_t n)
{
    return words_length<true>(p, n);
}

C16Run *c16_run_new(void)
{
    C16Run *self = (C16Run *)malloc(sizeof *self);
    c16_return_val_if_no_memory(self != NULL, NULL);
    self->type = C16_RUN_TRANSPARENT;
    self->length = 0;
    self->pixels = NULL;
    c16_ERR = C16_ERR_NONE;
    return self;
}

C16Run *c16_run_new_with_data(uint16_t type, uint16_t length, uint16_t *pixels)
{
    C16Run *self = (C16Run *)malloc(sizeof *self);
    c16_return_val_if_no_memory(self != NULL, NULL);
    self->type = type;
    self->length = length;
    self->pixels = pixels;
    c16_ERR = C16_ERR_NONE;
    return self;
}

C16Run *c16_run_new_from_pixels(const uint16_t *pixels, uint16_t n)
{
    c16_return_val_if_fail(pixels != NULL, C16_ERR_NULL_ARG, NULL);
    /* A run of length 0 is no run at all, so refuse an empty row the same
     * way c16_run_new_from_rgb does. */
    c16_return_val_if_fail(n > 0, C16_ERR_EMPTY, NULL);

    C16Run *self = (C16Run *)malloc(sizeof *self);
    c16_return_val_if_no_memory(self != NULL, NULL);

    size_t len = 1;
    if (pixels[0] != 0) {
        len = words_colour_length(pixels, n);
        uint16_t *myPixels = (uint16_t *)malloc(len * sizeof *myPixels);
        if (myPixels == NULL)
            free(self);
        c16_return_val_if_no_memory(myPixels != NULL, NULL);
        memcpy(myPixels, pixels, len * sizeof *myPixels);
        self->type = C16_RUN_COLOUR;
        self->pixels = myPixels;
    } else {
        len = words_clear_length(pixels, n);
        self->type = C16_RUN_TRANSPARENT;
        self->pixels = NULL;
    }
    self->length = (uint16_t)len;
    c16_ERR = C16_ERR_NONE;
    return self;
}

C16Run *c16_run_new_from_rgb(const uint8_t *rgb, uint16_t maxlen)
{
    c16_return_val_if_fail(rgb != NULL, C16_ERR_NULL_ARG, NULL);
    c16_return_val_if_fail(maxlen > 0, C16_ERR_EMPTY, NULL);

    C16Run *self = (C16Run *)malloc(sizeof *self);
    c16_return_val_if_no_memory(self != NULL, NULL);

    uint16_t first = rgb_word(rgb);
    size_t n = 1;
    if (first == 0) {
        while (n < maxlen && rgb_word(rgb + 3 * n) == 0)
            n++;
        self->type = C16_RUN_TRANSPARENT;
        self->pixels = NULL;
    } else {
        /* Converted in one pass into a buffer on the stack, then copied
         * into an array of the run's size; a run too long for the buffer
         * goes on in room for every pixel left, trimmed at the end. */
        uint16_t local[256];
        const size_t room = maxlen < 256 ? maxlen : 256;
        uint16_t word;
        local[0] = first;
        while (n < room && (word = rgb_word(rgb + 3 * n)) != 0)
            local[n++] = word;
        uint16_t *pixels;
        if (n < room || n == maxlen) {
            pixels = (uint16_t *)malloc(n * sizeof *pixels);
            if (pixels == NULL)
                free(self);
            c16_return_val_if_no_memory(pixels != NULL, NULL);
            memcpy(pixels, local, n * sizeof *pixels);
        } else {
            pixels = (uint16_t *)malloc(maxlen * sizeof *pixels);
            if (pixels == NULL)
                free(self);
            c16_return_val_if_no_memory(pixels != NULL, NULL);
            memcpy(pixels, local, n * sizeof *pixels);
            while (n < maxlen && (word = rgb_word(rgb + 3 * n)) != 0)
                pixels[n++] = word;
            if (n < maxlen) {
                uint16_t *trimmed = (uint16_t *)realloc(pixels, n * sizeof *pixels);
                if (trimmed != NULL)
                    pixels = trimmed;
            }
        }
        self->type = C16_RUN_COLOUR;
        self->pixels = pixels;
    }
    self->length = (uint16_t)n;
    c16_ERR = C16_ERR_NONE;
    return self;
}

void c16_run_free(C16Run *self)
{
    if (self == NULL)
        return;
    run_release(self);
    c16_ERR = C16_ERR_NONE;
}

void c16_run_free_wo_data(C16Run *self)
{
    free(self);
}

uint16_t c16_run_get_type(C16Run *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, 0);
    c16_ERR = C16_ERR_NONE;
    return self->type;
}

void c16_run_set_type(C16Run *self, uint16_t type)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    self->type = type;
    c16_ERR = C16_ERR_NONE;
}

uint16_t c16_run_get_length(C16Run *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, 0);
    c16_ERR = C16_ERR_NONE;
    return self->length;
}

void c16_run_set_length(C16Run *self, uint16_t length)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    self->length = length;
    c16_ERR = C16_ERR_NONE;
}

uint16_t c16_run_get_tag(C16Run *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, 0);
    c16_ERR = C16_ERR_NONE;
    /* Lengths above 32767 lose their top bit: the tag has 15 bits for them. */
    return (uint16_t)((self->length * 2) | self->type);
}

void c16_run_set_tag(C16Run *self, uint16_t tag)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    self->type = tag & 1;
    self->length = tag >> 1;
    c16_ERR = C16_ERR_NONE;
}

uint16_t *c16_run_get_pixels(C16Run *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, NULL);
    c16_ERR = C16_ERR_NONE;
    return self->pixels;
}

void c16_run_set_pixels(C16Run *self, uint16_t *pixels)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    self->pixels = pixels;
    c16_ERR = C16_ERR_NONE;
}

/* A transparent run, or a colour run whose array was never attached, holds
 * no words to index: refused like a NULL run rather than dereferenced. */
uint16_t c16_run_get_pixel_nth(C16Run *self, uint16_t index)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, 0);
    c16_return_val_if_fail_text(index < self->length, KEPT_RUN_INDEX,
                                C16_ERR_RANGE, 0);
    c16_return_val_if_fail_text(self->pixels != NULL, KEPT_RUN_PIXELS,
                                C16_ERR_NULL_ARG, 0);
    c16_ERR = C16_ERR_NONE;
    return self->pixels[index];
}

void c16_run_set_pixel_nth(C16Run *self, uint16_t index, uint16_t value)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    c16_return_if_fail_text(index < self->length, KEPT_RUN_INDEX,
                            C16_ERR_RANGE);
    c16_return_if_fail_text(self->pixels != NULL, KEPT_RUN_PIXELS,
                            C16_ERR_NULL_ARG);
    self->pixels[index] = value;
    c16_ERR = C16_ERR_NONE;
}

uint16_t c16_run_rgb_to_16bit(const uint8_t *rgb)
{
    c16_ERR = C16_ERR_NONE;
    return rgb_word(rgb);
}
