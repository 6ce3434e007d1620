/*
 * Tests the VerificationReportSet dialog and the report settings store against a freshly reset
 * test database. initTestCase seeds 甲 and 乙 with signature images and 丙 without one, and makes 甲
 * the logged-in user through the shared SystemContext. Each test builds a ReportSettings, hands
 * its address to the dialog through SetSystemContext, and then imitates user choices with
 * choose(). Any password is queued in m_prompt.texts before the choice that asks for it. The
 * checks read back the settings fields, the list texts, the prompt messages, the account rows and
 * the audit lines.
 */
#include "PasswordCheck.h"
#include "ReportSettings.h"
#include "ScriptedPrompt.h"
#include "SystemContext.h"
#include "TestDatabase.h"
#include "VerificationReportSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Finds a combo box anywhere under the dialog by object name; findChild searches recursively by
// default and returns null when no child has that name.
QComboBox* combo(QWidget* dialog, const char* name)
{
    return dialog->findChild<QComboBox*>(QString::fromLatin1(name));
}

// Same lookup as combo, for check boxes.
QCheckBox* box(QWidget* dialog, const char* name)
{
    return dialog->findChild<QCheckBox*>(QString::fromLatin1(name));
}

// A user's choice in a list: the selection moves, then activated fires.
void choose(QComboBox* list, const QString& text)
{
    // Setting the index alone emits only index-change signals, not the activated ones the dialog
    // reacts to, so the signal is emitted by hand after the selection has moved. A text not in the
    // list gives index -1 and clears the selection.
    list->setCurrentIndex(list->findText(text));
    emit list->textActivated(text);
}

}

// Qt Test runs the private slots in declaration order, each preceded by init. A slot ending in
// _data supplies the rows for the slot of the same name.
class tst_VerificationReportSet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void keysCreatedAndWrittenBack();
    void enabling_data();
    void enabling();
    void calibrationModeTiesModeToItsBox();
    void listsShowWhatPrints_data();
    void listsShowWhatPrints();
    void refusedChoiceShowsWhatPrints_data();
    void refusedChoiceShowsWhatPrints();
    void signatures_data();
    void signatures();
    void modeChoiceIsStoredWordAndAudited();
    void signerAccounts_data();
    void signerAccounts();
    void lockedSignerIsNotWrittenBack_data();
    void lockedSignerIsNotWrittenBack();

private:
    // Shared by every dialog the tests open. CurrentUser is the user at the keyboard, whom the
    // audit records as operator.
    SystemContext m_context;
    // Answers each text prompt from the texts queue in order, where a null QString means
    // cancelled. It records what was shown, which messages() and shown expose.
    ScriptedPrompt m_prompt;
};

void tst_VerificationReportSet::initTestCase()
{
    // The reset leaves no report settings rows, which keysCreatedAndWrittenBack relies on because
    // it runs first.
    QVERIFY(TestDatabase::reset());
    Tool::Struct_UesrManagement a = TestDatabase::user(QStringLiteral("甲"), QStringLiteral("pw-a"));
    a.Image = QStringLiteral("签名甲");
    Tool::Struct_UesrManagement b = TestDatabase::user(QStringLiteral("乙"), QStringLiteral("pw-b"));
    b.Image = QStringLiteral("签名乙");
    TestDatabase::add(a);
    TestDatabase::add(b);
    // 丙 has no Image, so the signature lists leave him out and the dialog treats him as having no
    // electronic signature.
    TestDatabase::add(TestDatabase::user(QStringLiteral("丙"), QStringLiteral("pw-c")));  // no signature
    // Read back from the database so the context holds the stored row rather than the built one.
    m_context.CurrentUser = TestDatabase::stored(QStringLiteral("甲"));
}

