#include "DatabaseBackup.h"
#include "RestoreSwap.h"
#include "RestoreTakeIn.h"
#include "DatabaseFile.h"
#include "Fakes.h"
#include "FileSizeSignal.h"
#include "QWaiting.h"
#include "RefusedBackup.h"
#include "ScriptedPrompt.h"
#include "SmallDisk.h"
#include "SystemContext.h"
#include "SystemSet.h"
#include "TemporaryName.h"
#include "TestDatabase.h"
#include "UncheckedMount.h"
#include "UnstarvedWaits.h"
#include "WorkingFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSqlError>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <atomic>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace {
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// link(2) on FAT, exFAT and shares without hard links.
int refuseLink(const char*, const char*)
{
    errno = EPERM;
    return -1;
}

// Files of the user's own beside the database, under the names an earlier
// restore used for its copy: none of them is the program's.
const QStringList kUsersFiles{QStringLiteral("HM-773XB.db3.restore"), QStringLiteral("HM-773XB.db3.restore-journal"),
                              QStringLiteral("HM-773XB.db3.restore-wal")};

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Another program of the user's own (the sqlcipher shell with the key)
// writing to the database at path and killed before it ends: with a cache
// so small that changed pages reach the file, it leaves a rollback journal
// of a write that did not end; under a write-ahead log (the database
// switched to it), a WAL file whose committed company "丙公司" is not yet in
// the database file. Whether its write went through (a database locked by
// another refuses it).
bool strayWrite(const QString& path, bool writeAheadLog)
{
    const QByteArray file = QFile::encodeName(path);
    const QByteArray key = TestDatabase::key().toUtf8();
    const pid_t child = ::fork();
    if (child == 0) {
        sqlite3* db = nullptr;
        const char* statements = writeAheadLog
            ? "PRAGMA journal_mode = WAL; UPDATE SystemSet SET Data = '丙公司' WHERE Name = 'CorporateName';"
            : "PRAGMA cache_size = 1; BEGIN; UPDATE SystemSet SET Data = 'half-written';"
              "INSERT INTO AuditLog SELECT randomblob(2000), 1, 1, 1 FROM SystemSet;";
        const bool written = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
            && sqlite3_key(db, key.constData(), key.size()) == SQLITE_OK
            && sqlite3_exec(db, statements, nullptr, nullptr, nullptr) == SQLITE_OK;
        // As if killed: no commit, no roll-back, no checkpoint.
        ::_exit(written ? 0 : 1);
    }
    int status = -1;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A restore's own temporary name, as a stopped restore leaves it.
QString marked(const QString& name, const char* letters)
{
    return QLatin1Char('.') + name + QLatin1String(RestoreTakeIn::TemporaryMark) + QLatin1String(letters);
}
}

// Chooses `chosen` on the restore button and waits for the restore to end:
// the copy and its check run on a worker, and every restore ends with one
// message.
#define RESTORE_FROM(chosen)                                                                                 \
    do {                                                                                                     \
        const int shownBefore = m_prompt.messages().size();                                                  \
        m_prompt.files.enqueue(chosen);                                                                      \
        child<QPushButton>("pushButton_Recovery")->click();                                                  \
        QTRY_VERIFY_WITH_TIMEOUT(m_prompt.messages().size() > shownBefore, 60000);                           \
    } while (false)

class tst_SystemSet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rightsDisableControls_data();
    void rightsDisableControls();
    void saveSettings();
    void lockTimeZeroStoresNothing();
    void lockTimeOutsideItsRange_data();
    void lockTimeOutsideItsRange();
    void autoBackupSwitch_data();
    void autoBackupSwitch();
    void chooseBackupFolder();
    void manualBackup();
    void manualBackupRefused_data();
    void manualBackupRefused();
    void backupAmongOthers_data();
    void backupAmongOthers();
    void backupOfTheDatabaseInUse_data();
    void backupOfTheDatabaseInUse();
    void backupLeftovers_data();
    void backupLeftovers();
    void folderOthersMayWrite_data();
    void folderOthersMayWrite();
    void restore_data();
    void restore();
    void restoreRefusesTheWorkingFile_data();
    void restoreRefusesTheWorkingFile();
    void restoreThroughALink_data();
    void restoreThroughALink();
    void restoreIntoTheDatabaseInUse_data();
    void restoreIntoTheDatabaseInUse();
    void windowAnswersWhileABackupIsChecked();
    void damagedBackupRefused_data();
    void damagedBackupRefused();
    void restoreBesideLeftovers_data();
    void restoreBesideLeftovers();
    void restoreStoppedBetweenSteps_data();
    void restoreStoppedBetweenSteps();
    void restoreBesideAStrayJournal_data();
    void restoreBesideAStrayJournal();
    void restoreWhileAnotherReads();
    void restoreKeepsTheOldDatabaseBesideIt();
    void noDatabaseRefusedBeforeItIsCopied_data();
    void noDatabaseRefusedBeforeItIsCopied();
    void leftoverOfAStoppedCopy_data();
    void leftoverOfAStoppedCopy();
    void refusedEntryStoresNothing_data();
    void refusedEntryStoresNothing();
    void settingsPressIsOneTransaction();
    void refusedByTheDisk_data();
    void refusedByTheDisk();
    void failedWriteRestoresTheShownValue_data();
    void failedWriteRestoresTheShownValue();

private:
    void openPage();
    template <typename T>
    T* child(const char* name) { return m_page->findChild<T*>(QLatin1String(name)); }
    // A second database file with an account of its own, changed by the
    // fixture's statements (one a line), then closed.
    static QString makeCandidate(const QString& path, const QString& key, const QString& statements);
    static QString relaidOut(const QString& table, const QString& from, const QString& to);
    // A backup whose company is "乙公司" while the working database's is
    // "甲公司": the company the working file holds afterwards tells which of
    // the two it is. Empty where either could not be made.
    QString companyBackup();
    [[noreturn]] void restoreInChild(const QString& candidate);
    // Restores candidate in a forked child that ends with status 7 once the
    // restore reaches step, on a disk without hard links where hardLinks is
    // false. The working database is closed for the child, and stays closed.
    void restoreStoppedAt(const QString& candidate, DatabaseBackup::Step step, bool hardLinks);

    ScriptedPrompt m_prompt;
    FakeExitHook m_exit;
    SystemContext m_context;
    QScopedPointer<SystemSet> m_page;
    QTemporaryDir m_dir;
};

void tst_SystemSet::initTestCase()
{
    FileSizeSignal::ignore(); // as the program's main does
}

void tst_SystemSet::init()
{
    QVERIFY(TestDatabase::resetFrom(QStringLiteral("设置员"), [] {
        TestDatabase::add(TestDatabase::user(QStringLiteral("设置员"), QStringLiteral("pw")));
    }));
    for (const QString& kept : QDir().entryList({QStringLiteral("HM-773XB.db3.before-restore-*")}, QDir::Files))
        QFile::remove(kept);
    m_prompt.clear();
    m_exit.codes.clear();
    m_context = SystemContext();
    m_context.CurrentUser = TestDatabase::stored(QStringLiteral("设置员"));
    m_context.LockScreenTime = 10;
    m_context.SystemLanguage = QStringLiteral("中文");
    m_context.CorporateName = QStringLiteral("甲公司");
    // The start-up reads every row, which creates the missing ones.
    QString text;
    for (const char* key : {"BackupTime", "BackupPath", "BackupCycle", "DataAccuracy", "LockScreenTime",
                            "SystemLanguage", "CorporateName"})
        QVERIFY(Tool::getSystemSet(QLatin1String(key), text));
    bool flag = false;
    for (const char* key : {"AutoBackup", "UserVerification"})
        QVERIFY(Tool::getSystemSetBool(QLatin1String(key), flag));
}

void tst_SystemSet::cleanup()
{
    m_page.reset();
    RestoreSwap::setLinkStep(nullptr);
}

void tst_SystemSet::openPage()
{
    m_page.reset(new SystemSet());
    // The main window's slots, as it connects them.
    connect(m_page.data(), &SystemSet::SQListClose_signals, [] { DatabaseFile::close(); });
    connect(m_page.data(), &SystemSet::SQListOpen_signals,
            [] { DatabaseFile::open(DatabaseBackup::workingFile(), TestDatabase::key()); });
    m_page->SetSystemContext(&m_context);
}

QString tst_SystemSet::makeCandidate(const QString& path, const QString& key, const QString& statements)
{
    QFile::remove(path);
    if (!DatabaseFile::create(path, key) || !DatabaseFile::open(path, key, QStringLiteral("candidate")))
        return QString();
    bool made = true;
    {
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("candidate")));
        // The account of the working database, so that someone can log in
        // to the backup, as to any a lab made.
        const Tool::Struct_UesrManagement user = TestDatabase::stored(QStringLiteral("设置员"));
        made = query.prepare(QStringLiteral("INSERT INTO UesrManagement (Name, Password, Rights, State, "
                                            "RegistrationTime, ExpirationDate, ErrorsNumber) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        for (const QString& value : {user.Name, user.Password, user.Rights, user.State, user.RegistrationTime,
                                     user.ExpirationDate, user.ErrorsNumber})
            query.addBindValue(value);
        made = made && query.exec();
        // One statement a line.
        for (const QString& statement : statements.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (made && !query.exec(statement)) {
                qWarning() << "fixture statement failed:" << statement << query.lastError().text();
                made = false;
            }
        }
    }
    DatabaseFile::close(QStringLiteral("candidate"));
    return made ? path : QString();
}

void tst_SystemSet::rightsDisableControls_data()
{
    QTest::addColumn<QString>("right");
    QTest::addColumn<QStringList>("disabled");
    QTest::newRow("all rights") << QString() << QStringList();
    QTest::newRow("SQLBackups") << "SQLBackups" << QStringList{"groupBox_Backups"};
    QTest::newRow("CompanyName") << "CompanyName" << QStringList{"lineEdit_CompanyName"};
    QTest::newRow("Language") << "Language" << QStringList{"comboBox_Language"};
    QTest::newRow("Accuracy") << "Accuracy" << QStringList{"comboBox_DataNumber"};
    QTest::newRow("LockScreen") << "LockScreen" << QStringList{"checkBox_Password", "lineEdit_LockScreenTime"};
}

void tst_SystemSet::rightsDisableControls()
{
    QFETCH(QString, right);
    QFETCH(QStringList, disabled);
    Tool::Struct_UesrManagement& user = m_context.CurrentUser;
    if (right == QLatin1String("SQLBackups")) user.SQLBackups = false;
    if (right == QLatin1String("CompanyName")) user.CompanyName = false;
    if (right == QLatin1String("Language")) user.Language = false;
    if (right == QLatin1String("Accuracy")) user.Accuracy = false;
    if (right == QLatin1String("LockScreen")) user.LockScreen = false;
    openPage();
    for (const char* name : {"groupBox_Backups", "lineEdit_CompanyName", "comboBox_Language", "comboBox_DataNumber",
                             "checkBox_Password", "lineEdit_LockScreenTime", "pushButton_Set"})
        QCOMPARE(m_page->findChild<QWidget*>(QLatin1String(name))->isEnabled(),
                 !disabled.contains(QLatin1String(name)));
    QCOMPARE(TestDatabase::auditLines(), QStringList{"系统设置|进入系统设置界面"});
}

void tst_SystemSet::saveSettings()
{
    openPage();
    QSignalSpy language(m_page.data(), &SystemSet::Language_signals);
    child<QLineEdit>("lineEdit_LockScreenTime")->setText(QStringLiteral("15"));
    child<QComboBox>("comboBox_Language")->setCurrentText(QStringLiteral("English"));
    child<QCheckBox>("checkBox_Password")->setChecked(true);
    child<QPushButton>("pushButton_Set")->click();

    QCOMPARE(m_prompt.messages(), QStringList{"设置成功！"});
    QCOMPARE(language.count(), 1);
    QCOMPARE(language.first().first().toString(), QStringLiteral("English"));
    QCOMPARE(m_context.LockScreenTime, 15);
    QCOMPARE(m_context.SystemLanguage, QStringLiteral("English"));
    QVERIFY(m_context.UserVerification);
    QCOMPARE(m_context.CorporateName, QStringLiteral("甲公司"));
    QString stored;
    QVERIFY(Tool::getSystemSet(QStringLiteral("LockScreenTime"), stored));
    QCOMPARE(stored, QStringLiteral("15"));
    bool verification = false;
    QVERIFY(Tool::getSystemSetBool(QStringLiteral("UserVerification"), verification));
    QVERIFY(verification);
    // Only what changed is audited, and only once it is stored.
    QCOMPARE(TestDatabase::auditLines(),
             (QStringList{"系统设置|进入系统设置界面", "系统设置|修改语言为：English", "系统设置|修改锁屏时间为：15",
                          "系统设置|修改用户验证是否启用为:启用"}));

    m_prompt.clear();
    child<QPushButton>("pushButton_Set")->click();
    QCOMPARE(m_prompt.messages(), QStringList{"设置成功！"});
    QCOMPARE(TestDatabase::audit().size(), 4);
    QCOMPARE(language.count(), 1);
}

void tst_SystemSet::lockTimeZeroStoresNothing()
{
    openPage();
    child<QLineEdit>("lineEdit_CompanyName")->setText(QStringLiteral("乙公司"));
    child<QLineEdit>("lineEdit_LockScreenTime")->clear();
    child<QPushButton>("pushButton_Set")->click();
    QCOMPARE(m_prompt.messages(), QStringList{"锁屏时间不能为0！"});
    QCOMPARE(m_prompt.shown.first().title, QStringLiteral("警告"));
    QString stored;
    QVERIFY(Tool::getSystemSet(QStringLiteral("CorporateName"), stored));
    QVERIFY(stored != QStringLiteral("乙公司"));
    QCOMPARE(m_context.CorporateName, QStringLiteral("甲公司"));
}

void tst_SystemSet::autoBackupSwitch_data()
{
    QTest::addColumn<bool>("wasOn");
    QTest::addColumn<QString>("cycle");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("on") << false << "3" << true << true << QStringList();
    QTest::newRow("on without a cycle") << false << "" << true << false << QStringList{"备份周期不能为0！"};
    QTest::newRow("on with cycle 0") << false << "0" << true << false << QStringList{"备份周期不能为0！"};
    QTest::newRow("on without the folder") << false << "3" << false << false << QStringList{"备份路径不存在！"};
    QTest::newRow("off") << true << "3" << false << false << QStringList();
    QTest::newRow("off with cycle 0") << true << "0" << true << true << QStringList{"备份周期不能为0！"};
}

