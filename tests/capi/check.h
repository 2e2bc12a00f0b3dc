/* The harness of the C interface's tests: groups of cases, each case in a
 * fresh temporary folder of its own, checks that report "FAIL group.case:
 * what" and go on, and an exit status ctest reads (0 passed, 1 failed, 77
 * every case skipped). */
#ifndef CAPI_TESTS_CHECK_H
#define CAPI_TESTS_CHECK_H

#include <stddef.h>
#include <stdio.h>

#include "creatures-sprites.h"

/* Messages are checked as printf formats (MinGW's own printf, with %zu,
 * on Windows). */
#if defined(__MINGW_PRINTF_FORMAT)
#define CHECK_PRINTF(f, a) __attribute__((format(__MINGW_PRINTF_FORMAT, f, a)))
#elif defined(__GNUC__)
#define CHECK_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define CHECK_PRINTF(f, a)
#endif

typedef void (*test_fn)(void);

struct test_case {
    const char *name;
    test_fn run;
};

struct test_group {
    const char *name;
    const struct test_case *cases;
    size_t count;
};

#define GROUP(name, cases) {name, cases, sizeof cases / sizeof cases[0]}

/* Records a failure of the running case; the case goes on. */
void check_fail(const char *file, int line, const char *format, ...) CHECK_PRINTF(3, 4);

/* Marks the running case skipped with the reason; the case should return. */
void check_skip(const char *format, ...) CHECK_PRINTF(1, 2);

/* Whether the running case has failed so far. */
int check_failed(void);

/* The running case's own folder (removed with what it holds when the case
 * ends), and a path in it: name is UTF-8; the result is valid until the
 * next call, so copy it to keep two. */
const char *case_dir(void);
const char *case_path(const char *name);

#define CHECK(cond, ...)                                 \
    do {                                                 \
        if (!(cond))                                     \
            check_fail(__FILE__, __LINE__, __VA_ARGS__); \
    } while (0)

/* As CHECK, but the case stops: for what the rest of it needs. */
#define REQUIRE(cond, ...)                               \
    do {                                                 \
        if (!(cond)) {                                   \
            check_fail(__FILE__, __LINE__, __VA_ARGS__); \
            return;                                      \
        }                                                \
    } while (0)

/* A call's status against the one expected; on a mismatch the failure
 * names the call, both statuses and the call's reason.  Nonzero when it
 * matched. */
int check_status(const char *file, int line, const char *call, int expected, int got);
#define CHECK_STATUS(expected, call) check_status(__FILE__, __LINE__, #call, (expected), (call))
#define REQUIRE_STATUS(expected, call)                                     \
    do {                                                                   \
        if (!check_status(__FILE__, __LINE__, #call, (expected), (call)))  \
            return;                                                        \
    } while (0)
#define CHECK_OK(call) CHECK_STATUS(CS_OK, call)
#define REQUIRE_OK(call) REQUIRE_STATUS(CS_OK, call)

/* The calling thread's reason against text, word for word. */
int check_reason(const char *file, int line, const char *text);
#define CHECK_REASON(text) check_reason(__FILE__, __LINE__, (text))

/* The reason is a sentence: not empty, starting with a capital letter, one
 * line. */
int check_sentence(const char *file, int line, const char *what, const char *text);
#define CHECK_SENTENCE(text) check_sentence(__FILE__, __LINE__, #text, (text))

/* Two texts equal (NULL equals only NULL). */
int check_text(const char *file, int line, const char *what, const char *expected,
               const char *got);
#define CHECK_TEXT(expected, got) check_text(__FILE__, __LINE__, #got, (expected), (got))

#endif