void tst_VerificationReportSet::init()
{
    // Clears both the records and any queued answers, so a password one test queued but never used
    // cannot answer a prompt in the next.
    m_prompt.clear();
    m_prompt.texts.clear();
    // Wrong passwords of one test do not count towards another's lock.
    for (const char* name : {"甲", "乙"})
        QVERIFY(Tool::modifyUesrManagementErrorsNumber(QString::fromUtf8(name), QStringLiteral("0"), QString()));
    // enabling switches to 丙 for some rows; resetting here keeps every other test on 甲.
    m_context.CurrentUser = TestDatabase::stored(QStringLiteral("甲"));
}

// Checks three things in turn: a write fails before the rows exist, a first load creates every key
// empty or "false", and saving then loading keeps each field.
void tst_VerificationReportSet::keysCreatedAndWrittenBack()
{
    // A fresh database holds none of the rows; writing needs an existing row.
    QVERIFY(!Tool::modifySystemSet(QStringLiteral("ReportSet_Verifier"), QStringLiteral("x")));
    ReportSettings loaded;
    loadReportSettings(loaded);
    for (const char* key : {"ReportSet_Autograph", "ReportSet_AutographMode", "ReportSet_Verifier", "ReportSet_Reviewer",
                            "ReportSet_Time", "ReportSet_Logo", "ReportSet_Device"}) {
        QString value;
        QVERIFY(Tool::getSystemSet(QString::fromLatin1(key), value));
        // The key is passed as the failure message, so a failure names the row that held an
        // unexpected value.
        QVERIFY2(value.isEmpty() || value == QStringLiteral("false"), key);
    }
    QVERIFY(!loaded.Time && !loaded.Logo && !loaded.Device && !loaded.Autograph);
    QVERIFY(loaded.AutographMode.isEmpty());

    ReportSettings changed;
    changed.Autograph = true;
    changed.AutographMode = QStringLiteral("电子签名");
    changed.Verifier = QStringLiteral("签名甲");
    changed.Reviewer = QStringLiteral("空");
    changed.Time = true;
    changed.Logo = false;
    changed.Device = true;
    saveReportSettings(changed);
    ReportSettings again;
    loadReportSettings(again);
    QCOMPARE(again.Autograph, true);
    QCOMPARE(again.AutographMode, QStringLiteral("电子签名"));
    QCOMPARE(again.Verifier, QStringLiteral("签名甲"));
    QCOMPARE(again.Reviewer, QStringLiteral("空"));
    QCOMPARE(again.Time, true);
    QCOMPARE(again.Logo, false);
    QCOMPARE(again.Device, true);
    // Writes the defaults back so later tests start from empty settings rather than from these
    // values.
    saveReportSettings(ReportSettings());
}

// The rows show these rules. In verification the device box is enabled, while in calibration it is
// disabled and the mode list follows the autograph box. The signer lists are enabled only for the
// stored mode 电子签名 and a user with a signature. A user without a signature disables the mode list.
void tst_VerificationReportSet::enabling_data()
{
    QTest::addColumn<bool>("verificationMode");
    QTest::addColumn<bool>("autograph");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("deviceEnabled");
    QTest::addColumn<bool>("modeEnabled");
    QTest::addColumn<bool>("listsEnabled");
    QTest::newRow("verification, hand signed") << true << false << "全部手签" << "甲" << true << true << false;
    QTest::newRow("verification, electronic") << true << false << "电子签名" << "甲" << true << true << true;
    QTest::newRow("calibration, box off") << false << false << "电子签名" << "甲" << false << false << true;
    QTest::newRow("calibration, box on") << false << true << "首尾手签" << "甲" << false << true << false;
    QTest::newRow("user without signature") << true << true << "电子签名" << "丙" << true << false << false;
    QTest::newRow("never set") << true << false << "" << "甲" << true << true << false;
}

