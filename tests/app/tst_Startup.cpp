/*
 * Tests the program's start as a new user meets it, through the real main window with prompts,
 * exit and clock replaced by test doubles. Before each test, init closes the database, deletes the
 * working file, rewrites the key file with kKey and clears the doubles and both environment
 * variables, so a test meets the first-run path unless it builds a database itself. ModalDriver
 * handlers fill the FirstRun and Login dialogs when they are shown, and start() builds the window
 * with a login handler in place. Each test then checks the prompts shown, the exit codes recorded,
 * the files left on disk and the audit lines stored.
 */
#include "DatabaseBackup.h"
#include "RestoreTakeIn.h"
#include "DatabaseFile.h"
#include "DatabaseKey.h"
#include "Fakes.h"
#include "FirstRun.h"
#include "InstanceLock.h"
#include "MainWindowFixture.h"
#include "ScriptedPrompt.h"
#include "SystemContext.h"
#include "TemporaryName.h"
#include "TestDatabase.h"
#include "common/Clock.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QStatusBar>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records the pauses the start asks for instead of waiting them out.
class RecordingClock : public Clock
{
public:
    // Stores each pause instead of sleeping, so the splash's wait costs no time; firstRunDialog
    // expects exactly one entry of 2000.
    void sleepMs(int ms) override { sleeps << ms; }
    // Always 0, so two readings never differ.
    qint64 monotonicMs() const override { return 0; }
    // Real wall time, so dates set during the start can be compared with
    // QDateTime::currentDateTime() in the tests.
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    // Emptied by init, so each test sees only its own start's pauses.
    QList<int> sleeps;
};

// The installer's password for the default account; every test that sets it also checks that it is
// unset once the window exists.
const char* const kAdminVariable = "HMQR5800_ADMIN_PASSWORD";
// Key taken instead of the key file; startRefused sets it to a wrong key and checks that it is
// gone afterwards.
const char* const kKeyVariable = "HMQR5800_DB_KEY";
// The key init writes into the key file and startRefused uses to create databases, so the two
// always match unless a row changes one of them.
const QString kKey = QStringLiteral("the-right-key");

// Removes the old file first so that QSettings, which merges into an existing INI file, keeps
// nothing from an earlier test. Syncs before changing permissions so the file exists on disk, then
// limits it to owner read and write. An empty key writes an empty value, which is the keyless
// case.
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

// Both password fields get the same text, so the only failure left is a missing answer. Problem
// index 2 is the entry firstRunDialog expects to be stored as the question.
void fillFirstRun(FirstRun* dialog, const QString& password, const QString& answer)
{
    dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Password"))->setText(password);
    dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Confirm"))->setText(password);
    dialog->findChild<QComboBox*>(QStringLiteral("comboBox_Problem"))->setCurrentIndex(2);
    dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Answer"))->setText(answer);
    dialog->findChild<QPushButton*>(QStringLiteral("btn_OK"))->click();
}

// Starts the main window and logs in once through the real login dialog. A
// login that fails ends the dialog instead of leaving it open, so a fault
// fails the test at once rather than hanging it.
HMQR5800* start(const QString& name, const QString& password)
{
    // Captures name and password by value, because the handler runs later, when a Login dialog is
    // shown.
    ModalDriver<Login> login([=](Login* dialog) {
        dialog->findChild<QComboBox*>(QStringLiteral("comboBox_UserName"))->setCurrentText(name);
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_UserPassword"))->setText(password);
        dialog->findChild<QPushButton*>(QStringLiteral("btn_Login"))->click();
        if (dialog->result() != QDialog::Accepted)
            dialog->done(QDialog::Rejected);
    });
    // The caller owns the window; each test holds it in a QScopedPointer.
    return new HMQR5800();
}

} // namespace

// The program's start as a new user meets it: a new database, the password
// of the default account, the login, the status bar; and every way a start
// can fail, each said as what it is.
class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void firstRunDialog();
    void firstRunPasswordFromEnvironment_data();
    void firstRunPasswordFromEnvironment();
    void firstRunLeftRemovesTheNewFile();
    void startRefused_data();
    void startRefused();
    void secondInstanceRefused();
    void administratorRecovery_data();
    void administratorRecovery();
    void stoppedCopiesRemoved();

