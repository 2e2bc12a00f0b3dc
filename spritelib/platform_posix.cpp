/* The outputs on POSIX systems: the records a signal handler undoes, the
 * signals, temporary names, and putting a file in place by a rename (or by
 * a link, for a file that must be new).  Writing in place is in
 * platform_posix_in_place.cpp, attributes in platform_posix_attributes.cpp. */
#include "platform_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "check.h"

/* The records a signal handler may have to undo: a list that only grows, its
 * entries taken and given back through their used flag, so that a handler
 * walking it never meets freed memory, and as many outputs may be open at
 * once as the program likes. */
static std::atomic<Pending *> pending_list{nullptr};

static const int undo_signals[] = {SIGINT, SIGTERM, SIGHUP};
enum { UNDO_SIGNALS = sizeof undo_signals / sizeof undo_signals[0] };
static struct sigaction old_undo[UNDO_SIGNALS];
static std::atomic<bool> signals_caught{false};

/* Copies everything from one descriptor to another from the start; 0 or -1. */
int copy_all(int from, int to)
{
    char buf[65536];
    off_t at = 0;
    for (;;) {
        ssize_t n = pread(from, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            return 0;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = pwrite(to, buf + done, (size_t)(n - done), at + done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return -1;
            done += w;
        }
        at += n;
    }
}

/* Puts the old bytes back over the target once it may have lost them, then
 * removes the backup; the backup stays when they could not be put back, so
 * they are still on the disk. */
static int put_back(Pending *p)
{
    if (p->target_cut &&
        (ftruncate(p->target_fd, 0) != 0 || copy_all(p->backup_fd, p->target_fd) != 0 ||
         fsync(p->target_fd) != 0))
        return -1;
    if (p->backup[0] != '\0')
        unlinkat(p->backup_dir_fd, p->backup, 0);
    p->backup[0] = '\0';
    p->target_cut = 0;
    return 0;
}

/* Undoes what an output has done so far: only system calls, so a signal
 * handler may run it. */
static int undo(Pending *p)
{
    if (p->temp[0] != '\0')
        unlinkat(p->dir_fd, p->temp, 0);
    p->temp[0] = '\0';
    return put_back(p);
}

/* Runs the course a signal had before the clean-up was asked for. */
static void chain(int sig, int index, siginfo_t *info, void *context)
{
    const struct sigaction *old = &old_undo[index];
    if (old->sa_flags & SA_SIGINFO) {
        old->sa_sigaction(sig, info, context);
    } else if (old->sa_handler != SIG_DFL && old->sa_handler != SIG_IGN) {
        old->sa_handler(sig);
    } else {
        /* Blocked until this handler returns, then handled by default. */
        signal(sig, SIG_DFL);
        raise(sig);
    }
}

static void on_signal(int sig, siginfo_t *info, void *context)
{
    int saved = errno;
    for (Pending *p = pending_list.load(); p != NULL; p = p->next) {
        if (p->used.load() == 1 && !p->cancelled) {
            undo(p);
            p->cancelled = 1;
            /* Should the program go on after the signal, what it still
             * writes must not reach the target whose old bytes are back. */
            if (p->stream_fd >= 0) {
                int nul = open("/dev/null", O_WRONLY);
                if (nul >= 0) {
                    dup2(nul, p->stream_fd);
                    close(nul);
                }
            }
        }
    }
    errno = saved;
    for (int i = 0; i < UNDO_SIGNALS; i++)
        if (undo_signals[i] == sig)
            chain(sig, i, info, context);
}

int platform_catch_signals(void)
{
    if (signals_caught.exchange(true))
        return 0;
    struct sigaction act;
    memset(&act, 0, sizeof act);
    sigemptyset(&act.sa_mask);
    act.sa_handler = SIG_IGN;
    if (sigaction(SIGXFSZ, &act, NULL) != 0)
        return -1;
    act.sa_sigaction = on_signal;
    act.sa_flags = SA_RESTART | SA_SIGINFO;
    /* One clean-up at a time: the others wait until it is done. */
    for (int i = 0; i < UNDO_SIGNALS; i++)
        sigaddset(&act.sa_mask, undo_signals[i]);
    for (int i = 0; i < UNDO_SIGNALS; i++) {
        struct sigaction cur;
        if (sigaction(undo_signals[i], NULL, &cur) != 0)
            return -1;
        /* A signal the program ignores stays ignored. */
        old_undo[i] = cur;
        if (cur.sa_handler != SIG_IGN && sigaction(undo_signals[i], &act, NULL) != 0)
            return -1;
    }
    return 0;
}

void block_signals(sigset_t *old)
{
    sigset_t set;
    sigemptyset(&set);
    for (int i = 0; i < UNDO_SIGNALS; i++)
        sigaddset(&set, undo_signals[i]);
    sigprocmask(SIG_BLOCK, &set, old);
}

bool locked_here(const Pending *self, const struct stat *st)
{
    for (const Pending *p = pending_list.load(); p != NULL; p = p->next)
        if (p != self && p->used.load() == 1 && p->locked && p->locked_dev == st->st_dev &&
            p->locked_ino == st->st_ino)
            return true;
    return false;
}

static void pending_reset(Pending *p)
{
    p->cancelled = 0;
    p->locked = false;
    p->target_cut = 0;
    p->dir_fd = p->target_fd = p->stream_fd = p->backup_fd = p->backup_dir_fd = -1;
    p->temp[0] = p->backup[0] = '\0';
}

static Pending *pending_take(void)
{
    sigset_t old;
    block_signals(&old);
    Pending *p = pending_list.load();
    for (; p != NULL; p = p->next) {
        int unused = 0;
        if (p->used.load() == 0 && p->used.compare_exchange_strong(unused, 2))
            break;
    }
    if (p == NULL) {
        p = (Pending *)calloc(1, sizeof *p);
        if (p == NULL) {
            sigprocmask(SIG_SETMASK, &old, NULL);
            output_no_memory("p != NULL");
            return NULL;
        }
        p->used.store(2);
        Pending *head = pending_list.load();
        do
            p->next = head;
        while (!pending_list.compare_exchange_weak(head, p));
    }
    /* Taken (2) but not yet seen by the handler until its fields are. */
    pending_reset(p);
    p->used.store(1);
    sigprocmask(SIG_SETMASK, &old, NULL);
    return p;
}

static void pending_release(Pending *p)
{
    int saved = errno;
    sigset_t old;
    block_signals(&old);
    const int fds[] = {p->dir_fd, p->target_fd, p->backup_fd, p->backup_dir_fd};
    for (int fd : fds)
        if (fd >= 0)
            close(fd);
    p->used.store(0);
    sigprocmask(SIG_SETMASK, &old, NULL);
    errno = saved;
}

char *text_copy(const char *text, size_t len)
{
    char *copy = (char *)malloc(len + 1);
    if (copy == NULL) {
        output_no_memory("copy != NULL");
        return NULL;
    }
    memcpy(copy, text, len);
    copy[len] = '\0';
    return copy;
}

/* Follows symbolic links from fname to the file they name, so that saving
 * through a link replaces the link's target and keeps the link.  Returns a
 * new string (the name itself when it is no link), or NULL with ELOOP (or
 * ENOMEM). */
static char *resolve_links(const char *fname)
{
    char *path = text_copy(fname, strlen(fname));
    if (path == NULL)
        return NULL;
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        size_t cap = st.st_size > 0 ? (size_t)st.st_size + 1 : 4096;
        char *link = (char *)malloc(cap);
        if (link == NULL) {
            free(path);
            output_no_memory("link != NULL");
            return NULL;
        }
        ssize_t len = readlink(path, link, cap);
        if (len < 0 || (size_t)len >= cap) {
            free(link);
            free(path);
            errno = ELOOP;
            return NULL;
        }
        link[len] = '\0';
        const char *slash = strrchr(path, '/');
        if (link[0] == '/' || slash == NULL) {
            free(path);
            path = link;
            continue;
        }
        size_t dir = (size_t)(slash - path) + 1;
        char *joined = (char *)malloc(dir + (size_t)len + 1);
        if (joined == NULL) {
            free(link);
            free(path);
            output_no_memory("joined != NULL");
            return NULL;
        }
        memcpy(joined, path, dir);
        memcpy(joined + dir, link, (size_t)len + 1);
        free(link);
        free(path);
        path = joined;
    }
    free(path);
    errno = ELOOP;
    return NULL;
}