void tst_SystemSet::autoBackupSwitch()
{
    QFETCH(bool, wasOn);
    QFETCH(QString, cycle);
    QFETCH(bool, folderExists);
    QFETCH(bool, on);
    QFETCH(QStringList, messages);
    m_context.AutoBackup = wasOn;
    m_context.BackupCycle = 3;
    m_context.BackupPath = folderExists ? m_dir.path() : m_dir.filePath(QStringLiteral("missing"));
    openPage();
    child<QLineEdit>("lineEdit_BackupsCycle")->setText(cycle);
    // A folder typed by hand does not count; only a chosen one does.
    child<QLineEdit>("lineEdit_BackupPath")->setText(m_dir.path());
    QTest::mouseClick(child<QCheckBox>("checkBox_AutoBackup"), Qt::LeftButton, {}, QPoint(5, 5));

    QCOMPARE(m_prompt.messages(), messages);
    QCOMPARE(child<QCheckBox>("checkBox_AutoBackup")->isChecked(), on);
    QCOMPARE(m_context.AutoBackup, on);
    const bool changed = messages.isEmpty();
    if (changed) {
        bool stored = !on;
        QVERIFY(Tool::getSystemSetBool(QStringLiteral("AutoBackup"), stored));
        QCOMPARE(stored, on);
        QCOMPARE(child<QLineEdit>("lineEdit_BackupPath")->isEnabled(), on);
    }
    QCOMPARE(TestDatabase::audit().size(), changed ? 2 : 1);
}

void tst_SystemSet::chooseBackupFolder()
{
    openPage();
    child<QPushButton>("pushButton_Select1")->click();  // cancelled
    QCOMPARE(m_context.BackupPath, QString());
    QCOMPARE(TestDatabase::audit().size(), 1);

    m_prompt.files.enqueue(m_dir.path());
    child<QPushButton>("pushButton_Select1")->click();
    QCOMPARE(child<QLineEdit>("lineEdit_BackupPath")->text(), m_dir.path());
    QCOMPARE(m_context.BackupPath, m_dir.path());
    QString stored;
    QVERIFY(Tool::getSystemSet(QStringLiteral("BackupPath"), stored));
    QCOMPARE(stored, m_dir.path());
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("系统设置|修改备份路径：") + m_dir.path());
    QVERIFY(m_prompt.messages().isEmpty());
}

void tst_SystemSet::manualBackup()
{
    QTemporaryDir folder;
    openPage();
    child<QLineEdit>("lineEdit_BackupPath")->clear();
    child<QPushButton>("pushButton_Backups")->click();
    QCOMPARE(m_prompt.messages(), QStringList{"请选择备份路径！"});

    m_prompt.clear();
    child<QLineEdit>("lineEdit_BackupPath")->setText(folder.filePath(QStringLiteral("nope")));
    child<QPushButton>("pushButton_Backups")->click();
    QCOMPARE(m_prompt.messages(), QStringList{"备份失败：路径不存在！"});

    m_prompt.clear();
    // A backup holds every record: it is the program's account's alone,
    // whatever the umask and the working file's own mode.
    QVERIFY(QFile::setPermissions(DatabaseBackup::workingFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                      | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const mode_t umask = ::umask(022);
    child<QLineEdit>("lineEdit_BackupPath")->setText(folder.path());
    child<QPushButton>("pushButton_Backups")->click();
    child<QPushButton>("pushButton_Backups")->click();
    ::umask(umask);
    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    // Two backups in one minute: the second finds its name taken. At the
    // turn of a minute both succeed, each with its own stamp.
    const QString taken = QStringLiteral("备份失败！\n备份文件%1已存在。").arg(folder.filePath(files.first()));
    QVERIFY2((m_prompt.messages() == QStringList{"备份成功！", taken} && files.size() == 1)
                 || (m_prompt.messages() == QStringList{"备份成功！", "备份成功！"} && files.size() == 2),
             qPrintable(m_prompt.messages().join(QLatin1Char('|'))));
    for (const QString& file : files) {
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(folder.filePath(file)).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
    }
    QVERIFY(m_context.BackupTime.isValid());
    QVERIFY(TestDatabase::auditLines().contains(QStringLiteral("系统设置|手动备份数据库")));
    // The backup carries the name a restore looks for.
    QVERIFY(DatabaseFile::open(folder.filePath(files.first()), TestDatabase::key(), QStringLiteral("copy")));
    {
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("copy")));
        QVERIFY(query.exec(QStringLiteral("select Data from SystemSet where Name = 'AppName'")) && query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("HM-773XB"));
    }
    DatabaseFile::close(QStringLiteral("copy"));
}

void tst_SystemSet::manualBackupRefused_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::newRow("target taken") << QString();
    QTest::newRow("full disk") << FileRefusal::fullDisk();
    QTest::newRow("small disk") << FileRefusal::smallDisk();
}

// A backup the file system refuses is named with the system's reason; no
// part of it is left, nothing else in the folder changes, and the backup
// time stays.
void tst_SystemSet::manualBackupRefused()
{
    QFETCH(QString, refusal);
    RefusedBackup refused(refusal);
    if (!refused.unavailable().isEmpty())
        QSKIP(qPrintable(refused.unavailable()));
    QVERIFY(refused.ready());
    QString before;
    QVERIFY(Tool::getSystemSet(QStringLiteral("BackupTime"), before));
    openPage();
    child<QLineEdit>("lineEdit_BackupPath")->setText(refused.folder());
    QVERIFY(refused.fillDisk());
    child<QPushButton>("pushButton_Backups")->click();
    refused.freeDisk();

    QCOMPARE(m_prompt.messages().size(), 1);
    const QRegularExpression told(QStringLiteral("^%1\\n%2$").arg(QStringLiteral("备份失败！"), refused.named()));
    QVERIFY2(told.match(m_prompt.messages().first()).hasMatch(), qPrintable(m_prompt.messages().first()));
    QVERIFY(refused.untouched());
    QString after;
    QVERIFY(Tool::getSystemSet(QStringLiteral("BackupTime"), after));
    QCOMPARE(after, before);
    QVERIFY(!TestDatabase::auditLines().contains(QStringLiteral("系统设置|手动备份数据库")));
}

void tst_SystemSet::backupAmongOthers_data()
{
    QTest::addColumn<QString>("other");  // what someone else does while the backup is written
    QTest::addColumn<bool>("made");
    QTest::newRow("a file of his beside the backup's name") << "beside" << true;
    QTest::newRow("the copy swapped for a file of his") << "swap" << false;
    // What the copy holds is read back: bytes of his in it are no backup.
    QTest::newRow("his bytes written into the copy") << "scribble" << false;
    QTest::newRow("another program writes the database") << "write" << true;
}

// A backup folder may be shared, and the database may have other writers:
// what someone else puts in the folder is neither removed nor called our
// backup, and a write of another program never lands in the middle of the
// copy (the backup is the database as it stood before or after that write).
void tst_SystemSet::backupAmongOthers()
{
    QFETCH(QString, other);
    QFETCH(bool, made);
    QTemporaryDir folder;
    const QString name = DatabaseBackup::targetName(folder.path(), QDateTime::currentDateTime());
    const QByteArray his("a file of someone else's");
    const auto plant = [&his](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::NewOnly) && file.write(his) == his.size();
    };
    const auto content = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QStringList hisNames;
    if (other == QLatin1String("beside")) {
        // The names a backup of this minute and the next would take for its copy.
        for (const QDateTime& when : {QDateTime::currentDateTime(), QDateTime::currentDateTime().addSecs(60)}) {
            hisNames << DatabaseBackup::targetName(folder.path(), when) + QStringLiteral(".part");
            QVERIFY(plant(hisNames.last()));
        }
    }
    // More than one block of the copy, so that a write can fall between two.
    QSqlQuery fill;
    QVERIFY(fill.exec(QStringLiteral("BEGIN")));
    for (int i = 0; i < 300; ++i)
        QVERIFY(fill.exec(QStringLiteral("insert into AuditLog values ('t', 'o', 'k', '%1')").arg(QString(1000, 'x'))));
    QVERIFY(fill.exec(QStringLiteral("COMMIT")));
    const QByteArray before = content(DatabaseBackup::workingFile());
    QVERIFY(before.size() > 4 * 65536);
    QByteArray after = before;
    bool reached = false;
    DatabaseBackup::setStepHook([&](DatabaseBackup::Step step) {
        if (step != DatabaseBackup::Step::FirstBlockCopied || reached)
            return;
        reached = true;
        if (other == QLatin1String("swap")) {
            // The copy under its temporary name, moved aside and replaced.
            const QStringList names = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
            if (names.size() != 1)
                return;
            hisNames << folder.filePath(names.first());
            QFile::rename(hisNames.first(), folder.filePath(QStringLiteral("moved")));
            plant(hisNames.first());
        } else if (other == QLatin1String("scribble")) {
            const QStringList names = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
            QFile copy(folder.filePath(names.value(0)));
            if (names.size() == 1 && copy.open(QIODevice::ReadWrite))
                copy.write(his);
        } else if (other == QLatin1String("write")) {
            if (DatabaseFile::open(DatabaseBackup::workingFile(), TestDatabase::key(), QStringLiteral("writer"))) {
                QSqlQuery write(QSqlDatabase::database(QStringLiteral("writer")));
                write.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
                write.exec(QStringLiteral("insert into AuditLog values ('t', 'o', 'k', '%1')").arg(QString(3000, 'y')));
            }
            DatabaseFile::close(QStringLiteral("writer"));
            after = content(DatabaseBackup::workingFile());
        }
    });
    QString target;
    QString why;
    const DatabaseBackup::Result result = DatabaseBackup::copy(folder.path(), &target, &why);
    DatabaseBackup::setStepHook({});
    QVERIFY(reached);
    QCOMPARE(result == DatabaseBackup::Result::Done, made);
    QCOMPARE(target, name);
    for (const QString& path : hisNames)
        QCOMPARE(content(path), his);
    QStringList left = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& path : hisNames)
        left.removeOne(QFileInfo(path).fileName());
    left.removeOne(QStringLiteral("moved"));
    if (made) {
        QCOMPARE(left, QStringList{QFileInfo(name).fileName()});
        const QByteArray backup = content(name);
        QVERIFY2(backup == before || backup == after, "the backup is the database as no moment held it");
    } else if (other == QLatin1String("scribble")) {
        QCOMPARE(why, QStringLiteral("备份文件%1读回的内容与数据库不同。").arg(name));
        QCOMPARE(left, QStringList());
    } else {
        QVERIFY2(why.startsWith(QStringLiteral("临时文件") + hisNames.first()), qPrintable(why));
        QCOMPARE(left, QStringList());
    }
}

void tst_SystemSet::backupOfTheDatabaseInUse_data()
{
    QTest::addColumn<QString>("turn");  // what "HM-773XB.db3" is turned to
    QTest::addColumn<bool>("midway");   // once the copy has begun, or before the press
    // Another account's link on the way, pointed at a file of its own after
    // the start: the program still has the user's database open.
    QTest::newRow("a link to another's 33 bytes, before the press") << "link" << false;
    QTest::newRow("another database under the name, before the press") << "database" << false;
    // The copy reads the file it proved to be the database, not the name.
    QTest::newRow("a link to another's 33 bytes, once the copy began") << "link" << true;
}

// A backup is the database the program has open, or it is not made: the
// name "HM-773XB.db3" leading to another file (a link pointed elsewhere
// since the start, another file put there) is refused with where it leads,
// and nothing is called made, nothing is left in the folder and no entry
// says a backup was made.
void tst_SystemSet::backupOfTheDatabaseInUse()
{
    QFETCH(QString, turn);
    QFETCH(bool, midway);
    QTemporaryDir folder;
    QTemporaryDir others;
    const QString working = DatabaseBackup::workingFile();
    const QString aside = QStringLiteral("aside.db3");
    const QString theirs = others.filePath(QStringLiteral("HM-773XB.db3"));
    if (turn == QLatin1String("link"))
        QVERIFY(writeFile(theirs, "another account's 33 bytes, here.")); // 33 bytes
    else
        QVERIFY(!makeCandidate(theirs, TestDatabase::key(), QString()).isEmpty());
    // More than one block of the copy, so that the name can turn between two.
    QSqlQuery fill;
    QVERIFY(fill.exec(QStringLiteral("BEGIN")));
    for (int i = 0; i < 300; ++i)
        QVERIFY(fill.exec(QStringLiteral("insert into AuditLog values ('t', 'o', 'k', '%1')").arg(QString(1000, 'x'))));
    QVERIFY(fill.exec(QStringLiteral("COMMIT")));
    QString timeBefore;
    QVERIFY(Tool::getSystemSet(QStringLiteral("BackupTime"), timeBefore));
    openPage();
    const QByteArray database = contents(working);
    // The program's database keeps its inode (and the connection) under another name.
    const auto turnName = [&] {
        return QFile::rename(working, aside)
            && (turn == QLatin1String("link") ? QFile::link(theirs, working) : QFile::copy(theirs, working));
    };
    const auto back = qScopeGuard([&] {
        QFile::remove(working);
        QFile::rename(aside, working);
    });
    bool turned = false;
    if (midway) {
        DatabaseBackup::setStepHook([&](DatabaseBackup::Step step) {
            if (step == DatabaseBackup::Step::FirstBlockCopied && !turned)
                turned = turnName();
        });
    } else {
        turned = turnName();
    }
    if (midway) {
        // Called as the page calls it: the page's own entry afterwards
        // would meet the name turned (SQLite refuses to write a database
        // whose name has moved), which is no business of the backup's.
        QString target;
        const DatabaseBackup::Result result = DatabaseBackup::copy(folder.path(), &target);
        DatabaseBackup::setStepHook({});
        QVERIFY(turned);
        QCOMPARE(result, DatabaseBackup::Result::Done);
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(target).fileName()});
        QVERIFY2(contents(target) == database, "the backup is not the database in use");
        return;
    }
    child<QLineEdit>("lineEdit_BackupPath")->setText(folder.path());
    child<QPushButton>("pushButton_Backups")->click();
    QVERIFY(turned);

    const QStringList made = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QString leads = QFileInfo(working).canonicalFilePath();
    QCOMPARE(m_prompt.messages(),
             QStringList{QStringLiteral("备份失败！\n数据库文件HM-773XB.db3现在指向%1，不是程序正在使用的数据库，未备份。")
                             .arg(leads)});
    QCOMPARE(made, QStringList());
    QString timeAfter;
    QVERIFY(Tool::getSystemSet(QStringLiteral("BackupTime"), timeAfter));
    QCOMPARE(timeAfter, timeBefore);
    QVERIFY(!TestDatabase::auditLines().contains(QStringLiteral("系统设置|手动备份数据库")));
    if (turn == QLatin1String("link"))
        QCOMPARE(contents(theirs), QByteArray("another account's 33 bytes, here."));
}

