/*
 * Exercises the prior and posterior calibration report pages against a test database that is reset
 * before every test, with four prior and two posterior calibrations stored in it. Each test builds
 * a page through page(), drives it through its slots, buttons, context menu and modal dialogs, and
 * answers every question through m_prompt, which hands out queued passwords and file names and
 * records each message shown. Results are checked in the table, the detail text, the stored rows,
 * the audit log and, for exports, the PDF text read back with pdftotext. User rights are changed
 * in m_context before page() hands the page a pointer to it.
 */
#include "UnstarvedWaits.h"
#include "CalibrationFixture.h"
#include "CalibrationSession.h"
#include "Fakes.h"
#include "FileRefusal.h"
#include "FileSizeSignal.h"
#include "Fonts.h"
#include "ModalDriver.h"
#include "PosterioriCalibrationReport.h"
#include "PriorCalibrationReport.h"
#include "ReplaceFile.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "VerificationReportSet.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

#include <QScopeGuard>

#include <csignal>
#include <cstring>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace CalibrationFixture;

namespace {
// Password of the Admin user created in init(); deletion tests type it to get past the password
// check.
const QString kPassword = QStringLiteral("pw-reports");

// A stored calibration with rows enough for a report: one set point, one
// batch of two probes.
Tool::Struct_Calibration store(const QString& prefix, const QString& name, const QString& states = "合格,不合格:后偏差")
{
    // Two channels, both in ℃, with one compensation value each; the states string is split at
    // commas, so the default gives two entries.
    Tool::Struct_Calibration r = prior(name, config("CFG", {"℃", "℃"}), states.split(','), {"0.1000", "-0.2000"});
    r.Operator = "Admin";
    r.Mode = "7731B-VS";
    r.SerialNumber = "SN" + name;
    r.ScanInterval = "2";
    r.ScanRate = "快速";
    r.SignalMode = "网络";
    r.FieldMode = "RMQW-21";
    r.CriteriaType = "FLUKE 1523";
    r.ProbeNumber = "2";
    r.CalibrationTemp = "121.00 ";
    // The posterior value carries a trailing comma, yet details() and the PDF show it as 0.30, so
    // the pages drop it.
    r.PosterioriOffset = prefix == "Posteriori" ? "0.30," : "0.50";
    // Only posterior records name a source calibration, which the posterior details and PDF print
    // as SOURCE.
    r.PriorName = prefix == "Posteriori" ? "SOURCE" : "";
    Tool::addCalibration(prefix, r);
    // Six data rows per calibration: three readings before and three after, at 10:00:00 to
    // 10:00:02. Each holds two probe values, e.g. "121.10,120.8", to match ProbeNumber "2".
    // deletion() counts these six.
    for (const char* state : {"校准前指标", "校准后指标"})
        for (int i = 0; i < 3; ++i)
            Tool::addCalibrationData(prefix, {name, "0", "0", state, "2026-05-04 10:00:0" + QString::number(i),
                                              "121.000000", "121.1" + QString::number(i) + ",120.8"});
    return r;
}
} // namespace

// Each private slot is one test. A slot with a _data partner runs once per row that the partner
// adds, and reads its row through QFETCH and QTEST.
class tst_CalibrationReportPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newestFirst();
    void filters_data();
    void filters();
    void details_data();
    void details();
    void contextMenu();
    void deletion_data();
    void deletion();
    void deletionFailsWhole_data();
    void deletionFailsWhole();
    void deletionPasswordCountsAndLocks();
    void uncountedDeletionPasswordIsNotCompared();
    void electronicSignatureExport();
    void exportRights_data();
    void exportRights();
    void exportAndSettings();
    void exportNameGetsThePdfExtension_data();
    void exportNameGetsThePdfExtension();
    void exportRefusedByTheFileSystem_data();
    void exportRefusedByTheFileSystem();

