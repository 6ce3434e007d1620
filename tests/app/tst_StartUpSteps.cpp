#include "DatabaseBackup.h"
#include "DatabaseFile.h"
#include "DatabaseKey.h"
#include "Fakes.h"
#include "FirstRun.h"
#include "ModalDriver.h"
#include "ScriptedPrompt.h"
#include "StartUp.h"
#include "SystemContext.h"
#include "TestDatabase.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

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

QString freshFile()
{
    return DatabaseBackup::workingFile() + QStringLiteral(".first");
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
// directory, with the database and its key copied in; it becomes the
// working directory until this goes. ready() is false where mounting is
// not allowed.
class OwnMount
{
public:
    explicit OwnMount(const QString& options)
        : m_home(QDir::currentPath()), m_point(m_home + QStringLiteral("/mounted"))
    {
        QDir().mkpath(m_point);
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_point).constData(), "tmpfs", 0,
                            QFile::encodeName(options).constData())
            == 0;
        m_ready = m_mounted && QFile::copy(DatabaseBackup::workingFile(), m_point + "/" + DatabaseBackup::workingFile())
            && QFile::copy(DatabaseKey::FileName, m_point + "/" + DatabaseKey::FileName)
            && QDir::setCurrent(m_point);
    }
    ~OwnMount()
    {
        QDir::setCurrent(m_home);
        if (m_mounted)
            ::umount2(QFile::encodeName(m_point).constData(), MNT_DETACH);
    }
    OwnMount(const OwnMount&) = delete;
    OwnMount& operator=(const OwnMount&) = delete;
    bool ready() const { return m_ready; }
    bool mounted() const { return m_mounted; }
    bool remountReadOnly()
    {
        return ::mount("tmpfs", QFile::encodeName(m_point).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Fills what room is left.
    bool fill()
    {
        QFile filler(m_point + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        return true;
    }

private:
    QString m_home;
    QString m_point;
    bool m_mounted = false;
    bool m_ready = false;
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

private:
    ScriptedPrompt m_prompt;
    FakeExitHook m_exit;
};

void tst_StartUpSteps::init()
{
    DatabaseFile::close();
    QFile::remove(DatabaseBackup::workingFile());
    QFile::remove(freshFile());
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
    QVERIFY(QFile::exists(freshFile()));
    QVERIFY(!QFile::exists(DatabaseBackup::workingFile()));

    QVERIFY(start.settleAdministrator());
    QVERIFY(!QFile::exists(freshFile()));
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
    QVERIFY(!QFile::exists(freshFile()));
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
    QVERIFY(!QFile::exists(freshFile()));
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
    const QByteArray databaseBefore = contents(database);
    const QByteArray keyFileBefore = contents(QLatin1String(DatabaseKey::FileName));

    StartUp start;
    QVERIFY(!start.openDatabase());
    QCOMPARE(m_prompt.messages(), QStringList{QStringLiteral("打开数据库失败！\n") + reason});
    QCOMPARE(m_exit.codes, QList<int>{1});
    QVERIFY(!start.databaseCreated());
    QCOMPARE(contents(database), databaseBefore);
    QCOMPARE(contents(QLatin1String(DatabaseKey::FileName)), keyFileBefore);
    QVERIFY(!QFile::exists(freshFile()));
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
}

QTEST_MAIN(tst_StartUpSteps)
#include "tst_StartUpSteps.moc"
