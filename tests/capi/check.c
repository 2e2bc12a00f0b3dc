/*
 * Runs the chosen test groups case by case and turns the outcome into printed lines and an exit
 * status. main picks the groups, makes one temporary root folder and hands each case to run_case,
 * which sets the state below, runs the case and judges it by that state. The check functions
 * report through check_fail, which counts a failure but does not stop the case. All this state is
 * static and unlocked, so cases run one after another and checks belong on the thread that runs
 * them.
 */
#include "check.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "files.h"
#include "groups.h"

static const char *group_name, *case_name;
static int failures, skipped;
static char skip_reason[512];
static char root[2048], dir[2560], path[4096];

/* Flushed at once, so that the line is out even if the case crashes next. */
void check_fail(const char *file, int line, const char *format, ...)
{
    const char *base = strrchr(file, '/');
    base = base != NULL ? base + 1 : file;
    va_list ap;
    va_start(ap, format);
    printf("FAIL %s.%s: ", group_name, case_name);
    vprintf(format, ap);
    printf(" (%s:%d)\n", base, line);
    va_end(ap);
    fflush(stdout);
    failures++;
}

/* Just records the reason; the case must return by itself. The last reason given is the one
   printed, and a failure in the same case outweighs the skip. */
void check_skip(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vsnprintf(skip_reason, sizeof skip_reason, format, ap);
    va_end(ap);
    skipped = 1;
}

int check_failed(void)
{
    return failures > 0;
}

const char *case_dir(void)
{
    return dir;
}

/* The result lies in one static buffer that the next call overwrites, so two paths cannot be held
   at once. A path too long fails the case but still comes back, cut short. */
const char *case_path(const char *name)
{
    if (snprintf(path, sizeof path, "%s" PATH_SEP "%s", dir, name) >= (int)sizeof path)
        check_fail(__FILE__, __LINE__, "the path of '%s' is too long", name);
    return path;
}

/* The status is the index, so the names must stay in the order of the status values; a value
   outside the table gives "(no status)". */
static const char *status_name(int status)
{
    static const char *names[] = {"CS_OK", "CS_ERR_ARGUMENT", "CS_ERR_FILE", "CS_ERR_LIMIT",
                                  "CS_ERR_MEMORY", "CS_ERR_WRITE", "CS_ERR_EXISTS",
                                  "CS_ERR_INTERNAL"};
    return status >= 0 && status < (int)(sizeof names / sizeof names[0]) ? names[status]
                                                                          : "(no status)";
}

int check_status(const char *file, int line, const char *call, int expected, int got)
{
    if (got == expected)
        return 1;
    check_fail(file, line, "%s gave %d %s (\"%s\"), not %d %s", call, got, status_name(got),
               cs_reason(), expected, status_name(expected));
    return 0;
}

int check_reason(const char *file, int line, const char *text)
{
    const char *got = cs_reason();
    if (got != NULL && strcmp(got, text) == 0)
        return 1;
    check_fail(file, line, "the reason is \"%s\", not \"%s\"", got != NULL ? got : "(NULL)",
               text);
    return 0;
}

int check_sentence(const char *file, int line, const char *what, const char *text)
{
    if (text == NULL || text[0] == '\0') {
        check_fail(file, line, "%s is %s, not a sentence", what, text == NULL ? "NULL" : "\"\"");
        return 0;
    }
    /* The cast is needed because isupper is undefined for negative values, which a plain char can
       hold for bytes above 127. */
    if (!isupper((unsigned char)text[0]) || strchr(text, '\n') != NULL) {
        check_fail(file, line, "%s \"%s\" is not one line starting with a capital letter", what,
                   text);
        return 0;
    }
    return 1;
}

int check_text(const char *file, int line, const char *what, const char *expected,
               const char *got)
{
    if (expected == NULL && got == NULL)
        return 1;
    if (expected != NULL && got != NULL && strcmp(expected, got) == 0)
        return 1;
    /* Strings are printed in quotes and a null pointer bare, so NULL, "" and the text "NULL" can
       be told apart. */
    check_fail(file, line, "%s is %s%s%s, not %s%s%s", what, got ? "\"" : "", got ? got : "NULL",
               got ? "\"" : "", expected ? "\"" : "", expected ? expected : "NULL",
               expected ? "\"" : "");
    return 0;
}

