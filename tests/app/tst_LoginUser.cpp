/*
 * Tests the LoginUser dialog, which asks the already logged-in user for their password again, in
 * both its check mode and its lock-screen mode (the second argument of SetSystemContext). Before
 * each test, a fresh database holds two hashed accounts, and m_context.CurrentUser is set to the
 * stored row of 赵六. The tests then type into the dialog and click its buttons through type().
 * ScriptedPrompt records each message box and hands out queued texts and answers. FakeExitHook
 * records the exit codes asked for, and CountedComparison counts password comparisons. Each test
 * checks these records against the stored account row and the audit lines.
 */
#include "Fakes.h"
#include "LoginUser.h"
#include "NoRoomForEntry.h"
#include "ScriptedPrompt.h"
#include "SystemContext.h"
#include "TestDatabase.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>

#include <cerrno>
#include <cstring>

// QtTest runs every private slot as a test, calling init before each one; a slot ending in _data
// supplies the rows that its namesake fetches with QFETCH.
class tst_LoginUser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void storedRowDecides_data();
    void storedRowDecides();
    void rightPasswordAccepts_data();
    void rightPasswordAccepts();
    void thirdWrongPasswordEndsTheProgram_data();
    void thirdWrongPasswordEndsTheProgram();
    void leaving_data();
    void leaving();
    void lockCancelConfirmedEndsTheProgram();
    void wrongEntriesCountInTheAccount_data();
    void wrongEntriesCountInTheAccount();
    void uncountedAttemptsAreNotCompared_data();
    void uncountedAttemptsAreNotCompared();
    void clickWhileCheckingIsIgnored();
    void lockScreenWithoutNewPage_data();
    void lockScreenWithoutNewPage();

private:
    void type(LoginUser& dialog, const QString& password);

    // Shared by all tests and handed to each dialog by pointer. init reloads CurrentUser, so a row
    // changed by one test never carries over into the next.
    SystemContext m_context;
};

namespace {
// Both accounts are created with hashed passwords. 赵六改 is never logged in; storedRowDecides only
// borrows its stored hash of "changed".
bool freshDatabase()
{
    return TestDatabase::resetFrom(QStringLiteral("赵六"), [] {
        TestDatabase::add(TestDatabase::user(QStringLiteral("赵六"), QStringLiteral("secret")));
        TestDatabase::add(TestDatabase::user(QStringLiteral("赵六改"), QStringLiteral("changed")));
    });
}
}

void tst_LoginUser::initTestCase()
{
    // Checks that the fixture stores a hash and not plain text, so every test below goes through
    // hashed comparison.
    QVERIFY(freshDatabase());
    m_context.CurrentUser = TestDatabase::stored(QStringLiteral("赵六"));
    QVERIFY(Tool::isPasswordHash(m_context.CurrentUser.Password));
}

// Every test starts with 赵六 as the logged-in user knew him and no entries.
void tst_LoginUser::init()
{
    // Tests lock the account, raise its ErrorsNumber or delete it, so both the database and the
    // context's copy are rebuilt each time.
    QVERIFY(freshDatabase());
    m_context.CurrentUser = TestDatabase::stored(QStringLiteral("赵六"));
}

void tst_LoginUser::storedRowDecides_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("lockMode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("messages");
    // Every case is added twice, once per mode; the mode suffix keeps the two row names apart.
    for (bool lockMode : {false, true}) {
        const QByteArray mode = lockMode ? " (lock)" : " (check)";
        QTest::newRow("password changed elsewhere: the new one" + mode)
            << "password" << lockMode << "changed" << true << QStringList();
        QTest::newRow("password changed elsewhere: the old one" + mode)
            << "password" << lockMode << "secret" << false << QStringList{"密码错误,再输错2次软件将会退出!"};
        QTest::newRow("locked elsewhere" + mode) << "locked" << lockMode << "secret" << false
                                                 << QStringList{"用户已被锁定!"};
        QTest::newRow("expired meanwhile" + mode) << "expired" << lockMode << "secret" << false
                                                  << QStringList{"用户已过期!"};
        QTest::newRow("removed meanwhile" + mode) << "removed" << lockMode << "secret" << false
                                                  << QStringList{"用户名错误!"};
    }
}

