/* Scans over 16-bit pixel words, shared by the runs and the reader.
 * Private to spritelib: not part of its API, and declared for C++ only, so
 * that the name without the library's prefix cannot meet a caller's. */
#ifndef SPRITELIB_WORDS_H
#define SPRITELIB_WORDS_H

#include <stddef.h>
#include <stdint.h>

/* The number of non-zero words at the start of the n words at p. */
size_t words_colour_length(const uint16_t *p, size_t n);

#endif
