#include "UnstarvedWaits.h"
#include "AsAccount.h"
#include "DatabaseBackup.h"
#include "DatabaseFile.h"
#include "DatabaseKey.h"
#include "ExitHook.h"
#include "Fakes.h"
#include "FileSizeSignal.h"
#include "FirstRun.h"
#include "ModalDriver.h"
#include "MessageHandler.h"
#include "ScriptedPrompt.h"
#include "SmallDisk.h"
#include "StartUp.h"
#include "SystemContext.h"
#include "TestDatabase.h"

#include <QPushButton>
#include <QSemaphore>
#include <QThread>
#include <QRegularExpression>
#include <QSettings>
#include <QSysInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// A descriptor another program opened and keeps, closed when the test ends.
struct HeldDescriptor
{
    int fd = -1;
    ~HeldDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

const char* const kAdminVariable = "HMQR5800_ADMIN_PASSWORD";
const char* const kKeyVariable = "HMQR5800_DB_KEY";
const QString kKey = QStringLiteral("the-right-key");

void writeKeyFile(const QString& key)
{
    QFile::remove(DatabaseKey::FileName);
    QSettings settings(DatabaseKey::FileName, QSettings::IniFormat);
    settings.setValue(DatabaseKey::SettingsKey, key);
    settings.sync();
    QFile::setPermissions(DatabaseKey::FileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// The files a first start makes its new database in before it takes the
// working name: none is left once the start has ended, in any way.
QStringList freshFiles()
{
    const QRegularExpression fresh(QStringLiteral("^\\.HM-773XB\\.db3\\.hmqr5800-tmp-[A-Za-z0-9]{6}(-journal)?$"));
    return QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System).filter(fresh);
}

// Root writes a read-only file all the same: for as long as this lives, the
// calling thread (which runs the start) goes without that power, as the
// program's ordinary user would. Not root: nothing to drop.
class WithoutOverride
{
public:
    WithoutOverride()
    {
        if (::geteuid() != 0)
            return;
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_ready = ::syscall(SYS_capget, &m_header, m_saved) == 0;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_ready = m_ready && ::syscall(SYS_capset, &m_header, reduced) == 0;
        m_dropped = m_ready;
    }
    ~WithoutOverride()
    {
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutOverride(const WithoutOverride&) = delete;
    WithoutOverride& operator=(const WithoutOverride&) = delete;
    bool ready() const { return m_ready; }

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_ready = true;
    bool m_dropped = false;
};

// A small file system of its own, mounted on a folder of the working
// directory, with the database and its key copied in where they exist; it
// becomes the working directory until this goes. ready() is false where
// mounting is not allowed.
class OwnMount
{
public:
    explicit OwnMount(const QString& options)
        : m_home(QDir::currentPath()), m_disk(QStringLiteral("mounted"), options)
    {
        m_ready = m_disk.mounted() && copyIn(DatabaseBackup::workingFile())
            && copyIn(QLatin1String(DatabaseKey::FileName)) && QDir::setCurrent(m_disk.path());
    }
    ~OwnMount() { QDir::setCurrent(m_home); }
    OwnMount(const OwnMount&) = delete;
    OwnMount& operator=(const OwnMount&) = delete;
    bool ready() const { return m_ready; }
    bool mounted() const { return m_disk.mounted(); }
    bool remountReadOnly() { return m_disk.remountReadOnly(); }
    // Fills what room is left but `pagesLeft` pages.
    bool fill(int pagesLeft = 0) { return m_disk.fill(pagesLeft); }

private:
    bool copyIn(const QString& file) const
    {
        return !QFile::exists(file) || QFile::copy(file, m_disk.path() + QLatin1Char('/') + file);
    }

    QString m_home;
    SmallDisk m_disk;
    bool m_ready = false;
};

// Another program on the database, in a thread of its own: it takes the
// exclusive lock and lets go after `holdMs`, or when letGo() is called.
class Holder
{
public:
    Holder(const QString& database, int holdMs)
        : m_thread([this, database, holdMs] {
            const QString name = QStringLiteral("another program");
            m_locked = DatabaseFile::open(database, kKey, name)
                && QSqlQuery(QSqlDatabase::database(name)).exec(QStringLiteral("BEGIN EXCLUSIVE"));
            m_taken.release();
            if (holdMs > 0)
                QThread::msleep(holdMs);
            else
                m_release.acquire();
            DatabaseFile::close(name);
        })
    {
        m_taken.acquire();
    }
    ~Holder()
    {
        letGo();
        m_thread.join();
    }
    bool locked() const { return m_locked; }
    void letGo()
    {
        if (!m_released.exchange(true))
            m_release.release();
    }

private:
    QSemaphore m_taken;
    QSemaphore m_release;
    std::atomic<bool> m_released{false};
    bool m_locked = false;
    std::thread m_thread;
};

// Whether an account of no rights here (nobody) can open the file: a
// thread of its own takes that account's file-system identity, which
// leaves the thread without root's power over files.
bool anotherAccountOpens(const QString& path)
{
    bool opened = false;
    std::thread other([&] {
        if (::syscall(SYS_setfsgid, 65534) < 0 || ::syscall(SYS_setfsuid, 65534) < 0)
            return;
        const int fd = ::open(QFile::encodeName(QDir::current().absoluteFilePath(path)).constData(), O_RDONLY);
        opened = fd >= 0;
        if (fd >= 0)
            ::close(fd);
    });
    other.join();
    return opened;
}

// Another account's program that opened the database while others could
// still read it and reads it now: it holds the shared lock SQLite's readers
// take (a read lock on the 510 bytes after 0x40000002, the range the file
// format sets apart for readers), which no later change of the file's mode
// takes back. A process of its own, since the locks are the process's; it
// is nobody where this runs as root.
class OpenElsewhere
{
public:
    // A writer holds the reserved lock instead: a write lock on the one
    // byte before the readers' range, which a start needs to begin a write.
    explicit OpenElsewhere(const QString& path, bool writer = false)
    {
        const QByteArray file = QFile::encodeName(QDir::current().absoluteFilePath(path));
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            char holding = 0;
            if (::geteuid() != 0
                || (::syscall(SYS_setgroups, 0, nullptr) == 0 && ::syscall(SYS_setgid, 65534) == 0
                    && ::syscall(SYS_setuid, 65534) == 0)) {
                const int fd = ::open(file.constData(), writer ? O_RDWR : O_RDONLY);
                struct flock shared {};
                shared.l_type = writer ? F_WRLCK : F_RDLCK;
                shared.l_whence = SEEK_SET;
                shared.l_start = writer ? 0x40000001 : 0x40000002;
                shared.l_len = writer ? 1 : 510;
                holding = fd >= 0 && ::fcntl(fd, F_SETLK, &shared) == 0;
            }
            if (::write(ready[1], &holding, 1) != 1)
                ::_exit(1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char holding = 0;
        ssize_t got = -1;
        while (m_pid > 0 && (got = ::read(ready[0], &holding, 1)) < 0 && errno == EINTR) {
        }
        m_holding = got == 1 && holding;
        ::close(ready[0]);
    }
    ~OpenElsewhere()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    OpenElsewhere(const OpenElsewhere&) = delete;
    OpenElsewhere& operator=(const OpenElsewhere&) = delete;
    bool holding() const { return m_holding; }

private:
    pid_t m_pid = -1;
    bool m_holding = false;
};

// The limit `ulimit -f` sets, for this process while this lives, with
// SIGXFSZ ignored as the program's own start ignores it.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        m_ready = ::sigaction(SIGXFSZ, &ignore, &m_signal) == 0 && ::getrlimit(RLIMIT_FSIZE, &m_limit) == 0;
        rlimit small = m_limit;
        small.rlim_cur = bytes;
        m_ready = m_ready && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_limit);
        ::sigaction(SIGXFSZ, &m_signal, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ready() const { return m_ready; }

private:
    struct sigaction m_signal {};
    rlimit m_limit{};
    bool m_ready = false;
};

// A process of its own that turns the link `name` back and forth between
// `first` and `second`, each turn one rename over it, as fast as it can
// until stopped; stopped when this goes too, so a failed check leaves no
// process spinning. The links it makes on the way go with it.
class LinkTurner
{
public:
    LinkTurner(const QByteArray& name, const QByteArray& first, const QByteArray& second)
    {
        m_pid = ::fork();
        if (m_pid == 0) {
            for (;;) {
                if (::symlink(first.constData(), kToFirst) == 0)
                    ::rename(kToFirst, name.constData());
                if (::symlink(second.constData(), kToSecond) == 0)
                    ::rename(kToSecond, name.constData());
            }
        }
    }
    ~LinkTurner() { stop(); }
    LinkTurner(const LinkTurner&) = delete;
    LinkTurner& operator=(const LinkTurner&) = delete;
    bool turning() const { return m_pid > 0; }
    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        ::unlink(kToFirst);
        ::unlink(kToSecond);
    }

private:
    static constexpr const char* kToFirst = "to-first.lnk";
    static constexpr const char* kToSecond = "to-second.lnk";
    pid_t m_pid = -1;
};

} // namespace

// The start of the program up to the login, run without a main window: the
// key, the database, the default account and its recovery, the settings.
class tst_StartUpSteps : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstStartMakesDatabaseAndKey();
    void firstStartLeftInTheDialog();
    void existingDatabaseOpens_data();
    void existingDatabaseOpens();
    void openingRefused_data();
    void openingRefused();
    void writingRefused_data();
    void writingRefused();
    void administratorReset_data();
    void administratorReset();
    void oneProgramPerDirectory();
    void startNamesItsCause_data();
    void startNamesItsCause();
    void databaseKeptToItsAccount_data();
    void databaseKeptToItsAccount();
    void earlierDescriptorReachesNothing_data();
    void earlierDescriptorReachesNothing();
    void keyFileEarlierDescriptorReachesNothing_data();
    void keyFileEarlierDescriptorReachesNothing();
    void swappedNameNeverLeavesTheDatabaseOpen_data();
    void swappedNameNeverLeavesTheDatabaseOpen();
    void lockFileKeptToAccount_data();
    void lockFileKeptToAccount();
    void lockGoneWithTheProgram_data();
    void lockGoneWithTheProgram();
    void folderOthersCanWrite_data();
    void folderOthersCanWrite();
    void swappedLinkInAWritableFolder();
    void onlyOwnLeftoversRemoved_data();
    void onlyOwnLeftoversRemoved();

private:
    ScriptedPrompt m_prompt;
    FakeExitHook m_exit;
};