/* The folder's longest name, asked once per output: a new file needs none. */
static long name_max(PlatformOutput *self)
{
    if (self->name_max == 0) {
        long max = pathconf(self->dir, _PC_NAME_MAX);
        self->name_max = max <= 0 || max > NAME_BYTES - 1 ? NAME_BYTES - 1 : max;
    }
    return self->name_max;
}

void fitted_name(PlatformOutput *self, const char *before, const char *after, char *name)
{
    size_t extra = strlen(before) + strlen(after);
    size_t room = (size_t)name_max(self) > extra ? (size_t)name_max(self) - extra : 0;
    size_t len = strlen(self->base);
    if (len > room) {
        len = room;
        while (len > 0 && ((unsigned char)self->base[len] & 0xC0) == 0x80)
            len--;
    }
    snprintf(name, NAME_BYTES, "%s%.*s%s", before, (int)len, self->base, after);
}

/* The one rule for temporary names: "." + the target's name + "." + six
 * random characters, the target's name cut to fit. */
static void random_name(PlatformOutput *self, char *name)
{
    static const char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static uint64_t state;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    state ^= (uint64_t)ts.tv_nsec * 0x9E3779B97F4A7C15ull ^ (uint64_t)getpid() << 32 ^
             (uint64_t)ts.tv_sec;
    char tail[8];
    tail[0] = '.';
    for (int i = 1; i < 7; i++) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        tail[i] = letters[state % (sizeof letters - 1)];
    }
    tail[7] = '\0';
    fitted_name(self, ".", tail, name);
}