private:
    CalibrationReportPage* page(bool posterior);
    QStringList names() const;
    QAction* action(const QString& text) const
    {
        // Returns the first action child with exactly this text, or null. The deletion tests pass
        // it straight to onGrpMenuTriggered instead of opening the menu.
        for (QAction* a : m_page->findChildren<QAction*>())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    // Both widgets are looked up by object name, so renaming them in the form makes these return
    // null.
    QTableWidget* table() const { return m_page->findChild<QTableWidget*>("tableWidget_Data"); }
    QPushButton* exportButton() const { return m_page->findChild<QPushButton*>("pushButton_Export"); }

    // Holds queued answers (texts, files) and records what was shown (messages, shown, echoModes).
    // init() clears it before each test.
    ScriptedPrompt m_prompt;
    SystemContext m_context;
    // Owned here so that cleanup() and page() can destroy it before the next one is built.
    std::unique_ptr<CalibrationReportPage> m_page;
};

void tst_CalibrationReportPages::initTestCase()
{
    FileSizeSignal::ignore(); // as the program's main does
    Fonts::install();
}

// Runs before every test. A database that cannot be reset fails the test at once, so no test sees
// rows left by another.
void tst_CalibrationReportPages::init()
{
    QVERIFY(TestDatabase::reset());
    m_prompt.clear();
    m_context = SystemContext();
    m_context.CurrentUser = TestDatabase::add(TestDatabase::user("Admin", kPassword));
    // The corporate name set here is what exportAndSettings finds in the PDF.
    m_context.DataAccuracy = 2;
    m_context.CorporateName = "甲公司";
    // The names hold '-', '_', '%' and a quote, which filters() uses to test LIKE wildcards and
    // quoting. They are stored in this order, so D'1 is the newest.
    for (const char* name : {"A-1", "B_1", "C%1", "D'1"})
        store("Prior", name);
    store("Posteriori", "POST-1");
    store("Posteriori", "POST-2");
}

void tst_CalibrationReportPages::cleanup()
{
    // Destroying the page after each test leaves none alive when init() resets the database.
    m_page.reset();
}

CalibrationReportPage* tst_CalibrationReportPages::page(bool posterior)
{
    m_page.reset();  // as the main window does: the old page goes first
    if (posterior)
        m_page.reset(new PosterioriCalibrationReport);
    else
        m_page.reset(new PriorCalibrationReport);
    // The page keeps a pointer to m_context, a member that outlives every page built here.
    m_page->SetSystemContext(&m_context);
    m_page->show();
    return m_page.get();
}

QStringList tst_CalibrationReportPages::names() const
{
    QStringList list;
    // Reads column 0 of every row; a row without an item there would crash the test rather than
    // fail it.
    for (int r = 0; r < table()->rowCount(); ++r)
        list << table()->item(r, 0)->text();
    return list;
}

void tst_CalibrationReportPages::newestFirst()
{
    page(false);
    // Newest first: the reverse of the order init() stored them.
    QCOMPARE(names(), (QStringList{"D'1", "C%1", "B_1", "A-1"}));
    QCOMPARE(table()->columnCount(), 11);
    // Column 4 holds the serial number, "SN" + name, so row 0 (D'1) shows SND'1.
    QCOMPARE(table()->item(0, 4)->text(), QStringLiteral("SND'1"));
    page(true);
    QCOMPARE(names(), (QStringList{"POST-2", "POST-1"}));
    // The export stays disabled until a project is opened by double-click.
    QVERIFY(!exportButton()->isEnabled());
}

void tst_CalibrationReportPages::filters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("plain") << "A" << QStringList{"A-1"};
    // A typed '%' matches any run of characters, so every name is listed.
    QTest::newRow("percent is a pattern") << "%" << QStringList{"D'1", "C%1", "B_1", "A-1"};
    // '_' matches any one character, so "_1" matches "-1", "_1", "%1" and "'1": all four names.
    QTest::newRow("underscore is a pattern") << "_1" << QStringList{"D'1", "C%1", "B_1", "A-1"};
    // The quote has to reach the query as a plain character: only D'1 contains one, and the query
    // must not break on it.
    QTest::newRow("a quote matches a quote") << "'" << QStringList{"D'1"};
    QTest::newRow("nothing") << "zz" << QStringList{};
}

