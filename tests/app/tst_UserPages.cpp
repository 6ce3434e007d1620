/*
 * Drives the user-management pages, UserAdd, UserModify and UserQuery, against a test database
 * that init resets before each test to six accounts. A test picks the acting user with login,
 * which copies that stored row into m_context.CurrentUser, and hands m_context to the page through
 * SetSystemContext. It then sets widgets found by object name, presses save or calls a page slot,
 * and checks the prompts recorded in m_prompt, the stored rows and the audit lines. Confirmation
 * questions are answered from m_prompt.answers, which must be enqueued before the call that asks.
 * The pages may change m_context.CurrentUser themselves, and some tests check that they do.
 */
#include "Fakes.h"
#include "ModalDriver.h"
#include "PasswordCheck.h"
#include "ReportSettings.h"
#include "ScriptedPrompt.h"
#include "SystemContext.h"
#include "TestDatabase.h"
#include "UserAdd.h"
#include "UserModify.h"
#include "UserQuery.h"
#include "UserRights.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QtTest>

class tst_UserPages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void addPresets_data();
    void addPresets();
    void addSave_data();
    void addSave();
    void addRefusesSecondSignature();
    void modifyPresets_data();
    void modifyPresets();
    void modifyPasswordOnly();
    void modifyStateAndSignature();
    void modifySignatureOwner_data();
    void modifySignatureOwner();
    void modifyRefusals_data();
    void modifyRefusals();
    void modifyOwnRecordCannotRaise();
    void editorMustHoldTheAccountsRights_data();
    void editorMustHoldTheAccountsRights();
    void ownRecordByRole_data();
    void ownRecordByRole();
    void vanishedRecordIsAFailure();
    void countOrLockStoredWhileOpen_data();
    void countOrLockStoredWhileOpen();
    void listByRole_data();
    void listByRole();
    void rightsReadAsTicks();
    void searchByName();
    void deleteRefusals_data();
    void deleteRefusals();
    void deleteTwo();
    void deletionNeedsItsTrace_data();
    void deletionNeedsItsTrace();
    void signatureClearFailure_data();
    void signatureClearFailure();

private:
    Tool::Struct_UesrManagement login(const QString& name);
    static QCheckBox* box(QWidget* form, const char* flag);
    static QStringList names(UserQuery& page);
    static void mark(UserQuery& page, const QString& name);

    // Records every message shown during a test and supplies queued answers to questions; init
    // clears it, so each test sees only its own prompts.
    ScriptedPrompt m_prompt;
    // The session handed to every page; its CurrentUser is set by login and may be narrowed in
    // memory without touching the stored row.
    SystemContext m_context;
};

namespace {
// The expiry date-time format the pages accept; a date without the time part fails as an expiry in
// the past.
const QString kFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Looks up the pointer-to-member for the UserRights box whose name matches, so a right named by a
// string can be read or set with .* on a record; an unknown name gives nullptr.
UserRights::Flag flagNamed(const QString& name)
{
    for (const UserRights::Box& box : UserRights::boxes())
        if (name == QLatin1String(box.name))
            return box.flag;
    return nullptr;
}
}

// Six accounts, hashed once for the whole program and copied for each test.
void tst_UserPages::init()
{
    // The lambda runs only when the "users" snapshot has to be built. Admin carries "admin-sign"
    // and 操作员一 carries "op1-sign", the two signature texts that the signature and verifier tests
    // rely on.
    QVERIFY(TestDatabase::resetFrom(QStringLiteral("users"), [] {
        Tool::Struct_UesrManagement admin = TestDatabase::user(QStringLiteral("Admin"), QStringLiteral("adminpw"));
        admin.Image = QStringLiteral("admin-sign");
        TestDatabase::add(admin);
        TestDatabase::add(TestDatabase::user(QStringLiteral("管理员二"), QStringLiteral("pw"), QStringLiteral("管理员")));
        TestDatabase::add(TestDatabase::user(QStringLiteral("主管一"), QStringLiteral("pw"), QStringLiteral("主管")));
        TestDatabase::add(TestDatabase::user(QStringLiteral("主管二"), QStringLiteral("pw"), QStringLiteral("主管")));
        Tool::Struct_UesrManagement operator1 =
            TestDatabase::user(QStringLiteral("操作员一"), QStringLiteral("pw"), QStringLiteral("操作员"));
        operator1.Image = QStringLiteral("op1-sign");
        TestDatabase::add(operator1);
        TestDatabase::add(TestDatabase::user(QStringLiteral("操作员二"), QStringLiteral("pw"), QStringLiteral("操作员")));
    }));
    // Prompts and session state from the previous test must not leak into this one's comparisons.
    m_prompt.clear();
    m_context = SystemContext();
}

Tool::Struct_UesrManagement tst_UserPages::login(const QString& name)
{
    m_context.CurrentUser = TestDatabase::stored(name);
    return m_context.CurrentUser;
}

QCheckBox* tst_UserPages::box(QWidget* form, const char* flag)
{
    // Each right's check box is named "checkBox_" followed by the flag name, for example
    // checkBox_ExportExcel.
    return form->findChild<QCheckBox*>(QStringLiteral("checkBox_") + QLatin1String(flag));
}

void tst_UserPages::addPresets_data()
{
    QTest::addColumn<QString>("loggedIn");
    // Only "ExportExcel" is acted on; an empty value narrows nothing.
    QTest::addColumn<QString>("lacking");  // a right the logged-in user does not hold
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("roles");
    // "checked enabled" for DeleteUser, DeleteChannel, SQLBackups, ExportExcel
    QTest::addColumn<QString>("states");

    const QStringList all{"管理员", "主管", "操作员"};
    // Each states entry is "C" or "-" for checked and "E" or "D" for enabled. In "-D -D CE CE",
    // DeleteUser and DeleteChannel are unchecked and fixed, while SQLBackups and ExportExcel are
    // checked and still editable.
    QTest::newRow("administrator") << "管理员二" << "" << "管理员" << all << "CD CD CD CD";
    QTest::newRow("administrator makes an operator") << "管理员二" << "" << "操作员" << all << "-D -D CE CE";
    QTest::newRow("administrator makes a supervisor") << "管理员二" << "" << "主管" << all << "-D CE CE CE";
    QTest::newRow("supervisor") << "主管一" << "" << "主管" << QStringList{"主管", "操作员"} << "-D CE CE CE";
    QTest::newRow("supervisor cannot grant what he lacks")
        << "主管一" << "ExportExcel" << "主管" << QStringList{"主管", "操作员"} << "-D CE CE -D";
    // With no role offered the combo stays empty, so chosen is empty and the states are the form's
    // defaults, with ExportExcel fixed off because the operator lacks it.
    QTest::newRow("operator has no role to give") << "操作员一" << "ExportExcel" << "" << QStringList() << "CE CE CE -D";
}