void tst_SystemSet::folderOthersMayWrite_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("group");  // the folder's group: "own" (the user's private group) or a group's name
    QTest::addColumn<QString>("who");    // who the refusal names ("fuse": the mount); empty: backup and restore go ahead
    QTest::newRow("0777") << 0777 << "own" << "所有用户";
    QTest::newRow("1777") << 01777 << "own" << QString();
    QTest::newRow("0770, the user's own group") << 0770 << "own" << QString();
    QTest::newRow("0700") << 0700 << "own" << QString();
    QTest::newRow("0770, a group of other accounts") << 0770 << "users" << "用户组users";
    QTest::newRow("1770, a group of other accounts") << 01770 << "users" << QString();
    // Its owner renames any name in it, the sticky bit notwithstanding.
    QTest::newRow("1777 of another account") << 01777 << "own" << "owner";
    // The kernel leaves every check to the driver: 0700 keeps nobody out.
    QTest::newRow("0700 on a FUSE mount with allow_other, without default_permissions") << 0700 << "own" << "fuse";
}

// In a folder others may write without the sticky bit, another account can
// rename an older backup over the name of today's: the restore would bring
// back the older data and say it was done. Neither a backup goes there nor
// a restore comes from there; the sticky bit, or a folder only the user's
// own group shares, keeps each file to its owner.
void tst_SystemSet::folderOthersMayWrite()
{
    QFETCH(int, mode);
    QFETCH(QString, group);
    QFETCH(QString, who);
    const QString folder = m_dir.filePath(QStringLiteral("backups"));
    QVERIFY(QDir().mkpath(folder));
    const auto cleanup = qScopeGuard([&] { QDir(folder).removeRecursively(); });
    const QByteArray path = QFile::encodeName(folder);
    if (group == QLatin1String("own")) {
        if (!WorkingFolder::privateGroup(::getegid(), ::geteuid()))
            QSKIP("this account's group is not its own private group");
        QCOMPARE(::chown(path.constData(), ::geteuid(), ::getegid()), 0);
    } else {
        const struct group* entry = ::getgrnam(qPrintable(group));
        if (!entry || ::chown(path.constData(), ::geteuid(), entry->gr_gid) != 0)
            QSKIP("the folder cannot be given a group of other accounts here");
    }
    const bool owner = who == QLatin1String("owner");
    const struct passwd* another = ::getpwuid(65534);
    if (owner && (!another || ::chown(path.constData(), another->pw_uid, gid_t(-1)) != 0))
        QSKIP("the folder cannot be given to another account here");
    QCOMPARE(::chmod(path.constData(), mode_t(mode)), 0);
    const QString modeText = QStringLiteral("%1").arg(mode, 3, 8, QLatin1Char('0'));
    const bool fuse = who == QLatin1String("fuse");
    if (fuse) {
        // Shown so through an injected line of /proc/self/mountinfo.
        struct stat info {};
        QCOMPARE(::stat(path.constData(), &info), 0);
        UncheckedMount::setMountInfo(QStringLiteral("4242 28 %1:%2 / /media/stick rw - fuse.fusefat fusefat rw,allow_other\n")
                                         .arg(major(info.st_dev))
                                         .arg(minor(info.st_dev))
                                         .toUtf8());
    }
    const auto systemMounts = qScopeGuard([] { UncheckedMount::setMountInfo(QByteArray()); });

    // The backup, then the restore, each told on its own.
    openPage();
    child<QLineEdit>("lineEdit_BackupPath")->setText(folder);
    child<QPushButton>("pushButton_Backups")->click();
    const QStringList backupSaid = m_prompt.messages();
    const QStringList made = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    m_prompt.clear();
    const QString candidate = companyBackup();
    QVERIFY(!candidate.isEmpty());
    const QString chosen = folder + QStringLiteral("/chosen.db3");
    QVERIFY(QFile::rename(candidate, chosen));
    RESTORE_FROM(chosen);
    const QStringList restoreSaid = m_prompt.messages();
    const bool restored = DatabaseFile::open(DatabaseBackup::workingFile(), TestDatabase::key());
    QString company;
    QVERIFY(Tool::getSystemSet(QStringLiteral("CorporateName"), company));
    qInfo("backup: %s; restore: %s, the database holds %s", qPrintable(backupSaid.join(QLatin1Char('|'))),
          qPrintable(restoreSaid.join(QLatin1Char('|'))), qPrintable(company));

    if (who.isEmpty()) {
        QCOMPARE(backupSaid, QStringList{"备份成功！"});
        QCOMPARE(made.size(), 1);
        QCOMPARE(restoreSaid.size(), 1);
        QVERIFY2(restoreSaid.first().startsWith(QStringLiteral("恢复成功！")), qPrintable(restoreSaid.first()));
        QCOMPARE(m_exit.codes, QList<int>{0});
        QVERIFY(restored);
        QCOMPARE(company, QStringLiteral("乙公司"));
        return;
    }
    if (fuse) {
        QCOMPARE(backupSaid,
                 QStringList{QStringLiteral("备份失败！\n备份目录%1在挂载点/media/stick上（文件系统类型fuse.fusefat）：该挂载允许其他用户进入"
                                            "（allow_other），又没有default_permissions选项，其他用户可以把其中的备份改名、换掉或删除，"
                                            "不论它们显示的权限如何。请以default_permissions选项重新挂载该磁盘（或挂载时不用allow_other），"
                                            "或改用另一个目录。")
                                 .arg(folder)});
        QCOMPARE(restoreSaid,
                 QStringList{QStringLiteral("恢复失败！\n备份文件%1所在的目录%2在挂载点/media/stick上（文件系统类型fuse.fusefat）：该挂载允许"
                                            "其他用户进入（allow_other），又没有default_permissions选项，其他用户可以把另一个文件"
                                            "（例如一份较旧的备份）改名为该文件，恢复的就不是您选择的备份。请把备份文件复制到只有运行本程序的"
                                            "用户能写入的目录后从那里恢复，或以default_permissions选项重新挂载该磁盘（或挂载时不用allow_other）。")
                                 .arg(chosen, folder)});
    } else if (owner) {
        const QString name = QString::fromLocal8Bit(another->pw_name);
        QCOMPARE(backupSaid,
                 QStringList{QStringLiteral("备份失败！\n备份目录%1属于用户%2（权限%3）：目录的所有者可以把其中的备份改名或换成别的文件"
                                            "（例如一份较旧的备份），粘滞位也挡不住他，以后恢复的就不是这份备份。"
                                            "请改用只有运行本程序的用户（或管理员）拥有的目录。")
                                 .arg(folder, name, modeText)});
        QCOMPARE(restoreSaid,
                 QStringList{QStringLiteral("恢复失败！\n备份文件%1所在的目录%2属于用户%3（权限%4）：目录的所有者可以把另一个文件"
                                            "（例如一份较旧的备份）改名为该文件，粘滞位也挡不住他，恢复的就不是您选择的备份。"
                                            "请把备份文件复制到只有运行本程序的用户能写入的目录后从那里恢复。")
                                 .arg(chosen, folder, name, modeText)});
    } else {
        QCOMPARE(backupSaid,
                 QStringList{QStringLiteral("备份失败！\n备份目录%1可被%2写入且没有粘滞位（权限%3）：其他用户可以把其中的备份改名或换成别的文件"
                                            "（例如一份较旧的备份），以后恢复的就不是这份备份。请改用只有运行本程序的用户能写入的目录，"
                                            "或让该目录的所有者给它加上粘滞位（chmod +t %1）。")
                                 .arg(folder, who, modeText)});
        QCOMPARE(restoreSaid,
                 QStringList{QStringLiteral("恢复失败！\n备份文件%1所在的目录%2可被%3写入且没有粘滞位（权限%4）：其他用户可以把另一个文件"
                                            "（例如一份较旧的备份）改名为该文件，恢复的就不是您选择的备份。请把备份文件复制到只有运行本程序的"
                                            "用户能写入的目录后从那里恢复，或让该目录的所有者给它加上粘滞位（chmod +t %2）。")
                                 .arg(chosen, folder, who, modeText)});
    }
    QCOMPARE(made, QStringList());
    QCOMPARE(m_exit.codes, QList<int>());
    QCOMPARE(company, QStringLiteral("甲公司"));
    QCOMPARE(QDir().entryList({QStringLiteral("HM-773XB.db3.before-restore-*")}, QDir::Files), QStringList());
}

void tst_SystemSet::backupLeftovers_data()
{
    QTest::addColumn<QString>("leftover");
    QTest::addColumn<bool>("removed");
    const QList<QPair<const char*, bool>> leftovers{
        {"the copy of a backup stopped midway", true},
        {"a copy another backup is writing", false},
        {"another account's file under the mark", false},
        {"a link under the mark", false},
        {"the user's file of a like name", false},
        {"another file's marked name", false},
    };
    for (const auto& leftover : leftovers)
        QTest::newRow(leftover.first) << QString::fromLatin1(leftover.first) << leftover.second;
}

// A backup stopped midway leaves its copy, as large as the database, under
// the program's mark: the next backup into that folder removes it. What is not surely such a copy stays as it is: one another
// program is writing (held locked), another account's, a link, a user's
// file of a like name, and the marked names of other files.
void tst_SystemSet::backupLeftovers()
{
    QFETCH(QString, leftover);
    QFETCH(bool, removed);
    QTemporaryDir folder;
    const QString precious = m_dir.filePath(QStringLiteral("precious"));
    QVERIFY(writeFile(precious, "the lab's data"));
    const QString mark = QLatin1String(TemporaryName::Mark);
    QString left = folder.filePath(QStringLiteral(".2026_01_02_03_04_HM-773XB.db3.") + mark + QStringLiteral("Ab12Cd"));
    int lock = -1;
    const auto unlock = qScopeGuard([&lock] {
        if (lock >= 0)
            ::close(lock);
    });
    if (leftover == QLatin1String("the copy of a backup stopped midway")) {
        // Ended as a power cut or a kill ends it, in a child.
        const QString working = DatabaseBackup::workingFile();
        DatabaseFile::close();
        const pid_t backing = fork();
        QVERIFY(backing >= 0);
        if (backing == 0) {
            DatabaseFile::open(working, TestDatabase::key());
            DatabaseBackup::setStepHook([](DatabaseBackup::Step step) {
                if (step == DatabaseBackup::Step::FirstBlockCopied)
                    _exit(7);
            });
            DatabaseBackup::copy(folder.path());
            _exit(1);
        }
        int status = 0;
        QCOMPARE(waitpid(backing, &status, 0), backing);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 7);
        QVERIFY(DatabaseFile::open(working, TestDatabase::key()));
        const QStringList found = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(found.size(), 1);
        left = folder.filePath(found.first());
        QVERIFY2(DatabaseBackup::isBackupTemporary(found.first()), qPrintable(found.first()));
    } else if (leftover == QLatin1String("a copy another backup is writing")) {
        QVERIFY(writeFile(left, "half a backup"));
        lock = ::open(QFile::encodeName(left).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0);
    } else if (leftover == QLatin1String("another account's file under the mark")) {
        QVERIFY(writeFile(left, "another's half backup"));
        if (::chown(QFile::encodeName(left).constData(), 65534, 65534) != 0)
            QSKIP("giving a file to another user takes the superuser");
    } else if (leftover == QLatin1String("a link under the mark")) {
        QVERIFY(QFile::link(precious, left));
    } else if (leftover == QLatin1String("the user's file of a like name")) {
        left = folder.filePath(QStringLiteral(".2026_01_02_03_04_HM-773XB.db3.") + mark + QStringLiteral("copy"));
        QVERIFY(writeFile(left, "the user's copy"));
    } else {
        left = folder.filePath(QStringLiteral(".Run1.pdf.") + mark + QStringLiteral("Ab12Cd"));
        QVERIFY(writeFile(left, "a report being written"));
    }
    const QFileInfo leftInfo(left);
    const QByteArray leftBytes = leftInfo.isSymLink() ? QByteArray() : contents(left);

    QString target;
    QCOMPARE(DatabaseBackup::copy(folder.path(), &target), DatabaseBackup::Result::Done);
    QVERIFY(QFileInfo(target).isFile());
    QCOMPARE(QFileInfo(left).exists() || QFileInfo(left).isSymLink(), !removed);
    if (!removed && !leftInfo.isSymLink())
        QCOMPARE(contents(left), leftBytes);
    if (!removed && leftInfo.isSymLink())
        QCOMPARE(QFileInfo(left).symLinkTarget(), precious);
    QCOMPARE(contents(precious), QByteArray("the lab's data"));
}

void tst_SystemSet::lockTimeOutsideItsRange_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");  // empty: stored
    QTest::newRow("1") << "1" << "";
    QTest::newRow("1440, a day") << "1440" << "";
    QTest::newRow("1441") << "1441" << "锁屏时间必须在1到1440分钟之间！";
    QTest::newRow("past int") << "99999999999" << "锁屏时间必须在1到1440分钟之间！";
    QTest::newRow("past every integer") << "99999999999999999999999" << "锁屏时间必须在1到1440分钟之间！";
    QTest::newRow("zeros") << "000" << "锁屏时间不能为0！";
}

// A lock time is refused with the range it must lie in, not as a 0 that a
// too long number turned into.
void tst_SystemSet::lockTimeOutsideItsRange()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    openPage();
    child<QLineEdit>("lineEdit_LockScreenTime")->setText(typed);
    child<QPushButton>("pushButton_Set")->click();
    QCOMPARE(m_prompt.messages(), QStringList{message.isEmpty() ? QStringLiteral("设置成功！") : message});
    QString stored;
    QVERIFY(Tool::getSystemSet(QStringLiteral("LockScreenTime"), stored));
    QCOMPARE(stored, message.isEmpty() ? QString::number(typed.toInt()) : QStringLiteral("10"));
    QCOMPARE(m_context.LockScreenTime, message.isEmpty() ? typed.toInt() : 10);
}

