// How the report writers replace their target: through a temporary file
// beside it that nobody can swap for a link while it is written, with the
// mode of what it replaces, and never in a folder marked read-only. A file
// named like the database stands for what a planted link would aim at. The
// report folder may be shared: what others do there (swap the temporary file
// for a link or for one of the user's folders, leave look-alikes under its
// name) must not reach anything that is not theirs to touch.
#include "FileRefusal.h"
#include "FileSizeSignal.h"
#include "PdfDocument.h"
#include "ReplaceFile.h"
#include "ReportFiles.h"
#include "XlsxWorkbook.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <QScopeGuard>

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <sys/resource.h>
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

// The file a writer is filling for `target`, found as anyone in the folder
// would find it: a hidden file beside the target named after it.
QString temporaryFileOf(const QString& target)
{
    const QFileInfo info(target);
    QDirIterator it(info.absolutePath(), {QStringLiteral(".") + info.fileName() + QStringLiteral(".hmqr5800-tmp-??????")},
                    QDir::Files | QDir::Hidden | QDir::System);
    return it.hasNext() ? it.next() : QString();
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

// The process's open files that are removed or lie in `folder`: what a
// writer left open there holds its disk space until the program ends.
QStringList openFilesOf(const QString& folder)
{
    QStringList found;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.endsWith(QLatin1String(" (deleted)")) || target.startsWith(folder + QLatin1Char('/')))
            found << fd + QStringLiteral(" -> ") + target;
    }
    found.sort();
    return found;
}

// A report with a picture of noise, 300 x 300: a block no buffer holds and
// no compression shrinks, written to the file in one piece. `beforeFile`
// runs just before the report's bytes go to its file (a workbook keeps its
// parts elsewhere until it is saved); the file system's reason lands in
// `error`.
bool writeNoiseReport(const Writer& writer, const QString& path, const std::function<void()>& beforeFile,
                      QString& error)
{
    QImage noise(300, 300, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = random.generate() | 0xFF000000u;
    }
    if (writer.kind == QLatin1String("pdf")) {
        PdfDocument pdf(path, QPageLayout::Portrait, QMarginsF(30, 30, 30, 30), QPageLayout::Point);
        beforeFile();
        if (pdf.isOpen()) {
            pdf.painter().drawText(QRect(0, 0, 2000, 200), Qt::AlignLeft, QStringLiteral("验证报告"));
            pdf.painter().drawImage(QPoint(0, 300), noise);
        }
        const bool written = pdf.finish(true);
        error = pdf.fileError();
        return written;
    }
    XlsxWorkbook book(path);
    book.addSheet(QStringLiteral("报告"));
    book.writeText(1, 1, QStringLiteral("验证报告"), XlsxWorkbook::Format());
    book.insertImage(2, 0, noise);
    beforeFile();
    const bool written = book.save();
    error = book.fileError();
    return written;
}

