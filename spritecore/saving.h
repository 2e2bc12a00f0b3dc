/* Writing sprite files, and any other file a front-end writes, through the
 * one policy for putting a file in place (spritelib's output.h), with the
 * plain reasons users see. */
#ifndef SPRITECORE_SAVING_H
#define SPRITECORE_SAVING_H

#include <cstddef>
#include <string>

#include "sprite.h"

/* Computes the headers and writes the file (the sprite stays the caller's).
 * false with *reason set: "Could not write 'x.c16': No space left on
 * device" and the like; the file as it was. */
bool sprite_save(C16Sprite *sprite, const char *path, std::string *reason);

/* Writes size bytes as the whole file path; the same reasons. */
bool file_save(const char *path, const void *data, size_t size, std::string *reason);

/* The reason text for a file that could not be written, from errno's value. */
std::string write_failure(const char *path, int err);

#endif