// The copy of the user kept since the login does not decide: what is stored
// now does.
void tst_LoginUser::storedRowDecides()
{
    QFETCH(QString, change);
    QFETCH(bool, lockMode);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QStringList, messages);
    Tool::Struct_UesrManagement stored = TestDatabase::stored(QStringLiteral("赵六"));
    // Only one field of the stored row is changed per case, while m_context keeps the copy read in
    // init; "removed" deletes the row instead of writing it back.
    if (change == QLatin1String("password"))
        stored.Password = TestDatabase::stored(QStringLiteral("赵六改")).Password;  // a hash of "changed"
    else if (change == QLatin1String("locked"))
        stored.State = QStringLiteral("锁定");
    else if (change == QLatin1String("expired"))
        stored.ExpirationDate = QDateTime::currentDateTime().addSecs(-60).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (change == QLatin1String("removed"))
        QVERIFY(Tool::deleteUesrManagement(stored.Name));
    else
        QVERIFY(Tool::modifyUesrManagement(stored));

    ScriptedPrompt prompt;
    FakeExitHook exitHook;
    LoginUser dialog;
    // The dialog receives the stale copy in m_context, so an outcome that follows the change
    // proves that the stored row was read again.
    dialog.SetSystemContext(&m_context, lockMode);
    type(dialog, typed);
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(prompt.messages(), messages);
    // Even the refused cases are the first wrong entry, so none of them may end the program.
    QVERIFY(exitHook.codes.isEmpty());
}

// No user name is typed: the dialog works on the user in the context, as the label check in
// rightPasswordAccepts shows.
void tst_LoginUser::type(LoginUser& dialog, const QString& password)
{
    dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_UserPassword"))->setText(password);
    dialog.findChild<QPushButton*>(QStringLiteral("btn_Login"))->click();
}

void tst_LoginUser::rightPasswordAccepts_data()
{
    QTest::addColumn<bool>("lockMode");
    QTest::addColumn<QString>("typed");
    QTest::newRow("check") << false << "secret";
    QTest::newRow("lock") << true << "secret";
    // Surrounding blanks are trimmed before comparison, so this still matches "secret".
    QTest::newRow("blanks around") << true << " secret  ";
}

void tst_LoginUser::rightPasswordAccepts()
{
    QFETCH(bool, lockMode);
    QFETCH(QString, typed);
    ScriptedPrompt prompt;
    FakeExitHook exitHook;
    LoginUser dialog;
    dialog.SetSystemContext(&m_context, lockMode);
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("label"))->text(), QStringLiteral("赵六请输入密码："));
    // A wrong entry comes first, so the right one must be accepted after a counted failure; only
    // that single warning may appear.
    type(dialog, QStringLiteral("wrong"));
    type(dialog, typed);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(prompt.messages(), QStringList{"密码错误,再输错2次软件将会退出!"});
    QVERIFY(exitHook.codes.isEmpty());
}

void tst_LoginUser::thirdWrongPasswordEndsTheProgram_data()
{
    QTest::addColumn<bool>("lockMode");
    QTest::addColumn<QStringList>("audit");
    QTest::addColumn<QString>("state");
    // In both modes the entries count in the account: each is audited, the
    // third locks it.
    const QString refusal = QStringLiteral("用户登录|拒绝用户验证（用户赵六：密码错误）");
    // In order: one refusal entry per wrong password, then the lock at the third, then the exit
    // entry.
    const QStringList audit{refusal, refusal, refusal, "用户登录|密码3次错误锁定用户：赵六",
                            "用户退出|用户验证密码错误退出软件"};
    QTest::newRow("check") << false << audit << "锁定";
    QTest::newRow("lock") << true << audit << "锁定";
}