private:
    // Collects the messages shown and supplies any file names a test queues.
    ScriptedPrompt m_prompt;
    // Records exit codes instead of ending the process: empty for a normal start, {0} when the
    // user leaves, {1} for a refused start.
    FakeExitHook m_exit;
    RecordingClock m_clock;
};

// Installs the recording clock once for every test; cleanupTestCase clears it so the global never
// points at a destroyed member.
void tst_Startup::initTestCase()
{
    Clock::setInstance(&m_clock);
}

void tst_Startup::cleanupTestCase()
{
    Clock::setInstance(nullptr);
}

void tst_Startup::init()
{
    // Closes before removing, so the file is not deleted while a connection still holds it open.
    DatabaseFile::close();
    QFile::remove(DatabaseBackup::workingFile());
    writeKeyFile(kKey);
    DatabaseKey::forget();
    m_prompt.clear();
    m_exit.codes.clear();
    m_clock.sleeps.clear();
    // Tests set these variables, so clearing them keeps one test's password or key out of the next
    // start.
    qunsetenv(kAdminVariable);
    qunsetenv(kKeyVariable);
}

void tst_Startup::cleanup()
{
    DatabaseFile::close();
}

// Walks the dialog through both refusals before accepting: passwords that differ, then matching
// ones with no answer. All three clicks fall within one showing, so the dialog is handled once.
void tst_Startup::firstRunDialog()
{
    // Left over by a first start that was killed in its dialog.
    QFile stale(QStringLiteral(".HM-773XB.db3.hmqr5800-tmp-Kx8Pq2"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("left over");
    stale.close();
    bool workingFileDuringDialog = true;
    ModalDriver<FirstRun> firstRun([&](FirstRun* dialog) {
        // Until the default account is stored there is no working file that a
        // later start could open without a user.
        workingFileDuringDialog = QFile::exists(DatabaseBackup::workingFile());
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Password"))->setText(QStringLiteral("adm1"));
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Confirm"))->setText(QStringLiteral("adm2"));
        dialog->findChild<QPushButton*>(QStringLiteral("btn_OK"))->click();
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Confirm"))->setText(QStringLiteral("adm1"));
        dialog->findChild<QPushButton*>(QStringLiteral("btn_OK"))->click();  // no answer yet
        fillFirstRun(dialog, QStringLiteral("adm1"), QStringLiteral("青岛"));
    });
    QScopedPointer<HMQR5800> window(start(QStringLiteral("Admin"), QStringLiteral("adm1")));
    QCOMPARE(firstRun.handled(), 1);
    // The two refusals in the order they were clicked; a third message would mean the final fill
    // was refused too.
    QCOMPARE(m_prompt.messages(), (QStringList{"两次输入的密码不一致！", "请输入密保问题的答案！"}));
    QVERIFY(m_exit.codes.isEmpty());
    QVERIFY(!workingFileDuringDialog);
    QVERIFY(QFile::exists(DatabaseBackup::workingFile()));
    // The start removed the temporary file left by a killed first run.
    QVERIFY(!QFile::exists(stale.fileName()));
    // The splash stands for its two seconds, on the clock tests can replace.
    QCOMPARE(m_clock.sleeps, QList<int>{2000});

    // The default account holds full rights, and its password is stored as a hash, not as typed.
    const Tool::Struct_UesrManagement admin = window->context()->CurrentUser;
    QCOMPARE(admin.Name, QStringLiteral("Admin"));
    QCOMPARE(admin.Rights, QStringLiteral("管理员"));
    QVERIFY(admin.DeleteUser && admin.DownloadLog && admin.SQLBackups);
    QVERIFY(Tool::isPasswordHash(admin.Password));
    // The question and its hashed answer let a forgotten password be replaced.
    QCOMPARE(admin.Problem, QStringLiteral("你的家乡是哪里？"));
    QVERIFY(Tool::isPasswordHash(admin.Answer));
    QVERIFY(Tool::verifyPassword(QStringLiteral("青岛"), admin.Answer));
    // First the account's creation, then the login: the order the first start writes them.
    QCOMPARE(TestDatabase::auditLines(),
             (QStringList{"用户管理|添加用户：Admin", "用户登录|用户登录:Admin"}));
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("label_User"))->text(), QStringLiteral("当前用户为：Admin"));
    // The settings of a new database reach the context.
    QVERIFY(window->context()->LockScreenTime > 0);
    QCOMPARE(window->context()->SystemLanguage, QStringLiteral("中文"));
}

