/*
 * Converts names between UTF-8 and the UTF-16 of the Windows calls, and maps Windows error codes
 * to errno values. Each conversion measures, allocates, then converts, and returns a malloc'd
 * string the caller frees, or NULL with errno set.
 */
#include "wide.h"

#include <errno.h>
#include <stdlib.h>
#include <windows.h>

#include "check.h"

wchar_t *c16_widen(const char *fname)
{
    // Length -1 counts the terminator too: "ab" gives 3, and an empty name 1, so 0 can only mean
    // failure.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, fname, -1, NULL, 0);
    if (n <= 0) {
        errno = EILSEQ;
        return NULL;
    }
    wchar_t *w = (wchar_t *)malloc((size_t)n * sizeof *w);
    if (w == NULL) {
        c16_fail_memory(__FILE__, __LINE__, __func__, "w != NULL");
        errno = ENOMEM;
        return NULL;
    }
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, fname, -1, w, n);
    return w;
}

char *c16_narrow(const wchar_t *name)
{
    // n is in bytes, as one UTF-16 unit may need three. WC_ERR_INVALID_CHARS makes an unpaired
    // surrogate fail instead of quietly naming another file.
    int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name, -1, NULL, 0, NULL, NULL);
    if (n <= 0) {
        errno = EILSEQ;
        return NULL;
    }
    char *s = (char *)malloc((size_t)n);
    if (s == NULL) {
        c16_fail_memory(__FILE__, __LINE__, __func__, "s != NULL");
        errno = ENOMEM;
        return NULL;
    }
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name, -1, s, n, NULL, NULL);
    return s;
}

// Takes the code as an argument, so that a caller can save it before further calls overwrite
// GetLastError's.
int c16_errno_from_windows(unsigned long error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
        return EINVAL;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_OPERATION_ABORTED:
        return EINTR;
    // Never 0, so an unlisted code still reads as a failure.
    default:
        return EIO;
    }
}
