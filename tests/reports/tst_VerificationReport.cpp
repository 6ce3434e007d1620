/*
 * Exercises the verification report page through Qt Test. initTestCase seeds a fixed set of runs
 * into the test database once, and init gives each test function a freshly shown page that cleanup
 * deletes. Tests tick runs and channels by setting check states and emitting the tree's signals,
 * open a run by emitting a double click, and answer questions and the export dialog through
 * m_prompt and ModalDriver. They then check the summary text, chart, audit lines, stored user rows
 * and the files left in temporary folders. Some tests build ReportJob values and drive
 * ReportWorker directly to check cancelling and joining. The database lasts across tests, so a
 * test that adds runs, users or triggers removes them again.
 */
#include "UnstarvedWaits.h"
#include "ChartView.h"
#include "Fakes.h"
#include "FileSizeSignal.h"
#include "ReportWorker.h"
#include "ModalDriver.h"
#include "QWaiting.h"
#include "ReplaceFile.h"
#include "FileRefusal.h"
#include "ReportFiles.h"
#include "ScriptedPrompt.h"
#include "SystemContext.h"
#include "TestDatabase.h"
#include "VerificationReport.h"
#include "VerificationReportExport.h"
#include "Fonts.h"
#include "Pictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTranslator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <QScopeGuard>

#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Password of the user that seedDatabase adds; deletion tests queue it as the right answer to the
// password question.
const QString kPassword = QStringLiteral("pw-report");
// Start of every seeded run. Row times are offsets in seconds from it, and the list texts, chart x
// values and export ranges are all compared against it.
const QDateTime kStart(QDate(2026, 3, 1), QTime(10, 0, 0));

// Builds a run with one entry per unit in every channel list. Each channel passes with offset 0,
// and %RH channels are labelled H, the others T, with a two-digit index: units {"℃", "%RH"} give
// channels 1-1 and 1-2 labelled T01 and H02.
Tool::Struct_Parameters project(const QString& name, const QStringList& units, const QStringList& devices = {"7731B-TC"})
{
    Tool::Struct_Parameters p;
    p.Name = name;
    p.Remarks = QStringLiteral("备注");
    p.Operator = QStringLiteral("Admin");
    p.Time = QStringLiteral("2026-03-01 09:59:00");
    p.VerifySerialNumber = QStringLiteral("VD-1");
    p.Type = QStringLiteral("湿热灭菌F0");
    p.T0 = QStringLiteral("121");
    p.Z = QStringLiteral("10");
    p.CalcMode = QStringLiteral("整个验证周期");
    p.CalcValue = QStringLiteral("0");
    p.Start = kStart.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Ten minutes after kStart, which is the span generation prints and the one
    // endingTheProgramCancelsTheReport uses as its segment end.
    p.End = kStart.addSecs(600).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    p.LayoutName = QStringLiteral("空");
    p.DeviceNumber = QStringList{QStringLiteral("1")};
    p.DeviceMode = devices;
    p.DeviceSerialNumber = QStringList{QStringLiteral("OV;7731B-VS;SIM0731V;1.00")};
    p.ScanInterval = QStringLiteral("10");
    p.ScanRate = QStringLiteral("快速");
    p.SignalMode = QStringList{QStringLiteral("网络")};
    p.IP_COM = QStringList{QStringLiteral("127.0.0.1")};
    p.Port_BaudRate = QStringList{QStringLiteral("5025")};
    p.ChannelConfig = QStringList{QStringLiteral("配置")};
    p.CalibrationSource = QStringList{QStringLiteral("空")};
    for (int i = 0; i < units.size(); ++i) {
        p.ChannelNumber << QStringLiteral("1-%1").arg(i + 1);
        // arg(i + 1, 2, 10, '0') pads to two digits, so the ninth channel (i = 8) of a %RH unit
        // becomes H09.
        p.ChannelLabel << (units.at(i) == QStringLiteral("%RH") ? QStringLiteral("H%1") : QStringLiteral("T%1"))
                              .arg(i + 1, 2, 10, QLatin1Char('0'));
        p.ChannelUnit << units.at(i);
        p.ChannelState << QStringLiteral("合格");
        p.ChannelOffset << QStringLiteral("0");
    }
    return p;
}

// Stores one data row at kStart plus secs. The QVERIFY only returns from this helper, so a failed
// insert marks the test as failed while the caller goes on.
void addRow(const QString& name, int secs, const QStringList& values)
{
    Tool::Struct_ParametersData row;
    row.Name = name;
    row.Time = kStart.addSecs(secs);
    row.Values = values;
    QVERIFY(Tool::addParametersData(row));
}

// Finds a widget by its object name among all descendants, since findChild searches recursively by
// default.
template <typename T>
T* child(QWidget* w, const char* name)
{
    return w->findChild<T*>(QString::fromLatin1(name));
}

// What a user's click on a tree item does: the tick toggles, then the slot runs.
void click(QTreeWidget* tree, QTreeWidgetItem* item, Qt::CheckState state)
{
    // The state is set before the signal, because the slot reads the tick when itemClicked
    // arrives; emitting the signal directly skips the mouse handling and so the view's own toggle.
    item->setCheckState(0, state);
    emit tree->itemClicked(item, 0);
}

// Every name in the folder with its content, hidden ones included.
QStringList filesIn(const QString& folder)
{
    QStringList found;
    // Files only, hidden and system ones included, sorted by name so that two listings compare
    // entry by entry.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        QFile file(QDir(folder).filePath(name));
        // Each entry reads "name=hex of content", so a changed byte or a rename makes two listings
        // differ. A file that cannot be opened shows "?".
        found << name + QLatin1Char('=') + QString::fromLatin1(file.open(QIODevice::ReadOnly) ? file.readAll().toHex() : "?");
    }
    return found;
}

// Whether the file is the whole report of run A01 in the format.
bool wholeReport(const QString& format, const QString& path)
{
    if (format == QStringLiteral("PDF"))
        return ReportFiles::pdfTexts(path).join(QString()).contains(QStringLiteral("A01"));
    // The workbook is read by the dump script, which prints JSON. The report counts as whole only
    // if the output names the run and its "package" object has a "zipError" key that is null.
    const QString json = ReportFiles::run(QStringLiteral("/usr/bin/python3"),
                                          {QStringLiteral(HM_SOURCE_DIR "/tests/reports/dump_xlsx.py"), path});
    const QJsonObject package = QJsonDocument::fromJson(json.toUtf8()).object()["package"].toObject();
    return json.contains(QStringLiteral("A01")) && package.contains(QStringLiteral("zipError"))
           && package["zipError"].isNull();
}

// Top-level items read "start time, two spaces, name". Matching on the two spaces plus the name
// keeps a name from matching another that merely ends with it. Returns the first match, or nullptr
// when nothing matches.
QTreeWidgetItem* projectItem(QTreeWidget* tree, const QString& name)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0).endsWith(QStringLiteral("  ") + name))
            return tree->topLevelItem(i);
    return nullptr;
}

}

// Each private slot is a Qt Test function, and each _data slot supplies the rows for the function
// of the same name.
class tst_VerificationReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void list_data();
    void list();
    void runsShownWhole_data();
    void runsShownWhole();
    void tickRules();
    void opening();
    void openingWithoutRows();
    void failedOpeningKeepsTheRunShown_data();
    void failedOpeningKeepsTheRunShown();
    void markers();
    void deletionRefusals_data();
    void deletionRefusals();
    void deletionIsAllOrNothing_data();
    void deletionIsAllOrNothing();
    void deletionPassword_data();
    void deletionPassword();
    void electronicSignatureExport_data();
    void electronicSignatureExport();
    void generation_data();
    void generation();
    void fileSystemRefusals_data();
    void fileSystemRefusals();
    void dataFaultBlamesTheData();
    void otherAccountDuringExport_data();
    void otherAccountDuringExport();
    void excelRefusedWithoutDescriptorNames();
    void rights_data();
    void rights();
    void pageDestroyedWhileReportRuns();
    void workerDestroyedWhileWriting_data();
    void workerDestroyedWhileWriting();
    void busyDialogRefusesClose();
    void settingsWrittenBackWhenThePageGoes();
    void endingTheProgramCancelsTheReport_data();
    void endingTheProgramCancelsTheReport();

private:
    // The runs every test starts from: A01 (three channels, a short row),
    // 010 (no rows), 炉10 (eight ℃ and two %RH channels, 60 rows), O'Brien, 100%x.
    void seedDatabase();
    // Creates, binds to m_context, sizes and shows a new page. The caller owns it and stores it in
    // m_page.
    VerificationReport* openPage();
    // Ticks the named channels of a project (all when empty) and opens it.
    void openTicked(const QString& name, const QList<int>& channels = {});

    // The page keeps a pointer to this context, so rights or users changed on it after openPage
    // take effect at the page's next check, as deletionRefusals and rights rely on.
    SystemContext m_context;
    // Records every message and question the page shows, and hands out queued texts as answers;
    // init empties it before each test.
    ScriptedPrompt m_prompt;
    // Owned by the test. cleanup deletes it, and tests that need a page built afresh delete and
    // replace it themselves.
    VerificationReport* m_page = nullptr;
    // Folder for reports that tests write with the shared export; it is removed with the test
    // object.
    QTemporaryDir m_dir;
};

// Runs once before all tests, so the seeded database is shared by every test that follows.
void tst_VerificationReport::initTestCase()
{
    FileSizeSignal::ignore(); // as the program's main does
    Pictures::init();
    Fonts::install();
    seedDatabase();
    QVERIFY(m_dir.isValid());
}

