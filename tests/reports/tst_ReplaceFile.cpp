// How the report writers replace their target: through a temporary file
// nobody can swap for a link while it is written, with the mode of what it
// replaces, and never in a folder marked read-only. A file named like the
// database stands for what a planted link would aim at. The report folder
// may be shared: what others do there (swap our folder for a link, leave
// look-alikes) must not reach anything outside it.
#include "PdfDocument.h"
#include "ReplaceFile.h"
#include "ReportFiles.h"
#include "XlsxWorkbook.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Every file under the folder with its content, links shown as "-> target",
// so that a folder someone aimed a link at can be compared before and after.
QStringList snapshot(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (it.fileInfo().isSymLink())
            found << name + QStringLiteral(" -> ") + it.fileInfo().symLinkTarget();
        else if (it.fileInfo().isDir())
            found << name + QStringLiteral("/ ") + QString::number(modeOf(path), 8);
        else
            found << name + QStringLiteral(": ") + QString::fromLatin1(contents(path).toHex());
    }
    found.sort();
    return found;
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Whether the file is the whole report the row's writer makes.
bool wholeReport(const Writer& writer, const QString& path)
{
    if (writer.kind == QLatin1String("pdf"))
        return ReportFiles::pdfTexts(path).join(QString()).contains(QStringLiteral("验证报告"));
    if (writer.kind == QLatin1String("xlsx")) {
        const QString json = ReportFiles::run(QStringLiteral("/usr/bin/python3"),
                                              {QStringLiteral(HM_SOURCE_DIR "/tests/reports/dump_xlsx.py"), path});
        return json.contains(QStringLiteral("验证报告")) && json.contains(QStringLiteral("\"zipError\": null"));
    }
    return contents(path) == "a report of many pages";
}

// The private folder a writer made for `target`, found as anyone in the
// folder would find it.
QString privateFolderOf(const QString& target)
{
    const QFileInfo info(target);
    QDirIterator it(info.absolutePath(), {QStringLiteral(".") + info.fileName() + QStringLiteral(".*")},
                    QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    return it.hasNext() ? it.next() : QString();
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
    void privateFolderSwappedForALink_data();
    void privateFolderSwappedForALink();
    void leftoverOfACrash_data();
    void leftoverOfACrash();
    void noDescriptorNames_data();
    void noDescriptorNames();
    void groupFolderPassesItsGroupOn_data();
    void groupFolderPassesItsGroupOn();
    void privateFolderAsTheFileSystemShowsIt_data();
    void privateFolderAsTheFileSystemShowsIt();
    void cleanup();
};

void tst_ReplaceFile::cleanup()
{
    ReplaceFile::setStepHook(nullptr);
    ReplaceFile::setDescriptorFolder(QString());
}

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

void tst_ReplaceFile::privateFolderSwappedForALink_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<int>("moment"); // -1: while the writer still writes, else the ReplaceFile::Step
    for (const char* kind : {"pdf", "xlsx", "stream"}) {
        const Writer w{QLatin1String(kind)};
        QTest::addRow("%s, while writing", kind) << w << -1;
        QTest::addRow("%s, once written", kind) << w << int(ReplaceFile::Step::Written);
        QTest::addRow("%s, between the check and the rename", kind) << w << int(ReplaceFile::Step::Checked);
    }
}

// Someone who may write in a shared report folder (no sticky bit) renames
// the writer's private folder aside and puts a link to another folder under
// its name: the program's working folder, with the database, its key file
// and a report of the same name. Nothing there may change; the export either
// completes whole or fails with the earlier report in place; no temporary
// file stays, in the folder moved aside either.
void tst_ReplaceFile::privateFolderSwappedForALink()
{
    QFETCH(Writer, writer);
    QFETCH(int, moment);
    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("reports"));
    const QString program = dir.filePath(QStringLiteral("workdir"));
    QVERIFY(QDir().mkdir(shared) && QDir().mkdir(program));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0775) == 0);
    const QString name = QStringLiteral("report.") + writer.kind;
    const QString report = shared + QLatin1Char('/') + name;
    writeFile(report, kEarlier);
    writeFile(program + QStringLiteral("/HM-773XB.db3"), kDatabase);
    writeFile(program + QStringLiteral("/HMQR5800.ini"), "[General]\nkey=00112233");
    writeFile(program + QLatin1Char('/') + name, "someone else's report");
    const QStringList before = snapshot(program);

    QString swapped;
    const QString aside = shared + QStringLiteral("/aside");
    auto swap = [&] {
        swapped = privateFolderOf(report);
        if (swapped.isEmpty())
            return;
        QVERIFY(QFile::rename(swapped, aside));
        QVERIFY(QFile::link(program, swapped));
    };
    if (moment >= 0)
        ReplaceFile::setStepHook([&](ReplaceFile::Step step) {
            if (int(step) == moment)
                swap();
        });
    const bool committed = writer.write(report, [] {}, moment < 0 ? std::function<void()>(swap) : [] {});
    ReplaceFile::setStepHook(nullptr);
    QVERIFY2(!swapped.isEmpty(), "no private folder found to swap");

    QCOMPARE(snapshot(program), before);
    QVERIFY(!QFileInfo(report).isSymLink());
    if (committed)
        QVERIFY(wholeReport(writer, report));
    else
        QCOMPARE(contents(report), kEarlier);
    // The link and the folder moved aside are the other's doing; ours is
    // empty.
    QCOMPARE(entries(aside), QStringList());
    QCOMPARE(QFileInfo(swapped).symLinkTarget(), program);
    QStringList expected{QFileInfo(swapped).fileName(), QStringLiteral("aside"), name};
    expected.sort();
    QCOMPARE(entries(shared), expected);
}

