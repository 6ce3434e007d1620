#include "UnstarvedWaits.h"
#include "DatabaseBackup.h"
#include "RestoreSwap.h"
#include "DatabaseFile.h"
#include "DatabaseKey.h"
#include "Fakes.h"
#include "FixedModes.h"
#include "FuseStick.h"
#include "MessageHandler.h"
#include "ReadBackProbe.h"
#include "ScriptedPrompt.h"
#include "SmallDisk.h"
#include "StartUp.h"
#include "SystemContext.h"
#include "SystemSet.h"
#include "TestDatabase.h"
#include "UncheckedMount.h"

#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSettings>
#include <QSysInfo>
#include <QtTest>

#include <cerrno>

#include <csignal>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// link(2) on FAT and exFAT, which have no hard links.
int refuseLink(const char*, const char*)
{
    errno = EPERM;
    return -1;
}

unsigned shownMode(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0u;
}

QString company()
{
    QString name;
    return Tool::getSystemSet(QStringLiteral("CorporateName"), name) ? name : QStringLiteral("<unread>");
}

// What a backup onto a disk that keeps no modes adds to "备份成功！".
QString openToOthers(const QString& backup, unsigned shown)
{
    return QStringLiteral("备份文件%1所在的磁盘不能保持文件的权限（它显示为%2）：本电脑的其他用户也可以读取该文件。"
                          "备份是加密的，它的密钥不在备份中，仍只保存在工作目录里。")
        .arg(backup, QStringLiteral("%1").arg(shown, 3, 8, QLatin1Char('0')));
}

// A line of /proc/self/mountinfo that makes the file system of `folder` a
// mount of that type with those super options.
QByteArray mountLine(const QString& folder, const QString& type, const QString& options)
{
    struct stat info {};
    ::stat(QFile::encodeName(folder).constData(), &info);
    return QStringLiteral("4242 28 %1:%2 / %3 rw,nosuid,nodev,relatime - %4 /dev/sdz1 %5\n")
        .arg(major(info.st_dev))
        .arg(minor(info.st_dev))
        .arg(folder, type, options)
        .toUtf8();
}

