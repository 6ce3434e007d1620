// A write past the file-size limit (ulimit -f) is refused like a full disk:
// in a child process whose limit the test sets and whose SIGXFSZ it leaves
// at the system's default, the program's own start (FileSizeSignal) keeps
// the child alive, the write refused with its reason, nothing left behind.
#include "DatabaseFile.h"
#include "TestDatabase.h"
#include "Tool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray kEarlier("earlier report");

struct Ending
{
    bool signalled = false;
    int code = -1;  // the exit status or the signal
    QString output;
};

// The child as a shell would start it under `ulimit -f`: the limit set and
// SIGXFSZ at its default, whatever this test process does with it.
Ending runLimited(const QStringList& arguments, rlim_t limit)
{
    QList<QByteArray> bytes{QByteArrayLiteral(HM_FILE_SIZE_CHILD)};
    for (const QString& argument : arguments)
        bytes << QFile::encodeName(argument);
    QVector<char*> argv;
    for (QByteArray& b : bytes)
        argv << b.data();
    argv << nullptr;
    int out[2];
    Ending ending;
    if (::pipe2(out, O_CLOEXEC) != 0)
        return ending;
    const pid_t child = ::fork();
    if (child == 0) {
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        ::sigaction(SIGXFSZ, &standard, nullptr);
        rlimit small{};
        ::getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &small);
        ::dup2(out[1], STDOUT_FILENO);
        ::execv(argv.first(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    QByteArray read;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            read.append(buffer, int(n));
        else if (errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ending.signalled = WIFSIGNALED(status);
    ending.code = ending.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
    ending.output = QString::fromUtf8(read).trimmed();
    return ending;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}

class tst_FileSizeLimit : public QObject
{
    Q_OBJECT

private slots:
    void report_data();
    void report();
    void databaseWrite_data();
    void databaseWrite();
};

void tst_FileSizeLimit::report_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("asBefore");  // the child leaves SIGXFSZ as it found it
    for (const char* format : {"pdf", "xlsx"}) {
        QTest::addRow("%s", format) << format << false;
        QTest::addRow("%s, SIGXFSZ left at its default", format) << format << true;
    }
}

// A report larger than the limit: refused with the system's reason, the
// earlier report byte for byte, no temporary file beside it. Left at its
// default, the signal ends the child mid-write: what the program's own start
// prevents, and proof that this test's process does not hide it.
void tst_FileSizeLimit::report()
{
    QFETCH(QString, format);
    QFETCH(bool, asBefore);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.") + format);
    QFile earlier(path);
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write(kEarlier) == kEarlier.size());
    earlier.close();
    QStringList arguments{format, path};
    if (asBefore)
        arguments.prepend(QStringLiteral("--as-before"));
    const Ending ending = runLimited(arguments, 16 * 1024);
    if (asBefore) {
        QVERIFY2(ending.signalled, qPrintable(ending.output));
        QCOMPARE(ending.code, int(SIGXFSZ));
        return;
    }
    QVERIFY2(!ending.signalled, qPrintable(QStringLiteral("signal %1").arg(ending.code)));
    QCOMPARE(ending.code, 0);
    QVERIFY2(ending.output.startsWith(QStringLiteral("refused: ")), qPrintable(ending.output));
    QVERIFY2(ending.output.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(ending.output));
    QCOMPARE(contents(path), kEarlier);
    QCOMPARE(entries(dir.path()), QStringList{QFileInfo(path).fileName()});
}

void tst_FileSizeLimit::databaseWrite_data()
{
    QTest::addColumn<bool>("asBefore");
    QTest::newRow("the program's start") << false;
    QTest::newRow("SIGXFSZ left at its default") << true;
}

// An audit entry that needs pages beyond the limit: refused with the
// driver's words and the system's reason, the transaction rolled back (no journal left), the file
// no longer and the entry not in it. (Its bytes differ: SQLCipher encrypts
// a page written back anew.)
void tst_FileSizeLimit::databaseWrite()
{
    QFETCH(bool, asBefore);
    QVERIFY(TestDatabase::reset());
    const int audit = TestDatabase::audit().size();
    DatabaseFile::close();
    const QString path = QDir::current().filePath(QString::fromLatin1(DatabaseFile::DefaultFileName));
    const qint64 before = QFileInfo(path).size();
    QStringList arguments{QStringLiteral("database"), path, TestDatabase::key()};
    if (asBefore)
        arguments.prepend(QStringLiteral("--as-before"));
    const Ending ending = runLimited(arguments, rlim_t(before));
    if (asBefore) {
        QVERIFY2(ending.signalled, qPrintable(ending.output));
        QCOMPARE(ending.code, int(SIGXFSZ));
        return;
    }
    QVERIFY2(!ending.signalled, qPrintable(QStringLiteral("signal %1").arg(ending.code)));
    QCOMPARE(ending.code, 0);
    // The system's reason, not a bare "disk I/O error" that blames the disk.
    QVERIFY2(ending.output.startsWith(QStringLiteral("refused: "))
                 && ending.output.contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
             qPrintable(ending.output));
    QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));
    QCOMPARE(QFileInfo(path).size(), before);
    QString error;
    QVERIFY2(DatabaseFile::open(path, TestDatabase::key(), QString(), &error), qPrintable(error));
    QCOMPARE(TestDatabase::audit().size(), audit);
}

QTEST_MAIN(tst_FileSizeLimit)
#include "tst_FileSizeLimit.moc"