// Statements that make table again from its statement in the schema with
// `from` replaced by `to`: an earlier or later layout of it, with the
// schema's indexes on it.
QString tst_SystemSet::relaidOut(const QString& table, const QString& from, const QString& to)
{
    const QString create = QStringLiteral("CREATE TABLE %1 (").arg(table);
    QString made;
    for (const QString& statement : DatabaseFile::schema()) {
        if (statement.startsWith(create)) {
            QString changed = statement;
            changed.replace(from, to);
            made = QStringLiteral("ALTER TABLE %1 RENAME TO Earlier\n%2\nDROP TABLE Earlier").arg(table, changed);
        } else if (!made.isEmpty() && statement.startsWith(QLatin1String("CREATE INDEX "))
                   && statement.contains(QStringLiteral(" ON %1 (").arg(table))) {
            made += QLatin1Char('\n') + statement;
        }
    }
    return made;
}

void tst_SystemSet::restore_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("message");  // %1: the chosen file
    QTest::addColumn<bool>("hardLinks"); // whether the file system makes them
    QTest::addColumn<int>("backupMode");
    QTest::newRow("another key") << "0000111122223333" << QString()
                                 << "数据库识别失败！\n本程序的密钥打不开该文件：它是用另一个密钥加密的，或者不是数据库，"
                                    "或者它的第一页已损坏。\n数据库报告：file is encrypted or is not a database"
                                 << true << 0600;
    QTest::newRow("no AppName") << QString() << "delete from SystemSet where Name = 'AppName'"
                                << "数据库识别失败！\n该文件中没有本软件的标识（系统设置中的AppName）。" << true << 0600;
    QTest::newRow("another AppName") << QString() << "update SystemSet set Data = 'OTHER' where Name = 'AppName'"
                                     << "不是当前软件数据库！\n该文件标识为“OTHER”，本软件为“HM-773XB”。" << true
                                     << 0600;
    // What this version cannot run on: nobody could log in to it, or no
    // run could be stored or read.
    const QString unfit = QStringLiteral("备份文件不适用于本版本，未恢复：%1\n");
    QTest::newRow("no table UesrManagement") << QString() << "DROP TABLE UesrManagement"
                                             << unfit + "缺少：表UesrManagement" << true << 0600;
    const QString withoutErrors = relaidOut(QStringLiteral("UesrManagement"), QStringLiteral("\"ErrorsNumber\" TEXT, "),
                                            QString());
    QTest::newRow("UesrManagement without ErrorsNumber")
        << QString() << withoutErrors << unfit + "缺少：表UesrManagement的列ErrorsNumber" << true << 0600;
    QTest::newRow("no table ParametersData") << QString() << "DROP TABLE ParametersData"
                                             << unfit + "缺少：表ParametersData" << true << 0600;
    QTest::newRow("a column and a table missing")
        << QString() << withoutErrors + "\nDROP TABLE ParametersData"
        << unfit + "缺少：表UesrManagement的列ErrorsNumber；表ParametersData" << true << 0600;
    // Rows are stored as positional values: one more column fails every
    // insert, another order reads one field as another.
    QTest::newRow("a column this version does not have")
        << QString() << "ALTER TABLE UesrManagement ADD COLUMN Department TEXT"
        << unfit + "本版本没有的列：表UesrManagement的列Department" << true << 0600;
    QTest::newRow("columns in another order")
        << QString()
        << relaidOut(QStringLiteral("ParametersData"), QStringLiteral("\"Name\" TEXT, \"Time\" TEXT"),
                     QStringLiteral("\"Time\" TEXT, \"Name\" TEXT"))
        << unfit + "列的顺序与本版本不同：表ParametersData" << true << 0600;
    const QString noAccount = unfit + "其中没有可以登录的用户：需要一个有密码和角色、未锁定、未过期的用户，或默认用户Admin。";
    QTest::newRow("no account") << QString() << "DELETE FROM UesrManagement" << noAccount << true << 0600;
    QTest::newRow("its only account locked") << QString() << "UPDATE UesrManagement SET State = '锁定'" << noAccount
                                             << true << 0600;
    QTest::newRow("its only account expired")
        << QString() << "UPDATE UesrManagement SET ExpirationDate = '2000-01-01 00:00:00'" << noAccount << true << 0600;
    QTest::newRow("its only account without a password") << QString() << "UPDATE UesrManagement SET Password = ''"
                                                         << noAccount << true << 0600;
    // Whoever holds the key gets "Admin" back at the next start.
    QTest::newRow("success with a locked, expired Admin")
        << QString()
        << "UPDATE UesrManagement SET Name = 'Admin', State = '锁定', ExpirationDate = '2000-01-01 00:00:00'\n"
           "update SystemSet set Data = '乙公司' where Name = 'CorporateName'"
        << "恢复成功！" << true << 0600;
    // What the program never makes can act on its own writes: a trigger on
    // AuditLog that deletes each entry as it is stored, a UNIQUE index that
    // refuses every entry after the first of its kind. Each is named.
    const QString never = unfit + "本程序不会建立的对象：";
    QTest::newRow("a trigger deleting each audit entry")
        << QString()
        << "CREATE TRIGGER keep_quiet AFTER INSERT ON AuditLog BEGIN DELETE FROM AuditLog WHERE rowid = new.rowid; END"
        << never + "触发器keep_quiet（表AuditLog）" << true << 0600;
    QTest::newRow("a trigger on another table")
        << QString() << "CREATE TRIGGER stay BEFORE UPDATE ON UesrManagement BEGIN SELECT 1; END"
        << never + "触发器stay（表UesrManagement）" << true << 0600;
    QTest::newRow("a view") << QString() << "CREATE VIEW Entries AS SELECT * FROM AuditLog" << never + "视图Entries"
                            << true << 0600;
    QTest::newRow("a UNIQUE index") << QString() << "CREATE UNIQUE INDEX OneEach ON AuditLog (\"Type\")"
                                    << never + "索引OneEach（表AuditLog）" << true << 0600;
    QTest::newRow("a plain index") << QString() << "CREATE INDEX ByOperator ON AuditLog (\"Operator\")"
                                   << never + "索引ByOperator（表AuditLog）" << true << 0600;
    QTest::newRow("the program's index name made UNIQUE")
        << QString() << "DROP INDEX AuditLogTime\nCREATE UNIQUE INDEX AuditLogTime ON AuditLog (\"Time\")"
        << never + "索引AuditLogTime（表AuditLog）" << true << 0600;
    // A module's code answers every read and write of a virtual table; the
    // tables and indexes it keeps its data in are its own.
    QTest::newRow("a virtual table") << QString() << "CREATE VIRTUAL TABLE Words USING fts4(Content)"
                                     << never + "虚拟表Words" << true << 0600;
    QTest::newRow("a virtual table of another module")
        << QString() << "CREATE VIRTUAL TABLE Places USING rtree(id, lower, upper)" << never + "虚拟表Places" << true
        << 0600;
    QTest::newRow("a column missing, a view and a trigger")
        << QString()
        << withoutErrors + "\nCREATE VIEW Entries AS SELECT * FROM AuditLog\n"
                           "CREATE TRIGGER stay BEFORE UPDATE ON SystemSet BEGIN SELECT 1; END"
        << unfit + "缺少：表UesrManagement的列ErrorsNumber\n本程序不会建立的对象：视图Entries；触发器stay（表SystemSet）"
        << true << 0600;
    // A table of the program's own name can act as much by how it is
    // declared: a key that replaces the row it meets (no index of its own
    // in a table without rowid) keeps one audit entry per operator, a
    // numeric column stores "20.100" as 20.1.
    QTest::newRow("a key that replaces each operator's audit entry")
        << QString()
        << relaidOut(QStringLiteral("AuditLog"), QStringLiteral("\"Content\" TEXT)"),
                     QStringLiteral("\"Content\" TEXT, PRIMARY KEY (\"Operator\") ON CONFLICT REPLACE) WITHOUT ROWID"))
        << unfit + "列的定义与本版本不同：表AuditLog的列Operator" << true << 0600;
    QTest::newRow("a numeric column")
        << QString()
        << relaidOut(QStringLiteral("ParametersData"), QStringLiteral("\"Values\" TEXT"),
                     QStringLiteral("\"Values\" NUMERIC"))
        << unfit + "列的定义与本版本不同：表ParametersData的列Values" << true << 0600;
    // Under a write-ahead log the program's writes take no lock on the file
    // itself: no backup of it could be proven the database in use, nor any
    // restore over it, so it could never be backed up or restored again.
    QTest::newRow("a write-ahead log")
        << QString() << "PRAGMA journal_mode=WAL"
        << unfit + "它使用预写日志（WAL）：本程序在这样的数据库上无法确认备份和恢复。" << true << 0600;
    // A table of no use to this version holds nothing it reads and does
    // nothing.
    QTest::newRow("success with a table this version does not use")
        << QString() << "CREATE TABLE Notes (\"Text\" TEXT)\nupdate SystemSet set Data = '乙公司' where Name = 'CorporateName'"
        << "恢复成功！" << true << 0600;
    // A table of the program's own declared with more than this version
    // gives it acts on the program's writes: a CHECK refuses every audit
    // entry of another kind (and with it every login), a COLLATE makes two
    // names one, a DEFAULT or a foreign key changes or refuses what is
    // stored. The table and the clause are named, on the audit trail as on
    // any other table.
    const QString declared = unfit + QStringLiteral("本版本的表没有的声明：");
    const auto redeclare = [](const char* table, const char* from, const char* to) {
        return relaidOut(QLatin1String(table), QString::fromUtf8(from), QString::fromUtf8(to));
    };
    QTest::newRow("a CHECK on AuditLog")
        << QString() << redeclare("AuditLog", "\"Content\" TEXT)", "\"Content\" TEXT, CHECK (Type='系统设置'))")
        << declared + "表AuditLog的CHECK (Type='系统设置')" << true << 0600;
    QTest::newRow("a named CHECK on an AuditLog column")
        << QString()
        << redeclare("AuditLog", "\"Content\" TEXT", "\"Content\" TEXT CONSTRAINT full CHECK (\"Content\" NOT LIKE '恢复数据库%')")
        << declared + "表AuditLog的列Content：CONSTRAINT full CHECK (\"Content\" NOT LIKE '恢复数据库%')" << true << 0600;
    QTest::newRow("a CHECK on another table")
        << QString() << redeclare("ParametersData", "\"Name\" TEXT", "\"Name\" TEXT CHECK (length(Name) < 8)")
        << declared + "表ParametersData的列Name：CHECK (length(Name) < 8)" << true << 0600;
    QTest::newRow("a COLLATE on AuditLog")
        << QString() << redeclare("AuditLog", "\"Operator\" TEXT", "\"Operator\" TEXT COLLATE NOCASE")
        << declared + "表AuditLog的列Operator：COLLATE NOCASE" << true << 0600;
    QTest::newRow("a COLLATE on another table's unique name")
        << QString() << redeclare("UesrManagement", "\"Name\" TEXT NOT NULL UNIQUE", "\"Name\" TEXT NOT NULL UNIQUE COLLATE NOCASE")
        << declared + "表UesrManagement的列Name：COLLATE NOCASE" << true << 0600;
    QTest::newRow("a DEFAULT on AuditLog")
        << QString() << redeclare("AuditLog", "\"Type\" TEXT", "\"Type\" TEXT DEFAULT '系统设置'")
        << declared + "表AuditLog的列Type：DEFAULT '系统设置'" << true << 0600;
    QTest::newRow("a DEFAULT on another table")
        << QString() << redeclare("ParametersData", "\"Time\" TEXT", "\"Time\" TEXT DEFAULT (datetime('now'))")
        << declared + "表ParametersData的列Time：DEFAULT (datetime('now'))" << true << 0600;
    QTest::newRow("a foreign key on AuditLog")
        << QString() << redeclare("AuditLog", "\"Operator\" TEXT", "\"Operator\" TEXT REFERENCES UesrManagement (Name)")
        << declared + "表AuditLog的列Operator：REFERENCES UesrManagement (Name)" << true << 0600;
    QTest::newRow("a foreign key of another table")
        << QString()
        << redeclare("ParametersData", "\"Values\" TEXT)", "\"Values\" TEXT, FOREIGN KEY (Name) REFERENCES Layout (Name) ON DELETE CASCADE)")
        << declared + "表ParametersData的FOREIGN KEY (Name) REFERENCES Layout (Name) ON DELETE CASCADE" << true << 0600;
    QTest::newRow("a CHECK and a COLLATE on two tables")
        << QString()
        << redeclare("AuditLog", "\"Content\" TEXT)", "\"Content\" TEXT, CHECK (Type='系统设置'))") + QLatin1Char('\n')
               + redeclare("UesrManagement", "\"Name\" TEXT NOT NULL UNIQUE", "\"Name\" TEXT NOT NULL UNIQUE COLLATE NOCASE")
        << declared + "表AuditLog的CHECK (Type='系统设置')；表UesrManagement的列Name：COLLATE NOCASE" << true << 0600;
    // Just as much, a table of the program's own declared with less: without
    // the UNIQUE of the accounts' names a second account of a name is
    // stored. A UNIQUE index in its place is an index the program never
    // makes, and named as such. Without the index on AuditLog.Time the audit
    // trail's search no longer comes in order of time.
    const QString otherwise = unfit + QStringLiteral("列的定义与本版本不同：");
    const char* const uniqueName = "\"Name\" TEXT NOT NULL UNIQUE";
    // The accounts carried over, so that someone could log in.
    const auto accountsKept = [&redeclare, uniqueName](const char* to) {
        return redeclare("UesrManagement", uniqueName, to)
            .replace(QLatin1String("\nDROP TABLE Earlier"),
                     QLatin1String("\nINSERT INTO UesrManagement SELECT * FROM Earlier\nDROP TABLE Earlier"));
    };
    QTest::newRow("UesrManagement's Name without UNIQUE")
        << QString() << accountsKept("\"Name\" TEXT NOT NULL") << otherwise + "表UesrManagement的列Name" << true
        << 0600;
    QTest::newRow("a UNIQUE index in place of Name's UNIQUE")
        << QString()
        << accountsKept("\"Name\" TEXT NOT NULL") + "\nCREATE UNIQUE INDEX OneName ON UesrManagement (\"Name\")"
        << otherwise + "表UesrManagement的列Name\n本程序不会建立的对象：索引OneName（表UesrManagement）" << true << 0600;
    // A quoted name is no parenthesis: "(" and ")" around the next column
    // do not make its UNIQUE the accounts' Name's.
    QTest::newRow("Name's UNIQUE on Password, between names quoted as parentheses")
        << QString()
        << accountsKept("\"Name\" TEXT NOT NULL CONSTRAINT \"(\" NULL")
               .replace(QLatin1String("\"Password\" TEXT"), QLatin1String("\"Password\" TEXT UNIQUE CONSTRAINT \")\" NULL"))
        << otherwise + "表UesrManagement的列Name\n本版本的表没有的声明：表UesrManagement的列Password：UNIQUE" << true
        << 0600;
    QTest::newRow("Layout's Name without NOT NULL")
        << QString() << redeclare("Layout", uniqueName, "\"Name\" TEXT UNIQUE") << otherwise + "表Layout的列Name"
        << true << 0600;
    QTest::newRow("the index on AuditLog.Time missing")
        << QString() << "DROP INDEX AuditLogTime" << unfit + "缺少：索引AuditLogTime（表AuditLog）" << true << 0600;
    QTest::newRow("an index on the samples' names missing")
        << QString() << "DROP INDEX ParametersDataName" << unfit + "缺少：索引ParametersDataName（表ParametersData）"
        << true << 0600;
    // A generated column is newer than the SQLite this version runs on: such
    // a schema does not load, the table is left out of it, and the backup is
    // refused in SQLite's words, which name the table.
    QTest::newRow("a generated column on AuditLog")
        << QString()
        << "PRAGMA writable_schema = ON\nUPDATE sqlite_master SET sql = replace(sql, '\"Content\" TEXT', "
           "'\"Content\" TEXT GENERATED ALWAYS AS (Type) VIRTUAL') WHERE name = 'AuditLog'"
        << "备份文件已损坏，未恢复：%1\n数据库报告：malformed database schema (AuditLogTime) - no such table: main.AuditLog"
        << true << 0600;
    // Laid out, quoted and ordered otherwise, the program's declaration is
    // its own.
    QTest::newRow("success with the tables written otherwise")
        << QString()
        << redeclare("Layout", "\"Name\" TEXT NOT NULL UNIQUE", "[name]   text /* who */ UNIQUE not  null")
               + QStringLiteral("\nupdate SystemSet set Data = '乙公司' where Name = 'CorporateName'")
        << "恢复成功！" << true << 0600;
    // Spellings SQLite takes to mean the program's own: the table's UNIQUE
    // on the column, an explicit NULL, COLLATE BINARY, ON CONFLICT ABORT, a
    // named constraint, its index written otherwise.
    QTest::newRow("success with the clauses and an index spelled otherwise")
        << QString()
        << accountsKept("[Name] text NOT NULL ON CONFLICT ABORT COLLATE BINARY")
               .replace(QLatin1String("\"DownloadLog\" TEXT)"),
                        QLatin1String("DownloadLog TEXT NULL, CONSTRAINT one_name UNIQUE (`Name`) ON CONFLICT ABORT)"))
               + QStringLiteral("\nDROP INDEX AuditLogTime\nCREATE INDEX auditlogtime ON auditlog (time /* when */)"
                                "\nupdate SystemSet set Data = '乙公司' where Name = 'CorporateName'")
        << "恢复成功！" << true << 0600;
    QTest::newRow("success with a CHECK on a table this version does not use")
        << QString()
        << "CREATE TABLE Notes (\"Text\" TEXT CHECK (length(\"Text\") < 10) COLLATE NOCASE DEFAULT '')\n"
           "update SystemSet set Data = '乙公司' where Name = 'CorporateName'"
        << "恢复成功！" << true << 0600;
    QTest::newRow("success") << QString() << "update SystemSet set Data = '乙公司' where Name = 'CorporateName'"
                             << "恢复成功！" << true << 0600;
    QTest::newRow("success on a file system without hard links")
        << QString() << "update SystemSet set Data = '乙公司' where Name = 'CorporateName'" << "恢复成功！" << false
        << 0600;
    QTest::newRow("success from a backup others may read")
        << QString() << "update SystemSet set Data = '乙公司' where Name = 'CorporateName'" << "恢复成功！" << true
        << 0644;
}