void tst_StartUpSteps::init()
{
    DatabaseFile::close();
    QFile::remove(DatabaseBackup::workingFile());
    for (const QString& fresh : freshFiles())
        QFile::remove(fresh);
    QFile::remove(QStringLiteral("elsewhere.db3"));  // a link's target a failed test left
    writeKeyFile(kKey);
    DatabaseKey::forget();
    m_prompt.clear();
    m_exit.codes.clear();
    qunsetenv(kAdminVariable);
    qunsetenv(kKeyVariable);
}

void tst_StartUpSteps::cleanup()
{
    DatabaseFile::close();
    QFile::remove(QStringLiteral("HMQR5800.lock"));  // a dead program's, put there by a test
    QFile::remove(QStringLiteral("elsewhere.lock"));  // a link's target a failed test left
}

// An empty working directory and an installer's password: a key file that
// only its owner may read, a database that takes the working name once it
// holds "Admin", and the settings a first start needs.
void tst_StartUpSteps::firstStartMakesDatabaseAndKey()
{
    QVERIFY(QFile::remove(DatabaseKey::FileName));
    qputenv(kAdminVariable, "fromenv1");
    StartUp start;
    QVERIFY(!qEnvironmentVariableIsSet(kAdminVariable));
    QVERIFY(start.claimWorkingDirectory());

    QVERIFY(start.openDatabase());
    QVERIFY(start.databaseCreated());
    QCOMPARE(QFile::permissions(DatabaseKey::FileName),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    const QString key = QSettings(DatabaseKey::FileName, QSettings::IniFormat).value(DatabaseKey::SettingsKey).toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(key).hasMatch(), qPrintable(key));
    QCOMPARE(freshFiles().size(), 1);
    QVERIFY(!QFile::exists(DatabaseBackup::workingFile()));

    QVERIFY(start.settleAdministrator());
    QVERIFY(freshFiles().isEmpty());
    QVERIFY(QFile::exists(DatabaseBackup::workingFile()));
    const Tool::Struct_UesrManagement admin = TestDatabase::stored(QStringLiteral("Admin"));
    QCOMPARE(admin.Rights, QStringLiteral("管理员"));
    QVERIFY(Tool::isPasswordHash(admin.Password));
    QVERIFY(Tool::verifyPassword(QStringLiteral("fromenv1"), admin.Password));
    QCOMPARE(TestDatabase::auditLines(), QStringList{"用户管理|添加用户：Admin"});

    SystemContext context;
    StartUp::loadSettings(context);
    QVERIFY(context.LockScreenTime > 0);
    QVERIFY(context.BackupCycle > 0);
    QCOMPARE(context.SystemLanguage, QStringLiteral("中文"));
    QVERIFY(m_prompt.messages().isEmpty());
    QVERIFY(m_exit.codes.isEmpty());

    // The next start opens that file with the key that was written.
    DatabaseFile::close();
    DatabaseKey::forget();
    StartUp next;
    QVERIFY(next.openDatabase());
    QVERIFY(!next.databaseCreated());
    QCOMPARE(TestDatabase::stored(QStringLiteral("Admin")).Password, admin.Password);
}

// Leaving the first-run dialog is the user's choice: no failure, and no
// file that a later start would take for a database without a user.
void tst_StartUpSteps::firstStartLeftInTheDialog()
{
    ModalDriver<FirstRun> firstRun([](FirstRun* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("btn_Cancle"))->click();
    });
    StartUp start;
    QVERIFY(start.openDatabase());
    QVERIFY(!start.settleAdministrator());
    QCOMPARE(firstRun.handled(), 1);
    QCOMPARE(m_exit.codes, QList<int>{0});
    QVERIFY(!QFile::exists(DatabaseBackup::workingFile()));
    QVERIFY(freshFiles().isEmpty());
}

void tst_StartUpSteps::existingDatabaseOpens_data()
{
    QTest::addColumn<QString>("fileKey");         // empty: no key file
    QTest::addColumn<QByteArray>("environmentKey");
    QTest::newRow("key in the file") << kKey << QByteArray();
    QTest::newRow("key in the environment, no key file") << QString() << kKey.toUtf8();
    QTest::newRow("environment before the file") << QStringLiteral("another-key") << kKey.toUtf8();
}

// A database that exists opens with its key wherever the key comes from;
// no key file is made or changed beside it, and its settings reach the
// context.
void tst_StartUpSteps::existingDatabaseOpens()
{
    QFETCH(QString, fileKey);
    QFETCH(QByteArray, environmentKey);
    const QString database = DatabaseBackup::workingFile();
    QVERIFY(DatabaseFile::create(database, kKey));
    QVERIFY(DatabaseFile::open(database, kKey));
    QString text;
    for (const char* key : {"CorporateName", "Criteria_D"})
        QVERIFY(Tool::getSystemSet(QLatin1String(key), text));  // makes the row when a new file has none
    QVERIFY(Tool::modifySystemSet(QStringLiteral("CorporateName"), QStringLiteral("青岛验证")));
    QVERIFY(Tool::modifySystemSet(QStringLiteral("Criteria_D"), QStringLiteral("0.25")));
    DatabaseFile::close();
    if (fileKey.isEmpty())
        QVERIFY(QFile::remove(DatabaseKey::FileName));
    else
        writeKeyFile(fileKey);
    if (!environmentKey.isEmpty())
        qputenv(kKeyVariable, environmentKey);
    const QByteArray keyFileBefore = contents(QLatin1String(DatabaseKey::FileName));
    // The look for whether it can be written changes nothing in it: a
    // moment long past as its time, so that any write would show.
    const QByteArray file = QFile::encodeName(database);
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    QVERIFY(::utimensat(AT_FDCWD, file.constData(), past, 0) == 0);
    const QByteArray databaseBefore = contents(database);

    StartUp start;
    QVERIFY(start.openDatabase());
    struct stat after {};
    QVERIFY(::stat(file.constData(), &after) == 0);
    QCOMPARE(qint64(after.st_mtim.tv_sec), qint64(past[1].tv_sec));
    QCOMPARE(contents(database), databaseBefore);
    QVERIFY(!QFile::exists(database + QStringLiteral("-journal")));
    QVERIFY(!start.databaseCreated());
    QVERIFY(!qEnvironmentVariableIsSet(kKeyVariable));
    QCOMPARE(contents(QLatin1String(DatabaseKey::FileName)), keyFileBefore);
    QVERIFY(freshFiles().isEmpty());
    SystemContext context;
    StartUp::loadSettings(context);
    QCOMPARE(context.CorporateName, QStringLiteral("青岛验证"));
    QCOMPARE(context.CriteriaDevice.D, 0.25);
    // Without a password in the environment the accounts stay as they are.
    QVERIFY(start.settleAdministrator());
    QVERIFY(TestDatabase::audit().isEmpty());
    QVERIFY(m_prompt.messages().isEmpty());
    QVERIFY(m_exit.codes.isEmpty());
}

void tst_StartUpSteps::openingRefused_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("reason");
    QTest::newRow("wrong key in the file")
        << "wrong file key"
        << "HMQR5800.ini中的密钥打不开HM-773XB.db3：密钥不对，或者该文件不是本软件的数据库。"
           "请放回创建该数据库时的HMQR5800.ini，或在环境变量HMQR5800_DB_KEY中提供它的密钥。";
    QTest::newRow("wrong key in the environment")
        << "wrong environment key"
        << "环境变量HMQR5800_DB_KEY中的密钥打不开HM-773XB.db3：密钥不对，或者该文件不是本软件的数据库。";
    QTest::newRow("key file missing beside a database")
        << "no key file"
        << "数据库密钥文件HMQR5800.ini不存在。已有的数据库只能用创建它时的密钥打开：请放回原来的HMQR5800.ini，"
           "或在环境变量HMQR5800_DB_KEY中提供该密钥。";
    // Another program switched the database to a write-ahead log and has it
    // open: the start cannot prove the file its own, and says why, naming
    // the log, not a name pointed elsewhere.
    QTest::newRow("a write-ahead log beside it")
        << "write-ahead log"
        << "数据库文件%1旁有预写日志%1-wal：另一个程序把数据库切换到了预写日志（WAL）模式，在这种模式下本程序无法确认打开的是它的数据库，"
           "因此没有启动。请关闭所有打开该数据库的程序，用sqlcipher以本程序的密钥打开该数据库，执行PRAGMA journal_mode=DELETE;"
           "（日志中的数据写入数据库，该文件随之删除），然后重新启动。";
    QTest::newRow("empty database file") << "empty database"
                                         << "数据库文件HM-773XB.db3是空文件，不是本软件的数据库。请从备份恢复该文件，"
                                            "或把它移走后重新启动以创建新的数据库。";
}

