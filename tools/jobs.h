/* Working on several files at a time.  Every call into the library or the
 * core, writes included, is made under core_lock() (spritecore/lock.h);
 * PNG coding runs outside it. */
#ifndef SPRITE_TOOL_JOBS_H
#define SPRITE_TOOL_JOBS_H

#include <cstddef>
#include <functional>
#include <mutex>

#include "spritecore/lock.h"

/* prepare(i) for every i below count, on up to jobs threads in any order,
 * a few items ahead at most; finish(i) on the calling thread in index order,
 * each as soon as its prepare(i) is done, so that what finish says and
 * writes comes out as with one job.  start(i) on the calling thread once
 * item i is the next to finish (before its prepare, with one job). */
void run_in_order(size_t count, unsigned jobs, const std::function<void(size_t)> &start,
                  const std::function<void(size_t)> &prepare,
                  const std::function<void(size_t)> &finish);

/* The processors this process may run on (its affinity, as nproc counts
 * them), at least 1. */
unsigned default_jobs(void);

#endif
