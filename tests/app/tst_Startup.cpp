#include "DatabaseBackup.h"
#include "DatabaseFile.h"
#include "Fakes.h"
#include "FirstRun.h"
#include "MainWindowFixture.h"
#include "ScriptedPrompt.h"
#include "SystemContext.h"
#include "TestDatabase.h"

#include <QLabel>
#include <QStatusBar>
#include <QtTest>

// The program's start as a new user meets it: a new database, the password
// of the default account, the login, the status bar.
class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstRunDialog();
    void firstRunPasswordFromEnvironment();
    void firstRunLeftRemovesTheNewFile();
    void unreadableDatabaseEndsTheProgram();

private:
    ScriptedPrompt m_prompt;
    FakeExitHook m_exit;
};

void tst_Startup::init()
{
    DatabaseFile::close();
    QFile::remove(DatabaseBackup::workingFile());
    m_prompt.clear();
    m_exit.codes.clear();
    qunsetenv("HMQR5800_ADMIN_PASSWORD");
}

void tst_Startup::cleanup()
{
    DatabaseFile::close();
}

void tst_Startup::firstRunDialog()
{
    // Left over by a first start that was killed in its dialog.
    QFile stale(DatabaseBackup::workingFile() + QStringLiteral(".first"));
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
        dialog->findChild<QPushButton*>(QStringLiteral("btn_OK"))->click();
    });
    QScopedPointer<HMQR5800> window(startMainWindow(QStringLiteral("Admin"), QStringLiteral("adm1")));
    QCOMPARE(firstRun.handled(), 1);
    QCOMPARE(m_prompt.messages(), QStringList{"两次输入的密码不一致！"});
    QVERIFY(m_exit.codes.isEmpty());
    QVERIFY(!workingFileDuringDialog);
    QVERIFY(QFile::exists(DatabaseBackup::workingFile()));
    QVERIFY(!QFile::exists(stale.fileName()));

    const Tool::Struct_UesrManagement admin = window->context()->CurrentUser;
    QCOMPARE(admin.Name, QStringLiteral("Admin"));
    QCOMPARE(admin.Rights, QStringLiteral("管理员"));
    QVERIFY(admin.DeleteUser && admin.DownloadLog && admin.SQLBackups);
    QVERIFY(Tool::isPasswordHash(admin.Password));
    QCOMPARE(TestDatabase::auditLines(),
             (QStringList{"用户管理|添加用户：Admin", "用户登录|用户登录:Admin"}));
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("label_User"))->text(), QStringLiteral("当前用户为：Admin"));
    // The settings of a new database reach the context.
    QVERIFY(window->context()->LockScreenTime > 0);
    QCOMPARE(window->context()->SystemLanguage, QStringLiteral("中文"));
}

void tst_Startup::firstRunPasswordFromEnvironment()
{
    qputenv("HMQR5800_ADMIN_PASSWORD", "fromenv");
    ModalDriver<FirstRun> firstRun([](FirstRun* dialog) { dialog->reject(); });
    QScopedPointer<HMQR5800> window(startMainWindow(QStringLiteral("Admin"), QStringLiteral("fromenv")));
    QCOMPARE(firstRun.handled(), 0);
    QCOMPARE(window->context()->CurrentUser.Name, QStringLiteral("Admin"));
    QVERIFY(m_exit.codes.isEmpty());
}

void tst_Startup::firstRunLeftRemovesTheNewFile()
{
    ModalDriver<FirstRun> firstRun([](FirstRun* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("btn_Cancle"))->click();
    });
    QScopedPointer<HMQR5800> window(new HMQR5800());
    QCOMPARE(firstRun.handled(), 1);
    QCOMPARE(m_exit.codes, QList<int>{0});
    QVERIFY(!QFile::exists(DatabaseBackup::workingFile()));
    QVERIFY(!QFile::exists(DatabaseBackup::workingFile() + QStringLiteral(".first")));
}

void tst_Startup::unreadableDatabaseEndsTheProgram()
{
    QFile file(DatabaseBackup::workingFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    QScopedPointer<HMQR5800> window(new HMQR5800());
    QCOMPARE(m_prompt.messages(), QStringList{"打开数据库失败！"});
    QCOMPARE(m_exit.codes, QList<int>{0});
    // An existing file is never altered.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray(4096, 'x'));
}

QTEST_MAIN(tst_Startup)
#include "tst_Startup.moc"
