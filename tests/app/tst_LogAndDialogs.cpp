/*
 * A Qt Test suite for the application's daily log and small dialogs. It runs MessageHandler
 * directly with chosen contexts and reads back the file named log_ plus today's date in the
 * working directory. It checks how each line is laid out and how the file is protected when
 * something already holds that name. It also runs HMQR5800::CleanLogFiles over dated names, reads
 * the version label of AboutUs, and checks the path built by DatabaseBackup::targetName. Every
 * test writes into the working directory, so each one removes the files it made or depends on.
 */
#include "AboutUs.h"
#include "DatabaseBackup.h"
#include "HMQR5800.h"
#include "MessageHandler.h"

#include <QDir>
#include <QLabel>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The daily log file, its clean-up and the small dialogs of the application.
class tst_LogAndDialogs : public QObject
{
    Q_OBJECT

private slots:
    void logLineFormat();
    void logKeptToAccount_data();
    void logKeptToAccount();
    void oldLogFilesAreRemoved();
    void aboutShowsTheVersion();
    void backupName();

private:
    static QString todaysLog();
};

// Returns an empty string when the log cannot be opened, so a missing log shows up as failed
// comparisons rather than a crash.
QString tst_LogAndDialogs::todaysLog()
{
    QFile file(QStringLiteral("log_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
               + QStringLiteral(".log"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void tst_LogAndDialogs::logLineFormat()
{
    // Removing the log first means the lines counted below come only from these four calls.
    QFile::remove(QStringLiteral("log_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
                  + QStringLiteral(".log"));
    // A release build's context is empty: no "File:() Line:(0)" then.
    const QMessageLogContext none;
    const QMessageLogContext debugBuild("Tool.cpp", 42, "f", "default");
    MessageHandler(QtDebugMsg, none, QStringLiteral("备份失败！"));
    // Info takes no level word, so its line starts straight at " (". The embedded newline is
    // written as it is, so this message covers two lines of the file.
    MessageHandler(QtInfoMsg, none, QStringLiteral("two\nlines"));
    MessageHandler(QtWarningMsg, none, QStringLiteral("w"));
    MessageHandler(QtDebugMsg, debugBuild, QStringLiteral("d"));
    // Four messages make five lines, since one holds a newline, and the final newline leaves an
    // empty sixth piece, hence 6.
    const QStringList lines = todaysLog().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 6);
    // A timestamp, then one token with no spaces, then three spaces before the text.
    const QRegularExpression debug(
        QStringLiteral("^Debug: \\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\S+\\)   备份失败！$"));
    QVERIFY2(debug.match(lines.at(0)).hasMatch(), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).startsWith(QStringLiteral(" (")), qPrintable(lines.at(1)));
    QVERIFY(lines.at(1).endsWith(QStringLiteral(")   two")));
    QCOMPARE(lines.at(2), QStringLiteral("lines"));
    QVERIFY(lines.at(3).startsWith(QStringLiteral("Warning: (")));
    QVERIFY2(lines.at(3).endsWith(QStringLiteral(")   w")), qPrintable(lines.at(3)));
    QVERIFY2(lines.at(4).endsWith(QStringLiteral(")   File:(Tool.cpp) Line:(42) d")), qPrintable(lines.at(4)));
    QCOMPARE(lines.at(5), QString());
}

// Each row sets up the log's name differently before one warning is logged, and then checks what
// became of it.
void tst_LogAndDialogs::logKeptToAccount_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("a new log, with a wide umask") << "new";
    QTest::newRow("the account's private log") << "private";
    QTest::newRow("a log others could open, held open by one") << "wide";
    QTest::newRow("the name a link to another file") << "link";
    // Every thread that logs would wait at a FIFO for a reader.
    QTest::newRow("the name a FIFO") << "fifo";
    QTest::newRow("another account's file under the name") << "foreign";
}

// The log holds records' contents: it is made 0600, never written through
// a link, and one others could open is not narrowed in place (which would
// leave an earlier descriptor reading on) but taken over by a new private
// file holding its lines.
void tst_LogAndDialogs::logKeptToAccount()
{
    QFETCH(QString, situation);
    const QString name = QStringLiteral("log_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral(".log");
    const QByteArray local = QFile::encodeName(name);
    const QString other = QStringLiteral("notes.txt");
    QFile::remove(name);
    QFile::remove(other);
    const QByteArray earlier("Debug: (earlier)   an earlier line\n");
    // The helper yields false if opening, writing every byte or setting the mode fails, and the
    // QVERIFY around it then stops the test.
    auto write = [](const QString& path, const QByteArray& bytes, QFileDevice::Permissions mode) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.setPermissions(mode);
    };
    // Owner read and write, plus read for group and others, which is 0644.
    const QFileDevice::Permissions wide = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
        | QFileDevice::ReadOther;
    const QFileDevice::Permissions own = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (situation == QLatin1String("private"))
        QVERIFY(write(name, earlier, own));
    if (situation == QLatin1String("wide"))
        QVERIFY(write(name, earlier, wide));
    if (situation == QLatin1String("link")) {
        QVERIFY(write(other, earlier, own));
        QVERIFY(QFile::link(other, name));
    }
    if (situation == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(local.constData(), 0600), 0);
    if (situation == QLatin1String("foreign")) {
        // Handing a file to another account's id takes root, so without it this row is skipped.
        if (::geteuid() != 0)
            QSKIP("giving the log to another account needs root");
        QVERIFY(write(name, earlier, wide));
        QCOMPARE(::chown(local.constData(), 65534, 65534), 0);
    }
    struct stat before {};
    // lstat looks at a link itself rather than its target, and a zeroed before makes the inode
    // test further down false for the "new" row.
    const bool existed = ::lstat(local.constData(), &before) == 0;
    // Another account's descriptor, opened before.
    const int reader = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // With the umask cleared, a handler that relied on the process umask would make a wider file,
    // which the 0600 check would catch; the old mask comes back right after.
    const mode_t umask = ::umask(0);
    MessageHandler(QtWarningMsg, QMessageLogContext(), QStringLiteral("用户：甲"));
    ::umask(umask);

    struct stat after {};
    QCOMPARE(::lstat(local.constData(), &after), 0);
    if (situation == QLatin1String("link")) {
        QVERIFY(S_ISLNK(after.st_mode));
        QFile target(other);
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), earlier);
    } else if (situation == QLatin1String("fifo")) {
        QVERIFY(S_ISFIFO(after.st_mode));
    } else if (situation == QLatin1String("foreign")) {
        // Left to its owner, as it was: the line went nowhere others read.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_uid, uid_t(65534));
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), earlier);
    } else {
        // Covers the "new", "private" and "wide" rows.
        QVERIFY(S_ISREG(after.st_mode));
        QCOMPARE(int(after.st_mode & 0777), 0600);
        QCOMPARE(after.st_uid, ::geteuid());
        const QString text = todaysLog();
        QVERIFY2(text.endsWith(QStringLiteral("   用户：甲\n")), qPrintable(text));
        QVERIFY(text.startsWith(QString::fromUtf8(existed ? earlier : QByteArray("Warning: "))));
        // Only "private" keeps its inode. For "wide" the inodes differ and the row is not
        // "private", so both sides are false and the comparison holds.
        QCOMPARE(after.st_ino == before.st_ino, situation == QLatin1String("private"));
    }
    if (reader >= 0) {
        // What was open before reaches no line written since.
        char buffer[4096];
        // The descriptor still points at the old inode, so it sees the new line only when that
        // file was appended in place. On a FIFO the read gets nothing.
        const ssize_t got = ::read(reader, buffer, sizeof buffer);
        ::close(reader);
        // A failed read returns -1, which is clamped to 0 so the byte array is empty rather than
        // given a negative size.
        QCOMPARE(QByteArray(buffer, int(qMax<ssize_t>(got, 0))).contains("用户：甲"),
                 situation == QLatin1String("private"));
    }
    QFile::remove(name);
    QFile::remove(other);
}

