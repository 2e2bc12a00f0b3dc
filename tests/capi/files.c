/*
 * Supplies the tests with growing byte buffers, whole-file reads and writes, folder listing and
 * removal, and the capture of stderr. The Windows and POSIX halves define the same folder
 * functions and the OPEN_READ and OPEN_WRITE macros, on which the shared file code after them
 * rests. Memory is obtained through grow, which ends the process on failure, so callers do not
 * test for NULL. The capture keeps its state in two static variables, so only one can run at a
 * time, and its begin must come before its end.
 */
#if !defined(_WIN32)
/* Has to precede the first system header, files.h's own included; otherwise strict compiler modes
   may leave lstat, mkdtemp and fileno undeclared. */
#define _POSIX_C_SOURCE 200809L
#endif

#include "files.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

/* A NULL p makes a new block. Size 0 is raised to 1 because realloc may return NULL for it, which
   would look like exhausted memory. The message goes to stdout since stderr may be redirected into
   a capture file. */
static void *grow(void *p, size_t size)
{
    void *q = realloc(p, size > 0 ? size : 1);
    if (q == NULL) {
        fputs("capi tests: out of memory\n", stdout);
        exit(1);
    }
    return q;
}

/* Capacity starts at 256 and doubles until the data fits: 250 bytes held plus 300 new need 550, so
   256 becomes 1024. A zeroed bytes is a valid empty buffer. data must not point into b itself, as
   growing can move the block. */
void bytes_put(bytes *b, const void *data, size_t size)
{
    if (b->size + size > b->cap) {
        size_t cap = b->cap > 0 ? b->cap : 256;
        while (cap < b->size + size)
            cap *= 2;
        b->data = (uint8_t *)grow(b->data, cap);
        b->cap = cap;
    }
    if (size > 0)
        memcpy(b->data + b->size, data, size);
    b->size += size;
}

void bytes_u16(bytes *b, uint16_t v)
{
    uint8_t le[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
    bytes_put(b, le, sizeof le);
}

/* Low half first, each half low byte first: 0x12345678 is stored as 78 56 34 12 whatever the
   host's byte order. */
void bytes_u32(bytes *b, uint32_t v)
{
    bytes_u16(b, (uint16_t)v);
    bytes_u16(b, (uint16_t)(v >> 16));
}

/* Leaves an empty buffer that can be filled again or freed twice. */
void bytes_free(bytes *b)
{
    free(b->data);
    b->data = NULL;
    b->size = b->cap = 0;
}

int bytes_equal(const bytes *a, const bytes *b)
{
    return a->size == b->size && (a->size == 0 || memcmp(a->data, b->data, a->size) == 0);
}

static int compare_names(const void *a, const void *b)
{
    return strcmp(*(char *const *)a, *(char *const *)b);
}

/* Makes room for the new name and the closing NULL, hence count + 2. The array may move, so the
   caller must go on with the returned pointer. The name is copied. */
static char **names_add(char **names, size_t *count, const char *name)
{
    names = (char **)grow(names, (*count + 2) * sizeof *names);
    size_t n = strlen(name);
    names[*count] = (char *)grow(NULL, n + 1);
    memcpy(names[*count], name, n + 1);
    names[++*count] = NULL;
    return names;
}

void names_free(char **names)
{
    for (size_t i = 0; names != NULL && names[i] != NULL; i++)
        free(names[i]);
    free(names);
}

/* Names a and b give " 'a' 'b'". The buffer is static: the next call overwrites it, and it must
   not be freed. */
const char *names_text(char **names)
{
    static char text[2048];
    size_t at = 0;
    text[0] = '\0';
    /* snprintf returns the length it wanted, so a name that was cut pushes at past the end; this
       test then stops the loop before sizeof text - at could wrap. */
    for (size_t i = 0; names != NULL && names[i] != NULL && at + 4 < sizeof text; i++)
        at += (size_t)snprintf(text + at, sizeof text - at, " '%s'", names[i]);
    if (names == NULL || names[0] == NULL)
        snprintf(text, sizeof text, " (nothing)");
    return text;
}

#if defined(_WIN32)

/* UTF-8 to UTF-16 and back: a malloc block, NULL for text that is not
 * UTF-8. */
static wchar_t *wide(const char *utf8)
{
    /* The -1 makes the count include the closing NUL. Text that is not UTF-8 gives 0 here. */
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, NULL, 0);
    if (n <= 0)
        return NULL;
    wchar_t *w = (wchar_t *)grow(NULL, (size_t)n * sizeof *w);
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, w, n);
    return w;
}