void tst_VerificationReportSet::enabling()
{
    QFETCH(bool, verificationMode);
    QFETCH(bool, autograph);
    QFETCH(QString, mode);
    QFETCH(QString, user);
    QFETCH(bool, deviceEnabled);
    QFETCH(bool, modeEnabled);
    QFETCH(bool, listsEnabled);
    // Selects the logged-in user for the row; only 丙 lacks a signature.
    m_context.CurrentUser = TestDatabase::stored(user);
    ReportSettings settings;
    settings.Autograph = autograph;
    settings.AutographMode = mode;
    settings.Verifier = QStringLiteral("签名乙");
    settings.Reviewer = QStringLiteral("空");
    settings.Device = true;
    settings.Time = true;
    VerificationReportSet dialog;
    // The dialog keeps the settings pointer and writes each change straight into it, which is why
    // later checks read settings fields after a click.
    dialog.SetSystemContext(&m_context, &settings, verificationMode);
    QCOMPARE(box(&dialog, "checkBox_Device")->isEnabled(), deviceEnabled);
    // Checked follows the page kind, not settings.Device, which is true here in every row.
    QCOMPARE(box(&dialog, "checkBox_Device")->isChecked(), verificationMode);
    QCOMPARE(combo(&dialog, "comboBox_Mode")->isEnabled(), modeEnabled);
    QCOMPARE(combo(&dialog, "comboBox_Verifier")->isEnabled(), listsEnabled);
    QCOMPARE(combo(&dialog, "comboBox_Reviewer")->isEnabled(), listsEnabled);
    QCOMPARE(box(&dialog, "checkBox_Autograph")->isEnabled(), user != QStringLiteral("丙"));
    // Disabled for want of a signature, the controls say where one is got.
    auto* reason = dialog.findChild<QLabel*>(QStringLiteral("label_NoSignature"));
    QCOMPARE(reason->isVisibleTo(&dialog), user == QStringLiteral("丙"));
    QCOMPARE(reason->text(), QStringLiteral("当前用户没有电子签名，请在用户管理中设置"));
    // An empty stored mode is shown as 全部手签.
    QCOMPARE(combo(&dialog, "comboBox_Mode")->currentText(), mode.isEmpty() ? QStringLiteral("全部手签") : mode);
    QCOMPARE(combo(&dialog, "comboBox_Verifier")->currentText(), QStringLiteral("签名乙"));
    QCOMPARE(box(&dialog, "checkBox_Time")->isChecked(), true);
    // The lists hold the signatures of the users who have one, then "空".
    QStringList entries;
    for (int i = 0; i < combo(&dialog, "comboBox_Reviewer")->count(); ++i)
        entries << combo(&dialog, "comboBox_Reviewer")->itemText(i);
    // 丙 has no image, so only two signatures appear before 空.
    QCOMPARE(entries, (QStringList{"签名甲", "签名乙", "空"}));
    // A calibration page keeps its loaded device flag.
    QCOMPARE(settings.Device, true);
    // A user without a signature still sets the print flags.
    box(&dialog, "checkBox_Logo")->setChecked(true);
    // setChecked emits toggled, so this goes through the dialog's handler as a click would.
    QCOMPARE(settings.Logo, true);
}

// After the two clicks settings.Autograph is true again. The verification dialog then shows that
// the click has no hold on the mode list there.
void tst_VerificationReportSet::calibrationModeTiesModeToItsBox()
{
    ReportSettings settings;
    settings.Autograph = true;
    VerificationReportSet dialog;
    dialog.SetSystemContext(&m_context, &settings, false);
    QVERIFY(combo(&dialog, "comboBox_Mode")->isEnabled());
    box(&dialog, "checkBox_Autograph")->click();
    QCOMPARE(settings.Autograph, false);
    QVERIFY(!combo(&dialog, "comboBox_Mode")->isEnabled());
    box(&dialog, "checkBox_Autograph")->click();
    QVERIFY(combo(&dialog, "comboBox_Mode")->isEnabled());

    VerificationReportSet verification;
    verification.SetSystemContext(&m_context, &settings, true);
    box(&verification, "checkBox_Autograph")->click();
    QVERIFY(combo(&verification, "comboBox_Mode")->isEnabled());
}

