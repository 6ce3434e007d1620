#include "WorkerPool.h"

#include <QRunnable>
#include <QThreadPool>

#include <condition_variable>
#include <exception>
#include <mutex>

WorkerPool::WorkerPool() = default;

WorkerPool::~WorkerPool() = default;

void WorkerPool::run(int parts, const std::function<void(int)>& part)
{
    if (parts > 1) {
        if (!m_pool) {
            m_pool = std::make_unique<QThreadPool>();
            // Idle threads wait for the next job instead of ending.
            m_pool->setExpiryTimeout(-1);
            m_pool->setMaxThreadCount(parts - 1);
        } else if (m_pool->maxThreadCount() < parts - 1) {
            m_pool->setMaxThreadCount(parts - 1);
        }
    }
    std::mutex mutex;
    std::condition_variable finished;
    int running = 0;
    // The first exception of any part, thrown from here once all have
    // returned. One left to escape a pool thread would end the program.
    std::exception_ptr failure;
    for (int k = 1; k < parts; ++k) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            ++running;
        }
        m_pool->start(QRunnable::create([&part, &mutex, &finished, &running, &failure, k] {
            std::exception_ptr thrown;
            try {
                part(k);
            } catch (...) {
                thrown = std::current_exception();
            }
            // Told under the lock: once it is let go, this call may return
            // and nothing of it is touched again.
            const std::lock_guard<std::mutex> lock(mutex);
            if (thrown && !failure)
                failure = thrown;
            if (--running == 0)
                finished.notify_one();
        }));
    }
    try {
        part(0);
    } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!failure)
            failure = std::current_exception();
    }
    // The other parts use what this call holds: they finish first, whatever
    // happened to this one.
    {
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [&] { return running == 0; });
    }
    if (failure)
        std::rethrow_exception(failure);
}
