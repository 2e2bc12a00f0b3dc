/* The outputs on Windows.  A file is written to a temporary file beside the
 * target (the same name rule as elsewhere: "." + name + "." + six letters),
 * flushed to the disk once complete, and put in place by ReplaceFileW when
 * it replaces a file (which keeps the old file's attributes, security and
 * creation time), else by MoveFileExW with MOVEFILE_WRITE_THROUGH.  Until
 * it is complete, the temporary file is marked for deletion, so that even a
 * process that is killed leaves none behind.  A device (NUL, CON, a pipe)
 * is written directly.  Ctrl-C, Ctrl-Break and the console closing run the
 * console handler of platform_catch_signals, which removes every open
 * output's temporary file before the program's own handlers, or the
 * default one, take their course. */
#include "platform.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

#include <mutex>

#include "check.h"
#include "wide.h"

/* NTFS and FAT take names of up to 255 UTF-16 units. */
enum { NAME_UNITS = 255 };

struct PlatformOutput {
    PlatformOutput *next;
    bool direct;      /* a device: written as it is */
    bool exists;      /* a file is replaced */
    bool create;      /* the target must be new, at the open and the commit */
    bool interrupted; /* the console handler has undone it */
    bool kept;        /* the temporary file is no longer marked for deletion */
    DWORD attributes; /* the replaced file's, for the new one */
    HANDLE handle;    /* the temporary file, beside the stream's own handle */
    wchar_t *target;
    wchar_t *temp;
};

/* Open outputs, for the console handler, which runs on a thread of its
 * own: every change to the list or to an output's temporary file happens
 * under the lock, so the handler finds each output either undone or
 * committed. */
static std::mutex outputs_lock;
static PlatformOutput *outputs;

static int fail_windows(void)
{
    errno = c16_errno_from_windows(GetLastError());
    return -1;
}

static wchar_t *wcs_join(const wchar_t *a, size_t alen, const wchar_t *b)
{
    size_t blen = wcslen(b);
    wchar_t *s = (wchar_t *)malloc((alen + blen + 1) * sizeof *s);
    if (s == NULL) {
        c16_fail_memory(__FILE__, __LINE__, __func__, "s != NULL");
        errno = ENOMEM;
        return NULL;
    }
    memcpy(s, a, alen * sizeof *s);
    memcpy(s + alen, b, (blen + 1) * sizeof *s);
    return s;
}

/* The file a symbolic link or junction leads to, so that saving through a
 * link replaces what it names and keeps the link; the name itself when it is
 * none or cannot be followed.  NULL (name released, errno ENOMEM) when the
 * memory for the path is not there. */
static wchar_t *final_name(wchar_t *name, DWORD attributes)
{
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return name;
    HANDLE h = CreateFileW(name, FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return name;
    wchar_t small[MAX_PATH];
    DWORD n = GetFinalPathNameByHandleW(h, small, MAX_PATH, FILE_NAME_NORMALIZED);
    wchar_t *path = NULL;
    if (n > 0 && n < MAX_PATH) {
        path = wcs_join(small, n, L"");
        if (path == NULL) {
            CloseHandle(h);
            free(name);
            return NULL;
        }
    } else if (n >= MAX_PATH) {
        path = (wchar_t *)malloc((n + 1) * sizeof *path);
        if (path == NULL) {
            c16_fail_memory(__FILE__, __LINE__, __func__, "path != NULL");
            CloseHandle(h);
            free(name);
            errno = ENOMEM;
            return NULL;
        }
        if (GetFinalPathNameByHandleW(h, path, n + 1, FILE_NAME_NORMALIZED) == 0 ||
            GetFinalPathNameByHandleW(h, path, n + 1, FILE_NAME_NORMALIZED) > n) {
            free(path);
            path = NULL;
        }
    }
    CloseHandle(h);
    if (path == NULL)
        return name;
    free(name);
    return path;
}

/* Where the name part of path starts: after its last separator, or after
 * a drive's colon. */
static size_t name_start(const wchar_t *path)
{
    size_t at = 0;
    for (size_t i = 0; path[i] != L'\0'; i++)
        if (path[i] == L'\\' || path[i] == L'/' || (i == 1 && path[i] == L':'))
            at = i + 1;
    return at;
}

static void random_letters(wchar_t *out)
{
    static const wchar_t letters[] =
        L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static uint64_t state;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    state ^= (uint64_t)now.QuadPart * 0x9E3779B97F4A7C15ull ^
             (uint64_t)GetCurrentProcessId() << 32;
    for (int i = 0; i < 6; i++) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        out[i] = letters[state % (sizeof letters / sizeof letters[0] - 1)];
    }
    out[6] = L'\0';
}

