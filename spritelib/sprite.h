/* Sprites: one C16, S16 or BLK file in memory, and the three file layouts.
 *
 * All fields little-endian, no padding anywhere.
 *
 * Preamble, C16 and S16 (6 bytes):   0 flags u32 | 4 count u16
 * Preamble, BLK (10 bytes):          0 flags u32 | 4 blk_width u16 |
 *                                    6 blk_height u16 | 8 count u16
 * Image header, count of them:       0 offset u32 | 4 width u16 | 6 height u16
 *                                    | C16 only: 8 offsets of lines 1..height-1,
 *                                      u32 each
 * Then one data block per image, in image order, back to back:
 *   S16 / BLK: height rows of width u16 pixel words (0 = transparent);
 *   C16: per line, run tags ((length << 1) | colour), each colour tag followed
 *        by length pixel words, then a u16 0 ending the line; after the last
 *        line one more u16 0 ending the image.
 * Offsets count bytes from the start of the file, except in BLK files, where
 * they count from the byte after the flags word (4 less).
 *
 * Flags: bit 0 set = 5-6-5 words (clear: 5-5-5, kept as they are),
 *        bit 1 set = lines stored as runs (C16).  C16: 2 or 3; S16, BLK: 0 or 1.
 * BLK tiles are 128 x 128, column by column: tile (x, y) is image
 * x * blk_height + y.
 */
#ifndef SPRITELIB_SPRITE_H
#define SPRITELIB_SPRITE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "header.h"
#include "image.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A 32-bit field that stores any value; these four have a meaning. */
typedef uint32_t C16FileType;
enum {
    C16_FILE_INVALID = 0,
    C16_FILE_C16 = 1,
    C16_FILE_S16 = 2,
    C16_FILE_BLK = 3
};

/* Size of a BLK tile's side in pixels. */
enum { C16_BLK_TILE = 128 };

/* Bits of the flags word. */
enum {
    C16_FLAG_565 = 1u,  /* pixel words are 5-6-5 (clear: 5-5-5) */
    C16_FLAG_RUNS = 2u  /* lines are stored as runs (C16) */
};
/* The flags words the savers write: 5-6-5 words, and runs for C16. */
enum {
    C16_FLAGS_C16 = C16_FLAG_565 | C16_FLAG_RUNS,
    C16_FLAGS_S16 = C16_FLAG_565,
    C16_FLAGS_BLK = C16_FLAG_565
};

/* The largest value of a 16-bit field: a width, a height, an image count,
 * tiles across or down, and so the most tiles a background holds. */
enum { C16_MAX_U16_FIELD = 0xFFFF };
/* The largest offset a 32-bit field holds: every image's data must start
 * within it. */
#define C16_MAX_OFFSET UINT32_C(0xFFFFFFFF)

/* The darkest 5-6-5 word that is not transparent (the lowest green step);
 * what black becomes where it must stay visible. */
enum { C16_DARKEST_WORD = 0x0020 };

/* Whether a file's flags word belongs to the kind: C16 files 2 or 3, S16
 * and BLK files 0 or 1 (bit 0 is the pixel layout, bit 1 runs or rows).
 * The reader's own rule; 0 for every other kind. */
int c16_sprite_flags_fit(uint32_t flags, C16FileType type);

typedef struct C16Sprite {
    uint32_t flags;
    uint16_t count;
    C16FileType type;
    uint16_t blk_width;   /* BLK: tiles across; 0 otherwise */
    uint16_t blk_height;  /* BLK: tiles down; 0 otherwise */
    C16Header **headers;  /* count headers, or NULL */
    C16Image **images;    /* count images, or NULL */
} C16Sprite;

/* Flags 0, count 0, type C16_FILE_C16, no grid, no arrays. */
C16Sprite *c16_sprite_new(void);
/* Adopts both arrays and everything in them (heap memory). */
C16Sprite *c16_sprite_new_with_data(uint32_t flags, uint16_t count, C16FileType type,
                                    uint16_t blk_width, uint16_t blk_height,
                                    C16Header **headers, C16Image **images);
/* Reads a file of the given kind; NULL on failure (c16_ERR: C16_ERR_IO when it
 * cannot be opened, C16_ERR_MEMORY when memory ran out, C16_ERR_GENERAL
 * otherwise; c16_read_cause says why).  What the sprite holds is about the
 * file's size, whatever its runs.  Caller frees the sprite. */
C16Sprite *c16_sprite_new_from_file(const char *fname, C16FileType type);
/* The same from size bytes the caller holds, of which nothing past the last
 * is read; the same lines and codes, except that there is no file to open
 * (NULL data with a size above 0: C16_ERR_NULL_ARG).  Caller frees. */