void tst_CalibrationReportPages::filters()
{
    QFETCH(QString, filter);
    page(false);
    m_page->findChild<QLineEdit*>("lineEdit_Query")->setText(filter);
    m_page->findChild<QPushButton*>("pushButton_Query")->click();
    QTEST(names(), "listed");
    // Every row runs on the prior page, so the last audit line is always its query entry.
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("报告管理|查询验前报告"));
}

void tst_CalibrationReportPages::details_data()
{
    QTest::addColumn<bool>("posterior");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("audit");
    QTest::newRow("prior") << false
                           << QStringList{"项目名称:D'1", "通讯方式：网络",
                                          "扫描速率：快速", "校后偏差指标：0.50",
                                          "通道校准状态：合格,不合格", "通道偏差补偿：0.1000,-0.2000",
                                          "扫描间隔：2s"}
                           << "报告管理|查看验前校准项目：D'1";
    QTest::newRow("posterior") << true
                               << QStringList{"项目名称:POST-2", "扫描速率：快速", "校后偏差指标：0.30",
                                              "验前校准名称：SOURCE", "通道校准状态：合格,不合格"}
                               << "报告管理|查看验后校准项目：POST-2";
}

void tst_CalibrationReportPages::details()
{
    QFETCH(bool, posterior);
    QFETCH(QStringList, lines);
    page(posterior);
    // Row 0 is the newest project, D'1 or POST-2; a double-click opens it and enables the export.
    m_page->tw_cellDoubleClicked(0, 3);
    QVERIFY(exportButton()->isEnabled());
    const QStringList shown = m_page->findChild<QPlainTextEdit*>("plainTextEdit_Data")->toPlainText().split('\n');
    for (const QString& line : lines)
        QVERIFY2(shown.contains(line), qPrintable(line + " in " + shown.join('|')));
    // On the prior page no line may be the bare source-name label with nothing after it.
    QVERIFY(!shown.contains("验前校准名称：") || posterior);
    // The detail text is read-only on the prior page and editable on the posterior one.
    QCOMPARE(m_page->findChild<QPlainTextEdit*>("plainTextEdit_Data")->isReadOnly(), !posterior);
    QTEST(TestDatabase::auditLines().last(), "audit");
}

// The menu opens only over the table with a current item; "查看项目" shows
// the details without enabling the export.
void tst_CalibrationReportPages::contextMenu()
{
    page(false);
    QStringList seen;
    // For each menu that opens, the callback records the action texts, closes the menu and then
    // triggers its first action, "查看项目".
    ModalDriver<QMenu> menu(
        [&](QMenu* m) {
            for (QAction* a : m->actions())
                seen << a->text();
            QAction* view = m->actions().value(0);
            m->close();
            if (view)
                view->trigger();
        },
        true);
    // The event is sent to the page itself at (5,5) of the given widget in global coordinates, so
    // the page has to tell from the position whether the click fell on the table.
    const auto rightClick = [this](QWidget* over) {
        const QPoint local(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, over->mapToGlobal(local));
        QApplication::sendEvent(m_page.get(), &event);
    };
    // A menu would run inside the event, where the driver closes it.
    rightClick(table()->viewport());
    QCOMPARE(menu.handled(), 0);  // no current item yet
    table()->setCurrentCell(1, 0);
    rightClick(m_page->findChild<QPushButton*>("pushButton_Query"));
    QCOMPARE(menu.handled(), 0);  // outside the table
    rightClick(table()->viewport());
    // Waits in case the triggered action is handled on a later pass of the event loop.
    QTRY_COMPARE(menu.handled(), 1);
    QCOMPARE(seen, (QStringList{"查看项目", "删除项目"}));
    // Row 1 of the newest-first list is C%1.
    QTRY_COMPARE(m_page->currentProject().Name, QStringLiteral("C%1"));
    QVERIFY(!exportButton()->isEnabled());
}