/* Returns a block the caller frees, holding "" when the conversion fails. */
static char *narrow(const wchar_t *w)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, NULL, 0, NULL, NULL);
    char *s = (char *)grow(NULL, n > 0 ? (size_t)n : 1);
    if (n <= 0 || WideCharToMultiByte(CP_UTF8, 0, w, -1, s, n, NULL, NULL) <= 0)
        s[0] = '\0';
    return s;
}

static FILE *open_utf8(const char *path, const wchar_t *mode)
{
    wchar_t *w = wide(path);
    FILE *fp = w != NULL ? _wfopen(w, mode) : NULL;
    free(w);
    return fp;
}

int folder_make(const char *path)
{
    wchar_t *w = wide(path);
    int ok = w != NULL && CreateDirectoryW(w, NULL);
    free(w);
    return ok;
}

int folder_make_temporary(char *out, size_t size)
{
    wchar_t base[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, base);
    if (n == 0 || n > MAX_PATH)
        return 0;
    char *root = narrow(base);
    size_t len = strlen(root);
    if (len > 0 && (root[len - 1] == '\\' || root[len - 1] == '/'))
        root[len - 1] = '\0';
    static unsigned serial;
    int ok = 0;
    /* Making a folder fails when the name is taken, for example by a leftover of an earlier
       process with the same id, so the next serial is tried. */
    for (unsigned tries = 0; tries < 1000 && !ok; tries++) {
        snprintf(out, size, "%s\\capi-%lu-%u", root, (unsigned long)GetCurrentProcessId(),
                 serial++);
        ok = folder_make(out);
    }
    free(root);
    return ok;
}

int tree_remove(const char *path)
{
    wchar_t *w = wide(path);
    if (w == NULL)
        return 0;
    DWORD attributes = GetFileAttributesW(w);
    int ok = 1;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        size_t count = 0;
        char **names = folder_names(path, &count);
        for (size_t i = 0; i < count; i++) {
            size_t n = strlen(path) + strlen(names[i]) + 2;
            char *child = (char *)grow(NULL, n);
            snprintf(child, n, "%s\\%s", path, names[i]);
            /* The recursive call stands before ok so that one failure does not stop the other
               children from being removed. */
            ok = tree_remove(child) && ok;
            free(child);
        }
        names_free(names);
        ok = RemoveDirectoryW(w) && ok;
    } else if (attributes != INVALID_FILE_ATTRIBUTES) {
        /* A read-only file cannot be deleted until that attribute is cleared. */
        SetFileAttributesW(w, FILE_ATTRIBUTE_NORMAL);
        ok = DeleteFileW(w) != 0;
    }
    free(w);
    return ok;
}

int file_exists(const char *path)
{
    wchar_t *w = wide(path);
    int ok = w != NULL && GetFileAttributesW(w) != INVALID_FILE_ATTRIBUTES;
    free(w);
    return ok;
}

char **folder_names(const char *path, size_t *count)
{
    size_t n = strlen(path) + 3;
    char *pattern = (char *)grow(NULL, n);
    snprintf(pattern, n, "%s\\*", path);
    wchar_t *w = wide(pattern);
    free(pattern);
    *count = 0;
    if (w == NULL)
        return NULL;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(w, &found);
    free(w);
    if (h == INVALID_HANDLE_VALUE)
        return NULL;
    char **names = (char **)grow(NULL, sizeof *names);
    /* An empty folder thus gives a list with no names, distinct from the NULL of an unreadable
       one. */
    names[0] = NULL;
    do {
        if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0)
            continue;
        char *name = narrow(found.cFileName);
        names = names_add(names, count, name);
        free(name);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    qsort(names, *count, sizeof *names, compare_names);
    return names;
}

#define OPEN_READ(path) open_utf8(path, L"rb")
#define OPEN_WRITE(path) open_utf8(path, L"wb")

#else

int folder_make(const char *path)
{
    return mkdir(path, 0700) == 0;
}