// 签名旧 is a signature that no user holds.
void tst_VerificationReportSet::listsShowWhatPrints_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("chosen") << "签名乙" << "签名乙";
    QTest::newRow("never chosen") << "" << "空";
    QTest::newRow("owner gone") << "签名旧" << "空";
}

// A signature the lists cannot show prints as nobody, and the lists say so.
void tst_VerificationReportSet::listsShowWhatPrints()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    ReportSettings settings;
    settings.AutographMode = QStringLiteral("电子签名");
    settings.Verifier = settings.Reviewer = stored;
    VerificationReportSet dialog;
    dialog.SetSystemContext(&m_context, &settings, true);
    QCOMPARE(combo(&dialog, "comboBox_Verifier")->currentText(), shown);
    QCOMPARE(combo(&dialog, "comboBox_Reviewer")->currentText(), shown);
    // Opening the dialog changes only what the list shows; the stored signer keeps its value.
    QCOMPARE(settings.Verifier, stored);
}

void tst_VerificationReportSet::refusedChoiceShowsWhatPrints_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("stored");    // the record's signer before the choice
    QTest::addColumn<QString>("password");  // null: cancelled
    QTest::addColumn<QString>("shown");
    for (const char* list : {"comboBox_Verifier", "comboBox_Reviewer"}) {
        // mid(9) drops the nine characters of "comboBox_", so the tags read as "Verifier, …" and
        // "Reviewer, …".
        const QByteArray tag = QByteArray(list).mid(9) + ", ";
        // A fresh database: the rows are made empty at the first load.
        QTest::newRow(tag + "fresh database, cancelled") << list << "" << QString() << "空";
        // pw-a is 甲's password, wrong for 签名乙, whose owner is 乙.
        QTest::newRow(tag + "fresh database, wrong password") << list << "" << "pw-a" << "空";
        QTest::newRow(tag + "stored signer, cancelled") << list << "签名甲" << QString() << "签名甲";
        QTest::newRow(tag + "stored signer, wrong password") << list << "签名甲" << "pw-a" << "签名甲";
    }
}

// A signer not taken (password cancelled or wrong) leaves the list on what
// the report prints, not on the signer just picked.
void tst_VerificationReportSet::refusedChoiceShowsWhatPrints()
{
    QFETCH(QString, list);
    QFETCH(QString, stored);
    QFETCH(QString, password);
    QFETCH(QString, shown);
    ReportSettings settings;
    settings.AutographMode = QStringLiteral("电子签名");
    settings.Verifier = settings.Reviewer = stored;
    VerificationReportSet dialog;
    dialog.SetSystemContext(&m_context, &settings, true);
    // The global qualifier is needed because the local variable named combo hides the helper.
    QComboBox* combo = ::combo(&dialog, list.toLatin1().constData());
    QCOMPARE(combo->currentText(), shown);
    // The single queued answer is taken by the password prompt that choose sets off.
    m_prompt.texts.enqueue(password);
    choose(combo, QStringLiteral("签名乙"));
    QCOMPARE(combo->currentText(), shown);
    // In the fresh database rows the stored value stays empty rather than becoming 空.
    QCOMPARE(list == QLatin1String("comboBox_Verifier") ? settings.Verifier : settings.Reviewer, stored);
}