void tst_CalibrationReportPages::deletion_data()
{
    QTest::addColumn<bool>("posterior");
    QTest::addColumn<QString>("withoutRight");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("posterior page needs its own right") << true << "DeletePosteriori" << kPassword
                                                        << "此用户无权限删除数据!" << false;
    // Without DeletePrior, the prior page refuses before any password is asked.
    QTest::newRow("prior page") << false << "DeletePrior" << kPassword << "此用户无权限删除数据!" << false;
    QTest::newRow("wrong password") << false << "" << "wrong" << "密码错误，再输错2次将锁定该用户！" << false;
    // A null password stands for a cancelled prompt: no message, no deletion and no audit entry
    // are expected.
    QTest::newRow("cancelled") << false << "" << QString() << "" << false;
    QTest::newRow("deleted") << false << "" << kPassword << "" << true;
    QTest::newRow("deleted on the posterior page") << true << "" << kPassword << "" << true;
}

void tst_CalibrationReportPages::deletion()
{
    QFETCH(bool, posterior);
    QFETCH(QString, withoutRight);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(bool, deleted);
    if (withoutRight == "DeletePosteriori") {
        // DeletePrior is set to true here so that only the missing DeletePosteriori right can
        // explain the refusal.
        m_context.CurrentUser.DeletePosteriori = false;  // DeletePrior alone does not do
        m_context.CurrentUser.DeletePrior = true;
    }
    if (withoutRight == "DeletePrior")
        m_context.CurrentUser.DeletePrior = false;
    page(posterior);
    // Opening row 0 sets currentProject and enables the export; the row is made current again
    // before the action runs.
    m_page->tw_cellDoubleClicked(0, 0);
    const QString name = m_page->currentProject().Name;
    const QString prefix = posterior ? "Posteriori" : "Prior";
    m_prompt.texts.enqueue(password);
    const int auditBefore = TestDatabase::audit().size();
    table()->setCurrentCell(0, 0);
    m_page->onGrpMenuTriggered(action("删除项目"));
    QCOMPARE(m_prompt.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    if (withoutRight.isEmpty()) {
        // When the user holds the right, the password is asked exactly once, with its text hidden.
        QCOMPARE(m_prompt.echoModes, QList<QLineEdit::EchoMode>{QLineEdit::Password});
        QCOMPARE(m_prompt.shown.first().text, "删除 " + name + " 请输入用户密码：");
    }
    // A refused or cancelled deletion keeps the calibration row and all six data rows.
    QCOMPARE(rowCount(prefix + "Calibration", name), deleted ? 0 : 1);
    QCOMPARE(rowCount(prefix + "Data", name), deleted ? 0 : 6);
    // A deletion is audited, and so is a refused password.
    QCOMPARE(TestDatabase::audit().size(), auditBefore + (deleted || password == "wrong" ? 1 : 0));
    // The export is disabled after a deletion because the current project is cleared.
    QCOMPARE(exportButton()->isEnabled(), !deleted);
    if (deleted) {
        QCOMPARE(TestDatabase::auditLines().last(),
                 QStringLiteral("报告管理|删除%1校准项目：%2").arg(posterior ? "验后" : "验前", name));
        QVERIFY(!names().contains(name));
        QVERIFY(m_page->currentProject().Name.isEmpty());
    }
}

void tst_CalibrationReportPages::deletionFailsWhole_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("message");
    // The trigger aborts the data deletion after the calibration row may already be gone; the test
    // expects both to come back.
    QTest::newRow("rows kept") << "CREATE TRIGGER keep BEFORE DELETE ON PriorData BEGIN SELECT RAISE(ABORT, 'kept'); END"
                               << "删除数据失败!";
    // A deletion whose entry cannot be written would leave no trace: it is
    // refused as not recorded, with the database's words.
    QTest::newRow("audit entry refused")
        << "CREATE TRIGGER keep BEFORE INSERT ON AuditLog BEGIN SELECT RAISE(ABORT, 'disk full'); END"
        << "本次操作无法记录，未作任何修改！\n数据库报告：disk full";
}

