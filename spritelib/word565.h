/* The 5-6-5 pixel word and its colour, the one rule for every layer:
 * red in bits 15..11, green 10..5, blue 4..0.  Bytes to a word truncate
 * each channel; a word to bytes leaves the low bits 0, so the bytes give
 * the same word back.  Loops that convert many pixels at once (tables,
 * vector code) are tested against these. */
#ifndef SPRITELIB_WORD565_H
#define SPRITELIB_WORD565_H

#include <stdint.h>

static inline uint16_t c16_word_from_rgb(unsigned red, unsigned green, unsigned blue)
{
    return (uint16_t)(((red & 0xF8u) << 8) | ((green & 0xFCu) << 3) | ((blue & 0xFFu) >> 3));
}

static inline uint8_t c16_word_red(uint16_t word)
{
    return (uint8_t)((word >> 8) & 0xF8u);
}

static inline uint8_t c16_word_green(uint16_t word)
{
    return (uint8_t)((word >> 3) & 0xFCu);
}

static inline uint8_t c16_word_blue(uint16_t word)
{
    return (uint8_t)((word & 0x1Fu) << 3);
}

#endif
