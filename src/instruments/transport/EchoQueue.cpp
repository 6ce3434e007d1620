#include "transport/EchoQueue.h"

namespace {
// A driver that only writes (a channel set-up of a few hundred commands)
// must not grow the queue without end; the echoes that can still be on their
// way are those of the last few commands.
constexpr int MaxPending = 64;
} // namespace

void EchoQueue::sent(const QString& command)
{
    const QString line = command.trimmed();
    if (line.isEmpty())
        return;
    m_pending.append(line);
    while (m_pending.size() > MaxPending)
        m_pending.removeFirst();
}

bool EchoQueue::isEcho(const QString& line)
{
    const int at = m_pending.indexOf(line.trimmed());
    if (at < 0)
        return false;
    m_pending.erase(m_pending.begin(), m_pending.begin() + at + 1);
    return true;
}

bool EchoQueue::mayBeEcho(const QString& head) const
{
    const QString start = head.trimmed();
    for (const QString& command : m_pending) {
        if (command.startsWith(start))
            return true;
    }
    return false;
}
