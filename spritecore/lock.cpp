/*
 * Gives every caller the same mutex, created on the first call; C++ makes that creation
 * thread-safe. It is not recursive, so a thread already holding it must not lock it again.
 */
#include "lock.h"

std::mutex &core_lock(void)
{
    static std::mutex lock;
    return lock;
}