void tst_VerificationReportSet::signatures_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("password");  // null: cancelled
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("audit");
    // The password asked is that of the user whose signature is chosen.
    QTest::newRow("verifier, owner's password") << "comboBox_Verifier" << "签名乙" << "pw-b" << "签名乙" << "签名乙"
                                                << QStringList{} << "设置验证人：签名乙";
    // The prompt wants 乙's password, so 甲's own counts as a wrong entry against 乙, and the refusal
    // line names 乙.
    QTest::newRow("verifier, logged-in user's password")
        << "comboBox_Verifier" << "签名乙" << "pw-a" << "空" << "空" << QStringList{"密码错误，再输错2次将锁定该用户！"}
        << "拒绝设置验证人：签名乙（用户乙：密码错误）";
    // What the list shows is what the report prints.
    QTest::newRow("verifier, cancelled") << "comboBox_Verifier" << "签名乙" << QString() << "空" << "空"
                                         << QStringList{} << "";
    QTest::newRow("reviewer, owner's password") << "comboBox_Reviewer" << "签名甲" << "pw-a" << "签名甲" << "签名甲"
                                                << QStringList{} << "设置审核人：签名甲";
    QTest::newRow("reviewer, wrong") << "comboBox_Reviewer" << "签名甲" << "nope" << "空" << "空"
                                     << QStringList{"密码错误，再输错2次将锁定该用户！"}
                                     << "拒绝设置审核人：签名甲（用户甲：密码错误）";
    // 空 asks for no password, so the queued "unused" is never taken and init discards it.
    QTest::newRow("none needs no password") << "comboBox_Verifier" << "空" << "unused" << "空" << "空" << QStringList{}
                                            << "设置验证人：空";
}

void tst_VerificationReportSet::signatures()
{
    QFETCH(QString, list);
    QFETCH(QString, choice);
    QFETCH(QString, password);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QStringList, messages);
    QFETCH(QString, audit);
    ReportSettings settings;
    settings.AutographMode = QStringLiteral("电子签名");
    settings.Verifier = QStringLiteral("空");
    settings.Reviewer = QStringLiteral("空");
    VerificationReportSet dialog;
    dialog.SetSystemContext(&m_context, &settings, true);
    m_prompt.texts.enqueue(password);
    // Counted before the choice, so a refusal by cancel can be shown to add no audit line.
    const int before = TestDatabase::audit().size();
    choose(combo(&dialog, list.toLatin1().constData()), choice);
    const QString field = list == QStringLiteral("comboBox_Verifier") ? settings.Verifier : settings.Reviewer;
    QCOMPARE(field, stored);
    QCOMPARE(combo(&dialog, list.toLatin1().constData())->currentText(), shown);
    QCOMPARE(m_prompt.messages(), messages);
    const QStringList lines = TestDatabase::auditLines();
    if (audit.isEmpty()) {
        QCOMPARE(lines.size(), before);
    } else {
        QCOMPARE(lines.size(), before + 1);
        // Each audit line reads as the module, a bar, then the text; the expected column holds
        // only the text.
        QCOMPARE(lines.last(), QStringLiteral("报告管理|") + audit);
    }
    // No password asked for "空".
    QCOMPARE(m_prompt.shown.size() > 0 && m_prompt.shown.first().kind == QStringLiteral("getText"),
             choice != QStringLiteral("空"));
}

// The mode list shows translated texts, but settings and audit keep the untranslated word. Leaving
// 电子签名 disables the verifier list without clearing the stored verifier.
void tst_VerificationReportSet::modeChoiceIsStoredWordAndAudited()
{
    ReportSettings settings;
    settings.Verifier = QStringLiteral("签名甲");
    VerificationReportSet dialog;
    dialog.SetSystemContext(&m_context, &settings, true);
    choose(combo(&dialog, "comboBox_Mode"), Tool::TranslateText(QStringLiteral("电子签名")));
    QCOMPARE(settings.AutographMode, QStringLiteral("电子签名"));
    QVERIFY(combo(&dialog, "comboBox_Verifier")->isEnabled());
    // The audit line carries the stored word, not the translated one.
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("报告管理|设置签名方式：电子签名"));
    choose(combo(&dialog, "comboBox_Mode"), Tool::TranslateText(QStringLiteral("首尾手签")));
    QVERIFY(!combo(&dialog, "comboBox_Verifier")->isEnabled());
    QCOMPARE(settings.Verifier, QStringLiteral("签名甲"));  // kept
}

