#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/xattr.h>

#include "check.h"
#include "platform_posix.h"

/* The names of the extended attributes of a path or a descriptor, each
 * ended by '\0', in a block of *size bytes (malloc'd); NULL with *size 0
 * when there are none or the file system keeps none (or with *ok false and
 * errno ENOMEM, when memory ran out). */
static char *attribute_names(const char *path, int fd, ssize_t *size, bool *ok)
{
    *ok = true;
    for (;;) {
        ssize_t n = path != NULL ? listxattr(path, NULL, 0) : flistxattr(fd, NULL, 0);
        if (n <= 0) {
            *size = 0;
            *ok = n == 0 || errno == ENOTSUP;
            return NULL;
        }
        char *names = (char *)malloc((size_t)n);
        if (names == NULL) {
            output_no_memory("names != NULL");
            *size = 0;
            *ok = false;
            return NULL;
        }
        *size = path != NULL ? listxattr(path, names, (size_t)n) : flistxattr(fd, names, (size_t)n);
        if (*size >= 0)
            return names;
        free(names);
        if (errno != ERANGE) {
            *size = 0;
            *ok = false;
            return NULL;
        }
    }
}

static bool listed(const char *names, ssize_t size, const char *name)
{
    for (ssize_t at = 0; at < size; at += (ssize_t)strlen(names + at) + 1)
        if (strcmp(names + at, name) == 0)
            return true;
    return false;
}

/* Copies one attribute from path to fd. */
static bool copy_attribute(const char *path, const char *name, int fd)
{
    for (;;) {
        ssize_t n = getxattr(path, name, NULL, 0);
        if (n < 0)
            return errno == ENODATA; /* gone meanwhile: nothing to keep */
        void *value = malloc(n > 0 ? (size_t)n : 1);
        if (value == NULL) {
            output_no_memory("value != NULL");
            return false;
        }
        ssize_t got = getxattr(path, name, value, (size_t)n);
        bool ok = got >= 0 && fsetxattr(fd, name, value, (size_t)got, 0) == 0;
        int err = errno;
        free(value);
        if (got < 0 && err == ERANGE)
            continue;
        return ok;
    }
}

bool keep_attributes(const char *target, int fd)
{
    bool ok_old, ok_new = false;
    ssize_t old_size, new_size = 0;
    char *old_names = attribute_names(target, -1, &old_size, &ok_old);
    /* The new file may have been given some of its own, as an ACL its
     * folder passes on: it is to have the target's alone. */
    char *new_names =
        ok_old ? attribute_names(NULL, fd, &new_size, &ok_new) : NULL;
    bool ok = ok_old && ok_new;
    for (ssize_t at = 0; ok && at < new_size; at += (ssize_t)strlen(new_names + at) + 1)
        if (!listed(old_names, old_size, new_names + at))
            ok = fremovexattr(fd, new_names + at) == 0 || errno == ENODATA;
    for (ssize_t at = 0; ok && at < old_size; at += (ssize_t)strlen(old_names + at) + 1)
        ok = copy_attribute(target, old_names + at, fd);
    free(old_names);
    free(new_names);
    return ok;
}