// A hard link at `at` to `file`, made as another account when the test may
// (the superuser), so that the system's rules on links others make apply.
bool linkAsSomeoneElse(const QString& file, const QString& at)
{
    const QByteArray from = QFile::encodeName(file);
    const QByteArray to = QFile::encodeName(at);
    if (::geteuid() != 0)
        return ::link(from.constData(), to.constData()) == 0;
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::setgid(65534) == 0 && ::setuid(65534) == 0 && ::link(from.constData(), to.constData()) == 0 ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Sets fs.protected_hardlinks for as long as it lives, and puts the old value
// back; empty when the test may not change it.
class ProtectedHardlinks
{
public:
    explicit ProtectedHardlinks(const QByteArray& value)
    {
        QFile setting(kPath);
        if (!setting.open(QIODevice::ReadWrite))
            return;
        m_was = setting.readAll().trimmed();
        if (!setting.seek(0) || setting.write(value + '\n') != value.size() + 1)
            m_was.clear();
    }
    ~ProtectedHardlinks()
    {
        QFile setting(kPath);
        if (!m_was.isEmpty() && setting.open(QIODevice::WriteOnly))
            setting.write(m_was + '\n');
    }
    ProtectedHardlinks(const ProtectedHardlinks&) = delete;
    ProtectedHardlinks& operator=(const ProtectedHardlinks&) = delete;
    bool set() const { return !m_was.isEmpty(); }

private:
    const QString kPath = QStringLiteral("/proc/sys/fs/protected_hardlinks");
    QByteArray m_was;
};

// Gives the path to another user when the test may (the superuser);
// false otherwise.
bool giveAway(const QString& path)
{
    return ::geteuid() == 0 && ::lchown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
}

// Puts the path in the group of the account linkAsSomeoneElse() acts as, so
// that account may write it (and so link it where links are protected).
bool giveToGroupOf(const QString& path)
{
    return ::geteuid() == 0 && ::lchown(QFile::encodeName(path).constData(), uid_t(-1), 65534) == 0;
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
    void otherAccountAtEachStep_data();
    void otherAccountAtEachStep();
    void leftoverOfACrash_data();
    void leftoverOfACrash();
    void usersFilesOfLikeNamesKept_data();
    void usersFilesOfLikeNamesKept();
    void noDescriptorNames_data();
    void noDescriptorNames();
    void targetFolderAsShown_data();
    void targetFolderAsShown();
    void refusedWrite_data();
    void refusedWrite();
    void diskFillsInTheMiddleOfAWrite_data();
    void diskFillsInTheMiddleOfAWrite();
    void lengthOnTheDiskIsWhatWasWritten_data();
    void lengthOnTheDiskIsWhatWasWritten();
    void workbookLengthAsItsEndDeclares_data();
    void workbookLengthAsItsEndDeclares();
    void anotherExportOfTheSameName_data();
    void anotherExportOfTheSameName();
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
    // The link is the other's doing and stays his; nothing of ours is left.
    QCOMPARE(QFileInfo(planted).symLinkTarget(), database);
    QStringList expected{"HM-773XB.db3", QStringLiteral("report.") + writer.kind, QFileInfo(planted).fileName()};
    expected.sort();
    QCOMPARE(entries(dir.path()), expected);
}

void tst_ReplaceFile::resultFollowsTheUmaskOrTheReplacedFile_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<int>("umask");
    QTest::addColumn<QString>("earlier"); // what stands under the name: "", "ours", "someone else's", "a link"
    QTest::addColumn<int>("earlierMode");
    QTest::addColumn<int>("mode");
    for (const char* kind : {"pdf", "xlsx"}) {
        const Writer w{QLatin1String(kind)};
        QTest::addRow("%s, new, umask 022", kind) << w << 022 << "" << 0 << 0644;
        QTest::addRow("%s, new, umask 077", kind) << w << 077 << "" << 0 << 0600;
        QTest::addRow("%s, new, umask 002", kind) << w << 002 << "" << 0 << 0664;
        QTest::addRow("%s, our earlier 0600 report, umask 022", kind) << w << 022 << "ours" << 0600 << 0600;
        QTest::addRow("%s, our earlier 0660 report, umask 077", kind) << w << 077 << "ours" << 0660 << 0660;
        // Planted to make the report writable by everyone.
        QTest::addRow("%s, someone else's 0666 file, umask 022", kind)
            << w << 022 << "someone else's" << 0666 << 0644;
        QTest::addRow("%s, a link to our 0666 file, umask 022", kind) << w << 022 << "a link" << 0666 << 0644;
        // Someone in a shared folder links a file the user keeps 0666 at
        // home to the report's name: the report would be his to write.
        QTest::addRow("%s, someone's hard link to our 0666 file, umask 022", kind)
            << w << 022 << "a hard link" << 0666 << 0644;
        QTest::addRow("%s, someone's hard link to our 0666 file, links unprotected, umask 022", kind)
            << w << 022 << "a hard link, links unprotected" << 0666 << 0644;
        // Someone gives the user's private report a second name of his own:
        // the next report must not become readable by everyone for it.
        QTest::addRow("%s, our earlier 0600 report with a name someone added, links unprotected, umask 022", kind)
            << w << 022 << "ours, another name, links unprotected" << 0600 << 0600;
        QTest::addRow("%s, our earlier 0660 report with a name one of the group added, umask 022", kind)
            << w << 022 << "ours, another name" << 0660 << 0640;
    }
}

