/*
 * Records each fsync and the inode behind its descriptor before passing the call on; a failed
 * fstat records inode 0.
 */
#include "sync_count.h"

#include <sys/stat.h>

static SyncCount counted;

extern "C" int __real_fsync(int fd);

extern "C" int __wrap_fsync(int fd)
{
    struct stat st;
    counted.calls++;
    counted.last_inode = fstat(fd, &st) == 0 ? st.st_ino : 0;
    return __real_fsync(fd);
}

void sync_count_reset(void)
{
    counted = SyncCount{};
}

SyncCount sync_count(void)
{
    return counted;
}
