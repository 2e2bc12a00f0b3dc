/* Files and folders for the tests, by UTF-8 names on every system (the
 * wide-character calls on Windows, so a name the library mangled would not
 * be found under the right one), and a growing byte buffer. */
#ifndef CAPI_TESTS_FILES_H
#define CAPI_TESTS_FILES_H

#include <stddef.h>
#include <stdint.h>

typedef struct bytes {
    uint8_t *data;
    size_t size, cap;
} bytes;

void bytes_put(bytes *b, const void *data, size_t size);
void bytes_u16(bytes *b, uint16_t v); /* little-endian, as every field of the files */
void bytes_u32(bytes *b, uint32_t v);
void bytes_free(bytes *b);
/* Equal sizes and contents. */
int bytes_equal(const bytes *a, const bytes *b);

/* The folder separator of the system, for paths as its programs give them. */
#if defined(_WIN32)
#define PATH_SEP "\\"
#else
#define PATH_SEP "/"
#endif

/* A fresh folder under the system's temporary folder (TMPDIR, else /tmp;
 * on Windows the user's temporary folder); its path into out.  0 on
 * failure. */
int folder_make_temporary(char *out, size_t size);
int folder_make(const char *path);
/* The folder and everything in it; 0 when something is left. */
int tree_remove(const char *path);

/* The whole file; 0 when it cannot be written. */
int file_write(const char *path, const void *data, size_t size);
/* The whole file into *out (empty when missing); 0 when it cannot be read. */
int file_read(const char *path, bytes *out);
int file_exists(const char *path);

/* Names in a folder, "." and ".." left out, sorted, as UTF-8; NULL-ended,
 * released with names_free.  NULL when the folder cannot be read. */
char **folder_names(const char *path, size_t *count);
void names_free(char **names);
/* The names one per line after a colon, for a failure message. */
const char *names_text(char **names);

/* Everything the process writes on stderr from begin to end goes to the
 * file at path instead; end returns it (a malloc text, "" when nothing
 * came). */
int stderr_capture_begin(const char *path);
char *stderr_capture_end(void);

#endif
