#include "Fakes.h"
#include "DatabaseFile.h"
#include "Login.h"
#include "NoRoomForEntry.h"
#include "ScriptedPrompt.h"
#include "SystemContext.h"
#include "TestDatabase.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>

#include <cerrno>
#include <cstring>

class tst_Login : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void login_data();
    void login();
    void threeWrongPasswordsLock();
    void uncountedAttemptsAreNotCompared_data();
    void uncountedAttemptsAreNotCompared();
    void restartGivesNoExtraGuess_data();
    void restartGivesNoExtraGuess();
    void failedResetRefusesTheLogin();
    void noLoginWithoutItsEntry_data();
    void noLoginWithoutItsEntry();
    void rightPasswordsWithoutRoomDoNotLock_data();
    void rightPasswordsWithoutRoomDoNotLock();
    void lockedWhileAnsweringStaysLocked();
    void legacyPlainPasswordIsReplacedByItsHash();
    void leavingEndsTheProgram_data();
    void leavingEndsTheProgram();
    void forgottenPassword_data();
    void forgottenPassword();
    void wrongAnswersCountLikeWrongPasswords_data();
    void wrongAnswersCountLikeWrongPasswords();

private:
    void attempt(Login& login, const QString& name, const QString& password);
    void forget(Login& login, ScriptedPrompt& prompt, const QString& name, const QString& answer);
};

namespace {
const QString kFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
QString fromNow(qint64 days)
{
    return QDateTime::currentDateTime().addDays(days).toString(kFormat);
}
}

// The accounts are hashed once for the program; each test changes what it
// needs on a fresh copy.
void tst_Login::init()
{
    QVERIFY(TestDatabase::resetFrom(QStringLiteral("login"), [] {
        TestDatabase::add(TestDatabase::user(QStringLiteral("张三"), QStringLiteral("pw123")));
        TestDatabase::add(TestDatabase::user(QStringLiteral("李四"), QStringLiteral("right")));
        TestDatabase::add(TestDatabase::user(QStringLiteral("old"), QStringLiteral("plain1")));
        TestDatabase::add(TestDatabase::user(QStringLiteral("王五"), QStringLiteral("old1")));
    }));
}

void tst_Login::attempt(Login& login, const QString& name, const QString& password)
{
    login.findChild<QComboBox*>(QStringLiteral("comboBox_UserName"))->setCurrentText(name);
    login.findChild<QLineEdit*>(QStringLiteral("lineEdit_UserPassword"))->setText(password);
    login.findChild<QPushButton*>(QStringLiteral("btn_Login"))->click();
}

void tst_Login::forget(Login& login, ScriptedPrompt& prompt, const QString& name, const QString& answer)
{
    prompt.texts.enqueue(answer);
    login.findChild<QComboBox*>(QStringLiteral("comboBox_UserName"))->setCurrentText(name);
    login.findChild<QPushButton*>(QStringLiteral("btn_Forget"))->click();
}

void tst_Login::login_data()
{
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("ageing");
    QTest::addColumn<QString>("passwordTime");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("messages");

    const QString ok = QStringLiteral("pw123");
    const QString wrong = QStringLiteral("密码错误,连续3次密码错误用户将会锁定!");
    const QString soon = QStringLiteral("请更新用户有效期,用户当前有效期为：");
    QTest::newRow("valid") << fromNow(30) << "正常" << false << fromNow(0) << ok << true << QStringList();
    QTest::newRow("blanks around the password") << fromNow(30) << "正常" << false << fromNow(0) << "  pw123 " << true
                                                << QStringList();
    QTest::newRow("wrong password") << fromNow(30) << "正常" << false << fromNow(0) << "pw124" << false
                                    << QStringList{wrong};
    QTest::newRow("empty password") << fromNow(30) << "正常" << false << fromNow(0) << "   " << false
                                    << QStringList{"请输入密码!"};
    QTest::newRow("expired, even locked and with the right password")
        << fromNow(-1) << "锁定" << false << fromNow(0) << ok << false << QStringList{"用户已过期!"};
    QTest::newRow("locked with the right password") << fromNow(30) << "锁定" << false << fromNow(0) << ok << false
                                                     << QStringList{"用户已被锁定!"};
    QTest::newRow("expiry that does not parse") << "2030-13-45 99:00:00" << "正常" << false << fromNow(0) << ok
                                                << false << QStringList{"用户已过期!"};
    QTest::newRow("expiry in 5 days warns") << fromNow(5) << "正常" << false << fromNow(0) << ok << true
                                            << QStringList{soon + fromNow(5)};
    QTest::newRow("expiry in 6 days does not") << fromNow(6) << "正常" << false << fromNow(0) << ok << true
                                               << QStringList();
    QTest::newRow("aged password warns") << fromNow(30) << "正常" << true << fromNow(-181) << ok << true
                                         << QStringList{"密码已过期，请及时更新!"};
    QTest::newRow("young password does not") << fromNow(30) << "正常" << true << fromNow(-179) << ok << true
                                             << QStringList();
    QTest::newRow("ageing off never warns") << fromNow(30) << "正常" << false << fromNow(-1000) << ok << true
                                            << QStringList();
}