// A disk of a kind the read-back rows name, for as long as this lives:
// "fusefat" or "exfat-fuse" (a stick through its FUSE driver, mounted with
// `options`), "tmpfs", or "the test's folder" (a folder of the account's
// on the disk the test runs on).
struct Disk
{
    Disk(const QString& kind, const QString& options)
    {
        if (kind == QLatin1String("fusefat") || kind == QLatin1String("exfat-fuse")) {
            stick.reset(new FuseStick(kind == QLatin1String("fusefat") ? FuseStick::Kind::Fat : FuseStick::Kind::ExFat,
                                      QStringLiteral("stick"), options));
            unavailable = stick->unavailable();
            path = stick->path();
        } else if (kind == QLatin1String("tmpfs")) {
            small.reset(new SmallDisk(QStringLiteral("disk"), QStringLiteral("size=16m,mode=0700")));
            unavailable = small->mounted() ? QString() : QStringLiteral("this account may not mount a file system here");
            path = small->path();
        } else {
            path = QDir::current().absoluteFilePath(QStringLiteral("plain"));
            QDir().mkpath(path);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            plain = true;
        }
        path = QFileInfo(path).canonicalFilePath().isEmpty() ? path : QFileInfo(path).canonicalFilePath();
    }
    ~Disk()
    {
        if (plain)
            QDir(path).removeRecursively();
    }
    // What is in it, hidden names too.
    QStringList entries() const
    {
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Its file system as the mount table names it, for the record.
    QString type() const
    {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? UncheckedMount::of(info.st_dev).type
                                                                        : QStringLiteral("?");
    }

    std::unique_ptr<FuseStick> stick;
    std::unique_ptr<SmallDisk> small;
    bool plain = false;
    QString path;
    QString unavailable;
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
    void backupOnTheDisk_data();
    void backupOnTheDisk();
    void backupOnAStick_data();
    void backupOnAStick();
    void backupOfEverySizeOnAStick_data();
    void backupOfEverySizeOnAStick();
    void startOnAFuseMount_data();
    void startOnAFuseMount();
    void startOnAFuseStick_data();
    void startOnAFuseStick();
    void startWhereWritesDoNotReadBack_data();
    void startWhereWritesDoNotReadBack();
    void databaseWhereWritesDoNotReadBack_data();
    void databaseWhereWritesDoNotReadBack();

private:
    void backupAndRestore(const QString& disk, bool databaseThere, unsigned shown, bool open);
    QString startRefusal(const QString& where, const QString& place);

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

void tst_FixedModeDisk::backupOnTheDisk_data()
{
    QTest::addColumn<unsigned>("shown");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<bool>("databaseThere");  // the working folder on the disk, the backup elsewhere
    QTest::newRow("exFAT, umask=022: the backup on it") << 0755u << 0 << false;
    QTest::newRow("FAT, umask=022, chmod not implemented: the backup on it") << 0755u << int(ENOSYS) << false;
    QTest::newRow("umask=022, chmod not permitted: the backup on it") << 0755u << int(EPERM) << false;
    QTest::newRow("exFAT, umask=077: the backup on it") << 0700u << 0 << false;
    QTest::newRow("FAT, umask=077, chmod not implemented: the backup on it") << 0700u << int(ENOSYS) << false;
    QTest::newRow("fmask=0177, chmod not permitted: the backup on it") << 0600u << int(EPERM) << false;
    QTest::newRow("exFAT, umask=077: the database on it") << 0700u << 0 << true;
    QTest::newRow("FAT, umask=077, chmod not implemented: the database on it") << 0700u << int(ENOSYS) << true;
    QTest::newRow("fmask=0177, chmod not permitted: the database on it") << 0600u << int(EPERM) << true;
}

// A backup holds the encrypted database and never its key: a stick that
// shows every file to all takes it, read back and compared like any other,
// and the user hears that other accounts of the PC can read it there. A
// restore from such a stick, and into a database on any disk the start
// accepts (one whose chmod is refused among them), is done.
void tst_FixedModeDisk::backupOnTheDisk()
{
    QFETCH(unsigned, shown);
    QFETCH(int, refusal);
    QFETCH(bool, databaseThere);
    FixedModes disk(QStringLiteral("disk"), shown, refusal);
    if (!disk.mounted())
        QSKIP("this account may not mount a file system here");
    backupAndRestore(disk.path(), databaseThere, shown, (shown & 077) != 0);
}

void tst_FixedModeDisk::backupOnAStick_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("databaseThere");
    QTest::addColumn<unsigned>("shown");
    const int fat = int(FuseStick::Kind::Fat);
    const int exFat = int(FuseStick::Kind::ExFat);
    QTest::newRow("fusefat, umask=022: the backup on it") << fat << "umask=022" << false << 0755u;
    QTest::newRow("fusefat, umask=077: the backup on it") << fat << "umask=077" << false << 0700u;
    QTest::newRow("fusefat, umask=077: the database on it") << fat << "umask=077" << true << 0700u;
    QTest::newRow("exfat-fuse, umask=022: the backup on it") << exFat << "umask=022" << false << 0755u;
    QTest::newRow("exfat-fuse, umask=077: the backup on it") << exFat << "umask=077" << false << 0700u;
    QTest::newRow("exfat-fuse, umask=077: the database on it") << exFat << "umask=077" << true << 0700u;
}

// The same on real sticks, where this machine can mount them.
void tst_FixedModeDisk::backupOnAStick()
{
    QFETCH(int, kind);
    QFETCH(QString, options);
    QFETCH(bool, databaseThere);
    QFETCH(unsigned, shown);
    const FuseStick stick(FuseStick::Kind(kind), QStringLiteral("stick"), options);
    if (!stick.unavailable().isEmpty())
        QSKIP(qPrintable(stick.unavailable()));
    backupAndRestore(stick.path(), databaseThere, shown, (shown & 077) != 0);
}

namespace {

bool run(const QString& statement)
{
    QSqlQuery query(QSqlDatabase::database());
    return query.exec(statement);
}

qint64 pageCount()
{
    QSqlQuery query(QSqlDatabase::database());
    return query.exec(QStringLiteral("PRAGMA page_count")) && query.next() ? query.value(0).toLongLong() : -1;
}

// Makes the open database `pages` pages (of 1 KiB) long, as rows that came
// and went leave it: a blob grows it past that, and an incremental vacuum
// gives the free pages at its end back until it is (a page a step: the
// driver steps a statement without columns once). The database has to be
// in incremental auto-vacuum, with a table Pad.
bool resizeDatabase(qint64 pages)
{
    QSqlDatabase db = QSqlDatabase::database();
    for (int attempt = 0; attempt < 10 && pageCount() != pages; ++attempt) {
        QSqlQuery free(db);
        if (!free.exec(QStringLiteral("PRAGMA freelist_count")) || !free.next())
            return false;
        const qint64 used = pageCount() - free.value(0).toLongLong();
        free.finish();
        if (used < pages
            && (!run(QStringLiteral("INSERT INTO Pad VALUES (zeroblob(%1))").arg((pages - used + 4) * 1024))
                || !run(QStringLiteral("DELETE FROM Pad"))))
            return false;
        if (pageCount() > pages) {
            QSqlQuery vacuum(db);
            if (!db.transaction() || !vacuum.prepare(QStringLiteral("PRAGMA incremental_vacuum(1)")))
                return false;
            // A step may take a pointer-map page with the page it frees.
            while (pageCount() > pages && vacuum.exec()) {
            }
            vacuum.finish();
            if (!db.commit())
                return false;
        }
    }
    return pageCount() == pages;
}

} // namespace

void tst_FixedModeDisk::backupOfEverySizeOnAStick_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("options");
    const int fat = int(FuseStick::Kind::Fat);
    const int exFat = int(FuseStick::Kind::ExFat);
    QTest::newRow("fusefat, umask=022") << fat << "umask=022";
    QTest::newRow("fusefat, umask=077") << fat << "umask=077";
    QTest::newRow("exfat-fuse, umask=022") << exFat << "umask=022";
    QTest::newRow("exfat-fuse, umask=077") << exFat << "umask=077";
}