// A database that does not open is never created over and never gets a new
// key: the start says why and ends with a failure status.
void tst_StartUpSteps::openingRefused()
{
    QFETCH(QString, situation);
    QFETCH(QString, reason);
    const QString database = DatabaseBackup::workingFile();
    if (situation == QLatin1String("empty database")) {
        QFile file(database);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(DatabaseFile::create(database, kKey));
    }
    if (situation == QLatin1String("wrong file key"))
        writeKeyFile(QStringLiteral("another-key"));
    else if (situation == QLatin1String("wrong environment key"))
        qputenv(kKeyVariable, "another-key");
    else if (situation == QLatin1String("no key file"))
        QVERIFY(QFile::remove(DatabaseKey::FileName));
    const QString other = QStringLiteral("another program");
    const auto closeOther = qScopeGuard([&other] { DatabaseFile::close(other); });
    if (situation == QLatin1String("write-ahead log")) {
        QVERIFY(DatabaseFile::open(database, kKey, other));
        QSqlQuery query(QSqlDatabase::database(other));
        QVERIFY(query.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
        QVERIFY(query.exec(QStringLiteral("UPDATE SystemSet SET Data = '丙公司' WHERE Name = 'CorporateName'")));
        QVERIFY(QFileInfo::exists(database + QStringLiteral("-wal")));
        reason = reason.arg(QDir::current().absoluteFilePath(database));
    }
    const QByteArray databaseBefore = contents(database);
    const QByteArray keyFileBefore = contents(QLatin1String(DatabaseKey::FileName));

    StartUp start;
    QVERIFY(!start.openDatabase());
    QCOMPARE(m_prompt.messages(), QStringList{QStringLiteral("打开数据库失败！\n") + reason});
    QCOMPARE(m_exit.codes, QList<int>{1});
    QVERIFY(!start.databaseCreated());
    QCOMPARE(contents(database), databaseBefore);
    QCOMPARE(contents(QLatin1String(DatabaseKey::FileName)), keyFileBefore);
    QVERIFY(freshFiles().isEmpty());
}

void tst_StartUpSteps::administratorReset_data()
{
    QTest::addColumn<QString>("account");  // how Admin stands before the start
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("opens");    // the password that opens Admin afterwards
    QTest::addColumn<bool>("reset");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("locked") << "locked" << QByteArray("rescue1") << "rescue1" << true << QStringList();
    QTest::newRow("password forgotten") << "normal" << QByteArray("rescue1") << "rescue1" << true << QStringList();
    QTest::newRow("expired") << "expired" << QByteArray("rescue1") << "rescue1" << true << QStringList();
    QTest::newRow("variable opens the account already")
        << "normal" << QByteArray("adminpw") << "adminpw" << false << QStringList();
    // The lock's own write failed: the count alone holds the account.
    QTest::newRow("locked by its count, the variable its own password")
        << "counted out" << QByteArray("adminpw") << "adminpw" << true << QStringList();
    QTest::newRow("two tries left, the variable its own password")
        << "counted twice" << QByteArray("adminpw") << "adminpw" << false << QStringList();
    QTest::newRow("variable breaks the password rule")
        << "locked" << QByteArray("far too long 1") << "adminpw" << false
        << QStringList{"环境变量HMQR5800_ADMIN_PASSWORD中的密码不符合要求！"};
}

// Whoever holds the database key gets back in as "Admin" by passing a
// password in the environment; the reset is audited, and a start whose
// password already opens the account changes nothing.
void tst_StartUpSteps::administratorReset()
{
    QFETCH(QString, account);
    QFETCH(QByteArray, variable);
    QFETCH(QString, opens);
    QFETCH(bool, reset);
    QFETCH(QStringList, messages);
    QVERIFY(TestDatabase::resetFrom(QStringLiteral("Admin"), [] {
        TestDatabase::add(TestDatabase::user(QStringLiteral("Admin"), QStringLiteral("adminpw")));
    }));
    Tool::Struct_UesrManagement admin = TestDatabase::stored(QStringLiteral("Admin"));
    if (account == QLatin1String("locked")) {
        admin.State = QStringLiteral("锁定");
        admin.ErrorsNumber = QStringLiteral("3");
    } else if (account == QLatin1String("counted out")) {
        admin.ErrorsNumber = QStringLiteral("3");
    } else if (account == QLatin1String("counted twice")) {
        admin.ErrorsNumber = QStringLiteral("2");
    } else if (account == QLatin1String("expired")) {
        admin.ExpirationDate = QStringLiteral("2020-01-01 00:00:00");
    }
    QVERIFY(Tool::modifyUesrManagement(admin));
    const Tool::Struct_UesrManagement before = TestDatabase::stored(QStringLiteral("Admin"));
    DatabaseFile::close();
    qputenv(kAdminVariable, variable);

    StartUp start;
    QVERIFY(start.openDatabase());
    QVERIFY(start.settleAdministrator());
    QCOMPARE(m_prompt.messages(), messages);
    QVERIFY(m_exit.codes.isEmpty());
    const Tool::Struct_UesrManagement after = TestDatabase::stored(QStringLiteral("Admin"));
    QVERIFY(Tool::verifyPassword(opens, after.Password));
    const QStringList resetEntry{QStringLiteral("用户管理|按环境变量HMQR5800_ADMIN_PASSWORD重置默认用户密码并解锁：Admin")};
    QCOMPARE(TestDatabase::auditLines(), reset ? resetEntry : QStringList());
    if (reset) {
        QCOMPARE(after.State, QStringLiteral("正常"));
        QCOMPARE(after.ErrorsNumber, QStringLiteral("0"));
        QVERIFY(QDateTime::fromString(after.ExpirationDate, QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                > QDateTime::currentDateTime());
    } else {
        QCOMPARE(after.Password, before.Password);
        QCOMPARE(after.State, before.State);
        QCOMPARE(after.ErrorsNumber, before.ErrorsNumber);
    }
}

void tst_StartUpSteps::writingRefused_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only file") << "read-only file"
                                    << "该文件是只读的，运行本程序的用户不能写入它。请让该用户可以写入该文件。";
    QTest::newRow("read-only file system") << "read-only mount"
                                           << "它所在的文件系统是只读挂载的。请把工作目录放在可写入的磁盘上。";
    QTest::newRow("full disk") << "full disk" << "磁盘已满。请腾出空间后重新启动。";
    QTest::newRow("another program holding it")
        << "held" << "另一个程序正占用该数据库，等待后仍未释放。请关闭该程序后重新启动。";
}

// A database that opens but cannot be written is named at start, with what
// keeps it from being written, and the start ends as a failed open ends. It
// is left as it was.
void tst_StartUpSteps::writingRefused()
{
    QFETCH(QString, situation);
    QFETCH(QString, reason);
    const QString database = DatabaseBackup::workingFile();
    QVERIFY(DatabaseFile::create(database, kKey));
    std::unique_ptr<OwnMount> mount;
    if (situation == QLatin1String("read-only mount") || situation == QLatin1String("full disk")) {
        mount = std::make_unique<OwnMount>(QStringLiteral("size=1m,mode=0700"));
        if (!mount->mounted())
            QSKIP("this account may not mount a file system here");
        QVERIFY(mount->ready());
        QVERIFY(situation == QLatin1String("full disk") ? mount->fill() : mount->remountReadOnly());
    }
    const char* other = "another program";
    if (situation == QLatin1String("held")) {
        QVERIFY(DatabaseFile::open(database, kKey, QLatin1String(other)));
        QSqlQuery writing(QSqlDatabase::database(QLatin1String(other)));
        QVERIFY(writing.exec(QStringLiteral("BEGIN IMMEDIATE")));
    }
    std::unique_ptr<WithoutOverride> ordinaryUser;
    if (situation == QLatin1String("read-only file")) {
        QVERIFY(QFile::setPermissions(database, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        ordinaryUser = std::make_unique<WithoutOverride>();
        if (!ordinaryUser->ready())
            QSKIP("root cannot give up writing read-only files here");
    }
    const QString file = QDir::current().absoluteFilePath(database);
    const QByteArray before = contents(database);

    StartUp start;
    const bool opened = start.openDatabase();
    ordinaryUser.reset();
    if (situation == QLatin1String("held"))
        DatabaseFile::close(QLatin1String(other));
    QVERIFY(!opened);
    QCOMPARE(m_prompt.messages(), QStringList{QStringLiteral("打开数据库失败！\n数据库文件%1无法写入：%2").arg(file, reason)});
    QCOMPARE(m_exit.codes, QList<int>{1});
    QVERIFY(!QSqlDatabase::contains());
    QCOMPARE(contents(database), before);
    mount.reset();
    QFile::setPermissions(database, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// One program per working directory, held for as long as its start lives.
void tst_StartUpSteps::oneProgramPerDirectory()
{
    {
        StartUp first;
        QVERIFY(first.claimWorkingDirectory());
        StartUp second;
        QVERIFY(!second.claimWorkingDirectory());
        QCOMPARE(m_prompt.messages(), QStringList{"程序已在此目录中运行，不能再次启动！请使用已打开的程序窗口。"});
        QCOMPARE(m_exit.codes, QList<int>{1});
    }
    StartUp after;
    QVERIFY(after.claimWorkingDirectory());
    QVERIFY(QFile::remove(QStringLiteral("HMQR5800.lock")) || !QFile::exists(QStringLiteral("HMQR5800.lock")));
    m_prompt.clear();
    m_exit.codes.clear();

    // A live program of this machine that holds no flock() on its lock (one
    // seen between making its lock and taking it, or whose flock() failed):
    // the lock's owner still runs, so this is no folder's fault.
    const pid_t live = ::fork();
    if (live == 0) {
        ::pause();
        ::_exit(0);
    }
    QVERIFY(live > 0);
    {
        QFile lock(QStringLiteral("HMQR5800.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QStringLiteral("%1\n%2\n%3\n").arg(live).arg(QCoreApplication::applicationName(),
                                                                  QSysInfo::machineHostName()).toUtf8());
    }
    StartUp beside;
    const bool claimed = beside.claimWorkingDirectory();
    ::kill(live, SIGKILL);
    ::waitpid(live, nullptr, 0);
    QVERIFY(!claimed);
    QCOMPARE(m_prompt.messages(), QStringList{"程序已在此目录中运行，不能再次启动！请使用已打开的程序窗口。"});
    QCOMPARE(m_exit.codes, QList<int>{1});
    QFile::remove(QStringLiteral("HMQR5800.lock"));
}

void tst_StartUpSteps::startNamesItsCause_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");  // %1 the working folder; empty: the start goes ahead
    const QString noLock = QStringLiteral("无法在工作目录%1中创建锁文件HMQR5800.lock（%2）。请让运行本程序的用户可以写入该目录，"
                                          "并检查磁盘是否已满或只读挂载。");
    QTest::newRow("working folder not writable") << "folder 555" << noLock.arg(QStringLiteral("%1"), "Permission denied");
    QTest::newRow("working folder not writable, a dead program's lock in it")
        << "folder 555, dead lock" << noLock.arg(QStringLiteral("%1"), "Permission denied");
    QTest::newRow("working folder not writable, a crashed program's number now another program's")
        << "folder 555, reused lock" << noLock.arg(QStringLiteral("%1"), "Permission denied");
    // The program's ordinary user may see neither what another account's
    // program runs nor where.
    QTest::newRow("working folder not writable, a crashed program's number now another account's program")
        << "folder 555, another account's lock" << noLock.arg(QStringLiteral("%1"), "Permission denied");
    QTest::newRow("read-only file system") << "read-only mount" << noLock.arg(QStringLiteral("%1"), "Read-only file system");
    QTest::newRow("full disk") << "full disk" << noLock.arg(QStringLiteral("%1"), "No space left on device");
    QTest::newRow("first start, room for the lock but not the key")
        << "first start, one page"
        << "打开数据库失败！\n无法保存新的数据库密钥（HMQR5800.ini: No space left on device）。请检查工作目录的写权限、剩余空间和文件大小限制（ulimit -f）。";
    QTest::newRow("database held by another program")
        << "held"
        << "打开数据库失败！\n数据库文件%1/HM-773XB.db3无法打开：另一个程序正占用该数据库，等待后仍未释放。请关闭该程序后重新启动。";
    QTest::newRow("database held for a moment") << "held a moment" << QString();
    QTest::newRow("database the program's user may not read")
        << "unreadable database"
        << "打开数据库失败！\n数据库文件%1/HM-773XB.db3无法打开：数据库报告：unable to open database file (Permission denied)";
    QTest::newRow("another account's database the program's user may not open")
        << "another's unreadable database"
        << "打开数据库失败！\n数据库文件%1/HM-773XB.db3属于另一个用户（nobody），该用户可以锁住、替换或删除它。"
           "只改变它的属主（chown）后，该用户已打开它的程序仍可读写它。请关闭该用户的程序，以root把它复制为运行本程序的用户root的新文件并换上"
           "（(umask 077; cp HM-773XB.db3 HM-773XB.db3.new && chown root HM-773XB.db3.new && mv HM-773XB.db3.new HM-773XB.db3)）后重新启动。";
    QTest::newRow("a crashed program's number now a copy's running in another folder") << "moved lock" << QString();
    QTest::newRow("an unreadable lock of the user's own, naming an ended program")
        << "unreadable lock"
        << "工作目录%1中的锁文件HMQR5800.lock无法读取（Permission denied），无法确定本程序是否已在此目录中运行。"
           "如果没有，请删除该文件后重新启动。";
    QTest::newRow("no lock file yet, a file-size limit below its size")
        << "lock size limit"
        << "无法在工作目录%1中写入锁文件HMQR5800.lock（File too large）：它超出了运行本程序的文件大小限制（ulimit -f）。"
           "请取消或放宽该限制后重新启动。";
    QTest::newRow("no database yet, a file-size limit below its size")
        << "size limit"
        << "打开数据库失败！\n无法创建数据库文件HM-773XB.db3（disk I/O error (File too large)）。"
           "请检查工作目录的写权限、剩余空间和文件大小限制（ulimit -f）。";
}

// The start's whole path (the lock, the key, the database and its write
// check) names what stopped it: a folder or a disk that takes no lock file
// is not another copy running, and a database another program holds is not
// one whose key is wrong. Nothing is left behind and the database is as it
// was.
void tst_StartUpSteps::startNamesItsCause()
{
    QFETCH(QString, situation);
    QFETCH(QString, message);
    const QString database = DatabaseBackup::workingFile();
    const bool firstStart = situation.startsWith(QLatin1String("first start"));
    // The start runs as nobody, the program under the lock's number as an
    // account of its own.
    const bool anotherAccount = situation.endsWith(QLatin1String("another account's lock"));
    const uid_t ordinaryAccount = 65534;
    const uid_t otherAccount = 54321;
    if (anotherAccount && ::geteuid() != 0)
        QSKIP("a program of another account and a start as an ordinary one need root");
    if (firstStart)
        QVERIFY(QFile::remove(DatabaseKey::FileName));
    else if (situation != QLatin1String("size limit"))  // its key file there, as an installer may leave it
        QVERIFY(DatabaseFile::create(database, kKey));
    std::unique_ptr<OwnMount> mount;
    if (situation == QLatin1String("read-only mount") || situation == QLatin1String("full disk") || firstStart) {
        mount = std::make_unique<OwnMount>(QStringLiteral("size=1m,mode=0755"));
        if (!mount->mounted())
            QSKIP("this account may not mount a file system here");
        QVERIFY(mount->ready());
        // The lock file takes the one page left at a first start.
        QVERIFY(situation == QLatin1String("read-only mount") ? mount->remountReadOnly() : mount->fill(firstStart ? 1 : 0));
    }
    const QString folder = QDir::currentPath();
    const bool folder555 = situation.startsWith(QLatin1String("folder 555"));
    // Another program that runs under the number the lock names.
    struct Other
    {
        pid_t pid = -1;
        ~Other()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } other;
    if (situation.endsWith(QLatin1String("dead lock")) || situation.endsWith(QLatin1String("reused lock"))
        || situation == QLatin1String("moved lock") || situation == QLatin1String("unreadable lock")
        || anotherAccount) {
        // A program of this machine that has ended, or whose number another
        // program has since: QLockFile would take its lock over, but cannot
        // remove it here. Or whose number a copy of this program running in
        // another folder has since, whose lock QLockFile takes for a running
        // copy's.
        pid_t child = -1;
        if (situation == QLatin1String("moved lock")) {
            child = other.pid = ::fork();
            if (child == 0) {
                if (::chdir("/") == 0)
                    ::pause();
                ::_exit(127);
            }
            QVERIFY(child > 0);
            QTRY_COMPARE(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(child)).symLinkTarget(), QStringLiteral("/"));
        } else if (situation.endsWith(QLatin1String("reused lock"))) {
            child = other.pid = ::fork();
            if (child == 0) {
                ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            QVERIFY(child > 0);
            QTRY_VERIFY(QFileInfo(QStringLiteral("/proc/%1/exe").arg(child)).symLinkTarget().endsWith(QLatin1String("sleep")));
        } else if (anotherAccount) {
            // The pipe closes as sleep starts, once the child is the other
            // account; a byte in it says the child could not become it.
            int started[2];
            QVERIFY(::pipe2(started, O_CLOEXEC) == 0);
            child = other.pid = ::fork();
            if (child == 0) {
                if (::syscall(SYS_setgroups, 0, nullptr) == 0 && ::syscall(SYS_setgid, otherAccount) == 0
                    && ::syscall(SYS_setuid, otherAccount) == 0)
                    ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
                const char failed = 1;
                if (::write(started[1], &failed, 1) != 1)
                    ::_exit(126);
                ::_exit(127);
            }
            ::close(started[1]);
            char failed = 0;
            ssize_t got = -1;
            while (child > 0 && (got = ::read(started[0], &failed, 1)) < 0 && errno == EINTR) {
            }
            ::close(started[0]);
            QVERIFY(child > 0);
            QCOMPARE(got, ssize_t(0));
        } else {
            child = ::fork();
            if (child == 0)
                ::_exit(0);
            QVERIFY(child > 0 && ::waitpid(child, nullptr, 0) == child);
        }
        QFile dead(QStringLiteral("HMQR5800.lock"));
        QVERIFY(dead.open(QIODevice::WriteOnly));
        dead.write(QStringLiteral("%1\n%2\n%3\n").arg(child).arg(QCoreApplication::applicationName(),
                                                                  QSysInfo::machineHostName()).toUtf8());
        if (situation == QLatin1String("unreadable lock"))
            QVERIFY(dead.setPermissions(QFileDevice::Permissions()));
        if (anotherAccount)  // the crashed copy ran as the start's account
            QCOMPARE(::fchown(dead.handle(), ordinaryAccount, ordinaryAccount), 0);
    }
    std::unique_ptr<Holder> holder;
    if (situation.startsWith(QLatin1String("held"))) {
        holder = std::make_unique<Holder>(database, situation == QLatin1String("held a moment") ? 1000 : 0);
        QVERIFY(holder->locked());
    }
    const QByteArray before = contents(database);
    const QStringList entriesBefore = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    bool started = false;
    {
        const QFileDevice::Permissions folderMode = QFile::permissions(folder);
        std::unique_ptr<WithoutOverride> ordinaryUser;
        if (folder555)
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                      | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                      | QFileDevice::ExeOther));
        if (situation == QLatin1String("unreadable database"))
            QVERIFY(QFile::setPermissions(database, QFileDevice::Permissions()));
        const bool foreignDatabase = situation == QLatin1String("another's unreadable database");
        if (foreignDatabase) {
            if (::geteuid() != 0)
                QSKIP("giving the database to another account needs root");
            QCOMPARE(::chown(QFile::encodeName(database).constData(), 65534, 65534), 0);
        }
        if (folder555 || situation == QLatin1String("unreadable database") || situation == QLatin1String("unreadable lock")
            || foreignDatabase)
            ordinaryUser = std::make_unique<WithoutOverride>();
        // Room for the lock, not for the database's first pages.
        std::unique_ptr<FileSizeLimit> limit;
        if (situation == QLatin1String("lock size limit")) {
            limit = std::make_unique<FileSizeLimit>(8);
            QVERIFY(limit->ready());
        } else if (situation == QLatin1String("size limit")) {
            limit = std::make_unique<FileSizeLimit>(8 * 1024);
            QVERIFY(limit->ready());
        }
        StartUp start;
        bool became = true;
        if (!ordinaryUser || ordinaryUser->ready()) {
            // The database stays root's: only the claim runs as nobody.
            const auto claim = [&] { started = start.claimWorkingDirectory(); };
            if (anotherAccount)
                became = asAccount(ordinaryAccount, claim);
            else
                claim();
            started = started && start.openDatabase();
        }
        limit.reset();
        const bool dropped = !ordinaryUser || ordinaryUser->ready();
        ordinaryUser.reset();
        QFile::setPermissions(folder, folderMode);
        QFile::setPermissions(database, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!dropped)
            QSKIP("root cannot give up writing read-only folders here");
        QVERIFY(became);
        if (holder)
            holder->letGo();
    }
    holder.reset();
    if (message.isEmpty()) {
        QVERIFY(started);
        QVERIFY(m_prompt.messages().isEmpty());
        QVERIFY(m_exit.codes.isEmpty());
    } else {
        QVERIFY(!started);
        QCOMPARE(m_prompt.messages(), QStringList{message.replace(QLatin1String("%1"), folder)});
        QCOMPARE(m_exit.codes, QList<int>{1});
        QVERIFY(!QSqlDatabase::contains());
        // No probe, no key file half-made, no lock.
        QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entriesBefore);
    }
    QCOMPARE(contents(database), before);
    QVERIFY(freshFiles().isEmpty());
    if (firstStart)
        QVERIFY(!QFile::exists(DatabaseKey::FileName));
    DatabaseFile::close();
}

void tst_StartUpSteps::databaseKeptToItsAccount_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("keyFromEnvironment");
    QTest::addColumn<int>("modeAfter");   // of the file itself, a link's target
    QTest::addColumn<QString>("message");  // %1 the database; empty: the start goes ahead
    QTest::addColumn<QString>("logLine");
    const QString narrowed = QStringLiteral("已复制为仅所有者可读写的新文件.*HM-773XB\\.db3.*644 -> 600");
    const QString leftShared = QStringLiteral("密钥来自环境变量HMQR5800_DB_KEY，权限保持不变.*HM-773XB\\.db3.*644");
    const QString foreign = QStringLiteral("数据库文件%1属于另一个用户（nobody），该用户可以锁住、替换或删除它。"
                                           "只改变它的属主（chown）后，该用户已打开它的程序仍可读写它。请关闭该用户的程序，以root把它复制为运行本程序的用户root的新文件并换上"
                                           "（(umask 077; cp HM-773XB.db3 HM-773XB.db3.new && chown root HM-773XB.db3.new && mv HM-773XB.db3.new HM-773XB.db3)）后重新启动。");
    const QString heldOpen = QStringLiteral("数据库文件%1无法写入：另一个程序正打开该数据库，等待后仍未关闭。请关闭该程序后重新启动。");
    QTest::newRow("key from the key file") << "own file" << false << 0600 << QString() << narrowed;
    QTest::newRow("key from the environment") << "own file" << true << 0644 << QString() << leftShared;
    QTest::newRow("a link to a file of the program's account")
        << "link to own file" << false << 0600 << QString() << narrowed;
    QTest::newRow("a link to another account's file") << "link to another's file" << false << 0644 << foreign << QString();
    QTest::newRow("another account's file") << "another's file" << false << 0666 << foreign << QString();
    QTest::newRow("another account's file, key from the environment")
        << "another's file" << true << 0666 << QString()
        << "属于另一个用户，密钥来自环境变量HMQR5800_DB_KEY，保持不变.*HM-773XB\\.db3.*nobody";
    // Its shared lock stays on the old file, which no name leads to.
    QTest::newRow("held open by another account since before the start")
        << "held open" << false << 0600 << QString() << narrowed;
    // Its reserved lock keeps out the copy as well as every write: the
    // refusal says the file stays open to others.
    QTest::newRow("written by another account since before the start")
        << "held for writing" << false << 0666
        << QStringLiteral("数据库文件%1无法写入：另一个程序正占用该数据库，等待后仍未释放。请关闭该程序后重新启动。\n"
                          "数据库文件%1仍可被其他用户打开（权限666），无法把它复制为只允许运行本程序的用户读写的新文件"
                          "（database is locked）。请关闭打开它的其他程序，确保它所在的目录可以写入、磁盘上有与它一样大的"
                          "剩余空间，然后重新启动：启动时会复制出新文件。不要只修改该文件的权限（chmod）："
                          "已打开它的程序仍可读写它。")
        << QString();
    // The copy cannot be as large as the file: the limit is what to lift.
    QTest::newRow("a file-size limit below the database's size")
        << "size limit" << false << 0644
        << QStringLiteral("数据库文件%1仍可被其他用户打开（权限644），无法把它复制为只允许运行本程序的用户读写的新文件"
                          "（%2）：副本超出了运行本程序的文件大小限制（ulimit -f）。请取消或放宽该限制后重新启动："
                          "启动时会复制出新文件。不要只修改该文件的权限（chmod）：已打开它的程序仍可读写它。")
               .arg(QStringLiteral("%1"), QString::fromLocal8Bit(std::strerror(EFBIG)))
        << QString();
    QTest::newRow("held open by another account, key from the environment")
        << "held open" << true << 0644 << heldOpen << leftShared;
    // Whoever may write the working folder points the name elsewhere once
    // the database is open: a file of the program's account that is not the
    // database keeps its mode, and the start ends.
    QTest::newRow("a link turned to another file of the account while the database opens")
        << "link swapped" << false << 0644
        << QStringLiteral("数据库文件%1在启动时被换成了另一个文件。请确认只有运行本程序的用户可以写入工作目录后重新启动。")
        << QString();
}

