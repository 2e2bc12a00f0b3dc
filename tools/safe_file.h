/* Whole files written so that a failure never leaves a partial file behind. */
#ifndef SPRITE_TOOL_SAFE_FILE_H
#define SPRITE_TOOL_SAFE_FILE_H

#include <cstddef>
#include <string>

/* Writes size bytes to a new temporary file beside path and renames it over
 * path once everything is on the disk; an existing file keeps its permission
 * bits.  On failure path is untouched and *error says why. */
bool safe_file_write(const std::string &path, const void *data, size_t size, std::string *error);

/* Removes the temporary file of a write that is still under way; for a
 * process that is about to end in the middle of one. */
void safe_file_abandon(void);

#endif
