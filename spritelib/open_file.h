/* Files by name for reading: names are UTF-8 on every system (on Windows
 * through the wide-character calls, so any letter works), and every file is
 * opened in binary mode. */
#ifndef SPRITELIB_OPEN_FILE_H
#define SPRITELIB_OPEN_FILE_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* fopen with a UTF-8 name; "b" is added where the system tells text from
 * binary.  NULL with errno set. */
FILE *c16_file_open(const char *fname, const char *mode);

/* 1 when fname names a folder, else 0. */
int c16_file_is_folder(const char *fname);

/* 1 when fname names a plain file (no folder, pipe or device), else 0. */
int c16_file_is_regular(const char *fname);

#ifdef __cplusplus
}
#endif

#endif
