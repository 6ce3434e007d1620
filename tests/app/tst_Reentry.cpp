#include "DatabaseBackup.h"
#include "DatabaseFile.h"
#include "Fakes.h"
#include "LoginUser.h"
#include "MainWindowFixture.h"
#include "ReportSettings.h"
#include "ScriptedPrompt.h"
#include "SystemContext.h"
#include "TestDatabase.h"
#include "VerificationReport.h"
#include "VerificationReportSet.h"
#include "common/Clock.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

// Every password the logged-in user is asked again after the login (before
// a page, before a deletion, for his own signature) counts in his account:
// leaving a dialog or opening a new one does not start the count again, and
// the third wrong entry in a row locks the account and ends the session.
class tst_Reentry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void ownLockEndsTheSession_data();
    void ownLockEndsTheSession();

private:
    void pageReentry(FakeExitHook& exitHook);
    void deletionPassword();
    void signaturePassword();

    ScriptedPrompt m_prompt;
    FakeIdleSource m_idle;
    FastClock m_clock{1000};  // the splash pause takes 2 ms
    ScopedClock m_scopedClock{&m_clock};
    HMQR5800* m_window = nullptr;
    SystemContext* m_context = nullptr;
    Tool::Struct_UesrManagement m_user;
};

namespace {
const QString kName = QStringLiteral("管理员甲");
const QString kPassword = QStringLiteral("pw-admin");
}

void tst_Reentry::initTestCase()
{
    QVERIFY(TestDatabase::reset());
    Tool::Struct_UesrManagement user = TestDatabase::user(kName, kPassword);
    user.Image = QStringLiteral("签名甲");
    m_user = TestDatabase::add(user);
    DatabaseFile::close();
    m_window = startMainWindow(kName, kPassword);
    m_context = m_window->context();
    QCOMPARE(m_context->CurrentUser.Name, kName);
}

void tst_Reentry::cleanupTestCase()
{
    FakeExitHook exitHook;
    delete m_window;
}

// Each row starts with the account open and no wrong entry counted.
void tst_Reentry::init()
{
    m_window->SwitchPage(100);
    m_prompt.clear();
    m_prompt.texts.clear();
    QVERIFY(Tool::modifyUesrManagementErrorsNumber(kName, QStringLiteral("0"), QStringLiteral("正常")));
    m_context->CurrentUser = TestDatabase::stored(kName);
    m_context->UserVerification = false;
}

void tst_Reentry::ownLockEndsTheSession_data()
{
    QTest::addColumn<QString>("reentry");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("refusal");  // the audit entry of each wrong entry
    const QStringList lockWords{"密码错误，再输错2次将锁定该用户！", "密码错误，再输错1次将锁定该用户！"};
    QTest::newRow("page re-entry") << "page"
                                   << QStringList{"密码错误,再输错2次软件将会退出!", "密码错误,再输错1次软件将会退出!"}
                                   << "用户登录|拒绝用户验证（用户管理员甲：密码错误）";
    QTest::newRow("deletion password") << "deletion" << lockWords
                                       << "报告管理|拒绝删除验证报告：待删（用户管理员甲：密码错误）";
    QTest::newRow("signature password") << "signature" << lockWords
                                        << "报告管理|拒绝设置验证人：签名甲（用户管理员甲：密码错误）";
}

void tst_Reentry::ownLockEndsTheSession()
{
    QFETCH(QString, reentry);
    QFETCH(QStringList, messages);
    QFETCH(QString, refusal);
    const int before = TestDatabase::audit().size();
    FakeExitHook exitHook;
    if (reentry == QLatin1String("page"))
        pageReentry(exitHook);
    else if (reentry == QLatin1String("deletion"))
        deletionPassword();
    else
        signaturePassword();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_prompt.messages(), messages);
    QCOMPARE(exitHook.codes, QList<int>{0});
    const Tool::Struct_UesrManagement after = TestDatabase::stored(kName);
    QCOMPARE(after.State, QStringLiteral("锁定"));
    const QString category = refusal.section(QLatin1Char('|'), 0, 0);
    QCOMPARE(TestDatabase::auditLines().mid(before),
             (QStringList{refusal, refusal, refusal, category + "|密码3次错误锁定用户：管理员甲",
                          "用户退出|用户验证密码错误退出软件"}));
    for (const Tool::Struct_AuditLog& entry : TestDatabase::audit().mid(before))
        QCOMPARE(entry.Operator, kName);
}

// Three pages asked for, each dialog left by 取消 after one wrong entry.
void tst_Reentry::pageReentry(FakeExitHook& exitHook)
{
    m_context->UserVerification = true;
    int dialogs = 0;
    ModalDriver<LoginUser> reentry(
        [&](LoginUser* dialog) {
            ++dialogs;
            dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_UserPassword"))->setText(QStringLiteral("guess"));
            dialog->findChild<QPushButton*>(QStringLiteral("btn_Login"))->click();
            // The ended session leaves the dialog only where a test keeps
            // the process alive; the page is not shown either way.
            dialog->findChild<QPushButton*>(QStringLiteral("btn_Cancle"))->click();
        },
        true);
    auto* button = m_window->findChild<QToolButton*>(QStringLiteral("toolButton_SystemSet"));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(exitHook.codes.isEmpty());
        button->click();
        QCOMPARE(dialogs, i + 1);
        QCOMPARE(m_window->currentPage(), 100);
    }
}

void tst_Reentry::deletionPassword()
{
    Tool::Struct_Parameters project;
    project.Name = QStringLiteral("待删");
    QVERIFY(Tool::addParameters(project));
    m_window->SwitchPage(11);
    auto* page = m_window->findChild<VerificationReport*>();
    QVERIFY(page);
    auto* tree = page->findChild<QTreeWidget*>(QStringLiteral("treeWidget_Device"));
    QCOMPARE(tree->topLevelItemCount(), 1);
    for (const char* typed : {"x1", "x2", "x3"}) {
        tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
        m_prompt.texts.enqueue(QLatin1String(typed));
        page->deleteProject();
    }
    QList<Tool::Struct_Parameters> kept;
    QVERIFY(Tool::getParameters(kept, project.Name));
    QCOMPARE(kept.size(), 1);
    QVERIFY(Tool::deleteParameters(project.Name));
}

void tst_Reentry::signaturePassword()
{
    ReportSettings settings;
    loadReportSettings(settings);
    settings.AutographMode = QStringLiteral("电子签名");
    settings.Verifier = QStringLiteral("空");
    VerificationReportSet dialog;
    dialog.SetSystemContext(m_context, &settings, true);
    auto* list = dialog.findChild<QComboBox*>(QStringLiteral("comboBox_Verifier"));
    for (const char* typed : {"x1", "x2", "x3"}) {
        m_prompt.texts.enqueue(QLatin1String(typed));
        list->setCurrentIndex(list->findText(QStringLiteral("签名甲")));
        emit list->textActivated(QStringLiteral("签名甲"));
    }
    QCOMPARE(settings.Verifier, QStringLiteral("空"));
}

QTEST_MAIN(tst_Reentry)
#include "tst_Reentry.moc"