void tst_UserPages::addPresets()
{
    QFETCH(QString, loggedIn);
    QFETCH(QString, lacking);
    QFETCH(QString, chosen);
    QFETCH(QStringList, roles);
    QFETCH(QString, states);
    login(loggedIn);
    // The right is removed from the session only, so the page must read the editor's rights from
    // the context and not from the database.
    if (lacking == QLatin1String("ExportExcel"))
        m_context.CurrentUser.ExportExcel = false;
    UserAdd page;
    page.SetSystemContext(&m_context);
    auto* rights = page.findChild<QComboBox*>(QStringLiteral("comboBox_Rights"));
    QStringList offered;
    // The roles are compared in combo order, so the page must offer them in the order listed.
    for (int i = 0; i < rights->count(); ++i)
        offered << rights->itemText(i);
    QCOMPARE(offered, roles);
    // Choosing a role applies that role's preset to the check boxes before they are read.
    if (!chosen.isEmpty())
        rights->setCurrentText(chosen);
    QStringList shown;
    for (const char* flag : {"DeleteUser", "DeleteChannel", "SQLBackups", "ExportExcel"})
        shown << QString(box(&page, flag)->isChecked() ? QStringLiteral("C") : QStringLiteral("-"))
                     + (box(&page, flag)->isEnabled() ? QStringLiteral("E") : QStringLiteral("D"));
    QCOMPARE(shown.join(QLatin1Char(' ')), states);
}

void tst_UserPages::addSave_data()
{
    QTest::addColumn<QString>("loggedIn");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<QString>("message");
    // Computed at run time one year ahead, so that the row stays in the future whenever the test
    // runs.
    const QString later = QDateTime::currentDateTime().addYears(1).toString(kFormat);
    const QString bad = QStringLiteral("请输入正确的参数！");
    QTest::newRow("saved") << "管理员二" << "新用户" << "np1" << "答" << "90" << later << "添加数据成功!";
    QTest::newRow("operator cannot save") << "操作员一" << "新用户" << "np1" << "答" << "90" << later
                                         << "当前用户没有权限使用该功能！";
    QTest::newRow("empty name") << "管理员二" << "" << "np1" << "答" << "90" << later << bad;
    QTest::newRow("empty password") << "管理员二" << "新用户" << "" << "答" << "90" << later << bad;
    // A leading blank is refused: the stored hash would be of " np1", which a typed "np1" never
    // matches.
    QTest::newRow("password the login could not match") << "管理员二" << "新用户" << " np1" << "答" << "90" << later
                                                        << bad;
    QTest::newRow("empty answer") << "管理员二" << "新用户" << "np1" << "" << "90" << later << bad;
    QTest::newRow("empty days") << "管理员二" << "新用户" << "np1" << "答" << "" << later << bad;
    QTest::newRow("expiry in the past") << "管理员二" << "新用户" << "np1" << "答" << "90" << "2020-01-01 00:00:00"
                                        << "用户有效期小于当前时间！";
    // A date without its time part is refused with the same message as a past expiry.
    QTest::newRow("expiry incomplete") << "管理员二" << "新用户" << "np1" << "答" << "90" << "2030-01-01"
                                       << "用户有效期小于当前时间！";
}

void tst_UserPages::addSave()
{
    QFETCH(QString, loggedIn);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, answer);
    QFETCH(QString, days);
    QFETCH(QString, expiry);
    QFETCH(QString, message);
    login(loggedIn);
    UserAdd page;
    page.SetSystemContext(&m_context);
    // The operator role fixes the preset that the stored rights are checked against after a
    // successful save.
    page.findChild<QComboBox*>(QStringLiteral("comboBox_Rights"))->setCurrentText(QStringLiteral("操作员"));
    page.findChild<QLineEdit*>(QStringLiteral("lineEdit_Name"))->setText(name);
    page.findChild<QLineEdit*>(QStringLiteral("lineEdit_Password"))->setText(password);
    page.findChild<QLineEdit*>(QStringLiteral("lineEdit_Answer"))->setText(answer);
    page.findChild<QLineEdit*>(QStringLiteral("lineEdit_PasswordTime"))->setText(days);
    page.findChild<QLineEdit*>(QStringLiteral("lineEdit_ExpirationDate"))->setText(expiry);
    // The password field must hide what is typed.
    QCOMPARE(page.findChild<QLineEdit*>(QStringLiteral("lineEdit_Password"))->echoMode(), QLineEdit::Password);
    page.findChild<QPushButton*>(QStringLiteral("pushButton_Save"))->click();

    // Exactly one prompt per save, whether it succeeds or is refused.
    QCOMPARE(m_prompt.messages(), QStringList{message});
    const Tool::Struct_UesrManagement stored = TestDatabase::stored(QStringLiteral("新用户"));
    const bool saved = message == QStringLiteral("添加数据成功!");
    QCOMPARE(stored.Name.isEmpty(), !saved);
    // Only a successful save writes the audit line, and it names the new user.
    QCOMPARE(TestDatabase::auditLines(), saved ? QStringList{"用户管理|添加用户：新用户"} : QStringList());
    if (saved) {
        QCOMPARE(stored.Rights, QStringLiteral("操作员"));
        // Password and answer are stored hashed, so they are checked with verifyPassword against
        // the plain text typed.
        QVERIFY(Tool::verifyPassword(password, stored.Password));
        QVERIFY(Tool::verifyPassword(answer, stored.Answer));
        QVERIFY(stored.ExportWord && !stored.DeleteUser && !stored.DeleteChannel && stored.SaveAcquisition);
    }
}

void tst_UserPages::addRefusesSecondSignature()
{
    login(QStringLiteral("管理员二"));
    UserAdd page;
    page.SetSystemContext(&m_context);
    page.findChild<QLineEdit*>(QStringLiteral("lineEdit_Name"))->setText(QStringLiteral("签名者"));
    page.findChild<QLineEdit*>(QStringLiteral("lineEdit_Password"))->setText(QStringLiteral("pw"));
    page.findChild<QLineEdit*>(QStringLiteral("lineEdit_Answer"))->setText(QStringLiteral("a"));
    // "op1-sign" already belongs to 操作员一 in init's data, so this save must be refused and store no
    // row.
    page.findChild<QLineEdit*>(QStringLiteral("lineEdit_Autograph"))->setText(QStringLiteral("op1-sign"));
    page.findChild<QPushButton*>(QStringLiteral("pushButton_Save"))->click();
    QCOMPARE(m_prompt.messages(), QStringList{"签名重复!"});
    QVERIFY(TestDatabase::stored(QStringLiteral("签名者")).Name.isEmpty());
}