// The report gets the umask's mode, or the mode of the file it replaces
// when that was a regular file of ours with no other name.
void tst_ReplaceFile::resultFollowsTheUmaskOrTheReplacedFile()
{
    QFETCH(Writer, writer);
    QFETCH(int, umask);
    QFETCH(QString, earlier);
    QFETCH(int, earlierMode);
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString name = QStringLiteral("report.") + writer.kind;
    const QString report = dir.filePath(name);
    const QString aimed = dir.filePath(QStringLiteral("aimed"));
    QStringList expected{name};
    const bool elsewhere = earlier.startsWith(QLatin1String("a "));
    const bool secondName = earlier.startsWith(QLatin1String("ours, another name"));
    if (!earlier.isEmpty()) {
        const QString file = elsewhere ? aimed : report;
        writeFile(file, kEarlier);
        QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(earlierMode)) == 0);
        if (earlier == QLatin1String("someone else's") && !giveAway(report))
            QSKIP("giving a file to another user takes the superuser");
        if (earlier == QLatin1String("a link"))
            QVERIFY(QFile::link(aimed, report));
        if (earlier.startsWith(QLatin1String("a hard link")) || secondName) {
            // A shared folder: anyone may make names in it.
            QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 01777) == 0);
            std::unique_ptr<ProtectedHardlinks> unprotected;
            if (earlier.endsWith(QLatin1String("links unprotected"))) {
                unprotected = std::make_unique<ProtectedHardlinks>("0");
                if (!unprotected->set())
                    QSKIP("fs.protected_hardlinks cannot be changed here");
            } else if (secondName && !giveToGroupOf(report)) {
                QSKIP("sharing a file with another account's group takes the superuser");
            }
            // Planted at the target, or a second name given to ours.
            QVERIFY(secondName ? linkAsSomeoneElse(report, aimed) : linkAsSomeoneElse(aimed, report));
        }
        if (elsewhere || secondName)
            expected << QStringLiteral("aimed");
    }
    const mode_t was = ::umask(mode_t(umask));
    const bool written = writer.write(report, [] {}, [] {});
    ::umask(was);
    QVERIFY(written);
    QVERIFY(wholeReport(writer, report));
    QVERIFY(!QFileInfo(report).isSymLink());
    QCOMPARE(QString::number(modeOf(report), 8), QString::number(mode, 8));
    expected.sort();
    QCOMPARE(entries(dir.path()), expected);
    if (elsewhere || secondName) {
        QCOMPARE(contents(aimed), kEarlier);
        QCOMPARE(modeOf(aimed), earlierMode);
    }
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

void tst_ReplaceFile::otherAccountAtEachStep_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("act");
    QTest::addColumn<bool>("earlier"); // an earlier report stands under the name
    const QList<QPair<const char*, int>> steps{{"created", int(ReplaceFile::Step::Created)},
                                               {"written", int(ReplaceFile::Step::Written)},
                                               {"checked", int(ReplaceFile::Step::Checked)}};
    for (const char* kind : {"pdf", "xlsx", "stream"}) {
        for (const auto& step : steps) {
            for (const char* act : {"the user's folder", "a link to the user's file", "a hard link to the user's file"}) {
                for (const bool earlier : {true, false})
                    QTest::addRow("%s, once %s: %s onto the temporary name%s", kind, step.first, act,
                                  earlier ? ", earlier report" : "")
                        << Writer{QLatin1String(kind)} << step.second << QString::fromLatin1(act) << earlier;
            }
        }
    }
}

