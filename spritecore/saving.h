/* Writing sprite files, and any other file a front-end writes, through the
 * one policy for putting a file in place (spritelib's output.h), with the
 * plain reasons users see.
 *
 * As in reading.h, reasons name the file by name ("Could not write 'x.c16':
 * No space left on device"), or, for a front-end that names the file its own
 * way and passes NULL, say the same about "the file" ("Could not write the
 * file: No space left on device"), or with REASON_CLAUSE (reasons.h) as a
 * clause ("could not write the file: No space left on device"). */
#ifndef SPRITECORE_SAVING_H
#define SPRITECORE_SAVING_H

#include <cstddef>
#include <string>

#include "sprite.h"

/* Computes the headers and writes the file (the sprite stays the caller's).
 * false with *reason set; the file as it was. */
bool sprite_save(C16Sprite *sprite, const char *path, const char *name, std::string *reason);
/* The same with reasons that name path. */
bool sprite_save(C16Sprite *sprite, const char *path, std::string *reason);

/* Writes size bytes as the whole file path; the same reasons. */
bool file_save(const char *path, const void *data, size_t size, const char *name,
               std::string *reason);
bool file_save(const char *path, const void *data, size_t size, std::string *reason);

/* The reason text for a file that could not be written, from errno's value;
 * name NULL for "the file". */
std::string write_failure(const char *name, int err);

#endif
