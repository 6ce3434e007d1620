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

#include <memory>

#include <sys/resource.h>
#include <unistd.h>

// A working database that takes the count of a password attempt but not an
// audit entry: the count is a row rewritten where it stands, an entry needs
// a page the file does not have yet. The audit table is first filled until
// the entry the test names no longer fits its last page; then one of
//   "size limit": the process may write no file past the database's size
//                 (RLIMIT_FSIZE, SIGXFSZ ignored as the program does), or
//   "full disk":  the database is moved to a small disk that keeps room for
//                 the count's journal and not a page more (needs the
//                 superuser: unavailable() says why not).
// Undone when it goes; the database is closed then.
class NoNewPage
{
public:
    static QStringList kinds() { return {QStringLiteral("size limit"), QStringLiteral("full disk")}; }

    // entry: operator, type and content of the entry that must not fit;
    // countOf: the account whose count the attempt stores.
    NoNewPage(const QString& kind, const QStringList& entry, const QString& countOf)
    {
        const bool fullDisk = kind == QStringLiteral("full disk");
        if (!fillLastPage(entry, fullDisk))
            return;
        ::getrlimit(RLIMIT_FSIZE, &m_unlimited);
        const QString file = QString::fromLatin1(DatabaseFile::DefaultFileName);
        if (!fullDisk) {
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
        // The count's journal, as large as the attempt's own will be.
        qint64 journal = 0;
        Tool::runInTransaction([&] {
            journal = Tool::modifyUesrManagementErrorsNumber(countOf, QStringLiteral("1"), QString())
                ? QFileInfo(moved + QStringLiteral("-journal")).size()
                : 0;
            return false;
        });
        const long page = ::sysconf(_SC_PAGESIZE);
        m_ready = journal > 0 && m_disk->fill(int((journal + page - 1) / page));
    }
    ~NoNewPage()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_unlimited);
        DatabaseFile::close();
    }
    NoNewPage(const NoNewPage&) = delete;
    NoNewPage& operator=(const NoNewPage&) = delete;

    bool ready() const { return m_ready; }

    // Gives the database room again (the limit lifted, the disk's filler
    // removed), the database left open where it is.
    bool makeRoom()
    {
        if (!m_disk)
            return ::setrlimit(RLIMIT_FSIZE, &m_unlimited) == 0;
        return QFile::remove(m_disk->path() + QStringLiteral("/filler"));
    }
    QString unavailable() const { return m_unavailable; }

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

    std::unique_ptr<SmallDisk> m_disk;
    rlimit m_unlimited{};
    bool m_ready = false;
    QString m_unavailable;
};