void tst_LogAndDialogs::oldLogFilesAreRemoved()
{
    const QDate today = QDate::currentDate();
    // A negative daysAgo gives a date in the future.
    auto name = [&](int daysAgo) {
        return QStringLiteral("log_") + today.addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd"))
               + QStringLiteral(".log");
    };
    // Files 32 and 400 days old must go while one 31 days old stays, which fixes the cutoff
    // between those two ages.
    const QStringList removed{name(32), name(400)};
    // Today, a future date, and names that differ in case, in the date part or in the suffix must
    // all survive.
    const QStringList kept{name(31), name(0), name(-3), QStringLiteral("log_backup.log"),
                           QStringLiteral("LOG_2020-01-01.log"), QStringLiteral("log_2020-01-01.old.log"),
                           QStringLiteral("other.txt")};
    QVERIFY(QDir().mkpath(QStringLiteral("sub")));
    // A dated file in a subdirectory must survive, so the clean-up looks only at the working
    // directory itself.
    const QString nested = QStringLiteral("sub/") + name(100);
    for (const QString& file : removed + kept + QStringList{nested}) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    HMQR5800::CleanLogFiles();
    for (const QString& file : removed)
        QVERIFY2(!QFile::exists(file), qPrintable(file));
    for (const QString& file : kept + QStringList{nested})
        QVERIFY2(QFile::exists(file), qPrintable(file));
}

void tst_LogAndDialogs::aboutShowsTheVersion()
{
    AboutUs about;
    about.setVersion(QStringLiteral("V1.1.9"));
    // Looks up the label by its object name and expects the version with the prefix 版本： in front.
    QCOMPARE(about.findChild<QLabel*>(QStringLiteral("label_2"))->text(), QStringLiteral("版本：V1.1.9"));
}

void tst_LogAndDialogs::backupName()
{
    // Seconds of 59 are dropped from the name, not rounded up.
    const QDateTime when(QDate(2024, 3, 5), QTime(9, 7, 59));
    // Backslashes become forward slashes and a '/' joins the folder to a
    // year_month_day_hour_minute stamp and a fixed suffix.
    QCOMPARE(DatabaseBackup::targetName(QStringLiteral("D:\\backups"), when),
             QStringLiteral("D:/backups/2024_03_05_09_07_HM-773XB.db3"));
}

QTEST_MAIN(tst_LogAndDialogs)
#include "tst_LogAndDialogs.moc"