// The password an installer passes follows the rule of every password: it
// must be typeable into the login, which trims and takes 10 characters.
void tst_Startup::firstRunPasswordFromEnvironment_data()
{
    // "taken" rows must log in with the variable's value; the others show a warning and fall back
    // to the dialog.
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("taken");
    QTest::newRow("short") << QByteArray("fromenv") << true;
    QTest::newRow("10 characters") << QByteArray("abcdefghij") << true;
    // Ten characters but thirty UTF-8 bytes: the limit counts characters after decoding.
    QTest::newRow("10 Chinese characters") << QByteArray("一二三四五六七八九十") << true;
    QTest::newRow("11 characters") << QByteArray("abcdefghijk") << false;
    QTest::newRow("leading blank") << QByteArray(" fromenv") << false;
    QTest::newRow("trailing blank") << QByteArray("fromenv ") << false;
}

void tst_Startup::firstRunPasswordFromEnvironment()
{
    QFETCH(QByteArray, password);
    QFETCH(bool, taken);
    qputenv(kAdminVariable, password);
    ModalDriver<FirstRun> firstRun([](FirstRun* dialog) { fillFirstRun(dialog, QStringLiteral("dialogpw"), QStringLiteral("答")); });
    // The password the login types: the variable's when it was accepted, otherwise the one the
    // dialog stored.
    const QString typed = taken ? QString::fromUtf8(password) : QStringLiteral("dialogpw");
    QScopedPointer<HMQR5800> window(start(QStringLiteral("Admin"), typed));
    // An accepted variable skips the dialog entirely.
    QCOMPARE(firstRun.handled(), taken ? 0 : 1);
    QCOMPARE(m_prompt.messages(),
             taken ? QStringList() : QStringList{"环境变量HMQR5800_ADMIN_PASSWORD中的密码不符合要求！"});
    QCOMPARE(window->context()->CurrentUser.Name, QStringLiteral("Admin"));
    QVERIFY(Tool::verifyPassword(typed, window->context()->CurrentUser.Password));
    QVERIFY(m_exit.codes.isEmpty());
    // Nothing started from the program inherits the password.
    QVERIFY(!qEnvironmentVariableIsSet(kAdminVariable));
}

void tst_Startup::firstRunLeftRemovesTheNewFile()
{
    ModalDriver<FirstRun> firstRun([](FirstRun* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("btn_Cancle"))->click();
    });
    // Built directly rather than through start(): cancelling the first run ends before any login.
    QScopedPointer<HMQR5800> window(new HMQR5800());
    QCOMPARE(firstRun.handled(), 1);
    // Leaving is the user's choice, not a failure.
    QCOMPARE(m_exit.codes, QList<int>{0});
    QVERIFY(!QFile::exists(DatabaseBackup::workingFile()));
    QCOMPARE(QDir().entryList({QStringLiteral(".HM-773XB.db3.hmqr5800-tmp-*")},
                              QDir::AllEntries | QDir::Hidden | QDir::System),
             QStringList());
}