/* A new temporary file beside the target, marked for deletion: its handle,
 * and its name in self->temp; INVALID_HANDLE_VALUE with errno set. */
static HANDLE create_temp(PlatformOutput *self)
{
    size_t dir = name_start(self->target);
    const wchar_t *base = self->target + dir;
    size_t len = wcslen(base);
    if (len > NAME_UNITS - 8) {
        len = NAME_UNITS - 8;
        if (base[len] >= 0xDC00 && base[len] <= 0xDFFF)
            len--;
    }
    size_t total = dir + 1 + len + 1 + 6;
    wchar_t *temp = (wchar_t *)malloc((total + 1) * sizeof *temp);
    if (temp == NULL) {
        c16_fail_memory(__FILE__, __LINE__, __func__, "temp != NULL");
        errno = ENOMEM;
        return INVALID_HANDLE_VALUE;
    }
    memcpy(temp, self->target, dir * sizeof *temp);
    temp[dir] = L'.';
    memcpy(temp + dir + 1, base, len * sizeof *temp);
    temp[dir + 1 + len] = L'.';
    for (int tries = 0; tries < 100; tries++) {
        random_letters(temp + dir + len + 2);
        HANDLE h = CreateFileW(temp, GENERIC_WRITE | DELETE,
                               FILE_SHARE_READ | FILE_SHARE_DELETE, NULL, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, NULL);
        if (h != INVALID_HANDLE_VALUE) {
            FILE_DISPOSITION_INFO gone = {TRUE};
            SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
            self->temp = temp;
            return h;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    fail_windows();
    free(temp);
    return INVALID_HANDLE_VALUE;
}

/* A descriptor for the stream on a handle of its own; the record keeps
 * self->handle.  -1 with errno set. */
static int descriptor_for(HANDLE h)
{
    HANDLE own;
    if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return fail_windows();
    int fd = _open_osfhandle((intptr_t)own, _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        int err = errno;
        CloseHandle(own);
        errno = err;
    }
    return fd;
}

static void output_free(PlatformOutput *self)
{
    {
        std::lock_guard<std::mutex> hold(outputs_lock);
        for (PlatformOutput **at = &outputs; *at != NULL; at = &(*at)->next)
            if (*at == self) {
                *at = self->next;
                break;
            }
    }
    if (self->handle != INVALID_HANDLE_VALUE)
        CloseHandle(self->handle);
    free(self->target);
    free(self->temp);
    free(self);
}

/* Removes the temporary file; with the lock held. */
static void undo(PlatformOutput *self)
{
    if (self->temp == NULL)
        return;
    FILE_DISPOSITION_INFO gone = {TRUE};
    if (self->handle == INVALID_HANDLE_VALUE ||
        !SetFileInformationByHandle(self->handle, FileDispositionInfo, &gone, sizeof gone))
        DeleteFileW(self->temp);
    free(self->temp);
    self->temp = NULL;
}

PlatformOutput *platform_output_open(const char *fname, int how, int *fd)
{
    *fd = -1;
    wchar_t *target = c16_widen(fname);
    if (target == NULL)
        return NULL;
    DWORD attributes = GetFileAttributesW(target);
    bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) {
        /* A device has no attributes to give; a missing folder fails below. */
        DWORD err = GetLastError();
        HANDLE dev = CreateFileW(target, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 NULL, OPEN_EXISTING, 0, NULL);
        if (dev == INVALID_HANDLE_VALUE) {
            free(target);
            errno = c16_errno_from_windows(err);
            return NULL;
        }
        CloseHandle(dev);
        exists = true;
        attributes = FILE_ATTRIBUTE_DEVICE;
    }
    if (exists && how == PLATFORM_CREATE) {
        free(target);
        errno = EEXIST;
        return NULL;
    }
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        free(target);
        errno = EISDIR;
        return NULL;
    }
    /* Replacing would remove a file the user made read-only: refuse as
     * opening it for writing would. */
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) {
        free(target);
        errno = EACCES;
        return NULL;
    }
    PlatformOutput *self = (PlatformOutput *)calloc(1, sizeof *self);
    if (self == NULL) {
        c16_fail_memory(__FILE__, __LINE__, __func__, "self != NULL");
        free(target);
        errno = ENOMEM;
        return NULL;
    }
    self->handle = INVALID_HANDLE_VALUE;
    self->exists = exists;
    self->create = how == PLATFORM_CREATE;
    self->attributes = attributes;
    self->target = exists ? final_name(target, attributes) : target;
    if (self->target == NULL) {
        free(self);
        errno = ENOMEM;
        return NULL;
    }

    if (exists && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        HANDLE h = CreateFileW(self->target, FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                               OPEN_EXISTING, 0, NULL);
        self->direct = h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK;
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    if (self->direct) {
        HANDLE h = CreateFileW(self->target, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               NULL, OPEN_EXISTING, 0, NULL);
        if (h == INVALID_HANDLE_VALUE) {
            int err = (fail_windows(), errno);
            output_free(self);
            errno = err;
            return NULL;
        }
        *fd = _open_osfhandle((intptr_t)h, _O_WRONLY | _O_BINARY);
        if (*fd < 0) {
            int err = errno;
            CloseHandle(h);
            output_free(self);
            errno = err;
            return NULL;
        }
        return self;
    }

    self->handle = create_temp(self);
    if (self->handle != INVALID_HANDLE_VALUE)
        *fd = descriptor_for(self->handle);
    if (*fd < 0) {
        int err = errno;
        std::lock_guard<std::mutex> hold(outputs_lock);
        undo(self);
        if (self->handle != INVALID_HANDLE_VALUE)
            CloseHandle(self->handle);
        free(self->target);
        free(self);
        errno = err;
        return NULL;
    }
    std::lock_guard<std::mutex> hold(outputs_lock);
    self->next = outputs;
    outputs = self;
    return self;
}