// A lab's shared report folder (group-writable, no sticky bit) also holds a
// folder of the user's own (0755: nobody else may write in it) with a file
// named like the report. At each step of the export someone else in the
// group removes the temporary file and puts under its name that folder, or a
// link or a hard link to the user's file. The user's files keep their
// content and their names (the folder where the other put it), and the
// export either completes whole or fails with the earlier report as it was
// or, when the other's rename took its place, gone as he made it go. No file
// of ours is left.
void tst_ReplaceFile::otherAccountAtEachStep()
{
    QFETCH(Writer, writer);
    QFETCH(int, step);
    QFETCH(QString, act);
    QFETCH(bool, earlier);
    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("reports"));
    QVERIFY(QDir().mkdir(shared));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0775) == 0);
    const QString name = QStringLiteral("report.") + writer.kind;
    const QString report = shared + QLatin1Char('/') + name;
    const QString mine = shared + QStringLiteral("/mine");
    QVERIFY(QDir().mkdir(mine));
    writeFile(mine + QLatin1Char('/') + name, "the user's own report");
    writeFile(mine + QStringLiteral("/notes"), "the user's notes");
    QVERIFY(::chmod(QFile::encodeName(mine).constData(), 0755) == 0);
    if (earlier)
        writeFile(report, kEarlier);
    const QStringList before = snapshot(mine);

    QString taken;
    bool acted = false;
    ReplaceFile::setStepHook([&](ReplaceFile::Step reached) {
        if (int(reached) != step)
            return;
        taken = temporaryFileOf(report);
        if (taken.isEmpty() || !QFile::remove(taken))
            return;
        acted = ReportFiles::actOnTheName(act, taken, mine, name);
    });
    const bool committed = writer.write(report, [] {}, [] {});
    ReplaceFile::setStepHook(nullptr);
    QVERIFY2(acted, qPrintable(taken));

    const bool folderMoved = act == QLatin1String("the user's folder");
    QCOMPARE(snapshot(folderMoved ? taken : mine), before);
    QVERIFY(!QFileInfo(report).isSymLink());
    QStringList expected{QFileInfo(taken).fileName()};
    if (!folderMoved)
        expected << QStringLiteral("mine");
    if (committed) {
        QVERIFY(wholeReport(writer, report));
        expected << name;
    } else if (QFileInfo::exists(report)) {
        QCOMPARE(contents(report), kEarlier);
        expected << name;
    } else if (earlier) {
        // Only the other's rename can have taken an earlier report away: it
        // stood where his link or hard link was moved over it.
        QVERIFY(!folderMoved && step == int(ReplaceFile::Step::Checked));
    }
    expected.sort();
    QCOMPARE(entries(shared), expected);
    if (!folderMoved)
        QCOMPARE(QFileInfo(taken).isSymLink(), act == QLatin1String("a link to the user's file"));
}

void tst_ReplaceFile::leftoverOfACrash_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("leftover");
    QTest::addColumn<bool>("removed");
    const QList<QPair<const char*, bool>> leftovers{
        {"a file of ours", true},
        {"a file of ours, empty", true},
        {"a file of ours, in use by another export", false},
        {"another user's file", false},
        {"a link to a file of the user's", false},
        {"a hard link to a file of the user's", true},
        {"the user's folder holding a file of that name", false},
        {"the user's folder, 0700, holding a file of that name", false},
        {"an empty folder of ours", false},
        {"another user's empty folder", false},
        {"a link to a folder holding files", false},
    };
    for (const char* kind : {"pdf", "xlsx"}) {
        for (const auto& leftover : leftovers)
            QTest::addRow("%s, %s", kind, leftover.first)
                << Writer{QLatin1String(kind)} << QString::fromLatin1(leftover.first) << leftover.second;
    }
}

