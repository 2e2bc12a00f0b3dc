/* Sprite files made by the tests, field by field, without the library (so a
 * fault of the library cannot hide in its own fixtures), and the colours
 * the interface must give for their words. */
#ifndef CAPI_TESTS_SPRITE_FILES_H
#define CAPI_TESTS_SPRITE_FILES_H

#include <stddef.h>
#include <stdint.h>

#include "files.h"

/* A frame as its pixel words, rows top first; the word 0 is transparent. */
typedef struct frame_words {
    uint32_t width, height;
    const uint16_t *words;
} frame_words;

/* Files of the frames: C16 (lines as runs, none longer than a tag holds),
 * S16 (plain rows), with the flags word given (C16 3 or 2, S16 1 or 0). */
bytes c16_file(const frame_words *frames, size_t count, uint32_t flags);
bytes s16_file(const frame_words *frames, size_t count, uint32_t flags);
/* A BLK of across x down tiles of 128 x 128 words, tiles column by column
 * (tile (x, y) is tiles[x * down + y]). */
bytes blk_file(uint32_t across, uint32_t down, const uint16_t *const *tiles, uint32_t flags);

/* "walk": a C16 of 3 frames (4 x 3, 5 x 2, 1 x 1) written out by hand, with
 * transparent runs at the start, middle and end of lines, a line of one
 * colour run and one all transparent. */
bytes walk_c16(void);
extern const frame_words WALK_FRAMES[3];

/* "rows": an S16 of 2 frames (2 x 2, 3 x 1) written out by hand. */
bytes rows_s16(void);
extern const frame_words ROWS_FRAMES[2];

/* A word for each pixel of a background's tiles that tells the tile, the
 * column and the row apart, with transparent (black) pixels on diagonals. */
uint16_t blk_pattern(unsigned tile, unsigned x, unsigned y);
/* A 5-6-5 BLK of across x down tiles of blk_pattern. */
bytes pattern_blk(unsigned across, unsigned down);
/* The RGB the pattern's background shows at picture pixel (x, y). */
void pattern_rgb(unsigned down, unsigned x, unsigned y, uint8_t out[3]);

/* The first bytes of a PNG picture (signature and the start of IHDR). */
bytes png_start(void);

/* What the interface gives for a 5-6-5 word: each channel shifted up, its
 * low bits 0; RGBA with the word 0 as 0, 0, 0, 0 (frames), RGB with the word
 * 0 as black (backgrounds). */
void rgba_of_word(uint16_t word, uint8_t out[4]);
void rgb_of_word(uint16_t word, uint8_t out[3]);
/* The 5-6-5 word of 8-bit channels: each cut to its top bits. */
uint16_t word_of_rgb(unsigned r, unsigned g, unsigned b);

#endif
