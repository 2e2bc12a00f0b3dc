/* PNG files in and out, through libspng. */
#ifndef SPRITE_TOOL_PNG_IO_H
#define SPRITE_TOOL_PNG_IO_H

#include <cstdint>
#include <string>

/* 8-bit pixels, rows top first and back to back, channels bytes a pixel
 * (3: red, green, blue; 4: with alpha).  pixels is a malloc block. */
struct Picture {
    uint32_t width;
    uint32_t height;
    unsigned channels;
    uint8_t *pixels;
};

void picture_free(Picture *picture);

/* Size and colour layout without decoding; false with *error set. */
bool png_read_size(const std::string &path, uint32_t *width, uint32_t *height,
                   std::string *error);

/* Any PNG as RGBA: palette, grey and 16-bit images converted, transparency
 * chunks applied.  false with *error set. */
bool png_read_rgba(const std::string &path, Picture *out, std::string *error);

/* Writes height rows of width pixels (channels 3 or 4) as an 8-bit RGB or RGBA
 * PNG; the file appears complete or not at all. */
bool png_write_rows(const std::string &path, uint32_t width, uint32_t height, unsigned channels,
                    uint8_t *const *rows, std::string *error);

#endif
