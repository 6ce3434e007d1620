#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// A small tmpfs of its own, mounted on a new folder for as long as this
// lives: a disk that can be filled to the page, or made read-only, without
// touching any other. Mounting takes the superuser; mounted() is false where
// it is not allowed, and the test then skips. Header only, so the tests of
// the lowest layers can use it without the widget layers' support library.
class SmallDisk
{
public:
    explicit SmallDisk(const QString& folder, const QString& options = QStringLiteral("size=1m,mode=0755"))
        : m_point(QDir::current().absoluteFilePath(folder))
    {
        QDir().mkpath(m_point);
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_point).constData(), "tmpfs", 0,
                            QFile::encodeName(options).constData())
            == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_point).constData(), MNT_DETACH);
        QDir().rmdir(m_point);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_point; }

    bool remountReadOnly()
    {
        return ::mount("tmpfs", QFile::encodeName(m_point).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    // Takes every free page but `pagesLeft`: a tmpfs gives out whole pages,
    // so a file written next gets exactly those.
    bool fill(int pagesLeft = 0)
    {
        const QByteArray filler = QFile::encodeName(m_point + QStringLiteral("/filler"));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const long page = ::sysconf(_SC_PAGESIZE);
        const QByteArray block(int(page), 'x');
        off_t size = 0;
        ssize_t written = 0;
        while ((written = ::write(fd, block.constData(), size_t(block.size()))) > 0)
            size += written;
        const bool full = written < 0 && errno == ENOSPC;
        const bool ok = full && size >= pagesLeft * page && ::ftruncate(fd, size - pagesLeft * page) == 0;
        ::close(fd);
        return ok;
    }

private:
    QString m_point;
    bool m_mounted = false;
};
