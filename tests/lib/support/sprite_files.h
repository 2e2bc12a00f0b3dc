/* Files for the sprite reader and writer tests: bytes built field by field,
 * and small images made from pixel words.
 */
#ifndef TESTS_LIB_SUPPORT_SPRITE_FILES_H
#define TESTS_LIB_SUPPORT_SPRITE_FILES_H

#include <stdint.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "image.h"
#include "sprite.h"

#include "scratch.h" /* Bytes, ScratchDir, read_bytes */

/* A file built from little-endian fields, in the order they are added. */
struct LeBytes {
    Bytes bytes;
    LeBytes &u16(uint16_t v);
    LeBytes &u32(uint32_t v);
    LeBytes &words(std::initializer_list<uint16_t> ws);
    LeBytes &words(const std::vector<uint16_t> &ws);
};

void write_bytes(const std::string &path, const Bytes &bytes);

/* An image of width x height pixel words, row by row (0 = transparent),
 * cut into runs by the library. */
C16Image *image_from_words(uint16_t width, uint16_t height, const std::vector<uint16_t> &words);
/* The image's pixel words row by row, through the library's pixel rows. */
std::vector<uint16_t> words_of(C16Image *image);

/* Small whole files, one of each kind:
 * c16_example: 34 bytes, one 3 x 2 frame; line 0 is a transparent pixel and
 *   the colour pixels p and q, line 1 three transparent pixels.
 * s16_example: 18 bytes, one 2 x 1 frame of a red pixel (0xF800) and a
 *   transparent one.
 * blk_example: 65562 bytes, a background of 2 x 1 tiles whose pixel (x, y)
 *   of tile t is blk_word(t, x, y): transparent every 16 columns from
 *   column 5, elsewhere a word that tells tile, column and row apart. */
Bytes c16_example(uint16_t p, uint16_t q);
Bytes s16_example();
uint16_t blk_word(unsigned tile, unsigned x, unsigned y);
Bytes blk_example();

#endif
