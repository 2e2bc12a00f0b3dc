#include "output.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "check.h"

/* Longest name a folder entry can have here; temporary names are cut to
 * fit the folder's own limit, never this buffer's. */
enum { NAME_BYTES = 256 };

typedef enum {
    OUTPUT_DIRECT,   /* a device or pipe, written as it is */
    OUTPUT_RENAME,   /* a temporary file renamed over the target */
    OUTPUT_IN_PLACE  /* the target rewritten, its old bytes kept aside */
} OutputMode;

/* What the signal handler needs to undo an output: descriptors and names
 * short enough for fixed storage, so that it calls nothing but the system. */
typedef struct Pending {
    volatile sig_atomic_t used;
    volatile sig_atomic_t cancelled; /* a signal has undone it already */
    int dir_fd;                      /* the target's folder */
    char temp[NAME_BYTES];           /* named temporary file in it, or "" */
    int target_fd;                   /* in place: the target, for putting back */
    int stream_fd;                   /* in place: the writer's descriptor */
    int backup_fd;                   /* in place: the old bytes, or -1 */
    volatile sig_atomic_t target_cut; /* in place: the target may have lost them */
    int backup_dir_fd;
    char backup[NAME_BYTES];
} Pending;

struct C16Output {
    OutputMode mode;
    FILE *stream;
    bool durable;  /* older data is replaced: sync before it goes */
    bool unnamed;  /* rename: the temporary file has no name yet */
    char *base;    /* the target's name in its folder */
    char prefix[NAME_BYTES];
    long name_max;
    Pending *pending;
};

/* Outputs open at once; more than one only while a writer nests another. */
enum { MAX_PENDING = 8 };
static Pending pending_table[MAX_PENDING];
static int pending_count;

static const int undo_signals[] = {SIGINT, SIGTERM, SIGHUP};
enum { UNDO_SIGNALS = sizeof undo_signals / sizeof undo_signals[0] };
static struct sigaction old_undo[UNDO_SIGNALS];
static bool undo_installed[UNDO_SIGNALS];
static struct sigaction old_xfsz;

/* Copies everything from one descriptor to another from the start; 0 or -1. */
static int copy_all(int from, int to)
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
static void undo(Pending *p)
{
    if (p->temp[0] != '\0')
        unlinkat(p->dir_fd, p->temp, 0);
    p->temp[0] = '\0';
    put_back(p);
}

static void restore_actions(void)
{
    for (int i = 0; i < UNDO_SIGNALS; i++) {
        if (undo_installed[i])
            sigaction(undo_signals[i], &old_undo[i], NULL);
        undo_installed[i] = false;
    }
    sigaction(SIGXFSZ, &old_xfsz, NULL);
}