// A backup is restored only when this version can run on it; every refusal
// names why and changes nothing. Either way the user's files beside the
// database, under the names an earlier restore used, keep every byte, and
// nothing of the restore's own is left.
void tst_SystemSet::restore()
{
    QFETCH(QString, key);
    QFETCH(QString, statement);
    QFETCH(QString, message);
    QFETCH(bool, hardLinks);
    QFETCH(int, backupMode);
    const QString candidate = makeCandidate(m_dir.filePath(QStringLiteral("chosen.db3")),
                                            key.isEmpty() ? TestDatabase::key() : key, statement);
    QVERIFY(!candidate.isEmpty());
    if (message.contains(QLatin1String("%1")))
        message = message.arg(candidate);
    QCOMPARE(::chmod(QFile::encodeName(candidate).constData(), mode_t(backupMode)), 0);
    if (!hardLinks)
        RestoreSwap::setLinkStep(&refuseLink);
    for (const QString& name : kUsersFiles)
        QVERIFY(writeFile(name, "the user's " + name.toUtf8()));
    const QStringList entriesBefore = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    Tool::modifySystemSet(QStringLiteral("CorporateName"), QStringLiteral("甲公司"));
    openPage();
    RESTORE_FROM(candidate);

    const bool success = message == QStringLiteral("恢复成功！");
    const QStringList kept = QDir().entryList({QStringLiteral("HM-773XB.db3.before-restore-*")}, QDir::Files);
    QCOMPARE(kept.size(), success ? 1 : 0);
    if (success) {
        // The replaced file is kept under a dated name, and the message says where.
        QVERIFY(QRegularExpression(QStringLiteral("^HM-773XB\\.db3\\.before-restore-\\d{14}$")).match(kept.first()).hasMatch());
        QCOMPARE(m_prompt.messages(), QStringList{QStringLiteral("恢复成功！\n恢复前的数据库已保存为：") + kept.first()});
    } else {
        QCOMPARE(m_prompt.messages(), QStringList{message});
    }
    QCOMPARE(m_exit.codes, success ? QList<int>{0} : QList<int>());
    for (const QString& name : kUsersFiles)
        QCOMPARE(contents(name), "the user's " + name.toUtf8());
    QStringList entriesAfter = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entriesAfter.removeAll(kept.value(0));
    QCOMPARE(entriesAfter, entriesBefore);
    QVERIFY(QFile::exists(candidate));
    // The restored file is the program's account's alone from its first
    // byte on, whatever the backup's mode: no other account holds it open.
    struct stat working {};
    QCOMPARE(::stat(QFile::encodeName(DatabaseBackup::workingFile()).constData(), &working), 0);
    if (success)
        QCOMPARE(int(working.st_mode & 0777), 0600);
    if (success)  // the program would end here; the next start opens the restored file
        QVERIFY(DatabaseFile::open(DatabaseBackup::workingFile(), TestDatabase::key()));
    // The working database is open again and holds what it should.
    QString company;
    QVERIFY(Tool::getSystemSet(QStringLiteral("CorporateName"), company));
    QCOMPARE(company, success ? QStringLiteral("乙公司") : QStringLiteral("甲公司"));
    if (success) {
        // The restored database says who restored it, from where, and where
        // the replaced one is; the replaced one keeps its own history.
        const QList<Tool::Struct_AuditLog> audit = TestDatabase::audit();
        QCOMPARE(audit.size(), 1);
        QCOMPARE(audit.first().Operator, QStringLiteral("设置员"));
        QCOMPARE(audit.first().Type + QLatin1Char('|') + audit.first().Content,
                 QStringLiteral("系统设置|恢复数据库：") + candidate + QStringLiteral("，恢复前的数据库保存为：")
                     + kept.first());
        QVERIFY(DatabaseFile::open(kept.first(), TestDatabase::key()));
        QVERIFY(Tool::getSystemSet(QStringLiteral("CorporateName"), company));
        QCOMPARE(company, QStringLiteral("甲公司"));
        QCOMPARE(TestDatabase::auditLines(), QStringList{"系统设置|进入系统设置界面"});
    } else {
        QCOMPARE(TestDatabase::auditLines(), QStringList{"系统设置|进入系统设置界面"});
    }
}

// The five rows of one press are stored together or not at all.
void tst_SystemSet::settingsPressIsOneTransaction()
{
    openPage();
    {
        QSqlQuery query(QSqlDatabase::database());
        QVERIFY(query.exec(QStringLiteral("delete from SystemSet where Name = 'UserVerification'")));
    }
    child<QLineEdit>("lineEdit_LockScreenTime")->setText(QStringLiteral("15"));
    child<QComboBox>("comboBox_DataNumber")->setCurrentText(QStringLiteral("4"));
    child<QPushButton>("pushButton_Set")->click();
    QCOMPARE(m_prompt.messages(), QStringList{"设置失败！"});
    QString stored;
    QVERIFY(Tool::getSystemSet(QStringLiteral("LockScreenTime"), stored));
    QCOMPARE(stored, QStringLiteral("10"));
    QVERIFY(Tool::getSystemSet(QStringLiteral("DataAccuracy"), stored));
    QCOMPARE(stored, QStringLiteral("2"));
    QCOMPARE(m_context.LockScreenTime, 10);
}

void tst_SystemSet::refusedByTheDisk_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("full");
    QTest::newRow("full disk") << "full disk" << true;
    QTest::newRow("read-only mount") << "read-only mount" << false;
}

// The working directory's disk refuses the settings: a full one is named
// with what to do, before the driver's words; another refusal is not
// called a full disk. Nothing is stored.
void tst_SystemSet::refusedByTheDisk()
{
    QFETCH(QString, situation);
    QFETCH(bool, full);
    openPage();
    const QString home = QDir::currentPath();
    const QString database = DatabaseBackup::workingFile();
    SmallDisk disk(QStringLiteral("disk"), QStringLiteral("size=1m,mode=0700"));
    if (!disk.mounted())
        QSKIP("this account may not mount a file system here");
    DatabaseFile::close();
    const auto back = qScopeGuard([&] {
        DatabaseFile::close();
        QDir::setCurrent(home);
        DatabaseFile::open(database, TestDatabase::key());
    });
    QVERIFY(QFile::copy(database, disk.path() + QLatin1Char('/') + database));
    QVERIFY(QDir::setCurrent(disk.path()));
    QVERIFY(full ? disk.fill() : disk.remountReadOnly());
    QVERIFY(DatabaseFile::open(database, TestDatabase::key()));

    child<QLineEdit>("lineEdit_LockScreenTime")->setText(QStringLiteral("15"));
    child<QPushButton>("pushButton_Set")->click();
    QCOMPARE(m_prompt.messages().size(), 1);
    const QStringList lines = m_prompt.messages().first().split(QLatin1Char('\n'));
    QCOMPARE(m_prompt.shown.last().kind, QStringLiteral("information"));
    QCOMPARE(m_prompt.shown.last().title, QStringLiteral("警告"));
    QCOMPARE(lines.first(), QStringLiteral("设置失败！"));
    QStringList advice;
    if (full)
        advice << QStringLiteral("工作目录%1所在的磁盘已满。请在该磁盘上腾出空间后重试。").arg(disk.path());
    QCOMPARE(lines.mid(1, lines.size() - 2), advice);
    QVERIFY2(lines.last().startsWith(QStringLiteral("数据库报告：")) && lines.last().size() > 6, qPrintable(lines.last()));
    QString stored;
    QVERIFY(Tool::getSystemSet(QStringLiteral("LockScreenTime"), stored));
    QCOMPARE(stored, QStringLiteral("10"));
    QCOMPARE(m_context.LockScreenTime, 10);
}

void tst_SystemSet::failedWriteRestoresTheShownValue_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("missingRow");
    QTest::newRow("automatic backup, cycle row missing") << "auto" << "BackupCycle";
    QTest::newRow("automatic backup, switch row missing") << "auto" << "AutoBackup";
    QTest::newRow("backup folder") << "folder" << "BackupPath";
}

// A switch or folder that could not be stored does not stay shown as if it
// had been, and the user is told.
void tst_SystemSet::failedWriteRestoresTheShownValue()
{
    QFETCH(QString, control);
    QFETCH(QString, missingRow);
    m_context.BackupPath = m_dir.path();
    m_context.BackupCycle = 3;
    openPage();
    {
        QSqlQuery query(QSqlDatabase::database());
        QVERIFY(query.exec(QStringLiteral("delete from SystemSet where Name = '%1'").arg(missingRow)));
    }
    QTemporaryDir other;
    if (control == QLatin1String("auto")) {
        QTest::mouseClick(child<QCheckBox>("checkBox_AutoBackup"), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!child<QCheckBox>("checkBox_AutoBackup")->isChecked());
        QVERIFY(!child<QLineEdit>("lineEdit_BackupPath")->isEnabled());
        QVERIFY(!m_context.AutoBackup);
        bool stored = true;
        QVERIFY(Tool::getSystemSetBool(QStringLiteral("AutoBackup"), stored));
        QVERIFY(!stored);
    } else {
        m_prompt.files.enqueue(other.path());
        child<QPushButton>("pushButton_Select1")->click();
        QCOMPARE(child<QLineEdit>("lineEdit_BackupPath")->text(), m_dir.path());
        QCOMPARE(m_context.BackupPath, m_dir.path());
    }
    QCOMPARE(m_prompt.messages(), QStringList{"设置失败！"});
    QCOMPARE(TestDatabase::auditLines(), QStringList{"系统设置|进入系统设置界面"});
}

void tst_SystemSet::restoreRefusesTheWorkingFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("its own name") << "own";
    // The file itself under a name of its own: only the file's identity tells.
    QTest::newRow("a hard link to it") << "hard link";
    QTest::newRow("a link to it") << "link";
}