void tst_UserPages::modifyPresets_data()
{
    QTest::addColumn<QString>("loggedIn");
    QTest::addColumn<QString>("lacking");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("chosen");
    // "checked enabled" for DeleteUser, DeleteChannel, DeleteVerification, ExportExcel, SQLBackups
    QTest::addColumn<QString>("states");

    // The report download, delete and export boxes keep their enabled state
    // through every preset.
    QTest::newRow("administrator edits an administrator") << "Admin" << "" << "管理员二" << "" << "CD CD CE CE CD";
    // Choosing 操作员 leaves DeleteVerification unchecked but editable ("-E"), while both delete
    // boxes are fixed off.
    QTest::newRow("made an operator") << "Admin" << "" << "管理员二" << "操作员" << "-D -D -E CE CE";
    QTest::newRow("made a supervisor") << "Admin" << "" << "管理员二" << "主管" << "-D CE CE CE CE";
    QTest::newRow("supervisor edits an operator") << "主管一" << "" << "操作员一" << "" << "CD CD CE CE CE";
    // ExportExcel shows "CD": checked as stored on 操作员一, but fixed because the editor does not
    // hold that right.
    QTest::newRow("supervisor keeps what he lacks as stored")
        << "主管一" << "ExportExcel" << "操作员一" << "主管" << "-D CE CE CD CE";
}

void tst_UserPages::modifyPresets()
{
    QFETCH(QString, loggedIn);
    QFETCH(QString, lacking);
    QFETCH(QString, edited);
    QFETCH(QString, chosen);
    QFETCH(QString, states);
    login(loggedIn);
    if (lacking == QLatin1String("ExportExcel"))
        m_context.CurrentUser.ExportExcel = false;
    UserModify dialog;
    // UserModify takes the edited record as read now; later tests depend on the dialog keeping
    // this copy.
    dialog.SetSystemContext(&m_context, TestDatabase::stored(edited));
    auto* rights = dialog.findChild<QComboBox*>(QStringLiteral("comboBox_Rights"));
    // Editing another account leaves the role combo open in every row here.
    QVERIFY(rights->isEnabled());
    if (!chosen.isEmpty())
        rights->setCurrentText(chosen);
    QStringList shown;
    for (const char* flag : {"DeleteUser", "DeleteChannel", "DeleteVerification", "ExportExcel", "SQLBackups"})
        shown << QString(box(&dialog, flag)->isChecked() ? QStringLiteral("C") : QStringLiteral("-"))
                     + (box(&dialog, flag)->isEnabled() ? QStringLiteral("E") : QStringLiteral("D"));
    QCOMPARE(shown.join(QLatin1Char(' ')), states);
}

void tst_UserPages::modifyPasswordOnly()
{
    login(QStringLiteral("管理员二"));
    const Tool::Struct_UesrManagement before = TestDatabase::stored(QStringLiteral("操作员一"));
    UserModify dialog;
    dialog.SetSystemContext(&m_context, before);
    // The dialog never shows what is stored.
    QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Password"))->text().isEmpty());
    QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Answer"))->text().isEmpty());
    dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Password"))->setText(QStringLiteral("changed1"));
    dialog.findChild<QPushButton*>(QStringLiteral("pushButton_Save"))->click();

    // A successful save accepts the dialog.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Only the password change is audited, because nothing else was changed.
    QCOMPARE(TestDatabase::auditLines(), QStringList{"用户管理|修改用户密码"});
    const Tool::Struct_UesrManagement after = TestDatabase::stored(QStringLiteral("操作员一"));
    QVERIFY(Tool::verifyPassword(QStringLiteral("changed1"), after.Password));
    // The answer hash, role and registration time stay as stored, since the blank answer field
    // must not overwrite them.
    QCOMPARE(after.Answer, before.Answer);
    QCOMPARE(after.Rights, before.Rights);
    QCOMPARE(after.RegistrationTime, before.RegistrationTime);
}

void tst_UserPages::modifyStateAndSignature()
{
    // Admin starts locked with two wrong entries counted, so that the save below must both unlock
    // and reset the count.
    Tool::modifyUesrManagementErrorsNumber(QStringLiteral("Admin"), QStringLiteral("2"), QStringLiteral("锁定"));
    QString verifier;
    // The read only has to succeed, which shows the verifier setting exists before it is
    // overwritten.
    QVERIFY(Tool::getSystemSet(QStringLiteral("ReportSet_Verifier"), verifier));
    // Makes Admin's confirmed signature the report verifier, the state that a changed signature
    // must end.
    QVERIFY(Tool::modifySystemSet(QStringLiteral("ReportSet_Verifier"), QStringLiteral("admin-sign")));
    login(QStringLiteral("管理员二"));
    UserModify dialog;
    dialog.SetSystemContext(&m_context, TestDatabase::stored(QStringLiteral("Admin")));
    // The role of the Admin account cannot be changed from this dialog, but its signature can.
    QVERIFY(!dialog.findChild<QComboBox*>(QStringLiteral("comboBox_Rights"))->isEnabled());
    QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Autograph"))->isEnabled());
    dialog.findChild<QComboBox*>(QStringLiteral("comboBox_State"))->setCurrentText(QStringLiteral("正常"));
    dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Autograph"))->setText(QStringLiteral("new-sign"));
    dialog.findChild<QPushButton*>(QStringLiteral("pushButton_Save"))->click();

    QCOMPARE(m_prompt.messages(), QStringList{"数据修改成功!"});
    const Tool::Struct_UesrManagement admin = TestDatabase::stored(QStringLiteral("Admin"));
    QCOMPARE(admin.State, QStringLiteral("正常"));
    // Unlocking sets the wrong-entry count back to 0.
    QCOMPARE(admin.ErrorsNumber, QStringLiteral("0"));
    QCOMPARE(admin.Image, QStringLiteral("new-sign"));
    // Admin confirmed "admin-sign", not the new text: the choice ends.
    QVERIFY(Tool::getSystemSet(QStringLiteral("ReportSet_Verifier"), verifier));
    // "空" is the value the verifier setting holds once no signature is chosen.
    QCOMPARE(verifier, QStringLiteral("空"));
    // State and signature changes each get their own audit line, state first.
    QCOMPARE(TestDatabase::auditLines(),
             (QStringList{"用户管理|修改用户状态为：正常", "用户管理|修改电子签名为：new-sign"}));
}

// A signature text names one account, and a signature chosen for the
// reports lasts only while its owner may sign with it as he confirmed it.
void tst_UserPages::modifySignatureOwner_data()
{
    QTest::addColumn<QString>("state");
    // An empty expiry leaves the stored date in the field.
    QTest::addColumn<QString>("expiry");  // empty: as stored
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("storedImage");
    QTest::addColumn<QString>("verifier");  // the stored report verifier afterwards
    QTest::addColumn<QStringList>("audit");
    QTest::newRow("another account's text refused")
        << "正常" << "" << "op1-sign" << "签名重复!" << "admin-sign" << "admin-sign" << QStringList{};
    QTest::newRow("own text kept") << "正常" << "" << "admin-sign" << "数据修改成功!" << "admin-sign" << "admin-sign"
                                   << QStringList{};
    // Locking the owner ends the chosen verifier even though the signature text itself is
    // unchanged.
    QTest::newRow("locked") << "锁定" << "" << "admin-sign" << "数据修改成功!" << "admin-sign" << "空"
                            << QStringList{"用户管理|修改用户状态为：锁定"};
    // A past expiry ends the verifier too; the expiry change itself writes no audit line.
    QTest::newRow("expired") << "正常" << "2021-06-01 00:00:00" << "admin-sign" << "数据修改成功!" << "admin-sign"
                             << "空" << QStringList{};
}

