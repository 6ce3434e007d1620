// Every change of the database made from the login, the user pages, the
// settings page and the start goes with its audit entry, or is refused with
// the database's reason and leaves nothing behind: tried where the entry
// cannot be stored (the audit table's last page full, under a file-size limit
// at the database's size or on a full disk), then again once there is room.
#include "DatabaseFile.h"
#include "DatabaseKey.h"
#include "Fakes.h"
#include "Login.h"
#include "NoRoomForEntry.h"
#include "ScriptedPrompt.h"
#include "SmallDisk.h"
#include "StartUp.h"
#include "SystemContext.h"
#include "SystemSet.h"
#include "TestDatabase.h"
#include "UserAdd.h"
#include "UserModify.h"
#include "UserQuery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include <sys/resource.h>

namespace {

const QString kFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kAdmin = QStringLiteral("Admin");
const QString kUser = QStringLiteral("李四");
const QString kLocked = QStringLiteral("王五");

// Entries of no change that a page writes when it opens; a short one may
// still fit where the change's own entry does not.
const QStringList kPageOpened{QStringLiteral("系统设置|进入系统设置界面"), QStringLiteral("用户管理|查看用户信息")};

// Every row of every table, so that "nothing of it is left" covers the rows
// a change would touch beside its own (a count, a signature, a setting);
// without the entries of pages opened.
QStringList snapshot()
{
    QStringList rows;
    QSqlQuery tables;
    if (!tables.exec(QStringLiteral("select name from sqlite_master where type = 'table' order by name")))
        return {QStringLiteral("unreadable")};
    while (tables.next()) {
        const QString table = tables.value(0).toString();
        QSqlQuery query;
        if (!query.exec(QStringLiteral("select * from \"%1\"").arg(table)))
            return {QStringLiteral("unreadable ") + table};
        while (query.next()) {
            QStringList values{table};
            for (int i = 0; i < query.record().count(); ++i)
                values << query.value(i).toString();
            if (table == QStringLiteral("AuditLog") && kPageOpened.contains(values.mid(3).join(QLatin1Char('|'))))
                continue;
            rows << values.join(QLatin1Char('|'));
        }
    }
    return rows;
}

template <typename T>
T* child(QWidget& widget, const char* name)
{
    return widget.findChild<T*>(QLatin1String(name));
}

// One kind of change as a user makes it, the entry it stores, and whether
// its effect is in the database.
struct Change
{
    QStringList entry;  // operator, type, content
    QString countOf;    // the account whose count an attempt stores first
    std::function<void(ScriptedPrompt&, SystemContext&, const QString& folder)> make;
    std::function<bool()> stored;
};

QMap<QString, Change> changes()
{
    QMap<QString, Change> all;
    all[QStringLiteral("password reset by the security answer")] = {
        {kUser, QStringLiteral("用户管理"), QStringLiteral("修改用户密码")}, kUser,
        [](ScriptedPrompt& prompt, SystemContext&, const QString&) {
            SystemContext nobody;  // nobody is logged in yet
            Login login;
            login.SetSystemContext(&nobody);
            prompt.texts << QStringLiteral("蓝色") << QStringLiteral("new1") << QStringLiteral("new1");
            child<QComboBox>(login, "comboBox_UserName")->setCurrentText(kUser);
            child<QPushButton>(login, "btn_Forget")->click();
        },
        [] { return Tool::verifyPassword(QStringLiteral("new1"), TestDatabase::stored(kUser).Password); }};
    all[QStringLiteral("user added")] = {
        {kAdmin, QStringLiteral("用户管理"), QStringLiteral("添加用户：新用户")}, kAdmin,
        [](ScriptedPrompt&, SystemContext& context, const QString&) {
            UserAdd page;
            page.SetSystemContext(&context);
            child<QComboBox>(page, "comboBox_Rights")->setCurrentText(QStringLiteral("操作员"));
            child<QLineEdit>(page, "lineEdit_Name")->setText(QStringLiteral("新用户"));
            child<QLineEdit>(page, "lineEdit_Password")->setText(QStringLiteral("pw1"));
            child<QLineEdit>(page, "lineEdit_Answer")->setText(QStringLiteral("a"));
            child<QLineEdit>(page, "lineEdit_PasswordTime")->setText(QStringLiteral("30"));
            child<QLineEdit>(page, "lineEdit_ExpirationDate")
                ->setText(QDateTime::currentDateTime().addYears(1).toString(kFormat));
            child<QPushButton>(page, "pushButton_Save")->click();
        },
        [] { return !TestDatabase::stored(QStringLiteral("新用户")).Name.isEmpty(); }};
    all[QStringLiteral("user's password changed")] = {
        {kAdmin, QStringLiteral("用户管理"), QStringLiteral("修改用户密码")}, kAdmin,
        [](ScriptedPrompt&, SystemContext& context, const QString&) {
            UserModify dialog;
            dialog.SetSystemContext(&context, TestDatabase::stored(kUser));
            child<QLineEdit>(dialog, "lineEdit_Password")->setText(QStringLiteral("changed1"));
            child<QPushButton>(dialog, "pushButton_Save")->click();
        },
        [] { return Tool::verifyPassword(QStringLiteral("changed1"), TestDatabase::stored(kUser).Password); }};
    all[QStringLiteral("user unlocked")] = {
        {kAdmin, QStringLiteral("用户管理"), QStringLiteral("修改用户状态为：正常")}, kAdmin,
        [](ScriptedPrompt&, SystemContext& context, const QString&) {
            UserModify dialog;
            dialog.SetSystemContext(&context, TestDatabase::stored(kLocked));
            child<QComboBox>(dialog, "comboBox_State")->setCurrentText(QStringLiteral("正常"));
            child<QPushButton>(dialog, "pushButton_Save")->click();
        },
        [] { return TestDatabase::stored(kLocked).State == QStringLiteral("正常"); }};
    all[QStringLiteral("user deleted")] = {
        {kAdmin, QStringLiteral("用户管理"), QStringLiteral("删除用户：") + kUser}, kAdmin,
        [](ScriptedPrompt& prompt, SystemContext& context, const QString&) {
            UserQuery page;
            page.SetSystemContext(&context);
            const auto* table = child<QTableWidget>(page, "tableWidget_List");
            for (int row = 0; row < table->rowCount(); ++row)
                if (table->item(row, 1)->text() == kUser)
                    table->cellWidget(row, 0)->findChild<QCheckBox*>()->setChecked(true);
            prompt.answers << QMessageBox::Yes;
            page.DeleteSelected();
        },
        [] { return TestDatabase::stored(kUser).Name.isEmpty(); }};
    all[QStringLiteral("settings saved")] = {
        {kAdmin, QStringLiteral("系统设置"), QStringLiteral("修改公司名称为：乙公司")}, kAdmin,
        [](ScriptedPrompt&, SystemContext& context, const QString&) {
            SystemSet page;
            page.SetSystemContext(&context);
            child<QLineEdit>(page, "lineEdit_CompanyName")->setText(QStringLiteral("乙公司"));
            child<QPushButton>(page, "pushButton_Set")->click();
        },
        [] {
            QString company;
            return Tool::getSystemSet(QStringLiteral("CorporateName"), company) && company == QStringLiteral("乙公司");
        }};
    all[QStringLiteral("automatic backup switched on")] = {
        {kAdmin, QStringLiteral("系统设置"), QStringLiteral("自动数据备份开")}, kAdmin,
        [](ScriptedPrompt&, SystemContext& context, const QString& folder) {
            context.BackupPath = folder;
            SystemSet page;
            page.SetSystemContext(&context);
            child<QCheckBox>(page, "checkBox_AutoBackup")->click();
        },
        [] {
            bool on = false;
            return Tool::getSystemSetBool(QStringLiteral("AutoBackup"), on) && on;
        }};
    all[QStringLiteral("backup folder chosen")] = {
        {kAdmin, QStringLiteral("系统设置"), QStringLiteral("修改备份路径：") + QDir::currentPath()}, kAdmin,
        [](ScriptedPrompt& prompt, SystemContext& context, const QString& folder) {
            SystemSet page;
            page.SetSystemContext(&context);
            prompt.files << folder;
            child<QPushButton>(page, "pushButton_Select1")->click();
        },
        [] {
            QString path;
            return Tool::getSystemSet(QStringLiteral("BackupPath"), path) && path == QDir::currentPath();
        }};
    return all;
}

QString systemReason(int error)
{
    return QRegularExpression::escape(QString::fromLocal8Bit(std::strerror(error)));
}

// What the database says for each way of having no room.
QString reasonOf(const QString& kind)
{
    return kind == QStringLiteral("size limit") ? systemReason(EFBIG) : "disk is full|" + systemReason(ENOSPC);
}

}