/* A new named file in dir_fd under the temporary-name rule.  Its name is
 * published in name only once the file is ours, with the signals held back
 * meanwhile, so that an undo never removes a file of another.  The
 * descriptor, or -1 with errno set. */
static int create_named(PlatformOutput *self, int dir_fd, char *name, int flags, mode_t mode)
{
    for (int tries = 0; tries < 100; tries++) {
        char candidate[NAME_BYTES];
        random_name(self, candidate);
        sigset_t old;
        block_signals(&old);
        int fd = openat(dir_fd, candidate, flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        int err = errno;
        if (fd >= 0)
            memcpy(name, candidate, NAME_BYTES);
        sigprocmask(SIG_SETMASK, &old, NULL);
        errno = err;
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

/* Whether an unnamed file can be given a name later: as a process that may
 * link any descriptor, or through /proc.  Asked once: a batch opens many
 * outputs. */
bool unnamed_files_usable(void)
{
    static int usable = -1;
    if (usable < 0)
        usable = access("/proc/self/fd", X_OK) == 0;
    return usable == 1;
}

/* Links the unnamed file fd as name in the folder: directly where this
 * process may, else through /proc.  0, or -1 with errno set. */
int link_unnamed(int fd, int dir_fd, const char *name)
{
    int r = linkat(fd, "", dir_fd, name, AT_EMPTY_PATH);
    if (r != 0 && errno != EEXIST) {
        char proc[64];
        snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
        r = linkat(AT_FDCWD, proc, dir_fd, name, AT_SYMLINK_FOLLOW);
    }
    return r;
}

/* The temporary file: unnamed where the system allows, else named. */
static int create_temp(PlatformOutput *self)
{
    Pending *p = self->pending;
    if (unnamed_files_usable()) {
        int fd = openat(p->dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            self->unnamed = true;
            return fd;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return -1;
    }
    self->unnamed = false;
    return create_named(self, p->dir_fd, p->temp, O_WRONLY, 0666);
}

/* Gives the unnamed temporary file its name in the folder. */
static int link_temp(PlatformOutput *self, int fd)
{
    Pending *p = self->pending;
    for (int tries = 0; tries < 100; tries++) {
        char name[NAME_BYTES];
        random_name(self, name);
        /* Published to the handler before the name exists. */
        memcpy(p->temp, name, sizeof name);
        int r = link_unnamed(fd, p->dir_fd, name);
        if (r == 0) {
            self->unnamed = false;
            return 0;
        }
        p->temp[0] = '\0';
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

/* Gives the unnamed file the target's own name, when there was no target:
 * a link replaces nothing, so no rename is needed, and should a file of
 * that name have appeared meanwhile, it fails (EEXIST) and leaves it be.
 * With the signals held back, the name is published to the handler as the
 * temporary one the moment it exists, so that until the commit an undo
 * removes it as it would a temporary file.  0, or -1 with errno set. */
static int link_target(PlatformOutput *self, int fd)
{
    Pending *p = self->pending;
    if (strlen(self->base) >= sizeof p->temp) {
        errno = ENAMETOOLONG;
        return -1;
    }
    sigset_t old;
    block_signals(&old);
    int r = -1;
    if (p->cancelled)
        errno = EINTR;
    else
        r = link_unnamed(fd, p->dir_fd, self->base);
    int err = errno;
    if (r == 0) {
        strcpy(p->temp, self->base);
        self->unnamed = false;
        self->placed = true;
    }
    sigprocmask(SIG_SETMASK, &old, NULL);
    errno = err;
    return r;
}

/* Gives the new file the owner and group of the file it replaces; false when
 * either cannot be had, and a rename would then change them. */
static bool keep_identity(int fd, const struct stat *old)
{
    struct stat now;
    if (fstat(fd, &now) != 0)
        return false;
    bool owner = now.st_uid == old->st_uid || fchown(fd, old->st_uid, (gid_t)-1) == 0;
    bool group = now.st_gid == old->st_gid || fchown(fd, (uid_t)-1, old->st_gid) == 0;
    return owner && group;
}

/* A temporary file that takes the target's place by a rename, with all the
 * target had kept; where it cannot be kept, the target written in place. */
static int open_renamed(PlatformOutput *self, const char *target, bool exists,
                        const struct stat *st)
{
    Pending *p = self->pending;
    bool in_place = exists && st->st_nlink > 1;
    int fd = -1;
    if (!in_place) {
        fd = create_temp(self);
        if (fd < 0) {
            if (!exists || (errno != EACCES && errno != EPERM))
                return -1;
            in_place = true;
        } else if (exists && (!keep_identity(fd, st) || !keep_attributes(target, fd))) {
            /* Out of memory: the output fails, as for any other need. */
            const bool no_memory = errno == ENOMEM;
            close(fd);
            fd = -1;
            sigset_t old;
            block_signals(&old);
            if (p->temp[0] != '\0')
                unlinkat(p->dir_fd, p->temp, 0);
            p->temp[0] = '\0';
            sigprocmask(SIG_SETMASK, &old, NULL);
            if (no_memory) {
                errno = ENOMEM;
                return -1;
            }
            in_place = true;
        } else if (exists && fchmod(fd, st->st_mode & 07777) != 0) {
            int err = errno;
            close(fd);
            errno = err;
            return -1;
        }
    }
    if (in_place)
        return open_in_place(self, target, st);
    self->mode = OUTPUT_RENAME;
    self->durable = exists;
    return fd;
}

PlatformOutput *platform_output_open(const char *fname, int how, int *fd)
{
    *fd = -1;
    char *target = resolve_links(fname);
    if (target == NULL)
        return NULL;
    struct stat st;
    bool exists = stat(target, &st) == 0;
    int err = errno;
    if ((!exists && err != ENOENT) || (exists && how == PLATFORM_CREATE)) {
        free(target);
        errno = exists ? EEXIST : err;
        return NULL;
    }
    /* Renaming would replace a file we may not write to: refuse as opening
     * it for writing would. */
    if (exists && S_ISREG(st.st_mode) && access(target, W_OK) != 0) {
        err = errno;
        free(target);
        errno = err;
        return NULL;
    }

    PlatformOutput *self = (PlatformOutput *)calloc(1, sizeof *self);
    if (self == NULL) {
        free(target);
        output_no_memory("self != NULL");
        return NULL;
    }
    self->create = how == PLATFORM_CREATE;
    if (exists && !S_ISREG(st.st_mode)) {
        self->mode = OUTPUT_DIRECT;
        *fd = open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        err = errno;
        free(target);
        if (*fd < 0) {
            free(self);
            errno = err;
            return NULL;
        }
        return self;
    }

    self->pending = pending_take();
    const char *slash = strrchr(target, '/');
    if (self->pending != NULL && slash == NULL) {
        self->dir = text_copy(".", 1);
        self->base = self->dir != NULL ? text_copy(target, strlen(target)) : NULL;
    } else if (self->pending != NULL) {
        self->dir = text_copy(target, slash == target ? 1 : (size_t)(slash - target));
        self->base = self->dir != NULL ? text_copy(slash + 1, strlen(slash + 1)) : NULL;
    }
    if (self->base == NULL) {
        /* Out of memory, and said so: nothing is made yet. */
        free(target);
        free(platform_output_abandon(self));
        errno = ENOMEM;
        return NULL;
    }
    self->pending->dir_fd = open(self->dir, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (self->pending->dir_fd >= 0)
        *fd = open_renamed(self, target, exists, &st);
    err = errno;
    free(target);
    if (*fd < 0) {
        free(platform_output_abandon(self));
        errno = err;
        return NULL;
    }
    return self;
}

int platform_output_finish(PlatformOutput *self, int fd)
{
    /* The stream is closed next, and its number free for other files. */
    if (self->pending != NULL)
        self->pending->stream_fd = -1;
    int err = 0;
    if (self->durable && fsync(fd) != 0 && errno != EINVAL)
        err = errno;
    if (err == 0 && self->mode == OUTPUT_RENAME && self->unnamed) {
        /* A new file takes its own name at once; one that replaces
         * another, or whose name was taken meanwhile, a temporary one;
         * a file that must be new fails then. */
        if (!self->durable && link_target(self, fd) != 0) {
            if (errno != EEXIST || self->create)
                err = errno;
        }
        if (err == 0 && !self->placed && link_temp(self, fd) != 0)
            err = errno;
    }
    errno = err;
    return err == 0 ? 0 : -1;
}

int platform_output_interrupted(const PlatformOutput *self)
{
    return self->pending != NULL && self->pending->cancelled;
}

static void output_free(PlatformOutput *self)
{
    if (self->pending != NULL)
        pending_release(self->pending);
    free(self->dir);
    free(self->base);
    free(self->backup_path);
    free(self);
}

/* The named temporary file under the target's name, where no file of that
 * name may be replaced: atomically where the system can, else by a second
 * link, which fails just the same when the name is taken. */
static int rename_new(Pending *p, const char *base)
{
    if (renameat2(p->dir_fd, p->temp, p->dir_fd, base, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    if (linkat(p->dir_fd, p->temp, p->dir_fd, base, 0) != 0)
        return -1;
    unlinkat(p->dir_fd, p->temp, 0);
    return 0;
}

int platform_output_commit(PlatformOutput *self)
{
    Pending *p = self->pending;
    sigset_t old;
    /* From here on a signal must find the output either undone, with the
     * commit failing, or kept. */
    block_signals(&old);
    int r = 0;
    if (p != NULL && p->cancelled) {
        errno = EINTR;
        r = -1;
    } else if (self->mode == OUTPUT_RENAME && !self->placed) {
        r = self->create ? rename_new(p, self->base)
                         : renameat(p->dir_fd, p->temp, p->dir_fd, self->base);
    } else if (self->mode == OUTPUT_IN_PLACE) {
        forget_backup(self);
    }
    if (r == 0 && p != NULL)
        p->temp[0] = '\0';
    int err = errno;
    sigprocmask(SIG_SETMASK, &old, NULL);
    if (r != 0) {
        free(platform_output_abandon(self));
        errno = err;
        return -1;
    }
    output_free(self);
    return 0;
}

char *platform_output_abandon(PlatformOutput *self)
{
    int saved = errno;
    Pending *p = self->pending;
    char *damage = NULL;
    if (p != NULL && !p->cancelled) {
        sigset_t old;
        block_signals(&old);
        if (undo(p) != 0 && self->backup_path != NULL) {
            damage = self->backup_path;
            self->backup_path = NULL;
        }
        sigprocmask(SIG_SETMASK, &old, NULL);
    }
    output_free(self);
    errno = saved;
    return damage;
}

void platform_close(int fd)
{
    close(fd);
}
