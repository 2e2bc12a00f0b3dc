/* What a sprite file's first bytes tell before its data: the flags word,
 * the number of images and each one's size, a background's grid.  Read as
 * the bytes come in, for a host that must know the picture's size, or
 * refuse a file, before it holds the file whole (an image loader fed in
 * pieces, or asked for the size alone).
 *
 * The outline takes the reader's view of the layout (sprite.h): it stops at
 * the first field the reader would refuse, so the reason for such a file is
 * what sprite_open_memory says about the same bytes. */
#ifndef SPRITECORE_OUTLINE_H
#define SPRITECORE_OUTLINE_H

#include <cstddef>
#include <cstdint>

#include "sprite.h"

enum OutlineState {
    OUTLINE_MORE,      /* the header goes on past the bytes given */
    OUTLINE_COMPLETE,  /* every image header read */
    OUTLINE_DAMAGED,   /* a field the reader refuses */
    OUTLINE_TOO_LARGE, /* the picture would have more than max_pixels pixels */
};

struct Outline {
    C16FileType kind;
    uint64_t max_pixels;
    OutlineState state;
    size_t parsed; /* bytes read: the preamble, then whole image headers */
    uint32_t flags;
    uint16_t count; /* images, from the preamble (0 until it is read) */
    uint16_t blk_width, blk_height;
    uint32_t headers;                /* image headers read */
    uint32_t max_width, max_height;  /* of the images read */
    uint64_t data_bytes; /* the most bytes the data of those images can take */
};

/* Nothing read yet, for a file of kind; a C16 or S16 sprite is too large
 * once its count cells of the largest image read so far exceed max_pixels
 * (the sheet of its frames is never smaller), a background once its grid
 * does. */
void outline_begin(Outline *outline, C16FileType kind, uint64_t max_pixels);

/* Reads on from outline->parsed; data holds the file's first size bytes
 * (the same bytes each time, and more of them).  Returns the new state,
 * which stays once it is not OUTLINE_MORE. */
OutlineState outline_read(Outline *outline, const uint8_t *data, size_t size);

/* Once complete: the most bytes the file needs, from its first byte to the
 * end of the last image's data (exact for S16 and BLK; C16 lines take at
 * most a tag and a word a pixel). */
uint64_t outline_file_bytes(const Outline &outline);

#endif
