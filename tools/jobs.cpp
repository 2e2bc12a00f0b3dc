/*
 * Spreads the preparation of items over threads while the calling thread finishes them in index
 * order. Workers take the next index under a mutex, prepare it unlocked and mark it ready; the
 * caller waits for that mark, finishes the item and raises the finished count, which lets workers
 * go on. Both sides wait on one condition variable, hence notify_all.
 */
#include "jobs.h"

#include <condition_variable>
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
    std::condition_variable changed;
    std::vector<bool> ready(count, false);
    size_t next = 0, finished = 0;

    auto worker = [&]() {
        for (;;) {
            size_t i;
            {
                std::unique_lock<std::mutex> g(m);
                // With 4 jobs ahead is 8, so index 8 waits until item 0 is finished. The test on
                // count lets workers leave once the indices run out.
                changed.wait(g, [&] { return next >= count || next < finished + ahead; });
                if (next >= count)
                    return;
                i = next++;
            }
            prepare(i);
            {
                std::lock_guard<std::mutex> g(m);
                ready[i] = true;
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < jobs && t < count; t++)
        threads.emplace_back(worker);
    for (size_t i = 0; i < count; i++) {
        start(i);
        {
            std::unique_lock<std::mutex> g(m);
            changed.wait(g, [&] { return ready[i]; });
        }
        finish(i);
        {
            std::lock_guard<std::mutex> g(m);
            finished = i + 1;
        }
        changed.notify_all();
    }
    for (std::thread &t : threads)
        t.join();
}
