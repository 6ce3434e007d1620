#include "ReportSettings.h"
#include "ScriptedPrompt.h"
#include "SystemContext.h"
#include "TestDatabase.h"
#include "VerificationReportSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QtTest>

namespace {

QComboBox* combo(QWidget* dialog, const char* name)
{
    return dialog->findChild<QComboBox*>(QString::fromLatin1(name));
}

QCheckBox* box(QWidget* dialog, const char* name)
{
    return dialog->findChild<QCheckBox*>(QString::fromLatin1(name));
}

// A user's choice in a list: the selection moves, then activated fires.
void choose(QComboBox* list, const QString& text)
{
    list->setCurrentIndex(list->findText(text));
    emit list->activated(text);
}

}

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
    void signatures_data();
    void signatures();
    void modeChoiceIsStoredWordAndAudited();

private:
    SystemContext m_context;
    ScriptedPrompt m_prompt;
};

void tst_VerificationReportSet::initTestCase()
{
    QVERIFY(TestDatabase::reset());
    Tool::Struct_UesrManagement a = TestDatabase::user(QStringLiteral("甲"), QStringLiteral("pw-a"));
    a.Image = QStringLiteral("签名甲");
    Tool::Struct_UesrManagement b = TestDatabase::user(QStringLiteral("乙"), QStringLiteral("pw-b"));
    b.Image = QStringLiteral("签名乙");
    TestDatabase::add(a);
    TestDatabase::add(b);
    TestDatabase::add(TestDatabase::user(QStringLiteral("丙"), QStringLiteral("pw-c")));  // no signature
    m_context.CurrentUser = TestDatabase::stored(QStringLiteral("甲"));
}

void tst_VerificationReportSet::init()
{
    m_prompt.clear();
    m_prompt.texts.clear();
    m_context.CurrentUser = TestDatabase::stored(QStringLiteral("甲"));
}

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
    saveReportSettings(ReportSettings());
}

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
    m_context.CurrentUser = TestDatabase::stored(user);
    ReportSettings settings;
    settings.Autograph = autograph;
    settings.AutographMode = mode;
    settings.Verifier = QStringLiteral("签名乙");
    settings.Reviewer = QStringLiteral("空");
    settings.Device = true;
    settings.Time = true;
    VerificationReportSet dialog;
    dialog.SetSystemContext(&m_context, &settings, verificationMode);
    QCOMPARE(box(&dialog, "checkBox_Device")->isEnabled(), deviceEnabled);
    QCOMPARE(box(&dialog, "checkBox_Device")->isChecked(), verificationMode);
    QCOMPARE(combo(&dialog, "comboBox_Mode")->isEnabled(), modeEnabled);
    QCOMPARE(combo(&dialog, "comboBox_Verifier")->isEnabled(), listsEnabled);
    QCOMPARE(combo(&dialog, "comboBox_Reviewer")->isEnabled(), listsEnabled);
    QCOMPARE(box(&dialog, "checkBox_Autograph")->isEnabled(), user != QStringLiteral("丙"));
    QCOMPARE(combo(&dialog, "comboBox_Mode")->currentText(), mode.isEmpty() ? QStringLiteral("全部手签") : mode);
    QCOMPARE(combo(&dialog, "comboBox_Verifier")->currentText(), QStringLiteral("签名乙"));
    QCOMPARE(box(&dialog, "checkBox_Time")->isChecked(), true);
    // The lists hold the signatures of the users who have one, then "空".
    QStringList entries;
    for (int i = 0; i < combo(&dialog, "comboBox_Reviewer")->count(); ++i)
        entries << combo(&dialog, "comboBox_Reviewer")->itemText(i);
    QCOMPARE(entries, (QStringList{"签名甲", "签名乙", "空"}));
    // A calibration page keeps its loaded device flag.
    QCOMPARE(settings.Device, true);
    // A user without a signature still sets the print flags.
    box(&dialog, "checkBox_Logo")->setChecked(true);
    QCOMPARE(settings.Logo, true);
}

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
    QTest::newRow("verifier, logged-in user's password")
        << "comboBox_Verifier" << "签名乙" << "pw-a" << "空" << "空" << QStringList{"密码错误!"} << "";
    QTest::newRow("verifier, cancelled") << "comboBox_Verifier" << "签名乙" << QString() << "空" << "签名乙"
                                         << QStringList{} << "";
    QTest::newRow("reviewer, owner's password") << "comboBox_Reviewer" << "签名甲" << "pw-a" << "签名甲" << "签名甲"
                                                << QStringList{} << "设置核验人：签名甲";
    QTest::newRow("reviewer, wrong") << "comboBox_Reviewer" << "签名甲" << "nope" << "空" << "空"
                                     << QStringList{"密码错误!"} << "";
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
        QCOMPARE(lines.last(), QStringLiteral("报告管理|") + audit);
    }
    // No password asked for "空".
    QCOMPARE(m_prompt.shown.size() > 0 && m_prompt.shown.first().kind == QStringLiteral("getText"),
             choice != QStringLiteral("空"));
}

void tst_VerificationReportSet::modeChoiceIsStoredWordAndAudited()
{
    ReportSettings settings;
    settings.Verifier = QStringLiteral("签名甲");
    VerificationReportSet dialog;
    dialog.SetSystemContext(&m_context, &settings, true);
    choose(combo(&dialog, "comboBox_Mode"), Tool::TranslateText(QStringLiteral("电子签名")));
    QCOMPARE(settings.AutographMode, QStringLiteral("电子签名"));
    QVERIFY(combo(&dialog, "comboBox_Verifier")->isEnabled());
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("报告管理|设置签名方式：电子签名"));
    choose(combo(&dialog, "comboBox_Mode"), Tool::TranslateText(QStringLiteral("首尾手签")));
    QVERIFY(!combo(&dialog, "comboBox_Verifier")->isEnabled());
    QCOMPARE(settings.Verifier, QStringLiteral("签名甲"));  // kept
}

QTEST_MAIN(tst_VerificationReportSet)
#include "tst_VerificationReportSet.moc"