void tst_CalibrationReportPages::deletionFailsWhole()
{
    QFETCH(QString, trigger);
    QFETCH(QString, message);
    page(false);
    m_page->tw_cellDoubleClicked(0, 0);
    QSqlQuery q;
    // The trigger is installed after the page has loaded its list, so only the deletion meets it.
    QVERIFY(q.exec(trigger));
    m_prompt.texts.enqueue(kPassword);
    const int auditBefore = TestDatabase::audit().size();
    m_page->onGrpMenuTriggered(action("删除项目"));
    QCOMPARE(m_prompt.messages(), QStringList{message});
    QCOMPARE(rowCount("PriorCalibration", "D'1"), 1);  // the record went back with its rows
    QCOMPARE(rowCount("PriorData", "D'1"), 6);
    // Neither failure adds an audit entry.
    QCOMPARE(TestDatabase::audit().size(), auditBefore);
    QVERIFY(names().contains("D'1"));
}

// The password asked before a deletion counts in the user's row as a login
// does: the third wrong entry in a row locks the account, all audited.
void tst_CalibrationReportPages::deletionPasswordCountsAndLocks()
{
    page(false);
    m_page->tw_cellDoubleClicked(0, 0);
    const QString name = m_page->currentProject().Name;
    const int auditBefore = TestDatabase::audit().size();
    // ErrorsNumber after each wrong try: 1, then 2, then back to 0 when the third try locks the
    // user.
    const QStringList counts{"1", "2", "0"};
    FakeExitHook exitHook;
    for (int i = 0; i < 3; ++i) {
        m_prompt.texts.enqueue(QStringLiteral("wrong%1").arg(i));
        m_page->onGrpMenuTriggered(action("删除项目"));
        // The count is read from the stored user row, not from m_context.
        QCOMPARE(TestDatabase::stored("Admin").ErrorsNumber, counts.at(i));
    }
    // The user locked his own account: his session ends with it.
    QCOMPARE(m_prompt.messages(),
             (QStringList{"密码错误，再输错2次将锁定该用户！", "密码错误，再输错1次将锁定该用户！"}));
    // The session ends through the exit hook with code 0, which FakeExitHook records instead of
    // exiting.
    QCOMPARE(exitHook.codes, QList<int>{0});
    QCOMPARE(TestDatabase::stored("Admin").State, QStringLiteral("锁定"));
    const QString refusal = "报告管理|拒绝删除验前校准项目：" + name + "（用户Admin：密码错误）";
    QCOMPARE(TestDatabase::auditLines().mid(auditBefore),
             (QStringList{refusal, refusal, refusal, "报告管理|密码3次错误锁定用户：Admin",
                          "用户退出|用户验证密码错误退出软件"}));
    QCOMPARE(rowCount("PriorCalibration", name), 1);

    // Locked, even the right password deletes nothing.
    m_prompt.clear();
    // The right password is queued, but the lock is checked first, so nothing is deleted.
    m_prompt.texts.enqueue(kPassword);
    m_page->onGrpMenuTriggered(action("删除项目"));
    QCOMPARE(m_prompt.messages(), QStringList{"用户已被锁定!"});
    QCOMPARE(rowCount("PriorCalibration", name), 1);
    QCOMPARE(TestDatabase::auditLines().last(),
             "报告管理|拒绝删除验前校准项目：" + name + "（用户Admin：用户已被锁定）");
}

