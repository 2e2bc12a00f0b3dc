/* Pictures made smaller as their source rows come, straight from the runs
 * of frames and tiles: each pixel of the result the average of the source
 * pixels it covers, as the previews make them (preview.h), written into
 * rows the caller holds, with memory for one row of the result.  For hosts
 * that ask for a picture at a size (an image loader making a thumbnail)
 * without the full-size picture ever being made. */
#ifndef SPRITECORE_SHRINK_H
#define SPRITECORE_SHRINK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sprite.h"

/* Source column x lands in result column x * out_width / width, source row
 * y in result row y * out_height / height.  With 4 channels a result pixel
 * is the mean colour of the visible pixels it covers, its alpha their share
 * of all it covers; with 3, transparent pixels count as black. */
struct Shrink {
    uint32_t width, height;         /* the source */
    uint32_t out_width, out_height; /* the result; no side larger than the source's */
    unsigned channels;              /* 3 (RGB) or 4 (RGBA) */
    uint8_t *dst;                   /* result row 0; rows stride bytes apart */
    size_t stride;
    std::vector<uint64_t> sums; /* red, green, blue of each result pixel of the row */
    std::vector<uint32_t> seen; /* visible source pixels in each */
    std::vector<uint8_t> line;  /* one line of an image, as the library gives it */
};

/* Ready for source row 0; false with *reason set when a side of the result
 * is 0 or larger than the source's.  May throw std::bad_alloc. */
bool shrink_begin(Shrink *s, uint32_t width, uint32_t height, uint32_t out_width,
                  uint32_t out_height, unsigned channels, uint8_t *dst, size_t stride,
                  std::string *reason);

/* Adds count pixels of the current source row, channels bytes each (alpha
 * 0: transparent), the first at source column x (all within the source). */
void shrink_add_pixels(Shrink *s, uint32_t x, const uint8_t *pixels, uint32_t count);

/* Adds line `line` of image, its left end at source column x (the image
 * within the source); false with *reason set when the library cannot give
 * the line.  May throw std::bad_alloc. */
bool shrink_add_line(Shrink *s, uint32_t x, C16Image *image, uint16_t line,
                     std::string *reason);

/* Source row y (counted from 0, in order) is complete: the result row it
 * falls into is written once its last source row is in. */
void shrink_end_row(Shrink *s, uint32_t y);

/* A background (opened by sprite_open, so its grid is complete) as RGB,
 * width x height pixels, no side larger than the background's: height
 * rows of 3 * width bytes at dst, stride bytes apart.  May throw
 * std::bad_alloc. */
bool background_shrunk_to_rgb(C16Sprite *sprite, uint32_t width, uint32_t height,
                              uint8_t *dst, size_t stride, std::string *reason);

#endif