namespace {

// How many descriptors of this process have the file at path open.
int openedHere(const QString& path)
{
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return 0;
    int count = 0;
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System);
    for (const QString& fd : fds) {
        struct stat info {};
        if (::stat(QFile::encodeName(QStringLiteral("/proc/self/fd/") + fd).constData(), &info) == 0
            && info.st_dev == target.st_dev && info.st_ino == target.st_ino)
            ++count;
    }
    return count;
}

} // namespace

// A database another account may open lets that account hold its shared
// lock without the key and keep every login out; one it owns, it can also
// replace or remove. A start puts a file of the program's account (a link's
// target too) into a new file of its own unless its key came from the
// environment, which may be shared on purpose, so that another program that
// holds it open keeps only the old file; it refuses another account's file.
// The log says what was done; a refusal leaves the file as it was.
void tst_StartUpSteps::databaseKeptToItsAccount()
{
    QFETCH(QString, situation);
    QFETCH(bool, keyFromEnvironment);
    QFETCH(int, modeAfter);
    QFETCH(QString, message);
    QFETCH(QString, logLine);
    const QString database = DatabaseBackup::workingFile();
    const bool link = situation.startsWith(QLatin1String("link"));
    const bool foreign = situation.contains(QLatin1String("another's"));
    const QString file = link ? QStringLiteral("elsewhere.db3") : database;
    const QByteArray name = QFile::encodeName(file);
    const bool root = ::geteuid() == 0;
    if (foreign && !root)
        QSKIP("giving the database to another account needs root");
    QFile::remove(file);
    QVERIFY(DatabaseFile::create(file, kKey));
    const bool writer = situation == QLatin1String("held for writing");
    QCOMPARE(::chmod(name.constData(), situation == QLatin1String("another's file") || writer ? 0666 : 0644), 0);
    if (foreign)
        QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
    if (link)
        QVERIFY(QFile::link(file, database));
    if (keyFromEnvironment)
        qputenv(kKeyVariable, kKey.toUtf8());
    if (root)
        QVERIFY(anotherAccountOpens(file));  // so the check after can tell
    std::unique_ptr<OpenElsewhere> reader;
    if (situation == QLatin1String("held open") || writer) {
        reader = std::make_unique<OpenElsewhere>(file, writer);
        QVERIFY(reader->holding());
    }
    // Another program holds the file while the start opens it; once the
    // start's connection has it open, the name is turned to another file
    // of the account (one others may read) and the file let go.
    const bool swapped = situation == QLatin1String("link swapped");
    const QString otherFile = QStringLiteral("notes.txt");
    std::unique_ptr<Holder> holder;
    std::atomic<bool> startDone{false};
    std::thread turner;
    if (swapped) {
        QFile::remove(otherFile);
        QFile notes(otherFile);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not the database\n");
        notes.close();
        QCOMPARE(::chmod(QFile::encodeName(otherFile).constData(), 0644), 0);
        QFile::remove(QStringLiteral("turned.lnk"));
        QVERIFY(QFile::link(otherFile, QStringLiteral("turned.lnk")));
        holder = std::make_unique<Holder>(database, 0);
        QVERIFY(holder->locked());
        turner = std::thread([&] {
            while (!startDone && openedHere(file) < 2)
                QThread::msleep(1);
            ::rename("turned.lnk", QFile::encodeName(database).constData());
            holder->letGo();
        });
    }
    if (!logLine.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(logLine));
    const QByteArray before = contents(file);

    StartUp start;
    QVERIFY(start.claimWorkingDirectory());
    rlimit unlimited {};
    ::getrlimit(RLIMIT_FSIZE, &unlimited);
    if (situation == QLatin1String("size limit")) {
        FileSizeSignal::ignore();
        rlimit limit = unlimited;
        limit.rlim_cur = rlim_t(before.size() / 2);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    const bool opened = start.openDatabase();
    ::setrlimit(RLIMIT_FSIZE, &unlimited);
    startDone = true;
    if (turner.joinable())
        turner.join();
    holder.reset();
    reader.reset();
    if (swapped) {
        struct stat notes {};
        QVERIFY(::stat(QFile::encodeName(otherFile).constData(), &notes) == 0);
        QCOMPARE(int(notes.st_mode & 0777), 0644);
        QVERIFY(QFile::remove(otherFile));
    }
    struct stat info {};
    QVERIFY(::stat(name.constData(), &info) == 0);
    QCOMPARE(int(info.st_mode & 0777), modeAfter);
    QCOMPARE(info.st_uid, foreign ? uid_t(65534) : ::geteuid());
    if (root)
        QCOMPARE(anotherAccountOpens(file), (modeAfter & 077) != 0);
    QCOMPARE(QFileInfo(database).isSymLink(), link || swapped);
    if (message.isEmpty()) {
        QVERIFY(opened);
        QVERIFY(m_prompt.messages().isEmpty());
        QVERIFY(m_exit.codes.isEmpty());
    } else {
        QVERIFY(!opened);
        QCOMPARE(m_prompt.messages(),
                 QStringList{QStringLiteral("打开数据库失败！\n") + message.arg(QDir::current().absoluteFilePath(database))});
        QCOMPARE(m_exit.codes, QList<int>{1});
        QVERIFY(!QSqlDatabase::contains());
        QCOMPARE(contents(file), before);
    }
    DatabaseFile::close();
    if (link)
        QVERIFY(QFile::remove(file));
}

void tst_StartUpSteps::earlierDescriptorReachesNothing_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("access");
    QTest::newRow("opened for reading while others could read it") << 0644 << int(O_RDONLY);
    QTest::newRow("opened for writing while others could write it") << 0666 << int(O_RDWR);
}

