/* Pixel runs: stretches of transparent or coloured pixels of one line.
 *
 * A pixel is a 16-bit 5-6-5 word (red 15..11, green 10..5, blue 4..0); the
 * word 0 means transparent wherever runs are cut from rows.  A run tag packs
 * (length << 1) | type into 16 bits, so a tag holds lengths up to 32767.
 */
#ifndef SPRITELIB_RUN_H
#define SPRITELIB_RUN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    C16_RUN_TRANSPARENT = 0, /* no pixel array */
    C16_RUN_COLOUR = 1       /* owns exactly length pixel words */
} C16RunType;

typedef struct C16Run {
    uint16_t type;     /* a C16RunType; any value is stored */
    uint16_t length;   /* pixels covered */
    uint16_t *pixels;  /* colour run: length words; transparent run: NULL */
} C16Run;

/* Transparent, length 0, no pixels. */
C16Run *c16_run_new(void);
/* Adopts pixels (no copy); no consistency test. */
C16Run *c16_run_new_with_data(uint16_t type, uint16_t length, uint16_t *pixels);
/* The longest run starting at pixels[0], looking at most at n words; the
 * pixel array of a colour run is a fresh copy.  The row is only read. */
C16Run *c16_run_new_from_pixels(const uint16_t *pixels, uint16_t n);
/* The longest run starting at the first of maxlen RGB pixels (3 bytes each),
 * its pixels converted to 5-6-5 words.  The row is only read. */
C16Run *c16_run_new_from_rgb(const uint8_t *rgb, uint16_t maxlen);
/* Releases the pixel array and the record; NULL does nothing. */
void c16_run_free(C16Run *self);
/* Releases the record alone; NULL does nothing. */
void c16_run_free_wo_data(C16Run *self);

uint16_t c16_run_get_type(C16Run *self);
void c16_run_set_type(C16Run *self, uint16_t type);
uint16_t c16_run_get_length(C16Run *self);
void c16_run_set_length(C16Run *self, uint16_t length);
uint16_t c16_run_get_tag(C16Run *self);
/* Sets type and length; leaves pixels alone. */
void c16_run_set_tag(C16Run *self, uint16_t tag);
uint16_t *c16_run_get_pixels(C16Run *self);
/* Adopts pixels; the array it replaces is not released. */
void c16_run_set_pixels(C16Run *self, uint16_t *pixels);
uint16_t c16_run_get_pixel_nth(C16Run *self, uint16_t index);
void c16_run_set_pixel_nth(C16Run *self, uint16_t index, uint16_t value);

/* rgb points at three readable bytes: red, green, blue.  Truncates. */
uint16_t c16_run_rgb_to_16bit(const uint8_t *rgb);

#ifdef __cplusplus
}
#endif

#endif