// The database in use is never its own backup, under whatever name it is
// chosen: nothing is copied, kept or replaced.
void tst_SystemSet::restoreRefusesTheWorkingFile()
{
    QFETCH(QString, name);
    const QString working = QDir::current().absoluteFilePath(DatabaseBackup::workingFile());
    QString chosen = working;
    if (name == QLatin1String("hard link")) {
        // Beside it: a hard link stays on its file system.
        chosen = QDir::current().absoluteFilePath(QStringLiteral("chosen.db3"));
        QCOMPARE(::link(QFile::encodeName(working).constData(), QFile::encodeName(chosen).constData()), 0);
    } else if (name == QLatin1String("link")) {
        chosen = m_dir.filePath(QStringLiteral("chosen.db3"));
        QFile::remove(chosen);
        QVERIFY(QFile::link(working, chosen));
    }
    openPage();  // which writes its entry
    const QByteArray before = contents(working);
    const QStringList entries = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    RESTORE_FROM(chosen);
    QCOMPARE(m_prompt.messages(), QStringList{"不能恢复正在使用的数据库文件！"});
    QVERIFY(m_exit.codes.isEmpty());
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), entries);
    QCOMPARE(contents(working), before);
    QString appName;
    QVERIFY(Tool::getSystemSet(QStringLiteral("AppName"), appName));
    if (chosen != working)
        QVERIFY(QFile::remove(chosen));
}

void tst_SystemSet::restoreThroughALink_data()
{
    QTest::addColumn<bool>("hardLinks");
    QTest::newRow("hard links") << true;
    QTest::newRow("no hard links") << false;
}

// Where "HM-773XB.db3" is a link (the database on a disk of its own), the
// restore goes into the file the program runs on: the link keeps leading to
// the database, now the restored one, and the replaced one is kept beside
// it. A regular file put in the link's place would leave the program's
// database with the old data wherever the link led.
void tst_SystemSet::restoreThroughALink()
{
    QFETCH(bool, hardLinks);
    const QString candidate = companyBackup();
    QVERIFY(!candidate.isEmpty());
    const QString working = DatabaseBackup::workingFile();
    QTemporaryDir elsewhere;
    QVERIFY(QFile::setPermissions(elsewhere.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString target = QFileInfo(elsewhere.filePath(QStringLiteral("lab.db3"))).absoluteFilePath();
    DatabaseFile::close();
    QVERIFY(QFile::copy(working, target));
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(QFile::remove(working));
    QVERIFY(QFile::link(target, working));
    QVERIFY(DatabaseFile::open(working, TestDatabase::key()));
    if (!hardLinks)
        RestoreSwap::setLinkStep(&refuseLink);
    const QStringList entries = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

    openPage();
    RESTORE_FROM(candidate);
    QCOMPARE(m_exit.codes, QList<int>{0});
    QCOMPARE(m_prompt.messages().size(), 1);
    const QRegularExpression keptBeside(QStringLiteral("^恢复成功！\n恢复前的数据库已保存为：(")
                                        + QRegularExpression::escape(target) + QStringLiteral("\\.before-restore-\\d{14})$"));
    const QRegularExpressionMatch said = keptBeside.match(m_prompt.messages().first());
    QVERIFY2(said.hasMatch(), qPrintable(m_prompt.messages().first()));
    const QString kept = said.captured(1);
    QCOMPARE(QFileInfo(working).symLinkTarget(), target);
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), entries);
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("lab.db3"), QFileInfo(kept).fileName()}));
    struct stat restored {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &restored), 0);
    QCOMPARE(int(restored.st_mode & 0777), 0600);
    // The next start opens the restored database through the link.
    QVERIFY(DatabaseFile::open(working, TestDatabase::key()));
    QString company;
    QVERIFY(Tool::getSystemSet(QStringLiteral("CorporateName"), company));
    QCOMPARE(company, QStringLiteral("乙公司"));
    QVERIFY(DatabaseFile::open(kept, TestDatabase::key()));
    QVERIFY(Tool::getSystemSet(QStringLiteral("CorporateName"), company));
    QCOMPARE(company, QStringLiteral("甲公司"));
    DatabaseFile::close();
}

void tst_SystemSet::restoreIntoTheDatabaseInUse_data()
{
    QTest::addColumn<bool>("midway");     // the name turned during the restore, or before it began
    QTest::addColumn<bool>("hardLinks");
    // Another account's link on the way, pointed at a folder of its own
    // after the start: the restore would go there, and the next start, the
    // link pointed back, run on the old database.
    QTest::newRow("the name led elsewhere before the restore") << false << true;
    // Turned once the old database is kept, before the restored one takes
    // its name: the next start would open the other file.
    QTest::newRow("the name turned during the restore") << true << true;
    QTest::newRow("the name turned during the restore, no hard links") << true << false;
}

// A restore is done only when the database the next start opens is the
// restored one: it goes into the file the program runs on, and the name
// "HM-773XB.db3" must lead to it afterwards. Otherwise it fails, saying
// where the name leads, and the database the program ran on keeps its
// data under its name (a restore found turned midway is undone).
void tst_SystemSet::restoreIntoTheDatabaseInUse()
{
    QFETCH(bool, midway);
    QFETCH(bool, hardLinks);
    const QString candidate = companyBackup();
    QVERIFY(!candidate.isEmpty());
    const QString working = DatabaseBackup::workingFile();
    QTemporaryDir ours;
    QTemporaryDir theirs;
    const QString running = QFileInfo(ours.path()).canonicalFilePath() + QStringLiteral("/lab.db3");
    const QString other = QFileInfo(theirs.path()).canonicalFilePath() + QStringLiteral("/lab.db3");
    DatabaseFile::close();
    // Both hold the working database as it stands, "甲公司".
    QVERIFY(QFile::copy(working, running) && QFile::copy(working, other));
    QVERIFY(QFile::remove(working));
    QVERIFY(QFile::link(running, working));
    QVERIFY(DatabaseFile::open(working, TestDatabase::key()));
    const auto relink = [&] { return QFile::remove(working) && QFile::link(other, working); };
    if (!midway)
        QVERIFY(relink());
    if (!hardLinks)
        RestoreSwap::setLinkStep(&refuseLink);
    bool turned = false;
    DatabaseBackup::setStepHook([&](DatabaseBackup::Step step) {
        if (midway && step == DatabaseBackup::Step::OldKept && !turned)
            turned = relink();
    });
    const auto unhook = qScopeGuard([] { DatabaseBackup::setStepHook({}); });
    const auto listed = [](const QString& path) {
        return QDir(QFileInfo(path).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    const QByteArray otherBefore = contents(other);

    openPage();
    const QByteArray runningBefore = contents(running);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^恢复被拒绝：")));
    RESTORE_FROM(candidate);
    QCOMPARE(turned, midway);
    QCOMPARE(m_prompt.messages().size(), 1);
    const QString said = midway
        ? QStringLiteral("恢复失败！\n数据库文件HM-773XB.db3在恢复期间被改为指向%1，下次启动打开的不会是恢复的数据库。"
                         "恢复已撤销：%2仍是恢复前的数据库。")
              .arg(other, running)
        : QStringLiteral("恢复失败！\n数据库文件HM-773XB.db3现在指向%1，不是程序正在使用的数据库。").arg(other);
    QCOMPARE(m_prompt.messages().first(), said);
    QVERIFY(m_exit.codes.isEmpty());
    // Nothing of the restore is left on either side, and neither file holds it.
    QCOMPARE(listed(running), QStringList{QStringLiteral("lab.db3")});
    QCOMPARE(listed(other), QStringList{QStringLiteral("lab.db3")});
    QCOMPARE(contents(other), otherBefore);
    DatabaseFile::close();
    QVERIFY(DatabaseFile::open(running, TestDatabase::key()));
    QString company;
    QVERIFY(Tool::getSystemSet(QStringLiteral("CorporateName"), company));
    QCOMPARE(company, QStringLiteral("甲公司"));
    QCOMPARE(contents(running), runningBefore);
    DatabaseFile::close();
}

// The backup is copied and checked on a worker: the window goes on answering
// and shows the program's waiting dialog until the restore has ended.
void tst_SystemSet::windowAnswersWhileABackupIsChecked()
{
    const QString candidate = makeCandidate(m_dir.filePath(QStringLiteral("chosen.db3")), TestDatabase::key(), QString());
    QVERIFY(!candidate.isEmpty());
    QSemaphore release;
    std::atomic<bool> copying{false};
    std::atomic<bool> onGuiThread{false};
    QThread* const gui = QThread::currentThread();
    DatabaseBackup::setStepHook([&](DatabaseBackup::Step step) {
        if (step != DatabaseBackup::Step::FirstBlockCopied)
            return;
        onGuiThread = QThread::currentThread() == gui;
        copying = true;
        // Held until the test saw the window answer; bounded, so that a
        // copy on the GUI thread fails the test instead of hanging it.
        release.tryAcquire(1, onGuiThread ? 0 : 120000);
    });
    const auto unhook = qScopeGuard([&] {
        release.release();
        m_page.reset();  // joins the worker
        DatabaseBackup::setStepHook(nullptr);
    });
    openPage();
    m_prompt.files.enqueue(candidate);
    child<QPushButton>("pushButton_Recovery")->click();
    QTRY_VERIFY(copying);
    QVERIFY(!onGuiThread);
    QWaiting* waiting = m_page->findChild<QWaiting*>();
    QVERIFY(waiting);
    QVERIFY(waiting->isVisible());
    QVERIFY(!waiting->isClosable());
    // An event posted now is handled while the copy stands still.
    bool answered = false;
    QTimer::singleShot(0, m_page.data(), [&answered] { answered = true; });
    QTRY_VERIFY(answered);
    QVERIFY(m_prompt.messages().isEmpty());
    QVERIFY(m_exit.codes.isEmpty());
    release.release();
    QTRY_VERIFY_WITH_TIMEOUT(!m_prompt.messages().isEmpty(), 60000);
    QVERIFY2(m_prompt.messages().first().startsWith(QStringLiteral("恢复成功！")), qPrintable(m_prompt.messages().first()));
    QCOMPARE(m_exit.codes, QList<int>{0});
    QVERIFY(!m_page->findChild<QWaiting*>() || !m_page->findChild<QWaiting*>()->isVisible());
}

void tst_SystemSet::damagedBackupRefused_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");  // a pattern; %1: the damaged page's number
    const QString damaged = QStringLiteral("^备份文件已损坏，未恢复：.*/chosen\\.db3\\n数据库报告：");
    // SQLCipher checks each page's HMAC as it reads it: a changed page is
    // one SQLite cannot get, which its check names by number.
    const QString pageNamed = damaged + QStringLiteral("(.*\\n)*Page %1: ");
    QTest::newRow("a page of the settings table") << "SystemSet" << pageNamed;
    QTest::newRow("a page of the audit table") << "AuditLog" << pageNamed;
    // The entry's pages after the changed one are lost with it.
    QTest::newRow("a page of a long audit entry") << "overflow" << damaged + QStringLiteral("(.*\\n)*.*pages missing from overflow list");
    QTest::newRow("32 bytes in the middle of the file") << "middle" << damaged + QStringLiteral("(.*\\n)*.*[Pp]age \\d+");
    QTest::newRow("the file's header")
        << "header"
        << QStringLiteral("^数据库识别失败！\\n本程序的密钥打不开该文件：.*第一页已损坏。\\n"
                          "数据库报告：file is encrypted or is not a database$");
    QTest::newRow("a file cut short") << "cut" << damaged + QStringLiteral("database disk image is malformed$");
    // SQLite opens no byte as an empty database, which then lacks a table.
    QTest::newRow("an empty file") << "empty"
                                   << QStringLiteral("^备份文件.*/chosen\\.db3是空的（0字节），不是数据库，未恢复。$");
    QTest::newRow("a whole backup") << "" << QStringLiteral("^恢复成功！\\n");
}

// A backup whose bytes changed on a stick or a share, or that was cut short,
// is refused with what SQLite found before anything of the working database
// is touched: the working file keeps every byte and stays in use, and no
// copy of the backup is left. The same backup whole is restored.
void tst_SystemSet::damagedBackupRefused()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    const QString chosen = m_dir.filePath(QStringLiteral("chosen.db3"));
    QVERIFY(!makeCandidate(chosen, TestDatabase::key(), QString()).isEmpty());
    int page = 0;
    int pageSize = 0;
    {
        QVERIFY(DatabaseFile::open(chosen, TestDatabase::key(), QStringLiteral("candidate")));
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("candidate"));
        QSqlQuery query(db);
        const auto number = [&query](const QString& statement) {
            return query.exec(statement) && query.next() ? query.value(0).toInt() : -1;
        };
        // A lab's file: runs of samples, and their entries.
        QVERIFY(db.transaction());
        QVERIFY(query.prepare(QStringLiteral("INSERT INTO ParametersData VALUES (?, ?, ?)")));
        for (int i = 0; i < 600; ++i) {
            query.addBindValue(QStringLiteral("run"));
            query.addBindValue(QStringLiteral("2026-01-01 00:%1:%2").arg(i / 60).arg(i % 60));
            query.addBindValue(QString(200, QLatin1Char('0' + i % 10)));
            QVERIFY(query.exec());
        }
        QVERIFY(query.prepare(QStringLiteral("INSERT INTO AuditLog VALUES (?, 'Admin', '登录', ?)")));
        for (int i = 0; i < 100; ++i) {
            query.addBindValue(QStringLiteral("2026-01-01 00:00:%1").arg(i % 60));
            query.addBindValue(QStringLiteral("entry %1").arg(i));
            QVERIFY(query.exec());
        }
        QVERIFY(db.commit());
        pageSize = number(QStringLiteral("PRAGMA page_size"));
        // An entry longer than a page runs on over pages of its own, given
        // out one after another at the file's end.
        const int before = number(QStringLiteral("PRAGMA page_count"));
        QVERIFY(query.prepare(QStringLiteral("INSERT INTO AuditLog VALUES ('2026-01-02 00:00:00', 'Admin', '导出', ?)")));
        query.addBindValue(QString(8 * pageSize, QLatin1Char('x')));
        QVERIFY(query.exec());
        QVERIFY(number(QStringLiteral("PRAGMA page_count")) >= before + 8);
        if (damage == QLatin1String("overflow"))
            page = before + 4;
        else if (damage == QLatin1String("SystemSet") || damage == QLatin1String("AuditLog"))
            page = number(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(damage));
        query.clear();
        db = QSqlDatabase();
        DatabaseFile::close(QStringLiteral("candidate"));
    }
    QVERIFY(pageSize > 0);
    QFile file(chosen);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    QVERIFY(bytes.size() > 40 * pageSize);
    const auto change = [&bytes](qint64 at) {
        for (qint64 i = at; i < at + 32; ++i)
            bytes[int(i)] = char(bytes.at(int(i)) ^ 0x5a);
    };
    if (page > 0)
        change(qint64(page - 1) * pageSize + pageSize / 3);
    else if (damage == QLatin1String("middle"))
        change(bytes.size() / 2);
    else if (damage == QLatin1String("header"))
        change(100);  // past the salt, in the encrypted rest of the first page
    else if (damage == QLatin1String("cut"))
        bytes.truncate(bytes.size() / 2);
    else if (damage == QLatin1String("empty"))
        bytes.clear();
    QVERIFY(file.seek(0) && file.write(bytes) == bytes.size() && file.resize(bytes.size()));
    file.close();

    Tool::modifySystemSet(QStringLiteral("CorporateName"), QStringLiteral("甲公司"));
    openPage();
    const QByteArray workingBefore = contents(DatabaseBackup::workingFile());
    const QStringList entries = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (!damage.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^恢复被拒绝：")));
    RESTORE_FROM(chosen);

    QCOMPARE(m_prompt.messages().size(), 1);
    const QRegularExpression expected(message.contains(QLatin1String("%1")) ? message.arg(page) : message);
    QVERIFY2(expected.match(m_prompt.messages().first()).hasMatch(), qPrintable(m_prompt.messages().first()));
    QStringList left = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.removeAll(QDir().entryList({QStringLiteral("HM-773XB.db3.before-restore-*")}, QDir::Files).value(0));
    QCOMPARE(left, entries);
    const QStringList kept = QDir().entryList({QStringLiteral("HM-773XB.db3.before-restore-*")}, QDir::Files);
    if (damage.isEmpty()) {
        QCOMPARE(m_exit.codes, QList<int>{0});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(contents(kept.first()), workingBefore);
        QCOMPARE(DatabaseFile::checkWhole(DatabaseBackup::workingFile(), TestDatabase::key(),
                                          DatabaseFile::Check::Integrity),
                 DatabaseFile::Soundness::Whole);
        return;
    }
    QVERIFY(m_exit.codes.isEmpty());
    QCOMPARE(kept, QStringList());
    QCOMPARE(contents(DatabaseBackup::workingFile()), workingBefore);
    // Still in use: the page's connection is on the working file and reads it.
    QCOMPARE(QSqlDatabase::database().databaseName(), DatabaseBackup::workingFile());
    QString company;
    QVERIFY(Tool::getSystemSet(QStringLiteral("CorporateName"), company));
    QCOMPARE(company, QStringLiteral("甲公司"));
    QCOMPARE(TestDatabase::auditLines(), QStringList{"系统设置|进入系统设置界面"});
}

