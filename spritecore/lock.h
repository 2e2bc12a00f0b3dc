/* The lock of a program that calls the library from more than one thread.
 *
 * The library keeps the outcome of its last operation (c16_ERR) and its
 * last log line in globals of the process, so two threads in it at once
 * would read each other's results.  A front-end with threads (the
 * converter's jobs, an image loader inside a program that loads in several
 * threads) holds this lock around every library and core call and every
 * read of what they left behind, and calls nothing of the host's while it
 * holds it. */
#ifndef SPRITECORE_LOCK_H
#define SPRITECORE_LOCK_H

#include <mutex>

std::mutex &core_lock(void);

#endif