void tst_LoginUser::thirdWrongPasswordEndsTheProgram()
{
    QFETCH(bool, lockMode);
    QFETCH(QStringList, audit);
    QFETCH(QString, state);
    ScriptedPrompt prompt;
    FakeExitHook exitHook;
    LoginUser dialog;
    dialog.SetSystemContext(&m_context, lockMode);
    type(dialog, QStringLiteral("a"));
    type(dialog, QStringLiteral("b"));
    // Two wrong entries only warn; the exit is asked for at the third.
    QVERIFY(exitHook.codes.isEmpty());
    type(dialog, QStringLiteral("c"));
    // Only two boxes appear: the third wrong entry ends the program rather than showing a warning.
    QCOMPARE(prompt.messages(),
             (QStringList{"密码错误,再输错2次软件将会退出!", "密码错误,再输错1次软件将会退出!"}));
    QCOMPARE(exitHook.codes, QList<int>{0});
    QCOMPARE(TestDatabase::auditLines(), audit);
    // Every entry, including the exit, is written under the user being checked.
    for (const Tool::Struct_AuditLog& entry : TestDatabase::audit())
        QCOMPARE(entry.Operator, QStringLiteral("赵六"));
    QCOMPARE(TestDatabase::stored(QStringLiteral("赵六")).State, state);
}

void tst_LoginUser::leaving_data()
{
    QTest::addColumn<bool>("lockMode");
    QTest::addColumn<int>("way");  // 0 cancel button, 1 Escape, 2 close box
    QTest::addColumn<bool>("stays");
    QTest::addColumn<QStringList>("messages");
    // Check mode lets the user leave silently with Rejected. Lock mode keeps the dialog visible:
    // 取消 asks for confirmation, while Escape and the close box are refused with a message.
    QTest::newRow("check, cancel") << false << 0 << false << QStringList();
    QTest::newRow("check, Escape") << false << 1 << false << QStringList();
    QTest::newRow("check, close box") << false << 2 << false << QStringList();
    QTest::newRow("lock, cancel answered No") << true << 0 << true << QStringList{"确认退出程序"};
    QTest::newRow("lock, Escape") << true << 1 << true << QStringList{"请输入正确密码再退出!"};
    QTest::newRow("lock, close box") << true << 2 << true << QStringList{"请输入正确密码再退出!"};
}

void tst_LoginUser::leaving()
{
    QFETCH(bool, lockMode);
    QFETCH(int, way);
    QFETCH(bool, stays);
    QFETCH(QStringList, messages);
    ScriptedPrompt prompt;
    FakeExitHook exitHook;
    LoginUser dialog;
    dialog.SetSystemContext(&m_context, lockMode);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A wrong entry is made before leaving, so the rows that stay can show that the count survived
    // the refused way out.
    type(dialog, QStringLiteral("wrong"));
    prompt.clear();
    // Leaving, whether allowed or refused, must write no audit entry of its own.
    const int entries = TestDatabase::audit().size();
    if (way == 0)
        dialog.findChild<QPushButton*>(QStringLiteral("btn_Cancle"))->click();
    else if (way == 1)
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        dialog.close();
    QCOMPARE(dialog.isVisible(), stays);
    QCOMPARE(prompt.messages(), messages);
    QVERIFY(exitHook.codes.isEmpty());
    QCOMPARE(TestDatabase::audit().size(), entries);
    if (!stays)
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // A refused way out keeps the count of wrong entries.
    if (stays) {
        prompt.clear();
        type(dialog, QStringLiteral("wrong again"));
        // The second wrong entry already reports one try left, which proves the first was still
        // counted.
        QCOMPARE(prompt.messages(), QStringList{"密码错误,再输错1次软件将会退出!"});
    }
}

void tst_LoginUser::lockCancelConfirmedEndsTheProgram()
{
    ScriptedPrompt prompt;
    // Yes is queued for the confirmation asked by 取消 on the lock screen; that leave ends the
    // program with code 0 and its own audit entry.
    prompt.answers.enqueue(QMessageBox::Yes);
    FakeExitHook exitHook;
    LoginUser dialog;
    dialog.SetSystemContext(&m_context, true);
    dialog.findChild<QPushButton*>(QStringLiteral("btn_Cancle"))->click();
    QCOMPARE(exitHook.codes, QList<int>{0});
    QCOMPARE(TestDatabase::auditLines(), QStringList{"用户退出|锁屏验证退出软件"});
}