void tst_VerificationReport::seedDatabase()
{
    // Empties the database. The added user becomes the current user, and the later runs are stored
    // in the order the list test expects in reverse.
    QVERIFY(TestDatabase::reset());
    m_context.CurrentUser = TestDatabase::add(TestDatabase::user(QStringLiteral("报告员"), kPassword));
    m_context.DataAccuracy = 2;
    m_context.CorporateName = QStringLiteral("测试公司");

    // Channel 1 passed its calibration (offset 0.5), channel 2 did not,
    // channel 3 sits on a 7731B-VS; the third row is short.
    Tool::Struct_Parameters a01 = project(QStringLiteral("A01"), {"℃", "℃", "℃"}, {"7731B-TC", "7731B-VS"});
    // Two channels on the first device and one on the second, matching the two devices given to
    // project.
    a01.ChannelNumber = QStringList{"1-1", "1-2", "2-1"};
    a01.ChannelState = QStringList{"合格", "不合格:稳定", "合格"};
    a01.ChannelOffset = QStringList{"0.5", "0.5", "0.5"};
    QVERIFY(Tool::addParameters(a01));
    // Rows at 0, 10, 20 and 30 s. The 20 s row holds one value for three channels, so opening
    // expects three points per series and leaves its 500 out of the ranges.
    addRow(a01.Name, 0, {"100", "200", "300"});
    addRow(a01.Name, 10, {"102", "202", "302"});
    addRow(a01.Name, 20, {"500"});
    addRow(a01.Name, 30, {"104", "204", "304"});

    QVERIFY(Tool::addParameters(project(QStringLiteral("010"), {"℃"})));  // no rows

    QStringList ten;
    for (int i = 0; i < 8; ++i)
        ten << QStringLiteral("℃");
    ten << QStringLiteral("%RH") << QStringLiteral("%RH");
    const Tool::Struct_Parameters oven = project(QStringLiteral("炉10"), ten);
    QVERIFY(Tool::addParameters(oven));
    // Sixty rows every 10 s, from 0 to 590 s. Channel c below 8 holds 120 + c + r * 0.01, so row
    // 59 of channel 7 is 127.59; the two %RH channels hold 58.00 and 59.00 throughout. That makes
    // 600 values, above failedOpeningKeepsTheRunShown's limit of 100.
    for (int r = 0; r < 60; ++r) {
        QStringList values;
        for (int c = 0; c < 10; ++c)
            values << QString::number(c < 8 ? 120.0 + c + r * 0.01 : 50.0 + c, 'f', 2);
        addRow(oven.Name, 10 * r, values);
    }
    // Runs with a quote and a percent sign in their names, for the list filter rows.
    QVERIFY(Tool::addParameters(project(QStringLiteral("O'Brien"), {"℃"})));
    QVERIFY(Tool::addParameters(project(QStringLiteral("100%x"), {"%RH"})));
}

// Runs before each test function and before each of its data rows.
void tst_VerificationReport::init()
{
    m_prompt.clear();
    m_prompt.texts.clear();
    m_prompt.files.clear();
    // The user is read back from the database, so rights a test set on m_context and counters a
    // deletion changed are not carried into the next test.
    Tool::Struct_UesrManagement user = TestDatabase::stored(QStringLiteral("报告员"));
    m_context.CurrentUser = user;
    m_page = openPage();
}

void tst_VerificationReport::cleanup()
{
    // Deleting nullptr does nothing, so tests that already deleted the page and left nullptr are
    // fine.
    delete m_page;
    m_page = nullptr;
}

VerificationReport* tst_VerificationReport::openPage()
{
    // Shown so that visibility checks and window exposure work; the size is the one the checks on
    // hidden controls were written against.
    auto* page = new VerificationReport();
    page->SetSystemContext(&m_context);
    page->resize(1200, 700);
    page->show();
    return page;
}

// With no channels the whole run is ticked; otherwise each index is a child position, so {0, 8} on
// 炉10 ticks T01 and H09. The double click always goes to the run's item.
void tst_VerificationReport::openTicked(const QString& name, const QList<int>& channels)
{
    auto* tree = child<QTreeWidget>(m_page, "treeWidget_Device");
    QTreeWidgetItem* item = projectItem(tree, name);
    QVERIFY(item);
    if (channels.isEmpty()) {
        click(tree, item, Qt::Checked);
    } else {
        for (int c : channels)
            click(tree, item->child(c), Qt::Checked);
    }
    emit tree->itemDoubleClicked(item, 0);
}

// "filter" is typed into the query box; "names" is the expected order of the page's list.
void tst_VerificationReport::list_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("names");
    // An empty filter lists every run, newest stored first: the reverse of the order seedDatabase
    // stores them in.
    QTest::newRow("empty: the last row first") << "" << QStringList{"100%x", "O'Brien", "炉10", "010", "A01"};
    // "01" is found inside "010" and "A01" but not in "炉10", whose digits are "10".
    QTest::newRow("01 anywhere in the name") << "01" << QStringList{"010", "A01"};
    QTest::newRow("a quote") << "'" << QStringList{"O'Brien"};
    QTest::newRow("% is a wildcard") << "0%x" << QStringList{"100%x"};
    QTest::newRow("letters without case") << "a0" << QStringList{"A01"};
    QTest::newRow("nothing") << "zz" << QStringList{};
}

// Runs the query through the button and checks the page's list, the tree and the audit against
// each other.
void tst_VerificationReport::list()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, names);
    child<QLineEdit>(m_page, "lineEdit_Query")->setText(filter);
    const int before = TestDatabase::audit().size();
    child<QPushButton>(m_page, "pushButton_Query")->click();
    QStringList listed;
    for (const Tool::Struct_Parameters& p : m_page->projects())
        listed << p.Name;
    QCOMPARE(listed, names);
    auto* tree = child<QTreeWidget>(m_page, "treeWidget_Device");
    QCOMPARE(tree->topLevelItemCount(), names.size());
    if (!names.isEmpty())
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("2026-03-01 10:00:00  ") + names.first());
    // Every query adds exactly one audit entry, even the "zz" row that finds nothing.
    QCOMPARE(TestDatabase::audit().size(), before + 1);
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("报告管理|查询验证报告"));
}

// In each language, the first two names must fit the view; the long name only has to fit its
// column.
void tst_VerificationReport::runsShownWhole_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("inView");  // else whole in its column, reached by scrolling
    for (const char* language : {"中文", "English"}) {
        QTest::addRow("%s, a short name", language) << language << "Run1" << true;
        QTest::addRow("%s, a name narrower than a date", language) << language << "HM-0301" << true;
        QTest::addRow("%s, the longest name a run takes", language)
            << language << "灭菌柜验证项目二〇二六年三月第一次热分布空载测试第二轮复核表" << false;
    }
}

// Each run is listed as its start time and its name, as the page has them
// in the main window's usual size: never cut short with "…". A start time
// and a name up to a date's width fit the list; a longer name takes the
// column's room and the list scrolls to it.
void tst_VerificationReport::runsShownWhole()
{
    QFETCH(QString, language);
    QFETCH(QString, name);
    QFETCH(bool, inView);
    // A run added for this row alone. The guard deletes it on every way out of the function, a
    // failed check included, so later rows and tests see only the seeded list.
    Tool::Struct_Parameters run = project(name, {"℃"});
    QVERIFY(Tool::addParameters(run));
    const auto drop = qScopeGuard([&run] { Tool::deleteParameters(run.Name); });
    // The translator is installed only for the English rows and only while the page is built, so
    // the page's texts come from that language. For the Chinese rows removal finds nothing
    // installed and just returns false.
    QTranslator english;
    if (language == QLatin1String("English")) {
        QVERIFY(english.load(QStringLiteral(HM_BINARY_DIR "/src/app/ovhm_en.qm")));
        QCoreApplication::installTranslator(&english);
    }
    // Built again so that it lists the added run and takes its texts from the installed
    // translator.
    delete m_page;
    m_page = openPage();
    QCoreApplication::removeTranslator(&english);
    m_page->resize(1150, 600);  // as in the main window of 1170 x 778
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    auto* tree = child<QTreeWidget>(m_page, "treeWidget_Device");
    QTreeWidgetItem* item = projectItem(tree, name);
    QVERIFY(item);
    QCOMPARE(item->text(0), QStringLiteral("2026-03-01 10:00:00  ") + name);
    // What the item's tick and text take, as the list draws them.
    QStyleOptionViewItem option;
    // The option is set up from the viewport and the tree's font, so the delegate's size hint
    // covers the tick and the text as the list draws them.
    option.initFrom(tree->viewport());
    option.font = tree->font();
    const int needed =
        tree->itemDelegate()->sizeHint(option, tree->model()->index(tree->indexOfTopLevelItem(item), 0)).width();
    const QRect shown = tree->visualItemRect(item);
    // A shown rectangle narrower than the hint would mean the text is drawn cut short.
    QVERIFY2(shown.width() >= needed, qPrintable(QStringLiteral("%1 < %2").arg(shown.width()).arg(needed)));
    // In view: the item ends inside the viewport. Otherwise the horizontal bar must have range,
    // and after scrolling to its end the item must end inside the viewport.
    if (inView) {
        QVERIFY2(shown.right() < tree->viewport()->width(),
                 qPrintable(QStringLiteral("%1 >= %2").arg(shown.right()).arg(tree->viewport()->width())));
    } else {
        QVERIFY(tree->horizontalScrollBar()->maximum() > 0);
        tree->horizontalScrollBar()->setValue(tree->horizontalScrollBar()->maximum());
        QVERIFY(tree->visualItemRect(item).right() < tree->viewport()->width());
    }
    // HM_RENDER=1 keeps what the list looks like, to be looked at.
    if (!qEnvironmentVariableIsEmpty("HM_RENDER")) {
        QVERIFY(QDir().mkpath(QStringLiteral(HM_BINARY_DIR "/screenshots")));
        // The file name carries the data tag, so each row keeps its own picture.
        QVERIFY(m_page->grab().save(QStringLiteral(HM_BINARY_DIR "/screenshots/report-list, %1.png")
                                        .arg(QString::fromUtf8(QTest::currentDataTag()))));
    }
}

