/* Files for the sprite reader and writer tests: bytes built field by field,
 * a scratch directory per test, and small images made from pixel words.
 */
#ifndef TESTS_LIB_SUPPORT_SPRITE_FILES_H
#define TESTS_LIB_SUPPORT_SPRITE_FILES_H

#include <stdint.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "image.h"
#include "sprite.h"

typedef std::vector<uint8_t> Bytes;

/* A file built from little-endian fields, in the order they are added. */
struct LeBytes {
    Bytes bytes;
    LeBytes &u16(uint16_t v);
    LeBytes &u32(uint32_t v);
    LeBytes &words(std::initializer_list<uint16_t> ws);
    LeBytes &words(const std::vector<uint16_t> &ws);
};

/* A fresh directory under TMPDIR (or /tmp), removed with all it holds when
 * the object goes. */
struct ScratchDir {
    std::string path;
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    std::string file(const std::string &name) const { return path + "/" + name; }
    /* Names in the directory, "." and ".." left out, sorted. */
    std::vector<std::string> entries() const;
};

void write_bytes(const std::string &path, const Bytes &bytes);
Bytes read_bytes(const std::string &path);

/* An image of width x height pixel words, row by row (0 = transparent),
 * cut into runs by the library. */
C16Image *image_from_words(uint16_t width, uint16_t height, const std::vector<uint16_t> &words);
/* The image's pixel words row by row, through the library's pixel rows. */
std::vector<uint16_t> words_of(C16Image *image);

/* The worked examples: the 34-byte C16 file (one 3 x 2 frame, p and q the
 * two coloured pixels of line 0), the 18-byte S16 file and the 65562-byte BLK
 * file of two tiles, whose pixel (x, y) of tile t is blk_word(t, x, y). */
Bytes c16_example(uint16_t p, uint16_t q);
Bytes s16_example();
uint16_t blk_word(unsigned tile, unsigned x, unsigned y);
Bytes blk_example();

#endif
