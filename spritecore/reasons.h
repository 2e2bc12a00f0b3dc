/* How the core words a failure for a person.  A clause says what is wrong
 * with the file ("the file is empty"); a reason names the file it is about:
 * "Could not open 'walk.c16': the file is empty", or, for a front-end that
 * has no name to give, the clause alone as a sentence ("The file is empty").
 * Every other reason the core gives (limits, memory, a background's cut) is
 * a clause, which each front-end words once at its boundary: a sentence
 * for GIMP and the image loaders (text_capitalise, texts.h), a line after
 * the file's name for the converter. */
#ifndef SPRITECORE_REASONS_H
#define SPRITECORE_REASONS_H

#include <string>

/* Given as the name, asks for the clause alone ("the file is empty"), for a
 * front-end that puts the file's name before it itself ("sprite-tool:
 * walk.c16: the file is empty").  Told apart by its address. */
extern const char REASON_CLAUSE[];

/* The clause for a sprite without a frame of at least 1 x 1 pixels. */
extern const char NO_FRAME_TO_SHOW[];

/* printf into a std::string. */
std::string text_printf(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/* A clause about a file that cannot be opened, as a reason naming name (or
 * as a sentence when name is NULL, the clause itself for REASON_CLAUSE). */
std::string open_failure(const char *name, const std::string &clause);

/* The system's reason (errno) for a file that cannot be opened or read:
 * "Could not open 'x' for reading: No such file or directory". */
std::string open_failure_errno(const char *name, int err);

#endif