// A FUSE driver may answer a read through the descriptor a file was written
// through otherwise than the disk holds it (fusefat: the end of a file whose
// size is no multiple of 4 KiB). A backup of a database of any size is made
// on such a stick and holds the database byte for byte, read as anyone
// reads it later: through a file opened afresh. A copy whose bytes on the
// disk differ from what was written (another program writes into it while
// it is copied) is still refused, and nothing is left on the stick.
void tst_FixedModeDisk::backupOfEverySizeOnAStick()
{
    QFETCH(int, kind);
    QFETCH(QString, options);
    const FuseStick stick(FuseStick::Kind(kind), QStringLiteral("stick"), options, 64 << 20);
    if (!stick.unavailable().isEmpty())
        QSKIP(qPrintable(stick.unavailable()));
    // The test database's template was made with a key: each row uses it.
    DatabaseKey::forget();
    qputenv("HMQR5800_DB_KEY", kKey.toUtf8());
    const auto closed = qScopeGuard([] {
        DatabaseBackup::setStepHook({});
        DatabaseFile::close();
        qunsetenv("HMQR5800_DB_KEY");
        DatabaseKey::forget();
    });
    QVERIFY(TestDatabase::resetFrom(QStringLiteral("设置员"), [] {
        TestDatabase::add(TestDatabase::user(QStringLiteral("设置员"), QStringLiteral("pw")));
    }));
    // Its size set to the page: pages that come and go with a padding table.
    QVERIFY(run(QStringLiteral("PRAGMA auto_vacuum = INCREMENTAL")));
    QVERIFY(run(QStringLiteral("VACUUM")));
    QVERIFY(run(QStringLiteral("CREATE TABLE Pad (Data BLOB)")));
    const qint64 least = pageCount();
    QVERIFY(least > 0 && least < 64);
    // KiB: every remainder of 4 KiB, around powers of two, and the sizes a
    // lab's growing database failed at (66,560, 99,328, 1,025,024,
    // 2,098,176 and 8,632,320 bytes) up to 20 MiB. Where the auto-vacuum's
    // pointer-map pages keep a size from being reached, the nearest above
    // it is taken.
    QList<qint64> sizes{least, least + 1, least + 2, least + 3, 64, 65, 66, 67, 97, 128, 129, 1000, 1001, 1002, 1003,
                        2047, 2048, 2049, 4097, 8430, 20481};
    QStringList refused;
    QStringList tried;
    for (const qint64 size : sizes) {
        qint64 reached = size;
        while (!resizeDatabase(reached) && reached < size + 8)
            ++reached;
        const QByteArray database = contents(DatabaseBackup::workingFile());
        QCOMPARE(qint64(database.size()), reached * 1024);
        tried << QString::number(database.size());
        QString target;
        QString why;
        const DatabaseBackup::Result result = DatabaseBackup::copy(stick.path(), &target, &why);
        if (result != DatabaseBackup::Result::Done)
            refused << QStringLiteral("%1 bytes: %2").arg(database.size()).arg(why);
        else if (contents(target) != database)
            refused << QStringLiteral("%1 bytes: made, but not the database").arg(database.size());
        // Backups are named by the minute: the next one needs the name.
        QFile::remove(target);
    }
    qInfo("%lld of %lld sizes made (%s)", qint64(sizes.size() - refused.size()), qint64(sizes.size()),
          qPrintable(tried.join(QStringLiteral(", "))));
    for (const QString& refusal : refused)
        qInfo("refused: %s", qPrintable(refusal));
    QVERIFY2(refused.isEmpty(), qPrintable(refused.join(QLatin1Char('\n'))));

    // Another program's write into the copy while it is made: the first
    // byte on the disk is no longer the database's.
    QVERIFY(resizeDatabase(least + 1));
    const QByteArray database = contents(DatabaseBackup::workingFile());
    bool written = false;
    DatabaseBackup::setStepHook([&](DatabaseBackup::Step step) {
        if (step != DatabaseBackup::Step::FirstBlockCopied || written)
            return;
        const QStringList copies = QDir(stick.path()).entryList({QStringLiteral(".*_HM-773XB.db3.*")},
                                                                QDir::Files | QDir::Hidden);
        QFile copy(copies.size() == 1 ? stick.path() + QLatin1Char('/') + copies.first() : QString());
        const char changed = char(~database.at(0));
        written = copy.open(QIODevice::ReadWrite) && copy.write(&changed, 1) == 1 && copy.flush();
        copy.close();
    });
    QString target;
    QString why;
    QCOMPARE(DatabaseBackup::copy(stick.path(), &target, &why), DatabaseBackup::Result::Failed);
    QVERIFY(written);
    QCOMPARE(why, QStringLiteral("备份文件%1读回的内容与数据库不同。").arg(target));
    QCOMPARE(QDir(stick.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// A backup through the page into the disk (or, databaseThere, from a
// working folder on the disk into a folder elsewhere), then a restore of
// it through the page: the backup is the database byte for byte, shows
// `shown`, and the restore brings its data back.
void tst_FixedModeDisk::backupAndRestore(const QString& disk, bool databaseThere, unsigned shown, bool open)
{
    // The test database's template was made with a key: each row uses it.
    DatabaseKey::forget();
    qputenv("HMQR5800_DB_KEY", kKey.toUtf8());
    // Each restore keeps the replaced database under a name of the second.
    const auto removeKept = [] {
        for (const QString& kept : QDir().entryList({QStringLiteral("HM-773XB.db3.before-restore-*")}, QDir::Files))
            QFile::remove(kept);
    };
    removeKept();
    const auto forget = qScopeGuard([removeKept] {
        qunsetenv("HMQR5800_DB_KEY");
        DatabaseKey::forget();
        removeKept();
    });
    QVERIFY(TestDatabase::resetFrom(QStringLiteral("设置员"), [] {
        TestDatabase::add(TestDatabase::user(QStringLiteral("设置员"), QStringLiteral("pw")));
    }));
    QVERIFY(Tool::modifySystemSet(QStringLiteral("CorporateName"), QStringLiteral("甲公司")));
    QTemporaryDir elsewhere;
    const QString backups = databaseThere ? elsewhere.path() : disk;
    std::unique_ptr<InFolder> folder;
    if (databaseThere) {
        // FAT and exFAT have no hard links: the restore keeps the old
        // database by a copy.
        RestoreSwap::setLinkStep(&refuseLink);
        DatabaseFile::close();
        QVERIFY(QFile::copy(DatabaseBackup::workingFile(), disk + QStringLiteral("/HM-773XB.db3")));
        folder.reset(new InFolder(disk));
        QVERIFY(folder->ok);
        QVERIFY(DatabaseFile::open(DatabaseBackup::workingFile(), TestDatabase::key()));
    }
    // A connection left open on a failure would hold the disk mounted.
    const auto restoreLinks = qScopeGuard([] {
        RestoreSwap::setLinkStep(nullptr);
        DatabaseFile::close();
    });
    SystemContext context;
    context.CurrentUser = TestDatabase::stored(QStringLiteral("设置员"));
    context.LockScreenTime = 10;
    context.SystemLanguage = QStringLiteral("中文");
    std::unique_ptr<SystemSet> page(new SystemSet());
    connect(page.get(), &SystemSet::SQListClose_signals, [] { DatabaseFile::close(); });
    connect(page.get(), &SystemSet::SQListOpen_signals,
            [] { DatabaseFile::open(DatabaseBackup::workingFile(), TestDatabase::key()); });
    page->SetSystemContext(&context);

    const QByteArray database = contents(DatabaseBackup::workingFile());
    page->findChild<QLineEdit*>(QStringLiteral("lineEdit_BackupPath"))->setText(backups);
    page->findChild<QPushButton*>(QStringLiteral("pushButton_Backups"))->click();
    const QStringList made = QDir(backups).entryList({QStringLiteral("*_HM-773XB.db3")}, QDir::Files);
    const QString backup = made.isEmpty() ? QString() : backups + QLatin1Char('/') + made.first();
    qInfo("backup: %s, %s, shown %o; said: %s", made.isEmpty() ? "not made" : "made",
          contents(backup) == database ? "read back equal" : "not equal", shownMode(backup),
          qPrintable(m_prompt.messages().join(QLatin1Char('|'))));
    QCOMPARE(m_prompt.messages(),
             QStringList{open ? QStringLiteral("备份成功！\n") + openToOthers(backup, shown) : QStringLiteral("备份成功！")});
    QCOMPARE(made.size(), 1);
    QVERIFY(contents(backup) == database);
    QCOMPARE(shownMode(backup), databaseThere ? 0600u : shown);

    m_prompt.clear();
    QVERIFY(Tool::modifySystemSet(QStringLiteral("CorporateName"), QStringLiteral("丙公司")));
    m_prompt.files.enqueue(backup);
    page->findChild<QPushButton*>(QStringLiteral("pushButton_Recovery"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!m_prompt.messages().isEmpty(), 60000);
    page.reset();
    QVERIFY(DatabaseFile::open(DatabaseBackup::workingFile(), TestDatabase::key()));
    qInfo("restore: %s; the database shows %o and holds %s", qPrintable(m_prompt.messages().join(QLatin1Char('|'))),
          shownMode(DatabaseBackup::workingFile()), qPrintable(company()));
    QCOMPARE(m_prompt.messages().size(), 1);
    QVERIFY2(m_prompt.messages().first().startsWith(QStringLiteral("恢复成功！")), qPrintable(m_prompt.messages().first()));
    QCOMPARE(m_exit.codes, QList<int>{0});
    QCOMPARE(company(), QStringLiteral("甲公司"));
    QCOMPARE(shownMode(DatabaseBackup::workingFile()), databaseThere ? shown : 0600u);
    DatabaseFile::close();
}

void tst_FixedModeDisk::startOnAFuseMount_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("options");  // the super options
    QTest::addColumn<QString>("place");    // on the mount: "working" folder, "database" or "key" (a link from elsewhere)
    QTest::addColumn<bool>("refused");
    const QString open = QStringLiteral("rw,user_id=0,group_id=0,allow_other");
    QTest::newRow("fusefat, allow_other: the working folder") << "fuse.fusefat" << open << "working" << true;
    QTest::newRow("fusefat, allow_other: a linked database") << "fuse.fusefat" << open << "database" << true;
    QTest::newRow("fusefat, allow_other: a linked key") << "fuse.fusefat" << open << "key" << true;
    QTest::newRow("fuse, allow_other") << "fuse" << open << "working" << true;
    QTest::newRow("fuseblk, allow_other") << "fuseblk" << open << "working" << true;
    QTest::newRow("exfat-fuse: fuseblk, default_permissions,allow_other")
        << "fuseblk" << "rw,user_id=0,group_id=0,default_permissions,allow_other,blksize=4096" << "working" << false;
    QTest::newRow("fusefat without allow_other") << "fuse.fusefat" << "rw,user_id=0,group_id=0" << "working" << false;
    QTest::newRow("fusefat without allow_other: a linked database")
        << "fuse.fusefat" << "rw,user_id=0,group_id=0" << "database" << false;
    QTest::newRow("sshfs, default_permissions,allow_other")
        << "fuse.sshfs" << "rw,user_id=0,group_id=0,default_permissions,allow_other" << "working" << false;
    QTest::newRow("not FUSE: a disk with allow_other in its options") << "ext4" << "rw,allow_other" << "working" << false;
}

// What the start says of a folder on a FUSE mount whose modes nobody
// checks.
QString tst_FixedModeDisk::startRefusal(const QString& where, const QString& place)
{
    return QStringLiteral("%1在挂载点%2上（文件系统类型%3，来源%4）：该挂载允许其他用户进入（allow_other），又没有default_permissions选项，"
                          "内核不检查其中文件显示的权限，其他用户可以读取、改动或删除其中的文件，不论它们显示的权限如何。"
                          "数据库、密钥、锁文件和日志在那里都无法只归运行本程序的用户，本程序不启动。"
                          "请以default_permissions选项重新挂载该磁盘，或挂载时不用allow_other，或改用另一个目录后重新启动。")
        .arg(place, where);
}

// A FUSE mount others may enter, whose modes the kernel leaves to a driver
// that may check nothing, shows 0700 and keeps nobody out: the start
// refuses it for the working folder, the database and its key, naming the
// mount and the fix, before it makes anything there. The mount is shown to
// the program through an injected /proc/self/mountinfo line over a small
// disk of the test's, so no FUSE is needed.
void tst_FixedModeDisk::startOnAFuseMount()
{
    QFETCH(QString, type);
    QFETCH(QString, options);
    QFETCH(QString, place);
    QFETCH(bool, refused);
    SmallDisk disk(QStringLiteral("disk"), QStringLiteral("size=16m,mode=0700"));
    if (!disk.mounted())
        QSKIP("this account may not mount a file system here");
    UncheckedMount::setMountInfo(mountLine(disk.path(), type, options) + UncheckedMount::mountInfo());
    const auto real = qScopeGuard([] { UncheckedMount::setMountInfo(QByteArray()); });
    const bool working = place == QLatin1String("working");
    InFolder folder(working ? disk.path() : QDir::currentPath());
    QVERIFY(folder.ok);
    QVERIFY(DatabaseFile::create(DatabaseBackup::workingFile(), kKey));
    writeKeyFile();
    const QString moved = place == QLatin1String("database") ? DatabaseBackup::workingFile() : QLatin1String(DatabaseKey::FileName);
    if (!working) {
        QVERIFY(QFile::rename(moved, disk.path() + QLatin1Char('/') + moved));
        QVERIFY(QFile::link(disk.path() + QLatin1Char('/') + moved, moved));
    }
    const QStringList entriesBefore = entries();
    const QStringList diskBefore = QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    bool started = false;
    {
        StartUp step;
        started = step.claimWorkingDirectory() && step.openDatabase();
    }
    DatabaseFile::close();
    DatabaseKey::forget();
    qInfo("%s %s: %s", qPrintable(type), qPrintable(options), started ? "started" : "refused");
    QCOMPARE(started, !refused);
    if (!refused) {
        QCOMPARE(m_prompt.messages(), QStringList());
        return;
    }
    const QString named = working ? QStringLiteral("工作目录%1").arg(disk.path())
        : QStringLiteral("%1%2所指向的文件所在的目录%3")
              .arg(place == QLatin1String("database") ? QStringLiteral("数据库文件") : QStringLiteral("数据库密钥文件"),
                   QDir::current().absoluteFilePath(moved), disk.path());
    QCOMPARE(m_prompt.messages(), QStringList{startRefusal(disk.path(), named).arg(type, QStringLiteral("/dev/sdz1"))});
    QCOMPARE(m_exit.codes, QList<int>{1});
    // Nothing made, on the mount or beside it: no lock, no probe, no log.
    QCOMPARE(entries(), entriesBefore);
    QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), diskBefore);
    if (!working) {
        QFile::remove(moved);
        QFile::remove(disk.path() + QLatin1Char('/') + moved);
    }
}

void tst_FixedModeDisk::startOnAFuseStick_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("refused");  // "unchecked" (others may enter, modes unchecked), "read back"; empty: started
    const int fat = int(FuseStick::Kind::Fat);
    QTest::newRow("fusefat, allow_other,umask=077") << fat << "allow_other,umask=077" << "unchecked";
    // Checked modes, but fusefat does not read back what it was given.
    QTest::newRow("fusefat, umask=077") << fat << "umask=077" << "read back";
    QTest::newRow("fusefat, allow_other,default_permissions,umask=077")
        << fat << "allow_other,default_permissions,umask=077" << "read back";
    QTest::newRow("exfat-fuse, allow_other,umask=077 (it adds default_permissions)")
        << int(FuseStick::Kind::ExFat) << "allow_other,umask=077" << "";
}