// Another account that opened the database while it could keeps its
// descriptor whatever the start does to the file's mode. After the start
// that descriptor reaches only a file no name leads to: its shared lock
// keeps no write of the program out, and what it writes breaks nothing the
// program uses. The database under the name is the same bytes as before.
void tst_StartUpSteps::earlierDescriptorReachesNothing()
{
    QFETCH(int, mode);
    QFETCH(int, access);
    const QString database = DatabaseBackup::workingFile();
    const QByteArray name = QFile::encodeName(database);
    QVERIFY(DatabaseFile::create(database, kKey));
    QVERIFY(DatabaseFile::open(database, kKey));
    {
        // Pages enough that page 9 holds records.
        QSqlQuery fill(QSqlDatabase::database());
        QVERIFY(fill.prepare(QStringLiteral("INSERT INTO AuditLog VALUES (?, 'Admin', '登录', ?)")));
        for (int i = 0; i < 200; ++i) {
            fill.addBindValue(QStringLiteral("2026-01-01 00:00:%1").arg(i % 60, 2, 10, QLatin1Char('0')));
            fill.addBindValue(QString(100, QLatin1Char('a' + i % 26)));
            QVERIFY(fill.exec());
        }
    }
    DatabaseFile::close();
    QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
    const QByteArray before = contents(database);
    QVERIFY(before.size() > 12 * 4096);
    const HeldDescriptor earlier{::open(name.constData(), access | O_CLOEXEC)};
    QVERIFY(earlier.fd >= 0);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("已复制为仅所有者可读写的新文件")));
    StartUp start;
    QVERIFY(start.openDatabase());
    QVERIFY(m_prompt.messages().isEmpty());
    struct stat named {};
    struct stat held {};
    QCOMPARE(::stat(name.constData(), &named), 0);
    QCOMPARE(::fstat(earlier.fd, &held), 0);
    QCOMPARE(int(named.st_mode & 0777), 0600);
    QVERIFY(held.st_ino != named.st_ino || held.st_dev != named.st_dev);
    QCOMPARE(contents(database), before);
    if (::geteuid() == 0)
        QVERIFY(!anotherAccountOpens(database));

    // What the other account does with its descriptor once the login
    // dialog is up: it holds SQLite's shared lock (an open file
    // description's lock, which keeps this process's own writes out as
    // another process's would) and, where it may write, zeros page 9.
    struct flock shared {};
    shared.l_type = F_RDLCK;
    shared.l_whence = SEEK_SET;
    shared.l_start = 0x40000002;
    shared.l_len = 510;
    shared.l_pid = 0;
    QCOMPARE(::fcntl(earlier.fd, F_OFD_SETLK, &shared), 0);
    if (access == O_RDWR) {
        const QByteArray zeros(4096, '\0');
        QCOMPARE(::pwrite(earlier.fd, zeros.constData(), size_t(zeros.size()), 8 * 4096), ssize_t(zeros.size()));
        QCOMPARE(::fsync(earlier.fd), 0);
    }
    // A login's write goes through, and the database is whole.
    QVERIFY(Tool::modifySystemSet(QStringLiteral("CorporateName"), QStringLiteral("青岛验证")));
    QSqlQuery check(QSqlDatabase::database());
    QVERIFY(check.exec(QStringLiteral("PRAGMA integrity_check")));
    QVERIFY(check.next());
    QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
    QVERIFY(check.exec(QStringLiteral("SELECT count(*) FROM AuditLog")));
    QVERIFY(check.next());
    QCOMPARE(check.value(0).toInt(), 200);
}