class tst_AuditedChanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void changeWithoutRoomForItsEntry_data();
    void changeWithoutRoomForItsEntry();
    void recoveryWithoutRoomForItsEntry_data();
    void recoveryWithoutRoomForItsEntry();
    void firstAccountWithoutRoomForItsEntry_data();
    void firstAccountWithoutRoomForItsEntry();

    void cleanup();

private:
    // A start in the folder, the key and the administrator's password
    // passed in the environment as a scripted install does.
    static std::unique_ptr<StartUp> start(const QString& folder, const QByteArray& password);

    ScriptedPrompt m_prompt;
    FakeExitHook m_exit;
    SystemContext m_context;
};

void tst_AuditedChanges::initTestCase()
{
    FileSizeSignal::ignore();  // as the program's main does
}

void tst_AuditedChanges::cleanup()
{
    qunsetenv(StartUp::AdminPasswordVariable);
    qunsetenv("HMQR5800_DB_KEY");
    DatabaseKey::forget();
}

// An administrator, a user with a security answer and a locked one; the
// settings rows the start creates.
void tst_AuditedChanges::init()
{
    QVERIFY(TestDatabase::resetFrom(QStringLiteral("audited"), [] {
        TestDatabase::add(TestDatabase::user(kAdmin, QStringLiteral("adminpw")));
        TestDatabase::add(TestDatabase::user(kUser, QStringLiteral("old1"), QStringLiteral("操作员")));
        Tool::Struct_UesrManagement locked = TestDatabase::user(kLocked, QStringLiteral("old2"), QStringLiteral("操作员"));
        locked.State = QStringLiteral("锁定");
        TestDatabase::add(locked);
        QString text;
        for (const char* key : {"BackupTime", "BackupPath", "BackupCycle", "DataAccuracy", "LockScreenTime",
                                "SystemLanguage", "CorporateName"})
            Tool::getSystemSet(QLatin1String(key), text);
        bool flag = false;
        for (const char* key : {"AutoBackup", "UserVerification"})
            Tool::getSystemSetBool(QLatin1String(key), flag);
    }));
    m_prompt.clear();
    m_exit.codes.clear();
    m_context = SystemContext();
    m_context.CurrentUser = TestDatabase::stored(kAdmin);
    m_context.LockScreenTime = 10;
    m_context.BackupCycle = 7;
    m_context.SystemLanguage = QStringLiteral("中文");
    m_context.CorporateName = QStringLiteral("甲公司");
}

