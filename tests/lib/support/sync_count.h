/* fsync calls of the code under test, counted.
 *
 * spritelib_tests is linked with --wrap=fsync, so the library's calls pass
 * through sync_count.cpp, which remembers how many there were and the inode
 * of the last file synced. */
#ifndef TESTS_LIB_SUPPORT_SYNC_COUNT_H
#define TESTS_LIB_SUPPORT_SYNC_COUNT_H

#include <sys/types.h>

struct SyncCount {
    int calls;
    ino_t last_inode;
};

void sync_count_reset(void);
SyncCount sync_count(void);

#endif