// Walks a table of clicks and checks the three runs' states and ticked channel counts after each
// one.
void tst_VerificationReport::tickRules()
{
    auto* tree = child<QTreeWidget>(m_page, "treeWidget_Device");
    QTreeWidgetItem* a = projectItem(tree, QStringLiteral("A01"));
    QTreeWidgetItem* oven = projectItem(tree, QStringLiteral("炉10"));
    QTreeWidgetItem* single = projectItem(tree, QStringLiteral("010"));
    struct Step
    {
        QTreeWidgetItem* item;
        Qt::CheckState state;
        Qt::CheckState a, oven, single;
        // Counts of fully ticked channels of A01 and 炉10 after the step.
        int aChannels, ovenChannels;  // ticked channels afterwards
    };
    // Step 0 ticks all of A01 (3 channels); step 1 unticks its second channel, leaving A01 partial
    // with 2. Step 4 ticks 010's only channel, which makes the run itself fully ticked. Step 5
    // ticks all ten channels of 炉10.
    const Step steps[] = {
        {a, Qt::Checked, Qt::Checked, Qt::Unchecked, Qt::Unchecked, 3, 0},
        {a->child(1), Qt::Unchecked, Qt::PartiallyChecked, Qt::Unchecked, Qt::Unchecked, 2, 0},
        // Ticking a channel of another project unticks the first one wholly.
        {oven->child(4), Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked, Qt::Unchecked, 0, 1},
        {oven->child(4), Qt::Unchecked, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked, 0, 0},
        {single->child(0), Qt::Checked, Qt::Unchecked, Qt::Unchecked, Qt::Checked, 0, 0},
        {oven, Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Unchecked, 0, 10},
        {oven, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked, 0, 0},
    };
    // Counts children that are fully checked; a run's own state is not counted.
    auto ticked = [](QTreeWidgetItem* item) {
        int n = 0;
        for (int c = 0; c < item->childCount(); ++c)
            n += item->child(c)->checkState(0) == Qt::Checked ? 1 : 0;
        return n;
    };
    int index = 0;
    for (const Step& step : steps) {
        click(tree, step.item, step.state);
        // The step index goes into the failure text, so a failing step can be found in the table.
        const QByteArray where = "step " + QByteArray::number(index++);
        QVERIFY2(a->checkState(0) == step.a, where);
        QVERIFY2(oven->checkState(0) == step.oven, where);
        QVERIFY2(single->checkState(0) == step.single, where);
        QVERIFY2(ticked(a) == step.aChannels, where);
        QVERIFY2(ticked(oven) == step.ovenChannels, where);
    }
    // Nothing ticked: a double click opens nothing.
    emit tree->itemDoubleClicked(a, 0);
    // The last step left nothing ticked, so no run was opened and the page's project keeps its
    // empty name.
    QVERIFY(m_page->project().Name.isEmpty());
}

void tst_VerificationReport::opening()
{
    openTicked(QStringLiteral("A01"));
    QCOMPARE(m_page->project().Name, QStringLiteral("A01"));
    const QString summary = child<QPlainTextEdit>(m_page, "plainTextEdit_Data")->toPlainText();
    // The summary is split into lines; the checks below look for whole lines and expect 26 of
    // them.
    const QStringList lines = summary.split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), QStringLiteral("项目名称:A01"));
    QVERIFY(lines.contains(QStringLiteral("通道数量：3")));
    QVERIFY(lines.contains(QStringLiteral("扫描间隔：10s")));
    QVERIFY(lines.contains(QStringLiteral("通道编号：1-1,1-2,2-1")));
    // The identification reads as the instrument register shows it.
    QVERIFY(lines.contains(QStringLiteral("序列号：OV,7731B-VS,SIM0731V,1.00")));
    QCOMPARE(lines.size(), 26);
    // Opening a run writes one audit line naming it.
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("报告管理|查看验证报告：A01"));

    ChartView* chart = m_page->chart();
    QCOMPARE(chart->chart()->title(), QStringLiteral("A01"));
    // One flag per channel. All three A01 channels are ℃, so all are true; the %RH channels of 炉10
    // are false below.
    QCOMPARE(chart->GetAxisFlags(), (QList<bool>{true, true, true}));
    // With one unit the right range controls are hidden, yet still hold -1.00 and 1.00 with two
    // decimals.
    QVERIFY(child<QLineEdit>(m_page, "lineEdit_RightRange1")->isHidden());
    QVERIFY(child<QLabel>(m_page, "label_RightRange")->isHidden());
    QCOMPARE(child<QLineEdit>(m_page, "lineEdit_RightRange1")->text(), QStringLiteral("-1.00"));
    QCOMPARE(child<QLineEdit>(m_page, "lineEdit_RightRange2")->text(), QStringLiteral("1.00"));
    // Left range: smallest corrected value 99.5 - 1, largest 304 + 1 (the
    // short row's 500 is left out).
    QCOMPARE(child<QLineEdit>(m_page, "lineEdit_LeftRange1")->text(), QStringLiteral("98.50"));
    QCOMPARE(child<QLineEdit>(m_page, "lineEdit_LeftRange2")->text(), QStringLiteral("305.00"));
    // Corrected (passed), uncorrected (failed), uncorrected (7731B-VS); the
    // short row is not a point.
    const QList<double> expectedFirst{99.5, 200.0, 300.0};
    for (int i = 0; i < 3; ++i) {
        const QVector<QPointF> points = chart->seriesPoints(i);
        // Four rows minus the short one give three points.
        QCOMPARE(points.size(), 3);
        QCOMPARE(points.first().y(), expectedFirst.at(i));
        // x values are milliseconds since the epoch, so the first point sits at kStart.
        QCOMPARE(qint64(points.first().x()), kStart.toMSecsSinceEpoch());
    }
    // The mean is over the rows counted: (99.5 + 101.5 + 103.5) / 3.
    chart->tooltip(0, QPointF(kStart.toMSecsSinceEpoch(), 99.5), true);
    QVERIFY2(chart->hoverLabel()->text().contains(QStringLiteral("101.50")), qPrintable(chart->hoverLabel()->text()));
    QVERIFY(chart->hoverLabel()->text().contains(QStringLiteral("99.50")));
    QVERIFY(child<QPushButton>(m_page, "pushButton_CalibrationReport")->isEnabled());
    QVERIFY(child<QPushButton>(m_page, "pushButton_TimeAdd")->isEnabled());

    // Export request filled from the run.
    const ReportExportSettings& s = m_page->exportSettings();
    // One unit, so Unit2 stays empty and all three channels count under Unit1.
    QCOMPARE(s.Unit1, QStringLiteral("℃"));
    QCOMPARE(s.Unit2, QString());
    QCOMPARE(s.Unit1Channels, 3);
    QCOMPARE(s.RangeStart, kStart);
    QCOMPARE(s.FSegments.Count, QStringLiteral("1"));

    // Two units: the right axis and its controls are shown, %RH goes right.
    click(child<QTreeWidget>(m_page, "treeWidget_Device"), projectItem(child<QTreeWidget>(m_page, "treeWidget_Device"), QStringLiteral("A01")), Qt::Unchecked);
    // Channels 0 and 8 are T01 and H09: one ℃ and one %RH channel.
    openTicked(QStringLiteral("炉10"), {0, 8});
    // Flags of channels 8 to 10: T08 on the left, H09 and H10 not.
    QCOMPARE(chart->GetAxisFlags().mid(7), (QList<bool>{true, false, false}));
    QVERIFY(chart->isRightAxisShown());
    QVERIFY(!child<QLineEdit>(m_page, "lineEdit_RightRange1")->isHidden());
    QCOMPARE(chart->isSeriesShown(0), true);
    QCOMPARE(chart->isSeriesShown(1), false);  // unticked channels leave the chart
    QCOMPARE(chart->isSeriesShown(8), true);
}

// A run without rows is refused, so the report button stays disabled on a page that has shown
// nothing.
void tst_VerificationReport::openingWithoutRows()
{
    openTicked(QStringLiteral("010"));
    QCOMPARE(m_prompt.messages(), QStringList{"当前项目没有采集的数据!"});
    QVERIFY(!child<QPushButton>(m_page, "pushButton_CalibrationReport")->isEnabled());

    // After a run with rows, an opening without rows keeps the page on the
    // run it shows: the report made then is of that run.
    auto* tree = child<QTreeWidget>(m_page, "treeWidget_Device");
    openTicked(QStringLiteral("A01"));
    // A01 is unticked before 010 is opened, so only 010 is ticked when it is refused.
    click(tree, projectItem(tree, QStringLiteral("A01")), Qt::Unchecked);
    openTicked(QStringLiteral("010"));
    QVERIFY(child<QPushButton>(m_page, "pushButton_CalibrationReport")->isEnabled());
    QCOMPARE(child<QPlainTextEdit>(m_page, "plainTextEdit_Data")->toPlainText().section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("项目名称:A01"));
    QCOMPARE(m_page->project().Name, QStringLiteral("A01"));
    m_prompt.clear();
    // Closes the export dialog as soon as it is shown; handled counts the dialogs it met.
    ModalDriver<VerificationReportExport> exporter([](VerificationReportExport* dialog) { dialog->close(); });
    child<QPushButton>(m_page, "pushButton_CalibrationReport")->click();
    // No refusal: the export went on for A01 and reached its dialog.
    QCOMPARE(m_prompt.messages(), QStringList());
    QCOMPARE(exporter.handled(), 1);
}