// A database that refuses the count refuses the deletion's password itself,
// the right one too, without comparing it: nothing is deleted, the session
// goes on.
void tst_CalibrationReportPages::uncountedDeletionPasswordIsNotCompared()
{
    page(false);
    m_page->tw_cellDoubleClicked(0, 0);
    const QString name = m_page->currentProject().Name;
    QSqlQuery sql;
    // Every update of the user table now aborts, so no try can be counted.
    QVERIFY(sql.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON UesrManagement "
                                    "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    FakeExitHook exitHook;
    CountedComparison comparison;
    // The right password goes first: even it must be refused without being compared.
    for (const QString& typed : {kPassword, QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("w3")}) {
        m_prompt.texts.enqueue(typed);
        m_page->onGrpMenuTriggered(action("删除项目"));
    }
    // The refusal names what the database said, so an administrator can
    // tell a full disk from a read-only file.
    const QString notice = QStringLiteral("本次尝试无法记录，请联系管理员！\n数据库报告：disk full");
    QCOMPARE(m_prompt.messages(), (QStringList{notice, notice, notice, notice}));
    // CountedComparison saw no password comparison in any of the four tries.
    QCOMPARE(comparison.count, 0);
    QVERIFY(exitHook.codes.isEmpty());
    QCOMPARE(rowCount("PriorCalibration", name), 1);
    QVERIFY(sql.exec(QStringLiteral("DROP TRIGGER refuse")));
    // With the trigger gone, the stored count still reads 0, so no try was counted.
    QCOMPARE(TestDatabase::stored("Admin").ErrorsNumber, QStringLiteral("0"));
}

// The calibration report prints each signer with the time he confirmed and
// its export is audited with the signers.
void tst_CalibrationReportPages::electronicSignatureExport()
{
    Tool::Struct_UesrManagement signer = TestDatabase::user("核验甲", "pw-v");
    // The settings below name this signature image; the audit entry names both the image and its
    // user.
    signer.Image = "签名甲";
    TestDatabase::add(signer);
    ReportSettings settings;
    // Loading first creates the settings rows that saveReportSettings then overwrites.
    loadReportSettings(settings);  // creates the rows of a fresh database
    settings.Autograph = true;
    settings.AutographMode = "电子签名";
    settings.Verifier = "签名甲";
    settings.VerifierTime = "2026-02-27 16:45:10";
    settings.Reviewer = "空";
    saveReportSettings(settings);
    page(false);
    m_page->tw_cellDoubleClicked(1, 0);  // C%1
    // The file chooser is answered with this path.
    m_prompt.files.enqueue(QDir::current().filePath("signed.pdf"));
    const int auditBefore = TestDatabase::audit().size();
    exportButton()->click();
    QCOMPARE(m_prompt.messages(), QStringList{"报表生成成功!"});
    QCOMPARE(TestDatabase::auditLines().mid(auditBefore),
             (QStringList{"报告管理|导出验前校准项目：C%1", "报告管理|校准报告C%1打印电子签名：签名甲（核验甲）"}));
    QCOMPARE(TestDatabase::audit().last().Operator, QStringLiteral("Admin"));
    QProcess text;
    text.start("pdftotext", {"signed.pdf", "-"});
    QVERIFY(finishUnstarved(text));
    const QString pdf = QString::fromUtf8(text.readAllStandardOutput());
    // Allows any whitespace between the signer and the time, since pdftotext may break the line
    // there.
    QVERIFY2(pdf.contains(QRegularExpression("核验人:签名甲\\s+时间:2026-02-27 16:45:10")), qPrintable(pdf.right(400)));
}

void tst_CalibrationReportPages::exportRights_data()
{
    QTest::addColumn<bool>("posterior");
    QTest::addColumn<QString>("withoutRight");
    QTest::newRow("prior without download") << false << "DownloadPrior";
    QTest::newRow("prior without PDF") << false << "ExportPDF";
    QTest::newRow("posterior without download") << true << "DownloadPosteriori";
}

void tst_CalibrationReportPages::exportRights()
{
    QFETCH(bool, posterior);
    QFETCH(QString, withoutRight);
    if (withoutRight == "DownloadPrior") m_context.CurrentUser.DownloadPrior = false;
    if (withoutRight == "ExportPDF") m_context.CurrentUser.ExportPDF = false;
    if (withoutRight == "DownloadPosteriori") m_context.CurrentUser.DownloadPosteriori = false;
    page(posterior);
    m_page->tw_cellDoubleClicked(0, 0);
    exportButton()->click();
    QCOMPARE(m_prompt.messages(), QStringList{"当前用户没有权限使用该功能!"});
    // Only the refusal was shown: the file chooser never opened.
    QCOMPARE(m_prompt.shown.size(), 1);  // no file chooser
}

void tst_CalibrationReportPages::exportNameGetsThePdfExtension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "report" << "report.pdf";
    // ".PDF" already counts as the extension, so the name is kept as typed.
    QTest::newRow(".PDF") << "report.PDF" << "report.PDF";
    // ".v2" is not a PDF extension, so ".pdf" is appended after it.
    QTest::newRow("other dot") << "report.v2" << "report.v2.pdf";
}