void tst_UserPages::modifySignatureOwner()
{
    QFETCH(QString, state);
    QFETCH(QString, expiry);
    QFETCH(QString, image);
    QFETCH(QString, message);
    QFETCH(QString, storedImage);
    QFETCH(QString, verifier);
    QFETCH(QStringList, audit);
    QString value;
    QVERIFY(Tool::getSystemSet(QStringLiteral("ReportSet_Verifier"), value));
    QVERIFY(Tool::modifySystemSet(QStringLiteral("ReportSet_Verifier"), QStringLiteral("admin-sign")));
    login(QStringLiteral("管理员二"));
    UserModify dialog;
    dialog.SetSystemContext(&m_context, TestDatabase::stored(QStringLiteral("Admin")));
    // Every row sets the state, even when it is the stored one, so that an unchanged state
    // produces no audit line.
    dialog.findChild<QComboBox*>(QStringLiteral("comboBox_State"))->setCurrentText(state);
    if (!expiry.isEmpty())
        dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_ExpirationDate"))->setText(expiry);
    dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Autograph"))->setText(image);
    dialog.findChild<QPushButton*>(QStringLiteral("pushButton_Save"))->click();

    QCOMPARE(m_prompt.messages(), QStringList{message});
    QCOMPARE(TestDatabase::stored(QStringLiteral("Admin")).Image, storedImage);
    QList<Tool::Struct_UesrManagement> owners;
    // In every row "op1-sign" still has exactly one owner, so a refused text was not stored on
    // Admin as well.
    QVERIFY(Tool::getUesrManagementAutograph(owners, QStringLiteral("op1-sign")));
    QCOMPARE(owners.size(), 1);
    QVERIFY(Tool::getSystemSet(QStringLiteral("ReportSet_Verifier"), value));
    QCOMPARE(value, verifier);
    QCOMPARE(TestDatabase::auditLines(), audit);
}

void tst_UserPages::modifyRefusals_data()
{
    QTest::addColumn<QString>("loggedIn");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("message");
    const QString bad = QStringLiteral("请输入正确的参数！");
    QTest::newRow("operator does not edit another operator")
        << "操作员一" << "操作员二" << "neu1" << "" << "当前用户没有权限使用该功能！";
    QTest::newRow("supervisor does not edit an administrator")
        << "主管一" << "管理员二" << "neu1" << "" << "当前用户没有权限使用该功能！";
    // The trailing blank is refused, for the same reason as the leading blank in addSave.
    QTest::newRow("password with a blank") << "管理员二" << "操作员一" << "neu1 " << "" << bad;
    // Choosing a new security question without typing its answer is refused.
    QTest::newRow("new question without its answer") << "管理员二" << "操作员一" << "neu1" << "你的家乡是哪里？"
                                                     << bad;
}

// A refused save stores nothing and audits nothing, also not the changes
// that were read before the refusal.
void tst_UserPages::modifyRefusals()
{
    QFETCH(QString, loggedIn);
    QFETCH(QString, edited);
    QFETCH(QString, password);
    QFETCH(QString, question);
    QFETCH(QString, message);
    login(loggedIn);
    const Tool::Struct_UesrManagement before = TestDatabase::stored(edited);
    UserModify dialog;
    dialog.SetSystemContext(&m_context, before);
    dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Password"))->setText(password);
    if (!question.isEmpty())
        dialog.findChild<QComboBox*>(QStringLiteral("comboBox_Problem"))->setCurrentText(question);
    // Enabling the button here makes the click reach the save handler even where the dialog
    // disabled it, so the refusal has to come from save's own checks.
    dialog.findChild<QPushButton*>(QStringLiteral("pushButton_Save"))->setEnabled(true);
    dialog.findChild<QPushButton*>(QStringLiteral("pushButton_Save"))->click();
    QCOMPARE(m_prompt.messages(), QStringList{message});
    QVERIFY(dialog.result() != QDialog::Accepted);
    // Comparing the hash shows that the new password was not stored.
    QCOMPARE(TestDatabase::stored(edited).Password, before.Password);
    QVERIFY(TestDatabase::audit().isEmpty());
}

void tst_UserPages::modifyOwnRecordCannotRaise()
{
    // The reduced rights are stored before login, so the session and the dialog both start without
    // DeleteUser and ExportExcel.
    Tool::Struct_UesrManagement me = TestDatabase::stored(QStringLiteral("主管一"));
    me.DeleteUser = false;
    me.ExportExcel = false;
    Tool::modifyUesrManagement(me);
    login(QStringLiteral("主管一"));
    UserModify dialog;
    dialog.SetSystemContext(&m_context, TestDatabase::stored(QStringLiteral("主管一")));
    // On his own record the role is fixed, rights he lacks are fixed off, and a right he holds,
    // ViewLog, may still be given up.
    QVERIFY(!dialog.findChild<QComboBox*>(QStringLiteral("comboBox_Rights"))->isEnabled());
    QVERIFY(!box(&dialog, "ExportExcel")->isEnabled());
    QVERIFY(!box(&dialog, "DeleteUser")->isEnabled());
    QVERIFY(box(&dialog, "ViewLog")->isEnabled());
    box(&dialog, "ViewLog")->setChecked(false);
    dialog.findChild<QPushButton*>(QStringLiteral("pushButton_Save"))->click();
    QCOMPARE(m_prompt.messages(), QStringList{"数据修改成功!"});
    // Giving up a right of his own takes effect at once.
    QVERIFY(!m_context.CurrentUser.ViewLog);
    QVERIFY(!m_context.CurrentUser.ExportExcel);
    // Giving up a right does not change the role.
    QCOMPARE(m_context.CurrentUser.Rights, QStringLiteral("主管"));
    // The right is dropped in the database as well as in the session.
    QVERIFY(!TestDatabase::stored(QStringLiteral("主管一")).ViewLog);
}

void tst_UserPages::editorMustHoldTheAccountsRights_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("editorLacks");   // a right the editor does not hold
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("accountLacks");  // a right the account does not hold
    QTest::addColumn<bool>("allowed");
    // Admin holds every right, so only an editor holding all of them may change it.
    QTest::newRow("administrator with every right edits Admin") << "管理员二" << "" << "Admin" << "" << true;
    QTest::newRow("administrator without DeleteUser edits Admin") << "管理员二" << "DeleteUser" << "Admin" << "" << false;
    // "all but users" clears every right and gives back only the four user-management ones.
    QTest::newRow("administrator with user rights only edits Admin") << "管理员二" << "all but users" << "Admin" << ""
                                                                      << false;
    QTest::newRow("administrator without ViewLog edits an operator holding it")
        << "管理员二" << "ViewLog" << "操作员二" << "" << false;
    // The editor lacks ViewLog, but so does the account, so nothing is gained and the edit is
    // allowed.
    QTest::newRow("administrator without ViewLog edits an operator without it")
        << "管理员二" << "ViewLog" << "操作员二" << "ViewLog" << true;
    QTest::newRow("supervisor edits an operator") << "主管一" << "" << "操作员二" << "" << true;
    QTest::newRow("supervisor without ExportPDF edits an operator holding it")
        << "主管一" << "ExportPDF" << "操作员二" << "" << false;
}

