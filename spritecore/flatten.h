/* RGBA pixels flattened onto an opaque colour exactly as GIMP 2.10 flattens
 * an 8-bit image onto its background colour: in linear light, not the plain
 * 8-bit "over". */
#ifndef SPRITECORE_FLATTEN_H
#define SPRITECORE_FLATTEN_H

#include <cstddef>
#include <cstdint>

struct Colour {
    uint8_t r, g, b;
};
constexpr Colour GIMP_DEFAULT_BACKGROUND = {255, 255, 255};

/* n pixels from rgba (4 bytes each) into rgb (3 bytes each). */
void rgba_flatten(const uint8_t *rgba, uint8_t *rgb, size_t n, Colour background);

#endif