void tst_LoginUser::wrongEntriesCountInTheAccount_data()
{
    QTest::addColumn<bool>("lockMode");
    QTest::newRow("check") << false;
    QTest::newRow("lock") << true;
}

// Leaving the dialog (取消 before an action; on the lock screen only a
// restart of the program leaves it) or opening a new one does not start the
// count again: the wrong entries stand in the account, audited, until the
// right password clears them.
void tst_LoginUser::wrongEntriesCountInTheAccount()
{
    QFETCH(bool, lockMode);
    ScriptedPrompt prompt;
    FakeExitHook exitHook;
    {
        // The scope destroys the first dialog before the second one is made. In check mode it is
        // cancelled first; in lock mode it is only destroyed.
        LoginUser first;
        first.SetSystemContext(&m_context, lockMode);
        type(first, QStringLiteral("wrong"));
        if (!lockMode) {
            first.findChild<QPushButton*>(QStringLiteral("btn_Cancle"))->click();
            QCOMPARE(first.result(), int(QDialog::Rejected));
        }
    }
    LoginUser second;
    second.SetSystemContext(&m_context, lockMode);
    type(second, QStringLiteral("wrong again"));
    QCOMPARE(prompt.messages(),
             (QStringList{"密码错误,再输错2次软件将会退出!", "密码错误,再输错1次软件将会退出!"}));
    // Two wrong entries across two dialogs give 2 in the stored count, not 1 per dialog.
    QCOMPARE(TestDatabase::stored(QStringLiteral("赵六")).ErrorsNumber, QStringLiteral("2"));
    const QString refusal = QStringLiteral("用户登录|拒绝用户验证（用户赵六：密码错误）");
    QCOMPARE(TestDatabase::auditLines(), (QStringList{refusal, refusal}));
    type(second, QStringLiteral("secret"));
    QCOMPARE(second.result(), int(QDialog::Accepted));
    QCOMPARE(TestDatabase::stored(QStringLiteral("赵六")).ErrorsNumber, QStringLiteral("0"));
    QCOMPARE(TestDatabase::stored(QStringLiteral("赵六")).State, QStringLiteral("正常"));
    QVERIFY(exitHook.codes.isEmpty());
}

void tst_LoginUser::uncountedAttemptsAreNotCompared_data()
{
    QTest::addColumn<bool>("lockMode");
    QTest::newRow("check") << false;
    QTest::newRow("lock") << true;
}

// A database that refuses the count (a full disk, a read-only file, another
// program holding it) refuses every attempt uncompared, the right password
// too: no guess is made, so none ends the program either, and the lock
// screen waits until the count can be stored again.
void tst_LoginUser::uncountedAttemptsAreNotCompared()
{
    QFETCH(bool, lockMode);
    QSqlQuery sql;
    // Unlike the Login test, this trigger refuses every update of the table, so even a reset of
    // the count cannot be stored.
    QVERIFY(sql.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON UesrManagement "
                                    "BEGIN SELECT RAISE(ABORT, 'I/O error'); END")));
    CountedComparison comparison;
    ScriptedPrompt prompt;
    FakeExitHook exitHook;
    LoginUser dialog;
    dialog.SetSystemContext(&m_context, lockMode);
    // Five tries, more than the three that end the program, yet none is compared, so no exit is
    // asked for.
    for (const char* typed : {"secret", "a", "b", "c", "d"})
        type(dialog, QLatin1String(typed));
    const QString notice = QStringLiteral("本次尝试无法记录，请联系管理员！\n数据库报告：I/O error");
    QCOMPARE(prompt.messages(), (QStringList{notice, notice, notice, notice, notice}));
    QCOMPARE(comparison.count, 0);
    QVERIFY(exitHook.codes.isEmpty());
    QVERIFY(TestDatabase::audit().isEmpty());
    QVERIFY(dialog.result() != QDialog::Accepted);
    QCOMPARE(TestDatabase::stored(QStringLiteral("赵六")).ErrorsNumber, QStringLiteral("0"));

    // Once updates are allowed again, the right password is compared exactly once and accepted.
    QVERIFY(sql.exec(QStringLiteral("DROP TRIGGER refuse")));
    type(dialog, QStringLiteral("secret"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(comparison.count, 1);
}

// A second click on 确定 while the warning of the first is still open (a
// nested event loop) must not count a second wrong entry.
void tst_LoginUser::clickWhileCheckingIsIgnored()
{
    ScriptedPrompt prompt;
    FakeExitHook exitHook;
    LoginUser dialog;
    dialog.SetSystemContext(&m_context, false);
    QPushButton* ok = dialog.findChild<QPushButton*>(QStringLiteral("btn_Login"));
    int nested = 0;
    // Runs while the first warning box is open. The counter limits it to a single reentrant click,
    // so the nested click cannot recurse through its own warning.
    prompt.onMessage = [&] {
        if (nested++ == 0)
            ok->click();
    };
    type(dialog, QStringLiteral("wrong"));
    // A second counted entry would show the one-try-left warning; only the first warning may
    // appear.
    QCOMPARE(prompt.messages(), QStringList{"密码错误,再输错2次软件将会退出!"});
}

void tst_LoginUser::lockScreenWithoutNewPage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");  // a pattern of what the driver says
    // The system's error text is escaped because it is matched as a pattern and could hold regex
    // metacharacters.
    const auto system = [](int error) { return QRegularExpression::escape(QString::fromLocal8Bit(std::strerror(error))); };
    for (const QString& kind : NoRoomForEntry::kinds()) {
        // A size limit reports the EFBIG text. Any other kind may report either SQLite's "disk is
        // full" or the ENOSPC text.
        const QString reason = kind == QLatin1String("size limit") ? system(EFBIG) : "disk is full|" + system(ENOSPC);
        QTest::addRow("%s, right password", qPrintable(kind)) << kind << "secret" << reason;
        QTest::addRow("%s, wrong password", qPrintable(kind)) << kind << "wrong" << reason;
    }
}