// The same on real FUSE mounts, where this machine can make them: the
// working folder on the stick.
void tst_FixedModeDisk::startOnAFuseStick()
{
    QFETCH(int, kind);
    QFETCH(QString, options);
    QFETCH(QString, refused);
    const FuseStick stick(FuseStick::Kind(kind), QStringLiteral("stick"), options);
    if (!stick.unavailable().isEmpty())
        QSKIP(qPrintable(stick.unavailable()));
    // fusefat reads back zeros for a small file written a moment ago
    // through the same descriptor, which the key's own check refuses:
    // the database and its key are made elsewhere and copied on.
    QVERIFY(DatabaseFile::create(DatabaseBackup::workingFile(), kKey));
    writeKeyFile();
    for (const QString& name : {DatabaseBackup::workingFile(), QString::fromLatin1(DatabaseKey::FileName)})
        QVERIFY(QFile::copy(name, stick.path() + QLatin1Char('/') + name));
    InFolder folder(stick.path());
    QVERIFY(folder.ok);
    bool started = false;
    {
        StartUp step;
        started = step.claimWorkingDirectory() && step.openDatabase();
    }
    DatabaseFile::close();
    DatabaseKey::forget();
    QString line;
    for (const QByteArray& mount : UncheckedMount::mountInfo().split('\n'))
        if (mount.contains(QFile::encodeName(stick.path())))
            line = QString::fromLocal8Bit(mount);
    qInfo("%s: %s; said: %s", qPrintable(line), started ? "started" : "refused",
          qPrintable(m_prompt.messages().join(QLatin1Char('|'))));
    QCOMPARE(started, refused.isEmpty());
    if (!refused.isEmpty()) {
        QCOMPARE(m_prompt.messages().size(), 1);
        QVERIFY(m_prompt.messages().first().contains(QStringLiteral("在挂载点%1上").arg(stick.path())));
        QVERIFY(m_prompt.messages().first().contains(refused == QLatin1String("unchecked")
                                                         ? QStringLiteral("该挂载允许其他用户进入（allow_other）")
                                                         : QStringLiteral("该磁盘读不回刚写入的数据")));
        // No lock, no probe, no log made there.
        QCOMPARE(QDir(stick.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"HM-773XB.db3", "HMQR5800.ini"}));
    } else {
        QCOMPARE(m_prompt.messages(), QStringList());
    }
    for (const QString& name : QDir(stick.path()).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(stick.path() + QLatin1Char('/') + name);
}

