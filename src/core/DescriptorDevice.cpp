/*
 * Gathers writes into a 64 KiB buffer and pushes them to the descriptor in a loop until every byte
 * is written or the system refuses. The first refusal is kept, and each later write and flush then
 * fails. Closing flushes but leaves the descriptor open.
 */
#include "DescriptorDevice.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {
// Size of the gathering buffer; writes that fit into what remains are only appended.
constexpr int kBlock = 64 * 1024;
} // namespace

DescriptorDevice::DescriptorDevice(int fd)
    : m_fd(fd)
{
    m_gathered.reserve(kBlock);
}

DescriptorDevice::~DescriptorDevice()
{
    close();
}

qint64 DescriptorDevice::readData(char*, qint64)
{
    // The device is write-only, so every read fails.
    return -1;
}

bool DescriptorDevice::writeOut(const char* data, qint64 size)
{
    while (size > 0 && m_failure.isEmpty()) {
        const ssize_t written = ::write(m_fd, data, size_t(size));
        // A write interrupted by a signal is retried.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that puts nothing and reports nothing would loop for
            // ever: it counts as the disk being full.
            m_failure = QString::fromLocal8Bit(std::strerror(written < 0 ? errno : ENOSPC));
            setErrorString(m_failure);
            break;
        }
        data += written;
        size -= written;
    }
    return m_failure.isEmpty();
}

qint64 DescriptorDevice::writeData(const char* data, qint64 size)
{
    // Counted before the failure check, so refused bytes are included in handed().
    m_handed += size;
    if (!m_failure.isEmpty())
        return -1;
    // Example: with 60000 bytes gathered, a 10000-byte write does not fit, so the 60000 are
    // flushed and the 10000 written directly without being gathered.
    if (m_gathered.size() + size <= kBlock) {
        m_gathered.append(data, int(size));
        return size;
    }
    if (!flush() || !writeOut(data, size))
        return -1;
    return size;
}

bool DescriptorDevice::flush()
{
    if (!m_gathered.isEmpty()) {
        // The buffer is emptied even when the write failed, so a failed block is never retried.
        writeOut(m_gathered.constData(), m_gathered.size());
        m_gathered.clear();
    }
    return m_failure.isEmpty();
}

void DescriptorDevice::close()
{
    // Flushes only while open; a second close has nothing to do.
    if (isOpen())
        flush();
    QIODevice::close();
}