// Nobody gains rights through another account: changing it, its password
// included, needs every right it holds.
void tst_UserPages::editorMustHoldTheAccountsRights()
{
    QFETCH(QString, editor);
    QFETCH(QString, editorLacks);
    QFETCH(QString, account);
    QFETCH(QString, accountLacks);
    QFETCH(bool, allowed);
    // The account loses the right in its stored row before the dialog reads it.
    if (!accountLacks.isEmpty()) {
        Tool::Struct_UesrManagement target = TestDatabase::stored(account);
        target.*flagNamed(accountLacks) = false;
        QVERIFY(Tool::modifyUesrManagement(target));
    }
    login(editor);
    // The loop clears every right of the session, then the four user-management rights are set
    // again.
    if (editorLacks == QLatin1String("all but users")) {
        for (const UserRights::Box& entry : UserRights::boxes())
            m_context.CurrentUser.*(entry.flag) = false;
        for (const char* right : {"AddUser", "QueryUser", "ModifyUser", "DeleteUser"})
            m_context.CurrentUser.*flagNamed(QLatin1String(right)) = true;
    } else if (!editorLacks.isEmpty()) {
        m_context.CurrentUser.*flagNamed(editorLacks) = false;
    }
    const Tool::Struct_UesrManagement before = TestDatabase::stored(account);
    UserModify dialog;
    dialog.SetSystemContext(&m_context, before);
    auto* save = dialog.findChild<QPushButton*>(QStringLiteral("pushButton_Save"));
    // The dialog already shows the verdict through the save button's state.
    QCOMPARE(save->isEnabled(), allowed);
    dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Password"))->setText(QStringLiteral("taken1"));
    // An account whose stored Problem is this value also gets an answer typed, so that a refusal
    // can only come from the rights check and not from missing input.
    if (before.Problem == QStringLiteral("初始用户"))
        dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Answer"))->setText(QStringLiteral("答"));
    save->setEnabled(true);  // as if the button had been reached anyway
    save->click();
    QCOMPARE(m_prompt.messages(),
             QStringList{allowed ? QStringLiteral("数据修改成功!") : QStringLiteral("当前用户没有权限使用该功能！")});
    // The new password is stored exactly when the edit is allowed, and the audit line follows the
    // same rule.
    QCOMPARE(Tool::verifyPassword(QStringLiteral("taken1"), TestDatabase::stored(account).Password), allowed);
    QCOMPARE(TestDatabase::auditLines(), allowed ? QStringList{"用户管理|修改用户密码"} : QStringList());
}

void tst_UserPages::ownRecordByRole_data()
{
    QTest::addColumn<QString>("me");
    QTest::addColumn<bool>("keepsLimits");  // expiry, state and ageing stay as stored
    QTest::addColumn<bool>("rightsEditable");  // the administrator preset fixes every box
    QTest::addColumn<bool>("keepsRights");
    // The administrator row expects all limits and rights to follow the form; only the operator's
    // ViewLog stays as stored.
    QTest::newRow("administrator") << "管理员二" << false << false << false;
    QTest::newRow("supervisor") << "主管一" << true << true << false;
    QTest::newRow("operator") << "操作员一" << true << false << true;
}

// Everyone may save his own record with a new password; below the
// administrators expiry, state and ageing stay as stored, and an operator's
// rights too, even when the form was made to say otherwise.
void tst_UserPages::ownRecordByRole()
{
    QFETCH(QString, me);
    QFETCH(bool, keepsLimits);
    QFETCH(bool, rightsEditable);
    QFETCH(bool, keepsRights);
    login(me);
    const Tool::Struct_UesrManagement before = TestDatabase::stored(me);
    UserModify dialog;
    dialog.SetSystemContext(&m_context, before);
    auto* expiry = dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_ExpirationDate"));
    auto* state = dialog.findChild<QComboBox*>(QStringLiteral("comboBox_State"));
    auto* cycle = dialog.findChild<QCheckBox*>(QStringLiteral("checkBox_PasswordCycle"));
    auto* days = dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_PasswordTime"));
    // The four limit fields are open only to the administrator row.
    QCOMPARE(expiry->isEnabled(), !keepsLimits);
    QCOMPARE(state->isEnabled(), !keepsLimits);
    QCOMPARE(cycle->isEnabled(), !keepsLimits);
    QCOMPARE(days->isEnabled(), !keepsLimits);
    QCOMPARE(box(&dialog, "ViewLog")->isEnabled(), rightsEditable);
    // Save stays enabled on his own record in every row.
    QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("pushButton_Save"))->isEnabled());

    dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Password"))->setText(QStringLiteral("mine1"));
    // Each limit field is set to something other than what is stored; setting a disabled widget
    // from code stands for a form made to say otherwise.
    expiry->setText(QStringLiteral("2099-01-01 00:00:00"));
    cycle->setChecked(!before.PasswordCycle);
    days->setText(QStringLiteral("999"));
    box(&dialog, "ViewLog")->setChecked(false);
    dialog.findChild<QPushButton*>(QStringLiteral("pushButton_Save"))->click();

    QCOMPARE(m_prompt.messages(), QStringList{"数据修改成功!"});
    const Tool::Struct_UesrManagement after = TestDatabase::stored(me);
    QVERIFY(Tool::verifyPassword(QStringLiteral("mine1"), after.Password));
    QCOMPARE(after.Rights, before.Rights);
    // Each equality holds exactly for the rows that keep their limits.
    QCOMPARE(after.ExpirationDate == before.ExpirationDate, keepsLimits);
    QCOMPARE(after.PasswordCycle == before.PasswordCycle, keepsLimits);
    QCOMPARE(after.PasswordLong == before.PasswordLong, keepsLimits);
    // The state combo is never touched, so the state stays as stored in every row.
    QCOMPARE(after.State, before.State);
    QCOMPARE(after.ViewLog, keepsRights);
    // The session follows what was stored, so the new ViewLog holds at once.
    QCOMPARE(m_context.CurrentUser.ViewLog, keepsRights);
}