// The signer's own account decides: wrong entries count in his row and the
// third locks it, a locked, expired or removed account signs nothing, and
// every refusal is audited under the user at the keyboard (甲). The signer
// 丁 held both places before the dialog opened.
void tst_VerificationReportSet::signerAccounts_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("account");        // "正常", "锁定", "expired" or "removed"
    QTest::addColumn<QStringList>("passwords");  // one choice of 签名丁 each
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("kept");              // 签名丁 still in the place afterwards
    QTest::addColumn<QString>("errors");         // ErrorsNumber afterwards
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("audit");
    const QString wrongV = QStringLiteral("报告管理|拒绝设置验证人：签名丁（用户丁：密码错误）");
    const QString wrongR = QStringLiteral("报告管理|拒绝设置审核人：签名丁（用户丁：密码错误）");
    const QString lock = QStringLiteral("报告管理|密码3次错误锁定用户：丁");
    const QString left2 = QStringLiteral("密码错误，再输错2次将锁定该用户！");
    const QString left1 = QStringLiteral("密码错误，再输错1次将锁定该用户！");
    // The remaining count goes from 2 to 1, and the third wrong entry brings the lock message
    // instead.
    const QStringList threeWrong{left2, left1, "密码3次错误，用户已被锁定!"};
    for (const QString& list : {QStringLiteral("comboBox_Verifier"), QStringLiteral("comboBox_Reviewer")}) {
        const bool verifier = list == QStringLiteral("comboBox_Verifier");
        const QString place = verifier ? QStringLiteral("设置验证人：") : QStringLiteral("设置审核人：");
        const QString wrong = verifier ? wrongV : wrongR;
        const QByteArray tag = verifier ? "verifier, " : "reviewer, ";
        QTest::newRow(tag + "right password")
            << list << "正常" << QStringList{"pw-d"} << QStringList{} << true << "0" << "正常"
            << QStringList{"报告管理|" + place + "签名丁"};
        // A right password after two wrong ones sets the error count back to 0 and keeps the
        // signer.
        QTest::newRow(tag + "wrong twice, then right")
            << list << "正常" << QStringList{"x1", "x2", "pw-d"} << QStringList{left2, left1} << true
            << "0" << "正常" << QStringList{wrong, wrong, "报告管理|" + place + "签名丁"};
        // Three wrong entries lock 丁 and take 签名丁 out of the place. The count reads 0 afterwards,
        // and the three refusal lines are followed by one lock line.
        QTest::newRow(tag + "wrong three times")
            << list << "正常" << QStringList{"x1", "x2", "x3"} << threeWrong << false << "0" << "锁定"
            << QStringList{wrong, wrong, wrong, lock};
        // An account already locked is refused without a count, so ErrorsNumber stays 0.
        QTest::newRow(tag + "locked")
            << list << "锁定" << QStringList{"pw-d"} << QStringList{"用户已被锁定!"} << false << "0" << "锁定"
            << QStringList{"报告管理|拒绝" + place + "签名丁（用户丁：用户已被锁定）"};
        // Expiry refuses the signer but leaves State at 正常.
        QTest::newRow(tag + "expired")
            << list << "expired" << QStringList{"pw-d"} << QStringList{"用户已过期!"} << false << "0" << "正常"
            << QStringList{"报告管理|拒绝" + place + "签名丁（用户丁：用户已过期）"};
        // No password is queued, since the missing account is refused before any prompt; errors
        // and state go unchecked because no row remains.
        QTest::newRow(tag + "removed")
            << list << "removed" << QStringList{} << QStringList{"用户不存在!"} << false << "" << ""
            << QStringList{"报告管理|拒绝" + place + "签名丁（用户不存在）"};
    }
}

