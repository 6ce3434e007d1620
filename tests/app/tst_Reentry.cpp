#include "DatabaseBackup.h"
#include "DatabaseFile.h"
#include "Fakes.h"
#include "LoginUser.h"
#include "MainWindowFixture.h"
#include "ReportSettings.h"
#include "ScriptedPrompt.h"
#include "StoredSignatures.h"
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
#include <QSqlQuery>
#include <QtTest>

// Every password the logged-in user is asked again after the login (before
// a page, before a deletion, for his own signature) counts in his account:
// leaving a dialog or opening a new one does not start the count again, and
// the third wrong entry in a row locks the account and ends the session.
// Every dialog that compares a password (the login and the forgotten
// password too) counts the attempt before it compares it, by one rule, and
// whichever write fails, no attempt is compared uncounted.
class tst_Reentry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void ownLockEndsTheSession_data();
    void ownLockEndsTheSession();
    void everyDialogWhateverWriteFails_data();
    void everyDialogWhateverWriteFails();

private:
    // One attempt through the dialog, a new one as after a new start; true
    // when what the password guards was done.
    bool attempt(const QString& dialog, bool right);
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
    QString verifier;  // read first: a setting is made at its first read
    Tool::getSystemSet(QLatin1String(StoredSignatures::VerifierKey), verifier);
    QVERIFY(Tool::modifySystemSet(QLatin1String(StoredSignatures::VerifierKey), m_user.Image));
}

