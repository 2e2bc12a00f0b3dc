/* The library's check forms.  Private to spritelib: not part of its API.
 *
 * The log-line contract.  A failed check writes one line,
 *     file <source file>: line <n> (<function>): assertion '<condition>' failed!
 * and the tests, the fuzz targets and the front-ends that pass a reason on
 * match its source file name, its function name and its condition text;
 * only the line number is free to move.  Those three are part of what each
 * operation does, and much of the code's shape comes from keeping them:
 *  - a static helper whose own checks write lines keeps the c16_ prefix its
 *    lines have always shown (c16_sprite_read_headers_from_file); helpers
 *    that write no line of their own have no prefix;
 *  - the _func forms let a helper check on behalf of the operation its line
 *    names, the one the caller called;
 *  - the _text forms keep a condition text that is no longer the code's own
 *    spelling, mostly texts written against a getter the code has stopped
 *    calling ("index < c16_sprite_get_count(self)"); the texts are named in
 *    kept_texts.h, one table;
 *  - where an operation has always failed through a getter's check (a NULL
 *    run, a missing image), c16_fail_as writes that getter's line and code
 *    from the same table, without calling the getter;
 *  - wordings that read oddly are kept on purpose, among them "Could read
 *    from file without errors!" and "Image has height 0" without its "!" in
 *    the row conversions.
 * Change a file name, a function name or a condition text only together with
 * everything that matches it.
 *
 * Order is fixed: log first, then store the code, then return (or exit).
 * The condition text is the stringified expression, so write each condition
 * exactly as it must appear in the log line.
 */
#ifndef SPRITELIB_CHECK_H
#define SPRITELIB_CHECK_H

#include "general.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The source file's own name, without any directory: build paths must never
 * reach a message. */
const char *c16_source_name(const char *path);

/* Fatal check and unreachable branch: ERROR line, then exit status 1. */
#if defined(__GNUC__)
__attribute__((noreturn))
#endif
void c16_fail_fatal(const char *path, int line, const char *func, const char *cond);

#if defined(__GNUC__)
__attribute__((noreturn))
#endif
void c16_fail_unreachable(const char *path, int line, const char *func);

/* Stored by the reader as it gives up (and C16_CAUSE_NONE when it starts). */
void c16_set_read_cause(C16Cause cause);

/* A failed allocation: the ERROR line a fatal check writes, then
 * C16_ERR_MEMORY; the process goes on and the operation gives up. */
void c16_fail_memory(const char *path, int line, const char *func, const char *cond);

/* A step of the system that failed: the CRITICAL line of a precondition
 * check with the system's reason after it ("...failed: No space left on
 * device"); errno is kept for the caller. */
void c16_fail_system(const char *path, int line, const char *func, const char *cond, int err);

/* Precondition failure: CRITICAL line.  The caller stores the code. */
void c16_fail_check(const char *path, int line, const char *func, const char *cond);

#ifdef __cplusplus
}
#endif