/* Under the sanitizers stderr is left alone: their reports, written there
 * as the process ends, would go into the capture file unseen. */
#if defined(__SANITIZE_ADDRESS__)
#define CATCH_STDERR 0
#else
#define CATCH_STDERR 1
#endif

/* One case: its folder made, stderr caught (no function of the library may
 * write there), the folder removed afterwards, which on Windows also shows
 * a file the library left open.  1 passed, 0 failed, -1 skipped. */
static int run_case(const struct test_group *group, const struct test_case *c, unsigned serial)
{
    group_name = group->name;
    case_name = c->name;
    failures = 0;
    skipped = 0;
    if (snprintf(dir, sizeof dir, "%s" PATH_SEP "case-%u", root, serial) >= (int)sizeof dir ||
        !folder_make(dir)) {
        check_fail(__FILE__, __LINE__, "cannot make the folder %s", dir);
        return 0;
    }
    char err_path[2560];
    /* When catching is off or the path does not fit, the && stops before the capture begins and
       the case runs uncaught. */
    int caught = CATCH_STDERR &&
                 snprintf(err_path, sizeof err_path, "%s" PATH_SEP "stderr-%u.txt", root,
                          serial) < (int)sizeof err_path &&
                 stderr_capture_begin(err_path);
    c->run();
    char *err = caught ? stderr_capture_end() : NULL;
    /* Trailing white space is cut first, so output of nothing but line ends does not count as a
       failure. */
    for (size_t n = err != NULL ? strlen(err) : 0; n > 0 && isspace((unsigned char)err[n - 1]); n--)
        err[n - 1] = '\0';
    if (err != NULL && err[0] != '\0')
        check_fail(__FILE__, __LINE__, "the library wrote on stderr: %.300s", err);
    free(err);
    if (!tree_remove(dir))
        check_fail(__FILE__, __LINE__, "the case's folder %s could not be removed (a file left "
                   "open?)", dir);
    /* Failures are looked at before the skip, and after the folder's removal, which can add one. */
    if (failures > 0)
        return 0;
    if (skipped) {
        printf("SKIP %s.%s: %s\n", group->name, c->name, skip_reason);
        return -1;
    }
    printf("ok   %s.%s\n", group->name, c->name);
    return 1;
}

static const struct test_group *find_group(const char *name)
{
    for (size_t i = 0; i < test_group_count; i++)
        if (strcmp(test_groups[i]->name, name) == 0)
            return test_groups[i];
    return NULL;
}

int main(int argc, char **argv)
{
    setvbuf(stdout, NULL, _IOLBF, 0);
    if (argc == 2 && strcmp(argv[1], "--list") == 0) {
        for (size_t i = 0; i < test_group_count; i++)
            printf("%s\n", test_groups[i]->name);
        return 0;
    }
    const struct test_group *chosen[64];
    size_t n = 0;
    /* The names are checked before the temporary folder is made, so a wrong one leaves nothing to
       remove. A group named twice runs twice. */
    for (int a = 1; a < argc && n < 64; a++) {
        chosen[n] = find_group(argv[a]);
        if (chosen[n] == NULL) {
            printf("capi_tests: no group '%s' (--list names them)\n", argv[a]);
            return 2;
        }
        n++;
    }
    if (argc == 1)
        for (n = 0; n < test_group_count && n < 64; n++)
            chosen[n] = test_groups[n];
    if (!folder_make_temporary(root, sizeof root)) {
        printf("capi_tests: cannot make a temporary folder\n");
        return 1;
    }
    unsigned passed = 0, failed = 0, skips = 0, serial = 0;
    for (size_t g = 0; g < n; g++) {
        for (size_t i = 0; i < chosen[g]->count; i++) {
            /* serial runs on across groups, so no two cases share a folder name. */
            int r = run_case(chosen[g], &chosen[g]->cases[i], serial++);
            if (r > 0)
                passed++;
            else if (r < 0)
                skips++;
            else
                failed++;
        }
    }
    if (!tree_remove(root))
        printf("capi_tests: the temporary folder %s was not removed\n", root);
    printf("%u passed, %u failed, %u skipped\n", passed, failed, skips);
    if (failed > 0)
        return 1;
    /* 77 means that cases were skipped and none passed: 0 passed with 3 skipped gives 77, 1 passed
       with 3 skipped gives 0. */
    return passed == 0 && skips > 0 ? 77 : 0;
}
