#include "UnstarvedWaits.h"
#include "DatabaseBackup.h"
#include "DatabaseFile.h"
#include "DatabaseKey.h"
#include "Fakes.h"
#include "FixedModes.h"
#include "MessageHandler.h"
#include "ScriptedPrompt.h"
#include "SmallDisk.h"
#include "StartUp.h"

#include <QDate>
#include <QDir>
#include <QSettings>
#include <QSysInfo>
#include <QtTest>

#include <cerrno>

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kKey = QStringLiteral("the-right-key");
const char* const kAdminVariable = "HMQR5800_ADMIN_PASSWORD";

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// The file under the name, as the program sees it; 0 where there is none.
ino_t inode(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

QStringList entries()
{
    return QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString account()
{
    const struct passwd* entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::geteuid());
}

void writeKeyFile()
{
    QSettings settings(DatabaseKey::FileName, QSettings::IniFormat);
    settings.setValue(DatabaseKey::SettingsKey, kKey);
    settings.sync();
    ::chmod(DatabaseKey::FileName, 0600);
}

// What a copy of the program killed while it ran leaves: its lock, naming a
// process that has ended.
bool leaveKilledRunsLock()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    if (child < 0 || ::waitpid(child, nullptr, 0) != child)
        return false;
    QFile lock(QStringLiteral("HMQR5800.lock"));
    return lock.open(QIODevice::WriteOnly)
        && lock.write(QStringLiteral("%1\nHMQR5800\n%2\n").arg(child).arg(QSysInfo::machineHostName()).toUtf8()) > 0;
}

// The working folder for as long as this lives.
struct InFolder
{
    QString home = QDir::currentPath();
    explicit InFolder(const QString& folder) { ok = QDir::setCurrent(folder); }
    ~InFolder() { QDir::setCurrent(home); }
    bool ok = false;
};

} // namespace

// A FAT or exFAT disk keeps no modes of its own: mounted with fixed ones,
// every file shows 0755 whatever it was made with and chmod changes
// nothing; some drivers refuse chmod and show every file 0700. The start
// says once that the first cannot keep the database and its key to the
// account, before it makes or copies anything, and goes on on the second.
class tst_FixedModeDisk : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startOnTheDisk_data();
    void startOnTheDisk();
    void dayLogOnTheDisk_data();
    void dayLogOnTheDisk();
    void linesTheLogCannotTake_data();
    void linesTheLogCannotTake();

private:
    ScriptedPrompt m_prompt;
    FakeExitHook m_exit;
};

void tst_FixedModeDisk::init()
{
    DatabaseFile::close();
    DatabaseKey::forget();
    m_prompt.clear();
    m_exit.codes.clear();
    qunsetenv(kAdminVariable);
}

void tst_FixedModeDisk::cleanup()
{
    DatabaseFile::close();
    qunsetenv(kAdminVariable);
    for (const QString& name : {DatabaseBackup::workingFile(), QString::fromLatin1(DatabaseKey::FileName),
                                QStringLiteral("stderr.txt"),
                                QStringLiteral("HMQR5800.lock")})
        QFile::remove(name);
}