int folder_make_temporary(char *out, size_t size)
{
    const char *root = getenv("TMPDIR");
    if (root == NULL || root[0] == '\0')
        root = "/tmp";
    /* A cut path would damage the template whose X's mkdtemp replaces in place, so it is refused.
       A negative result, cast to size_t, is refused as well. */
    if ((size_t)snprintf(out, size, "%s/capi-XXXXXX", root) >= size)
        return 0;
    return mkdtemp(out) != NULL;
}

int tree_remove(const char *path)
{
    struct stat st;
    /* lstat does not follow links, so a symbolic link is itself unlinked and its target left
       alone. A path that cannot be examined counts as gone. */
    if (lstat(path, &st) != 0)
        return 1;
    if (!S_ISDIR(st.st_mode))
        return unlink(path) == 0;
    int ok = 1;
    size_t count = 0;
    char **names = folder_names(path, &count);
    for (size_t i = 0; i < count; i++) {
        size_t n = strlen(path) + strlen(names[i]) + 2;
        char *child = (char *)grow(NULL, n);
        snprintf(child, n, "%s/%s", path, names[i]);
        ok = tree_remove(child) && ok;
        free(child);
    }
    names_free(names);
    /* rmdir comes first in the expression, so it is tried even after a child failed. */
    return rmdir(path) == 0 && ok;
}

int file_exists(const char *path)
{
    struct stat st;
    /* True for folders too, and for a link whose target is missing. */
    return lstat(path, &st) == 0;
}

char **folder_names(const char *path, size_t *count)
{
    *count = 0;
    DIR *dir = opendir(path);
    if (dir == NULL)
        return NULL;
    char **names = (char **)grow(NULL, sizeof *names);
    names[0] = NULL;
    struct dirent *entry;
    while ((entry = readdir(dir)) != NULL) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        names = names_add(names, count, entry->d_name);
    }
    closedir(dir);
    qsort(names, *count, sizeof *names, compare_names);
    return names;
}

#define OPEN_READ(path) fopen(path, "rb")
#define OPEN_WRITE(path) fopen(path, "wb")

#endif

int file_write(const char *path, const void *data, size_t size)
{
    FILE *fp = OPEN_WRITE(path);
    if (fp == NULL)
        return 0;
    /* An empty file has nothing to pass: fwrite is not given a NULL. */
    int ok = size == 0 || fwrite(data, 1, size, fp) == size;
    /* Buffered data may fail to reach the disk only at fclose, so its result counts; it also runs
       when fwrite fell short. */
    return fclose(fp) == 0 && ok;
}

int file_read(const char *path, bytes *out)
{
    /* Keeps the storage for reuse, so *out must have been initialised before the call. */
    out->size = 0;
    FILE *fp = OPEN_READ(path);
    if (fp == NULL)
        return 0;
    uint8_t chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, fp)) > 0)
        bytes_put(out, chunk, got);
    int ok = !ferror(fp);
    fclose(fp);
    return ok;
}

/* ---- stderr ---- */

static int saved_stderr = -1;
static char capture_path[4096];

#if defined(_WIN32)
#define DUP _dup
#define DUP2 _dup2
#define CLOSE _close
#else
#define DUP dup
#define DUP2 dup2
#define CLOSE close
#endif

int stderr_capture_begin(const char *path)
{
    fflush(stderr);
    FILE *fp = OPEN_WRITE(path);
    if (fp == NULL)
        return 0;
    /* Copied because the caller's path, such as one from case_path, may not last until the end of
       the capture. */
    snprintf(capture_path, sizeof capture_path, "%s", path);
    /* Works on descriptor 2 rather than the stdio stream, so output that bypasses stdio is caught
       too. Descriptor 2 holds its own duplicate of the file, which lets fp be closed here. */
    saved_stderr = DUP(2);
    int ok = saved_stderr >= 0 && DUP2(fileno(fp), 2) >= 0;
    fclose(fp);
    return ok;
}

char *stderr_capture_end(void)
{
    /* Must happen while descriptor 2 still leads to the file, or buffered text would come out on
       the real stderr. */
    fflush(stderr);
    if (saved_stderr >= 0) {
        DUP2(saved_stderr, 2);
        CLOSE(saved_stderr);
        saved_stderr = -1;
    }
    bytes got = {0};
    file_read(capture_path, &got);
    char *text = (char *)grow(NULL, got.size + 1);
    if (got.size > 0)
        memcpy(text, got.data, got.size);
    text[got.size] = '\0';
    bytes_free(&got);
    return text;
}