void tst_Reentry::cleanup()
{
    QSqlQuery sql;
    QVERIFY(sql.exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse")));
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

bool tst_Reentry::attempt(const QString& dialog, bool right)
{
    const QString password = right ? kPassword : QStringLiteral("guess");
    if (dialog == QLatin1String("login") || dialog == QLatin1String("forgotten")) {
        SystemContext context;
        Login login;
        login.SetSystemContext(&context);
        login.findChild<QComboBox*>(QStringLiteral("comboBox_UserName"))->setCurrentText(kName);
        if (dialog == QLatin1String("login")) {
            login.findChild<QLineEdit*>(QStringLiteral("lineEdit_UserPassword"))->setText(password);
            login.findChild<QPushButton*>(QStringLiteral("btn_Login"))->click();
            return login.result() == QDialog::Accepted;
        }
        // The new password is not given: reaching its question is the
        // right answer's whole effect.
        m_prompt.texts.enqueue(right ? QStringLiteral("蓝色") : QStringLiteral("红色"));
        const int asked = m_prompt.echoModes.size();
        login.findChild<QPushButton*>(QStringLiteral("btn_Forget"))->click();
        return m_prompt.echoModes.mid(asked).contains(QLineEdit::Password);
    }
    if (dialog == QLatin1String("lock screen") || dialog == QLatin1String("page re-entry")) {
        LoginUser reentry;
        reentry.SetSystemContext(m_context, dialog == QLatin1String("lock screen"));
        reentry.findChild<QLineEdit*>(QStringLiteral("lineEdit_UserPassword"))->setText(password);
        reentry.findChild<QPushButton*>(QStringLiteral("btn_Login"))->click();
        return reentry.result() == QDialog::Accepted;
    }
    if (dialog == QLatin1String("deletion")) {
        const QString name = QStringLiteral("待删");
        QList<Tool::Struct_Parameters> projects;
        if (Tool::getParameters(projects, name) && projects.isEmpty()) {
            Tool::Struct_Parameters project;
            project.Name = name;
            Tool::addParameters(project);
        }
        m_window->SwitchPage(100);
        m_window->SwitchPage(11);
        auto* page = m_window->findChild<VerificationReport*>();
        auto* tree = page->findChild<QTreeWidget*>(QStringLiteral("treeWidget_Device"));
        tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
        m_prompt.texts.enqueue(password);
        page->deleteProject();
        return Tool::getParameters(projects, name) && projects.isEmpty();
    }
    ReportSettings settings;
    loadReportSettings(settings);
    settings.AutographMode = QStringLiteral("电子签名");
    settings.Verifier = QStringLiteral("空");
    VerificationReportSet signer;
    signer.SetSystemContext(m_context, &settings, true);
    auto* list = signer.findChild<QComboBox*>(QStringLiteral("comboBox_Verifier"));
    m_prompt.texts.enqueue(password);
    list->setCurrentIndex(list->findText(m_user.Image));
    emit list->textActivated(m_user.Image);
    return settings.Verifier == m_user.Image;
}

void tst_Reentry::everyDialogWhateverWriteFails_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("typed");        // R the right password or answer, W a wrong one
    QTest::addColumn<QString>("accepted");     // 1: what the attempt guards was done
    QTest::addColumn<int>("comparisons");
    QTest::addColumn<QString>("errors");       // stored at the end
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("lockEntry");       // the lock's audit entry was written
    QTest::addColumn<bool>("signatureKept");   // the report's verifier row still names the account

    struct Write
    {
        const char* name;
        const char* trigger;
        const char* typed;
        const char* accepted;
        int comparisons;
        const char* errors;
        const char* state;
        bool lockEntry;
        bool signatureKept;
    };
    const Write writes[] = {
        {"nothing", "", "WWR", "001", 3, "0", "正常", false, true},
        {"the count",
         "CREATE TRIGGER refuse BEFORE UPDATE ON UesrManagement WHEN CAST(NEW.ErrorsNumber AS INTEGER) > "
         "CAST(OLD.ErrorsNumber AS INTEGER) BEGIN SELECT RAISE(ABORT, 'disk full'); END",
         "RWWW", "0000", 0, "0", "正常", false, true},
        {"the refusal entry",
         "CREATE TRIGGER refuse BEFORE INSERT ON AuditLog WHEN NEW.Content LIKE '拒绝%' "
         "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
         "WWWR", "0000", 3, "0", "锁定", true, false},
        {"the lock",
         "CREATE TRIGGER refuse BEFORE UPDATE ON UesrManagement WHEN NEW.State = '锁定' "
         "BEGIN SELECT RAISE(ABORT, 'I/O error'); END",
         "WWWR", "0000", 3, "3", "正常", false, false},
        {"the lock entry",
         "CREATE TRIGGER refuse BEFORE INSERT ON AuditLog WHEN NEW.Content LIKE '%3次错误锁定用户%' "
         "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
         "WWWR", "0000", 3, "3", "正常", false, false},
        {"the signature clear",
         "CREATE TRIGGER refuse BEFORE UPDATE ON SystemSet WHEN NEW.Name = 'ReportSet_Verifier' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
         "WWWR", "0000", 3, "0", "锁定", true, true},
        // A right password is no wrong attempt: its count is taken back
        // where the database takes that (to 1 here, never to 0).
        {"the reset",
         "CREATE TRIGGER refuse BEFORE UPDATE ON UesrManagement WHEN NEW.ErrorsNumber = '0' AND "
         "NEW.State IS OLD.State BEGIN SELECT RAISE(ABORT, 'I/O error'); END",
         "RR", "00", 2, "1", "正常", false, true},
    };
    for (const char* dialog : {"login", "forgotten", "lock screen", "page re-entry", "deletion", "signer"}) {
        for (const Write& w : writes) {
            QTest::addRow("%s, %s refused", dialog, w.name)
                << dialog << w.trigger << w.typed << w.accepted << w.comparisons << w.errors << w.state << w.lockEntry
                << w.signatureKept;
        }
    }
}

void tst_Reentry::everyDialogWhateverWriteFails()
{
    QFETCH(QString, dialog);
    QFETCH(QString, trigger);
    QFETCH(QString, typed);
    QFETCH(QString, accepted);
    QFETCH(int, comparisons);
    QFETCH(QString, errors);
    QFETCH(QString, state);
    QFETCH(bool, lockEntry);
    QFETCH(bool, signatureKept);
    const bool countRefused = comparisons == 0;
    // The right password whose reset is refused is refused as the count is.
    const bool notRecorded = countRefused || (!typed.contains(QLatin1Char('W')) && !accepted.contains(QLatin1Char('1')));
    const bool locks = state == QStringLiteral("锁定") || errors == QLatin1String("3");
    const int before = TestDatabase::audit().size();
    if (!trigger.isEmpty()) {
        QSqlQuery sql;
        QVERIFY2(sql.exec(trigger), qPrintable(trigger));
    }
    FakeExitHook exitHook;
    CountedComparison comparison;
    QString done;
    for (const QChar t : typed)
        done += attempt(dialog, t == QLatin1Char('R')) ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(done, accepted);
    QCOMPARE(comparison.count, comparisons);
    if (notRecorded) {
        // Each attempt refused as not recorded, and with nothing else.
        const QStringList messages = m_prompt.messages();
        QCOMPARE(messages.size(), typed.size());
        // With what the database said (the trigger's words).
        const QString driverSays =
            QRegularExpression(QStringLiteral("RAISE\\(ABORT, '([^']*)'\\)")).match(trigger).captured(1);
        for (const QString& message : messages)
            QCOMPARE(message, QStringLiteral("本次尝试无法记录，请联系管理员！\n数据库报告：") + driverSays);
    }
    const Tool::Struct_UesrManagement stored = TestDatabase::stored(kName);
    QCOMPARE(stored.ErrorsNumber, errors);
    QCOMPARE(stored.State, state);
    int lockEntries = 0;
    for (const QString& line : TestDatabase::auditLines().mid(before))
        lockEntries += line.contains(QStringLiteral("3次错误锁定用户：") + kName) ? 1 : 0;
    QCOMPARE(lockEntries, lockEntry ? 1 : 0);
    QString verifier;
    QVERIFY(Tool::getSystemSet(QLatin1String(StoredSignatures::VerifierKey), verifier));
    QCOMPARE(verifier == m_user.Image, signatureKept);
    // Only a re-entry of the logged-in user ends his session.
    const bool session = dialog != QLatin1String("login") && dialog != QLatin1String("forgotten");
    QCOMPARE(exitHook.codes, session && locks ? QList<int>{0} : QList<int>{});
}

QTEST_MAIN(tst_Reentry)
#include "tst_Reentry.moc"