// A temporary file a crash left beside the report goes at the next export
// of the same name when it is a regular file of ours that no export holds.
// Anything else under its name stays exactly as it is, whatever it holds (a
// folder too: no writer makes one), and the export is written all the same. A hard link to a file of the
// user's loses only that name: the file keeps its own.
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
    writeFile(elsewhere + QLatin1Char('/') + name, "the user's own report");
    const QString report = shared + QLatin1Char('/') + name;
    const QString left = shared + QStringLiteral("/.") + name + QStringLiteral(".hmqr5800-tmp-Zz9Yy8");
    const QByteArray leftName = QFile::encodeName(left);
    int lock = -1;
    if (leftover.startsWith(QLatin1String("a file of ours"))) {
        writeFile(left, leftover.endsWith(QLatin1String("empty")) ? QByteArray() : QByteArray("half a report"));
        if (leftover.endsWith(QLatin1String("in use by another export"))) {
            lock = ::open(leftName.constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0);
        }
    } else if (leftover == QLatin1String("another user's file")) {
        writeFile(left, "someone's half report");
        if (!giveAway(left))
            QSKIP("giving a file to another user takes the superuser");
    } else if (leftover == QLatin1String("a link to a file of the user's")) {
        QVERIFY(QFile::link(elsewhere + QLatin1Char('/') + name, left));
    } else if (leftover == QLatin1String("a hard link to a file of the user's")) {
        QVERIFY(::link(QFile::encodeName(elsewhere + QLatin1Char('/') + name).constData(), leftName.constData()) == 0);
    } else if (leftover.startsWith(QLatin1String("the user's folder"))) {
        QVERIFY(QDir().mkdir(left));
        writeFile(left + QLatin1Char('/') + name, "the user's report in his folder");
        QVERIFY(::chmod(leftName.constData(), leftover.contains(QLatin1String("0700")) ? 0700 : 0755) == 0);
    } else if (leftover == QLatin1String("an empty folder of ours")) {
        QVERIFY(::mkdir(leftName.constData(), 0700) == 0);
    } else if (leftover == QLatin1String("another user's empty folder")) {
        QVERIFY(::mkdir(leftName.constData(), 0755) == 0);
        if (!giveAway(left))
            QSKIP("giving a folder to another user takes the superuser");
    } else {
        QVERIFY(QFile::link(elsewhere, left));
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

void tst_ReplaceFile::usersFilesOfLikeNamesKept_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("suffix");  // after ".Run1.<kind>."
    QTest::addColumn<bool>("removed");
    const QList<QPair<const char*, bool>> names{
        {"backup", false},
        {"signed", false},
        {"v2copy", false},
        {"Q7x2Kp", false},  // six letters, as a crash of an older version left them too
        {"bak", false},
        {"hmqr5800-tmp-Q7x2K", false},
        {"hmqr5800-tmp-Q7x2Kpz", false},
        {"hmqr5800-tmp-Q7x2Kp", true},  // what a crash of ours left
    };
    for (const char* kind : {"pdf", "xlsx"}) {
        for (const auto& name : names)
            QTest::addRow("%s, .Run1.%s.%s", kind, kind, name.first)
                << Writer{QLatin1String(kind)} << QString::fromLatin1(name.first) << name.second;
    }
}

// A user keeps his own copies beside a report under names of his choosing,
// hidden ones too: writing the report leaves every one of them as it was,
// byte for byte. Only what carries the writers' own mark goes.
void tst_ReplaceFile::usersFilesOfLikeNamesKept()
{
    QFETCH(Writer, writer);
    QFETCH(QString, suffix);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QString name = QStringLiteral("Run1.") + writer.kind;
    const QString report = dir.filePath(name);
    const QString mine = dir.filePath(QStringLiteral(".") + name + QLatin1Char('.') + suffix);
    writeFile(report, kEarlier);
    writeFile(mine, "the user's own copy of " + suffix.toUtf8());
    QVERIFY(::chmod(QFile::encodeName(mine).constData(), 0600) == 0);
    const QStringList before = snapshot(dir.path());

    QVERIFY(writer.write(report, [] {}, [] {}));
    QCOMPARE(contents(report).isEmpty(), false);
    QCOMPARE(QFileInfo::exists(mine), !removed);
    QStringList now = snapshot(dir.path());
    now.removeAll(name + QStringLiteral(": ") + QString::fromLatin1(contents(report).toHex()));
    QStringList kept = before;
    kept.removeAll(name + QStringLiteral(": ") + QString::fromLatin1(kEarlier.toHex()));
    if (removed)
        kept.clear();
    QCOMPARE(now, kept);
    if (!removed)
        QCOMPARE(modeOf(mine), 0600);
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

void tst_ReplaceFile::targetFolderAsShown_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("someoneElses");
    for (const char* kind : {"pdf", "xlsx", "stream"}) {
        const Writer w{QLatin1String(kind)};
        // A network share mounted dir_mode=0777, an NTFS disk mounted 0777.
        QTest::addRow("%s, 0777", kind) << w << 0777 << false;
        QTest::addRow("%s, 0775", kind) << w << 0775 << false;
        // A share mounted without uid= shows its folders as root's; as the
        // superuser, another user's folder stands for it.
        QTest::addRow("%s, someone else's (root's), 0777", kind) << w << 0777 << true;
        // A lab's group folder, set-group-ID.
        QTest::addRow("%s, 02770", kind) << w << 02770 << false;
    }
}