void tst_Startup::startRefused_data()
{
    // situation selects the setup branch in startRefused by exact string match, so a renamed row
    // must also change the comparisons there.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("reason");
    const QString missing = QStringLiteral(
        "数据库密钥文件HMQR5800.ini不存在。已有的数据库只能用创建它时的密钥打开：请放回原来的HMQR5800.ini，"
        "或在环境变量HMQR5800_DB_KEY中提供该密钥。");
    const QString wrongInFile = QStringLiteral(
        "HMQR5800.ini中的密钥打不开HM-773XB.db3：密钥不对，或者该文件不是本软件的数据库。"
        "请放回创建该数据库时的HMQR5800.ini，或在环境变量HMQR5800_DB_KEY中提供它的密钥。");
    QTest::newRow("key file missing beside a database") << "missing" << missing;
    QTest::newRow("key file unreadable") << "unreadable"
                                         << "数据库密钥文件HMQR5800.ini无法读取（not a regular file）。"
                                            "请检查该文件，或在环境变量HMQR5800_DB_KEY中提供密钥。";
    QTest::newRow("key file without a key") << "keyless"
                                            << "数据库密钥文件HMQR5800.ini无法读取（HMQR5800.ini holds no Database/Key）。"
                                               "请检查该文件，或在环境变量HMQR5800_DB_KEY中提供密钥。";
    QTest::newRow("key file of another user, readable by all")
        << "foreign"
        << "数据库密钥文件HMQR5800.ini可被其他用户读取，且不属于运行本程序的用户（mode 644, owned by user 65534）。"
           "已打开它的程序在改变它的属主或权限后仍可读写它：请以运行本程序的用户把它复制为只允许该用户读写的新文件并换上"
           "（(umask 077; cp HMQR5800.ini HMQR5800.ini.new && mv HMQR5800.ini.new HMQR5800.ini)）后重新启动。";
    QTest::newRow("wrong key in the file") << "wrong file key" << wrongInFile;
    QTest::newRow("wrong key in the environment")
        << "wrong environment key"
        << "环境变量HMQR5800_DB_KEY中的密钥打不开HM-773XB.db3：密钥不对，或者该文件不是本软件的数据库。";
    // Shares the wrong-key message: 4096 bytes of 'x' under another key look the same as a wrong
    // key.
    QTest::newRow("not a database") << "not a database" << wrongInFile;
    QTest::newRow("zero-length database") << "empty database"
                                          << "数据库文件HM-773XB.db3是空文件，不是本软件的数据库。请从备份恢复该文件，"
                                             "或把它移走后重新启动以创建新的数据库。";
}

