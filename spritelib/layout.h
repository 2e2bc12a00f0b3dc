/* Field widths of the three sprite file layouts and their little-endian
 * encoding, shared by the reader and the writer so the two cannot drift
 * apart.  Private to spritelib.  The layout itself is described in sprite.h.
 */
#ifndef SPRITELIB_LAYOUT_H
#define SPRITELIB_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

/* Widths in bytes of the fields, in file order. */
enum {
    C16_FIELD_FLAGS = 4,      /* preamble */
    C16_FIELD_BLK_WIDTH = 2,  /* BLK preamble only */
    C16_FIELD_BLK_HEIGHT = 2, /* BLK preamble only */
    C16_FIELD_COUNT = 2,      /* preamble */
    C16_FIELD_OFFSET = 4,     /* image header: data offset, C16 line offsets */
    C16_FIELD_WIDTH = 2,      /* image header */
    C16_FIELD_HEIGHT = 2,     /* image header */
    C16_FIELD_WORD = 2        /* run tag, pixel word, control word */
};

/* The preamble of a C16 or S16 file; a BLK preamble is 4 bytes longer.  The
 * writer's offsets start here for all three kinds, which is why BLK offsets
 * are 4 less than the byte position. */
enum { C16_PREAMBLE_SIZE = C16_FIELD_FLAGS + C16_FIELD_COUNT };

/* An S16 or BLK image header; a C16 header adds height - 1 line offsets. */
enum { C16_HEADER_SIZE = C16_FIELD_OFFSET + C16_FIELD_WIDTH + C16_FIELD_HEIGHT };

/* Longest run a tag can hold: the length has 15 bits. */
enum { C16_RUN_MAX = 0x7FFF };

static inline uint16_t le16_get(const uint8_t *p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}

static inline uint32_t le32_get(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) |
           ((uint32_t)p[3] << 24);
}

static inline void le16_put(uint8_t *p, uint16_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

static inline void le32_put(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

/* Turns n words stored as little-endian bytes into host words, in place.
 * Nothing to do on a little-endian host. */
static inline void le16_to_host(uint16_t *words, size_t n)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    const uint8_t *bytes = (const uint8_t *)words;
    for (size_t i = 0; i < n; i++)
        words[i] = le16_get(bytes + 2 * i);
#else
    (void)words;
    (void)n;
#endif
}

static inline void le32_to_host(uint32_t *words, size_t n)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    const uint8_t *bytes = (const uint8_t *)words;
    for (size_t i = 0; i < n; i++)
        words[i] = le32_get(bytes + 4 * i);
#else
    (void)words;
    (void)n;
#endif
}

#endif