void tst_Login::login()
{
    QFETCH(QString, expiry);
    QFETCH(QString, state);
    QFETCH(bool, ageing);
    QFETCH(QString, passwordTime);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QStringList, messages);

    Tool::Struct_UesrManagement user = TestDatabase::stored(QStringLiteral("张三"));
    user.ExpirationDate = expiry;
    user.State = state;
    user.PasswordCycle = ageing;
    user.PasswordTime = passwordTime;
    user.ErrorsNumber = QStringLiteral("1");
    QVERIFY(Tool::modifyUesrManagement(user));

    ScriptedPrompt prompt;
    FakeExitHook exitHook;
    SystemContext context;
    Login login;
    login.SetSystemContext(&context);
    attempt(login, user.Name, typed);

    QCOMPARE(prompt.messages(), messages);
    QCOMPARE(login.result() == QDialog::Accepted, accepted);
    QVERIFY(exitHook.codes.isEmpty());
    if (accepted) {
        QCOMPARE(context.CurrentUser.Name, user.Name);
        QCOMPARE(TestDatabase::stored(user.Name).ErrorsNumber, QStringLiteral("0"));
    }
    // The login's entry is the dialog's own, stored with the reset.
    QCOMPARE(TestDatabase::auditLines(),
             accepted ? QStringList{QStringLiteral("用户登录|用户登录:") + user.Name} : QStringList());
}

void tst_Login::threeWrongPasswordsLock()
{
    ScriptedPrompt prompt;
    SystemContext context;
    Login login;
    login.SetSystemContext(&context);

    const QStringList counts{"1", "2", "0"};
    for (const QString& count : counts) {
        attempt(login, QStringLiteral("李四"), QStringLiteral("wrong"));
        QCOMPARE(TestDatabase::stored(QStringLiteral("李四")).ErrorsNumber, count);
    }
    const QString wrong = QStringLiteral("密码错误,连续3次密码错误用户将会锁定!");
    QCOMPARE(prompt.messages(), (QStringList{wrong, wrong, QStringLiteral("密码3次错误，用户已被锁定!")}));
    QCOMPARE(TestDatabase::stored(QStringLiteral("李四")).State, QStringLiteral("锁定"));
    const QList<Tool::Struct_AuditLog> audit = TestDatabase::audit();
    QCOMPARE(audit.size(), 1);
    QCOMPARE(audit.first().Operator, QStringLiteral("李四"));
    QCOMPARE(audit.first().Type, QStringLiteral("用户登录"));
    QCOMPARE(audit.first().Content, QStringLiteral("密码3次错误锁定用户：李四"));

    prompt.clear();
    attempt(login, QStringLiteral("李四"), QStringLiteral("right"));
    QCOMPARE(prompt.messages(), QStringList{"用户已被锁定!"});
    QVERIFY(login.result() != QDialog::Accepted);
}

namespace {
const QString kNotice = QStringLiteral("本次尝试无法记录，请联系管理员！");
const QString kWrong = QStringLiteral("密码错误,连续3次密码错误用户将会锁定!");
const char* kCountRefused = "CREATE TRIGGER refuse BEFORE UPDATE ON UesrManagement WHEN "
                            "CAST(NEW.ErrorsNumber AS INTEGER) > CAST(OLD.ErrorsNumber AS INTEGER) "
                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END";
}

void tst_Login::uncountedAttemptsAreNotCompared_data()
{
    QTest::addColumn<bool>("answer");  // the security answer instead of the password
    QTest::newRow("password") << false;
    QTest::newRow("security answer") << true;
}

