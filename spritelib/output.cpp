/*
 * Ties a platform output to a buffered stream on its descriptor, used in the order open, write,
 * close, then commit or abandon. Close ends the stream but keeps the record, which commit or
 * abandon then frees. Clean-up calls are wrapped so that errno still names the failure that led to
 * them.
 */
#include "output.h"

#include <errno.h>
#include <stdlib.h>

#include "check.h"
#include "platform.h"

struct C16Output {
    PlatformOutput *file;
    FILE *stream;
};

/* Where the old bytes of the last output this thread gave up lie, when they
 * could not be put back. */
static thread_local char *damaged_backup;

// Takes ownership of backup and frees the one before; NULL just clears it.
static void set_damage(char *backup)
{
    free(damaged_backup);
    damaged_backup = backup;
}

static C16Output *output_open(const char *fname, int how)
{
    set_damage(NULL);
    if (*fname == '\0') {
        errno = ENOENT;
        return NULL;
    }
    int fd = -1;
    PlatformOutput *file = platform_output_open(fname, how, &fd);
    if (file == NULL)
        return NULL;
    FILE *fp = fdopen(fd, "wb");
    if (fp == NULL) {
        int err = errno;
        // Without a stream nothing else owns fd, so it is closed directly; once fdopen has
        // succeeded, fclose does that.
        platform_close(fd);
        set_damage(platform_output_abandon(file));
        errno = err;
        return NULL;
    }
    /* Whole blocks to the system, and a write failure found no later than
     * the close. */
    setvbuf(fp, NULL, _IOFBF, 1 << 16);
    C16Output *self = (C16Output *)calloc(1, sizeof *self);
    if (self == NULL) {
        c16_fail_memory(__FILE__, __LINE__, __func__, "self != NULL");
        fclose(fp);
        set_damage(platform_output_abandon(file));
        errno = ENOMEM;
        return NULL;
    }
    self->file = file;
    self->stream = fp;
    return self;
}

C16Output *c16_output_open(const char *fname)
{
    c16_return_val_if_fail(fname != NULL, C16_ERR_NULL_ARG, NULL);
    return output_open(fname, PLATFORM_REPLACE);
}

C16Output *c16_output_create(const char *fname)
{
    c16_return_val_if_fail(fname != NULL, C16_ERR_NULL_ARG, NULL);
    return output_open(fname, PLATFORM_CREATE);
}

FILE *c16_output_get_stream(C16Output *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, NULL);
    return self->stream;
}

int c16_output_close(C16Output *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, -1);
    c16_return_val_if_fail(self->stream != NULL, C16_ERR_GENERAL, -1);
    FILE *fp = self->stream;
    // Cleared before anything can fail, so a second close is refused and a later abandon does not
    // close the stream again.
    self->stream = NULL;
    int err = 0;
    if (fflush(fp) != 0)
        err = errno;
    // Runs after the flush, so the descriptor has all the bytes, and before fclose, while it is
    // still open.
    if (err == 0 && platform_output_finish(self->file, fileno(fp)) != 0)
        err = errno;
    if (fclose(fp) != 0 && err == 0)
        err = errno;
    // Asked last and only without an earlier error, so the first failure keeps its errno.
    if (err == 0 && platform_output_interrupted(self->file))
        err = EINTR;
    errno = err;
    return err == 0 ? 0 : -1;
}

// The record is gone after this call whether it succeeds or not, so the caller must not abandon it
// afterwards.
int c16_output_commit(C16Output *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, -1);
    if (self->stream != NULL) {
        /* Never closed: nothing is known to be complete. */
        c16_output_abandon(self);
        errno = EINVAL;
        return -1;
    }
    int r = platform_output_commit(self->file);
    int err = errno;
    free(self);
    errno = err;
    return r;
}

// Works before or after c16_output_close, and leaves errno as it was so that callers can still
// report the cause.
void c16_output_abandon(C16Output *self)
{
    if (self == NULL)
        return;
    int saved = errno;
    if (self->stream != NULL)
        fclose(self->stream);
    set_damage(platform_output_abandon(self->file));
    free(self);
    errno = saved;
}

// The string stays owned here and lasts until this thread next opens or abandons an output.
const char *c16_output_damaged_backup(void)
{
    return damaged_backup;
}

int c16_output_catch_signals(void)
{
    return platform_catch_signals();
}

int c16_output_write_file(const char *fname, const void *data, size_t size)
{
    c16_return_val_if_fail(fname != NULL, C16_ERR_NULL_ARG, -1);
    c16_return_val_if_fail(data != NULL || size == 0, C16_ERR_NULL_ARG, -1);
    C16Output *out = c16_output_open(fname);
    if (out == NULL)
        return -1;
    // With size 0 the write is skipped, so data may be NULL and the output is still closed and
    // committed with no bytes written.
    if (size > 0 && fwrite(data, 1, size, c16_output_get_stream(out)) != size) {
        c16_output_abandon(out);
        return -1;
    }
    if (c16_output_close(out) != 0) {
        c16_output_abandon(out);
        return -1;
    }
    // No abandon follows a failed commit, because commit has already released out.
    return c16_output_commit(out);
}
