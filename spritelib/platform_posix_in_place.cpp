/* Writing a file in place, as editors do where a rename would change what
 * the user has: under an exclusive lock, so that a second save of ours
 * waits for the first; the old bytes copied into a backup and synced
 * before the first byte of the target changes; the backup removed only once
 * the new bytes are synced.  The backup lies beside the file as NAME~ (or
 * NAME.~1~, ... where NAME~ is another's), or where the folder takes no new
 * file, in the user's cache folder, $XDG_CACHE_HOME/creatures-sprites. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "check.h"
#include "platform_posix.h"

/* Marks the backups this system makes, so that one left by an interrupted
 * save is known from an editor's. */
static const char BACKUP_MARK[] = "user.creatures-sprites.backup";

/* folder/name, or NULL with errno ENOMEM. */
static char *joined(const char *folder, const char *name)
{
    size_t len = strlen(folder) + strlen(name) + 2;
    char *path = (char *)malloc(len);
    if (path == NULL) {
        output_no_memory("path != NULL");
        return NULL;
    }
    snprintf(path, len, "%s/%s", folder, name);
    return path;
}

/* Whether the two files hold the same bytes: 1 or 0, or -1 with errno
 * ENOMEM. */
static int same_bytes(int a, int b)
{
    struct stat sa, sb;
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0 || sa.st_size != sb.st_size)
        return 0;
    enum { CHUNK = 65536 };
    char *buf = (char *)malloc(2 * CHUNK);
    if (buf == NULL) {
        output_no_memory("buf != NULL");
        return -1;
    }
    bool same = true;
    for (off_t at = 0; same && at < sa.st_size;) {
        ssize_t n = pread(a, buf, CHUNK, at);
        same = n > 0 && pread(b, buf + CHUNK, (size_t)n, at) == n &&
               memcmp(buf, buf + CHUNK, (size_t)n) == 0;
        at += n;
    }
    free(buf);
    return same ? 1 : 0;
}

/* A backup of ours that holds what the target holds now: left by a save
 * that stopped before changing a byte, and free to be made again.  1 or 0,
 * or -1 with errno ENOMEM. */
static int redundant_backup(int dir_fd, const char *name, int target_fd)
{
    int fd = openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st;
    int ours = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                       fgetxattr(fd, BACKUP_MARK, NULL, 0) >= 0
                   ? same_bytes(fd, target_fd)
                   : 0;
    close(fd);
    if (ours < 0)
        errno = ENOMEM;
    return ours;
}

/* Gives the backup its name in the folder dir_fd: NAME~ where it is free
 * (or a redundant backup of ours), else the first free NAME.~N~.  fd is an
 * unnamed file, linked under the name once it holds the whole old bytes,
 * or, where the system has none, -1: the file is then made under the name
 * and returned.  The name is published to the signal handler once the
 * file is ours.  The descriptor, or -1 with errno set. */
