/* Opening sprite files for every front-end: one place that turns the
 * library's failures into the plain reasons users see.
 *
 * Reasons name the file as it was given ('walk.c16'); a front-end that has
 * no name to give (an image loader fed bytes) passes NULL and gets the same
 * reasons about "the file"; REASON_CLAUSE (reasons.h) gives the clauses
 * alone. */
#ifndef SPRITECORE_READING_H
#define SPRITECORE_READING_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "sprite.h"

/* Reads a sprite of the given kind, or of the file's own for
 * C16_FILE_INVALID (its content's, else its name's); name is what reasons
 * call the file (the path itself, usually), or NULL.  5-5-5 pixel words come back as the
 * 5-6-5 words of the same colours (and flags bit 0 set), so that everything
 * after sees and saves the true colours.  A BLK's grid and tiles are checked
 * here, so a background that opens can be shown band by band.  NULL with
 * *reason set; the caller frees the sprite with c16_sprite_free.  A failure
 * for want of memory, the library's or this code's own, leaves c16_ERR at
 * C16_ERR_MEMORY or c16_read_cause() at C16_CAUSE_MEMORY. */
C16Sprite *sprite_open(const char *path, C16FileType kind, const char *name,
                       std::string *reason);

/* The kind the content of the file at path says it is (identify.h), or
 * C16_FILE_INVALID, also for a file that cannot be read or is no plain
 * file. */
C16FileType sprite_content_kind(const char *path);

/* The same from bytes the caller holds (nothing past size is read); the
 * kind must be given. */
C16Sprite *sprite_open_memory(const void *data, size_t size, C16FileType kind,
                              const char *name, std::string *reason);

/* Width and height of the largest frame: the size of the picture that shows
 * every frame (0 x 0 for a sprite without frames). */
void sprite_extent(const C16Sprite *sprite, uint32_t *width, uint32_t *height);

/* sprite_extent for a front-end about to show the frames: false with
 * *reason set when there is nothing to show. */
bool sprite_frames_extent(const C16Sprite *sprite, uint32_t *width, uint32_t *height,
                          std::string *reason);

/* A background's size in pixels: tiles across and down times 128. */
void background_extent(const C16Sprite *sprite, uint32_t *width, uint32_t *height);

#endif