void tst_StartUpSteps::keyFileEarlierDescriptorReachesNothing_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("access");
    QTest::addColumn<bool>("room");  // for the private copy
    QTest::newRow("opened for reading while others could read it") << 0644 << int(O_RDONLY) << true;
    QTest::newRow("opened for writing while others could write it") << 0666 << int(O_RDWR) << true;
    QTest::newRow("opened for writing while the group could write it") << 0660 << int(O_RDWR) << true;
    QTest::newRow("opened for writing while others could write it, no room for a copy")
        << 0666 << int(O_RDWR) << false;
}

// Another account that opened the key file while it could keeps its
// descriptor whatever the start does to the file's mode. After the start that
// descriptor reaches only a file no name leads to, and the key under the
// name is the same: what the descriptor writes (another key) changes nothing
// the program uses, and the next start opens the database. Where the test
// runs as root the descriptor is opened as another account.
void tst_StartUpSteps::keyFileEarlierDescriptorReachesNothing()
{
    QFETCH(int, mode);
    QFETCH(int, access);
    QFETCH(bool, room);
    const QString database = DatabaseBackup::workingFile();
    QVERIFY(DatabaseFile::create(database, kKey));
    std::unique_ptr<OwnMount> mount;
    if (!room) {
        mount = std::make_unique<OwnMount>(QStringLiteral("size=1m,mode=0755"));
        if (!mount->mounted())
            QSKIP("this account may not mount a file system here");
        QVERIFY(mount->ready());
    }
    const QByteArray name(DatabaseKey::FileName);
    QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
    HeldDescriptor earlier;
    const QByteArray path = QFile::encodeName(QDir::current().absoluteFilePath(QLatin1String(name)));
    const auto open = [&] { earlier.fd = ::open(path.constData(), access | O_CLOEXEC); };
    if (::geteuid() == 0) {
        // Another account reaches the file only through a group it is in
        // or as one of the others.
        if (mode == 0660)
            QCOMPARE(::chown(name.constData(), 0, 65534), 0);
        QVERIFY(asAccount(65534, open));
    } else {
        open();
    }
    QVERIFY(earlier.fd >= 0);

    if (!room) {
        // Refused, the key file left as it was: the program does not run
        // with a key another account can still overwrite.
        const QByteArray before = contents(QLatin1String(name));
        QVERIFY(mount->fill());
        StartUp refused;
        QVERIFY(!refused.openDatabase());
        QCOMPARE(m_prompt.messages(),
                 QStringList{QStringLiteral("打开数据库失败！\n数据库密钥文件HMQR5800.ini可被其他用户打开，且无法换成只允许运行本程序的"
                                            "用户读写的新文件（mode 666; HMQR5800.ini: No space left on device）。请让运行本程序的"
                                            "用户可以写入工作目录，并检查剩余空间和文件大小限制（ulimit -f）后重新启动。")});
        QCOMPARE(contents(QLatin1String(name)), before);
        QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("filler"), database, QLatin1String(name)}));
        QVERIFY(!QSqlDatabase::contains());
        ::close(earlier.fd);
        earlier.fd = -1;
        return;
    }
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("已复制为仅所有者可读写的新文件.*HMQR5800\\.ini.*%1 -> 600")
                                                .arg(mode, 3, 8, QLatin1Char('0'))));
    StartUp start;
    QVERIFY(start.openDatabase());
    QVERIFY(m_prompt.messages().isEmpty());
    struct stat named {};
    struct stat held {};
    QCOMPARE(::stat(name.constData(), &named), 0);
    QCOMPARE(::fstat(earlier.fd, &held), 0);
    QCOMPARE(int(named.st_mode & 0777), 0600);
    QVERIFY(held.st_ino != named.st_ino || held.st_dev != named.st_dev);
    QCOMPARE(QSettings(DatabaseKey::FileName, QSettings::IniFormat).value(DatabaseKey::SettingsKey).toString(), kKey);
    if (::geteuid() == 0)
        QVERIFY(!anotherAccountOpens(QLatin1String(name)));
    const QByteArray keyFileAfter = contents(QLatin1String(name));

    // What the other account does with its descriptor once the start is
    // done: reads the file it has, and, where it may, writes another key.
    char first = 0;
    QCOMPARE(::pread(earlier.fd, &first, 1, 0), ssize_t(1));
    if (access == O_RDWR) {
        const QByteArray other("[Database]\nKey=another-key\n");
        QCOMPARE(::ftruncate(earlier.fd, 0), 0);
        QCOMPARE(::pwrite(earlier.fd, other.constData(), size_t(other.size()), 0), ssize_t(other.size()));
        QCOMPARE(::fsync(earlier.fd), 0);
    }
    QCOMPARE(contents(QLatin1String(name)), keyFileAfter);

    DatabaseFile::close();
    DatabaseKey::forget();
    StartUp next;
    QVERIFY(next.openDatabase());
    QVERIFY(m_prompt.messages().isEmpty());
    QCOMPARE(DatabaseKey::value(), kKey);
}

void tst_StartUpSteps::swappedNameNeverLeavesTheDatabaseOpen_data()
{
    QTest::addColumn<QString>("decoy");  // what the name is turned to between the turns to the database
    QTest::newRow("a file of the account that needs nothing done") << "decoy.txt";
    QTest::newRow("a folder") << "decoy.d";
    QTest::newRow("a device") << "/dev/null";
}

// Whoever may write the working folder turns the name back and forth
// between a link to the database (one others may open) and a link to
// something else, in a loop of its own, while the program starts again and
// again. Each start either goes on with the database under the name, no
// more open to others, or refuses; a refusal once the database was open
// says the name was changed. Only a name that led to the other thing for
// the whole of the driver's opening is refused in the driver's words.
void tst_StartUpSteps::swappedNameNeverLeavesTheDatabaseOpen()
{
    QFETCH(QString, decoy);
    const QString database = DatabaseBackup::workingFile();
    const QString real = QStringLiteral("elsewhere.db3");
    const QByteArray realName = QFile::encodeName(real);
    QVERIFY(DatabaseFile::create(real, kKey));
    if (decoy == QLatin1String("decoy.txt")) {
        QFile file(decoy);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    } else if (decoy == QLatin1String("decoy.d")) {
        QVERIFY(QDir().mkpath(decoy));
    }
    const QByteArray decoyName = QFile::encodeName(decoy);
    const QByteArray name = QFile::encodeName(database);
    QFile::remove(database);
    QVERIFY(QFile::link(real, database));
    LinkTurner turner(name, realName, decoyName);
    QVERIFY(turner.turning());
    const QString changed = QStringLiteral("打开数据库失败！\n数据库文件%1在启动时被换成了另一个文件。"
                                           "请确认只有运行本程序的用户可以写入工作目录后重新启动。")
                                .arg(QDir::current().absoluteFilePath(database));
    int narrowed = 0;
    int namedChange = 0;
    int refusedAtOpening = 0;
    int leftOpen = 0;
    QStringList faults;
    for (int attempt = 0; attempt < 30; ++attempt) {
        QCOMPARE(::chmod(realName.constData(), 0644), 0);
        m_prompt.clear();
        m_exit.codes.clear();
        bool opened = false;
        QString appName;
        {
            StartUp start;
            opened = start.openDatabase();
            if (opened)
                Tool::getSystemSet(QStringLiteral("AppName"), appName);
            DatabaseFile::close();
        }
        struct stat info {};
        QCOMPARE(::stat(realName.constData(), &info), 0);
        const bool open = (info.st_mode & 077) != 0;
        leftOpen += open;
        if (opened) {
            ++narrowed;
            if (open || appName != QLatin1String(DatabaseFile::AppName))
                faults << QStringLiteral("start %1 went on with %2, the database left %3")
                              .arg(attempt).arg(appName).arg(info.st_mode & 0777, 3, 8);
        } else {
            const QString said = m_prompt.messages().join(QLatin1Char('|'));
            if (m_prompt.messages() == QStringList{changed})
                ++namedChange;
            else if (said.contains(QStringLiteral("无法打开")) || said.contains(QStringLiteral("打不开")))
                ++refusedAtOpening;
            else
                faults << QStringLiteral("start %1 refused: %2").arg(attempt).arg(said);
        }
    }
    turner.stop();
    qInfo("of 30 starts: %d went on with the database narrowed, %d refused naming the change, "
          "%d refused in the driver's words at opening, the database left open to others after %d",
          narrowed, namedChange, refusedAtOpening, leftOpen);
    QFile::remove(database);
    QFile::remove(real);
    if (decoy == QLatin1String("decoy.txt"))
        QFile::remove(decoy);
    else if (decoy == QLatin1String("decoy.d"))
        QDir().rmdir(decoy);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}