// A database that refuses the count (a full disk, a read-only file, another
// program holding it) refuses the attempt itself: the right password or
// answer opens nothing, nothing is compared, so no guess is made, and the
// account stays as it was.
void tst_Login::uncountedAttemptsAreNotCompared()
{
    QFETCH(bool, answer);
    const QString name = QStringLiteral("李四");
    QSqlQuery sql;
    QVERIFY(sql.exec(QString::fromLatin1(kCountRefused)));
    ScriptedPrompt prompt;
    CountedComparison comparison;
    SystemContext context;
    Login login;
    login.SetSystemContext(&context);
    for (const char* typed : {"right", "wrong", "wrong", "wrong"}) {
        if (answer)
            forget(login, prompt, name, QString::fromUtf8(typed == QByteArray("right") ? "蓝色" : "红色"));
        else
            attempt(login, name, QLatin1String(typed));
    }
    // The refusal names what the database said.
    const QString notice = kNotice + QStringLiteral("\n数据库报告：disk full");
    QCOMPARE(prompt.messages(), (QStringList{notice, notice, notice, notice}));
    QCOMPARE(comparison.count, 0);
    QVERIFY(login.result() != QDialog::Accepted);
    QVERIFY(!prompt.echoModes.contains(QLineEdit::Password));  // no new password was asked
    QCOMPARE(TestDatabase::stored(name).ErrorsNumber, QStringLiteral("0"));
    QCOMPARE(TestDatabase::stored(name).State, QStringLiteral("正常"));
    QVERIFY(TestDatabase::audit().isEmpty());

    QVERIFY(sql.exec(QStringLiteral("DROP TRIGGER refuse")));
    prompt.clear();
    attempt(login, name, QStringLiteral("right"));
    QCOMPARE(login.result(), int(QDialog::Accepted));
    QCOMPARE(comparison.count, 1);
}

void tst_Login::restartGivesNoExtraGuess_data()
{
    // p a wrong password, a a wrong answer; | a new start of the program.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("lock");  // the audit entry of the lock
    QTest::newRow("passwords") << "pp|p" << "用户登录|密码3次错误锁定用户：李四";
    QTest::newRow("a start between each") << "p|p|p" << "用户登录|密码3次错误锁定用户：李四";
    QTest::newRow("answers and a password") << "aa|p" << "用户登录|密码3次错误锁定用户：李四";
    QTest::newRow("a password and answers") << "p|aa" << "用户登录|密保答案3次错误锁定用户：李四";
}

// The count is in the account alone: a new start of the program (a new
// dialog, the database opened again) goes on from it.
void tst_Login::restartGivesNoExtraGuess()
{
    QFETCH(QString, steps);
    QFETCH(QString, lock);
    const QString name = QStringLiteral("李四");
    ScriptedPrompt prompt;
    CountedComparison comparison;
    auto context = std::make_unique<SystemContext>();
    auto login = std::make_unique<Login>();
    login->SetSystemContext(context.get());
    for (const QChar step : steps) {
        if (step == QLatin1Char('|')) {
            login.reset();
            context.reset();
            DatabaseFile::close();
            QVERIFY(DatabaseFile::open(QString::fromLatin1(DatabaseFile::DefaultFileName), TestDatabase::key()));
            context = std::make_unique<SystemContext>();
            login = std::make_unique<Login>();
            login->SetSystemContext(context.get());
        } else if (step == QLatin1Char('p')) {
            attempt(*login, name, QStringLiteral("wrong"));
        } else {
            forget(*login, prompt, name, QStringLiteral("红色"));
        }
    }
    QCOMPARE(TestDatabase::stored(name).State, QStringLiteral("锁定"));
    QCOMPARE(TestDatabase::auditLines(), QStringList{lock});
    prompt.clear();
    attempt(*login, name, QStringLiteral("right"));
    QCOMPARE(prompt.messages(), QStringList{"用户已被锁定!"});
    QVERIFY(login->result() != QDialog::Accepted);
    QCOMPARE(comparison.count, 3);
}

