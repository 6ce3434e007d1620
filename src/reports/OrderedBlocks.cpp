/*
 * Runs fill on worker threads and handOver on the caller, sharing one mutex. Each worker claims
 * the next block number and waits on handed until that block lies within `workers` of the last
 * block handed over. It then fills the block and flags it in done. The caller waits on filled for
 * each block in turn. A failure records the first exception and sets stop, which every wait also
 * checks.
 */
#include "OrderedBlocks.h"

#include "ThreadBudget.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

void OrderedBlocks::run(int blocks, int workers, const std::function<void(int)>& fill,
                        const std::function<void(int)>& handOver)
{
    // No more workers than blocks; with zero or negative blocks the loop below runs no times.
    if (workers > blocks)
        workers = blocks;
    if (workers <= 0) {
        for (int b = 0; b < blocks; ++b) {
            fill(b);
            handOver(b);
        }
        return;
    }
    std::mutex mutex;
    std::condition_variable filled;
    std::condition_variable handed;
    std::vector<char> done(size_t(blocks), 0);
    int next = 0;      // next block a worker takes
    int given = 0;     // blocks handed over
    bool stop = false;
    std::exception_ptr error;
    auto fail = [&](std::exception_ptr e) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!error)
            error = e;
        stop = true;
    };
    auto work = [&] {
        for (;;) {
            int b;
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (stop || next >= blocks)
                    return;
                b = next++;
                // With workers 3 and given 0, blocks 0 to 2 go ahead, and block 3 waits until
                // block 0 is handed over.
                handed.wait(lock, [&] { return stop || b < given + workers; });
                if (stop)
                    return;
            }
            try {
                fill(b);
            } catch (...) {
                fail(std::current_exception());
            }
            {
                const std::lock_guard<std::mutex> lock(mutex);
                // Set after a failed fill too, so the caller waiting on this block wakes and then
                // finds stop.
                done[size_t(b)] = 1;
            }
            filled.notify_one();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < workers; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer workers
        }
    }
    // Not one thread started, so the whole run goes serially on this thread.
    if (threads.empty()) {
        run(blocks, 0, fill, handOver);
        return;
    }
    try {
        for (int b = 0; b < blocks; ++b) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                filled.wait(lock, [&] { return stop || done[size_t(b)] != 0; });
                if (stop)
                    break;
            }
            handOver(b);
            {
                const std::lock_guard<std::mutex> lock(mutex);
                given = b + 1;
            }
            handed.notify_all();
        }
    } catch (...) {
        fail(std::current_exception());
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Releases workers still waiting for their turn, so that join returns.
        stop = true;
    }
    handed.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    if (error)
        std::rethrow_exception(error);
}

int OrderedBlocks::workersFor(int blocks)
{
    return ThreadBudget::helpers(blocks);
}