void tst_VerificationReport::failedOpeningKeepsTheRunShown_data()
{
    // "fault" picks how the second opening fails; "message" is the one warning expected.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("read fails") << "read" << "读取数据失败！";
    // 炉10 holds 600 values, A01 10.
    QTest::newRow("run too large") << "large" << "该项目的数据过多（超过100个数值），无法打开！";
    QTest::newRow("run without rows") << "empty" << "当前项目没有采集的数据!";
}

// A run that cannot be opened leaves the page on the run it shows: its
// name, summary, chart, channels and export settings stay together.
void tst_VerificationReport::failedOpeningKeepsTheRunShown()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    auto* tree = child<QTreeWidget>(m_page, "treeWidget_Device");
    openTicked(QStringLiteral("A01"));
    const QString summary = child<QPlainTextEdit>(m_page, "plainTextEdit_Data")->toPlainText();
    const QVector<QPointF> points = m_page->chart()->seriesPoints(0);
    const QStringList audit = TestDatabase::auditLines();
    QCOMPARE(points.size(), 3);
    click(tree, projectItem(tree, QStringLiteral("A01")), Qt::Unchecked);
    m_prompt.clear();

    // Only the "large" row sets a limit of 100 values, which 炉10's 600 values pass; the other rows
    // pass -1.
    m_page->setValueLimit(fault == QLatin1String("large") ? 100 : -1);
    // The rows' table out of reach makes every read of them fail.
    struct TableAway
    {
        bool away;
        explicit TableAway(bool on) : away(on)
        {
            if (away)
                QSqlQuery().exec(QStringLiteral("alter table ParametersData rename to ParametersDataAway"));
        }
        ~TableAway()
        {
            if (away)
                QSqlQuery().exec(QStringLiteral("alter table ParametersDataAway rename to ParametersData"));
        }
    } table(fault == QLatin1String("read"));
    // "empty" tries 010; the other rows try 炉10 with T01 and H09 ticked.
    if (fault == QLatin1String("empty"))
        openTicked(QStringLiteral("010"));
    else
        openTicked(QStringLiteral("炉10"), {0, 8});
    QCOMPARE(m_prompt.messages(), QStringList{message});

    // Everything captured while A01 was shown must be unchanged: name, summary, chart, axis flags
    // and export settings.
    QCOMPARE(m_page->project().Name, QStringLiteral("A01"));
    QCOMPARE(child<QPlainTextEdit>(m_page, "plainTextEdit_Data")->toPlainText(), summary);
    QCOMPARE(m_page->chart()->chart()->title(), QStringLiteral("A01"));
    QCOMPARE(m_page->chart()->seriesPoints(0), points);
    QCOMPARE(m_page->chart()->GetAxisFlags(), (QList<bool>{true, true, true}));
    QCOMPARE(m_page->exportSettings().Unit1Channels, 3);
    QCOMPARE(m_page->exportSettings().RangeStart, kStart);
    QCOMPARE(TestDatabase::auditLines(), audit);  // nothing was viewed
}

// An empty remark and a seven-character remark are refused; a six-character one is accepted.
void tst_VerificationReport::markers()
{
    openTicked(QStringLiteral("A01"));
    auto* remark = child<QLineEdit>(m_page, "lineEdit_TimeRemarks");
    auto* add = child<QPushButton>(m_page, "pushButton_TimeAdd");
    remark->setText(QString());
    add->click();
    remark->setText(QStringLiteral("七个字的备注啊"));
    add->click();
    QCOMPARE(m_prompt.messages(), (QStringList{"备注信息不能为空!", "备注信息数超限!"}));
    QCOMPARE(m_page->chart()->taggingLines().size(), 0);
    remark->setText(QStringLiteral("六个字的备注"));
    // Six lines are accepted; the seventh click is refused with a warning, as the next checks
    // expect.
    for (int i = 0; i < 6; ++i)
        add->click();
    QCOMPARE(m_page->chart()->taggingLines().size(), 6);
    add->click();
    QCOMPARE(m_prompt.messages().last(), QStringLiteral("添加标注线超量!"));
    QCOMPARE(m_prompt.shown.last().title, QStringLiteral("警告"));
    // One click on delete removes all six lines.
    child<QPushButton>(m_page, "pushButton_TimeDelete")->click();
    QCOMPARE(m_page->chart()->taggingLines().size(), 0);
}

void tst_VerificationReport::deletionRefusals_data()
{
    // "right" is the delete right; "tick" says whether the quoted-name run is ticked; an empty
    // "message" expects nothing shown.
    QTest::addColumn<bool>("right");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("message");
    QTest::newRow("no right") << false << kPassword << true << "此用户无权限删除数据!";
    QTest::newRow("wrong password") << true << "nope" << true << "密码错误，再输错2次将锁定该用户！";
    // This row queues a null string as the answer and expects no message and no deletion.
    QTest::newRow("cancelled") << true << QString() << true << "";
    QTest::newRow("nothing ticked") << true << kPassword << false << "请先选择需要删除的项目!";
}

void tst_VerificationReport::deletionRefusals()
{
    QFETCH(bool, right);
    QFETCH(QString, password);
    QFETCH(bool, tick);
    QFETCH(QString, message);
    // Every row from a fresh database and page: a deletion that a failed row
    // let through must not take the next row's project with it.
    delete m_page;
    m_page = nullptr;
    seedDatabase();
    // seedDatabase's QVERIFYs return only from that helper, so this stops a row whose seeding
    // failed before it runs on a half-built database.
    if (QTest::currentTestFailed())
        return;
    m_context.CurrentUser = TestDatabase::stored(QStringLiteral("报告员"));
    m_page = openPage();
    // Set after the page is built, on the context the page reads by pointer, so deleteProject sees
    // it.
    m_context.CurrentUser.DeleteVerification = right;
    auto* tree = child<QTreeWidget>(m_page, "treeWidget_Device");
    QTreeWidgetItem* item = projectItem(tree, QStringLiteral("O'Brien"));
    QVERIFY(item);
    if (tick)
        click(tree, item, Qt::Checked);
    // Queued in every row; rows refused before the question leave it queued until init clears the
    // prompt.
    m_prompt.texts.enqueue(password);
    const int audit = TestDatabase::audit().size();
    // Called directly, with no context menu involved.
    m_page->deleteProject();
    QCOMPARE(m_prompt.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    // All five seeded runs remain in every row.
    QCOMPARE(m_page->projects().size(), 5);
    // Only the refused password is audited.
    QCOMPARE(TestDatabase::audit().size(), audit + (message.startsWith(QStringLiteral("密码错误")) ? 1 : 0));
}

void tst_VerificationReport::deletionIsAllOrNothing_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("message");
    // Both triggers are named keep_rows, so one DROP TRIGGER removes whichever the row made.
    // RAISE(ABORT) makes the statement fail and rolls it back.
    QTest::newRow("rows kept")
        << "CREATE TRIGGER keep_rows BEFORE DELETE ON ParametersData BEGIN SELECT RAISE(ABORT, 'kept'); END"
        << "删除数据失败!";
    // A deletion whose entry cannot be written would leave no trace: it is
    // refused as not recorded, with the database's words.
    QTest::newRow("audit entry refused")
        << "CREATE TRIGGER keep_rows BEFORE INSERT ON AuditLog BEGIN SELECT RAISE(ABORT, 'disk full'); END"
        << "本次操作无法记录，未作任何修改！\n数据库报告：disk full";
}

void tst_VerificationReport::deletionIsAllOrNothing()
{
    QFETCH(QString, trigger);
    QFETCH(QString, message);
    // A01 is ticked and then refused, so the seeded run must survive whole.
    auto* tree = child<QTreeWidget>(m_page, "treeWidget_Device");
    click(tree, projectItem(tree, QStringLiteral("A01")), Qt::Checked);
    QSqlQuery sql;
    QVERIFY(sql.exec(trigger));
    // After the refusal: no audit entry, the run and its four rows still stored, and the tree
    // still lists it. Rows, run and audit entry go together or not at all.
    const int audit = TestDatabase::audit().size();
    m_prompt.texts.enqueue(kPassword);
    m_page->deleteProject();
    QCOMPARE(m_prompt.messages(), QStringList{message});
    QCOMPARE(TestDatabase::audit().size(), audit);
    QList<Tool::Struct_Parameters> projects;
    QVERIFY(Tool::getParameters(projects, QStringLiteral("A01")));
    QCOMPARE(projects.size(), 1);
    QList<Tool::Struct_ParametersData> rows;
    QVERIFY(Tool::getParametersData(rows, QStringLiteral("A01")));
    QCOMPARE(rows.size(), 4);
    QVERIFY(projectItem(tree, QStringLiteral("A01")));
    // Triggers are stored in the database, so this one must go before later tests delete or audit
    // anything.
    QVERIFY(sql.exec(QStringLiteral("DROP TRIGGER keep_rows")));

    // Without the trigger both go, and the deletion is audited.
    Tool::Struct_Parameters copy = projects.first();
    copy.Name = QStringLiteral("临时");
    QVERIFY(Tool::addParameters(copy));
    addRow(copy.Name, 0, {"1", "2", "3"});
    // Reloads the tree so that the copy can be found and ticked.
    m_page->queryProjectList(QString());
    click(tree, projectItem(tree, copy.Name), Qt::Checked);
    m_prompt.clear();
    m_prompt.texts.enqueue(kPassword);
    m_page->deleteProject();
    QCOMPARE(m_prompt.messages(), QStringList());
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("报告管理|删除验证报告：临时"));
    // The reads succeed and return nothing: run and rows are both gone, and the tree no longer
    // lists the run.
    QVERIFY(Tool::getParameters(projects, copy.Name));
    QVERIFY(projects.isEmpty());
    QVERIFY(Tool::getParametersData(rows, copy.Name));
    QVERIFY(rows.isEmpty());
    QVERIFY(!projectItem(tree, copy.Name));
}