// Whose the target's folder is and what mode it shows is no reason to
// refuse: every export there completes, the result gets the umask's mode,
// and a crash's temporary file of ours there goes.
void tst_ReplaceFile::targetFolderAsShown()
{
    QFETCH(Writer, writer);
    QFETCH(int, mode);
    QFETCH(bool, someoneElses);
    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("reports"));
    QVERIFY(QDir().mkdir(shared));
    const QString name = QStringLiteral("report.") + writer.kind;
    const QString report = shared + QLatin1Char('/') + name;
    writeFile(report, kEarlier);
    writeFile(shared + QStringLiteral("/.") + name + QStringLiteral(".hmqr5800-tmp-Ab12Cd"), "half a report");
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), mode_t(mode)) == 0);
    if (someoneElses && !giveAway(shared))
        QSKIP("giving a folder to another user takes the superuser");
    if (modeOf(shared) != mode)
        QSKIP("the folder's group is none of ours: the set-group-ID bit does not stay");

    const mode_t was = ::umask(022);
    const bool written = writer.write(report, [] {}, [] {});
    ::umask(was);
    QVERIFY(written);
    QVERIFY(wholeReport(writer, report));
    QCOMPARE(QString::number(modeOf(report), 8), QStringLiteral("644"));
    QCOMPARE(entries(shared), QStringList{name});
}

void tst_ReplaceFile::refusedWrite_data()
{
    QTest::addColumn<Writer>("writer");
    for (const char* kind : {"pdf", "xlsx", "stream"})
        QTest::newRow(kind) << Writer{QLatin1String(kind)};
}

// The disk fills up while the report is written (a file-size limit stands in
// for it: the write fails as it would there, with the system's reason). The
// earlier report stays, nothing is left beside it or open (the writer's
// temporary data included), and the error names the file and the reason.
void tst_ReplaceFile::refusedWrite()
{
    QFETCH(Writer, writer);
    QTemporaryDir dir;
    const QString name = QStringLiteral("report.") + writer.kind;
    const QString report = dir.filePath(name);
    writeFile(report, kEarlier);
    rlimit before {};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
    const auto restore = qScopeGuard([&before] { ::setrlimit(RLIMIT_FSIZE, &before); });
    FileSizeSignal::ignore(); // as the program's main does
    rlimit small = before;
    small.rlim_cur = 4;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    QString error;
    bool written = false;
    const QStringList openBefore = openFilesOf(dir.path());
    if (writer.kind == QLatin1String("pdf")) {
        PdfDocument pdf(report, QPageLayout::Portrait, QMarginsF(30, 30, 30, 30), QPageLayout::Point);
        QVERIFY(pdf.isOpen());
        pdf.painter().drawText(QRect(0, 0, 2000, 200), Qt::AlignLeft, QStringLiteral("验证报告"));
        written = pdf.finish(true);
        error = pdf.fileError();
    } else if (writer.kind == QLatin1String("xlsx")) {
        XlsxWorkbook book(report);
        QVERIFY(book.addSheet(QStringLiteral("报告")));
        QVERIFY(book.writeText(1, 1, QStringLiteral("验证报告"), XlsxWorkbook::Format()));
        written = book.save();
        error = book.fileError();
    } else {
        ReplaceFile file(report);
        QVERIFY(file.open());
        file.device()->write("a report of many pages");
        written = file.commit();
        error = file.errorString();
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    QVERIFY(!written);
    QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(error));
    QCOMPARE(contents(report), kEarlier);
    QCOMPARE(entries(dir.path()), QStringList{name});
    QCOMPARE(openFilesOf(dir.path()), openBefore);
}

void tst_ReplaceFile::diskFillsInTheMiddleOfAWrite_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<double>("at"); // where a file-size limit cuts the whole report, as a part of its size
    for (const char* kind : {"pdf", "xlsx"}) {
        const Writer w{QLatin1String(kind)};
        QTest::addRow("%s, full a quarter into the file", kind) << w << FileRefusal::fullDisk() << 0.25;
        QTest::addRow("%s, full halfway", kind) << w << FileRefusal::fullDisk() << 0.5;
        QTest::addRow("%s, full in its last bytes", kind) << w << FileRefusal::fullDisk() << 0.9999;
        QTest::addRow("%s, %s", kind, qPrintable(FileRefusal::smallDisk())) << w << FileRefusal::smallDisk() << 0.0;
    }
}