void tst_SystemSet::restoreBesideLeftovers_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("message");  // a pattern
    // Someone writes into it once the program reads: a restore that waited
    // for that would have waited for as long as nobody did.
    QTest::newRow("the chosen name is a FIFO")
        << "fifo" << QStringLiteral("^恢复失败！\\n备份文件.*/chosen\\.db3无法读取：它不是普通文件$");
    // What a restore ended while it wrote its entry into its copy leaves.
    QTest::newRow("an earlier restore's copy and journal") << "journal" << QStringLiteral("^恢复成功！\\n");
}

// What stands where a restore reads or works is no part of the backup: a
// name that is no file is refused at once, and what an earlier restore left
// under its own names neither refuses the next one nor goes into its copy,
// and goes.
void tst_SystemSet::restoreBesideLeftovers()
{
    QFETCH(QString, fixture);
    QFETCH(QString, message);
    const QString chosen = m_dir.filePath(QStringLiteral("chosen.db3"));
    const QByteArray chosenName = QFile::encodeName(chosen);
    const QString copy = marked(DatabaseBackup::workingFile(), "Ab12Cd");
    const QString journal = copy + QStringLiteral("-journal");
    std::thread writer;
    QFile::remove(chosen);
    if (fixture == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(chosenName.constData(), 0600), 0);
        writer = std::thread([chosenName] {
            // The program may close its end before the write: that write
            // fails, and its signal must not end the test.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            const int fd = ::open(chosenName.constData(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) {
                const ssize_t put = ::write(fd, "not a database", 14);
                Q_UNUSED(put);
                ::close(fd);
            }
        });
    } else {
        QVERIFY(!makeCandidate(chosen, TestDatabase::key(), QString()).isEmpty());
        QVERIFY(QFile::copy(chosen, copy));
        // A page's worth of a journal of another file, as the killed
        // restore's transaction had begun it.
        QFile left(journal);
        QVERIFY(left.open(QIODevice::WriteOnly));
        QVERIFY(left.write(QByteArray("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8) + QByteArray(1016, '\x7f')) == 1024);
        left.close();
    }
    Tool::modifySystemSet(QStringLiteral("CorporateName"), QStringLiteral("甲公司"));
    openPage();
    const QByteArray workingBefore = contents(DatabaseBackup::workingFile());
    if (fixture == QLatin1String("fifo"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^恢复被拒绝：")));
    RESTORE_FROM(chosen);
    if (writer.joinable()) {
        // Lets the writer's open return when the program never read.
        const int reader = ::open(chosenName.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer.join();
        if (reader >= 0)
            ::close(reader);
    }

    QCOMPARE(m_prompt.messages().size(), 1);
    QVERIFY2(QRegularExpression(message).match(m_prompt.messages().first()).hasMatch(),
             qPrintable(m_prompt.messages().first()));
    QVERIFY(!QFile::exists(copy));
    QVERIFY(!QFile::exists(journal));
    const QStringList kept = QDir().entryList({QStringLiteral("HM-773XB.db3.before-restore-*")}, QDir::Files);
    if (fixture == QLatin1String("fifo")) {
        QVERIFY(m_exit.codes.isEmpty());
        QCOMPARE(kept, QStringList());
        QCOMPARE(contents(DatabaseBackup::workingFile()), workingBefore);
        QString company;
        QVERIFY(Tool::getSystemSet(QStringLiteral("CorporateName"), company));
        QCOMPARE(company, QStringLiteral("甲公司"));
        QVERIFY(QFile::remove(chosen));
        return;
    }
    QCOMPARE(m_exit.codes, QList<int>{0});
    QCOMPARE(kept.size(), 1);
    QCOMPARE(DatabaseFile::checkWhole(DatabaseBackup::workingFile(), TestDatabase::key(),
                                      DatabaseFile::Check::Integrity),
             DatabaseFile::Soundness::Whole);
}

void tst_SystemSet::restoreStoppedBetweenSteps_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("company");  // what the working file holds afterwards
    QTest::addColumn<bool>("hardLinks");
    for (const bool links : {true, false}) {
        const char* fs = links ? "" : ", no hard links";
        QTest::addRow("stopped once the old file is kept%s", fs) << int(DatabaseBackup::Step::OldKept) << "甲公司"
                                                                  << links;
        QTest::addRow("stopped once the restored file is in%s", fs) << int(DatabaseBackup::Step::Replaced)
                                                                     << "乙公司" << links;
    }
}

// A restore whose process ends between its steps leaves a working file, the
// old database or the restored one: with none, the next start would make a
// new empty database beside the lab's data. The process is a child stopped
// by _exit at the step.
void tst_SystemSet::restoreStoppedBetweenSteps()
{
    QFETCH(int, step);
    QFETCH(QString, company);
    QFETCH(bool, hardLinks);
    const QString candidate = companyBackup();
    QVERIFY(!candidate.isEmpty());
    const QString working = DatabaseBackup::workingFile();
    restoreStoppedAt(candidate, DatabaseBackup::Step(step), hardLinks);
    if (QTest::currentTestFailed())
        return;

    QVERIFY(QFileInfo(working).isFile());
    QVERIFY(DatabaseFile::open(working, TestDatabase::key()));
    QString stored;
    QVERIFY(Tool::getSystemSet(QStringLiteral("CorporateName"), stored));
    QCOMPARE(stored, company);
    // The old database is kept under its dated name either way.
    const QStringList kept = QDir().entryList({QStringLiteral("HM-773XB.db3.before-restore-*")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    DatabaseFile::close();
    QVERIFY(DatabaseFile::open(kept.first(), TestDatabase::key()));
    QVERIFY(Tool::getSystemSet(QStringLiteral("CorporateName"), stored));
    QCOMPARE(stored, QStringLiteral("甲公司"));
    DatabaseFile::close();
    QVERIFY(DatabaseFile::open(working, TestDatabase::key()));
}

void tst_SystemSet::restoreBesideAStrayJournal_data()
{
    QTest::addColumn<int>("step");          // the pause of the restore where it comes
    QTest::addColumn<bool>("writeAheadLog"); // a WAL file, or a journal of a write that did not end
    QTest::addColumn<bool>("copied");       // copied in from another file, or left by a program writing there
    QTest::addColumn<bool>("refused");      // otherwise the writer was kept out and the restore is done
    const struct
    {
        const char* name;
        DatabaseBackup::Step step;
        bool locked;
    } pauses[] = {
        {"while the backup is copied", DatabaseBackup::Step::FirstBlockCopied, false},
        {"once the program's connection is closed", DatabaseBackup::Step::Swapping, false},
        {"once the database is locked", DatabaseBackup::Step::Locked, true},
        {"once the old database is kept", DatabaseBackup::Step::OldKept, true},
    };
    for (const bool wal : {false, true}) {
        const char* what = wal ? "a WAL" : "a hot journal";
        // A program's write needs the database's lock: under the restore's
        // it is refused and leaves nothing.
        for (const auto& pause : pauses)
            QTest::addRow("%s written %s", what, pause.name) << int(pause.step) << wal << false << !pause.locked;
        // A plain copy needs no lock.
        for (const auto& pause : pauses)
            if (pause.locked)
                QTest::addRow("%s copied in %s", what, pause.name) << int(pause.step) << wal << true << true;
    }
}

// SQLite plays a journal of a write that did not end back into whatever file
// next takes the database's name, and reads a WAL file there as that file's
// pages: put beside one, the restored file is ruined, and the old database,
// kept apart from it, is no longer whole. Such a file refuses the restore,
// naming it and what to do, and leaves the database as it was under its name
// (nothing kept, nothing renamed), whole and in use again, with what the
// other program wrote.
void tst_SystemSet::restoreBesideAStrayJournal()
{
    QFETCH(int, step);
    QFETCH(bool, writeAheadLog);
    QFETCH(bool, copied);
    QFETCH(bool, refused);
    const QString candidate = companyBackup();
    QVERIFY(!candidate.isEmpty());
    const QString working = DatabaseBackup::workingFile();
    const QString suffix = writeAheadLog ? QStringLiteral("-wal") : QStringLiteral("-journal");
    const QString scratch = m_dir.filePath(QStringLiteral("scratch.db3"));
    bool reached = false;
    bool written = false;
    DatabaseBackup::setStepHook([&](DatabaseBackup::Step now) {
        if (reached || now != DatabaseBackup::Step(step))
            return;
        reached = true;
        if (!copied) {
            written = strayWrite(working, writeAheadLog);
            return;
        }
        // The same database's journal or WAL, made on a copy of it.
        QFile::remove(scratch);
        written = QFile::copy(working, scratch) && strayWrite(scratch, writeAheadLog)
            && QFile::copy(scratch + suffix, working + suffix);
    });
    const auto unhook = qScopeGuard([] { DatabaseBackup::setStepHook({}); });
    openPage();
    const QStringList entriesBefore = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(working).constData(), &before), 0);
    if (refused)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^恢复被拒绝：")));
    RESTORE_FROM(candidate);
    QVERIFY(reached);
    QCOMPARE(written, refused);
    QCOMPARE(m_prompt.messages().size(), 1);
    const QString stray = QFileInfo(working).absoluteFilePath() + suffix;
    const QString named = writeAheadLog ? QStringLiteral("恢复失败！\n数据库文件HM-773XB.db3旁有预写日志%1：").arg(stray)
                                        : QStringLiteral("恢复失败！\n数据库文件HM-773XB.db3旁有一次没有完成的写入留下的日志%1：").arg(stray);
    const QString kept = QDir().entryList({QStringLiteral("HM-773XB.db3.before-restore-*")}, QDir::Files).value(0);
    QString company;
    if (refused) {
        QVERIFY2(m_prompt.messages().first().startsWith(named), qPrintable(m_prompt.messages().first()));
        QVERIFY(m_prompt.messages().first().contains(QStringLiteral("恢复未进行：数据库保持原样，没有文件被改名。")));
        QVERIFY(m_exit.codes.isEmpty());
        QVERIFY(kept.isEmpty());
        // The same file under its name, opened again by the program.
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(working).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QStringList entriesAfter = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        entriesAfter.removeAll(working + QStringLiteral("-wal"));
        entriesAfter.removeAll(working + QStringLiteral("-shm"));
        QCOMPARE(entriesAfter, entriesBefore);
        QVERIFY(QSqlDatabase::database().isOpen());
    } else {
        QCOMPARE(m_prompt.messages().first(), QStringLiteral("恢复成功！\n恢复前的数据库已保存为：") + kept);
        QCOMPARE(m_exit.codes, QList<int>{0});
        QVERIFY(!QFileInfo::exists(working + suffix));
        QVERIFY(DatabaseFile::open(working, TestDatabase::key()));
    }
    // Whole, and holding what was committed to it: the journal's write
    // rolled back, the WAL's company read in.
    QSqlQuery check(QSqlDatabase::database());
    QVERIFY(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
    QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
    check.finish();
    QVERIFY(Tool::getSystemSet(QStringLiteral("CorporateName"), company));
    QCOMPARE(company, !refused ? QStringLiteral("乙公司") : writeAheadLog ? QStringLiteral("丙公司") : QStringLiteral("甲公司"));
    if (!refused) {
        // The kept database is whole too, with nothing beside it.
        DatabaseFile::close();
        QVERIFY(DatabaseFile::checkWhole(kept, TestDatabase::key(), DatabaseFile::Check::Integrity)
                == DatabaseFile::Soundness::Whole);
        QVERIFY(DatabaseFile::open(working, TestDatabase::key()));
    }
}

// A program that reads the database while it is replaced could write to
// the old one next and leave its journal beside the restored file: the
// restore waits for no one and is refused, naming what to do.
void tst_SystemSet::restoreWhileAnotherReads()
{
    const QString candidate = companyBackup();
    QVERIFY(!candidate.isEmpty());
    const QString working = DatabaseBackup::workingFile();
    const QByteArray key = TestDatabase::key().toUtf8();
    sqlite3* reader = nullptr;
    bool reading = false;
    // Its read lock is a lock of SQLite's, as another process's would be.
    DatabaseBackup::setStepHook([&](DatabaseBackup::Step now) {
        if (now == DatabaseBackup::Step::Swapping && !reader)
            reading = sqlite3_open_v2(QFile::encodeName(working).constData(), &reader, SQLITE_OPEN_READONLY, nullptr)
                    == SQLITE_OK
                && sqlite3_key(reader, key.constData(), key.size()) == SQLITE_OK
                && sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM SystemSet;", nullptr, nullptr, nullptr) == SQLITE_OK;
    });
    const auto unhook = qScopeGuard([&] {
        DatabaseBackup::setStepHook({});
        sqlite3_close_v2(reader);
    });
    openPage();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^恢复被拒绝：")));
    RESTORE_FROM(candidate);
    QVERIFY(reading);
    QCOMPARE(m_prompt.messages(),
             QStringList{QStringLiteral("恢复失败！\n另一个程序正在使用数据库文件HM-773XB.db3（%1），恢复期间无法锁住它："
                                        "那个程序的写入可能在恢复的数据库旁留下日志。恢复未进行：数据库保持原样，没有文件被改名。"
                                        "请关闭所有打开该数据库的程序（例如sqlcipher）后再恢复。")
                             .arg(QString::fromLocal8Bit(std::strerror(EAGAIN)))});
    QVERIFY(QDir().entryList({QStringLiteral("HM-773XB.db3.before-restore-*")}, QDir::Files).isEmpty());
    QString company;
    QVERIFY(Tool::getSystemSet(QStringLiteral("CorporateName"), company));
    QCOMPARE(company, QStringLiteral("甲公司"));
}

// Where the database lies is asked once, when the restore begins: the name
// turned elsewhere while the backup is checked and back before the swap
// leaves the old database kept beside itself, never under the other
// folder's name, and the other file untouched.
void tst_SystemSet::restoreKeepsTheOldDatabaseBesideIt()
{
    const QString candidate = companyBackup();
    QVERIFY(!candidate.isEmpty());
    const QString working = DatabaseBackup::workingFile();
    QTemporaryDir ours;
    QTemporaryDir theirs;
    const QString running = QFileInfo(ours.path()).canonicalFilePath() + QStringLiteral("/lab.db3");
    const QString other = QFileInfo(theirs.path()).canonicalFilePath() + QStringLiteral("/lab.db3");
    DatabaseFile::close();
    QVERIFY(QFile::copy(working, running) && QFile::copy(working, other));
    QVERIFY(QFile::remove(working));
    QVERIFY(QFile::link(running, working));
    QVERIFY(DatabaseFile::open(working, TestDatabase::key()));
    const auto pointTo = [&](const QString& file) { return QFile::remove(working) && QFile::link(file, working); };
    int turns = 0;
    DatabaseBackup::setStepHook([&](DatabaseBackup::Step step) {
        if (step == DatabaseBackup::Step::FirstBlockCopied && turns == 0)
            turns += pointTo(other) ? 1 : 0;
        else if (step == DatabaseBackup::Step::Swapping && turns == 1)
            turns += pointTo(running) ? 1 : 0;
    });
    const auto unhook = qScopeGuard([] { DatabaseBackup::setStepHook({}); });
    const QByteArray otherBefore = contents(other);
    openPage();
    RESTORE_FROM(candidate);
    QCOMPARE(turns, 2);
    const QStringList kept = QDir(ours.path()).entryList({QStringLiteral("lab.db3.before-restore-*")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(m_prompt.messages(),
             QStringList{QStringLiteral("恢复成功！\n恢复前的数据库已保存为：") + running + QStringLiteral(".before-restore-")
                         + kept.first().section(QLatin1Char('-'), -1)});
    QCOMPARE(QDir(theirs.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("lab.db3")});
    QCOMPARE(contents(other), otherBefore);
    QString company;
    QVERIFY(DatabaseFile::open(QDir(ours.path()).filePath(kept.first()), TestDatabase::key()));
    QVERIFY(Tool::getSystemSet(QStringLiteral("CorporateName"), company));
    QCOMPARE(company, QStringLiteral("甲公司"));
    DatabaseFile::close();
    QVERIFY(DatabaseFile::open(working, TestDatabase::key()));
    QVERIFY(Tool::getSystemSet(QStringLiteral("CorporateName"), company));
    QCOMPARE(company, QStringLiteral("乙公司"));
    DatabaseFile::close();
}

void tst_SystemSet::noDatabaseRefusedBeforeItIsCopied_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("random bytes") << "random";
    QTest::newRow("a plain SQLite database") << "plain";
    QTest::newRow("a database of another key") << "key";
}

// A file that is no database of this key is known by its first page: it is
// refused before a byte more of it is copied (a 2 GB file took 31 s), as the
// whole check would refuse it, and nothing is left of it.
void tst_SystemSet::noDatabaseRefusedBeforeItIsCopied()
{
    QFETCH(QString, kind);
    const QString chosen = m_dir.filePath(QStringLiteral("chosen.db3"));
    QFile::remove(chosen);
    if (kind == QLatin1String("random")) {
        QByteArray bytes(1 << 20, Qt::Uninitialized);
        for (char& byte : bytes)
            byte = char(QRandomGenerator::global()->bounded(256));
        QVERIFY(writeFile(chosen, bytes));
    } else if (kind == QLatin1String("plain")) {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(chosen).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr),
                 SQLITE_OK);
        const int rc = sqlite3_exec(db, "CREATE TABLE SystemSet (Name TEXT, Data TEXT); INSERT INTO SystemSet "
                                        "VALUES ('AppName', 'HM-773XB');", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QCOMPARE(rc, SQLITE_OK);
        QVERIFY(contents(chosen).startsWith(QByteArray("SQLite format 3\0", 16)));
    } else {
        QVERIFY(!makeCandidate(chosen, QStringLiteral("0000111122223333"), QString()).isEmpty());
    }
    bool copied = false;
    DatabaseBackup::setStepHook([&copied](DatabaseBackup::Step step) {
        copied = copied || step == DatabaseBackup::Step::FirstBlockCopied;
    });
    const auto unhook = qScopeGuard([] { DatabaseBackup::setStepHook({}); });
    const QStringList entriesBefore = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    openPage();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^恢复被拒绝：")));
    RESTORE_FROM(chosen);
    QCOMPARE(m_prompt.messages(),
             QStringList{QStringLiteral("数据库识别失败！\n本程序的密钥打不开该文件：它是用另一个密钥加密的，或者不是数据库，"
                                        "或者它的第一页已损坏。\n数据库报告：file is encrypted or is not a database")});
    QVERIFY(!copied);
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), entriesBefore);
    QCOMPARE(TestDatabase::auditLines(), QStringList{"系统设置|进入系统设置界面"});
}

void tst_SystemSet::leftoverOfAStoppedCopy_data()
{
    QTest::addColumn<QString>("leftover");
    QTest::addColumn<bool>("removed");
    QTest::newRow("ours, from a restore stopped during the copy") << "stopped" << true;
    QTest::newRow("a link under the restore's mark") << "link" << false;
    QTest::newRow("another user's file under the restore's mark") << "other" << false;
    QTest::newRow("the user's file named as a copy once was") << "unmarked" << false;
}

// Without hard links a restore copies the old database under a marked
// temporary name first; one stopped there leaves that partial copy. The next
// restore removes it when it is a file of ours, never what a link under that
// name points to, another's file or a name without the mark, and restores
// all the same.
void tst_SystemSet::leftoverOfAStoppedCopy()
{
    QFETCH(QString, leftover);
    QFETCH(bool, removed);
    const QString candidate = companyBackup();
    QVERIFY(!candidate.isEmpty());
    const QString working = DatabaseBackup::workingFile();
    const QString part = marked(QStringLiteral("HM-773XB.db3.before-restore-20260102030405"), "x1Y2z3");
    const QString precious = m_dir.filePath(QStringLiteral("precious"));
    QVERIFY(writeFile(precious, "the lab's data"));
    const QStringList entries = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList lefts;
    if (leftover == QLatin1String("stopped")) {
        restoreStoppedAt(candidate, DatabaseBackup::Step::CopyFlushed, false);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(DatabaseFile::open(working, TestDatabase::key()));
        QStringList made = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : entries)
            made.removeAll(name);
        // The stopped restore's copies under its mark: the backup taken in
        // and the old database's partial copy.
        QCOMPARE(made.size(), 2);
        for (const QString& name : made)
            QVERIFY2(name.contains(QLatin1String(RestoreTakeIn::TemporaryMark)), qPrintable(name));
        QVERIFY(made.first().startsWith(QStringLiteral(".HM-773XB.db3.before-restore-"))
                || made.last().startsWith(QStringLiteral(".HM-773XB.db3.before-restore-")));
        lefts = made;
    } else if (leftover == QLatin1String("link")) {
        QVERIFY(QFile::link(precious, part));
        lefts << part;
    } else if (leftover == QLatin1String("other")) {
        if (::geteuid() != 0)
            QSKIP("giving a file to another user takes the superuser");
        QVERIFY(writeFile(part, "another's copy"));
        QVERIFY(::chown(QFile::encodeName(part).constData(), 65534, 65534) == 0);
        lefts << part;
    } else {
        lefts << QStringLiteral("HM-773XB.db3.before-restore-20260102030405.part");
        QVERIFY(writeFile(lefts.first(), "the user's copy"));
    }
    QList<QByteArray> leftBytes;
    for (const QString& name : lefts)
        leftBytes << (QFileInfo(name).isSymLink() ? QByteArray() : contents(name));

    openPage();
    RESTORE_FROM(candidate);
    QCOMPARE(m_exit.codes, QList<int>{0});
    for (int i = 0; i < lefts.size(); ++i) {
        const QFileInfo name(lefts.at(i));
        QCOMPARE(name.exists() || name.isSymLink(), !removed);
        if (!removed && !name.isSymLink())
            QCOMPARE(contents(lefts.at(i)), leftBytes.at(i));
    }
    QCOMPARE(contents(precious), QByteArray("the lab's data"));
    QVERIFY(DatabaseFile::open(working, TestDatabase::key()));
    QString company;
    QVERIFY(Tool::getSystemSet(QStringLiteral("CorporateName"), company));
    QCOMPARE(company, QStringLiteral("乙公司"));
    for (const QString& name : lefts)
        QFile::remove(name);
}

QString tst_SystemSet::companyBackup()
{
    const QString candidate =
        makeCandidate(m_dir.filePath(QStringLiteral("chosen.db3")), TestDatabase::key(),
                      QStringLiteral("update SystemSet set Data = '乙公司' where Name = 'CorporateName'"));
    if (candidate.isEmpty() || !Tool::modifySystemSet(QStringLiteral("CorporateName"), QStringLiteral("甲公司")))
        return QString();
    return candidate;
}

void tst_SystemSet::restoreStoppedAt(const QString& candidate, DatabaseBackup::Step step, bool hardLinks)
{
    const QString working = DatabaseBackup::workingFile();
    DatabaseFile::close();
    const pid_t restoring = fork();
    QVERIFY(restoring >= 0);
    if (restoring == 0) {
        DatabaseFile::open(working, TestDatabase::key());
        if (!hardLinks)
            RestoreSwap::setLinkStep(&refuseLink);
        DatabaseBackup::setStepHook([step](DatabaseBackup::Step reached) {
            if (reached == step)
                _exit(7);
        });
        restoreInChild(candidate);
    }
    int status = 0;
    QCOMPARE(waitpid(restoring, &status, 0), restoring);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 7);
}

// In a forked child: chooses the backup and lets the restore run until a
// step hook ends the child; a restore that ends without reaching it ends
// the child with 1.
void tst_SystemSet::restoreInChild(const QString& candidate)
{
    openPage();
    m_prompt.files.enqueue(candidate);
    child<QPushButton>("pushButton_Recovery")->click();
    while (m_prompt.messages().isEmpty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    _exit(1);
}

void tst_SystemSet::refusedEntryStoresNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("settings") << "set";
    QTest::newRow("automatic backup") << "auto";
    QTest::newRow("backup folder") << "folder";
}

// A setting and the audit entry that records it commit together: when the
// entry cannot be written, the setting is not stored either.
void tst_SystemSet::refusedEntryStoresNothing()
{
    QFETCH(QString, action);
    m_context.BackupPath = m_dir.path();
    m_context.BackupCycle = 3;
    openPage();
    {
        QSqlQuery query(QSqlDatabase::database());
        QVERIFY(query.exec(QStringLiteral("CREATE TRIGGER refuse_audit BEFORE INSERT ON AuditLog "
                                          "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    }
    QTemporaryDir other;
    QString key;
    QString before;
    if (action == QLatin1String("set")) {
        key = QStringLiteral("LockScreenTime");
        child<QLineEdit>("lineEdit_LockScreenTime")->setText(QStringLiteral("15"));
        QVERIFY(Tool::getSystemSet(key, before));
        child<QPushButton>("pushButton_Set")->click();
        QCOMPARE(m_context.LockScreenTime, 10);
    } else if (action == QLatin1String("auto")) {
        key = QStringLiteral("AutoBackup");
        QVERIFY(Tool::getSystemSet(key, before));
        QTest::mouseClick(child<QCheckBox>("checkBox_AutoBackup"), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!child<QCheckBox>("checkBox_AutoBackup")->isChecked());
        QVERIFY(!m_context.AutoBackup);
    } else {
        key = QStringLiteral("BackupPath");
        QVERIFY(Tool::getSystemSet(key, before));
        m_prompt.files.enqueue(other.path());
        child<QPushButton>("pushButton_Select1")->click();
        QCOMPARE(m_context.BackupPath, m_dir.path());
    }
    QCOMPARE(m_prompt.messages(), QStringList{"设置失败！\n数据库报告：disk full"});
    QString after;
    QVERIFY(Tool::getSystemSet(key, after));
    QCOMPARE(after, before);
    QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("DROP TRIGGER refuse_audit"));
}

QTEST_MAIN(tst_SystemSet)
#include "tst_SystemSet.moc"
