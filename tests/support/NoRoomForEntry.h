#pragma once

#include "DatabaseFile.h"
#include "FileSizeSignal.h"
#include "SmallDisk.h"
#include "TestDatabase.h"
#include "Tool.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStringList>

#include <cstring>
#include <functional>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

// A working database that can take a change of a row in its place but not
// the audit entry that records it: the audit table is first filled until
// the named entry no longer fits its last page. Then one of
//   "size limit": the process may write no file past the database's size
//                 (RLIMIT_FSIZE, SIGXFSZ ignored as the program does), or
//   "full disk":  the database is moved to a small disk that keeps room for
//                 the journal of `change` (run once in a transaction that is
//                 rolled back) and not a page more (needs the superuser:
//                 unavailable() says why not).
// makeRoom() lifts the limit or empties the disk. Undone when it goes; the
// database is closed then.
class NoRoomForEntry
{
public:
    static QStringList kinds() { return {QStringLiteral("size limit"), QStringLiteral("full disk")}; }

    // entry: operator, type and content of the entry that must not fit.
    NoRoomForEntry(const QString& kind, const QStringList& entry, const std::function<void()>& change)
        : m_fullDisk(kind == QStringLiteral("full disk"))
    {
        ::getrlimit(RLIMIT_FSIZE, &m_unlimited);
        if (!fillLastPage(entry, m_fullDisk))
            return;
        const QString file = QString::fromLatin1(DatabaseFile::DefaultFileName);
        if (!m_fullDisk) {
            FileSizeSignal::ignore();
            rlimit limit = m_unlimited;
            limit.rlim_cur = rlim_t(QFileInfo(file).size());
            m_ready = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
            return;
        }
        m_disk = std::make_unique<SmallDisk>(QStringLiteral("small-disk"));
        if (!m_disk->mounted()) {
            m_unavailable = QStringLiteral("no small disk can be mounted here (it takes the superuser)");
            return;
        }
        DatabaseFile::close();
        const QString moved = m_disk->path() + QLatin1Char('/') + file;
        if (!QFile::copy(file, moved) || !DatabaseFile::open(moved, TestDatabase::key()))
            return;
        // The change's journal, as large as its own will be.
        qint64 journal = 0;
        Tool::runInTransaction([&] {
            change();
            journal = QFileInfo(moved + QStringLiteral("-journal")).size();
            return false;
        });
        const long page = ::sysconf(_SC_PAGESIZE);
        m_ready = journal > 0 && m_disk->fill(int((journal + page - 1) / page));
    }
    ~NoRoomForEntry()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_unlimited);
        DatabaseFile::close();
    }
    NoRoomForEntry(const NoRoomForEntry&) = delete;
    NoRoomForEntry& operator=(const NoRoomForEntry&) = delete;

    // The change a password attempt stores: its count, rewritten where the
    // account's row stands, so it needs no new page.
    static std::function<void()> countChange(const QString& account)
    {
        return [account] { Tool::modifyUesrManagementErrorsNumber(account, QStringLiteral("1"), QString()); };
    }

    bool ready() const { return m_ready; }
    QString unavailable() const { return m_unavailable; }
    // The reason the database gives for a write refused here: the system's
    // words for a file grown past the limit, the database's own for a full
    // disk.
    QString reason() const
    {
        return m_fullDisk ? QStringLiteral("database or disk is full") : QString::fromLocal8Bit(std::strerror(EFBIG));
    }

    bool makeRoom()
    {
        if (!m_fullDisk)
            return ::setrlimit(RLIMIT_FSIZE, &m_unlimited) == 0;
        return QFile::remove(m_disk->path() + QStringLiteral("/filler"));
    }

private:
    static int pageCount()
    {
        QSqlQuery query;
        return query.exec(QStringLiteral("PRAGMA page_count")) && query.next() ? query.value(0).toInt() : -1;
    }

    // Whether the entry would need a page more, tried and rolled back.
    static bool entryNeedsPage(const QStringList& entry)
    {
        bool grows = false;
        Tool::runInTransaction([&] {
            const int before = pageCount();
            grows = Tool::appendAuditLog(entry.value(0), entry.value(1), entry.value(2)) && pageCount() > before;
            return false;
        });
        return grows;
    }

    // Small entries until the named one no longer fits the last page. On a
    // disk the file must also end where a page of the disk ends, or the new
    // page would fit in the disk page it already has.
    static bool fillLastPage(const QStringList& entry, bool wholeDiskPages)
    {
        QSqlQuery query;
        if (!query.exec(QStringLiteral("PRAGMA page_size")) || !query.next())
            return false;
        const int perDiskPage = qMax(1, int(::sysconf(_SC_PAGESIZE) / query.value(0).toInt()));
        for (int filler = 0; filler < 5000; ++filler) {
            if (entryNeedsPage(entry) && (!wholeDiskPages || pageCount() % perDiskPage == 0))
                return true;
            if (!Tool::appendAuditLog(QStringLiteral("filler"), QStringLiteral("filler"), QString::number(filler)))
                return false;
        }
        return false;
    }

    bool m_fullDisk = false;
    std::unique_ptr<SmallDisk> m_disk;
    rlimit m_unlimited{};
    bool m_ready = false;
    QString m_unavailable;
};