void tst_FixedModeDisk::startWhereWritesDoNotReadBack_data()
{
    QTest::addColumn<QString>("disk");     // "fusefat", "exfat-fuse", "tmpfs", "the test's folder"
    QTest::addColumn<QString>("options");  // the stick's mount options
    QTest::addColumn<QString>("place");    // "working": the working folder on the disk, a database and its key there;
                                           // "first start": the same with nothing there yet;
                                           // "database": the working folder elsewhere, its database a link onto the disk
    QTest::addColumn<QString>("said");     // "read back", "modes" (the fixed-mode refusal); empty: the start goes ahead
    const QString fat = QStringLiteral("fusefat");
    const QString exFat = QStringLiteral("exfat-fuse");
    QTest::newRow("fusefat, umask=022: the working folder") << fat << "umask=022" << "working" << "read back";
    QTest::newRow("fusefat, umask=077: the working folder") << fat << "umask=077" << "working" << "read back";
    QTest::newRow("fusefat, umask=077: a first start") << fat << "umask=077" << "first start" << "read back";
    QTest::newRow("fusefat, umask=022: a linked database") << fat << "umask=022" << "database" << "read back";
    QTest::newRow("fusefat, umask=077: a linked database") << fat << "umask=077" << "database" << "read back";
    // exFAT reads back what it was given; at umask=022 it shows every file
    // open to others, which the start names as before.
    QTest::newRow("exfat-fuse, umask=022: the working folder") << exFat << "umask=022" << "working" << "modes";
    QTest::newRow("exfat-fuse, umask=022: a linked database") << exFat << "umask=022" << "database" << "modes";
    QTest::newRow("exfat-fuse, umask=077: the working folder") << exFat << "umask=077" << "working" << "";
    QTest::newRow("exfat-fuse, umask=077: a first start") << exFat << "umask=077" << "first start" << "";
    QTest::newRow("exfat-fuse, umask=077: a linked database") << exFat << "umask=077" << "database" << "";
    QTest::newRow("tmpfs: a first start") << "tmpfs" << "" << "first start" << "";
    QTest::newRow("tmpfs: a linked database") << "tmpfs" << "" << "database" << "";
    QTest::newRow("the test's folder: a first start") << "the test's folder" << "" << "first start" << "";
}