static int name_backup(PlatformOutput *self, int dir_fd, int fd, mode_t mode)
{
    Pending *p = self->pending;
    bool cleared = false;
    for (int n = 0; n < 10000; n++) {
        char name[NAME_BYTES], suffix[24];
        if (n == 0)
            strcpy(suffix, "~");
        else
            snprintf(suffix, sizeof suffix, ".~%d~", n);
        fitted_name(self, "", suffix, name);
        sigset_t old;
        block_signals(&old);
        int made = fd >= 0 ? link_unnamed(fd, dir_fd, name)
                           : openat(dir_fd, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        int err = errno;
        if (made >= 0) {
            memcpy(p->backup, name, NAME_BYTES);
            if (fd < 0)
                fd = p->backup_fd = made;
        }
        sigprocmask(SIG_SETMASK, &old, NULL);
        if (made >= 0)
            return fd;
        if (err != EEXIST) {
            errno = err;
            return -1;
        }
        if (n == 0 && !cleared) {
            int redundant = redundant_backup(dir_fd, name, p->target_fd);
            if (redundant < 0)
                return -1;
            if (redundant > 0) {
                cleared = unlinkat(dir_fd, name, 0) == 0;
                n--;
            }
        }
    }
    errno = EEXIST;
    return -1;
}

/* The old bytes into fd, marked as ours and synced. */
static int fill_backup(Pending *p, int fd)
{
    /* Best effort: without it, a backup left behind is taken for another's. */
    fsetxattr(fd, BACKUP_MARK, "1", 1, 0);
    return copy_all(p->target_fd, fd) == 0 && fsync(fd) == 0 ? 0 : -1;
}

/* The backup in the folder dir_fd, whole and synced before it has its name,
 * so that a backup found under that name always holds all the old bytes
 * (except where the system has no unnamed files). */
static int make_backup(PlatformOutput *self, int dir_fd, mode_t mode)
{
    Pending *p = self->pending;
    if (unnamed_files_usable()) {
        int fd = openat(dir_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (fd >= 0) {
            p->backup_fd = fd;
            if (fill_backup(p, fd) != 0)
                return -1;
            return name_backup(self, dir_fd, fd, mode);
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return -1;
    }
    int fd = name_backup(self, dir_fd, -1, mode);
    if (fd < 0 || fill_backup(p, fd) != 0)
        return -1;
    return fd;
}

/* The user's own cache folder for backups, made where missing (as the user
 * alone may enter it); never a folder shared with other users. */
static int cache_folder(char **path)
{
    const char *cache = getenv("XDG_CACHE_HOME");
    char *base;
    if (cache != NULL && cache[0] == '/') {
        base = text_copy(cache, strlen(cache));
    } else {
        const char *home = getenv("HOME");
        if (home == NULL || home[0] != '/') {
            errno = ENOENT;
            return -1;
        }
        base = joined(home, ".cache");
    }
    if (base == NULL)
        return -1;
    if (mkdir(base, 0700) != 0 && errno != EEXIST) {
        free(base);
        return -1;
    }
    *path = joined(base, "creatures-sprites");
    free(base);
    if (*path == NULL)
        return -1;
    if (mkdir(*path, 0700) != 0 && errno != EEXIST)
        return -1;
    return open(*path, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

/* Syncs a folder's entries: a backup must still be found after a crash. */
static int sync_folder(int dir_fd)
{
    int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int r = fsync(fd);
    int err = errno;
    close(fd);
    errno = err;
    return r == 0 || err == EINVAL ? 0 : -1;
}

/* The old bytes in a backup, synced with its name: beside the file, else in
 * the user's cache folder. */
static int keep_old_bytes(PlatformOutput *self, const struct stat *st)
{
    Pending *p = self->pending;
    mode_t mode = st->st_mode & 0666;
    p->backup_dir_fd = dup(p->dir_fd);
    if (p->backup_dir_fd < 0)
        return -1;
    int fd = make_backup(self, p->backup_dir_fd, mode);
    const char *folder = self->dir;
    char *cache = NULL;
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        close(p->backup_dir_fd);
        p->backup_dir_fd = cache_folder(&cache);
        if (p->backup_dir_fd >= 0)
            fd = make_backup(self, p->backup_dir_fd, mode);
        folder = cache;
    }
    if (fd >= 0 && (self->backup_path = joined(folder, p->backup)) == NULL)
        fd = -1; /* out of memory: the backup goes with the output */
    free(cache);
    if (fd < 0)
        return -1;
    return sync_folder(p->backup_dir_fd);
}

/* The lock on the whole file, once another save of it has let go.  One of
 * this same process would never let go while this one waits: refused. */
static int lock_whole(Pending *p, const struct stat *st)
{
    if (locked_here(p, st)) {
        errno = EDEADLK;
        return -1;
    }
    int r;
    do
        r = flock(p->target_fd, LOCK_EX);
    while (r != 0 && errno == EINTR);
    if (r == 0) {
        p->locked_dev = st->st_dev;
        p->locked_ino = st->st_ino;
        p->locked = true;
    }
    return r;
}

int open_in_place(PlatformOutput *self, const char *target, const struct stat *st)
{
    Pending *p = self->pending;
    self->mode = OUTPUT_IN_PLACE;
    self->durable = true;
    p->target_fd = open(target, O_RDWR | O_CLOEXEC);
    if (p->target_fd < 0 || lock_whole(p, st) != 0 || keep_old_bytes(self, st) != 0)
        return -1;
    /* From here on an undo puts the old bytes back. */
    sigset_t old;
    block_signals(&old);
    bool cancelled = p->cancelled;
    if (!cancelled)
        p->target_cut = 1;
    sigprocmask(SIG_SETMASK, &old, NULL);
    if (cancelled) {
        errno = EINTR;
        return -1;
    }
    if (ftruncate(p->target_fd, 0) != 0)
        return -1;
    int fd = dup(p->target_fd);
    if (fd < 0)
        return -1;
    p->stream_fd = fd;
    return fd;
}

void forget_backup(PlatformOutput *self)
{
    Pending *p = self->pending;
    p->target_cut = 0;
    if (p->backup[0] != '\0')
        unlinkat(p->backup_dir_fd, p->backup, 0);
    p->backup[0] = '\0';
}
