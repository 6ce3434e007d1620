// How the report writers replace their target: through a temporary file
// nobody can swap for a link while it is written, with the mode of what it
// replaces, and never in a folder marked read-only. A file named like the
// database stands for what a planted link would aim at.
#include "PdfDocument.h"
#include "ReplaceFile.h"
#include "XlsxWorkbook.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <sys/stat.h>

namespace {

const QByteArray kDatabase("SQLite format 3\0 the lab's data", 31);
const QByteArray kEarlier("earlier report");

// One report written by the writer the row names, with a hook run after the
// writer opened its target (before anything is written) and one run before
// it commits.
struct Writer
{
    QString kind; // "pdf", "xlsx" or "stream" (ReplaceFile's own device)

    bool write(const QString& path, const std::function<void()>& beforeWrite,
               const std::function<void()>& beforeCommit) const
    {
        if (kind == QLatin1String("pdf")) {
            PdfDocument pdf(path, QPageLayout::Portrait, QMarginsF(30, 30, 30, 30), QPageLayout::Point);
            beforeWrite();
            if (pdf.isOpen())
                pdf.painter().drawText(QRect(0, 0, 2000, 200), Qt::AlignLeft, QStringLiteral("验证报告"));
            beforeCommit();
            return pdf.finish(true);
        }
        if (kind == QLatin1String("xlsx")) {
            XlsxWorkbook book(path);
            beforeWrite();
            book.addSheet(QStringLiteral("报告"));
            book.writeText(1, 1, QStringLiteral("验证报告"), XlsxWorkbook::Format());
            beforeCommit();
            return book.save();
        }
        ReplaceFile file(path);
        if (!file.open())
            return false;
        beforeWrite();
        file.device()->write("a report of many pages");
        beforeCommit();
        return file.commit();
    }
};

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The file a writer is filling for `target`: whatever lies beside the target
// under a hidden name that starts with the target's, or inside such a folder.
QString temporaryFileOf(const QString& target)
{
    const QFileInfo info(target);
    QDirIterator it(info.absolutePath(), {QStringLiteral(".") + info.fileName() + QStringLiteral(".*")},
                    QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString found = it.next();
        if (!it.fileInfo().isDir())
            return found;
        const QStringList inside = QDir(found).entryList(QDir::Files | QDir::Hidden | QDir::System);
        if (!inside.isEmpty())
            return found + QLatin1Char('/') + inside.first();
    }
    return QString();
}

// Everything in the folder, hidden names and folders included.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

Q_DECLARE_METATYPE(Writer)

class tst_ReplaceFile : public QObject
{
    Q_OBJECT
private slots:
    void linkPlantedAtTheTemporaryName_data();
    void linkPlantedAtTheTemporaryName();
    void resultFollowsTheUmaskOrTheReplacedFile_data();
    void resultFollowsTheUmaskOrTheReplacedFile();
    void readOnlyFolderIsRefused_data();
    void readOnlyFolderIsRefused();
};

void tst_ReplaceFile::linkPlantedAtTheTemporaryName_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<bool>("beforeWrite"); // planted before the write, else before the commit
    for (const char* kind : {"pdf", "xlsx", "stream"}) {
        QTest::addRow("%s, link planted before the write", kind) << Writer{QLatin1String(kind)} << true;
        QTest::addRow("%s, link planted before the commit", kind) << Writer{QLatin1String(kind)} << false;
    }
}

// Someone who may write in the report folder swaps the file being written
// for a link to the database. Neither the database nor the earlier report
// may change, the write must not pass for a success, and nothing may be
// left behind.
void tst_ReplaceFile::linkPlantedAtTheTemporaryName()
{
    QFETCH(Writer, writer);
    QFETCH(bool, beforeWrite);
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("HM-773XB.db3"));
    const QString report = dir.filePath(QStringLiteral("report.") + writer.kind);
    {
        QFile file(database);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kDatabase);
        QFile earlier(report);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write(kEarlier);
    }
    QVERIFY(QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner));
    QString planted;
    auto plant = [&] {
        planted = temporaryFileOf(report);
        if (planted.isEmpty())
            return;
        QFile::remove(planted);
        QFile::link(database, planted);
    };
    auto nothing = [] {};
    const bool committed = beforeWrite ? writer.write(report, plant, nothing) : writer.write(report, nothing, plant);
    QVERIFY2(!planted.isEmpty(), "no temporary file found to plant the link at");

    QCOMPARE(contents(database), kDatabase);
    QCOMPARE(modeOf(database), 0600);
    QVERIFY(!QFileInfo(report).isSymLink());
    QCOMPARE(contents(report), kEarlier);
    QVERIFY(!committed);
    QCOMPARE(entries(dir.path()), (QStringList{"HM-773XB.db3", QStringLiteral("report.") + writer.kind}));
}

void tst_ReplaceFile::resultFollowsTheUmaskOrTheReplacedFile_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("earlier"); // mode of an earlier report, -1: none
    QTest::addColumn<int>("mode");
    for (const char* kind : {"pdf", "xlsx"}) {
        const Writer w{QLatin1String(kind)};
        QTest::addRow("%s, new, umask 022", kind) << w << 022 << -1 << 0644;
        QTest::addRow("%s, new, umask 077", kind) << w << 077 << -1 << 0600;
        QTest::addRow("%s, new, umask 002", kind) << w << 002 << -1 << 0664;
        QTest::addRow("%s, earlier 0600 report, umask 022", kind) << w << 022 << 0600 << 0600;
        QTest::addRow("%s, earlier 0660 report, umask 077", kind) << w << 077 << 0660 << 0660;
    }
}

void tst_ReplaceFile::resultFollowsTheUmaskOrTheReplacedFile()
{
    QFETCH(Writer, writer);
    QFETCH(int, umask);
    QFETCH(int, earlier);
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("report.") + writer.kind);
    if (earlier >= 0) {
        QFile file(report);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kEarlier);
        file.close();
        QVERIFY(::chmod(QFile::encodeName(report).constData(), mode_t(earlier)) == 0);
    }
    const mode_t was = ::umask(mode_t(umask));
    const bool written = writer.write(report, [] {}, [] {});
    ::umask(was);
    QVERIFY(written);
    QVERIFY(contents(report) != kEarlier);
    QCOMPARE(QString::number(modeOf(report), 8), QString::number(mode, 8));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("report.") + writer.kind});
}

void tst_ReplaceFile::readOnlyFolderIsRefused_data()
{
    QTest::addColumn<Writer>("writer");
    for (const char* kind : {"pdf", "xlsx", "stream"})
        QTest::newRow(kind) << Writer{QLatin1String(kind)};
}

// Refused for the superuser too, who passes every access check: a folder
// marked read-only is meant to stay as it is.
void tst_ReplaceFile::readOnlyFolderIsRefused()
{
    QFETCH(Writer, writer);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("kept"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    const bool written = writer.write(folder + QStringLiteral("/report.") + writer.kind, [] {}, [] {});
    QVERIFY(!written);
    QCOMPARE(entries(folder), QStringList());
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
}

QTEST_MAIN(tst_ReplaceFile)
#include "tst_ReplaceFile.moc"