// A disk that does not read back, through the descriptor it was written
// with, what was written there would take the program's database and give
// back a damaged one, each save reported done: the start refuses it for the
// working folder and for the folder a linked database lies in, naming the
// mount and what to do, before it makes anything there (no probe left, no
// lock, key, database or log). A disk that reads back starts as before.
void tst_FixedModeDisk::startWhereWritesDoNotReadBack()
{
    QFETCH(QString, disk);
    QFETCH(QString, options);
    QFETCH(QString, place);
    QFETCH(QString, said);
    const Disk there(disk, options);
    if (!there.unavailable.isEmpty())
        QSKIP(qPrintable(there.unavailable));
    const QString database = DatabaseBackup::workingFile();
    const QString onDisk = there.path + QLatin1Char('/') + database;
    const bool linked = place == QLatin1String("database");
    if (place == QLatin1String("first start")) {
        qputenv(kAdminVariable, "fromenv1");
    } else {
        // Made here and copied on, as a lab brings its database along: a
        // stick that does not read back could not take a key made on it.
        QVERIFY(DatabaseFile::create(database, kKey));
        writeKeyFile();
        QVERIFY(QFile::copy(database, onDisk));
        QVERIFY(QFile::remove(database));
        if (linked)
            QVERIFY(QFile::link(onDisk, database));
        else
            QVERIFY(QFile::rename(QLatin1String(DatabaseKey::FileName),
                                  there.path + QLatin1Char('/') + QLatin1String(DatabaseKey::FileName)));
    }
    const auto removeOnDisk = qScopeGuard([&there] {
        DatabaseFile::close();
        for (const QString& name : there.entries())
            QFile::remove(there.path + QLatin1Char('/') + name);
    });
    InFolder folder(linked ? QDir::currentPath() : there.path);
    QVERIFY(folder.ok);
    const QString here = QDir::currentPath();
    const QStringList entriesBefore = entries();
    const QStringList diskBefore = there.entries();
    bool started = false;
    {
        StartUp step;
        started = step.claimWorkingDirectory() && step.openDatabase() && step.settleAdministrator();
    }
    DatabaseFile::close();
    DatabaseKey::forget();
    qInfo("%s (%s) %s, %s: %s; said: %s", qPrintable(disk), qPrintable(there.type()), qPrintable(options),
          qPrintable(place), started ? "started" : "refused", qPrintable(m_prompt.messages().join(QLatin1Char('|'))));
    if (said.isEmpty()) {
        QCOMPARE(m_prompt.messages(), QStringList());
        QVERIFY(started);
        QVERIFY(QFile::exists(database));
        return;
    }
    QVERIFY(!started);
    QCOMPARE(m_exit.codes, QList<int>{1});
    QCOMPARE(m_prompt.messages().size(), 1);
    const QString message = m_prompt.messages().first();
    const QString readBack = QStringLiteral("该磁盘读不回刚写入的数据");
    if (said == QLatin1String("modes")) {
        QVERIFY2(message.contains(QStringLiteral("的文件系统不能保持文件的权限")), qPrintable(message));
        QVERIFY2(!message.contains(readBack), qPrintable(message));
        return;
    }
    const QString named = linked ? QStringLiteral("数据库文件%1所指向的文件所在的目录%2").arg(here + QLatin1Char('/') + database, there.path)
                                 : QStringLiteral("工作目录%1").arg(there.path);
    const QRegularExpression expected(
        QLatin1Char('^')
        + QRegularExpression::escape(named + QStringLiteral("在挂载点%1上（文件系统类型fuse.fusefat，来源").arg(there.path))
        + QStringLiteral("[^）]+")
        + QRegularExpression::escape(QStringLiteral("）：该磁盘读不回刚写入的数据，在同一个打开的文件中写入后再读回，"))
        + QStringLiteral("(在偏移\\d+处读回的全是零|在偏移\\d+处读回的内容与写入的不同|在偏移\\d+处读回的字节少于写入的"
                         "|在偏移\\d+处读回失败：[^。]+|读回之后在偏移\\d+处的写入被拒绝：[^。]+)")
        + QRegularExpression::escape(QStringLiteral(
            "。数据库在这样的磁盘上会损坏，而每次保存都报告成功，因此本程序不在那里启动，也没有在那里留下任何文件。"
            "请把工作目录和数据库放到另一个磁盘上（例如本机硬盘上只有运行本程序的用户能写入的目录）后重新启动；"
            "如果必须使用该磁盘，请换用其他驱动挂载它（例如用内核的vfat驱动代替fusefat），或把它格式化为exFAT。"))
        + QLatin1Char('$'));
    QVERIFY2(expected.match(message).hasMatch(), qPrintable(message));
    // Nothing made or left, on the disk or beside the link: no probe, no
    // lock, no key, no database, no log.
    QCOMPARE(there.entries(), diskBefore);
    QCOMPARE(entries(), entriesBefore);
}