// Every refused start says which problem it met, changes neither the
// database nor its key file, and ends with a failure status.
void tst_Startup::startRefused()
{
    QFETCH(QString, situation);
    QFETCH(QString, reason);
    const QString database = DatabaseBackup::workingFile();
    // Empty database: a zero-length file. Not a database: 4096 bytes of 'x'. Every other row: a
    // real database made with kKey.
    if (situation == QLatin1String("empty database")) {
        QFile file(database);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (situation == QLatin1String("not a database")) {
        QFile file(database);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    } else {
        QVERIFY(DatabaseFile::create(database, kKey));
    }
    // Breaks the key's source in one way per row, after the database exists, so a first run never
    // sees these key files.
    if (situation == QLatin1String("missing"))
        QVERIFY(QFile::remove(DatabaseKey::FileName));
    else if (situation == QLatin1String("unreadable"))
        QVERIFY(QFile::remove(DatabaseKey::FileName) && QDir().mkdir(DatabaseKey::FileName));
    else if (situation == QLatin1String("keyless"))
        writeKeyFile(QString());
    else if (situation == QLatin1String("wrong file key") || situation == QLatin1String("not a database"))
        writeKeyFile(QStringLiteral("another-key"));
    else if (situation == QLatin1String("wrong environment key"))
        qputenv(kKeyVariable, "another-key");
    else if (situation == QLatin1String("foreign")) {
        // chown to another user needs root, so the row is skipped otherwise. 65534 is the owner
        // the expected message names.
        if (::geteuid() != 0)
            QSKIP("giving the key file to another user needs root");
        writeKeyFile(kKey);
        QCOMPARE(::chmod(DatabaseKey::FileName, 0644), 0);
        QCOMPARE(::chown(DatabaseKey::FileName, 65534, 65534), 0);
    }
    // Snapshots of both files, to prove the refused start wrote to neither.
    const QByteArray databaseBefore = contents(database);
    const QByteArray keyBefore = contents(QLatin1String(DatabaseKey::FileName));
    // Rejects at once if it is shown; handled() == 0 proves it never was.
    ModalDriver<FirstRun> firstRun([](FirstRun* dialog) { dialog->reject(); });

    QScopedPointer<HMQR5800> window(new HMQR5800());

    // One message, the common heading and a line break followed by the row's reason.
    QCOMPARE(m_prompt.messages(), QStringList{QStringLiteral("打开数据库失败！\n") + reason});
    QCOMPARE(m_exit.codes, QList<int>{1});
    QCOMPARE(firstRun.handled(), 0);
    QCOMPARE(contents(database), databaseBefore);
    // Never a new key beside a database that exists.
    QCOMPARE(contents(QLatin1String(DatabaseKey::FileName)), keyBefore);
    QVERIFY(!qEnvironmentVariableIsSet(kKeyVariable));
    // No new database begun beside it.
    QCOMPARE(QDir().entryList({QStringLiteral(".HM-773XB.db3.hmqr5800-tmp-*")},
                              QDir::AllEntries | QDir::Hidden | QDir::System),
             QStringList());
    // The window is destroyed first; the directory that stood in for the key file must be removed,
    // because QFile::remove in the next init cannot delete a directory.
    window.reset();
    if (situation == QLatin1String("unreadable"))
        QVERIFY(QDir().rmdir(DatabaseKey::FileName));
}

// One program per working directory: a second start there is refused before
// it touches anything.
void tst_Startup::secondInstanceRefused()
{
    // The test claims the lock itself, as a running program would.
    InstanceLock running;
    QCOMPARE(running.claim().outcome, InstanceLock::Outcome::Held);
    ModalDriver<FirstRun> firstRun([](FirstRun* dialog) { dialog->reject(); });
    QScopedPointer<HMQR5800> window(new HMQR5800());
    QCOMPARE(m_prompt.messages(), QStringList{"程序已在此目录中运行，不能再次启动！请使用已打开的程序窗口。"});
    QCOMPARE(m_exit.codes, QList<int>{1});
    QCOMPARE(firstRun.handled(), 0);
    // No working file: the refusal came before the start made a database.
    QVERIFY(!QFile::exists(DatabaseBackup::workingFile()));
    // The refused window is gone before the lock is released, and only then does a second start
    // follow.
    window.reset();
    running.release();

    // Once the first program has ended, a start goes ahead.
    qputenv(kAdminVariable, "second");
    QScopedPointer<HMQR5800> next(start(QStringLiteral("Admin"), QStringLiteral("second")));
    // Still only the first refusal's code: the second start recorded none.
    QVERIFY(m_exit.codes == QList<int>{1});
    QCOMPARE(next->context()->CurrentUser.Name, QStringLiteral("Admin"));
    // And holds the directory while it runs.
    InstanceLock other;
    // The started window holds the lock, so a new claim sees it as running.
    QCOMPARE(other.claim().outcome, InstanceLock::Outcome::Running);
}

void tst_Startup::administratorRecovery_data()
{
    QTest::addColumn<QString>("account");   // how Admin stands before the start
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("password");  // the password the login then takes
    QTest::addColumn<bool>("recovered");
    QTest::addColumn<QStringList>("messages");
    // A locked, forgotten or expired Admin is reset by the variable. An unchanged password, or one
    // that breaks the rule, leaves Admin as stored.
    QTest::newRow("locked") << "locked" << QByteArray("rescue1") << "rescue1" << true << QStringList();
    QTest::newRow("password forgotten") << "normal" << QByteArray("rescue1") << "rescue1" << true << QStringList();
    QTest::newRow("expired") << "expired" << QByteArray("rescue1") << "rescue1" << true << QStringList();
    QTest::newRow("variable opens the account already")
        << "normal" << QByteArray("adminpw") << "adminpw" << false << QStringList();
    QTest::newRow("variable breaks the password rule")
        << "normal" << QByteArray("far too long 1") << "adminpw" << false
        << QStringList{"环境变量HMQR5800_ADMIN_PASSWORD中的密码不符合要求！"};
}

// Whoever holds the database key can always get back in as "Admin".
void tst_Startup::administratorRecovery()
{
    QFETCH(QString, account);
    QFETCH(QByteArray, variable);
    QFETCH(QString, password);
    QFETCH(bool, recovered);
    QFETCH(QStringList, messages);
    // A database whose only account is Admin with the password "adminpw".
    QVERIFY(TestDatabase::resetFrom(QStringLiteral("Admin"), [] {
        TestDatabase::add(TestDatabase::user(QStringLiteral("Admin"), QStringLiteral("adminpw")));
    }));
    Tool::Struct_UesrManagement admin = TestDatabase::stored(QStringLiteral("Admin"));
    if (account == QLatin1String("locked")) {
        admin.State = QStringLiteral("锁定");
        admin.ErrorsNumber = QStringLiteral("0");
    } else if (account == QLatin1String("expired")) {
        admin.ExpirationDate = QStringLiteral("2020-01-01 00:00:00");
    }
    // Stored before closing, so the start reads the changed account from the file.
    QVERIFY(Tool::modifyUesrManagement(admin));
    DatabaseFile::close();
    qputenv(kAdminVariable, variable);

    QScopedPointer<HMQR5800> window(start(QStringLiteral("Admin"), password));
    QCOMPARE(window->context()->CurrentUser.Name, QStringLiteral("Admin"));
    QCOMPARE(m_prompt.messages(), messages);
    QVERIFY(m_exit.codes.isEmpty());
    QVERIFY(!qEnvironmentVariableIsSet(kAdminVariable));
    const Tool::Struct_UesrManagement after = TestDatabase::stored(QStringLiteral("Admin"));
    QCOMPARE(after.State, QStringLiteral("正常"));
    // Even the row that expired in 2020 ends with an expiry in the future.
    QVERIFY(QDateTime::fromString(after.ExpirationDate, QStringLiteral("yyyy-MM-dd hh:mm:ss")) > QDateTime::currentDateTime());
    QCOMPARE(TestDatabase::auditLines().contains(
                 QStringLiteral("用户管理|按环境变量HMQR5800_ADMIN_PASSWORD重置默认用户密码并解锁：Admin")),
             recovered);
    // A recovery adds exactly one audit entry beyond what the other rows store.
    QCOMPARE(TestDatabase::audit().size(), recovered ? 2 : 1);
}

// A backup or a restore stopped midway leaves a copy as large as the
// database under the program's mark: the next start removes each where it
// knows them (the backup folder of the settings, the restore's folder) and
// leaves the user's files of like names as they are.
void tst_Startup::stoppedCopiesRemoved()
{
    QVERIFY(TestDatabase::resetFrom(QStringLiteral("Admin"), [] {
        TestDatabase::add(TestDatabase::user(QStringLiteral("Admin"), QStringLiteral("adminpw")));
    }));
    QTemporaryDir backups;
    // The settings name this temporary folder as the backup folder, so the start knows where to
    // look for stopped backups.
    QVERIFY(Tool::modifySystemSet(QStringLiteral("BackupPath"), backups.path()));
    DatabaseFile::close();
    // One stopped backup copy in the backup folder under TemporaryName::Mark, and one stopped
    // restore copy beside the database under RestoreTakeIn::TemporaryMark.
    const QStringList stopped{
        backups.filePath(QStringLiteral(".2026_01_02_03_04_HM-773XB.db3.") + QLatin1String(TemporaryName::Mark)
                         + QStringLiteral("Ab12Cd")),
        QStringLiteral(".HM-773XB.db3") + QLatin1String(RestoreTakeIn::TemporaryMark) + QStringLiteral("Xy34Zw"),
    };
    // Like names without the marks, which must survive.
    const QStringList usersFiles{backups.filePath(QStringLiteral(".2026_01_02_03_04_HM-773XB.db3.backup")),
                                 QStringLiteral("HM-773XB.db3.restore")};
    for (const QString& path : stopped + usersFiles) {
        QFile file(path);
        // Each file holds its own encoded path, so a file later found with other contents is
        // caught.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QFile::encodeName(path)) > 0);
    }

    QScopedPointer<HMQR5800> window(start(QStringLiteral("Admin"), QStringLiteral("adminpw")));
    QCOMPARE(window->context()->CurrentUser.Name, QStringLiteral("Admin"));
    for (const QString& path : stopped)
        QVERIFY2(!QFile::exists(path), qPrintable(path));
    for (const QString& path : usersFiles) {
        QCOMPARE(contents(path), QFile::encodeName(path));
        // Removed so these files do not sit beside the database in the next test.
        QFile::remove(path);
    }
}

QTEST_MAIN(tst_Startup)
#include "tst_Startup.moc"
