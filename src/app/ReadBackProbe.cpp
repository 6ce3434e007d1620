#include "ReadBackProbe.h"

#include "TemporaryName.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A block no disk can read back by chance: zeros, a stale page or another
// block of the probe all differ from it.
QByteArray block(int seed)
{
    QByteArray bytes(ReadBackProbe::BlockSize, Qt::Uninitialized);
    quint32 state = 2166136261u ^ quint32(seed);
    for (char& byte : bytes) {
        state = state * 16777619u + 0x9e3779b9u;
        byte = char(state >> 24);
    }
    return bytes;
}

// What stops the writing for want of room or of a right, not for the fault
// asked about: the lock's or the database's making names it better.
bool resourceRefusal(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS || error == EACCES;
}

// False with found set where the block did not go in whole.
bool writeBlock(int fd, off_t offset, const QByteArray& bytes, bool afterRead, ReadBackProbe::Found& found)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), offset + done);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        const int error = n < 0 ? errno : ENOSPC;
        found.offset = offset;
        found.error = error;
        // The first write meets a full disk or a file-size limit as any
        // file would; once a read came between, a refusal is the fault.
        if (!afterRead || resourceRefusal(error)) {
            found.outcome = ReadBackProbe::Outcome::Failed;
        } else {
            found.outcome = ReadBackProbe::Outcome::NotKept;
            found.fault = ReadBackProbe::Fault::WriteRefused;
        }
        return false;
    }
    return true;
}

// False with found set where what fd reads there is not bytes.
bool readBlockBack(int fd, off_t offset, const QByteArray& bytes, ReadBackProbe::Found& found)
{
    QByteArray read(bytes.size(), '\0');
    qint64 done = 0;
    int error = 0;
    while (done < read.size()) {
        const ssize_t n = ::pread(fd, read.data() + done, size_t(read.size() - done), offset + done);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        error = n < 0 ? errno : 0;
        break;
    }
    if (done == read.size() && read == bytes)
        return true;
    found.outcome = ReadBackProbe::Outcome::NotKept;
    found.offset = offset;
    found.error = error;
    if (error != 0)
        found.fault = ReadBackProbe::Fault::ReadRefused;
    else if (done < read.size())
        found.fault = ReadBackProbe::Fault::Short;
    else
        found.fault = read.count('\0') == read.size() ? ReadBackProbe::Fault::Zeros : ReadBackProbe::Fault::Differs;
    return false;
}

} // namespace

ReadBackProbe::Found ReadBackProbe::probe(int folder)
{
    Found found;
    // A marked name: a probe ended before its removal leaves a file the
    // next start clears as its own, in the working folder and in a linked
    // database's.
    QByteArray name;
    const int fd = TemporaryName::create(folder, QByteArray(Name), O_RDWR, 0600, name);
    if (fd < 0) {
        found.outcome = Outcome::Failed;
        found.error = errno;
        return found;
    }
    const off_t page = BlockSize;
    const QByteArray first = block(1);
    const QByteArray second = block(2);
    const QByteArray again = block(3);
    const QByteArray beyond = block(4);
    // Each of these caught the FUSE FAT driver on every try, whatever its
    // cluster size (512 bytes to 64 KiB): the first page read back as
    // zeros, or the write after a read refused. The two later ones are what
    // SQLite does most: a page written over, a file grown past a gap.
    const bool kept = writeBlock(fd, 0, first, false, found) && readBlockBack(fd, 0, first, found)
        && writeBlock(fd, page, second, true, found) && readBlockBack(fd, page, second, found)
        && readBlockBack(fd, 0, first, found)
        && writeBlock(fd, 0, again, true, found) && readBlockBack(fd, 0, again, found)
        && writeBlock(fd, 4 * page, beyond, true, found) && readBlockBack(fd, 4 * page, beyond, found)
        && readBlockBack(fd, page, second, found);
    const int why = found.error;
    ::unlinkat(folder, name.constData(), 0);
    ::close(fd);
    if (kept)
        found = Found();
    errno = why;
    return found;
}

QString ReadBackProbe::Found::detail() const
{
    const QString at = QString::number(qlonglong(offset));
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    switch (fault) {
    case Fault::Zeros:
        return tr("在偏移%1处读回的全是零").arg(at);
    case Fault::Differs:
        return tr("在偏移%1处读回的内容与写入的不同").arg(at);
    case Fault::Short:
        return tr("在偏移%1处读回的字节少于写入的").arg(at);
    case Fault::ReadRefused:
        return tr("在偏移%1处读回失败：%2").arg(at, reason);
    case Fault::WriteRefused:
        return tr("读回之后在偏移%1处的写入被拒绝：%2").arg(at, reason);
    case Fault::None:
        break;
    }
    return QString();
}
