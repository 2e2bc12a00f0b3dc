/*
 * Stands in front of pwrite and fails calls on one chosen file, passing the others to the real
 * function. The file is known by device and inode, so a descriptor matches whatever path it was
 * opened by.
 */
#include "write_faults.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

static dev_t failing_dev;
static ino_t failing_ino;
// 0 means that no file is failing.
static int failing_err;

extern "C" ssize_t __real_pwrite(int fd, const void *buf, size_t count, off_t offset);

extern "C" ssize_t __wrap_pwrite(int fd, const void *buf, size_t count, off_t offset)
{
    struct stat st;
    if (failing_err != 0 && fstat(fd, &st) == 0 && st.st_dev == failing_dev &&
        st.st_ino == failing_ino) {
        errno = failing_err;
        return -1;
    }
    return __real_pwrite(fd, buf, count, offset);
}

void write_faults_fail_file(const std::string &path, int err)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return;
    failing_dev = st.st_dev;
    failing_ino = st.st_ino;
    failing_err = err;
}

void write_faults_clear(void)
{
    failing_err = 0;
}
