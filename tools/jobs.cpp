#include "jobs.h"

#include <condition_variable>
#include <sched.h>
#include <thread>
#include <vector>

void run_in_order(size_t count, unsigned jobs, const std::function<void(size_t)> &start,
                  const std::function<void(size_t)> &prepare,
                  const std::function<void(size_t)> &finish)
{
    if (jobs <= 1 || count <= 1) {
        for (size_t i = 0; i < count; i++) {
            start(i);
            prepare(i);
            finish(i);
        }
        return;
    }
    /* Items prepared but not finished hold their pictures: keep few. */
    const size_t ahead = 2 * (size_t)jobs;
    std::mutex m;
    /* Each side waits on its own condition and is woken only when it can
     * go on: the calling thread when an item is ready (it alone waits for
     * that), one job when a finished item makes room for one more.  Waking
     * every thread at each step cost more than the work, with many jobs. */
    std::condition_variable room, done;
    std::vector<bool> ready(count, false);
    size_t next = 0, finished = 0;

    auto worker = [&]() {
        for (;;) {
            size_t i;
            {
                std::unique_lock<std::mutex> g(m);
                room.wait(g, [&] { return next >= count || next < finished + ahead; });
                if (next >= count)
                    return;
                i = next++;
            }
            /* The last item taken: the jobs still waiting have nothing
             * left to wait for. */
            if (i + 1 == count)
                room.notify_all();
            prepare(i);
            {
                std::lock_guard<std::mutex> g(m);
                ready[i] = true;
            }
            done.notify_one();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < jobs && t < count; t++)
        threads.emplace_back(worker);
    for (size_t i = 0; i < count; i++) {
        start(i);
        {
            std::unique_lock<std::mutex> g(m);
            done.wait(g, [&] { return ready[i]; });
        }
        finish(i);
        {
            std::lock_guard<std::mutex> g(m);
            finished = i + 1;
        }
        room.notify_one();
    }
    for (std::thread &t : threads)
        t.join();
}

unsigned default_jobs(void)
{
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return (unsigned)CPU_COUNT(&set);
#endif
    unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}
