/*
 * Replaces a file in one step: the data goes to a hidden temporary file in the same directory, is
 * synced, and is renamed over the target. safe_file_write and safe_file_abandon share one buffer
 * for the temporary name, and an empty name means there is nothing to remove. As it holds a single
 * name, two writes must not overlap.
 */
#include "safe_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/* The temporary file of the write under way, for safe_file_abandon, which
 * may run in a signal handler: a fixed buffer, emptied by one store. */
static char pending[4096];

static std::string reason(const char *what)
{
    return std::string(what) + ": " + strerror(errno);
}

static bool write_all(int fd, const unsigned char *p, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take fewer bytes than asked, so the next turn goes on from where it stopped.
        p += n;
        size -= (size_t)n;
    }
    return true;
}

bool safe_file_write(const std::string &path, const void *data, size_t size, std::string *error)
{
    struct stat st;
    bool exists = stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        *error = "not a regular file";
        return false;
    }
    /* rename() would replace a file the user may not write to. */
    if (exists && access(path.c_str(), W_OK) != 0) {
        *error = reason("cannot write");
        return false;
    }

    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // For "a/b.c16" this is "a/.b.c16.XXXXXX". Staying in one directory keeps the rename within
    // one file system, which rename needs.
    std::string tmp = dir + "." + base + ".XXXXXX";
    if (tmp.size() >= sizeof pending) {
        *error = "file name too long";
        return false;
    }
    memcpy(pending, tmp.c_str(), tmp.size() + 1);

    int fd = mkstemp(pending);
    if (fd < 0) {
        pending[0] = '\0';
        *error = reason("cannot create");
        return false;
    }
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, so it is put back at once. mkstemp makes files
        // with mode 0600; under a mask of 022 a new file gets 0666 & ~022 = 0644 instead.
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = fchmod(fd, mode) == 0;
    if (!ok)
        *error = reason("cannot set permissions");
    if (ok && !(ok = write_all(fd, static_cast<const unsigned char *>(data), size)))
        *error = reason("cannot write");
    // EINVAL means this kind of file cannot be synced at all, which does not count as a failed
    // write.
    if (ok && !(ok = fsync(fd) == 0 || errno == EINVAL))
        *error = reason("cannot write");
    if (close(fd) != 0 && ok) {
        ok = false;
        *error = reason("cannot write");
    }
    if (ok && rename(pending, path.c_str()) != 0) {
        ok = false;
        *error = reason("cannot replace");
    }
    if (!ok)
        unlink(pending);
    pending[0] = '\0';
    return ok;
}

void safe_file_abandon(void)
{
    if (pending[0] != '\0')
        unlink(pending);
    pending[0] = '\0';
}