// The disk fills up inside a write: the system takes part of the block and
// refuses the rest, and nothing above the descriptor need notice (a short
// count carries no error). The report is refused with the system's reason,
// the earlier one stays byte for byte, and nothing is left beside it or open.
void tst_ReplaceFile::diskFillsInTheMiddleOfAWrite()
{
    QFETCH(Writer, writer);
    QFETCH(QString, refusal);
    QFETCH(double, at);
    QTemporaryDir dir;
    const QString name = QStringLiteral("report.") + writer.kind;
    FileSizeSignal::ignore(); // as the program's main does
    FileRefusal refused(refusal, dir.path(), name);
    if (!refused.unavailable().isEmpty())
        QSKIP(qPrintable(refused.unavailable()));
    QVERIFY(refused.ready());
    const QString report = refused.path();
    qint64 room = 0;
    if (refusal == FileRefusal::fullDisk()) {
        const QString whole = dir.filePath(QStringLiteral("whole.") + writer.kind);
        QString error;
        QVERIFY(writeNoiseReport(writer, whole, [] {}, error));
        const qint64 size = QFileInfo(whole).size();
        QVERIFY2(size > 64 * 1024, qPrintable(QString::number(size)));
        room = qint64(size * at);
        QVERIFY(QFile::remove(whole));
        writeFile(report, kEarlier);
    }
    const QByteArray earlier = contents(report);
    QVERIFY(!earlier.isEmpty());
    const QStringList entriesBefore = refused.entries();
    const QStringList openBefore = openFilesOf(dir.path());

    QString error;
    bool filled = true;
    const bool written = writeNoiseReport(writer, report, [&] { filled = refused.fillDisk(room); }, error);
    refused.freeDisk();
    QVERIFY(filled);
    QVERIFY(!written);
    QVERIFY2(QRegularExpression(QStringLiteral("^%1$").arg(refused.reason(writer.kind == QLatin1String("xlsx"))))
                 .match(error)
                 .hasMatch(),
             qPrintable(error));
    QCOMPARE(contents(report), earlier);
    QCOMPARE(refused.entries(), entriesBefore);
    QCOMPARE(openFilesOf(dir.path()), openBefore);
}

void tst_ReplaceFile::lengthOnTheDiskIsWhatWasWritten_data()
{
    QTest::addColumn<int>("declared"); // beside what is on the disk
    QTest::newRow("as long as written") << 0;
    QTest::newRow("shorter than written") << 1;
    QTest::newRow("longer than written") << -1;
}

// A writer that opens the temporary file by its name says how much it wrote;
// a file on the disk of another length never takes the target's place.
void tst_ReplaceFile::lengthOnTheDiskIsWhatWasWritten()
{
    QFETCH(int, declared);
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("report.bin"));
    writeFile(report, kEarlier);
    const QByteArray content("a report of many pages");
    ReplaceFile file(report);
    QVERIFY(file.open(false));
    QFile out(file.writePath());
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(content), qint64(content.size()));
    out.close();
    const bool committed = file.commit(content.size() + declared);
    QCOMPARE(committed, declared == 0);
    QCOMPARE(contents(report), committed ? content : kEarlier);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("report.bin")});
    if (!committed) {
        const QString reason = QStringLiteral("磁盘上的文件有%1字节，写入的是%2字节")
                                   .arg(content.size())
                                   .arg(content.size() + declared);
        QVERIFY2(QRegularExpression(QStringLiteral("^写入临时文件%1hmqr5800-tmp-\\w{6}失败：%2$")
                                        .arg(QRegularExpression::escape(dir.filePath(QStringLiteral(".report.bin."))),
                                             QRegularExpression::escape(reason)))
                     .match(file.errorString())
                     .hasMatch(),
                 qPrintable(file.errorString()));
    }
}

void tst_ReplaceFile::workbookLengthAsItsEndDeclares_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("declared"); // the file still ends in its end record
    QTest::newRow("whole") << "" << true;
    QTest::newRow("cut by its last byte") << "cut" << false;
    QTest::newRow("bytes after its end") << "appended" << false;
    QTest::newRow("a block missing inside") << "hole" << true;
}