// The password asked before a deletion counts in the deleting user's row
// like a login; the question names the ticked project, which is the one
// deleted whatever row the menu was opened on.
void tst_VerificationReport::deletionPassword_data()
{
    QTest::addColumn<QString>("account");  // "正常", "锁定" or "expired"
    QTest::addColumn<QStringList>("passwords");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QStringList>("messages");
    // "errors" is the stored error count after the row, "state" the stored account state; "audit"
    // lists every audit line the row adds.
    QTest::addColumn<QString>("errors");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("audit");
    const QString wrong = QStringLiteral("报告管理|拒绝删除验证报告：待删（用户报告员：密码错误）");
    const QString done = QStringLiteral("报告管理|删除验证报告：待删");
    // One right password deletes the run and leaves one audit line.
    QTest::newRow("right") << "正常" << QStringList{kPassword} << true << QStringList{} << "0" << "正常"
                           << QStringList{done};
    const QString left2 = QStringLiteral("密码错误，再输错2次将锁定该用户！");
    const QString left1 = QStringLiteral("密码错误，再输错1次将锁定该用户！");
    // One wrong password warns that two tries are left; the right one then deletes, and the stored
    // error count reads "0" again.
    QTest::newRow("wrong, then right") << "正常" << QStringList{"x1", kPassword} << true << QStringList{left2}
                                       << "0" << "正常" << QStringList{wrong, done};
    // The deleting user locked his own account: the session ends with it.
    QTest::newRow("wrong three times")
        << "正常" << QStringList{"x1", "x2", "x3"} << false << QStringList{left2, left1} << "0" << "锁定"
        << QStringList{wrong, wrong, wrong, "报告管理|密码3次错误锁定用户：报告员", "用户退出|用户验证密码错误退出软件"};
    // A locked account is refused even with the right password and stays locked.
    QTest::newRow("locked") << "锁定" << QStringList{kPassword} << false << QStringList{"用户已被锁定!"} << "0"
                            << "锁定"
                            << QStringList{"报告管理|拒绝删除验证报告：待删（用户报告员：用户已被锁定）"};
    // An expiration in the past refuses the deletion while the state stays normal.
    QTest::newRow("expired") << "expired" << QStringList{kPassword} << false << QStringList{"用户已过期!"} << "0"
                             << "正常" << QStringList{"报告管理|拒绝删除验证报告：待删（用户报告员：用户已过期）"};
}

void tst_VerificationReport::deletionPassword()
{
    QFETCH(QString, account);
    QFETCH(QStringList, passwords);
    QFETCH(bool, deleted);
    QFETCH(QStringList, messages);
    QFETCH(QString, errors);
    QFETCH(QString, state);
    QFETCH(QStringList, audit);
    // Kept so that the account can be written back at the end.
    const Tool::Struct_UesrManagement original = TestDatabase::stored(QStringLiteral("报告员"));
    Tool::Struct_UesrManagement changed = original;
    // Only the "锁定" and "expired" rows change the stored account.
    if (account == QStringLiteral("锁定"))
        changed.State = account;
    if (account == QStringLiteral("expired"))
        changed.ExpirationDate = QStringLiteral("2020-01-01 00:00:00");
    QVERIFY(Tool::modifyUesrManagement(changed));
    // A run made to be deleted, so the seeded runs stay; the reload lists it.
    QVERIFY(Tool::addParameters(project(QStringLiteral("待删"), {"℃"})));
    m_page->queryProjectList(QString());
    auto* tree = child<QTreeWidget>(m_page, "treeWidget_Device");
    const int before = TestDatabase::audit().size();
    // Records exit codes instead of ending the process; only the three-wrong row, whose last audit
    // line is the logout, expects one code 0.
    FakeExitHook exitHook;
    // Each attempt ticks the run again and queues exactly one answer.
    for (const QString& password : passwords) {
        click(tree, projectItem(tree, QStringLiteral("待删")), Qt::Checked);
        tree->setCurrentItem(projectItem(tree, QStringLiteral("A01")));  // the row right-clicked
        m_prompt.texts.enqueue(password);
        m_page->deleteProject();
    }
    QCOMPARE(m_prompt.messages(), messages);
    // Every password question shown names 待删, the ticked run, though A01 is the current row.
    for (const ScriptedPrompt::Shown& shown : qAsConst(m_prompt.shown)) {
        if (shown.kind == QStringLiteral("getText"))
            QCOMPARE(shown.text, QStringLiteral("删除项目：待删\n请输入用户密码："));
    }
    QList<Tool::Struct_Parameters> rows;
    QVERIFY(Tool::getParameters(rows, QStringLiteral("待删")));
    QCOMPARE(rows.isEmpty(), deleted);
    // A01, the right-clicked row, is never deleted.
    QVERIFY(Tool::getParameters(rows, QStringLiteral("A01")));
    QCOMPARE(rows.size(), 1);
    const Tool::Struct_UesrManagement after = TestDatabase::stored(QStringLiteral("报告员"));
    QCOMPARE(after.ErrorsNumber, errors);
    QCOMPARE(after.State, state);
    QCOMPARE(exitHook.codes, audit.last().startsWith(QStringLiteral("用户退出")) ? QList<int>{0} : QList<int>());
    QCOMPARE(TestDatabase::auditLines().mid(before), audit);
    // Every entry this row added carries the page's user as operator, the signers included.
    for (const Tool::Struct_AuditLog& entry : TestDatabase::audit().mid(before))
        QCOMPARE(entry.Operator, QStringLiteral("报告员"));

    QVERIFY(Tool::modifyUesrManagement(original));
    Tool::deleteParameters(QStringLiteral("待删"));
}

// An export that prints electronic signatures prints each with the time its
// owner confirmed it and is audited with the signers and the exporting user;
// a signer who can no longer sign is printed as nobody.
void tst_VerificationReport::electronicSignatureExport_data()
{
    // "printedRow" is a regular expression in which \s+ takes whatever spacing the text extractor
    // puts between fields.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("signerState");
    QTest::addColumn<QString>("printedRow");  // the signature row as pdftotext reads it
    QTest::addColumn<QString>("signatureAudit");
    QTest::newRow("electronic") << "电子签名" << "正常"
                                << "核验人:签名核\\s+时间:2026-02-27 16:45:10\\s+审核人:签名审\\s+时间:2026-02-28 09:30:00"
                                << "报告管理|验证报告A01打印电子签名：签名核（核验员）、签名审（审核员）";
    QTest::newRow("verifier locked since") << "电子签名" << "锁定"
                                           << "核验人:\\s+时间:\\s+审核人:签名审\\s+时间:2026-02-28 09:30:00"
                                           << "报告管理|验证报告A01打印电子签名：签名审（审核员）";
    // Hand signing prints empty fields and adds no signature audit line.
    QTest::newRow("signed by hand") << "全部手签" << "正常" << "核验人:\\s+时间:\\s+审核人:\\s+时间:\\s" << "";
}

