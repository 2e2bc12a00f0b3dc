/* Windows: the library's names are UTF-8, the system's wide-character calls
 * take UTF-16.  Only on Windows. */
#ifndef SPRITELIB_WIDE_H
#define SPRITELIB_WIDE_H

#ifdef _WIN32
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

/* fname as UTF-16 (malloc'd, the caller's), or NULL with errno EILSEQ when
 * it is not UTF-8. */
wchar_t *c16_widen(const char *fname);

/* name as UTF-8 (malloc'd, the caller's), or NULL with errno EILSEQ. */
char *c16_narrow(const wchar_t *name);

/* The errno that stands for a Windows error code. */
int c16_errno_from_windows(unsigned long error);

#ifdef __cplusplus
}
#endif

#endif
#endif