// A record removed while its dialog or list was open: nothing is changed,
// and nothing claims it was.
void tst_UserPages::vanishedRecordIsAFailure()
{
    login(QStringLiteral("管理员二"));
    UserModify dialog;
    dialog.SetSystemContext(&m_context, TestDatabase::stored(QStringLiteral("操作员二")));
    // The record is deleted after the dialog has read it, so the save updates a row that no longer
    // exists.
    QVERIFY(Tool::deleteUesrManagement(QStringLiteral("操作员二")));
    dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Password"))->setText(QStringLiteral("gone1"));
    dialog.findChild<QPushButton*>(QStringLiteral("pushButton_Save"))->click();
    QCOMPARE(m_prompt.messages(), QStringList{"修改数据失败!"});
    QVERIFY(dialog.result() != QDialog::Accepted);
    // A failed save writes no audit entry at all.
    QVERIFY(TestDatabase::audit().isEmpty());

    // The first half's prompts are cleared so that the list comparison below sees only the
    // delete's prompts.
    m_prompt.clear();
    UserQuery page;
    page.SetSystemContext(&m_context);
    mark(page, QStringLiteral("操作员一"));
    QVERIFY(Tool::deleteUesrManagement(QStringLiteral("操作员一")));
    // Answers the confirmation question; without a queued Yes the delete would not go ahead.
    m_prompt.answers.enqueue(QMessageBox::Yes);
    page.DeleteSelected();
    // Confirmation first, then the failure; no success message appears for the vanished row.
    QCOMPARE(m_prompt.messages(), (QStringList{"是否删除选中的用户?", "删除数据库失败!"}));
    QVERIFY(!TestDatabase::auditLines().contains(QStringLiteral("用户管理|删除用户：操作员一")));
}

void tst_UserPages::countOrLockStoredWhileOpen_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("count");   // stored while the dialog is open
    QTest::addColumn<QString>("state");   // empty: left as it is
    QTest::addColumn<QString>("countAfter");
    QTest::addColumn<QString>("stateAfter");
    QTest::addColumn<QStringList>("audit");
    // A password check locked the account (its third wrong entry) while
    // the form still showed it open.
    QTest::newRow("administrator saves a remark, locked meanwhile")
        << "管理员二" << "操作员一" << "0" << "锁定" << "0" << "锁定" << QStringList();
    QTest::newRow("supervisor saves his own record, locked meanwhile")
        << "主管一" << "主管一" << "0" << "锁定" << "0" << "锁定" << QStringList();
    // The operator's own save keeps the count of 2 that a password check stored meanwhile, and the
    // state stays normal.
    QTest::newRow("operator saves his own record, counted meanwhile")
        << "操作员一" << "操作员一" << "2" << "" << "2" << "正常" << QStringList();
    QTest::newRow("operator saves his own record, locked by its count meanwhile")
        << "操作员一" << "操作员一" << "3" << "" << "3" << "正常" << QStringList();
    // An administrator saving an open account sets its count back to 0:
    // that is how a lock held by its count alone is ended.
    QTest::newRow("administrator saves a remark, counted meanwhile")
        << "管理员二" << "操作员一" << "2" << "" << "0" << "正常" << QStringList();
    // Which unlocks an account that its count alone held locked.
    QTest::newRow("administrator saves a remark, locked by its count meanwhile")
        << "管理员二" << "操作员一" << "3" << "" << "0" << "正常" << QStringList{"用户管理|修改用户状态为：正常"};
}

// The form holds the row as read when it opened; a count or lock stored by a
// password check since then is not undone by saving it, and what the save
// does unlock is audited.
void tst_UserPages::countOrLockStoredWhileOpen()
{
    QFETCH(QString, editor);
    QFETCH(QString, account);
    QFETCH(QString, count);
    QFETCH(QString, state);
    QFETCH(QString, countAfter);
    QFETCH(QString, stateAfter);
    QFETCH(QStringList, audit);
    login(editor);
    UserModify dialog;
    // The dialog reads the row before the count and lock are stored, which is the order this test
    // depends on.
    dialog.SetSystemContext(&m_context, TestDatabase::stored(account));
    QVERIFY(Tool::modifyUesrManagementErrorsNumber(account, count, state));
    // The remark is the only field changed, so any change to the count or state comes from how
    // save handles the meanwhile values.
    dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Remarks"))->setText(QStringLiteral("saved meanwhile"));
    dialog.findChild<QPushButton*>(QStringLiteral("pushButton_Save"))->click();

    QCOMPARE(m_prompt.messages(), QStringList{"数据修改成功!"});
    const Tool::Struct_UesrManagement after = TestDatabase::stored(account);
    QCOMPARE(after.Remarks, QStringLiteral("saved meanwhile"));
    QCOMPARE(after.ErrorsNumber, countAfter);
    QCOMPARE(after.State, stateAfter);
    // Audit lines appear only where the save itself unlocks, as in the last row.
    QCOMPARE(TestDatabase::auditLines(), audit);
}

QStringList tst_UserPages::names(UserQuery& page)
{
    // Column 1 of each row holds the user name.
    const auto* table = page.findChild<QTableWidget*>(QStringLiteral("tableWidget_List"));
    QStringList list;
    for (int row = 0; row < table->rowCount(); ++row)
        list << table->item(row, 1)->text();
    return list;
}

void tst_UserPages::mark(UserQuery& page, const QString& name)
{
    // Column 0 holds a cell widget containing the row's selection check box; a name that is not
    // listed marks nothing.
    const auto* table = page.findChild<QTableWidget*>(QStringLiteral("tableWidget_List"));
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 1)->text() == name)
            table->cellWidget(row, 0)->findChild<QCheckBox*>()->setChecked(true);
}

void tst_UserPages::listByRole_data()
{
    QTest::addColumn<QString>("loggedIn");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("administrator") << "管理员二"
                                   << QStringList{"Admin", "管理员二", "主管一", "主管二", "操作员一", "操作员二"};
    QTest::newRow("supervisor") << "主管一" << QStringList{"主管一", "操作员一", "操作员二"};
    QTest::newRow("operator") << "操作员二" << QStringList{"操作员二"};
}

void tst_UserPages::listByRole()
{
    QFETCH(QString, loggedIn);
    QFETCH(QStringList, listed);
    login(loggedIn);
    UserQuery page;
    page.SetSystemContext(&m_context);
    // The names are compared in list order, which the page keeps by role.
    QCOMPARE(names(page), listed);
    const auto* table = page.findChild<QTableWidget*>(QStringLiteral("tableWidget_List"));
    // The table has 40 columns; the last one, column 39, holds the audit-log download right.
    QCOMPARE(table->columnCount(), 40);
    QCOMPARE(table->horizontalHeaderItem(39)->text(), QStringLiteral("下载审计日志"));
    // The first listed account holds that right, so its cell shows a tick.
    QCOMPARE(table->item(0, 39)->text(), QStringLiteral("✓"));
    // Opening the page writes one audit line, even before any search.
    QCOMPARE(TestDatabase::auditLines(), QStringList{"用户管理|查看用户信息"});
}