void tst_VerificationReportSet::signerAccounts()
{
    QFETCH(QString, list);
    QFETCH(QString, account);
    QFETCH(QStringList, passwords);
    QFETCH(QStringList, messages);
    QFETCH(bool, kept);
    QFETCH(QString, errors);
    QFETCH(QString, state);
    QFETCH(QStringList, audit);
    Tool::Struct_UesrManagement d = TestDatabase::user(QStringLiteral("丁"), QStringLiteral("pw-d"));
    d.Image = QStringLiteral("签名丁");
    // Only the locked case sets State; the others keep what TestDatabase::user gives.
    if (account == QStringLiteral("锁定"))
        d.State = account;
    // An expiration in the past makes 丁 an expired account.
    if (account == QStringLiteral("expired"))
        d.ExpirationDate = QStringLiteral("2020-01-01 00:00:00");
    TestDatabase::add(d);
    // A fixed earlier confirmation time, so a fresh confirmation can be told apart from the stored
    // one.
    const QString earlier = QStringLiteral("2026-01-05 08:00:00");
    ReportSettings settings;
    // Writing a row needs the row to exist, as keysCreatedAndWrittenBack shows, and the load
    // creates the rows.
    loadReportSettings(settings);  // creates the rows, as a page does
    settings.AutographMode = QStringLiteral("电子签名");
    settings.Verifier = settings.Reviewer = QStringLiteral("签名丁");
    settings.VerifierTime = settings.ReviewerTime = earlier;
    saveReportSettings(settings);
    // Saving leaves out a signer who cannot sign; the rows stand for ones
    // stored before his account was locked or expired.
    for (const char* key : {"ReportSet_Verifier", "ReportSet_Reviewer"})
        QVERIFY(Tool::modifySystemSet(QLatin1String(key), settings.Verifier));
    for (const char* key : {"ReportSet_VerifierTime", "ReportSet_ReviewerTime"})
        QVERIFY(Tool::modifySystemSet(QLatin1String(key), earlier));

    VerificationReportSet dialog;
    dialog.SetSystemContext(&m_context, &settings, true);
    // Deleted only after the dialog has filled its lists, so 签名丁 is still there to choose.
    if (account == QStringLiteral("removed"))
        QVERIFY(Tool::deleteUesrManagement(QStringLiteral("丁")));
    const int before = TestDatabase::audit().size();
    // Times are stored to the second, so start goes back one second to let a confirmation made in
    // the same second still count as new.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
    QComboBox* combo = ::combo(&dialog, list.toLatin1().constData());
    // One choice per password, each answered by the queued entry.
    for (const QString& password : passwords) {
        m_prompt.texts.enqueue(password);
        choose(combo, QStringLiteral("签名丁"));
    }
    // The removed account is chosen once with nothing queued.
    if (passwords.isEmpty())
        choose(combo, QStringLiteral("签名丁"));

    QCOMPARE(m_prompt.messages(), messages);
    const bool verifier = list == QStringLiteral("comboBox_Verifier");
    const QString field = verifier ? settings.Verifier : settings.Reviewer;
    const QString time = verifier ? settings.VerifierTime : settings.ReviewerTime;
    QCOMPARE(field, kept ? QStringLiteral("签名丁") : QStringLiteral("空"));
    // After a refusal the list shows 空, matching the cleared field.
    QCOMPARE(combo->currentText(), field);
    if (kept) {
        // Confirmed again now: the new confirmation time, not the old one.
        const QDateTime confirmed = QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        QVERIFY2(confirmed >= start && confirmed <= QDateTime::currentDateTime(), qPrintable(time));
    } else {
        QVERIFY(time.isEmpty());
    }
    // A lock takes the signature out of the stored settings as well.
    QString stored;
    QVERIFY(Tool::getSystemSet(QStringLiteral("ReportSet_Verifier"), stored));
    // The check reads only the verifier row even for the reviewer list, so a lock reached through
    // either list clears it. Refusals of an account already locked or expired leave the forced row
    // holding 签名丁.
    QCOMPARE(stored, state == QStringLiteral("锁定") && account == QStringLiteral("正常") ? QStringLiteral("空")
                                                                                           : QStringLiteral("签名丁"));

    QList<Tool::Struct_UesrManagement> rows;
    QVERIFY(Tool::getUesrManagement(rows, QStringLiteral("丁")));
    if (account == QStringLiteral("removed")) {
        QVERIFY(rows.isEmpty());
    } else {
        QCOMPARE(rows.size(), 1);
        // The lock rows expect 0 here, so the count is reset when the lock is set.
        QCOMPARE(rows.first().ErrorsNumber, errors);
        QCOMPARE(rows.first().State, state);
    }
    const QList<Tool::Struct_AuditLog> entries = TestDatabase::audit().mid(before);
    QCOMPARE(TestDatabase::auditLines().mid(before), audit);
    // Each new entry names 甲, the logged-in user, as operator, never the signer.
    for (const Tool::Struct_AuditLog& entry : entries)
        QCOMPARE(entry.Operator, QStringLiteral("甲"));

    // Removes 丁 so the next row can add him afresh, then writes the default settings.
    Tool::deleteUesrManagement(QStringLiteral("丁"));
    saveReportSettings(ReportSettings());
}