// The reset of the count after the right password is refused: that login's
// record is not whole, so it is refused as not recorded, with the driver's
// words, also the one whose count reaches three (its count is not stored
// either then). A right password is no wrong attempt: its count is taken
// back where the database takes that (not to 0 here, which this database
// refuses), so the refusals do not add up; the right password logs in once
// the database takes the reset.
void tst_Login::failedResetRefusesTheLogin()
{
    const QString name = QStringLiteral("李四");
    QSqlQuery sql;
    QVERIFY(sql.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON UesrManagement WHEN "
                                    "NEW.ErrorsNumber = '0' BEGIN SELECT RAISE(ABORT, 'I/O error'); END")));
    ScriptedPrompt prompt;
    for (const char* count : {"1", "1", "1"}) {
        SystemContext context;
        Login login;
        login.SetSystemContext(&context);
        attempt(login, name, QStringLiteral("right"));
        QVERIFY(login.result() != QDialog::Accepted);
        QCOMPARE(TestDatabase::stored(name).ErrorsNumber, QLatin1String(count));
    }
    const QString notice = kNotice + QStringLiteral("\n数据库报告：I/O error");
    QCOMPARE(prompt.messages(), (QStringList{notice, notice, notice}));
    QVERIFY(TestDatabase::audit().isEmpty());
    QVERIFY(sql.exec(QStringLiteral("DROP TRIGGER refuse")));
    SystemContext context;
    Login login;
    login.SetSystemContext(&context);
    attempt(login, name, QStringLiteral("right"));
    QCOMPARE(login.result(), int(QDialog::Accepted));
    QCOMPARE(TestDatabase::stored(name).ErrorsNumber, QStringLiteral("0"));
    QCOMPARE(TestDatabase::auditLines(), QStringList{QStringLiteral("用户登录|用户登录:") + name});
}

void tst_Login::noLoginWithoutItsEntry_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");  // a pattern of what the driver says
    const auto system = [](int error) { return QRegularExpression::escape(QString::fromLocal8Bit(std::strerror(error))); };
    QTest::newRow("size limit") << "size limit" << system(EFBIG);
    QTest::newRow("full disk") << "full disk" << "disk is full|" + system(ENOSPC);
}

// A database that stores the attempt's count but takes no new page (a
// file-size limit below what the file would grow to, a full disk with room
// for the count's journal alone): the login's entry cannot be stored, so
// nobody is logged in; the refusal says why. The right password was
// compared, and its count is taken back: it was no wrong attempt.
void tst_Login::noLoginWithoutItsEntry()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString name = QStringLiteral("李四");
    NoRoomForEntry disk(kind, {name, QStringLiteral("用户登录"), QStringLiteral("用户登录:") + name}, NoRoomForEntry::countChange(name));
    if (!disk.unavailable().isEmpty())
        QSKIP(qPrintable(disk.unavailable()));
    QVERIFY(disk.ready());
    ScriptedPrompt prompt;
    FakeExitHook exitHook;
    CountedComparison comparison;
    SystemContext context;
    Login login;
    login.SetSystemContext(&context);
    attempt(login, name, QStringLiteral("right"));
    QCOMPARE(comparison.count, 1);
    QVERIFY(login.result() != QDialog::Accepted);
    QVERIFY(exitHook.codes.isEmpty());
    const QStringList messages = prompt.messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith(kNotice + QStringLiteral("\n数据库报告："))
                 && messages.first().contains(QRegularExpression(reason)),
             qPrintable(messages.first()));
    QVERIFY(!TestDatabase::auditLines().contains(QStringLiteral("用户登录|用户登录:") + name));
    QCOMPARE(TestDatabase::stored(name).ErrorsNumber, QStringLiteral("0"));
}

void tst_Login::rightPasswordsWithoutRoomDoNotLock_data()
{
    noLoginWithoutItsEntry_data();
}

// Three right passwords refused because their entries found no room are no
// wrong attempts: once there is room again, one mistyped password leaves
// the account open with two tries left, as after any first wrong password.
void tst_Login::rightPasswordsWithoutRoomDoNotLock()
{
    QFETCH(QString, kind);
    const QString name = QStringLiteral("李四");
    NoRoomForEntry disk(kind, {name, QStringLiteral("用户登录"), QStringLiteral("用户登录:") + name}, NoRoomForEntry::countChange(name));
    if (!disk.unavailable().isEmpty())
        QSKIP(qPrintable(disk.unavailable()));
    QVERIFY(disk.ready());
    ScriptedPrompt prompt;
    FakeExitHook exitHook;
    SystemContext context;
    Login login;
    login.SetSystemContext(&context);
    for (int i = 0; i < 3; ++i) {
        attempt(login, name, QStringLiteral("right"));
        QVERIFY(login.result() != QDialog::Accepted);
        QCOMPARE(TestDatabase::stored(name).ErrorsNumber, QStringLiteral("0"));
    }
    for (const QString& message : prompt.messages())
        QVERIFY2(message.startsWith(kNotice), qPrintable(message));

    QVERIFY(disk.makeRoom());
    prompt.clear();
    attempt(login, name, QStringLiteral("wrong"));
    QCOMPARE(prompt.messages(), QStringList{kWrong});
    const Tool::Struct_UesrManagement stored = TestDatabase::stored(name);
    QCOMPARE(stored.State, QStringLiteral("正常"));
    QCOMPARE(stored.ErrorsNumber, QStringLiteral("1"));
    QVERIFY(!TestDatabase::auditLines().contains(QStringLiteral("用户登录|密码3次错误锁定用户：") + name));
}