// The lock screen under a file-size limit or on a full disk that keeps room
// for the count's journal alone: what leaving it stores is the count's
// reset, rewritten where it stands, so the right password leaves it with
// its record whole. A wrong one is counted; its refusal entry, which needs
// a new page, is said to be unrecorded with the system's reason.
void tst_LoginUser::lockScreenWithoutNewPage()
{
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    const QString name = QStringLiteral("赵六");
    const QString refusal = QStringLiteral("拒绝用户验证（用户赵六：密码错误）");
    // The disk is arranged so that this refusal entry for 赵六 finds no room, while the change to
    // the account's count still fits.
    NoRoomForEntry disk(kind, {name, QStringLiteral("用户登录"), refusal}, NoRoomForEntry::countChange(name));
    // Where this system cannot set up the kind, the row is skipped rather than failed.
    if (!disk.unavailable().isEmpty())
        QSKIP(qPrintable(disk.unavailable()));
    QVERIFY(disk.ready());
    ScriptedPrompt prompt;
    FakeExitHook exitHook;
    LoginUser dialog;
    dialog.SetSystemContext(&m_context, true);
    type(dialog, typed);
    const bool right = typed == QLatin1String("secret");
    QCOMPARE(dialog.result() == QDialog::Accepted, right);
    // The right password stores the reset (0); a wrong one stores its count (1) even though its
    // entry cannot be written.
    QCOMPARE(TestDatabase::stored(name).ErrorsNumber, right ? QStringLiteral("0") : QStringLiteral("1"));
    QVERIFY(!TestDatabase::auditLines().contains(QStringLiteral("用户登录|") + refusal));
    QVERIFY(exitHook.codes.isEmpty());
    const QStringList messages = prompt.messages();
    if (right) {
        QVERIFY(messages.isEmpty());
        return;
    }
    QCOMPARE(messages.size(), 1);
    // The wrong-password warning and the unrecorded-attempt notice arrive together in one box,
    // followed by the driver's reason.
    const QString told = QStringLiteral("密码错误,再输错2次软件将会退出!\n本次尝试无法记录，请联系管理员！\n数据库报告：");
    QVERIFY2(messages.first().startsWith(told) && messages.first().contains(QRegularExpression(reason)),
             qPrintable(messages.first()));
}

QTEST_MAIN(tst_LoginUser)
#include "tst_LoginUser.moc"