void tst_FixedModeDisk::startOnTheDisk_data()
{
    QTest::addColumn<unsigned>("shown");   // every file's mode on the disk
    QTest::addColumn<int>("refusal");      // chmod's answer there: 0 yes (and nothing changes)
    QTest::addColumn<QString>("there");    // "nothing", "database" (and its key), "killed run" (its lock too),
                                           // "linked" (the working folder elsewhere, its database a link onto the disk),
                                           // "dangling" (the same, no database made yet),
                                           // "key linked" (the same, its key a link onto the disk)
    QTest::addColumn<QString>("message");  // %folder, %user, %database, %key; empty: the start goes ahead
    const QString notKept = QStringLiteral(
        "工作目录%folder所在的文件系统不能保持文件的权限：在那里新建的只允许所有者读写的文件显示为%1，其他用户也可以打开。"
        "数据库、密钥、锁文件和日志在这里都无法只归运行本程序的用户，本程序不在此目录中启动。"
        "请以只允许该用户访问的选项重新挂载该磁盘（例如uid=%user,umask=077），或改用另一个目录作为工作目录后重新启动。");
    QTest::newRow("exFAT, umask=022: first start") << 0755u << 0 << "nothing" << notKept.arg("755");
    QTest::newRow("exFAT, umask=022: a database and its key") << 0755u << 0 << "database" << notKept.arg("755");
    QTest::newRow("exFAT, umask=022: a killed run's lock beside them") << 0755u << 0 << "killed run" << notKept.arg("755");
    QTest::newRow("chmod refused, every file 0644") << 0644u << int(ENOSYS) << "database" << notKept.arg("644");
    QTest::newRow("a link to a database on an exFAT umask=022 disk")
        << 0755u << 0 << "linked"
        << QStringLiteral("打开数据库失败！\n数据库文件%database所在目录%folder的文件系统不能保持文件的权限："
                          "在那里新建的只允许所有者读写的文件，其他用户也可以打开，因此无法把数据库复制为只允许运行本程序的用户"
                          "读写的新文件。请以只允许该用户访问的选项重新挂载该磁盘（例如uid=%user,umask=077），"
                          "或把数据库放到另一个目录后重新启动。");
    QTest::newRow("first start, the database a link to a file not made yet on an exFAT umask=022 disk")
        << 0755u << 0 << "dangling"
        << QStringLiteral("打开数据库失败！\n数据库文件%database所在目录%folder的文件系统不能保持文件的权限："
                          "在那里新建的只允许所有者读写的文件显示为755，其他用户也可以打开，因此无法在那里新建只允许运行本程序的用户"
                          "读写的数据库。请以只允许该用户访问的选项重新挂载该磁盘（例如uid=%user,umask=077），"
                          "或让该链接指向另一个目录后重新启动。");
    // The key is the database's secret: a private copy beside the link
    // would leave it on the disk for others to read.
    QTest::newRow("a link to a key on an exFAT umask=022 disk")
        << 0755u << 0 << "key linked"
        << QStringLiteral("打开数据库失败！\n数据库密钥文件%key所在目录%folder的文件系统不能保持文件的权限："
                          "在那里新建的只允许所有者读写的文件，其他用户也可以打开，因此无法把密钥复制为只允许运行本程序的用户"
                          "读写的新文件。请以只允许该用户访问的选项重新挂载该磁盘（例如uid=%user,umask=077），"
                          "或把密钥文件放到另一个目录后重新启动。");
    QTest::newRow("exFAT, umask=077") << 0700u << 0 << "database" << QString();
    QTest::newRow("FAT refusing chmod, every file 0700: first start") << 0700u << int(ENOSYS) << "nothing" << QString();
    QTest::newRow("FAT refusing chmod, every file 0700: a database and its key")
        << 0700u << int(ENOSYS) << "database" << QString();
    QTest::newRow("FAT refusing chmod, every file 0700: a killed run's lock")
        << 0700u << int(ENOSYS) << "killed run" << QString();
    QTest::newRow("fmask=0177, chmod not permitted") << 0600u << int(EPERM) << "database" << QString();
}

