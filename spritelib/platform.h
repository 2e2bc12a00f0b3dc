/* The system's side of the library's outputs (output.h): how a file is put
 * in place, kept safe meanwhile and given up again.  Private to spritelib;
 * one implementation per system (platform_posix*.cpp, chosen in CMake by
 * the name's prefix), every system call of the outputs behind these few
 * functions.
 *
 * A record stands for one file being written.  The bytes go to the
 * descriptor platform_output_open hands out; the caller wraps it in a stream
 * and, once everything is written and flushed, calls platform_output_finish
 * before closing it, then commit or abandon.
 *
 * Records are undone on an interruption only once the program asked for it
 * (platform_catch_signals); how an implementation finds its open records
 * then is its own business.  Failures come with errno set. */
#ifndef SPRITELIB_PLATFORM_H
#define SPRITELIB_PLATFORM_H

typedef struct PlatformOutput PlatformOutput;

/* What an output may do to a file of the target's name. */
enum {
    PLATFORM_REPLACE = 0, /* replace it, keeping what the user has */
    PLATFORM_CREATE = 1   /* nothing: EEXIST if there is one, at the open or the commit */
};

/* Starts writing the file fname names (how: PLATFORM_REPLACE or
 * PLATFORM_CREATE): the descriptor for its bytes in *fd.  NULL with errno
 * set when it cannot be written at all. */
PlatformOutput *platform_output_open(const char *fname, int how, int *fd);

/* Everything is written to fd and flushed, which is still open: makes the
 * bytes durable where they replace older data, and gives a new file its
 * name where that is done before the commit.  0, or -1 with errno set. */
int platform_output_finish(PlatformOutput *self, int fd);

/* Whether an interruption has undone the output already (its bytes went
 * nowhere since). */
int platform_output_interrupted(const PlatformOutput *self);

/* Puts the written file in place of the target and releases self (also on
 * failure): 0, or -1 with errno set and the target as it was. */
int platform_output_commit(PlatformOutput *self);

/* Gives the write up, undoing what it did, and releases self; errno kept.
 * NULL when the target is as it was; when the old bytes could not be put
 * back, the name of the file that still holds them (malloc'd, the
 * caller's). */
char *platform_output_abandon(PlatformOutput *self);

/* Closes a descriptor platform_output_open gave, where no stream took it. */
void platform_close(int fd);

/* Undoes every open output on the program's interruptions (on POSIX
 * SIGINT, SIGTERM and SIGHUP), then lets the interruption take the course
 * it had before; and has a write past the file size limit fail instead of
 * ending the process.  Once per process; later calls do nothing.  0, or -1
 * with errno set. */
int platform_catch_signals(void);

#endif
