#include "transport/ThreadIdle.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace {
// The thread's own counts, kept open: asked for each piece a link delivers
// inside a line, a read of a few microseconds instead of an open and close.
class Counts
{
public:
    Counts() : m_fd(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~Counts()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Counts(const Counts&) = delete;
    Counts& operator=(const Counts&) = delete;

    // Nanoseconds the thread has run and has waited for a processor, added.
    bool busyNs(qint64& busy) const
    {
        if (m_fd < 0)
            return false;
        char text[128];
        const ssize_t n = ::pread(m_fd, text, sizeof text - 1, 0);
        if (n <= 0)
            return false;
        text[n] = '\0';
        char* end = nullptr;
        const unsigned long long ran = std::strtoull(text, &end, 10);
        if (end == text)
            return false;
        char* rest = end;
        const unsigned long long waited = std::strtoull(rest, &end, 10);
        if (end == rest)
            return false;
        busy = qint64(ran + waited);
        return true;
    }

private:
    int m_fd;
};
} // namespace

qint64 ThreadIdle::nowNs()
{
    thread_local const Counts counts;
    const qint64 real =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    qint64 busy = 0;
    return counts.busyNs(busy) ? real - busy : real;
}
