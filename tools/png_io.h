/* PNG files in and out, through libspng. */
#ifndef SPRITE_TOOL_PNG_IO_H
#define SPRITE_TOOL_PNG_IO_H

#include <cstdint>
#include <string>

#include "spritecore/picture.h"

/* Any PNG as 8-bit RGBA: palette, grey and 16-bit images converted,
 * transparency chunks applied.  false with *reason set, a sentence about
 * "the file". */
bool png_read_rgba(const std::string &path, Picture *out, std::string *reason);

/* Writes height rows of width pixels (channels 3 or 4) as an 8-bit RGB or
 * RGBA PNG, through the core's file_save: the file appears complete or not at
 * all.  The same reasons. */
bool png_write_rows(const std::string &path, uint32_t width, uint32_t height, unsigned channels,
                    const uint8_t *const *rows, std::string *reason);

#endif