// The account is locked elsewhere (another program, three wrong passwords)
// while its security answer is checked: the new password typed afterwards
// neither unlocks it nor replaces the old one.
void tst_Login::lockedWhileAnsweringStaysLocked()
{
    const QString name = QStringLiteral("王五");
    ScriptedPrompt prompt;
    CountedComparison comparison;
    comparison.whileComparing = [&] {
        QVERIFY(Tool::modifyUesrManagementErrorsNumber(name, QStringLiteral("0"), QStringLiteral("锁定")));
    };
    SystemContext context;
    Login login;
    login.SetSystemContext(&context);
    prompt.texts << QStringLiteral("蓝色") << QStringLiteral("new1") << QStringLiteral("new1");
    login.findChild<QComboBox*>(QStringLiteral("comboBox_UserName"))->setCurrentText(name);
    login.findChild<QPushButton*>(QStringLiteral("btn_Forget"))->click();
    QVERIFY(prompt.texts.isEmpty());  // both new passwords were asked
    QCOMPARE(prompt.messages(), QStringList{"用户已被锁定!"});
    QCOMPARE(TestDatabase::stored(name).State, QStringLiteral("锁定"));
    QVERIFY(Tool::verifyPassword(QStringLiteral("old1"), TestDatabase::stored(name).Password));
}

// An older database keeps passwords as plain text: the first login accepts
// it and stores its hash instead.
void tst_Login::legacyPlainPasswordIsReplacedByItsHash()
{
    // Tool hashes what it writes, so the legacy row is written as an older
    // program would have left it.
    QSqlQuery query(QSqlDatabase::database());
    QVERIFY(query.exec(QStringLiteral("UPDATE UesrManagement SET Password = 'plain1' WHERE Name = 'old'")));
    QVERIFY(!Tool::isPasswordHash(TestDatabase::stored(QStringLiteral("old")).Password));

    ScriptedPrompt prompt;
    SystemContext context;
    Login login;
    login.SetSystemContext(&context);
    attempt(login, QStringLiteral("old"), QStringLiteral("plain1"));

    QCOMPARE(login.result(), int(QDialog::Accepted));
    const QString stored = TestDatabase::stored(QStringLiteral("old")).Password;
    QVERIFY(Tool::isPasswordHash(stored));
    QVERIFY(Tool::verifyPassword(QStringLiteral("plain1"), stored));
    QCOMPARE(context.CurrentUser.Password, stored);
}

void tst_Login::leavingEndsTheProgram_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("cancel button") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close box") << 2;
}

void tst_Login::leavingEndsTheProgram()
{
    QFETCH(int, way);
    ScriptedPrompt prompt;
    FakeExitHook exitHook;
    SystemContext context;
    Login login;
    login.SetSystemContext(&context);
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    if (way == 0)
        login.findChild<QPushButton*>(QStringLiteral("btn_Cancle"))->click();
    else if (way == 1)
        QTest::keyClick(&login, Qt::Key_Escape);
    else
        login.close();
    QCOMPARE(exitHook.codes, QList<int>{0});
    QVERIFY(TestDatabase::audit().isEmpty());
}

void tst_Login::forgottenPassword_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("password");  // the password that works afterwards

    QTest::newRow("right answer, new password set")
        << "你最喜欢的颜色是？" << QStringList{"蓝色", "new1", "new1"} << QStringList{"密码修改成功!"} << "new1";
    QTest::newRow("wrong answer") << "你最喜欢的颜色是？" << QStringList{"红色"} << QStringList{"答案错误!"}
                                  << "old1";
    QTest::newRow("empty answer") << "你最喜欢的颜色是？" << QStringList{""} << QStringList{"答案错误!"} << "old1";
    QTest::newRow("the two new passwords differ")
        << "你最喜欢的颜色是？" << QStringList{"蓝色", "new1", "new2"} << QStringList{"两次输入的密码不一致！"}
        << "old1";
    QTest::newRow("new password with a blank")
        << "你最喜欢的颜色是？" << QStringList{"蓝色", " new1", " new1"}
        << QStringList{"密码不能为空，首尾不能有空格，最多10个字符！"} << "old1";
    QTest::newRow("initial account has no question")
        << "初始用户" << QStringList{} << QStringList{"该用户没有设置密保问题，请联系管理员!"} << "old1";
}