// Two starts, one after the other, as a lab would try again: each says the
// same once, or starts; neither copies the key or the database (a copy
// takes the name with a new file), and a refusal leaves nothing behind.
void tst_FixedModeDisk::startOnTheDisk()
{
    QFETCH(unsigned, shown);
    QFETCH(int, refusal);
    QFETCH(QString, there);
    QFETCH(QString, message);
    const bool dangling = there == QLatin1String("dangling");
    const bool linked = there == QLatin1String("linked") || dangling;
    const bool keyLinked = there == QLatin1String("key linked");
    FixedModes disk(QStringLiteral("disk"), shown, refusal);
    if (!disk.mounted())
        QSKIP("this account may not mount a file system here");
    const QString database = DatabaseBackup::workingFile();
    const QString onDisk = disk.path() + QStringLiteral("/HM-773XB.db3");
    const QString file = linked ? onDisk : database;
    const QString keyOnDisk = disk.path() + QStringLiteral("/HMQR5800.ini");
    InFolder folder(linked || keyLinked ? QDir::currentPath() : disk.path());
    QVERIFY(folder.ok);
    if (there != QLatin1String("nothing") && !dangling) {
        QVERIFY(DatabaseFile::create(file, kKey));
        writeKeyFile();
    }
    if (linked)
        QVERIFY(QFile::link(onDisk, database));
    if (keyLinked) {
        QVERIFY(QFile::rename(QLatin1String(DatabaseKey::FileName), keyOnDisk));
        QVERIFY(QFile::link(keyOnDisk, QLatin1String(DatabaseKey::FileName)));
    }
    const QByteArray keyBefore = contents(QLatin1String(DatabaseKey::FileName));
    if (there == QLatin1String("killed run"))
        QVERIFY(leaveKilledRunsLock());
    const QByteArray databaseBefore = contents(file);
    const QStringList entriesBefore = entries();

    int keyCopies = 0;
    int databaseCopies = 0;
    QList<bool> starts;
    for (int start = 0; start < 2; ++start) {
        const ino_t key = inode(QLatin1String(DatabaseKey::FileName));
        const ino_t data = inode(file);
        if (there == QLatin1String("nothing") || dangling)
            qputenv(kAdminVariable, "fromenv1");
        bool started = false;
        {
            StartUp step;
            started = step.claimWorkingDirectory() && step.openDatabase() && step.settleAdministrator();
        }
        DatabaseFile::close();
        DatabaseKey::forget();
        keyCopies += key != 0 && inode(QLatin1String(DatabaseKey::FileName)) != key;
        databaseCopies += data != 0 && inode(file) != data;
        starts << started;
    }
    qInfo("two starts: %d went ahead, %d messages, %d copies of the key file, %d of the database",
          int(starts.count(true)), int(m_prompt.messages().size()), keyCopies, databaseCopies);
    for (const QString& said : m_prompt.messages())
        qInfo("said: %s", qPrintable(said));
    QCOMPARE(starts, (QList<bool>{message.isEmpty(), message.isEmpty()}));
    QCOMPARE(keyCopies, 0);
    QCOMPARE(databaseCopies, 0);
    if (message.isEmpty()) {
        QCOMPARE(m_prompt.messages(), QStringList());
        QCOMPARE(m_exit.codes, QList<int>());
        // What a first start made opens at the second; a killed run's lock was taken over.
        QVERIFY(QFile::exists(DatabaseKey::FileName));
        QVERIFY(QFile::exists(database));
        return;
    }
    message.replace(QLatin1String("%folder"), QFileInfo(disk.path()).canonicalFilePath())
        .replace(QLatin1String("%user"), account())
        .replace(QLatin1String("%database"), QDir::current().absoluteFilePath(database))
        .replace(QLatin1String("%key"), QDir::current().absoluteFilePath(QLatin1String(DatabaseKey::FileName)));
    QCOMPARE(m_prompt.messages(), (QStringList{message, message}));
    QCOMPARE(m_exit.codes, (QList<int>{1, 1}));
    QCOMPARE(contents(file), databaseBefore);
    QCOMPARE(contents(QLatin1String(DatabaseKey::FileName)), keyBefore);
    // No key, database, lock or probe made, none copied.
    QCOMPARE(entries(), entriesBefore);
    if (linked || keyLinked)
        QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 dangling ? QStringList() : QStringList{linked ? "HM-773XB.db3" : "HMQR5800.ini"});
    if (keyLinked)
        QVERIFY(QFileInfo(QLatin1String(DatabaseKey::FileName)).isSymLink());
}

void tst_FixedModeDisk::dayLogOnTheDisk_data()
{
    QTest::addColumn<unsigned>("shown");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<int>("earlier");  // bytes of the day's log there before; -1: none
    QTest::addColumn<bool>("kept");    // the lines go into the log, else to the standard error output
    QTest::newRow("exFAT, umask=022: no log yet") << 0755u << 0 << -1 << false;
    QTest::newRow("exFAT, umask=022: the day's log there, 1 MB") << 0755u << 0 << (1 << 20) << false;
    QTest::newRow("FAT refusing chmod, every file 0700: no log yet") << 0700u << int(ENOSYS) << -1 << true;
    QTest::newRow("FAT refusing chmod, every file 0700: the day's log there")
        << 0700u << int(ENOSYS) << 4096 << true;
}

