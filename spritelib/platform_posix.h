/* What the POSIX side of the outputs shares: platform_posix.cpp (records,
 * signals, names, renames), platform_posix_attributes.cpp and
 * platform_posix_in_place.cpp.  Private to them. */
#ifndef SPRITELIB_PLATFORM_POSIX_H
#define SPRITELIB_PLATFORM_POSIX_H

#include <signal.h>
#include <sys/stat.h>

#include <atomic>

#include "platform.h"

/* Longest name a folder entry can have here; names made here are cut to fit
 * the folder's own limit, never this buffer's. */
enum { NAME_BYTES = 256 };

typedef enum {
    OUTPUT_DIRECT,   /* a device or pipe, written as it is */
    OUTPUT_RENAME,   /* a temporary file renamed over the target */
    OUTPUT_IN_PLACE  /* the target rewritten, its old bytes kept aside */
} OutputMode;

/* What the signal handler needs to undo an output: descriptors and names
 * short enough for fixed storage, so that it calls nothing but the system. */
typedef struct Pending {
    struct Pending *next;
    std::atomic<int> used;           /* 0 free, 1 an open output's, 2 being set up */
    volatile sig_atomic_t cancelled; /* a signal has undone it already */
    int dir_fd;                      /* the target's folder */
    char temp[NAME_BYTES];           /* named temporary file in it, or "" */
    int target_fd;                   /* in place: the target, for putting back */
    bool locked;                     /* in place: target_fd holds the lock of... */
    dev_t locked_dev;                /* ...this file */
    ino_t locked_ino;
    int stream_fd;                   /* in place: the writer's descriptor */
    int backup_fd;                   /* in place: the old bytes, or -1 */
    volatile sig_atomic_t target_cut; /* in place: the target may have lost them */
    int backup_dir_fd;
    char backup[NAME_BYTES];         /* the backup's name in its folder, or "" */
} Pending;

struct PlatformOutput {
    OutputMode mode;
    bool create;   /* a new file only: never replace one */
    bool durable;  /* older data is replaced: sync before it goes */
    bool unnamed;  /* rename: the temporary file has no name yet */
    bool placed;   /* rename: linked as the target itself, nothing to rename */
    char *dir;     /* the target's folder */
    char *base;    /* the target's name in its folder */
    char *backup_path; /* in place: where the old bytes are kept, for messages */
    long name_max; /* 0 until first needed */
    Pending *pending;
};

/* platform_posix.cpp */
void block_signals(sigset_t *old);
int copy_all(int from, int to);
/* Whether another open output of this process writes the file st in place,
 * holding its lock. */
bool locked_here(const Pending *self, const struct stat *st);
/* Whether unnamed files (O_TMPFILE) can be given a name later. */
bool unnamed_files_usable(void);
/* Links the unnamed file fd as name in the folder dir_fd: 0, or -1 with
 * errno set (EEXIST when the name is taken). */
int link_unnamed(int fd, int dir_fd, const char *name);
/* base cut at a character boundary so that base + suffix fits the folder's
 * longest name, into name (NAME_BYTES). */
void fitted_name(PlatformOutput *self, const char *before, const char *after, char *name);

/* platform_posix_attributes.cpp: gives the new file fd the extended
 * attributes of target (its ACLs among them) and no others; false when one
 * cannot be had, and a rename would then change them, or with errno ENOMEM
 * when memory ran out (after its ERROR line: the output fails). */
bool keep_attributes(const char *target, int fd);

/* A copy of the first len bytes of text and a '\0', from the C heap as
 * every block of the outputs (so that a heap that runs out is seen alike
 * for each); NULL after the ERROR line of a failed allocation, with
 * C16_ERR_MEMORY and errno ENOMEM. */
char *text_copy(const char *text, size_t len);

/* After a failed allocation: the ERROR line, C16_ERR_MEMORY, errno ENOMEM. */
#define output_no_memory(cond)                                                    \
    do {                                                                          \
        c16_fail_memory(__FILE__, __LINE__, __func__, cond);                      \
        errno = ENOMEM;                                                           \
    } while (0)

/* platform_posix_in_place.cpp: the target rewritten where it is, under a
 * lock, once its old bytes are safe in a backup.  The descriptor for the new
 * bytes, or -1 with errno set. */
int open_in_place(PlatformOutput *self, const char *target, const struct stat *st);
/* Drops the backup once the new bytes are synced. */
void forget_backup(PlatformOutput *self);

#endif