namespace {

struct FileState
{
    bool exists = false;
    bool regular = false;
    uid_t owner = 0;
    unsigned mode = 0;
    ino_t inode = 0;
};

FileState lockState()
{
    struct stat there {};
    FileState state;
    if (::lstat("HMQR5800.lock", &there) != 0)
        return state;
    state.exists = true;
    state.regular = S_ISREG(there.st_mode);
    state.owner = there.st_uid;
    state.mode = there.st_mode & 07777;
    state.inode = there.st_ino;
    return state;
}

// Whether a flock() of the kind is refused on the file the name stands for
// now, as it is while a copy holds it.
bool lockRefused(int kind)
{
    const int fd = ::open("HMQR5800.lock", O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool refused = ::flock(fd, kind | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return refused;
}

} // namespace

void tst_StartUpSteps::lockFileKeptToAccount_data()
{
    QTest::addColumn<unsigned>("mode");     // of the lock file there before the start; 0: none
    QTest::addColumn<QString>("owner");     // "own", "another" or "link" (the account's own link to it)
    QTest::addColumn<int>("heldBy");        // the flock() another account holds on it, 0: none
    QTest::addColumn<QString>("message");   // %1 the folder, empty: the start goes ahead
    const QString foreign = QStringLiteral("工作目录%1中的锁文件HMQR5800.lock属于另一个用户（54321），本程序不使用它："
                                           "该用户可以借它让本程序无法启动。如果该用户没有在此目录中运行本程序，"
                                           "请删除该文件（rm HMQR5800.lock）后重新启动。");
    QTest::newRow("none yet, made under an umask that keeps nothing back") << 0u << "own" << 0 << QString();
    QTest::newRow("others may open it, one holds it exclusively") << 0644u << "own" << int(LOCK_EX) << QString();
    QTest::newRow("others may open it, one holds it shared") << 0644u << "own" << int(LOCK_SH) << QString();
    QTest::newRow("others may write it, none holds it") << 0666u << "own" << 0 << QString();
    QTest::newRow("private, an ended copy's") << 0600u << "own" << 0 << QString();
    QTest::newRow("a link of the account's to a file others hold") << 0644u << "link" << int(LOCK_EX) << QString();
    QTest::newRow("another account's, held") << 0644u << "another" << int(LOCK_EX) << foreign;
    QTest::newRow("another account's, private, held by none") << 0600u << "another" << 0 << foreign;
}

// The lock file is the program's account's alone: whoever else may open it
// can hold a flock() on it and keep every start out, or make the folder look
// as if it took no files. One of the account's own that others may open is
// replaced by a new private file, which the start holds (never narrowed:
// a descriptor opened before keeps its power to flock()); one of another
// account is named with what to do and left as it is.
void tst_StartUpSteps::lockFileKeptToAccount()
{
    QFETCH(unsigned, mode);
    QFETCH(QString, owner);
    QFETCH(int, heldBy);
    QFETCH(QString, message);
    const uid_t otherAccount = 54321;
    const uid_t ordinaryAccount = 65534;
    if ((owner == QLatin1String("another") || heldBy != 0) && ::geteuid() != 0)
        QSKIP("another account's file and another account's descriptor need root");
    const QByteArray target = owner == QLatin1String("link") ? "elsewhere.lock" : "HMQR5800.lock";
    HeldDescriptor other;
    if (mode != 0) {
        const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        const QByteArray ended = "999999999\nHMQR5800\n" + QSysInfo::machineHostName().toUtf8() + '\n';
        QCOMPARE(::write(fd, ended.constData(), size_t(ended.size())), ssize_t(ended.size()));
        QCOMPARE(::fchmod(fd, mode), 0);
        if (owner == QLatin1String("another"))
            QCOMPARE(::fchown(fd, otherAccount, otherAccount), 0);
        ::close(fd);
        if (owner == QLatin1String("link"))
            QCOMPARE(::symlink(target.constData(), "HMQR5800.lock"), 0);
    }
    if (heldBy != 0) {
        // Opened by an ordinary account of the machine, as the file's mode
        // lets it, and held from then on.
        bool held = false;
        QVERIFY(asAccount(owner == QLatin1String("another") ? otherAccount : ordinaryAccount, [&] {
            other.fd = ::open(target.constData(), O_RDONLY | O_CLOEXEC);
            held = other.fd >= 0 && ::flock(other.fd, heldBy | LOCK_NB) == 0;
        }));
        QVERIFY(held);
    }
    const FileState before = lockState();
    const mode_t umask = ::umask(mode == 0 ? 0 : 022);
    bool started = false;
    {
        StartUp start;
        started = start.claimWorkingDirectory();
        ::umask(umask);
        const FileState during = lockState();
        if (message.isEmpty()) {
            QVERIFY(started);
            QVERIFY(m_prompt.messages().isEmpty());
            QVERIFY(m_exit.codes.isEmpty());
            QVERIFY(during.exists && during.regular);
            QCOMPARE(during.owner, ::geteuid());
            QCOMPARE(during.mode, 0600u);
            // A file of its own, naming it, which only the start holds: no
            // descriptor opened before reaches it.
            QCOMPARE(contents(QStringLiteral("HMQR5800.lock")).split('\n').value(0), QByteArray::number(::getpid()));
            QVERIFY(lockRefused(LOCK_SH));
            if (other.fd >= 0) {
                struct stat held {};
                QCOMPARE(::fstat(other.fd, &held), 0);
                QVERIFY(held.st_ino != during.inode);
            }
            // The file a link pointed to is not the program's to change.
            if (owner == QLatin1String("link")) {
                QCOMPARE(QFileInfo(QStringLiteral("elsewhere.lock")).permissions() & QFileDevice::ReadOther,
                         QFileDevice::ReadOther);
                QVERIFY(QFile::remove(QStringLiteral("elsewhere.lock")));
            }
            // A second start beside it is told that a copy runs.
            StartUp second;
            QVERIFY(!second.claimWorkingDirectory());
            QCOMPARE(m_prompt.messages(), QStringList{"程序已在此目录中运行，不能再次启动！请使用已打开的程序窗口。"});
        } else {
            QVERIFY(!started);
            QCOMPARE(m_prompt.messages(), QStringList{message.arg(QDir::currentPath())});
            QCOMPARE(m_exit.codes, QList<int>{1});
            QVERIFY(during.exists);
            QCOMPARE(during.inode, before.inode);
            QCOMPARE(during.owner, before.owner);
            QCOMPARE(during.mode, before.mode);
        }
    }
    // The start's own file goes with it; another account's stays.
    QCOMPARE(lockState().exists, !message.isEmpty());
    // No file of the start's own left beside it.
    const QStringList left = QDir().entryList({QStringLiteral("HMQR5800.lock.*")}, QDir::AllEntries | QDir::System);
    QCOMPARE(left, QStringList());
}

void tst_StartUpSteps::lockGoneWithTheProgram_data()
{
    QTest::addColumn<bool>("throughExit");  // the end the exit hook gives a refused start; else killed
    QTest::newRow("a refused start, ended by the exit hook") << true;
    QTest::newRow("a copy killed") << false;
}

// A start refused after it took the directory ends through exit(), which
// ends no running window and so no lock object: the file still goes with
// the process. A copy killed leaves its private file, which the next start
// takes over.
void tst_StartUpSteps::lockGoneWithTheProgram()
{
    QFETCH(bool, throughExit);
    int ready[2];
    QVERIFY(::pipe2(ready, O_CLOEXEC) == 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        auto* start = new StartUp;  // as the main window holds it, never deleted by exit()
        const char claimed = start->claimWorkingDirectory() ? 1 : 0;
        if (::write(ready[1], &claimed, 1) != 1 || !claimed)
            ::_exit(2);
        if (!throughExit)
            ::pause();
        ExitHook::install(nullptr);
        ExitHook::exitProgram(1);
        ::_exit(3);
    }
    ::close(ready[1]);
    QVERIFY(child > 0);
    char claimed = 0;
    ssize_t got = -1;
    while ((got = ::read(ready[0], &claimed, 1)) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    if (!throughExit)
        ::kill(child, SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QCOMPARE(got, ssize_t(1));
    QCOMPARE(claimed, char(1));
    if (throughExit) {
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 1);
        QVERIFY(!lockState().exists);
    } else {
        const FileState left = lockState();
        QVERIFY(left.exists);
        QCOMPARE(left.mode, 0600u);
    }
    StartUp next;
    QVERIFY(next.claimWorkingDirectory());
    QVERIFY(m_prompt.messages().isEmpty());
    QVERIFY(lockRefused(LOCK_SH));
}

namespace {

// The working folder's mode, group and owner for a test, put back when it goes.
struct FolderMode
{
    struct stat was {};
    bool ok = false;
    FolderMode(mode_t mode, gid_t group, uid_t owner = uid_t(-1))
    {
        ok = ::stat(".", &was) == 0 && ::chown(".", owner, group) == 0 && ::chmod(".", mode) == 0;
    }
    ~FolderMode()
    {
        ::chown(".", was.st_uid, was.st_gid);
        ::chmod(".", was.st_mode & 07777);
    }
};

// The account's primary group where it is named as the account and has no
// member listed: what a umask 002 set-up gives each user.
gid_t ownPrivateGroup(bool* found)
{
    const struct passwd* account = ::getpwuid(::geteuid());
    const struct group* group = account ? ::getgrgid(account->pw_gid) : nullptr;
    *found = group && QByteArray(group->gr_name) == QByteArray(account->pw_name)
        && (!group->gr_mem || !group->gr_mem[0]);
    return account ? account->pw_gid : gid_t(0);
}

} // namespace

void tst_StartUpSteps::folderOthersCanWrite_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("group");    // "own": the account's private group; "other": nogroup
    QTest::addColumn<QString>("message");  // %1 the folder; empty: the start goes ahead
    QTest::addColumn<bool>("othersFolder"); // the folder belongs to the account nobody
    QTest::newRow("o+w") << 0777 << "own"
                         << "工作目录%1可被所有用户写入（权限777）：其他用户可以在本程序打开数据库、密钥、锁文件或日志时把它们"
                            "换成别的文件。请只允许运行本程序的用户写入该目录（chmod o-w %1）后重新启动。"
                         << false;
    // Nobody else can rename the account's names there, but anyone can put a
    // journal beside the database.
    QTest::newRow("o+w with the sticky bit")
        << 01777 << "own"
        << "工作目录%1可被所有用户写入（权限1777）：其他用户可以在其中放入、换掉或移走文件，包括数据库旁SQLite会用来回滚数据库的"
           "日志文件；粘滞位挡不住放入。请换用只有运行本程序的用户能写入的目录作为工作目录（例如 mkdir -m 700 ~/HMQR5800），"
           "把数据库和HMQR5800.ini移入其中，在那里重新启动。"
        << false;
    QTest::newRow("g+w for another group") << 0775 << "other"
                                           << "工作目录%1可被用户组nogroup写入（权限775）：该组的其他用户可以在本程序打开数据库、"
                                              "密钥、锁文件或日志时把它们换成别的文件。请去掉该组的写权限（chmod g-w %1）后重新启动。"
                                           << false;
    QTest::newRow("g+w for the account's own private group") << 0775 << "own" << QString() << false;
    QTest::newRow("g-w for another group") << 0755 << "other" << QString() << false;
    // Its owner renames any name in it, the sticky bit notwithstanding.
    const QString othersFolder = "工作目录%1属于用户nobody（权限%2）：该用户可以随时把其中的数据库、密钥、锁文件或日志换成别的"
                                 "文件。请以运行本程序的用户自己的目录作为工作目录后重新启动。";
    QTest::newRow("another account's folder") << 0755 << "other" << QString(othersFolder).replace("%2", "755") << true;
    QTest::newRow("another account's sticky folder")
        << 01777 << "other" << QString(othersFolder).replace("%2", "1777") << true;
}

// A folder others can change names in is refused before anything is made
// in it, with its mode and the fix; the account's own private group (a
// umask 002 set-up) is not.
void tst_StartUpSteps::folderOthersCanWrite()
{
    QFETCH(int, mode);
    QFETCH(QString, group);
    QFETCH(QString, message);
    QFETCH(bool, othersFolder);
    bool privateFound = false;
    const gid_t own = ownPrivateGroup(&privateFound);
    if (group == QLatin1String("own") && !privateFound)
        QSKIP("the account has no private group of its own here");
    const struct group* nogroup = ::getgrnam("nogroup");
    if (group == QLatin1String("other") && (::geteuid() != 0 || !nogroup))
        QSKIP("giving the folder to another group needs root and the group nogroup");
    const struct passwd* nobody = ::getpwnam("nobody");
    if (othersFolder && (::geteuid() != 0 || !nobody))
        QSKIP("giving the folder to another account needs root and the account nobody");
    const QStringList entriesBefore = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    bool claimed = false;
    {
        FolderMode folder(mode_t(mode), group == QLatin1String("own") ? own : nogroup->gr_gid,
                          othersFolder ? nobody->pw_uid : uid_t(-1));
        QVERIFY(folder.ok);
        // The start's own lines too: no log is made in a folder refused.
        const QtMessageHandler before = qInstallMessageHandler(MessageHandler);
        StartUp start;
        claimed = start.claimWorkingDirectory();
        qInstallMessageHandler(before);
    }
    if (message.isEmpty()) {
        QVERIFY(claimed);
        QVERIFY(m_prompt.messages().isEmpty());
        QVERIFY(m_exit.codes.isEmpty());
        return;
    }
    QVERIFY(!claimed);
    QCOMPARE(m_prompt.messages(), QStringList{message.replace(QLatin1String("%1"), QDir::currentPath())});
    QCOMPARE(m_exit.codes, QList<int>{1});
    // Not even the lock file or a log was made.
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entriesBefore);
}

// Another account that may write the folder turns the database's link back
// and forth between the database and another database of the account (same
// key), in a loop of its own, while the program starts 50 times. Counted:
// starts that came up on the other database, on the database, and starts
// refused. A folder every account can write is refused every time.
void tst_StartUpSteps::swappedLinkInAWritableFolder()
{
    const QString database = DatabaseBackup::workingFile();
    const QByteArray real("elsewhere.db3");
    const QByteArray decoy("decoy.db3");
    QFile::remove(QString::fromLatin1(decoy));
    QVERIFY(DatabaseFile::create(QString::fromLatin1(real), kKey));
    QVERIFY(DatabaseFile::create(QString::fromLatin1(decoy), kKey));
    QVERIFY(DatabaseFile::open(QString::fromLatin1(decoy), kKey));
    QVERIFY(QSqlQuery().exec(QStringLiteral("CREATE TABLE decoy(x)")));
    DatabaseFile::close();
    const QByteArray name = QFile::encodeName(database);
    QFile::remove(database);
    QVERIFY(QFile::link(QString::fromLatin1(real), database));
    FolderMode folder(0777, ::getegid());
    QVERIFY(folder.ok);
    LinkTurner turner(name, decoy, real);
    QVERIFY(turner.turning());
    int onDecoy = 0;
    int onDatabase = 0;
    int refused = 0;
    for (int attempt = 0; attempt < 50; ++attempt) {
        m_prompt.clear();
        m_exit.codes.clear();
        StartUp start;
        if (!start.claimWorkingDirectory() || !start.openDatabase()) {
            ++refused;
            continue;
        }
        {
            QSqlQuery probe;
            if (probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'decoy'")) && probe.next()
                && probe.value(0).toInt() > 0)
                ++onDecoy;
            else
                ++onDatabase;
        }
        DatabaseFile::close();
    }
    turner.stop();
    QFile::remove(database);
    QFile::remove(QString::fromLatin1(decoy));
    QFile::remove(QString::fromLatin1(real));
    qInfo("50 starts: %d on the other database, %d on the database, %d refused", onDecoy, onDatabase, refused);
    QCOMPARE(onDecoy, 0);
    QCOMPARE(refused, 50);
}

void tst_StartUpSteps::onlyOwnLeftoversRemoved_data()
{
    QTest::addColumn<QString>("name");
    // "file" of the account's, "link" to one, "another's" file, "held" (a
    // file some program holds locked), "folder" of the account's
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");
    // Copies the user made beside the database and the key, and what older
    // versions of the program left under names without a mark of their own:
    // nothing tells them from the user's.
    for (const char* name : {".HM-773XB.db3.backup", ".HM-773XB.db3.before", ".HM-773XB.db3.sqlite",
                             ".HM-773XB.db3.copy01", ".HM-773XB.db3.Q7x2Kp", ".HM-773XB.db3.bak",
                             "HM-773XB.db3.first", "HM-773XB.db3.first.new", ".HMQR5800.ini.new",
                             ".HM-773XB.db3.hmqr5800-tmp-aZ09x", ".HM-773XB.db3.hmqr5800-tmp-aZ09xYz",
                             "HM-773XB.db3.hmqr5800-tmp-aZ09xY"})
        QTest::addRow("the user's %s", name) << name << "file" << false;
    // What a killed start or run of the program left under its mark.
    QTest::newRow("a copy of the database left") << ".HM-773XB.db3.hmqr5800-tmp-aZ09xY" << "file" << true;
    QTest::newRow("its journal") << ".HM-773XB.db3.hmqr5800-tmp-aZ09xY-journal" << "file" << true;
    QTest::newRow("a new key file left") << ".HMQR5800.ini.hmqr5800-tmp-aZ09xY" << "file" << true;
    QTest::newRow("a copy of a log left") << ".log_2026-01-01.log.hmqr5800-tmp-aZ09xY" << "file" << true;
    // The mark alone is not enough.
    QTest::newRow("a link by a copy's name") << ".HM-773XB.db3.hmqr5800-tmp-aZ09xY" << "link" << false;
    QTest::newRow("another account's file by a copy's name")
        << ".HM-773XB.db3.hmqr5800-tmp-aZ09xY" << "another's" << false;
    QTest::newRow("a file held locked by a copy's name") << ".HM-773XB.db3.hmqr5800-tmp-aZ09xY" << "held" << false;
    QTest::newRow("a folder by a copy's name") << ".HM-773XB.db3.hmqr5800-tmp-aZ09xY" << "folder" << false;
}

// A whole first start (the lock, a new key file, a new database and its
// account) beside a file of a like name: only what carries the program's
// mark and is a regular file of the account that nobody holds goes; every
// other name stays as it was, byte for byte, and nothing through a link.
void tst_StartUpSteps::onlyOwnLeftoversRemoved()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    if (kind == QLatin1String("another's") && ::geteuid() != 0)
        QSKIP("giving a file to another account needs root");
    const QString target = QStringLiteral("kept-target.db3");
    const QByteArray local = QFile::encodeName(name);
    const QByteArray content = "the user's " + local + ": " + QByteArray(4096, 'd');
    if (kind == QLatin1String("folder")) {
        QVERIFY(::mkdir(local.constData(), 0700) == 0);
    } else {
        QFile made(kind == QLatin1String("link") ? target : name);
        QVERIFY(made.open(QIODevice::WriteOnly));
        made.write(content);
        made.close();
        QVERIFY(made.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(target, name));
    if (kind == QLatin1String("another's"))
        QCOMPARE(::chown(local.constData(), 65534, 65534), 0);
    HeldDescriptor held;
    if (kind == QLatin1String("held")) {
        held.fd = ::open(local.constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held.fd >= 0 && ::flock(held.fd, LOCK_EX | LOCK_NB) == 0);
    }
    struct stat before {};
    QVERIFY(::lstat(local.constData(), &before) == 0);
    QVERIFY(QFile::remove(DatabaseKey::FileName));
    qputenv(kAdminVariable, "fromenv1");
    if (removed)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("已删除上次中断时留下的临时文件")));
    {
        StartUp start;
        QVERIFY(start.claimWorkingDirectory());
        QVERIFY(start.openDatabase());
        QVERIFY(start.databaseCreated());
        QVERIFY(start.settleAdministrator());
        QVERIFY(Tool::verifyPassword(QStringLiteral("fromenv1"), TestDatabase::stored(QStringLiteral("Admin")).Password));
    }
    DatabaseFile::close();
    QVERIFY(m_prompt.messages().isEmpty());

    struct stat after {};
    const bool there = ::lstat(local.constData(), &after) == 0;
    QCOMPARE(!there, removed);
    if (there) {
        QVERIFY(after.st_ino == before.st_ino && after.st_mode == before.st_mode && after.st_uid == before.st_uid);
        if (kind != QLatin1String("folder") && kind != QLatin1String("link"))
            QCOMPARE(contents(name), content);
    }
    if (kind == QLatin1String("link"))
        QCOMPARE(contents(target), content);
    QStringList left = freshFiles();
    left.removeAll(name);
    QCOMPARE(left, QStringList());
    ::close(held.fd);
    held.fd = -1;
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().rmdir(name));
    QFile::remove(name);
    QFile::remove(target);
}

QTEST_MAIN(tst_StartUpSteps)
#include "tst_StartUpSteps.moc"