void tst_Login::forgottenPassword()
{
    QFETCH(QString, problem);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, messages);
    QFETCH(QString, password);

    Tool::Struct_UesrManagement user = TestDatabase::stored(QStringLiteral("王五"));
    user.Problem = problem;
    QVERIFY(Tool::modifyUesrManagement(user));

    ScriptedPrompt prompt;
    for (const QString& answer : answers)
        prompt.texts.enqueue(answer);
    SystemContext context;
    Login login;
    login.SetSystemContext(&context);
    login.findChild<QComboBox*>(QStringLiteral("comboBox_UserName"))->setCurrentText(user.Name);
    login.findChild<QPushButton*>(QStringLiteral("btn_Forget"))->click();

    QCOMPARE(prompt.messages(), messages);
    // No box ever shows a password, and new passwords are typed hidden.
    for (const ScriptedPrompt::Shown& shown : prompt.shown)
        QVERIFY(!shown.text.contains(QStringLiteral("old1")));
    for (int i = 1; i < prompt.echoModes.size(); ++i)
        QCOMPARE(prompt.echoModes.at(i), QLineEdit::Password);
    QVERIFY(Tool::verifyPassword(password, TestDatabase::stored(user.Name).Password));
}

void tst_Login::wrongAnswersCountLikeWrongPasswords_data()
{
    // Steps: p a wrong password, a a wrong answer, r the right answer and a
    // new password, x any further try of the forgotten-password path.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("counts");  // ErrorsNumber after each step
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("audit");
    QTest::addColumn<QString>("lastMessage");
    QTest::newRow("three wrong answers lock") << "aaa" << QStringList{"1", "2", "0"} << "锁定"
                                              << QStringList{"用户登录|密保答案3次错误锁定用户：王五"} << "答案错误!";
    QTest::newRow("one counter for passwords and answers")
        << "pap" << QStringList{"1", "2", "0"} << "锁定" << QStringList{"用户登录|密码3次错误锁定用户：王五"}
        << "密码3次错误，用户已被锁定!";
    QTest::newRow("a locked account answers no question")
        << "aaax" << QStringList{"1", "2", "0", "0"} << "锁定" << QStringList{"用户登录|密保答案3次错误锁定用户：王五"}
        << "用户已被锁定!";
    QTest::newRow("the right answer starts the count again")
        << "aar" << QStringList{"1", "2", "0"} << "正常" << QStringList{"用户管理|修改用户密码"} << "密码修改成功!";
}

// Guessing the security answer is as limited as guessing the password.
void tst_Login::wrongAnswersCountLikeWrongPasswords()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, counts);
    QFETCH(QString, state);
    QFETCH(QStringList, audit);
    QFETCH(QString, lastMessage);
    ScriptedPrompt prompt;
    SystemContext context;
    Login login;
    login.SetSystemContext(&context);
    const QString name = QStringLiteral("王五");
    for (int i = 0; i < steps.size(); ++i) {
        const QChar step = steps.at(i);
        if (step == QLatin1Char('p')) {
            attempt(login, name, QStringLiteral("wrong"));
        } else {
            const int asked = prompt.echoModes.size();
            if (step == QLatin1Char('a'))
                prompt.texts << QStringLiteral("红色");
            else if (step == QLatin1Char('r'))
                prompt.texts << QStringLiteral("蓝色") << QStringLiteral("new1") << QStringLiteral("new1");
            else
                prompt.texts << QStringLiteral("蓝色");
            login.findChild<QComboBox*>(QStringLiteral("comboBox_UserName"))->setCurrentText(name);
            login.findChild<QPushButton*>(QStringLiteral("btn_Forget"))->click();
            if (step == QLatin1Char('x'))
                QCOMPARE(prompt.echoModes.size(), asked);  // no question was put
        }
        QCOMPARE(TestDatabase::stored(name).ErrorsNumber, counts.at(i));
    }
    QCOMPARE(TestDatabase::stored(name).State, state);
    QCOMPARE(TestDatabase::auditLines(), audit);
    QCOMPARE(prompt.messages().last(), lastMessage);
}

QTEST_MAIN(tst_Login)
#include "tst_Login.moc"
