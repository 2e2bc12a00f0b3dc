/* Scans over 16-bit pixel words, shared by the runs and the reader.
 * Private to spritelib: not part of its API. */
#ifndef SPRITELIB_WORDS_H
#define SPRITELIB_WORDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The number of non-zero words at the start of the n words at p. */
size_t c16_words_colour_length(const uint16_t *p, size_t n);

#ifdef __cplusplus
}
#endif

#endif