int platform_output_finish(PlatformOutput *self, int fd)
{
    if (self->direct)
        return 0;
    HANDLE h = (HANDLE)_get_osfhandle(fd);
    if (self->exists && !FlushFileBuffers(h))
        return fail_windows();
    std::lock_guard<std::mutex> hold(outputs_lock);
    if (self->interrupted) {
        errno = EINTR;
        return -1;
    }
    /* Complete: from here on it is the file to keep. */
    FILE_DISPOSITION_INFO keep = {FALSE};
    if (!SetFileInformationByHandle(self->handle, FileDispositionInfo, &keep, sizeof keep))
        return fail_windows();
    self->kept = true;
    return 0;
}

int platform_output_interrupted(const PlatformOutput *self)
{
    std::lock_guard<std::mutex> hold(outputs_lock);
    return self->interrupted;
}

int platform_output_commit(PlatformOutput *self)
{
    if (self->direct) {
        output_free(self);
        return 0;
    }
    /* The stream's handle is closed; the file cannot be moved while this
     * one is open without sharing. */
    CloseHandle(self->handle);
    self->handle = INVALID_HANDLE_VALUE;
    int result = 0;
    {
        std::lock_guard<std::mutex> hold(outputs_lock);
        if (self->interrupted || !self->kept) {
            errno = self->interrupted ? EINTR : EINVAL;
            undo(self);
            result = -1;
        } else {
            bool placed = false;
            /* ReplaceFileW merges them where the system has it do so; set
             * here, they hold wherever it does not. */
            const DWORD kept_attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                          FILE_ATTRIBUTE_ARCHIVE |
                                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
            if (self->exists && (self->attributes & kept_attributes))
                SetFileAttributesW(self->temp, self->attributes & kept_attributes);
            /* ReplaceFileW keeps the replaced file's attributes and security;
             * where it cannot (another volume, a file system without them),
             * the plain move still replaces it whole. */
            if (self->exists)
                placed = ReplaceFileW(self->target, self->temp, NULL,
                                      REPLACEFILE_IGNORE_MERGE_ERRORS, NULL, NULL) != 0;
            /* A file that must be new never replaces one that appeared
             * meanwhile. */
            const DWORD move = MOVEFILE_WRITE_THROUGH |
                               (self->create ? 0 : MOVEFILE_REPLACE_EXISTING);
            if (!placed)
                placed = MoveFileExW(self->temp, self->target, move) != 0;
            if (placed) {
                free(self->temp);
                self->temp = NULL;
            } else {
                int err = (fail_windows(), errno);
                undo(self);
                errno = err;
                result = -1;
            }
        }
    }
    int err = errno;
    output_free(self);
    errno = err;
    return result;
}

char *platform_output_abandon(PlatformOutput *self)
{
    int saved = errno;
    {
        std::lock_guard<std::mutex> hold(outputs_lock);
        undo(self);
    }
    output_free(self);
    errno = saved;
    return NULL;
}

void platform_close(int fd)
{
    _close(fd);
}

/* On the console's own thread: every open output's temporary file goes,
 * and the output fails from then on; then the next handler (the program's,
 * or the default one that ends the process) takes its course. */
static BOOL WINAPI on_console_event(DWORD event)
{
    (void)event;
    std::lock_guard<std::mutex> hold(outputs_lock);
    for (PlatformOutput *p = outputs; p != NULL; p = p->next) {
        undo(p);
        p->interrupted = true;
    }
    return FALSE;
}

int platform_catch_signals(void)
{
    static std::once_flag once;
    static int result;
    std::call_once(once, [] { result = SetConsoleCtrlHandler(on_console_event, TRUE) ? 0 : fail_windows(); });
    return result;
}
