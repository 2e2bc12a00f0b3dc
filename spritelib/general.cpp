/*
 * Holds the library's error code, last failure text and read cause as process-wide state, and
 * turns failed checks into log lines. The c16_fail_ functions build a line and hand it to c16_log
 * or log_always; both end in log_line, which alone stores and prints text. Depending on the kind
 * of failure, control then returns with c16_ERR set, returns with it untouched, or leaves through
 * exit.
 */
#include "general.h"
#include "check.h"
#include "kept_texts.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int32_t c16_ERR = 0;

static char last_message[512];
static C16Cause read_cause;
static int quiet;

static const char *const log_prefixes[] = {
    "** MESSAGE ** ",
    "** WARNING ** ",
    "** CRITICAL ** ",
    "** ERROR ** ",
};

static void log_line(unsigned int level, bool always, const char *format, va_list ap)
{
    // Plain messages and levels above C16_LOG_ERROR skip this, so a notice cannot displace the
    // reason of an earlier failure.
    if (level >= C16_LOG_WARNING && level <= C16_LOG_ERROR) {
        va_list copy;
        // Formatting uses up a va_list, so the buffer gets a copy and ap stays fresh for vfprintf
        // below. Text beyond 511 bytes is cut in the buffer only.
        va_copy(copy, ap);
        vsnprintf(last_message, sizeof last_message, format, copy);
        va_end(copy);
    }
    if (!quiet || always) {
        // level is unsigned, so this one bound keeps the index inside the four prefixes.
        if (level <= C16_LOG_ERROR)
            fputs(log_prefixes[level], stderr);
        vfprintf(stderr, format, ap);
        fputc('\n', stderr);
    }
}

static void log_always(unsigned int level, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    log_line(level, true, format, ap);
    va_end(ap);
}

void c16_log(unsigned int level, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    /* A line after which the process ends is written even when quiet; the
     * library's own such lines go through log_always. */
    log_line(level, false, format, ap);
    va_end(ap);
}

void c16_log_set_quiet(int on)
{
    quiet = on;
}

const char *c16_last_message(void)
{
    return last_message;
}

void c16_clean_up(const char *kinds, ...)
{
    if (kinds == NULL)
        return;
    va_list ap;
    va_start(ap, kinds);
    while (*kinds == ' ')
        kinds++;
    for (; *kinds != '\0'; kinds++) {
        if (*kinds == 'p')
            free(va_arg(ap, void *));
        else if (*kinds == 'f')
            fclose(va_arg(ap, FILE *));
    }
    va_end(ap);
}

const char *c16_source_name(const char *path)
{
    const char *name = path;
    // Each separator moves name past it, so "a/b\c.cpp" yields "c.cpp" and a bare name comes back
    // whole. The result points into path and lives as long as it does.
    for (const char *p = path; *p != '\0'; p++)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

void c16_fail_check(const char *path, int line, const char *func, const char *cond)
{
    c16_log(C16_LOG_CRITICAL, "file %s: line %d (%s): assertion '%s' failed!",
            c16_source_name(path), line, func, cond);
}

void c16_fail_system(const char *path, int line, const char *func, const char *cond, int err)
{
    c16_log(C16_LOG_CRITICAL, "file %s: line %d (%s): assertion '%s' failed: %s",
            c16_source_name(path), line, func, cond, err != 0 ? strerror(err) : "unknown error");
    // strerror and the writes to stderr may change errno, so it is put back last.
    errno = err;
}

void c16_fail_kept(const KeptLine *kept, int line)
{
    c16_log(C16_LOG_CRITICAL, "file %s: line %d (%s): assertion '%s' failed!", kept->file, line,
            kept->func, kept->cond);
    c16_ERR = kept->code;
}

void c16_fail_memory(const char *path, int line, const char *func, const char *cond)
{
    // Logged at ERROR level like the fatal checks, yet this one returns, so the caller must still
    // unwind.
    c16_log(C16_LOG_ERROR, "file %s: line %d (%s): assertion '%s' failed!",
            c16_source_name(path), line, func, cond);
    c16_ERR = C16_ERR_MEMORY;
}

void c16_fail_fatal(const char *path, int line, const char *func, const char *cond)
{
    // Quiet mode must not hide this line: after exit nobody can ask for c16_last_message.
    log_always(C16_LOG_ERROR, "file %s: line %d (%s): assertion '%s' failed!",
            c16_source_name(path), line, func, cond);
    exit(1);
}

void c16_fail_unreachable(const char *path, int line, const char *func)
{
    log_always(C16_LOG_ERROR, "file %s: line %d (%s): This point should never be reached!",
            c16_source_name(path), line, func);
    exit(1);
}

C16Cause c16_read_cause(void)
{
    return read_cause;
}

void c16_set_read_cause(C16Cause cause)
{
    read_cause = cause;
}

const char *c16_cause_text(int cause)
{
    // Indexed by C16Cause, so the order must follow the enum and a new cause needs its text at the
    // same position.
    static const char *const texts[] = {
        "no error",
        "no file name or no bytes were given",
        "the file could not be opened",
        "the flags word is not one of the requested kind",
        "the file ends before its data is complete",
        "the file holds a size, a run or an end word that no valid file holds",
        "not enough memory for what the file holds",
    };
    // Seven texts give valid causes 0 to 6; 7 or -1 falls back here.
    if (cause < 0 || (size_t)cause >= sizeof texts / sizeof texts[0])
        return "unknown cause";
    return texts[cause];
}
