/* Writing sprite files, and any other file a front-end writes, through the
 * one policy for putting a file in place (spritelib's output.h), with the
 * plain reasons users see.
 *
 * As in reading.h, reasons name the file by name ("Could not write 'x.c16':
 * No space left on device"), or, for a front-end that names the file its own
 * way and passes NULL, say the same about "the file" ("Could not write the
 * file: No space left on device"), or with REASON_CLAUSE (reasons.h) as a
 * clause ("could not write the file: No space left on device").  When a
 * failed write in place could not put the old bytes back either, the reason
 * says the file is damaged and where its old bytes are. */
#ifndef SPRITECORE_SAVING_H
#define SPRITECORE_SAVING_H

#include <cstddef>
#include <cstdio>
#include <string>

#include "sprite.h"

/* What a save does to a file of the same name. */
enum SaveTarget {
    SAVE_REPLACE, /* replaces it, keeping what it had (output.h) */
    SAVE_NEW      /* nothing: fails with "File exists", also when the name is
                     taken while the file is written */
};

/* Computes the headers and writes the file (the sprite stays the caller's).
 * false with *reason set; the file as it was. */
bool sprite_save(C16Sprite *sprite, const char *path, const char *name, SaveTarget target,
                 std::string *reason);
bool sprite_save(C16Sprite *sprite, const char *path, const char *name, std::string *reason);
/* The same with reasons that name path. */
bool sprite_save(C16Sprite *sprite, const char *path, std::string *reason);

/* Computes the headers and writes the file's bytes straight to fp (standard
 * output), flushed; reasons are clauses ("could not write <what>: ..."). */
bool sprite_save_to_stream(C16Sprite *sprite, FILE *fp, const char *what, std::string *reason);

/* Writes size bytes as the whole file path; the same reasons. */
bool file_save(const char *path, const void *data, size_t size, const char *name,
               SaveTarget target, std::string *reason);
bool file_save(const char *path, const void *data, size_t size, const char *name,
               std::string *reason);
bool file_save(const char *path, const void *data, size_t size, std::string *reason);

/* The reason text for a file that could not be written, from errno's value;
 * name NULL for "the file". */
std::string write_failure(const char *name, int err);

#endif
