/* Error state and log of the sprite library.
 *
 * Every operation stores its outcome in c16_ERR (C16_ERR_NONE on success) and
 * writes one line on stderr for every check that fails.  Callers that must
 * tell a failure from a legitimate 0 or NULL read c16_ERR right after the call.
 */
#ifndef SPRITELIB_GENERAL_H
#define SPRITELIB_GENERAL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The codes; no other value is ever stored in c16_ERR. */
enum {
    C16_ERR_NONE = 0,
    C16_ERR_GENERAL = 1,
    C16_ERR_MEMORY = 2, /* an allocation failed: the operation gave up, nothing is left half made */
    C16_ERR_NULL_ARG = 10,
    C16_ERR_EMPTY = 11,
    C16_ERR_RANGE = 12,
    C16_ERR_IO = 20,
    C16_ERR_BAD_FILE = 22,
    C16_ERR_BAD_CONTROL = 23
};

/* Why the most recent read (c16_sprite_new_from_file, _from_memory) failed:
 * what c16_ERR, which such a read hands up as C16_ERR_GENERAL, no longer
 * tells.  C16_CAUSE_NONE after a read that worked. */
typedef enum {
    C16_CAUSE_NONE = 0,
    C16_CAUSE_ARGUMENT = 1,  /* no file name, or no bytes */
    C16_CAUSE_OPEN = 2,      /* the file could not be opened (errno says why) */
    C16_CAUSE_FLAGS = 3,     /* the flags word is not one of the requested kind's */
    C16_CAUSE_TRUNCATED = 4, /* the file ends before its data is complete */
    C16_CAUSE_DAMAGED = 5,   /* a size, run or end word no valid file holds */
    C16_CAUSE_MEMORY = 6     /* not enough memory for what the file holds */
} C16Cause;

C16Cause c16_read_cause(void);

/* A short English text for a cause, as strerror gives one for errno
 * ("the file ends before its data is complete"); never NULL. */
const char *c16_cause_text(int cause);

/* Log levels, the first argument of c16_log. */
enum {
    C16_LOG_MESSAGE = 0,
    C16_LOG_WARNING = 1,
    C16_LOG_CRITICAL = 2,
    C16_LOG_ERROR = 3
};

/* Outcome of the most recent library operation; 0 at program start. */
extern int32_t c16_ERR;

/* Writes the level's prefix (none above C16_LOG_ERROR), the formatted text
 * and a line feed on stderr. */
void c16_log(unsigned int level, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

/* The text (without its level prefix) of the most recent WARNING, CRITICAL or
 * ERROR line c16_log wrote, or "" when there was none: front-ends show it as
 * the reason of a failure.  The buffer is overwritten by the next such line. */
const char *c16_last_message(void);

/* on: lines other than those after which the process ends (a broken
 * invariant) are no longer written, only kept for
 * c16_last_message; for front-ends that show reasons their own way (a
 * converter's one line per file, an image loader inside another program).
 * Off at program start. */
void c16_log_set_quiet(int on);

/* Releases resources described by kinds, one character per argument after
 * leading blanks: 'p' frees a heap block, 'f' closes a FILE *, anything
 * else takes no argument.  Leaves c16_ERR alone.
 * Nothing in the library or its front-ends calls it any more; it stays
 * because it is part of the documented interface, which callers outside
 * this tree may rely on, and dropping it would gain them nothing. */
void c16_clean_up(const char *kinds, ...);

#ifdef __cplusplus
}
#endif

#endif