void tst_ReplaceFile::leftoverOfACrash_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("leftover");
    QTest::addColumn<bool>("removed");
    const QList<QPair<const char*, bool>> leftovers{
        {"ours, with our temporary file", true},
        {"ours, empty", true},
        {"ours, in use by another export", false},
        {"a link to a folder holding files", false},
        {"ours, mode 0755", false},
        {"ours, holding a folder", false},
        {"ours, holding another file", false},
        {"another user's", false},
        {"a file", false},
    };
    for (const char* kind : {"pdf", "xlsx"}) {
        for (const auto& leftover : leftovers)
            QTest::addRow("%s, %s", kind, leftover.first)
                << Writer{QLatin1String(kind)} << QString::fromLatin1(leftover.first) << leftover.second;
    }
}

// A private folder a crash left beside the report goes at the next export of
// the same name when it can only be ours and holds at most our temporary
// file; anything else under such a name stays as it is, and the export is
// written all the same.
void tst_ReplaceFile::leftoverOfACrash()
{
    QFETCH(Writer, writer);
    QFETCH(QString, leftover);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("reports"));
    const QString elsewhere = dir.filePath(QStringLiteral("workdir"));
    QVERIFY(QDir().mkdir(shared) && QDir().mkdir(elsewhere));
    writeFile(elsewhere + QStringLiteral("/HM-773XB.db3"), kDatabase);
    const QString name = QStringLiteral("report.") + writer.kind;
    const QString report = shared + QLatin1Char('/') + name;
    const QString left = shared + QStringLiteral("/.") + name + QStringLiteral(".Ab12Cd");
    const QByteArray leftName = QFile::encodeName(left);
    int lock = -1;
    if (leftover == QLatin1String("a link to a folder holding files")) {
        QVERIFY(QFile::link(elsewhere, left));
    } else if (leftover == QLatin1String("a file")) {
        writeFile(left, "a file of someone's");
    } else {
        QVERIFY(::mkdir(leftName.constData(), 0700) == 0);
        QVERIFY(::chmod(leftName.constData(), 0700) == 0);
        if (leftover != QLatin1String("ours, empty"))
            writeFile(left + QLatin1Char('/') + name, "half a report");
        if (leftover == QLatin1String("ours, mode 0755"))
            QVERIFY(::chmod(leftName.constData(), 0755) == 0);
        if (leftover == QLatin1String("ours, holding a folder")) {
            QVERIFY(QDir().mkdir(left + QStringLiteral("/deeper")));
            writeFile(left + QStringLiteral("/deeper/kept"), "kept");
        }
        if (leftover == QLatin1String("ours, holding another file"))
            writeFile(left + QStringLiteral("/other"), "other");
        if (leftover == QLatin1String("another user's")) {
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user takes the superuser");
            QVERIFY(::chown(leftName.constData(), 65534, 65534) == 0);
        }
        if (leftover == QLatin1String("ours, in use by another export")) {
            lock = ::open(leftName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            QVERIFY(lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0);
        }
    }
    const QStringList leftBefore = snapshot(shared);
    const QStringList elsewhereBefore = snapshot(elsewhere);

    const bool committed = writer.write(report, [] {}, [] {});
    if (lock >= 0)
        ::close(lock);
    QVERIFY(committed);
    QVERIFY(wholeReport(writer, report));
    QCOMPARE(snapshot(elsewhere), elsewhereBefore);
    const QStringList remaining = removed ? QStringList{name} : QStringList{QFileInfo(left).fileName(), name};
    QCOMPARE(entries(shared), remaining);
    // What was left alone is exactly as it was.
    QStringList now = snapshot(shared);
    now.removeAll(name + QStringLiteral(": ") + QString::fromLatin1(contents(report).toHex()));
    QCOMPARE(now, removed ? QStringList() : leftBefore);
}