void tst_UserPages::rightsReadAsTicks()
{
    Tool::Struct_UesrManagement limited =
        TestDatabase::user(QStringLiteral("只读"), QStringLiteral("pw"), QStringLiteral("操作员"));
    // Every right is cleared, then QueryUser alone is set, so exactly one right column may show a
    // tick.
    TestDatabase::setAllRights(limited, false);
    limited.QueryUser = true;
    TestDatabase::add(limited);
    login(QStringLiteral("Admin"));
    UserQuery page;
    page.SetSystemContext(&m_context);
    const auto* table = page.findChild<QTableWidget*>(QStringLiteral("tableWidget_List"));
    // The row is located by name, so the test does not depend on where the new account sorts.
    const int row = names(page).indexOf(QStringLiteral("只读"));
    QVERIFY(row >= 0);
    // Columns 7..39 hold the rights in record order; "查询用户" is column 35.
    QCOMPARE(table->horizontalHeaderItem(35)->text(), QStringLiteral("查询用户"));
    // Every right column other than 35 must be empty text, not merely without a tick.
    for (int column = 7; column < 40; ++column)
        QCOMPARE(table->item(row, column)->text(), column == 35 ? QStringLiteral("✓") : QString());
}

void tst_UserPages::searchByName()
{
    login(QStringLiteral("主管一"));
    UserQuery page;
    page.SetSystemContext(&m_context);
    // "一" matches names in each role, but the supervisor sees only himself and the operators, so
    // two names remain.
    page.findChild<QLineEdit*>(QStringLiteral("lineEdit_Name"))->setText(QStringLiteral("一"));
    page.findChild<QPushButton*>(QStringLiteral("pushButton_Search"))->click();
    QCOMPARE(names(page), (QStringList{"主管一", "操作员一"}));
    // The search is audited with the text searched for.
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("用户管理|用户查询：一"));

    // "二" also names an administrator and another supervisor: the search
    // keeps the supervisor's view, operators and himself only.
    page.findChild<QLineEdit*>(QStringLiteral("lineEdit_Name"))->setText(QStringLiteral("二"));
    page.findChild<QPushButton*>(QStringLiteral("pushButton_Search"))->click();
    QCOMPARE(names(page), QStringList{"操作员二"});

    // A quote is just a character of the name searched for.
    page.findChild<QLineEdit*>(QStringLiteral("lineEdit_Name"))->setText(QStringLiteral("O'Neil"));
    page.findChild<QPushButton*>(QStringLiteral("pushButton_Search"))->click();
    // The quote reaches the query as text: no name matches, and the search neither fails nor
    // widens.
    QCOMPARE(names(page), QStringList());

    login(QStringLiteral("操作员一"));
    UserQuery own;
    own.SetSystemContext(&m_context);
    // Counted before the search, so the comparison shows that an operator's search adds no audit
    // entry.
    const int entries = TestDatabase::audit().size();
    own.findChild<QPushButton*>(QStringLiteral("pushButton_Search"))->click();
    QCOMPARE(names(own), QStringList{"操作员一"});
    QCOMPARE(TestDatabase::audit().size(), entries);
}

void tst_UserPages::deleteRefusals_data()
{
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<QString>("message");
    // Clicking delete with nothing marked gives one prompt and no confirmation question.
    QTest::newRow("nothing marked") << QStringList() << "请选中用户!";
    // Marking himself among others refuses the whole delete, not only his own row.
    QTest::newRow("himself") << QStringList{"主管一", "管理员二"} << "不能删除用户本身!";
    // Admin cannot be deleted, even alongside an account that could be.
    QTest::newRow("the default user") << QStringList{"Admin", "操作员一"} << "不能删除默认用户!";
}

void tst_UserPages::deleteRefusals()
{
    QFETCH(QStringList, marked);
    QFETCH(QString, message);
    login(QStringLiteral("管理员二"));
    UserQuery page;
    page.SetSystemContext(&m_context);
    for (const QString& name : marked)
        mark(page, name);
    page.DeleteSelected();
    QCOMPARE(m_prompt.messages(), QStringList{message});
    // Every refusal leaves all six accounts listed.
    QCOMPARE(names(page).size(), 6);
}

void tst_UserPages::deleteTwo()
{
    QString verifier;
    // Both reads must succeed, which shows that both signature settings exist; the value read is
    // not used.
    QVERIFY(Tool::getSystemSet(QStringLiteral("ReportSet_Verifier"), verifier));
    QVERIFY(Tool::getSystemSet(QStringLiteral("ReportSet_Reviewer"), verifier));
    // Makes 操作员一's signature the verifier, so deleting him must end that choice.
    QVERIFY(Tool::modifySystemSet(QStringLiteral("ReportSet_Verifier"), QStringLiteral("op1-sign")));
    login(QStringLiteral("管理员二"));
    UserQuery page;
    page.SetSystemContext(&m_context);
    mark(page, QStringLiteral("操作员一"));
    mark(page, QStringLiteral("操作员二"));

    // Answering No to the confirmation deletes nothing.
    m_prompt.answers.enqueue(QMessageBox::No);
    page.DeleteSelected();
    QCOMPARE(names(page).size(), 6);

    // Both rows are marked again before the second attempt, so the outcome does not depend on
    // whether the first attempt kept the marks.
    mark(page, QStringLiteral("操作员一"));
    mark(page, QStringLiteral("操作员二"));
    m_prompt.answers.enqueue(QMessageBox::Yes);
    page.DeleteSelected();
    QCOMPARE(names(page), (QStringList{"Admin", "管理员二", "主管一", "主管二"}));
    QVERIFY(Tool::getSystemSet(QStringLiteral("ReportSet_Verifier"), verifier));
    // The chosen verifier is cleared because its owner was deleted.
    QCOMPARE(verifier, QStringLiteral("空"));
    // Both names share one audit line, written once.
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("用户管理|删除用户：操作员一,操作员二"));
    QCOMPARE(TestDatabase::auditLines().count(QStringLiteral("用户管理|删除用户：操作员一,操作员二")), 1);

    // After the delete no row is marked, so modifying asks the user to select one.
    page.ModifySelected();
    QCOMPARE(m_prompt.messages().last(), QStringLiteral("请选中用户!"));
}

namespace {
// The first part of the refusal prompt; the database's own text follows it.
const QString kRefused = QStringLiteral("本次操作无法记录，未作任何修改！");
// A SQLite trigger that aborts any update of the verifier row with the text "refused", which makes
// clearing a chosen signature fail.
const char* kRefuseVerifierClear = "CREATE TRIGGER refuse BEFORE UPDATE ON SystemSet WHEN NEW.Name = "
                                   "'ReportSet_Verifier' BEGIN SELECT RAISE(ABORT, 'refused'); END";
}

// Users, the end of their signatures and the entry naming them commit
// together: what cannot be traced or cleared is not deleted, and the user
// is told.
void tst_UserPages::deletionNeedsItsTrace_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("reason");  // what the database says
    QTest::newRow("audit entry refused")
        << "CREATE TRIGGER refuse BEFORE INSERT ON AuditLog BEGIN SELECT RAISE(ABORT, 'disk full'); END"
        << "disk full";
    QTest::newRow("signature not cleared") << kRefuseVerifierClear << "refused";
}

