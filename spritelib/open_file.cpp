/*
 * Opens files and tells their type by UTF-8 name: on Windows the name is widened first, elsewhere
 * it goes unchanged to fopen and stat.
 */
#include "open_file.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#ifdef _WIN32
#include "wide.h"

FILE *c16_file_open(const char *fname, const char *mode)
{
    // Eight places hold up to six mode characters, the added b and the end mark.
    wchar_t wmode[8];
    size_t n = 0;
    bool binary = false;
    for (; mode[n] != '\0' && n < 6; n++) {
        wmode[n] = (wchar_t)(unsigned char)mode[n];
        binary = binary || mode[n] == 'b';
    }
    if (!binary)
        wmode[n++] = L'b';
    wmode[n] = L'\0';
    wchar_t *wname = c16_widen(fname);
    if (wname == NULL)
        return NULL;
    FILE *fp = _wfopen(wname, wmode);
    // Releasing the name may change errno, so the value left by _wfopen is carried across it.
    int err = errno;
    free(wname);
    errno = err;
    return fp;
}

/* The st_mode bits of fname's file type, or 0 when it cannot be asked. */
static int file_type(const char *fname)
{
    wchar_t *wname = c16_widen(fname);
    if (wname == NULL)
        return 0;
    struct _stat64 st;
    // The 0 matches neither type constant, so both tests answer no for a name that cannot be
    // asked.
    int type = _wstat64(wname, &st) == 0 ? (st.st_mode & _S_IFMT) : 0;
    free(wname);
    return type;
}

int c16_file_is_folder(const char *fname)
{
    return file_type(fname) == _S_IFDIR;
}

int c16_file_is_regular(const char *fname)
{
    return file_type(fname) == _S_IFREG;
}

#else

FILE *c16_file_open(const char *fname, const char *mode)
{
    return fopen(fname, mode);
}

int c16_file_is_folder(const char *fname)
{
    struct stat st;
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return stat(fname, &st) == 0 && S_ISDIR(st.st_mode);
}

int c16_file_is_regular(const char *fname)
{
    struct stat st;
    return stat(fname, &st) == 0 && S_ISREG(st.st_mode);
}

#endif
