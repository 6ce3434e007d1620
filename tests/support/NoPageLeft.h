#pragma once

#include "DatabaseFile.h"
#include "FileSizeSignal.h"
#include "SmallDisk.h"
#include "TestDatabase.h"

#include <QFile>
#include <QStringList>

#include <memory>

#include <sys/resource.h>

// A working database that takes no write at all, not even its journal's:
//   "size limit": the process may write no file (RLIMIT_FSIZE 0, SIGXFSZ
//                 ignored as the program does), or
//   "full disk":  the database is moved to a small disk filled to the last
//                 page (needs the superuser: unavailable() says why not).
// Reading goes on. Undone when it goes; the database is closed then.
class NoPageLeft
{
public:
    static QStringList kinds() { return {QStringLiteral("size limit"), QStringLiteral("full disk")}; }

    explicit NoPageLeft(const QString& kind)
        : m_fullDisk(kind == QStringLiteral("full disk"))
    {
        ::getrlimit(RLIMIT_FSIZE, &m_unlimited);
        if (!m_fullDisk) {
            FileSizeSignal::ignore();
            rlimit none = m_unlimited;
            none.rlim_cur = 0;
            m_ready = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
            return;
        }
        m_disk = std::make_unique<SmallDisk>(QStringLiteral("small-disk"));
        if (!m_disk->mounted()) {
            m_unavailable = QStringLiteral("no small disk can be mounted here (it takes the superuser)");
            return;
        }
        const QString file = QString::fromLatin1(DatabaseFile::DefaultFileName);
        const QString moved = m_disk->path() + QLatin1Char('/') + file;
        DatabaseFile::close();
        m_ready = QFile::copy(file, moved) && DatabaseFile::open(moved, TestDatabase::key()) && m_disk->fill(0);
    }
    ~NoPageLeft()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_unlimited);
        DatabaseFile::close();
    }
    NoPageLeft(const NoPageLeft&) = delete;
    NoPageLeft& operator=(const NoPageLeft&) = delete;

    bool ready() const { return m_ready; }
    QString unavailable() const { return m_unavailable; }

private:
    bool m_fullDisk = false;
    std::unique_ptr<SmallDisk> m_disk;
    rlimit m_unlimited{};
    bool m_ready = false;
    QString m_unavailable;
};
