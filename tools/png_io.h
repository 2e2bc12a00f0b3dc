/* PNG files in and out, through libspng.
 *
 * Reading takes a PNG as GIMP 2.10's PNG loader does: palette, grey and
 * 16-bit images become 8-bit RGB (no alpha and no tRNS) or RGBA, a tRNS
 * chunk longer than the palette is left out, palette indices beyond the
 * palette show its last colour; a file whose critical chunks fail their CRC,
 * or whose image data is missing or cut short, is refused. */
#ifndef SPRITE_TOOL_PNG_IO_H
#define SPRITE_TOOL_PNG_IO_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "spritecore/picture.h"

/* Share done of a long step, 0 to 1. */
typedef std::function<void(double)> OnProgress;

/* How PNGs are encoded: zlib's level (0 to 9) and the row filter. */
struct PngSettings {
    int level = 2;
    int filter = 0; /* 0: the encoder's choice for each row; else SPNG_FILTER_CHOICE_* */
};

/* false with *reason set, a sentence about "the file". */
bool png_read_file(const std::string &path, Picture *out, std::string *reason,
                   const OnProgress &progress);
bool png_read_memory(const void *data, size_t size, Picture *out, std::string *reason,
                     const OnProgress &progress);

/* Encoded bytes, a malloc block. */
struct PngData {
    void *data = NULL;
    size_t size = 0;
};
void png_data_free(PngData *png);

/* A picture of 3 (RGB) or 4 (RGBA) channels as an 8-bit PNG in memory. */
bool png_encode(const Picture &picture, const PngSettings &settings, PngData *out,
                std::string *reason, const OnProgress &progress);

#endif