// Each line of the log would otherwise copy the whole day's log into a new
// file that shows open to others as well: a log that cannot be private is
// decided once, and written nowhere others may read it. A process of its
// own, as each start of the program is one.
void tst_FixedModeDisk::dayLogOnTheDisk()
{
    QFETCH(unsigned, shown);
    QFETCH(int, refusal);
    QFETCH(int, earlier);
    QFETCH(bool, kept);
    FixedModes disk(QStringLiteral("disk"), shown, refusal);
    if (!disk.mounted())
        QSKIP("this account may not mount a file system here");
    const QString errors = QDir::current().absoluteFilePath(QStringLiteral("stderr.txt"));
    InFolder folder(disk.path());
    QVERIFY(folder.ok);
    const QString log = QStringLiteral("log_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral(".log");
    if (earlier >= 0) {
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(earlier, 'e')), qint64(earlier));
    }
    const QByteArray logBefore = earlier >= 0 ? contents(log) : QByteArray();
    const ino_t logInode = inode(log);
    const QStringList entriesBefore = entries();
    constexpr int kLines = 5;

    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(QFile::encodeName(errors).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0 || ::dup2(out, STDERR_FILENO) < 0)
            ::_exit(100);
        int copies = 0;
        ino_t now = inode(log);
        for (int line = 0; line < kLines; ++line) {
            MessageHandler(QtWarningMsg, QMessageLogContext(), QStringLiteral("line %1").arg(line));
            const ino_t after = inode(log);
            copies += now != 0 && after != 0 && after != now;
            now = after;
        }
        ::_exit(copies);
    }
    QVERIFY(child > 0);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    const int copies = WEXITSTATUS(status);
    qInfo("%d lines: %d copies of the day's log", kLines, copies);
    QCOMPARE(copies, 0);
    const QByteArray toErrors = contents(errors);
    QFile::remove(errors);
    if (kept) {
        const QByteArray now = contents(log);
        QVERIFY(now.startsWith(logBefore));
        QCOMPARE(now.mid(logBefore.size()).count('\n'), kLines);
        QVERIFY(now.contains("line 4"));
        QCOMPARE(toErrors.count('\n'), 0);
        if (logInode != 0)
            QCOMPARE(inode(log), logInode);
        QFile::remove(log);
        return;
    }
    // Nothing written on the disk, nothing made or copied there.
    QCOMPARE(entries(), entriesBefore);
    if (earlier >= 0)
        QCOMPARE(contents(log), logBefore);
    QCOMPARE(inode(log), logInode);
    QCOMPARE(toErrors.count('\n'), kLines);
    QVERIFY(toErrors.contains("line 4"));
    QFile::remove(log);
}

void tst_FixedModeDisk::linesTheLogCannotTake_data()
{
    QTest::addColumn<int>("earlier");  // bytes of the day's log there before; -1: none
    QTest::addColumn<QString>("limit"); // "full" (no page left on the disk) or "size" (a file-size limit at the log's size)
    QTest::newRow("a full disk, no log yet") << -1 << "full";
    // The page the log ends in has 20 bytes free: the first line goes in
    // part, and the write says so with a short count.
    QTest::newRow("a full disk, room for part of a line") << 4096 - 20 << "full";
    QTest::newRow("a file-size limit at the log's size") << 4096 << "size";
}

// A line the log cannot take (a full disk, a file-size limit, a write that
// lands in part) goes whole to the standard error output: none is lost. A
// process of its own, which may be given a file-size limit.
void tst_FixedModeDisk::linesTheLogCannotTake()
{
    QFETCH(int, earlier);
    QFETCH(QString, limit);
    SmallDisk disk(QStringLiteral("disk"));
    if (!disk.mounted())
        QSKIP("this account may not mount a file system here");
    const QString errors = QDir::current().absoluteFilePath(QStringLiteral("stderr.txt"));
    InFolder folder(disk.path());
    QVERIFY(folder.ok);
    const QString log = QStringLiteral("log_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral(".log");
    if (earlier >= 0) {
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(earlier, 'e')), qint64(earlier));
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    if (limit == QLatin1String("full"))
        QVERIFY(disk.fill());
    constexpr int kLines = 3;

    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(QFile::encodeName(errors).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0 || ::dup2(out, STDERR_FILENO) < 0)
            ::_exit(100);
        if (limit == QLatin1String("size")) {
            const struct rlimit size = {rlim_t(earlier), rlim_t(earlier)};
            if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &size) != 0)
                ::_exit(101);
        }
        for (int line = 0; line < kLines; ++line)
            MessageHandler(QtCriticalMsg, QMessageLogContext(),
                           QStringLiteral("line %1 %2").arg(line).arg(QString(60, QLatin1Char('x'))));
        ::_exit(0);
    }
    QVERIFY(child > 0);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    const QByteArray toErrors = contents(errors);
    QFile::remove(errors);
    const QByteArray inLog = contents(log).mid(qMax(earlier, 0));
    qInfo("%d lines: %lld bytes of them in the log, %d lines to the standard error output", kLines,
          qint64(inLog.size()), int(toErrors.count('\n')));
    for (int line = 0; line < kLines; ++line) {
        const QByteArray whole = QStringLiteral("line %1 %2\n").arg(line).arg(QString(60, QLatin1Char('x'))).toUtf8();
        QVERIFY2(toErrors.contains(whole), toErrors.constData());
    }
}

QTEST_MAIN(tst_FixedModeDisk)
#include "tst_FixedModeDisk.moc"
