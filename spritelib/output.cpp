#include "output.h"

#include <errno.h>
#include <stdlib.h>

#include "check.h"
#include "platform.h"

struct C16Output {
    PlatformOutput *file;
    FILE *stream;
};

C16Output *c16_output_open(const char *fname)
{
    if (fname == NULL || *fname == '\0') {
        errno = ENOENT;
        return NULL;
    }
    int fd = -1;
    PlatformOutput *file = platform_output_open(fname, &fd);
    if (file == NULL)
        return NULL;
    FILE *fp = fdopen(fd, "wb");
    if (fp == NULL) {
        int err = errno;
        platform_close(fd);
        free(platform_output_abandon(file));
        errno = err;
        return NULL;
    }
    /* Whole blocks to the system, and a write failure found no later than
     * the close. */
    setvbuf(fp, NULL, _IOFBF, 1 << 16);
    C16Output *self = (C16Output *)calloc(1, sizeof *self);
    c16_assert(self != NULL);
    self->file = file;
    self->stream = fp;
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
    if (err == 0 && platform_output_finish(self->file, fileno(fp)) != 0)
        err = errno;
    if (fclose(fp) != 0 && err == 0)
        err = errno;
    if (err == 0 && platform_output_interrupted(self->file))
        err = EINTR;
    errno = err;
    return err == 0 ? 0 : -1;
}

int c16_output_commit(C16Output *self)
{
    int r = platform_output_commit(self->file);
    int err = errno;
    free(self);
    errno = err;
    return r;
}

void c16_output_abandon(C16Output *self)
{
    if (self == NULL)
        return;
    int saved = errno;
    if (self->stream != NULL)
        fclose(self->stream);
    free(platform_output_abandon(self->file));
    free(self);
    errno = saved;
}

int c16_output_catch_signals(void)
{
    return platform_catch_signals();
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