static void on_signal(int sig)
{
    int saved = errno;
    for (int i = 0; i < MAX_PENDING; i++) {
        Pending *p = &pending_table[i];
        if (p->used && !p->cancelled) {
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
    restore_actions();
    errno = saved;
    /* Blocked until this handler returns, then handled as before. */
    raise(sig);
}

static void block_signals(sigset_t *old)
{
    sigset_t set;
    sigemptyset(&set);
    for (int i = 0; i < UNDO_SIGNALS; i++)
        sigaddset(&set, undo_signals[i]);
    sigprocmask(SIG_BLOCK, &set, old);
}

static Pending *pending_take(void)
{
    sigset_t old;
    block_signals(&old);
    Pending *p = NULL;
    for (int i = 0; i < MAX_PENDING && p == NULL; i++)
        if (!pending_table[i].used)
            p = &pending_table[i];
    if (p != NULL) {
        p->cancelled = 0;
        p->target_cut = 0;
        p->dir_fd = p->target_fd = p->stream_fd = p->backup_fd = p->backup_dir_fd = -1;
        p->temp[0] = p->backup[0] = '\0';
        p->used = 1;
        if (pending_count++ == 0) {
            struct sigaction act;
            memset(&act, 0, sizeof act);
            sigemptyset(&act.sa_mask);
            act.sa_handler = SIG_IGN;
            sigaction(SIGXFSZ, &act, &old_xfsz);
            act.sa_handler = on_signal;
            act.sa_flags = SA_RESTART;
            for (int i = 0; i < UNDO_SIGNALS; i++) {
                struct sigaction cur;
                sigaction(undo_signals[i], NULL, &cur);
                /* A signal the program ignores stays ignored. */
                undo_installed[i] = cur.sa_handler != SIG_IGN;
                if (undo_installed[i])
                    sigaction(undo_signals[i], &act, &old_undo[i]);
            }
        }
    }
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
    p->used = 0;
    if (--pending_count == 0)
        restore_actions();
    sigprocmask(SIG_SETMASK, &old, NULL);
    errno = saved;
}

/* Follows symbolic links from fname to the file they name, so that saving
 * through a link replaces the link's target and keeps the link.  Returns a
 * new string (the name itself when it is no link), or NULL with ELOOP. */
static char *resolve_links(const char *fname)
{
    char *path = strdup(fname);
    c16_assert(path != NULL);
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        size_t cap = st.st_size > 0 ? (size_t)st.st_size + 1 : 4096;
        char *link = (char *)malloc(cap);
        c16_assert(link != NULL);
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
        c16_assert(joined != NULL);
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

/* The one rule for temporary names: "." + the target's name + "." + six
 * random characters, the target's name cut (at a character boundary) so
 * that the whole fits the folder's longest name. */
static void name_prefix(C16Output *self, const char *dir)
{
    long max = pathconf(dir, _PC_NAME_MAX);
    if (max <= 0 || max > NAME_BYTES - 1)
        max = NAME_BYTES - 1;
    self->name_max = max;
    size_t room = (size_t)max - 8;
    size_t len = strlen(self->base);
    if (len > room) {
        len = room;
        while (len > 0 && ((unsigned char)self->base[len] & 0xC0) == 0x80)
            len--;
    }
    memcpy(self->prefix, self->base, len);
    self->prefix[len] = '\0';
}

static void random_name(const C16Output *self, char *name)
{
    static const char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static uint64_t state;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    state ^= (uint64_t)ts.tv_nsec * 0x9E3779B97F4A7C15ull ^ (uint64_t)getpid() << 32 ^
             (uint64_t)ts.tv_sec;
    /* The prefix leaves room for the 8 bytes around it. */
    size_t len = strlen(self->prefix);
    name[0] = '.';
    memcpy(name + 1, self->prefix, len);
    name[len + 1] = '.';
    for (int i = 0; i < 6; i++) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        name[len + 2 + i] = letters[state % (sizeof letters - 1)];
    }
    name[len + 8] = '\0';
}

/* A new named file in dir_fd under the temporary-name rule; its name goes
 * to name.  The descriptor, or -1 with errno set. */
static int create_named(const C16Output *self, int dir_fd, char *name, int flags, mode_t mode)
{
    for (int tries = 0; tries < 100; tries++) {
        random_name(self, name);
        int fd = openat(dir_fd, name, flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            if (fd < 0)
                name[0] = '\0';
            return fd;
        }
    }
    name[0] = '\0';
    return -1;
}

/* Whether an unnamed file can be given a name later: as a process that may
 * link any descriptor, or through /proc. */
static bool unnamed_files_usable(void)
{
    return access("/proc/self/fd", X_OK) == 0;
}

/* The temporary file: unnamed where the system allows, else named. */
static int create_temp(C16Output *self)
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
static int link_temp(C16Output *self, int fd)
{
    Pending *p = self->pending;
    char proc[64];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    for (int tries = 0; tries < 100; tries++) {
        char name[NAME_BYTES];
        random_name(self, name);
        /* Published to the handler before the name exists. */
        memcpy(p->temp, name, sizeof name);
        int r = linkat(fd, "", p->dir_fd, name, AT_EMPTY_PATH);
        if (r != 0 && errno != EEXIST)
            r = linkat(AT_FDCWD, proc, p->dir_fd, name, AT_SYMLINK_FOLLOW);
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

/* The old bytes, copied into a new file in the target's folder or, where
 * none may be made there, in the temporary folder, and synced. */
static int keep_old_bytes(C16Output *self)
{
    Pending *p = self->pending;
    /* Each descriptor and name is published before the handler could need
     * it, so an interruption at any point removes what was made. */
    p->backup_dir_fd = dup(p->dir_fd);
    int fd = -1;
    if (p->backup_dir_fd >= 0)
        fd = create_named(self, p->backup_dir_fd, p->backup, O_RDWR, 0600);
    if (fd < 0) {
        int in_folder = p->backup_dir_fd;
        p->backup_dir_fd = -1;
        if (in_folder >= 0)
            close(in_folder);
        const char *tmp = getenv("TMPDIR");
        if (tmp == NULL || *tmp == '\0')
            tmp = "/tmp";
        p->backup_dir_fd = open(tmp, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (p->backup_dir_fd < 0)
            return -1;
        fd = create_named(self, p->backup_dir_fd, p->backup, O_RDWR, 0600);
        if (fd < 0)
            return -1;
    }
    p->backup_fd = fd;
    if (copy_all(p->target_fd, fd) != 0 || fsync(fd) != 0) {
        int err = errno;
        unlinkat(p->backup_dir_fd, p->backup, 0);
        p->backup[0] = '\0';
        errno = err;
        return -1;
    }
    return 0;
}

static FILE *stream_on(int fd)
{
    FILE *fp = fdopen(fd, "wb");
    if (fp == NULL) {
        int err = errno;
        close(fd);
        errno = err;
        return NULL;
    }
    /* Whole blocks to the system, and a write failure found no later than
     * the close. */
    setvbuf(fp, NULL, _IOFBF, 1 << 16);
    return fp;
}

/* The target rewritten where it is, after its old bytes were kept. */
static FILE *open_in_place(C16Output *self, const char *target)
{
    Pending *p = self->pending;
    p->target_fd = open(target, O_RDWR | O_CLOEXEC);
    if (p->target_fd < 0)
        return NULL;
    if (keep_old_bytes(self) != 0)
        return NULL;
    /* From here on an undo puts the old bytes back. */
    p->target_cut = 1;
    if (ftruncate(p->target_fd, 0) != 0)
        return NULL;
    int fd = dup(p->target_fd);
    if (fd < 0)
        return NULL;
    p->stream_fd = fd;
    self->mode = OUTPUT_IN_PLACE;
    self->durable = true;
    return stream_on(fd);
}

static FILE *open_renamed(C16Output *self, const char *target, bool exists,
                          const struct stat *st)
{
    Pending *p = self->pending;
    bool in_place = exists && st->st_nlink > 1;
    int fd = -1;
    if (!in_place) {
        fd = create_temp(self);
        if (fd < 0) {
            if (!exists || (errno != EACCES && errno != EPERM))
                return NULL;
            in_place = true;
        } else if (exists && !keep_identity(fd, st)) {
            close(fd);
            fd = -1;
            if (p->temp[0] != '\0')
                unlinkat(p->dir_fd, p->temp, 0);
            p->temp[0] = '\0';
            in_place = true;
        } else if (exists && fchmod(fd, st->st_mode & 07777) != 0) {
            int err = errno;
            close(fd);
            undo(p);
            errno = err;
            return NULL;
        }
    }
    if (in_place)
        return open_in_place(self, target);
    self->mode = OUTPUT_RENAME;
    self->durable = exists;
    return stream_on(fd);
}

C16Output *c16_output_open(const char *fname)
{
    if (fname == NULL || *fname == '\0') {
        errno = ENOENT;
        return NULL;
    }
    char *target = resolve_links(fname);
    if (target == NULL)
        return NULL;
    struct stat st;
    bool exists = stat(target, &st) == 0;
    if (!exists && errno != ENOENT) {
        int err = errno;
        free(target);
        errno = err;
        return NULL;
    }
    /* Renaming would replace a file we may not write to: refuse as opening
     * it for writing would. */
    if (exists && S_ISREG(st.st_mode) && access(target, W_OK) != 0) {
        int err = errno;
        free(target);
        errno = err;
        return NULL;
    }

    C16Output *self = (C16Output *)calloc(1, sizeof *self);
    c16_assert(self != NULL);
    if (exists && !S_ISREG(st.st_mode)) {
        self->mode = OUTPUT_DIRECT;
        self->stream = fopen(target, "wb");
        int err = errno;
        free(target);
        if (self->stream == NULL) {
            free(self);
            errno = err;
            return NULL;
        }
        setvbuf(self->stream, NULL, _IOFBF, 1 << 16);
        return self;
    }

    self->pending = pending_take();
    if (self->pending == NULL) {
        free(target);
        free(self);
        errno = EMFILE;
        return NULL;
    }
    const char *slash = strrchr(target, '/');
    char *dir;
    if (slash == NULL) {
        dir = strdup(".");
        self->base = strdup(target);
    } else {
        dir = strndup(target, slash == target ? 1 : (size_t)(slash - target));
        self->base = strdup(slash + 1);
    }
    c16_assert(dir != NULL);
    c16_assert(self->base != NULL);
    name_prefix(self, dir);
    self->pending->dir_fd = open(dir, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (self->pending->dir_fd >= 0)
        self->stream = open_renamed(self, target, exists, &st);
    int err = errno;
    free(dir);
    free(target);
    if (self->stream == NULL) {
        errno = err;
        c16_output_abandon(self);
        errno = err;
        return NULL;
    }
    return self;
}

FILE *c16_output_get_stream(C16Output *self)
{
    return self->stream;
}

int c16_output_close(C16Output *self)
{
    FILE *fp = self->stream;
    self->stream = NULL;
    int err = 0;
    if (fflush(fp) != 0)
        err = errno;
    if (err == 0 && self->durable && fsync(fileno(fp)) != 0 && errno != EINVAL)
        err = errno;
    if (err == 0 && self->mode == OUTPUT_RENAME && self->unnamed &&
        link_temp(self, fileno(fp)) != 0)
        err = errno;
    if (fclose(fp) != 0 && err == 0)
        err = errno;
    if (err == 0 && self->pending != NULL && self->pending->cancelled)
        err = EINTR;
    errno = err;
    return err == 0 ? 0 : -1;
}

static void output_free(C16Output *self)
{
    if (self->pending != NULL)
        pending_release(self->pending);
    free(self->base);
    free(self);
}

int c16_output_commit(C16Output *self)
{
    Pending *p = self->pending;
    int result = 0;
    if (p != NULL && p->cancelled) {
        errno = EINTR;
        result = -1;
    } else if (self->mode == OUTPUT_RENAME) {
        if (renameat(p->dir_fd, p->temp, p->dir_fd, self->base) != 0) {
            int err = errno;
            c16_output_abandon(self);
            errno = err;
            return -1;
        }
        p->temp[0] = '\0';
    } else if (self->mode == OUTPUT_IN_PLACE) {
        if (p->backup[0] != '\0')
            unlinkat(p->backup_dir_fd, p->backup, 0);
        p->backup[0] = '\0';
    }
    output_free(self);
    return result;
}

void c16_output_abandon(C16Output *self)
{
    if (self == NULL)
        return;
    int saved = errno;
    if (self->stream != NULL)
        fclose(self->stream);
    self->stream = NULL;
    Pending *p = self->pending;
    if (p != NULL && !p->cancelled) {
        sigset_t old;
        block_signals(&old);
        undo(p);
        sigprocmask(SIG_SETMASK, &old, NULL);
    }
    output_free(self);
    errno = saved;
}

int c16_output_write_file(const char *fname, const void *data, size_t size)
{
    C16Output *out = c16_output_open(fname);
    if (out == NULL)
        return -1;
    if (size > 0 && fwrite(data, 1, size, c16_output_get_stream(out)) != size) {
        c16_output_abandon(out);
        return -1;
    }
    if (c16_output_close(out) != 0) {
        c16_output_abandon(out);
        return -1;
    }
    return c16_output_commit(out);
}