void tst_ReplaceFile::noDescriptorNames_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<bool>("written");
    QTest::newRow("xlsx: refused") << Writer{QStringLiteral("xlsx")} << false;
    QTest::newRow("pdf: streamed, written") << Writer{QStringLiteral("pdf")} << true;
}

// libxlsxwriter opens its file by name. Without /proc/self/fd the only name
// left would be one in the shared folder, so the workbook is refused, with a
// message that says why, and nothing is written; a PDF streams through the
// descriptor and needs no name.
void tst_ReplaceFile::noDescriptorNames()
{
    QFETCH(Writer, writer);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no-proc"));
    ReplaceFile::setDescriptorFolder(missing);
    QVERIFY(!ReplaceFile::descriptorNames());
    const QString report = dir.filePath(QStringLiteral("report.") + writer.kind);
    writeFile(report, kEarlier);
    if (writer.kind == QLatin1String("xlsx")) {
        XlsxWorkbook book(report);
        QVERIFY(!book.ok());
        QVERIFY2(book.errorText().contains(ReplaceFile::noDescriptorNames()), qPrintable(book.errorText()));
        QVERIFY(!book.save());
    } else {
        QCOMPARE(writer.write(report, [] {}, [] {}), written);
    }
    QCOMPARE(written ? wholeReport(writer, report) : contents(report) == kEarlier, true);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("report.") + writer.kind});
}

void tst_ReplaceFile::groupFolderPassesItsGroupOn_data()
{
    QTest::addColumn<Writer>("writer");
    for (const char* kind : {"pdf", "xlsx", "stream"})
        QTest::newRow(kind) << Writer{QLatin1String(kind)};
}

// A lab's shared folder is usually set-group-ID, so that everything made in
// it belongs to the lab's group; a folder made there inherits the bit, ours
// too (02700). Only we may enter it all the same: the export is written, and
// a crash's leftover there (02700 as well) is ours to remove.
void tst_ReplaceFile::groupFolderPassesItsGroupOn()
{
    QFETCH(Writer, writer);
    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("reports"));
    QVERIFY(QDir().mkdir(shared));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 02775) == 0);
    if (modeOf(shared) != 02775)
        QSKIP("the folder's group is none of ours: the set-group-ID bit does not stay");
    const QString name = QStringLiteral("report.") + writer.kind;
    const QString report = shared + QLatin1Char('/') + name;
    writeFile(report, kEarlier);
    const QString left = shared + QStringLiteral("/.") + name + QStringLiteral(".Ab12Cd");
    QVERIFY(::mkdir(QFile::encodeName(left).constData(), 0700) == 0);
    writeFile(left + QLatin1Char('/') + name, "half a report");
    QCOMPARE(modeOf(left), 02700);

    QVERIFY(writer.write(report, [] {}, [] {}));
    QVERIFY(wholeReport(writer, report));
    QCOMPARE(entries(shared), QStringList{name});
}

void tst_ReplaceFile::privateFolderAsTheFileSystemShowsIt_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("ours");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("taken");
    QTest::newRow("as made") << true << true << 0700 << true;
    QTest::newRow("set-group-ID shared folder") << true << true << 02700 << true;
    // A FAT stick or a share mounted with fixed modes: only we can write.
    QTest::newRow("mounted with fixed modes") << true << true << 0755 << true;
    QTest::newRow("group may write") << true << true << 0770 << false;
    QTest::newRow("others may write") << true << true << 0703 << false;
    QTest::newRow("sticky, open to all") << true << true << 01777 << false;
    QTest::newRow("someone else's") << true << false << 0700 << false;
    QTest::newRow("no folder") << false << true << 0700 << false;
}

// Whether the folder we just made, as fstat shows it, may hold the file
// being written: nobody else may put anything in it.
void tst_ReplaceFile::privateFolderAsTheFileSystemShowsIt()
{
    QFETCH(bool, folder);
    QFETCH(bool, ours);
    QFETCH(int, mode);
    QFETCH(bool, taken);
    const uid_t owner = ours ? ::geteuid() : ::geteuid() + 1;
    QCOMPARE(ReplaceFile::keepsOthersOut(folder, owner, mode_t(mode)), taken);
}

QTEST_MAIN(tst_ReplaceFile)
#include "tst_ReplaceFile.moc"