void tst_VerificationReportSet::lockedSignerIsNotWrittenBack_data()
{
    QTest::addColumn<bool>("clearRefused");
    QTest::newRow("signature row cleared by the lock") << false;
    QTest::newRow("signature row refusing the clear") << true;
}

// A page holds the report settings from its opening and stores them when it
// closes. A signer locked meanwhile (elsewhere, by three wrong passwords)
// must not come back with them: unlocked later, his signature would print
// again without his password.
void tst_VerificationReportSet::lockedSignerIsNotWrittenBack()
{
    QFETCH(bool, clearRefused);
    // Deleted first so a 戊 left from an earlier row does not clash with the add.
    Tool::deleteUesrManagement(QStringLiteral("戊"));
    Tool::Struct_UesrManagement e = TestDatabase::user(QStringLiteral("戊"), QStringLiteral("pw-e"));
    e.Image = QStringLiteral("签名戊");
    TestDatabase::add(e);
    ReportSettings held;
    loadReportSettings(held);
    held.AutographMode = QStringLiteral("电子签名");
    // Both places name 戊's signature, and held keeps this copy the way an open page would.
    held.Verifier = held.Reviewer = e.Image;
    held.VerifierTime = held.ReviewerTime = QStringLiteral("2026-01-05 08:00:00");
    saveReportSettings(held);

    QSqlQuery sql;
    if (clearRefused)
        QVERIFY(sql.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON SystemSet WHEN NEW.Name = "
                                        "'ReportSet_Verifier' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // Three wrong passwords go through PasswordCheck directly, with 甲 as operator and an action
    // from another page.
    for (const char* typed : {"x1", "x2", "x3"})
        PasswordCheck::check(e.Name, QLatin1String(typed), QStringLiteral("甲"),
                             QStringLiteral("报告管理"), QStringLiteral("删除验证报告：A01"));
    // The third wrong entry has locked 戊.
    QCOMPARE(TestDatabase::stored(e.Name).State, QStringLiteral("锁定"));
    if (clearRefused)
        QVERIFY(sql.exec(QStringLiteral("DROP TRIGGER refuse")));

    // held still names 签名戊 in both places.
    saveReportSettings(held);  // the page closes
    // Unlocking 戊 means a signature that had been saved back would be usable again, which the
    // loads below rule out.
    QVERIFY(Tool::modifyUesrManagementErrorsNumber(e.Name, QStringLiteral("0"), QStringLiteral("正常")));
    ReportSettings later;
    loadReportSettings(later);
    QCOMPARE(later.Verifier, QStringLiteral("空"));
    QCOMPARE(later.Reviewer, QStringLiteral("空"));
    // Both confirmation times are cleared along with the signers.
    QVERIFY(later.VerifierTime.isEmpty() && later.ReviewerTime.isEmpty());

    Tool::deleteUesrManagement(e.Name);
    saveReportSettings(ReportSettings());
}

// QTEST_MAIN supplies main and, in a widgets build, the QApplication the dialogs need.
QTEST_MAIN(tst_VerificationReportSet)
#include "tst_VerificationReportSet.moc"