void tst_VerificationReport::electronicSignatureExport()
{
    QFETCH(QString, mode);
    QFETCH(QString, signerState);
    QFETCH(QString, printedRow);
    QFETCH(QString, signatureAudit);
    // Signers whose Image values match the names in the report settings; the verifier's stored
    // state varies by row.
    Tool::Struct_UesrManagement verifier = TestDatabase::user(QStringLiteral("核验员"), QStringLiteral("pw-v"));
    verifier.Image = QStringLiteral("签名核");
    verifier.State = signerState;
    Tool::Struct_UesrManagement reviewer = TestDatabase::user(QStringLiteral("审核员"), QStringLiteral("pw-r"));
    reviewer.Image = QStringLiteral("签名审");
    TestDatabase::add(verifier);
    TestDatabase::add(reviewer);
    // A reference into the page, so these changes are what its export uses.
    ReportSettings& settings = m_page->reportSettings();
    settings.AutographMode = mode;
    settings.Verifier = QStringLiteral("签名核");
    settings.VerifierTime = QStringLiteral("2026-02-27 16:45:10");
    settings.Reviewer = QStringLiteral("签名审");
    settings.ReviewerTime = QStringLiteral("2026-02-28 09:30:00");

    openTicked(QStringLiteral("A01"));
    const QString path = m_dir.filePath(QStringLiteral("signed.pdf"));
    ModalDriver<VerificationReportExport> exporter([&](VerificationReportExport* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Route"))->setText(path);
        dialog->findChild<QPushButton*>(QStringLiteral("pushButton_OK"))->click();
    });
    const int before = TestDatabase::audit().size();
    child<QPushButton>(m_page, "pushButton_CalibrationReport")->click();
    // The export finishes on a worker, and its message arrives through the event loop, so the
    // check waits up to 20 s.
    QTRY_COMPARE_WITH_TIMEOUT(m_prompt.messages(), QStringList{"报表生成成功!"}, 20000);

    const QStringList pages = ReportFiles::pdfTexts(path);
    QVERIFY(!pages.isEmpty());
    // Every page must carry the signature row, not just the first.
    for (const QString& page : pages)
        QVERIFY2(page.contains(QRegularExpression(printedRow)), qPrintable(page.right(300)));
    QStringList expected{QStringLiteral("报告管理|导出验证报告：A01")};
    if (!signatureAudit.isEmpty())
        expected << signatureAudit;
    QCOMPARE(TestDatabase::auditLines().mid(before), expected);
    for (const Tool::Struct_AuditLog& entry : TestDatabase::audit().mid(before))
        QCOMPARE(entry.Operator, QStringLiteral("报告员"));
    // After exporting, a locked verifier is replaced in the settings by "空"; otherwise the name
    // stays.
    QCOMPARE(settings.Verifier, signerState == QStringLiteral("锁定") ? QStringLiteral("空") : QStringLiteral("签名核"));

    Tool::deleteUesrManagement(verifier.Name);
    Tool::deleteUesrManagement(reviewer.Name);
    // Back to defaults, so later tests export without signatures.
    m_page->reportSettings() = ReportSettings();
}

void tst_VerificationReport::generation_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("PDF") << "PDF";
    QTest::newRow("Excel") << "Excel";
}

// Channels T01, T02 and H09 of ten ticked; ten minutes at 10 s printed every 60 s.
void tst_VerificationReport::generation()
{
    QFETCH(QString, format);
    openTicked(QStringLiteral("炉10"), {0, 1, 8});
    // The file name carries the format so both rows can share m_dir.
    const QString path = m_dir.filePath(format == QStringLiteral("PDF") ? QStringLiteral("炉10.pdf")
                                                                         : QStringLiteral("炉10.xlsx"));
    ModalDriver<VerificationReportExport> exporter([&](VerificationReportExport* dialog) {
        auto* formats = dialog->findChild<QComboBox*>(QStringLiteral("comboBox_Format"));
        formats->setCurrentIndex(formats->findText(format));
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Route"))->setText(path);
        // Rows every 10 s printed every 60 s: one minute after the start (10:01:00) is printed,
        // 10:00:10 and 10:01:10 are not.
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Interval"))->setText(QStringLiteral("60"));
        dialog->findChild<QCheckBox*>(QStringLiteral("checkBox_F"))->setChecked(true);
        dialog->findChild<QPushButton*>(QStringLiteral("pushButton_OK"))->click();
    });
    child<QPushButton>(m_page, "pushButton_CalibrationReport")->click();
    QCOMPARE(exporter.handled(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_prompt.messages(), QStringList{"报表生成成功!"}, 20000);
    QCOMPARE(m_prompt.shown.last().kind, QStringLiteral("information"));
    QCOMPARE(m_prompt.shown.last().title, QStringLiteral("提示"));
    // The waiting dialog is hidden once the report is done.
    QVERIFY(!m_page->waiting()->isVisible());
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("报告管理|导出验证报告：炉10"));
    QVERIFY(QFile::exists(path));

    QString text;
    if (format == QStringLiteral("PDF")) {
        text = ReportFiles::pdfTexts(path).join(QLatin1Char('\f'));
    } else {
        const QString json = ReportFiles::run(QStringLiteral("/usr/bin/python3"),
                                              {QStringLiteral(HM_SOURCE_DIR "/tests/reports/dump_xlsx.py"), path});
        // The workbook's data sheet is turned back into JSON text so the same substring checks
        // serve both formats.
        const QJsonObject sheet =
            QJsonDocument::fromJson(json.toUtf8()).object()["content"].toObject()["工作数据表"].toObject();
        text = QString::fromUtf8(QJsonDocument(sheet["cells"].toObject()).toJson());
    }
    for (const QString& present : {QStringLiteral("T01(℃)"), QStringLiteral("T02(℃)"), QStringLiteral("H09(%RH)"),
                                   QStringLiteral("10:01:00"), QStringLiteral("10:09:00")})
        QVERIFY2(text.contains(present), qPrintable(present));
    // T03 and H10 were not ticked, and both times fall between print intervals.
    for (const QString& absent : {QStringLiteral("T03"), QStringLiteral("H10"), QStringLiteral("10:00:10"),
                                  QStringLiteral("10:01:10")})
        QVERIFY2(!text.contains(absent), qPrintable(absent));
}

void tst_VerificationReport::fileSystemRefusals_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("refusal");
    // Four bytes left make every refusal kind fail at its first write.
    QTest::addColumn<qint64>("room");  // left on the full disk or in the full folder
    for (const char* format : {"PDF", "Excel"}) {
        for (const QString& refusal : FileRefusal::kinds())
            QTest::addRow("%s, %s", format, qPrintable(refusal)) << format << refusal << qint64(4);
    }
    // Only the workbook library keeps data there: its pictures and rows
    // fit, what it writes while closing does not.
    QTest::addRow("Excel, %s", qPrintable(FileRefusal::fullTemporaryFolder()))
        << "Excel" << FileRefusal::fullTemporaryFolder() << qint64(32 * 1024);
}