void tst_AuditedChanges::changeWithoutRoomForItsEntry_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("kind");
    for (const QString& change : changes().keys())
        for (const QString& kind : NoRoomForEntry::kinds())
            QTest::addRow("%s, %s", qPrintable(change), qPrintable(kind)) << change << kind;
}

// Refused with the database's reason and nothing of it stored, rows and
// audit alike; made again once there is room, the change is stored with
// its entry.
void tst_AuditedChanges::changeWithoutRoomForItsEntry()
{
    QFETCH(QString, change);
    QFETCH(QString, kind);
    const Change c = changes().value(change);
    const QString folder = QDir::currentPath();
    NoRoomForEntry disk(kind, c.entry, NoRoomForEntry::countChange(c.countOf));
    if (!disk.unavailable().isEmpty())
        QSKIP(qPrintable(disk.unavailable()));
    QVERIFY(disk.ready());
    const QStringList before = snapshot();
    const QString line = c.entry.value(1) + QLatin1Char('|') + c.entry.value(2);

    c.make(m_prompt, m_context, folder);
    const QStringList refused = m_prompt.messages();
    QVERIFY2(!refused.isEmpty(), "refused without a word");
    const QString told = refused.last();
    QVERIFY2(told.contains(QStringLiteral("数据库报告：")) && told.contains(QRegularExpression(reasonOf(kind))),
             qPrintable(told));
    QCOMPARE(snapshot(), before);
    QVERIFY(!c.stored());

    QVERIFY(disk.makeRoom());
    m_prompt.clear();
    c.make(m_prompt, m_context, folder);
    for (const QString& message : m_prompt.messages())
        QVERIFY2(!message.contains(QStringLiteral("数据库报告：")), qPrintable(message));
    QVERIFY(c.stored());
    QCOMPARE(TestDatabase::auditLines().count(line), 1);
}

std::unique_ptr<StartUp> tst_AuditedChanges::start(const QString& folder, const QByteArray& password)
{
    DatabaseFile::close();
    DatabaseKey::forget();
    qputenv("HMQR5800_DB_KEY", TestDatabase::key().toUtf8());
    qputenv(StartUp::AdminPasswordVariable, password);
    const QString home = QDir::currentPath();
    QDir::setCurrent(folder);
    auto started = std::make_unique<StartUp>();
    const bool settled = started->openDatabase() && started->settleAdministrator();
    QDir::setCurrent(home);
    return settled ? std::move(started) : nullptr;
}