/* Precondition check returning val. */
#define c16_return_val_if_fail(expr, code, val)                                   \
    do {                                                                          \
        if (!(expr)) {                                                            \
            c16_fail_check(__FILE__, __LINE__, __func__, #expr);                  \
            c16_ERR = (code);                                                     \
            return val;                                                           \
        }                                                                         \
    } while (0)

/* Precondition check of an operation that returns nothing.  Spelt out rather
 * than passed on to c16_return_val_if_fail: an argument handed through a
 * second macro is expanded first, and NULL would be logged as its expansion. */
#define c16_return_if_fail(expr, code)                                            \
    do {                                                                          \
        if (!(expr)) {                                                            \
            c16_fail_check(__FILE__, __LINE__, __func__, #expr);                  \
            c16_ERR = (code);                                                     \
            return;                                                               \
        }                                                                         \
    } while (0)

/* Same as c16_return_val_if_fail with a condition text given explicitly, for
 * the few conditions whose logged text is not the code's own spelling. */
#define c16_return_val_if_fail_text(expr, text, code, val)                        \
    do {                                                                          \
        if (!(expr)) {                                                            \
            c16_fail_check(__FILE__, __LINE__, __func__, text);                   \
            c16_ERR = (code);                                                     \
            return val;                                                           \
        }                                                                         \
    } while (0)

#define c16_return_if_fail_text(expr, text, code)                                 \
    do {                                                                          \
        if (!(expr)) {                                                            \
            c16_fail_check(__FILE__, __LINE__, __func__, text);                   \
            c16_ERR = (code);                                                     \
            return;                                                               \
        }                                                                         \
    } while (0)

/* Same as c16_return_val_if_fail from a helper that checks on behalf of the
 * operation func, which its line names. */
#define c16_return_val_if_fail_func(expr, code, val, func)                        \
    do {                                                                          \
        if (!(expr)) {                                                            \
            c16_fail_check(__FILE__, __LINE__, func, #expr);                      \
            c16_ERR = (code);                                                     \
            return val;                                                           \
        }                                                                         \
    } while (0)

/* Precondition check for operations that hold resources: logs and stores the
 * code like c16_return_val_if_fail, then jumps to the operation's cleanup
 * label instead of returning. */
#define c16_goto_if_fail(expr, code, label)                                       \
    do {                                                                          \
        if (!(expr)) {                                                            \
            c16_fail_check(__FILE__, __LINE__, __func__, #expr);                  \
            c16_ERR = (code);                                                     \
            goto label;                                                           \
        }                                                                         \
    } while (0)

#define c16_goto_if_fail_text(expr, text, code, label)                            \
    do {                                                                          \
        if (!(expr)) {                                                            \
            c16_fail_check(__FILE__, __LINE__, __func__, text);                   \
            c16_ERR = (code);                                                     \
            goto label;                                                           \
        }                                                                         \
    } while (0)

/* An allocation that came back NULL: the line of a fatal check, the code
 * C16_ERR_MEMORY, and the operation's failure value (or its cleanup label).
 * Whatever the operation built so far must be released by the caller of
 * the return, so these come before anything is adopted. */
#define c16_return_val_if_no_memory(expr, val)                                    \
    do {                                                                          \
        if (!(expr)) {                                                            \
            c16_fail_memory(__FILE__, __LINE__, __func__, #expr);                 \
            return val;                                                           \
        }                                                                         \
    } while (0)

#define c16_return_if_no_memory(expr)                                             \
    do {                                                                          \
        if (!(expr)) {                                                            \
            c16_fail_memory(__FILE__, __LINE__, __func__, #expr);                 \
            return;                                                               \
        }                                                                         \
    } while (0)

#define c16_goto_if_no_memory(expr, label)                                        \
    do {                                                                          \
        if (!(expr)) {                                                            \
            c16_fail_memory(__FILE__, __LINE__, __func__, #expr);                 \
            goto label;                                                           \
        }                                                                         \
    } while (0)

#define c16_return_val_if_no_memory_func(expr, val, func)                         \
    do {                                                                          \
        if (!(expr)) {                                                            \
            c16_fail_memory(__FILE__, __LINE__, func, #expr);                     \
            return val;                                                           \
        }                                                                         \
    } while (0)

/* Precondition check of a system step that sets errno on failure: its
 * line names the step and gives errno's text. */
#define c16_goto_if_fail_errno(expr, code, label)                                 \
    do {                                                                          \
        if (!(expr)) {                                                            \
            c16_fail_system(__FILE__, __LINE__, __func__, #expr, errno);          \
            c16_ERR = (code);                                                     \
            goto label;                                                           \
        }                                                                         \
    } while (0)

/* Fatal check: internal invariants only, never bad input or memory. */
#define c16_assert(expr)                                                          \
    do {                                                                          \
        if (!(expr))                                                              \
            c16_fail_fatal(__FILE__, __LINE__, __func__, #expr);                  \
    } while (0)

#define c16_assert_text(expr, text)                                               \
    do {                                                                          \
        if (!(expr))                                                              \
            c16_fail_fatal(__FILE__, __LINE__, __func__, text);                   \
    } while (0)

/* Same as c16_assert from a helper working for the operation func, which
 * its line names. */
#define c16_assert_func(expr, func)                                               \
    do {                                                                          \
        if (!(expr))                                                              \
            c16_fail_fatal(__FILE__, __LINE__, func, #expr);                      \
    } while (0)

#define c16_assert_not_reached() c16_fail_unreachable(__FILE__, __LINE__, __func__)

/* Warning: a plain text, no code stored, the work goes on. */
#define c16_warning(text) c16_log(C16_LOG_WARNING, "%s", text)

#endif