C16Sprite *c16_sprite_new_from_memory(const void *data, size_t size, C16FileType type);
/* Releases every header and image, both arrays and the record; NULL does
 * nothing. */
void c16_sprite_free(C16Sprite *self);
/* Releases both arrays and the record, not the headers and images. */
void c16_sprite_free_wo_data(C16Sprite *self);

uint32_t c16_sprite_get_flags(C16Sprite *self);
void c16_sprite_set_flags(C16Sprite *self, uint32_t flags);
uint16_t c16_sprite_get_count(C16Sprite *self);
/* Stores count only: resizes nothing. */
void c16_sprite_set_count(C16Sprite *self, uint16_t count);
C16FileType c16_sprite_get_type(C16Sprite *self);
void c16_sprite_set_type(C16Sprite *self, C16FileType type);
uint16_t c16_sprite_get_blk_width(C16Sprite *self);
void c16_sprite_set_blk_width(C16Sprite *self, uint16_t blk_width);
uint16_t c16_sprite_get_blk_height(C16Sprite *self);
void c16_sprite_set_blk_height(C16Sprite *self, uint16_t blk_height);
C16Header **c16_sprite_get_headers(C16Sprite *self);
/* Adopts headers; the array it replaces is not released. */
void c16_sprite_set_headers(C16Sprite *self, C16Header **headers);
C16Header *c16_sprite_get_header_nth(C16Sprite *self, uint16_t index);
void c16_sprite_set_header_nth(C16Sprite *self, uint16_t index, C16Header *header);
C16Image **c16_sprite_get_images(C16Sprite *self);
/* Adopts images; the array it replaces is not released. */
void c16_sprite_set_images(C16Sprite *self, C16Image **images);
C16Image *c16_sprite_get_image_nth(C16Sprite *self, uint16_t index);
void c16_sprite_set_image_nth(C16Sprite *self, uint16_t index, C16Image *image);

/* Makes the headers (when absent) and sets every offset the file will carry.
 * A sprite with an image, or in C16 a line, that would start past
 * C16_MAX_OFFSET is refused with C16_ERR_RANGE, its offsets partly set. */
void c16_sprite_compute_headers(C16Sprite *self);
/* Writes the file; 1 on success, 0 on failure (c16_ERR C16_ERR_GENERAL, and
 * errno set when the system refused).  Refused before anything is written:
 * what the reader would refuse (no frames, C16_ERR_EMPTY; a type that is not
 * C16, S16 or BLK, flags of another kind, a BLK without a grid) and a sprite
 * whose offsets compute_headers refuses (C16_ERR_RANGE).  Goes out
 * through an output (output.h): never a half-written file, the old one kept
 * on failure. */
int c16_sprite_write_to_file(C16Sprite *self, const char *fname);
/* The same to an open stream, as standard output, which is flushed and stays
 * open: the file's bytes go straight to it, so a failure midway leaves what
 * was written.  The checks and their lines are those of
 * c16_sprite_write_to_file. */
int c16_sprite_write_to_stream(C16Sprite *self, FILE *fp);

/* The joined background: blk_height * 128 RGB rows of blk_width * 384 bytes.
 * Caller frees: one block per row plus the array. */
uint8_t **c16_sprite_get_blk_image(C16Sprite *self);

/* The same picture a band of tiles at a time, for callers that pass the rows
 * on and can reuse one band's memory.  c16_sprite_check_blk_tiles makes the
 * checks of c16_sprite_get_blk_image, with its lines and codes, and returns 1
 * when every tile of the grid is there and 128 x 128.  After that,
 * c16_sprite_fill_blk_band writes picture rows band * 128 to band * 128 + 127
 * into rows[0] to rows[127], blk_width * 384 bytes each, which the caller
 * holds; it returns 1, or 0 (with c16_ERR set) when band is outside the grid
 * or the sprite was not checked. */
int c16_sprite_check_blk_tiles(C16Sprite *self);
int c16_sprite_fill_blk_band(C16Sprite *self, uint16_t band, uint8_t *const *rows);

/* Turns every pixel word of every colour run from 5-5-5 (bit 15 unused, red
 * 14..10, green 9..5, blue 4..0) into the 5-6-5 word that shows the same
 * colour, and sets flags bit 0.  A sprite whose flags bit 0 is already set is
 * left untouched.  A non-zero word never becomes 0: black with bit 15 set
 * becomes 0x0020, the darkest colour that is not transparent.  On a failed
 * check nothing is changed. */
void c16_sprite_convert_555_to_565(C16Sprite *self);

#ifdef __cplusplus
}
#endif

#endif
