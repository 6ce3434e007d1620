#pragma once

#include <functional>
#include <memory>

class QThreadPool;

// Threads kept from one job to the next, for work that a redraw splits in
// parts and waits for: a chart redraws every half second, and threads
// started and ended each time would cost more than some of the parts.
// run() waits for the parts it started, not for the pool to empty (which
// would end its threads); the threads end when the pool is destroyed, which
// waits for them.
class WorkerPool
{
public:
    WorkerPool();
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs part(1) .. part(parts - 1) on the pool's threads and part(0) on
    // the calling thread, and returns when every part has returned. The
    // pool holds as many threads as the most parts ever asked for, less one.
    // An exception of any part is thrown from here once every part has
    // returned (the first one caught, when several throw); the pool stays
    // usable.
    void run(int parts, const std::function<void(int)>& part);

private:
    std::unique_ptr<QThreadPool> m_pool;
};