void tst_AuditedChanges::recoveryWithoutRoomForItsEntry_data()
{
    QTest::addColumn<QString>("kind");
    for (const QString& kind : NoRoomForEntry::kinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

// The administrator's recovery by the environment: refused with the reason
// and the account left locked, the start going on; the next start with
// room resets it with its entry.
void tst_AuditedChanges::recoveryWithoutRoomForItsEntry()
{
    QFETCH(QString, kind);
    Tool::Struct_UesrManagement admin = TestDatabase::stored(kAdmin);
    admin.State = QStringLiteral("锁定");
    QVERIFY(Tool::modifyUesrManagement(admin));
    const QString content = QStringLiteral("按环境变量HMQR5800_ADMIN_PASSWORD重置默认用户密码并解锁：Admin");
    NoRoomForEntry disk(kind, {kAdmin, QStringLiteral("用户管理"), content}, NoRoomForEntry::countChange(kAdmin));
    if (!disk.unavailable().isEmpty())
        QSKIP(qPrintable(disk.unavailable()));
    QVERIFY(disk.ready());
    const QStringList before = snapshot();
    const QString folder = QFileInfo(QSqlDatabase::database().databaseName()).absolutePath();

    QVERIFY(start(folder, "recover1"));
    const QStringList refused = m_prompt.messages();
    QCOMPARE(refused.size(), 1);
    QVERIFY2(refused.first().contains(QStringLiteral("数据库报告："))
                 && refused.first().contains(QRegularExpression(reasonOf(kind))),
             qPrintable(refused.first()));
    QVERIFY(m_exit.codes.isEmpty());
    QCOMPARE(snapshot(), before);

    QVERIFY(disk.makeRoom());
    m_prompt.clear();
    QVERIFY(start(folder, "recover1"));
    QCOMPARE(m_prompt.messages(), QStringList());
    QVERIFY(Tool::verifyPassword(QStringLiteral("recover1"), TestDatabase::stored(kAdmin).Password));
    QCOMPARE(TestDatabase::stored(kAdmin).State, QStringLiteral("正常"));
    QCOMPARE(TestDatabase::auditLines().count(QStringLiteral("用户管理|") + content), 1);
}

void tst_AuditedChanges::firstAccountWithoutRoomForItsEntry_data()
{
    QTest::addColumn<QString>("kind");
    for (const QString& kind : NoRoomForEntry::kinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

// A first start whose new database takes no more once it is made (a
// file-size limit of one page, a disk filled to the last page): the account
// and its entry cannot be stored, so the start is refused with the reason
// and leaves no database; the next start with room makes both.
void tst_AuditedChanges::firstAccountWithoutRoomForItsEntry()
{
    QFETCH(QString, kind);
    const bool fullDisk = kind == QStringLiteral("full disk");
    std::unique_ptr<SmallDisk> disk;
    QTemporaryDir sizeLimited(QDir::current().absoluteFilePath(QStringLiteral("first-XXXXXX")));
    QString folder = sizeLimited.path();
    if (fullDisk) {
        disk = std::make_unique<SmallDisk>(QStringLiteral("first-disk"));
        if (!disk->mounted())
            QSKIP("no small disk can be mounted here (it takes the superuser)");
        folder = disk->path();
    }
    DatabaseFile::close();
    DatabaseKey::forget();
    qputenv("HMQR5800_DB_KEY", TestDatabase::key().toUtf8());
    qputenv(StartUp::AdminPasswordVariable, "first1");
    const QString home = QDir::currentPath();
    QDir::setCurrent(folder);
    rlimit unlimited{};
    ::getrlimit(RLIMIT_FSIZE, &unlimited);
    bool settled = true;
    {
        StartUp first;
        const bool opened = first.openDatabase() && first.databaseCreated();
        rlimit small = unlimited;
        small.rlim_cur = rlim_t(::sysconf(_SC_PAGESIZE));
        const bool noRoom = fullDisk ? disk->fill(0) : ::setrlimit(RLIMIT_FSIZE, &small) == 0;
        if (opened && noRoom)
            settled = first.settleAdministrator();
        ::setrlimit(RLIMIT_FSIZE, &unlimited);
        QDir::setCurrent(home);
        QVERIFY(opened);
        QVERIFY(noRoom);
    }
    QVERIFY(!settled);
    QCOMPARE(m_exit.codes, QList<int>{1});
    const QStringList refused = m_prompt.messages();
    QCOMPARE(refused.size(), 1);
    QVERIFY2(refused.first().contains(QStringLiteral("数据库报告："))
                 && refused.first().contains(QRegularExpression(reasonOf(kind))),
             qPrintable(refused.first()));
    const QStringList left = QDir(folder).entryList({QStringLiteral("HM-773XB.db3*")}, QDir::Files);
    QCOMPARE(left, QStringList());

    if (fullDisk)
        QVERIFY(QFile::remove(folder + QStringLiteral("/filler")));
    m_prompt.clear();
    m_exit.codes.clear();
    QVERIFY(start(folder, "first1"));
    QVERIFY(m_exit.codes.isEmpty());
    QVERIFY(Tool::verifyPassword(QStringLiteral("first1"), TestDatabase::stored(kAdmin).Password));
    QCOMPARE(TestDatabase::auditLines(), QStringList{QStringLiteral("用户管理|添加用户：Admin")});
    DatabaseFile::close();
}

QTEST_MAIN(tst_AuditedChanges)
#include "tst_AuditedChanges.moc"