void tst_FixedModeDisk::databaseWhereWritesDoNotReadBack_data()
{
    QTest::addColumn<QString>("disk");
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("readsBack");  // what the probe finds, and whether the database stays whole
    QTest::newRow("fusefat, umask=022") << "fusefat" << "umask=022" << false;
    QTest::newRow("fusefat, umask=077") << "fusefat" << "umask=077" << false;
    QTest::newRow("exfat-fuse, umask=022") << "exfat-fuse" << "umask=022" << true;
    QTest::newRow("exfat-fuse, umask=077") << "exfat-fuse" << "umask=077" << true;
    QTest::newRow("tmpfs") << "tmpfs" << "" << true;
    QTest::newRow("the test's folder") << "the test's folder" << "" << true;
}

// What the start's check guards against, without the start: the probe run
// on the disk says whether it reads back; a database brought onto it whole
// then takes rows through the program's own database code, each reported
// stored, and the check a later open makes finds it damaged exactly where
// the probe said the disk does not read back.
void tst_FixedModeDisk::databaseWhereWritesDoNotReadBack()
{
    QFETCH(QString, disk);
    QFETCH(QString, options);
    QFETCH(bool, readsBack);
    const Disk there(disk, options);
    if (!there.unavailable.isEmpty())
        QSKIP(qPrintable(there.unavailable));
    const auto removeOnDisk = qScopeGuard([&there] {
        DatabaseFile::close();
        for (const QString& name : there.entries())
            QFile::remove(there.path + QLatin1Char('/') + name);
    });
    const int folder = ::open(QFile::encodeName(there.path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(folder >= 0);
    const ReadBackProbe::Found found = ReadBackProbe::probe(folder);
    ::close(folder);
    // The probe leaves nothing behind, whatever it found.
    QCOMPARE(there.entries(), QStringList());

    const QString brought = QStringLiteral("brought.db3");
    const QString onDisk = there.path + QStringLiteral("/HM-773XB.db3");
    QVERIFY(DatabaseFile::create(brought, kKey));
    QVERIFY(QFile::copy(brought, onDisk));
    QVERIFY(QFile::remove(brought));
    QCOMPARE(DatabaseFile::checkWhole(onDisk, kKey, DatabaseFile::Check::Integrity), DatabaseFile::Soundness::Whole);
    QVERIFY(DatabaseFile::open(onDisk, kKey));
    constexpr int kRows = 50;
    int stored = 0;
    for (int row = 0; row < kRows; ++row)
        stored += Tool::appendAuditLog(QStringLiteral("Admin"), QStringLiteral("系统"), QStringLiteral("第%1行").arg(row));
    DatabaseFile::close();
    QString check;
    const DatabaseFile::Soundness afterwards = DatabaseFile::checkWhole(onDisk, kKey, DatabaseFile::Check::Integrity, &check);
    qInfo("%s (%s) %s: the probe found %s (%s); %d of %d rows reported stored; a later open's check: %s (%s)",
          qPrintable(disk), qPrintable(there.type()), qPrintable(options),
          found.outcome == ReadBackProbe::Outcome::Kept ? "it reads back" : "it does not read back",
          qPrintable(found.detail()), stored, kRows,
          afterwards == DatabaseFile::Soundness::Whole ? "whole" : "not whole", qPrintable(check.simplified()));
    QCOMPARE(found.outcome, readsBack ? ReadBackProbe::Outcome::Kept : ReadBackProbe::Outcome::NotKept);
    QCOMPARE(stored, kRows);
    QCOMPARE(afterwards == DatabaseFile::Soundness::Whole, readsBack);
}

QTEST_MAIN(tst_FixedModeDisk)
#include "tst_FixedModeDisk.moc"