// When the file system refuses the report, the message says so with the file
// and the system's reason, and the log keeps it: the data are not to blame.
// An earlier report stays as it was, nothing is audited, nothing is left.
void tst_VerificationReport::fileSystemRefusals()
{
    QFETCH(QString, format);
    QFETCH(QString, refusal);
    QFETCH(qint64, room);
    openTicked(QStringLiteral("A01"));
    QTemporaryDir dir;
    // Sets up the refusal kind in a fresh folder for the report's file name; unavailable() gives a
    // reason to skip when the kind cannot be set up here.
    FileRefusal refused(refusal, dir.path(),
                        format == QStringLiteral("PDF") ? QStringLiteral("A01.pdf") : QStringLiteral("A01.xlsx"));
    if (!refused.unavailable().isEmpty())
        QSKIP(qPrintable(refused.unavailable()));
    QVERIFY(refused.ready());
    const QString path = refused.path();
    // The PDF fails on a full disk as its temporary file is flushed, the
    // workbook as libxlsxwriter writes it.
    const QString reason = refused.reason(true);
    // Snapshot of the folder, compared afterwards to show nothing was added or left.
    const QStringList before = refused.entries();
    ModalDriver<VerificationReportExport> exporter([&](VerificationReportExport* dialog) {
        auto* formats = dialog->findChild<QComboBox*>(QStringLiteral("comboBox_Format"));
        formats->setCurrentIndex(formats->findText(format));
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Route"))->setText(path);
        dialog->findChild<QPushButton*>(QStringLiteral("pushButton_OK"))->click();
    });
    // Filled only after the dialog driver is ready and just before the click, so the set-up writes
    // are not refused.
    QVERIFY(refused.fillDisk(room));
    // The worker must log the refusal with the system's reason; an ignored message that never
    // arrives also fails the test.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^report \".*\" not written: \"%1\"$").arg(reason)));
    const int audit = TestDatabase::audit().size();
    child<QPushButton>(m_page, "pushButton_CalibrationReport")->click();
    QCOMPARE(exporter.handled(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!m_prompt.messages().isEmpty(), 20000);
    // Freed once the message arrived, before the checks that read the folder.
    refused.freeDisk();

    QCOMPARE(m_prompt.messages().size(), 1);
    const QString message = m_prompt.messages().first();
    // The escaped prefix holds the path literally; the reason follows as its own pattern, and the
    // match is anchored at both ends.
    QVERIFY2(QRegularExpression(QStringLiteral("^%1%2$")
                                    .arg(QRegularExpression::escape(QStringLiteral("报表文件%1无法写入：").arg(path)), reason))
                 .match(message)
                 .hasMatch(),
             qPrintable(message));
    // A refusal, shown as the program's other refusals are.
    QCOMPARE(m_prompt.shown.last().kind, QStringLiteral("warning"));
    QCOMPARE(m_prompt.shown.last().title, QStringLiteral("警告"));
    QCOMPARE(TestDatabase::audit().size(), audit);
    QCOMPARE(refused.entries(), before);
    QVERIFY(refused.earlierKept());
}

// A fault of the data (a channel label longer than a workbook cell takes)
// keeps the message that blames the data, and leaves no file.
void tst_VerificationReport::dataFaultBlamesTheData()
{
    Tool::Struct_Parameters run = project(QStringLiteral("长标签"), {"℃"});
    // 32768 characters, one more than a workbook cell holds.
    run.ChannelLabel = QStringList{QString(32768, QLatin1Char('x'))};
    QVERIFY(Tool::addParameters(run));
    // Deletes rows, then the run, on every way out of the function.
    const auto drop = qScopeGuard([&run] {
        Tool::deleteParametersData(run.Name);
        Tool::deleteParameters(run.Name);
    });
    addRow(run.Name, 0, {"100"});
    addRow(run.Name, 10, {"101"});
    // Built again so that its list includes the new run.
    delete m_page;
    m_page = openPage();
    openTicked(run.Name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.xlsx"));
    ModalDriver<VerificationReportExport> exporter([&](VerificationReportExport* dialog) {
        auto* formats = dialog->findChild<QComboBox*>(QStringLiteral("comboBox_Format"));
        formats->setCurrentIndex(formats->findText(QStringLiteral("Excel")));
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Route"))->setText(path);
        dialog->findChild<QPushButton*>(QStringLiteral("pushButton_OK"))->click();
    });
    const int audit = TestDatabase::audit().size();
    child<QPushButton>(m_page, "pushButton_CalibrationReport")->click();
    QCOMPARE(exporter.handled(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_prompt.messages(), QStringList{"数据异常，生成报表失败!"}, 20000);
    QCOMPARE(m_prompt.shown.last().kind, QStringLiteral("warning"));
    QCOMPARE(m_prompt.shown.last().title, QStringLiteral("警告"));
    QCOMPARE(TestDatabase::audit().size(), audit);
    // No report and no temporary file left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void tst_VerificationReport::otherAccountDuringExport_data()
{
    QTest::addColumn<QString>("format");
    // The ReplaceFile step at which the other account acts; -1 acts before the export begins.
    QTest::addColumn<int>("step"); // -1: before the export
    QTest::addColumn<QString>("act");
    for (const char* format : {"PDF", "Excel"}) {
        // Each row pairs a step name, used in the tag, with that step's number.
        for (const auto& step : QList<QPair<const char*, int>>{{"created", int(ReplaceFile::Step::Created)},
                                                               {"written", int(ReplaceFile::Step::Written)},
                                                               {"checked", int(ReplaceFile::Step::Checked)}}) {
            for (const char* act : {"the user's folder", "a link to the user's file", "a hard link to the user's file"})
                QTest::addRow("%s, once %s: %s onto the temporary name", format, step.first, act)
                    << format << step.second << QString::fromLatin1(act);
        }
        // A row per format where the hidden folder is named like a temporary file left by an
        // earlier crash.
        QTest::addRow("%s, before: the user's folder under a leftover's name", format)
            << format << -1 << "the user's folder";
    }
}

// The report goes to a lab's shared folder (group-writable, no sticky bit)
// that also holds a folder of the user's (0755) with a file named like the
// report. Someone else in the group removes the temporary file at a step of
// the export and puts under its name that folder, a link or a hard link to
// the user's file; or, before the export, renames the folder to a crash
// leftover's name. The user's files keep their content and names; the export
// completes whole or says that the file system refused it.
void tst_VerificationReport::otherAccountDuringExport()
{
    QFETCH(QString, format);
    QFETCH(int, step);
    QFETCH(QString, act);
    openTicked(QStringLiteral("A01"));
    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("reports"));
    QVERIFY(QDir().mkdir(shared));
    // Group-writable without the sticky bit, so another group member may remove and rename entries
    // in it.
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0775) == 0);
    const QString name = format == QStringLiteral("PDF") ? QStringLiteral("A01.pdf") : QStringLiteral("A01.xlsx");
    const QString path = shared + QLatin1Char('/') + name;
    QString mine = shared + QStringLiteral("/mine");
    // For the before row the user's folder takes the temporary file's hidden name pattern,
    // followed by six characters.
    if (step < 0)
        mine = shared + QStringLiteral("/.") + name + QStringLiteral(".hmqr5800-tmp-Zz9Yy8");
    QVERIFY(QDir().mkdir(mine));
    // Two files, one named like the report, whose content later shows whether anything wrote
    // through to them.
    for (const QString& file : {name, QStringLiteral("notes")}) {
        QFile kept(mine + QLatin1Char('/') + file);
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.write("the user's " + file.toUtf8());
    }
    QVERIFY(::chmod(QFile::encodeName(mine).constData(), 0755) == 0);
    const QStringList before = filesIn(mine);

    // Runs on the report's worker: no test macros there.
    QString taken;
    // The before row has already acted by building its folder.
    bool acted = step < 0;
    // Called at each step the writer reaches; it acts only at the row's step. It removes the
    // single temporary file it finds, puts the row's act under that name, and records the name in
    // taken.
    ReplaceFile::setStepHook([&](ReplaceFile::Step reached) {
        if (int(reached) != step)
            return;
        const QStringList found = QDir(shared).entryList({QLatin1Char('.') + name + QStringLiteral(".hmqr5800-tmp-??????")},
                                                         QDir::Files | QDir::Hidden);
        if (found.size() != 1)
            return;
        taken = shared + QLatin1Char('/') + found.first();
        if (!QFile::remove(taken))
            return;
        acted = ReportFiles::actOnTheName(act, taken, mine, name);
    });
    // Clears the hook on every way out, so later exports run without it.
    const auto unhook = qScopeGuard([] { ReplaceFile::setStepHook(nullptr); });
    ModalDriver<VerificationReportExport> exporter([&](VerificationReportExport* dialog) {
        auto* formats = dialog->findChild<QComboBox*>(QStringLiteral("comboBox_Format"));
        formats->setCurrentIndex(formats->findText(format));
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Route"))->setText(path);
        dialog->findChild<QPushButton*>(QStringLiteral("pushButton_OK"))->click();
    });
    // Only an act during the export must make the worker log a refusal.
    if (step >= 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^report .* not written: .*")));
    child<QPushButton>(m_page, "pushButton_CalibrationReport")->click();
    QCOMPARE(exporter.handled(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!m_prompt.messages().isEmpty(), 20000);
    QVERIFY(acted);

    // When the user's folder is moved onto the temporary name, its contents are looked for there.
    const bool folderMoved = step >= 0 && act == QLatin1String("the user's folder");
    QCOMPARE(filesIn(folderMoved ? taken : mine), before);
    const bool exported = m_prompt.messages() == QStringList{"报表生成成功!"};
    if (exported) {
        QVERIFY(wholeReport(format, path));
    } else {
        QCOMPARE(m_prompt.messages().size(), 1);
        QVERIFY2(m_prompt.messages().first().startsWith(QStringLiteral("报表文件%1无法写入：").arg(path)),
                 qPrintable(m_prompt.messages().first()));
        QVERIFY(!QFileInfo::exists(path));
    }
    // Every row but the leftover's is one the program must not take for a
    // success: its file was taken away.
    QCOMPARE(exported, step < 0);
    // The folder or link is where the other put it; nothing of ours is left.
    QStringList left{QFileInfo(folderMoved ? taken : mine).fileName()};
    if (step >= 0 && !folderMoved)
        left << QFileInfo(taken).fileName();
    if (exported)
        left << name;
    left.sort();
    QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
             left);
}

// Where open files have no names under /proc, the workbook would have to be
// handed a name in the report folder; the export is refused and says why.
void tst_VerificationReport::excelRefusedWithoutDescriptorNames()
{
    openTicked(QStringLiteral("A01"));
    QTemporaryDir dir;
    // A folder that does not exist stands for a system without /proc/self/fd.
    ReplaceFile::setDescriptorFolder(dir.filePath(QStringLiteral("no-proc")));
    const QString path = dir.filePath(QStringLiteral("A01.xlsx"));
    ModalDriver<VerificationReportExport> exporter([&](VerificationReportExport* dialog) {
        auto* formats = dialog->findChild<QComboBox*>(QStringLiteral("comboBox_Format"));
        formats->setCurrentIndex(formats->findText(QStringLiteral("Excel")));
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Route"))->setText(path);
        dialog->findChild<QPushButton*>(QStringLiteral("pushButton_OK"))->click();
    });
    const int audit = TestDatabase::audit().size();
    child<QPushButton>(m_page, "pushButton_CalibrationReport")->click();
    // The checks below do not wait: the refusal is shown before the click returns, so the folder
    // can be reset here.
    ReplaceFile::setDescriptorFolder(QString());
    QCOMPARE(exporter.handled(), 1);
    QCOMPARE(m_prompt.messages(), QStringList{"系统没有/proc/self/fd，无法安全地写入Excel文件，已拒绝导出。"});
    QCOMPARE(m_prompt.shown.last().kind, QStringLiteral("warning"));
    QCOMPARE(m_prompt.shown.last().title, QStringLiteral("警告"));
    // The waiting dialog may never have been made, or be hidden.
    QVERIFY(!m_page->waiting() || !m_page->waiting()->isVisible());
    QCOMPARE(TestDatabase::audit().size(), audit);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void tst_VerificationReport::rights_data()
{
    QTest::addColumn<bool>("download");
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<bool>("excel");
    // Formats the dialog must offer; an empty list means the page refuses before showing it.
    QTest::addColumn<QStringList>("formats");  // empty: refused
    QTest::newRow("no download right") << false << true << true << QStringList{};
    QTest::newRow("neither format") << true << false << false << QStringList{};
    QTest::newRow("PDF only") << true << true << false << QStringList{"PDF"};
    QTest::newRow("Excel only") << true << false << true << QStringList{"Excel"};
}

void tst_VerificationReport::rights()
{
    QFETCH(bool, download);
    QFETCH(bool, pdf);
    QFETCH(bool, excel);
    QFETCH(QStringList, formats);
    openTicked(QStringLiteral("A01"));
    // Set after opening, on the context the page reads when the button is clicked.
    m_context.CurrentUser.DownloadVerification = download;
    m_context.CurrentUser.ExportPDF = pdf;
    m_context.CurrentUser.ExportExcel = excel;
    QStringList offered;
    ModalDriver<VerificationReportExport> exporter([&](VerificationReportExport* dialog) {
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("comboBox_Format"));
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        // Closed without OK, so nothing is exported.
        dialog->close();
    });
    child<QPushButton>(m_page, "pushButton_CalibrationReport")->click();
    if (formats.isEmpty()) {
        QCOMPARE(m_prompt.messages(), QStringList{"当前用户没有权限使用该功能!"});
        QCOMPARE(exporter.handled(), 0);
    } else {
        QCOMPARE(exporter.handled(), 1);
        QCOMPARE(offered, formats);
        QCOMPARE(m_prompt.messages(), QStringList());  // a closed dialog ends silently
    }
}

void tst_VerificationReport::pageDestroyedWhileReportRuns()
{
    openTicked(QStringLiteral("炉10"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("late.xlsx"));
    ModalDriver<VerificationReportExport> exporter([&](VerificationReportExport* dialog) {
        auto* formats = dialog->findChild<QComboBox*>(QStringLiteral("comboBox_Format"));
        formats->setCurrentIndex(formats->findText(QStringLiteral("Excel")));
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Route"))->setText(path);
        dialog->findChild<QPushButton*>(QStringLiteral("pushButton_OK"))->click();
    });
    child<QPushButton>(m_page, "pushButton_CalibrationReport")->click();
    QCOMPARE(exporter.handled(), 1);
    delete m_page;  // joins the worker
    m_page = nullptr;
    // Delivers anything the worker queued; with the page gone, none of it may show a message.
    QCoreApplication::processEvents();
    // Finished before the cancel arrived, or cancelled: never a temporary file.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    // Either the worker finished the report before the cancel or it left nothing.
    QVERIFY2(left.isEmpty() || left == QStringList{"late.xlsx"}, qPrintable(left.join(',')));
    QCOMPARE(m_prompt.messages(), QStringList());
}

void tst_VerificationReport::workerDestroyedWhileWriting_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("PDF") << "PDF";
    QTest::newRow("Excel") << "Excel";
}

// A worker's owner may go while the report is half written: the worker is
// cancelled and joined, never torn down running (which aborts the program).
void tst_VerificationReport::workerDestroyedWhileWriting()
{
    QFETCH(QString, format);
    QTemporaryDir dir;
    ReportJob job;
    QStringList units;
    for (int i = 0; i < 10; ++i)
        units << QStringLiteral("℃");
    // Ten channels and 5000 rows every 10 s; values repeat every 50 rows, so row 1234 gives
    // channel 0 the value 120.34.
    job.Project = project(QStringLiteral("大"), units);
    job.Project.End = kStart.addSecs(10 * 5000).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    for (int r = 0; r < 5000; ++r) {
        QStringList values;
        for (int c = 0; c < 10; ++c)
            values << QString::number(120.0 + c + (r % 50) * 0.01, 'f', 2);
        job.Rows.append(kStart.addSecs(10 * r), values);
    }
    for (int i = 0; i < 10; ++i)
        job.ChannelChecked << true;
    job.Export.Format = format;
    job.Export.Path = dir.filePath(QStringLiteral("large.") + (format == QStringLiteral("PDF") ? "pdf" : "xlsx"));
    job.Export.PrintInterval = QStringLiteral("10");
    job.Export.Segments.Count = QStringLiteral("1");
    job.Export.Segments.Starts = {kStart};
    job.Export.Segments.Ends = {kStart.addSecs(10 * 5000)};
    job.Export.Segments.Remarks = QStringList{QStringLiteral("全程")};
    // A plain white picture stands in for the chart.
    job.Chart = QImage(800, 400, QImage::Format_RGB32);
    job.Chart.fill(Qt::white);
    auto worker = std::make_unique<ReportWorker>(job);
    QSignalSpy finished(worker.get(), &ReportWorker::finished_signals);
    worker->start();
    // The workbook's temporary file shows that the worker is writing; the
    // PDF worker goes as soon as it runs.
    const QDir::Filters anything = QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot;
    if (format == QStringLiteral("Excel")) {
        // Polls every millisecond for up to 20 s until an entry appears, the worker stops or the
        // time runs out.
        UnstarvedClock waited;
        while (QDir(dir.path()).entryList(anything).isEmpty() && worker->isRunning() && waited.elapsedMs() < 20000)
            QThread::msleep(1);
        QVERIFY(!QDir(dir.path()).entryList(anything).isEmpty());
    }
    // The worker must still be running; otherwise the first argument of its finished signal goes
    // into the failure text.
    QVERIFY2(worker->isRunning(), qPrintable(finished.isEmpty() ? QString() : finished.first().first().toString()));
    // Destroys the worker while it runs.
    worker.reset();
    // Nothing is left but the report, when it was finished.
    const QStringList left = QDir(dir.path()).entryList(anything);
    QVERIFY2(left.isEmpty() || left == QStringList{QFileInfo(job.Export.Path).fileName()}, qPrintable(left.join(',')));
    if (left.isEmpty())
        return;
    if (format == QStringLiteral("PDF")) {
        QVERIFY(ReportFiles::pdfPages(job.Export.Path) > 1);
    } else {
        int exitCode = -1;
        // testzip returns None when every member's checksum matches, and sys.exit(False) exits
        // with 0, so 0 means an intact workbook.
        ReportFiles::run(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral("-c"),
                          QStringLiteral("import sys, zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)"),
                          job.Export.Path},
                         &exitCode);
        QCOMPARE(exitCode, 0);
    }
}

void tst_VerificationReport::busyDialogRefusesClose()
{
    // A waiting dialog with the page as parent.
    QWaiting waiting(m_page);
    waiting.setClosable(false);
    waiting.show();
    QVERIFY(QTest::qWaitForWindowExposed(&waiting));
    // Neither close() nor Escape hides a dialog that is not closable.
    waiting.close();
    QTest::keyClick(&waiting, Qt::Key_Escape);
    QVERIFY(waiting.isVisible());
    // Once closable, Escape hides it.
    waiting.setClosable(true);
    QTest::keyClick(&waiting, Qt::Key_Escape);
    QVERIFY(!waiting.isVisible());
}

void tst_VerificationReport::settingsWrittenBackWhenThePageGoes()
{
    // Changed on the page, which writes them back when deleted; the new page reads them again.
    m_page->reportSettings().Logo = true;
    m_page->reportSettings().AutographMode = QStringLiteral("首尾手签");
    delete m_page;
    m_page = openPage();
    QCOMPARE(m_page->reportSettings().Logo, true);
    QCOMPARE(m_page->reportSettings().AutographMode, QStringLiteral("首尾手签"));
    // Back to defaults so later tests export with the usual settings.
    m_page->reportSettings() = ReportSettings();
}

void tst_VerificationReport::endingTheProgramCancelsTheReport_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("PDF") << "PDF";
    QTest::newRow("Excel") << "Excel";
}

