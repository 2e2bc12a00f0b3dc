/* Sprites to pictures and back, along the same library path the GIMP
 * plug-ins take, so that a file made here is byte for byte the file the
 * plug-ins save for the same pixels. */
#ifndef SPRITE_TOOL_FRAMES_H
#define SPRITE_TOOL_FRAMES_H

#include <string>
#include <vector>

#include "png_io.h"
#include "sprite.h"

/* The kind a file name's extension names (.c16, .s16, .blk, any case), or
 * C16_FILE_INVALID. */
C16FileType kind_from_name(const std::string &path);
const char *kind_label(C16FileType kind);

/* Reads a sprite of the given kind.  to_565: turn 5-5-5 pixel words into
 * 5-6-5 ones, so the colours shown are the file's true colours.  NULL with
 * *error set. */
C16Sprite *sprite_read(const std::string &path, C16FileType kind, bool to_565,
                       std::string *error);

/* A frame as RGBA (transparent pixels 0, 0, 0, 0), a background as RGB. */
bool frame_rows(C16Image *frame, uint8_t ***rows, std::string *error);
bool background_rows(C16Sprite *sprite, uint8_t ***rows, std::string *error);
/* Releases n rows and their array. */
void rows_free(uint8_t **rows, uint32_t n);

/* A frame from RGBA pixels, with the sprite savers' rule: alpha 0 becomes
 * black, and black enough to have the 5-6-5 word 0 means transparent; any
 * other alpha counts as opaque.  NULL with *error set. */
C16Image *frame_from_rgba(const Picture &rgba, std::string *error);
/* The same from height separate rows of width RGBA pixels. */
C16Image *frame_from_rgba_rows(const uint8_t *const *rgba, uint32_t width, uint32_t height,
                               std::string *error);

/* Writes the frames (adopted, released in every case) as a C16 (flags 3) or
 * S16 (flags 1) file. */
bool frames_write(const std::string &path, C16FileType kind, std::vector<C16Image *> *frames,
                  std::string *error);

/* Cuts an RGBA picture into 128 x 128 tiles, padded with black on the right
 * and at the bottom, column by column, and writes a BLK file (flags 1).  Alpha
 * 0 is black, as in the frames. */
bool background_write(const std::string &path, const Picture &rgba, std::string *error);

#endif
