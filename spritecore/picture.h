/* Plain 8-bit pictures, the form in which the core hands pixels to every
 * front-end and takes them back. */
#ifndef SPRITECORE_PICTURE_H
#define SPRITECORE_PICTURE_H

#include <cstddef>
#include <cstdint>
#include <string>

/* Rows top first, back to back, channels bytes a pixel: 1 grey, 2 grey and
 * alpha, 3 red green blue, 4 with alpha.  pixels is a malloc block owned by
 * the picture (NULL when empty). */
struct Picture {
    uint32_t width;
    uint32_t height;
    unsigned channels;
    uint8_t *pixels;
};

/* The largest picture, in pixels, that a front-end running inside another
 * program (an image loader in a file manager) makes from a file; a sprite's
 * own limits allow far larger ones. */
constexpr uint64_t PICTURE_MAX_PIXELS = uint64_t(1) << 28;

/* Whether a picture of width x height pixels keeps to max_pixels, checked
 * by front-ends that allocate the picture in their host's own form before
 * they do; false with *reason set. */
bool picture_fits(uint32_t width, uint32_t height, uint64_t max_pixels, std::string *reason);

/* A zeroed picture; false with *reason set when it cannot be had (more than
 * max_pixels pixels, or no memory). */
bool picture_new(Picture *out, uint32_t width, uint32_t height, unsigned channels,
                 uint64_t max_pixels, std::string *reason);
void picture_free(Picture *picture);

inline size_t picture_stride(const Picture &p)
{
    return (size_t)p.width * p.channels;
}
inline uint8_t *picture_row(const Picture &p, uint32_t y)
{
    return p.pixels + (size_t)y * picture_stride(p);
}

#endif