void tst_UserPages::deletionNeedsItsTrace()
{
    QFETCH(QString, trigger);
    QFETCH(QString, reason);
    QString verifier;
    QVERIFY(Tool::getSystemSet(QStringLiteral("ReportSet_Verifier"), verifier));
    // The verifier belongs to 操作员一, so the delete below also has to clear it.
    QVERIFY(Tool::modifySystemSet(QStringLiteral("ReportSet_Verifier"), QStringLiteral("op1-sign")));
    login(QStringLiteral("管理员二"));
    UserQuery page;
    page.SetSystemContext(&m_context);
    // Counted before the trigger is installed, to show later that nothing was added.
    const int entries = TestDatabase::audit().size();
    QSqlQuery sql;
    // The trigger is created after the page has listed the users, so the failure comes only at
    // delete time.
    QVERIFY(sql.exec(trigger));
    mark(page, QStringLiteral("操作员一"));
    mark(page, QStringLiteral("操作员二"));
    m_prompt.answers.enqueue(QMessageBox::Yes);
    page.DeleteSelected();
    const QStringList messages = m_prompt.messages();
    // Confirmation and refusal only; no success message appears.
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.first(), QStringLiteral("是否删除选中的用户?"));
    // The refusal has to name the database's reason, taken from the trigger's RAISE text.
    QVERIFY2(messages.last().startsWith(kRefused) && messages.last().contains(QStringLiteral("数据库报告："))
                 && messages.last().contains(reason),
             qPrintable(messages.last()));
    // Nothing was deleted: both users, 操作员一's signature and the verifier are as before, and the
    // audit has no new entries.
    QCOMPARE(names(page).size(), 6);
    QCOMPARE(TestDatabase::stored(QStringLiteral("操作员一")).Image, QStringLiteral("op1-sign"));
    QCOMPARE(TestDatabase::stored(QStringLiteral("操作员二")).Name, QStringLiteral("操作员二"));
    QVERIFY(Tool::getSystemSet(QStringLiteral("ReportSet_Verifier"), verifier));
    QCOMPARE(verifier, QStringLiteral("op1-sign"));
    QCOMPARE(TestDatabase::audit().size(), entries);
}

// A change of the signature ends it in the change's own transaction: when
// the report's signature row cannot be cleared, the change fails whole. A
// lock by a third wrong password does not wait for the clear: it stands
// with its entry, the failed clear is audited, and the print drops the
// locked signer all the same.
void tst_UserPages::signatureClearFailure_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("signature changed") << "signature";
    QTest::newRow("account locked by a third wrong password") << "lock";
}

void tst_UserPages::signatureClearFailure()
{
    QFETCH(QString, change);
    // The lock case uses 操作员一, whose signature is "op1-sign"; the signature case uses Admin and
    // "admin-sign".
    const QString owner = change == QLatin1String("lock") ? QStringLiteral("操作员一") : QStringLiteral("Admin");
    const QString image = TestDatabase::stored(owner).Image;
    QString verifier;
    QVERIFY(Tool::getSystemSet(QStringLiteral("ReportSet_Verifier"), verifier));
    // The owner's signature becomes the verifier, so each case has a signature to end.
    QVERIFY(Tool::modifySystemSet(QStringLiteral("ReportSet_Verifier"), image));
    login(QStringLiteral("管理员二"));
    FakeExitHook exitHook;
    QSqlQuery sql;
    // From here on every update of the verifier row aborts, so no case can clear it.
    QVERIFY(sql.exec(QString::fromLatin1(kRefuseVerifierClear)));
    const int entries = TestDatabase::audit().size();
    if (change == QLatin1String("signature")) {
        UserModify dialog;
        dialog.SetSystemContext(&m_context, TestDatabase::stored(owner));
        // Changing the signature text must clear the verifier in the same transaction, which the
        // trigger refuses.
        dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Autograph"))->setText(QStringLiteral("new-sign"));
        dialog.findChild<QPushButton*>(QStringLiteral("pushButton_Save"))->click();
        const QStringList messages = m_prompt.messages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(kRefused) && messages.first().contains(QStringLiteral("refused")),
                 qPrintable(messages.first()));
        // The whole change fails: the dialog is not accepted, the image stays, and nothing is
        // audited.
        QVERIFY(dialog.result() != QDialog::Accepted);
        QCOMPARE(TestDatabase::stored(owner).Image, image);
        QCOMPARE(TestDatabase::audit().size(), entries);
    } else {
        // The signer's password asked by another user.
        QList<PasswordCheck::Outcome> outcomes;
        // Three wrong passwords typed for the owner while 管理员二 is logged in, each tagged with the
        // report action being refused.
        for (const char* typed : {"x1", "x2", "x3"})
            outcomes << PasswordCheck::check(owner, QLatin1String(typed), m_context.CurrentUser.Name,
                                             QStringLiteral("报告管理"), QStringLiteral("设置验证人：op1-sign"))
                            .outcome;
        // The first two checks are plain failures; the third locks the account at once.
        QCOMPARE(outcomes, (QList<PasswordCheck::Outcome>{PasswordCheck::Outcome::Wrong, PasswordCheck::Outcome::Wrong,
                                                          PasswordCheck::Outcome::LockedNow}));
        // The lock resets the count to 0 and stands even though the clear that follows fails.
        QCOMPARE(TestDatabase::stored(owner).ErrorsNumber, QStringLiteral("0"));
        QCOMPARE(TestDatabase::stored(owner).State, QStringLiteral("锁定"));
        const QString refusal = QStringLiteral("报告管理|拒绝设置验证人：op1-sign（用户操作员一：密码错误）");
        // Three refusals, the lock, and the failed clear are audited in that order.
        QCOMPARE(TestDatabase::auditLines().mid(entries),
                 (QStringList{refusal, refusal, refusal, "报告管理|密码3次错误锁定用户：操作员一",
                              "报告管理|清除被锁定用户的电子签名失败：操作员一"}));
        ReportSettings settings;
        // The stored row still holds the signature, yet the loaded settings show "空" because its
        // owner is locked.
        loadReportSettings(settings);
        QCOMPARE(settings.Verifier, QStringLiteral("空"));
        settings.Verifier = image;
        // A verifier set by hand to the locked owner's signature is dropped again.
        dropLapsedSignatures(settings);
        QCOMPARE(settings.Verifier, QStringLiteral("空"));
    }
    // The row itself could not be cleared.
    QVERIFY(Tool::getSystemSet(QStringLiteral("ReportSet_Verifier"), verifier));
    // In both cases the row keeps the owner's signature.
    QCOMPARE(verifier, image);
    // No case asks the program to exit.
    QVERIFY(exitHook.codes.isEmpty());
}

QTEST_MAIN(tst_UserPages)
#include "tst_UserPages.moc"