// A name typed without ".pdf" is written with it, as the file it is.
void tst_CalibrationReportPages::exportNameGetsThePdfExtension()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    page(false);
    m_page->tw_cellDoubleClicked(1, 0);
    m_prompt.files.enqueue(QDir::current().filePath(typed));
    exportButton()->click();
    QCOMPARE(m_prompt.messages(), QStringList{"报表生成成功!"});
    QVERIFY(QFile::exists(written));
    if (typed != written)
        QVERIFY(!QFile::exists(typed));
    // Removed so that the next row starts without this file.
    QFile::remove(written);
}

void tst_CalibrationReportPages::exportRefusedByTheFileSystem_data()
{
    QTest::addColumn<bool>("posterior");
    QTest::addColumn<QString>("refusal");
    for (const bool posterior : {false, true}) {
        for (const QString& refusal : FileRefusal::kinds())
            QTest::addRow("%s, %s", posterior ? "posterior" : "prior", qPrintable(refusal)) << posterior << refusal;
    }
}

// When the file system refuses the calibration report, the message names the
// file and the system's reason, and the log keeps it: the data are not to
// blame. An earlier report stays as it was, nothing is audited, nothing is
// left beside it.
void tst_CalibrationReportPages::exportRefusedByTheFileSystem()
{
    QFETCH(bool, posterior);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    FileRefusal refused(refusal, dir.path(), QStringLiteral("calibration.pdf"));
    // A kind this system cannot produce skips the row instead of failing it.
    if (!refused.unavailable().isEmpty())
        QSKIP(qPrintable(refused.unavailable()));
    QVERIFY(refused.ready());
    const QString path = refused.path();
    const QStringList before = refused.entries();
    page(posterior);
    m_page->tw_cellDoubleClicked(0, 0);
    m_prompt.files.enqueue(path);
    const int auditBefore = TestDatabase::audit().size();
    // The refusal is set up after the chooser answer and audit count are taken; freeDisk() undoes
    // it right after the click.
    QVERIFY(refused.fillDisk());
    // refused.reason() goes in unescaped, so it is matched as a regular expression, here and in
    // the message check.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^report \"%1\" not written: \"%2\"$")
                                                .arg(QRegularExpression::escape(path), refused.reason())));
    exportButton()->click();
    refused.freeDisk();

    QCOMPARE(m_prompt.messages().size(), 1);
    const QString message = m_prompt.messages().first();
    QVERIFY2(QRegularExpression(QStringLiteral("^%1%2$")
                                    .arg(QRegularExpression::escape(QStringLiteral("报表文件%1无法写入：").arg(path)),
                                         refused.reason()))
                 .match(message)
                 .hasMatch(),
             qPrintable(message));
    QCOMPARE(TestDatabase::audit().size(), auditBefore);
    QCOMPARE(refused.entries(), before);
    // The file that was already at the path still has its earlier content.
    QVERIFY(refused.earlierKept());
}