// What libxlsxwriter handed over is known only from the package itself: the
// length its end record declares, or none when the file does not end in one.
void tst_ReplaceFile::workbookLengthAsItsEndDeclares()
{
    QFETCH(QString, change);
    QFETCH(bool, declared);
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("whole.xlsx"));
    {
        XlsxWorkbook book(whole);
        QVERIFY(book.addSheet(QStringLiteral("报告")));
        QVERIFY(book.writeText(1, 1, QStringLiteral("验证报告"), XlsxWorkbook::Format()));
        QVERIFY(book.save());
    }
    QByteArray package = contents(whole);
    const qint64 size = package.size();
    QVERIFY(size > 1000);
    if (change == QLatin1String("cut"))
        package.chop(1);
    else if (change == QLatin1String("appended"))
        package += QByteArray(10, '\0');
    else if (change == QLatin1String("hole"))
        package.remove(int(size / 2), 100);
    const QString changed = dir.filePath(QStringLiteral("changed.xlsx"));
    writeFile(changed, package);
    QString error;
    const qint64 length = XlsxWorkbook::packageLength(changed, error);
    QCOMPARE(length, declared ? size : -1);
    QCOMPARE(error.isEmpty(), declared);
}

void tst_ReplaceFile::anotherExportOfTheSameName_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<bool>("holding"); // the other still holds our file locked when we lock it
    for (const char* kind : {"pdf", "xlsx", "stream"}) {
        QTest::addRow("%s, the other's clean-up holds our file", kind) << Writer{QLatin1String(kind)} << true;
        QTest::addRow("%s, the other's clean-up has removed it", kind) << Writer{QLatin1String(kind)} << false;
    }
}

// Another export of the same name (a second instance of the program) starts
// between the making of our temporary file and its lock, and takes it for a
// crash's leftover. Ours goes on under another name and completes whole; the
// target holds one of the two reports, and nothing is left beside it.
void tst_ReplaceFile::anotherExportOfTheSameName()
{
    QFETCH(Writer, writer);
    QFETCH(bool, holding);
    QTemporaryDir dir;
    const QString name = QStringLiteral("report.") + writer.kind;
    const QString report = dir.filePath(name);
    writeFile(report, kEarlier);
    QString ours;
    bool locked = false;
    bool otherCommitted = false;
    int held = -1;
    ReplaceFile::setStepHook([&](ReplaceFile::Step reached) {
        if (reached == ReplaceFile::Step::Made && ours.isEmpty()) {
            ours = temporaryFileOf(report);
            const QByteArray path = QFile::encodeName(ours);
            if (holding) {
                // Its clean-up has locked our file, as a crash's leftover.
                held = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
                locked = held >= 0 && ::flock(held, LOCK_EX | LOCK_NB) == 0;
                return;
            }
            // Its clean-up removed our file and let go of it; it wrote its own.
            ReplaceFile other(report);
            if (other.open() && !QFileInfo::exists(ours)) {
                other.device()->write("the other export's report");
                otherCommitted = other.commit();
            }
        } else if (reached == ReplaceFile::Step::Created && held >= 0) {
            // Its clean-up ends as a leftover's does: the name goes while it
            // still holds the file locked.
            struct stat named {};
            struct stat opened {};
            const QByteArray path = QFile::encodeName(ours);
            if (::lstat(path.constData(), &named) == 0 && ::fstat(held, &opened) == 0
                && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
                ::unlink(path.constData());
            ::close(held);
            held = -1;
        }
    });
    const bool committed = writer.write(report, [] {}, [] {});
    ReplaceFile::setStepHook(nullptr);
    if (held >= 0)
        ::close(held);
    QVERIFY2(!ours.isEmpty(), "no temporary file found");
    QVERIFY(holding ? locked : otherCommitted);
    QVERIFY(committed);
    QVERIFY(wholeReport(writer, report));
    QCOMPARE(entries(dir.path()), QStringList{name});
}

QTEST_MAIN(tst_ReplaceFile)
#include "tst_ReplaceFile.moc"