// The page registers a stopper; ending the program runs it, which cancels
// the worker and waits for it. A worker cancelled before its first row
// writes nothing.
void tst_VerificationReport::endingTheProgramCancelsTheReport()
{
    QFETCH(QString, format);
    QTemporaryDir dir;
    ReportJob job;
    QList<Tool::Struct_Parameters> projects;
    QVERIFY(Tool::getParameters(projects, QStringLiteral("炉10")));
    // 炉10 as stored, with all its rows and all ten channels ticked.
    job.Project = projects.first();
    QVERIFY(Tool::getParametersValues(job.Rows, job.Project.Name));
    for (int i = 0; i < 10; ++i)
        job.ChannelChecked << true;
    job.Export.Format = format;
    job.Export.Path = dir.filePath(QStringLiteral("cancelled.") + (format == QStringLiteral("PDF") ? "pdf" : "xlsx"));
    job.Export.PrintInterval = QStringLiteral("10");
    job.Export.Segments.Count = QStringLiteral("1");
    job.Export.Segments.Starts = {kStart};
    job.Export.Segments.Ends = {kStart.addSecs(600)};
    job.Export.Segments.Remarks = QStringList{QStringLiteral("全程")};
    ReportWorker worker(job);
    QSignalSpy finished(&worker, &ReportWorker::finished_signals);
    // Cancelled before it starts: the worker finishes once, reports false and writes nothing.
    worker.cancel();
    worker.start();
    // Waits up to 20 s for the worker thread to end.
    QVERIFY(waitUnstarved(worker, 20000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    // Through the page: the stopper joins a running worker before the end.
    FakeExitHook exitHook;
    openTicked(QStringLiteral("炉10"));
    ModalDriver<VerificationReportExport> exporter([&](VerificationReportExport* dialog) {
        auto* formats = dialog->findChild<QComboBox*>(QStringLiteral("comboBox_Format"));
        formats->setCurrentIndex(formats->findText(format));
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Route"))->setText(job.Export.Path);
        dialog->findChild<QPushButton*>(QStringLiteral("pushButton_OK"))->click();
    });
    child<QPushButton>(m_page, "pushButton_CalibrationReport")->click();
    QCOMPARE(exporter.handled(), 1);
    // Runs the registered stoppers, then the hook; by the time it returns, the page's report must
    // have stopped.
    ExitHook::exitProgram(0);
    QCOMPARE(exitHook.codes, QList<int>{0});
    QVERIFY(!m_page->isReportRunning());
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    // A stopped report left either nothing or the whole file.
    QVERIFY2(left.isEmpty() || left == QStringList{QFileInfo(job.Export.Path).fileName()}, qPrintable(left.join(',')));
}

// Builds the application object and runs every test function; the moc include supplies the
// Q_OBJECT code of the class defined in this file.
QTEST_MAIN(tst_VerificationReport)
#include "tst_VerificationReport.moc"