// A settings change reaches the next export at once and the settings table
// when the page goes; a refused export leaves no file and no audit entry.
void tst_CalibrationReportPages::exportAndSettings()
{
    page(false);
    m_page->tw_cellDoubleClicked(1, 0);  // C%1
    // When the settings dialog opens, this ticks the time checkbox and closes the dialog.
    ModalDriver<VerificationReportSet> settings([](VerificationReportSet* d) {
        d->findChild<QCheckBox*>("checkBox_Time")->setChecked(true);
        d->close();
    });
    m_page->findChild<QPushButton*>("pushButton_SetReport")->click();
    QCOMPARE(settings.handled(), 1);
    m_prompt.files.enqueue(QDir::current().filePath("prior.pdf"));
    exportButton()->click();
    QCOMPARE(m_prompt.messages(), QStringList{"报表生成成功!"});
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("报告管理|导出验前校准项目：C%1"));
    QProcess text;
    text.start("pdftotext", {"-layout", "prior.pdf", "-"});
    QVERIFY(finishUnstarved(text));
    const QString pdf = QString::fromUtf8(text.readAllStandardOutput());
    // The ticked time setting shows in the very next export, before the page is gone.
    QVERIFY(pdf.contains("打印时间："));
    QVERIFY(pdf.contains("项目名称:C%1"));
    QVERIFY(pdf.contains("甲公司"));

    // A calibration whose rows are gone cannot make a report.
    QSqlQuery q;
    // Deleting B_1's data rows leaves its calibration row listed; newest first, B_1 is row 2.
    QVERIFY(q.exec("delete from PriorData where Name = 'B_1'"));
    m_page->tw_cellDoubleClicked(2, 0);
    m_prompt.clear();
    const int auditBefore = TestDatabase::audit().size();
    m_prompt.files.enqueue(QDir::current().filePath("refused.pdf"));
    exportButton()->click();
    QCOMPARE(m_prompt.messages(), QStringList{"数据异常，生成报表失败!"});
    QVERIFY(!QFile::exists("refused.pdf"));
    QCOMPARE(TestDatabase::audit().size(), auditBefore);

    // The posterior page prints its own title and the source calibration.
    page(true);
    m_page->tw_cellDoubleClicked(0, 0);
    m_prompt.clear();
    m_prompt.files.enqueue(QDir::current().filePath("post.pdf"));
    exportButton()->click();
    QCOMPARE(m_prompt.messages(), QStringList{"报表生成成功!"});
    QProcess post;
    // Only page 1 is converted, where the title and source calibration appear.
    post.start("pdftotext", {"-layout", "-f", "1", "-l", "1", "post.pdf", "-"});
    QVERIFY(finishUnstarved(post));
    const QString first = QString::fromUtf8(post.readAllStandardOutput());
    QVERIFY(first.contains("验后校准报告") && first.contains("校准源项目:SOURCE") && first.contains("后校准设定点:"));
    QVERIFY(first.contains("校准后验证探头:0.30℃"));

    // Destroying the page is what writes the time setting to the settings table.
    m_page.reset();
    bool time = false;
    // Returns whether the setting could be read and stores its value in time.
    QVERIFY(Tool::getSystemSetBool("ReportSet_Time", time));
    QVERIFY(time);
}

// Creates the application and runs every private slot in declaration order, with init() and
// cleanup() around each.
QTEST_MAIN(tst_CalibrationReportPages)
#include "tst_CalibrationReportPages.moc"
