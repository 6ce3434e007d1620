/*
 * Copies one open file's bytes into another descriptor with plain read and write calls, then
 * flushes and checks the written size, and compares two open files block by block. A local stop
 * lambda records only the first failure, so a later error such as a failing close cannot hide the
 * cause, and it clears ok so every later step is skipped.
 */
#include "FlushedCopy.h"

#include "DatabaseBackup.h"
#include "PrivateMode.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

bool FlushedCopy::copy(int in, int out, bool ownerOnly, Failure* failure, bool keepOpen)
{
    bool ok = true;
    const auto stop = [&](bool reading, const QString& reason) {
        if (ok && failure)
            *failure = {reason, reading};
        ok = false;
    };
    struct stat st {};
    struct stat shown {};
    if (::fstat(in, &st) != 0)
        stop(true, systemError(errno));
    else if (!ownerOnly && PrivateMode::apply(out, st.st_mode & 0777, shown) != PrivateMode::Outcome::Kept)
        stop(false, systemError(errno));
    char buffer[1 << 16];
    qint64 copied = 0;
    while (ok) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno != EINTR)
                stop(true, systemError(errno));
            continue;
        }
        // Partial writes continue where they stopped: got 65536 and a first write of 40000 leaves
        // 25536 to write from buffer+40000; a write of zero becomes EIO so the loop cannot spin.
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put > 0)
                done += put;
            else if (put == 0 || errno != EINTR)
                stop(false, systemError(put == 0 ? EIO : errno));
        }
        // Reached once, after the first block is fully written and before copied grows; an empty
        // source never reaches it.
        if (ok && copied == 0)
            DatabaseBackup::reached(DatabaseBackup::Step::FirstBlockCopied);
        copied += got;
    }
    if (ok && ::fsync(out) != 0)
        stop(false, systemError(errno));
    // Every byte handed over has to be on the disk, whatever a file system
    // said on the way.
    struct stat written {};
    if (ok && ::fstat(out, &written) != 0)
        stop(false, systemError(errno));
    else if (ok && written.st_size != copied)
        stop(false, tr("磁盘上的文件有%1字节，写入的是%2字节").arg(qint64(written.st_size)).arg(copied));
    if (!keepOpen && ::close(out) != 0)
        stop(false, systemError(errno));
    return ok;
}

bool FlushedCopy::sameContent(int a, int b, QString& reason)
{
    struct stat first {};
    struct stat second {};
    if (::fstat(a, &first) != 0 || ::fstat(b, &second) != 0) {
        reason = systemError(errno);
        return false;
    }
    if (first.st_size != second.st_size)
        return false;
    static constexpr size_t kBlock = 1 << 16;
    QByteArray one(int(kBlock), Qt::Uninitialized);
    QByteArray two(int(kBlock), Qt::Uninitialized);
    // pread with explicit offsets leaves both descriptors' positions untouched; a file ending
    // early reads as EIO.
    const auto readAt = [&reason](int fd, char* into, size_t size, off_t at) {
        size_t got = 0;
        while (got < size) {
            const ssize_t now = ::pread(fd, into + got, size - got, at + off_t(got));
            if (now > 0)
                got += size_t(now);
            else if (now == 0 || errno != EINTR) {
                reason = systemError(now == 0 ? EIO : errno);
                return false;
            }
        }
        return true;
    };
    // A 150000-byte file is read as blocks at 0, 65536 and 131072, the last 18928 bytes long.
    for (off_t at = 0; at < first.st_size; at += off_t(kBlock)) {
        const size_t size = size_t(qMin<off_t>(off_t(kBlock), first.st_size - at));
        if (!readAt(a, one.data(), size, at) || !readAt(b, two.data(), size, at))
            return false;
        if (std::memcmp(one.constData(), two.constData(), size) != 0)
            return false;
    }
    return true;
}
