/*
 * Qt Test cases drive the report export dialog and its segment dialog through their named child
 * widgets, the way a user would. Each case builds settings with settings() and passes a pointer
 * through SetExportSettings or SetSegment. It then edits widgets, calls pt_OK_clicked, and checks
 * three things: the messages recorded by m_prompt, the dialog result, and what was written back
 * into the settings. m_prompt also supplies the file names queued in its files list when a route
 * button is clicked. ModalDriver deals with the modal segment dialog that some checkboxes open.
 */
#include "ModalDriver.h"
#include "ScriptedPrompt.h"
#include "VerificationReportExport.h"
#include "VerificationReportSegment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// kStart and kEnd bound the one-hour acquisition range given to every dialog. Segment times below
// are offsets from kStart, so an offset of 3600 seconds, or 60 minutes, lands exactly on kEnd.
const QDateTime kStart(QDate(2026, 3, 1), QTime(10, 0, 0));
const QDateTime kEnd(QDate(2026, 3, 1), QTime(11, 0, 0));

template <typename T>
T* child(QWidget* dialog, const QString& name)
{
    // findChild searches all descendants by objectName. On a miss the warning names the widget,
    // and the caller receives null.
    T* widget = dialog->findChild<T*>(name);
    if (!widget)
        qWarning() << "no widget" << name;
    return widget;
}

// Segment rows are numbered from 1 and the row number is appended to the name, so row 2 maps to
// dateTimeEdit_StartTime2. The end-time and remark helpers below follow the same pattern.
QDateTimeEdit* startEdit(QWidget* d, int row)
{
    return child<QDateTimeEdit>(d, QStringLiteral("dateTimeEdit_StartTime%1").arg(row));
}

QDateTimeEdit* endEdit(QWidget* d, int row)
{
    return child<QDateTimeEdit>(d, QStringLiteral("dateTimeEdit_EndTime%1").arg(row));
}

QLineEdit* remarkEdit(QWidget* d, int row)
{
    return child<QLineEdit>(d, QStringLiteral("lineEdit_TimeRemarks%1").arg(row));
}

// Returns settings the dialog accepts as they are: a sterilisation setup, three channels of the
// first unit, and the range kStart to kEnd. The confirmation cases measure the print interval
// against scan, which is the ScanInterval value.
ReportExportSettings settings(const QString& scan = QStringLiteral("10"))
{
    ReportExportSettings s;
    s.Type = QStringLiteral("湿热灭菌F0");
    s.T0 = QStringLiteral("121");
    s.Z = QStringLiteral("10");
    s.CalcMode = QStringLiteral("整个验证周期");
    s.CalcValue = QStringLiteral("0");
    s.ScanInterval = scan;
    s.Unit1 = QStringLiteral("℃");
    s.Unit1Channels = 3;
    s.RangeStart = kStart;
    s.RangeEnd = kEnd;
    // Each of the six segment groups is reached by pointer so its Count is set in place. A fresh
    // dialog therefore opens with one segment in every group.
    for (ReportSegment* g : {&s.Segments, &s.Vertically1Segments, &s.Horizontally1Segments, &s.Vertically2Segments,
                             &s.Horizontally2Segments, &s.FSegments})
        g->Count = QStringLiteral("1");
    return s;
}

// Chooses a segment count as a user does.
void chooseCount(QWidget* d, int count)
{
    auto* combo = child<QComboBox>(d, QStringLiteral("comboBox_Segment"));
    // A count of 3 selects index 2. Emitting activated is needed because setCurrentIndex alone
    // does not emit it, and activated is the signal a user's pick produces.
    combo->setCurrentIndex(count - 1);
    emit combo->activated(count - 1);
}

}

// QTest runs the private slots in declaration order. Each _data slot supplies the rows for the
// slot that follows it, and init runs before every test function and before every data row.
class tst_ReportExportDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void confirmation_data();
    void confirmation();
    void confirmedRecord();
    void chaining();
    void reopening();
    void unitBoxes_data();
    void unitBoxes();
    void excelOnlyUserAndRoute();
    void routeGetsTheFormatsExtension_data();
    void routeGetsTheFormatsExtension();
    void cancelledSegmentDialog();
    void segmentDialog();
    void segmentChecks_data();
    void segmentChecks();

private:
    // Records the prompts the dialogs show and serves queued file names. It is cleared in init so
    // that results do not carry over between cases.
    ScriptedPrompt m_prompt;
};

void tst_ReportExportDialogs::init()
{
    // Without this, a message recorded in one data row would make the next row's message list
    // compare unequal.
    m_prompt.clear();
}

// Rows are "start-end" offsets in minutes from 10:00 with a remark; the
// first failing check names the message, "" means accepted.
void tst_ReportExportDialogs::confirmation_data()
{
    QTest::addColumn<QString>("scan");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QStringList>("sterilisation");  // F ticked with type, T0, z, mode, threshold; empty: unticked
    QTest::addColumn<QString>("message");
    // One segment spanning the whole range, 0 to 60 minutes, with a non-empty remark.
    const QStringList whole{"0-60 一"};
    QTest::newRow(".pdf") << "10" << "PDF" << "/tmp/r.pdf" << whole << "10" << QStringList{} << "";
    QTest::newRow(".xlsx") << "10" << "Excel" << "/tmp/r.xlsx" << whole << "10" << QStringList{} << "";
    QTest::newRow("empty remark in row 2 of 3")
        << "10" << "PDF" << "/tmp/r.pdf" << QStringList{"0-10 一", "10-20 ", "20-30 三"} << "10" << QStringList{}
        << "备注信息不能为空!";
    // Five rows are filled and the fifth remark is empty. The test then lowers the count to 3, so
    // the empty remark lies outside the rows checked and the case is accepted.
    QTest::newRow("remark beyond the count not looked at")
        << "10" << "PDF" << "/tmp/r.pdf" << QStringList{"0-10 一", "10-20 二", "20-30 三", "30-40 四", "40-50 "}
        << "10" << QStringList{} << "";
    // The start of -1 lies one minute before kStart. The parser in confirmation skips the leading
    // minus sign when it looks for the separator.
    QTest::newRow("start before the range") << "10" << "PDF" << "/tmp/r.pdf" << QStringList{"-1-60 一"} << "10"
                                            << QStringList{} << "开始时间小于开始采集时间!";
    QTest::newRow("end after the range") << "10" << "PDF" << "/tmp/r.pdf" << QStringList{"0-61 一"} << "10"
                                         << QStringList{} << "结束时间大于结束采集时间!";
    // A segment may start exactly where the previous one ends. Starting one minute earlier, as in
    // the next row, is refused.
    QTest::newRow("start 2 at end 1") << "10" << "PDF" << "/tmp/r.pdf" << QStringList{"0-30 一", "30-60 二"} << "10"
                                      << QStringList{} << "";
    QTest::newRow("start 2 before end 1") << "10" << "PDF" << "/tmp/r.pdf" << QStringList{"0-30 一", "29-60 二"}
                                          << "10" << QStringList{} << "分段时间错误!";
    QTest::newRow("end before its start") << "10" << "PDF" << "/tmp/r.pdf" << QStringList{"20-10 一"} << "10"
                                          << QStringList{} << "分段时间错误!";
    // With the default scan of 10, the intervals 20 and 600 are accepted.
    for (const char* ok : {"20", "600"})
        QTest::newRow(QByteArray("interval ") + ok) << "10" << "PDF" << "/tmp/r.pdf" << whole << ok << QStringList{}
                                                    << "";
    // With scan 10, the intervals 5 and 25 are refused, and so is an empty interval. The message
    // is the same in all three cases.
    for (const char* bad : {"5", "25", ""})
        QTest::newRow(QByteArray("interval '") + bad + "'") << "10" << "PDF" << "/tmp/r.pdf" << whole << bad
                                                          << QStringList{} << "采集间隔设置错误!";
    // When scan is 0, an empty interval passes.
    QTest::newRow("scan 0, empty interval") << "0" << "PDF" << "/tmp/r.pdf" << whole << "" << QStringList{} << "";
    // The list holds type, T0, z, mode and threshold. Here the mode takes a threshold, and 100 is
    // accepted.
    QTest::newRow("F valid") << "10" << "PDF" << "/tmp/r.pdf" << whole << "10"
                             << QStringList{"湿热灭菌F0", "121", "10", "最高温度>xx", "100"} << "";
    QTest::newRow("z = 0") << "10" << "PDF" << "/tmp/r.pdf" << whole << "10"
                           << QStringList{"湿热灭菌F0", "121", "0", "整个验证周期", ""} << "灭菌参数设置错误!";
    QTest::newRow("z negative") << "10" << "PDF" << "/tmp/r.pdf" << whole << "10"
                                << QStringList{"湿热灭菌F0", "121", "-10", "整个验证周期", ""} << "灭菌参数设置错误!";
    QTest::newRow("T0 1.2.3") << "10" << "PDF" << "/tmp/r.pdf" << whole << "10"
                              << QStringList{"湿热灭菌F0", "1.2.3", "10", "整个验证周期", ""} << "灭菌参数设置错误!";
    QTest::newRow("threshold -") << "10" << "PDF" << "/tmp/r.pdf" << whole << "10"
                                 << QStringList{"湿热灭菌F0", "121", "10", "平均温度>xx", "-"} << "灭菌参数设置错误!";
    // The freeze-drying type accepts 0 for both T0 and z, which the steam type refuses.
    QTest::newRow("freeze-drying needs none") << "10" << "PDF" << "/tmp/r.pdf" << whole << "10"
                                              << QStringList{"冻干验证", "0", "0", "整个验证周期", ""} << "";
}

void tst_ReportExportDialogs::confirmation()
{
    QFETCH(QString, scan);
    QFETCH(QString, format);
    QFETCH(QString, path);
    QFETCH(QStringList, rows);
    QFETCH(QString, interval);
    QFETCH(QStringList, sterilisation);
    QFETCH(QString, message);
    ReportExportSettings s = settings(scan);
    // This copy is taken before the dialog gets the pointer. Refused rows can then prove that
    // Path, the segment starts and PrintInterval were left unwritten.
    const ReportExportSettings before = s;
    VerificationReportExport dialog;
    // The two flags allow PDF and Excel respectively. excelOnlyUserAndRoute shows that false in
    // the first position leaves only Excel, and false in the second leaves only PDF.
    dialog.SetExportSettings(&s, true, true);
    auto* formats = child<QComboBox>(&dialog, QStringLiteral("comboBox_Format"));
    formats->setCurrentIndex(formats->findText(format));
    child<QLineEdit>(&dialog, QStringLiteral("lineEdit_Route"))->setText(path);
    // The count is chosen before the rows are filled, so the rows in use are enabled when their
    // values are set.
    chooseCount(&dialog, rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        // Take "-1-60 一". The first section is "-1-60". The search for '-' starts at index 1 and
        // finds index 2, so the start is -1 and the end is 60. For "0-30" the dash is at index 1.
        const QString span = rows.at(i).section(QLatin1Char(' '), 0, 0);
        const int dash = span.indexOf(QLatin1Char('-'), 1);
        // The offsets are in minutes. For example, -1 becomes -60 seconds, which is one minute
        // before the range starts.
        startEdit(&dialog, i + 1)->setDateTime(kStart.addSecs(60 * span.left(dash).toInt()));
        endEdit(&dialog, i + 1)->setDateTime(kStart.addSecs(60 * span.mid(dash + 1).toInt()));
        // Everything after the first space is the remark, so "10-20 " gives an empty remark.
        remarkEdit(&dialog, i + 1)->setText(rows.at(i).section(QLatin1Char(' '), 1));
    }
    if (rows.size() == 5)  // the remark of row 5 is empty, but only three are used
        chooseCount(&dialog, 3);
    child<QLineEdit>(&dialog, QStringLiteral("lineEdit_Interval"))->setText(interval);
    if (!sterilisation.isEmpty()) {
        child<QCheckBox>(&dialog, QStringLiteral("checkBox_F"))->setChecked(true);
        auto* type = child<QComboBox>(&dialog, QStringLiteral("comboBox_Type"));
        type->setCurrentIndex(type->findText(sterilisation.at(0)));
        child<QLineEdit>(&dialog, QStringLiteral("lineEdit_T0"))->setText(sterilisation.at(1));
        child<QLineEdit>(&dialog, QStringLiteral("lineEdit_Z"))->setText(sterilisation.at(2));
        auto* mode = child<QComboBox>(&dialog, QStringLiteral("comboBox_Mode"));
        mode->setCurrentIndex(mode->findText(sterilisation.at(3)));
        child<QLineEdit>(&dialog, QStringLiteral("lineEdit_Mode"))->setText(sterilisation.at(4));
    }
    // The OK slot is called directly, and its outcome is read afterwards through result().
    dialog.pt_OK_clicked();
    if (message.isEmpty()) {
        QCOMPARE(m_prompt.messages(), QStringList());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(s.Path, path);
        QCOMPARE(s.PrintInterval, interval);
    } else {
        // A refused confirmation must show exactly one prompt with the expected text and the
        // expected title.
        QCOMPARE(m_prompt.messages(), QStringList{message});
        QCOMPARE(m_prompt.shown.first().title, QStringLiteral("提示"));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(s.Path, before.Path);
        QCOMPARE(s.Segments.Starts, before.Segments.Starts);
        QCOMPARE(s.PrintInterval, before.PrintInterval);
    }
}

void tst_ReportExportDialogs::confirmedRecord()
{
    ReportExportSettings s = settings();
    VerificationReportExport dialog;
    dialog.SetExportSettings(&s, true, true);
    child<QLineEdit>(&dialog, QStringLiteral("lineEdit_Route"))->setText(QStringLiteral("/tmp/r.pdf"));
    // Only the ends are set. Row 2's start follows row 1's end, as chaining shows, and the remarks
    // keep their numbered defaults.
    chooseCount(&dialog, 2);
    endEdit(&dialog, 1)->setDateTime(kStart.addSecs(1800));
    endEdit(&dialog, 2)->setDateTime(kEnd);
    child<QCheckBox>(&dialog, QStringLiteral("checkBox_Vertically1"))->setChecked(true);
    child<QCheckBox>(&dialog, QStringLiteral("checkBox_F"))->setChecked(true);
    child<QCheckBox>(&dialog, QStringLiteral("checkBox_FHorizontally"))->setChecked(true);
    auto* type = child<QComboBox>(&dialog, QStringLiteral("comboBox_Type"));
    type->setCurrentIndex(type->findText(QStringLiteral("干热灭菌FH")));
    // setCurrentIndex does not emit textActivated, so it is emitted here as a user's pick would.
    // The T0 of 170 and z of 20 checked below appear only after this.
    emit type->textActivated(type->currentText());
    dialog.pt_OK_clicked();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(s.Segments.Count, QStringLiteral("2"));
    QCOMPARE(s.Segments.Starts, (QList<QDateTime>{kStart, kStart.addSecs(1800)}));
    QCOMPARE(s.Segments.Ends, (QList<QDateTime>{kStart.addSecs(1800), kEnd}));
    // Remarks that were never edited are saved with the numbered defaults the dialog fills in.
    QCOMPARE(s.Segments.Remarks, (QStringList{"时间段1", "时间段2"}));
    QCOMPARE(s.FSegments.Starts, s.Segments.Starts);  // boxes unticked: copies
    QCOMPARE(s.pageFlags(), (QList<bool>{true, true, false, false, false, true, false, true}));
    QCOMPARE(s.Type, QStringLiteral("干热灭菌FH"));  // the stored word
    QCOMPARE(s.T0, QStringLiteral("170"));
    QCOMPARE(s.Z, QStringLiteral("20"));
    // Format was never set here, yet PDF is stored, because it is the selection shown when both
    // formats are allowed.
    QCOMPARE(s.Format, QStringLiteral("PDF"));
}

void tst_ReportExportDialogs::chaining()
{
    ReportExportSettings s = settings();
    VerificationReportExport dialog;
    dialog.SetExportSettings(&s, true, true);
    // Row 2 is disabled and still follows the end of row 1.
    QVERIFY(!startEdit(&dialog, 2)->isEnabled());
    endEdit(&dialog, 1)->setDateTime(kStart.addSecs(600));
    QCOMPARE(startEdit(&dialog, 2)->dateTime(), kStart.addSecs(600));
    // Chaining also applies between rows beyond the chosen count, here rows 5 and 6.
    endEdit(&dialog, 5)->setDateTime(kStart.addSecs(900));
    QCOMPARE(startEdit(&dialog, 6)->dateTime(), kStart.addSecs(900));
    chooseCount(&dialog, 2);
    QVERIFY(startEdit(&dialog, 2)->isEnabled());
    QVERIFY(!startEdit(&dialog, 3)->isEnabled());
    // Enabling row 2 by raising the count keeps the start it already followed from row 1.
    QCOMPARE(startEdit(&dialog, 2)->dateTime(), kStart.addSecs(600));  // no value changes
}

void tst_ReportExportDialogs::reopening()
{
    ReportExportSettings s = settings();
    // The stored single segment covers only 60 to 120 seconds, and its remark is not a default.
    // The first opening checks that neither is shown.
    s.Segments.Count = QStringLiteral("1");
    s.Segments.Starts = {kStart.addSecs(60)};
    s.Segments.Ends = {kStart.addSecs(120)};
    s.Segments.Remarks = QStringList{QStringLiteral("旧")};
    {
        VerificationReportExport dialog;
        dialog.SetExportSettings(&s, true, true);
        // A count of 1 shows the full range whatever was confirmed before.
        QCOMPARE(startEdit(&dialog, 1)->dateTime(), kStart);
        QCOMPARE(endEdit(&dialog, 1)->dateTime(), kEnd);
        QCOMPARE(remarkEdit(&dialog, 1)->text(), QStringLiteral("时间段1"));
    }
    // With three stored segments, the dialog shows them as stored, enables rows 1 to 3 and leaves
    // row 4 disabled.
    s.Segments.Count = QStringLiteral("3");
    s.Segments.Starts = {kStart, kStart.addSecs(60), kStart.addSecs(120)};
    s.Segments.Ends = {kStart.addSecs(60), kStart.addSecs(120), kStart.addSecs(180)};
    s.Segments.Remarks = QStringList{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
    {
        VerificationReportExport dialog;
        dialog.SetExportSettings(&s, true, true);
        QCOMPARE(endEdit(&dialog, 3)->dateTime(), kStart.addSecs(180));
        QCOMPARE(remarkEdit(&dialog, 2)->text(), QStringLiteral("二"));
        QVERIFY(remarkEdit(&dialog, 3)->isEnabled());
        QVERIFY(!remarkEdit(&dialog, 4)->isEnabled());
    }
    s.Segments.Count = QString();  // a record no run has filled yet
    {
        VerificationReportExport dialog;
        dialog.SetExportSettings(&s, true, true);
        // An empty count still shows 1 in the combo box. Unlike a stored count of "1", though, row
        // 1 stays disabled until a count is actually chosen.
        QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("comboBox_Segment"))->currentText(), QStringLiteral("1"));
        QVERIFY(!startEdit(&dialog, 1)->isEnabled());
        QCOMPARE(startEdit(&dialog, 1)->dateTime(), kStart);
        chooseCount(&dialog, 1);
        QVERIFY(startEdit(&dialog, 1)->isEnabled());
    }
}

void tst_ReportExportDialogs::unitBoxes_data()
{
    QTest::addColumn<QString>("unit1");
    QTest::addColumn<int>("channels1");
    QTest::addColumn<QString>("unit2");
    QTest::addColumn<bool>("fEnabled");
    QTest::addColumn<bool>("vertically1Enabled");
    QTest::addColumn<bool>("unit2Hidden");
    QTest::addColumn<QString>("text1");
    // With only humidity channels, the F box is disabled and the labels change wording. With a
    // single temperature channel, Vertically1 is disabled instead.
    QTest::newRow("%RH only") << "%RH" << 3 << "" << false << true << true << "湿度横向分析表";
    QTest::newRow("one temperature channel") << "℃" << 1 << "%RH" << true << false << false << "温度横向分析表";
    QTest::newRow("℉ with %RH") << "℉" << 2 << "%RH" << true << true << false << "温度横向分析表";
}

void tst_ReportExportDialogs::unitBoxes()
{
    QFETCH(QString, unit1);
    QFETCH(int, channels1);
    QFETCH(QString, unit2);
    QFETCH(bool, fEnabled);
    QFETCH(bool, vertically1Enabled);
    QFETCH(bool, unit2Hidden);
    QFETCH(QString, text1);
    ReportExportSettings s = settings();
    s.Unit1 = unit1;
    s.Unit1Channels = channels1;
    s.Unit2 = unit2;
    // A second unit gets two channels. With no second unit, its boxes are expected to be hidden.
    s.Unit2Channels = unit2.isEmpty() ? 0 : 2;
    VerificationReportExport dialog;
    dialog.SetExportSettings(&s, true, true);
    auto* f = child<QCheckBox>(&dialog, QStringLiteral("checkBox_F"));
    QCOMPARE(f->isEnabled(), fEnabled);
    QCOMPARE(child<QCheckBox>(&dialog, QStringLiteral("checkBox_Vertically1"))->isEnabled(), vertically1Enabled);
    QCOMPARE(child<QCheckBox>(&dialog, QStringLiteral("checkBox_Vertically1"))->text(), text1);
    QCOMPARE(child<QCheckBox>(&dialog, QStringLiteral("checkBox_Horizontally1"))->text(),
             text1.replace(QStringLiteral("横向"), QStringLiteral("竖向")));
    QCOMPARE(child<QCheckBox>(&dialog, QStringLiteral("checkBox_Vertically2"))->isHidden(), unit2Hidden);
    QCOMPARE(child<QCheckBox>(&dialog, QStringLiteral("checkBox_Horizontally2State"))->isHidden(), unit2Hidden);
    if (fEnabled) {
        f->setChecked(true);
        // FHorizontally is enabled only when the first unit has more than one channel. FVertically
        // is enabled whenever F is ticked.
        QCOMPARE(child<QCheckBox>(&dialog, QStringLiteral("checkBox_FHorizontally"))->isEnabled(), channels1 > 1);
        QVERIFY(child<QCheckBox>(&dialog, QStringLiteral("checkBox_FVertically"))->isEnabled());
        // The threshold field follows the mode, not the F box.
        QVERIFY(!child<QLineEdit>(&dialog, QStringLiteral("lineEdit_Mode"))->isEnabled());
        f->setChecked(false);
        // Unticking F disables FVertically again.
        QVERIFY(!child<QCheckBox>(&dialog, QStringLiteral("checkBox_FVertically"))->isEnabled());
    }
    // Unticking a page unticks and disables its multi-segment box.
    auto* page = child<QCheckBox>(&dialog, QStringLiteral("checkBox_Horizontally1"));
    auto* state = child<QCheckBox>(&dialog, QStringLiteral("checkBox_Horizontally1State"));
    page->setChecked(true);
    // Ticking a page enables its State box but leaves it unticked.
    QVERIFY(state->isEnabled() && !state->isChecked());
    state->setChecked(true);
    page->setChecked(false);
    QVERIFY(!state->isEnabled() && !state->isChecked());
}

void tst_ReportExportDialogs::excelOnlyUserAndRoute()
{
    ReportExportSettings s = settings();
    VerificationReportExport dialog;
    // Only the Excel flag is set, so the format box holds one entry.
    dialog.SetExportSettings(&s, false, true);
    auto* formats = child<QComboBox>(&dialog, QStringLiteral("comboBox_Format"));
    QCOMPARE(formats->count(), 1);
    QCOMPARE(formats->currentText(), QStringLiteral("Excel"));
    // The queued file is returned by the route button's file choice. The .xls name comes back as
    // .xlsx, and the filter text shown must be Excel only.
    m_prompt.files.enqueue(QStringLiteral("/tmp/报告.xls"));
    child<QPushButton>(&dialog, QStringLiteral("pushButton_Route"))->click();
    QCOMPARE(m_prompt.shown.last().text, QStringLiteral("Excel Files (*.xlsx)"));
    QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("lineEdit_Route"))->text(), QStringLiteral("/tmp/报告.xlsx"));
    // A cancelled choice keeps the path.
    child<QPushButton>(&dialog, QStringLiteral("pushButton_Route"))->click();
    QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("lineEdit_Route"))->text(), QStringLiteral("/tmp/报告.xlsx"));

    // This dialog shares s, which now holds the Excel path. With only PDF allowed, the file filter
    // offered must be PDF only.
    VerificationReportExport pdfOnly;
    pdfOnly.SetExportSettings(&s, true, false);
    m_prompt.files.enqueue(QStringLiteral("/tmp/r.pdf"));
    child<QPushButton>(&pdfOnly, QStringLiteral("pushButton_Route"))->click();
    QCOMPARE(m_prompt.shown.last().text, QStringLiteral("PDF Files (*.pdf)"));
}

void tst_ReportExportDialogs::routeGetsTheFormatsExtension_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");  // empty: refused with "路径设置错误!"
    QTest::newRow("PDF without extension") << "PDF" << "/tmp/r" << "/tmp/r.pdf";
    QTest::newRow("Excel without extension") << "Excel" << "/tmp/r" << "/tmp/r.xlsx";
    // A trailing dot gets the extension without a second dot.
    QTest::newRow("name ending in a dot") << "PDF" << "/tmp/r." << "/tmp/r.pdf";
    QTest::newRow("dot in a folder name") << "Excel" << "/tmp/a.b/r" << "/tmp/a.b/r.xlsx";
    // A dot that is not a known extension stays in the name, and the extension is appended after
    // it.
    QTest::newRow("other dot in the name") << "PDF" << "/tmp/r.v2" << "/tmp/r.v2.pdf";
    // An upper-case extension that matches the chosen format is accepted unchanged.
    QTest::newRow(".PDF") << "PDF" << "/tmp/r.PDF" << "/tmp/r.PDF";
    // An extension belonging to the other format is replaced by the chosen format's extension, not
    // appended to.
    QTest::newRow(".pdf, Excel chosen after") << "Excel" << "/tmp/r.pdf" << "/tmp/r.xlsx";
    QTest::newRow(".xlsx, PDF chosen after") << "PDF" << "/tmp/r.xlsx" << "/tmp/r.pdf";
    QTest::newRow(".xls") << "Excel" << "/tmp/r.xls" << "/tmp/r.xlsx";
    // Surrounding blanks are trimmed before the extension is added.
    QTest::newRow("blanks around") << "PDF" << "  /tmp/r  " << "/tmp/r.pdf";
    QTest::newRow("empty") << "PDF" << "" << "";
}

// A file name typed without the chosen format's extension gets it; the
// name shown is the one written.
void tst_ReportExportDialogs::routeGetsTheFormatsExtension()
{
    QFETCH(QString, format);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    ReportExportSettings s = settings(QStringLiteral("10"));
    // A refused path must leave s.Path as it was.
    const QString before = s.Path;
    VerificationReportExport dialog;
    dialog.SetExportSettings(&s, true, true);
    auto* formats = child<QComboBox>(&dialog, QStringLiteral("comboBox_Format"));
    formats->setCurrentIndex(formats->findText(format));
    auto* route = child<QLineEdit>(&dialog, QStringLiteral("lineEdit_Route"));
    route->setText(typed);
    // A valid segment and interval are set so that the path is the only check that can fail.
    chooseCount(&dialog, 1);
    startEdit(&dialog, 1)->setDateTime(kStart);
    endEdit(&dialog, 1)->setDateTime(kStart.addSecs(3600));
    remarkEdit(&dialog, 1)->setText(QStringLiteral("一"));
    child<QLineEdit>(&dialog, QStringLiteral("lineEdit_Interval"))->setText(QStringLiteral("10"));
    dialog.pt_OK_clicked();
    if (stored.isEmpty()) {
        QCOMPARE(m_prompt.messages(), QStringList{"路径设置错误!"});
        QCOMPARE(s.Path, before);
        return;
    }
    QCOMPARE(m_prompt.messages(), QStringList());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(s.Path, stored);
    // The route field is rewritten to show the stored path, including the added extension.
    QCOMPARE(route->text(), stored);

    // Chosen through the file dialog, the name gets it as well.
    VerificationReportExport chosen;
    chosen.SetExportSettings(&s, true, true);
    auto* chosenFormats = child<QComboBox>(&chosen, QStringLiteral("comboBox_Format"));
    chosenFormats->setCurrentIndex(chosenFormats->findText(format));
    m_prompt.files.enqueue(typed.trimmed());
    child<QPushButton>(&chosen, QStringLiteral("pushButton_Route"))->click();
    QCOMPARE(child<QLineEdit>(&chosen, QStringLiteral("lineEdit_Route"))->text(), stored);
}

void tst_ReportExportDialogs::cancelledSegmentDialog()
{
    ReportExportSettings s = settings();
    VerificationReportExport dialog;
    dialog.SetExportSettings(&s, true, true);
    child<QLineEdit>(&dialog, QStringLiteral("lineEdit_Route"))->setText(QStringLiteral("/tmp/r.pdf"));
    // Ticking the page enables its State box, so the click below can open the segment dialog.
    child<QCheckBox>(&dialog, QStringLiteral("checkBox_Vertically1"))->setChecked(true);
    auto* state = child<QCheckBox>(&dialog, QStringLiteral("checkBox_Vertically1State"));
    // Each time a segment dialog opens modally, the driver closes it. handled() counts how many it
    // dealt with.
    ModalDriver<VerificationReportSegment> closer([](VerificationReportSegment* segment) { segment->close(); });
    state->click();
    QCOMPARE(closer.handled(), 1);
    // Closing without OK unticks the State box and leaves that group's stored starts empty.
    QVERIFY(!state->isChecked());
    QCOMPARE(s.Vertically1Segments.Starts, QList<QDateTime>());

    // Accepted in the segment dialog: the group keeps what it stored.
    ModalDriver<VerificationReportSegment> accepter([](VerificationReportSegment* segment) {
        segment->findChild<QLineEdit*>(QStringLiteral("lineEdit_TimeRemarks1"))->setText(QStringLiteral("自有"));
        segment->findChild<QPushButton*>(QStringLiteral("pushButton_OK"))->click();
    });
    // F is not ticked here, so FState is enabled by hand to open the segment dialog for the F
    // group.
    child<QCheckBox>(&dialog, QStringLiteral("checkBox_FState"))->setEnabled(true);
    child<QCheckBox>(&dialog, QStringLiteral("checkBox_FState"))->click();
    QCOMPARE(accepter.handled(), 1);
    dialog.pt_OK_clicked();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(s.Vertically1Segments.Remarks, QStringList{"时间段1"});  // a copy of the common segments
    // The F group holds the remark typed in the segment dialog, with six entries stored, one for
    // each row.
    QCOMPARE(s.FSegments.Remarks.value(0), QStringLiteral("自有"));
    QCOMPARE(s.FSegments.Remarks.size(), 6);
}

void tst_ReportExportDialogs::segmentDialog()
{
    ReportSegment group;
    group.Count = QStringLiteral("1");
    {
        VerificationReportSegment dialog;
        // The group has a count of "1" and no stored times, so every row shows the full range with
        // a numbered remark, and only row 1 is enabled.
        dialog.SetSegment(kStart, kEnd, &group);
        for (int row = 1; row <= 6; ++row) {
            QCOMPARE(startEdit(&dialog, row)->dateTime(), kStart);
            QCOMPARE(endEdit(&dialog, row)->dateTime(), kEnd);
            QCOMPARE(remarkEdit(&dialog, row)->text(), QStringLiteral("时间段%1").arg(row));
            QCOMPARE(startEdit(&dialog, row)->isEnabled(), row == 1);
        }
        chooseCount(&dialog, 3);
        endEdit(&dialog, 1)->setDateTime(kStart.addSecs(600));
        // With count 3, rows 2 and 3 start at the end of the row before them: 600 and 1200
        // seconds.
        endEdit(&dialog, 2)->setDateTime(kStart.addSecs(1200));
        endEdit(&dialog, 4)->setDateTime(kStart.addSecs(1800));  // disabled, kept for the next opening
        dialog.pt_OK_clicked();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(group.Count, QStringLiteral("3"));
    // All six rows are stored, not just the three in use.
    QCOMPARE(group.Starts.size(), 6);
    // Row 2's start was never set directly. It followed row 1's end of 600 seconds.
    QCOMPARE(group.Starts.at(1), kStart.addSecs(600));
    QCOMPARE(group.Ends.at(3), kStart.addSecs(1800));
    {
        VerificationReportSegment dialog;
        dialog.SetSegment(kStart, kEnd, &group);
        QCOMPARE(endEdit(&dialog, 2)->dateTime(), kStart.addSecs(1200));
        QVERIFY(endEdit(&dialog, 3)->isEnabled());
        // After reopening, row 4 is disabled again because the count is 3, yet it still shows the
        // 1800 seconds it was given.
        QVERIFY(!endEdit(&dialog, 4)->isEnabled());
        QCOMPARE(endEdit(&dialog, 4)->dateTime(), kStart.addSecs(1800));
    }
}

void tst_ReportExportDialogs::segmentChecks_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("startSecs");   // row 1 start
    QTest::addColumn<int>("end1Secs");
    QTest::addColumn<int>("start2Secs");
    QTest::addColumn<int>("lastEndSecs");
    QTest::addColumn<QString>("remark1");
    QTest::addColumn<QString>("message");
    // Offsets are seconds from kStart. Ends of 0 and 3600 lie exactly on the range bounds, and a
    // start equal to the previous end passes.
    QTest::newRow("range ends pass") << 2 << 0 << 1800 << 1800 << 3600 << "一" << "";
    // Row 1 ends one second after row 2 starts, which the dialog refuses.
    QTest::newRow("end 1 after start 2") << 2 << 0 << 1801 << 1800 << 3600 << "一" << "分段时间错误!";
    // With a count of 1, the last end is row 1's end, which is set twice to the same 3600.
    QTest::newRow("empty remark") << 1 << 0 << 3600 << 0 << 3600 << "" << "备注信息不能为空!";
    // A start one second before kStart is refused.
    QTest::newRow("before the range") << 1 << -1 << 3600 << 0 << 3600 << "一" << "开始时间小于开始采集时间!";
    // A last end one second after kEnd is refused.
    QTest::newRow("after the range") << 2 << 0 << 1800 << 1800 << 3601 << "一" << "结束时间大于结束采集时间!";
}

void tst_ReportExportDialogs::segmentChecks()
{
    QFETCH(int, count);
    QFETCH(int, startSecs);
    QFETCH(int, end1Secs);
    QFETCH(int, start2Secs);
    QFETCH(int, lastEndSecs);
    QFETCH(QString, remark1);
    QFETCH(QString, message);
    ReportSegment group;
    group.Count = QStringLiteral("1");
    VerificationReportSegment dialog;
    dialog.SetSegment(kStart, kEnd, &group);
    chooseCount(&dialog, count);
    startEdit(&dialog, 1)->setDateTime(kStart.addSecs(startSecs));
    endEdit(&dialog, 1)->setDateTime(kStart.addSecs(end1Secs));
    startEdit(&dialog, 2)->setDateTime(kStart.addSecs(start2Secs));
    // For a count of 1, this rewrites row 1's end, which was set two lines above.
    endEdit(&dialog, count)->setDateTime(kStart.addSecs(lastEndSecs));
    remarkEdit(&dialog, 1)->setText(remark1);
    dialog.pt_OK_clicked();
    QCOMPARE(m_prompt.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(dialog.result(), int(message.isEmpty() ? QDialog::Accepted : QDialog::Rejected));
    // A refused confirmation leaves the group's count at its original "1". An accepted one stores
    // the chosen count as text.
    QCOMPARE(group.Count, message.isEmpty() ? QString::number(count) : QStringLiteral("1"));
}

// Generates main, which creates the application object and runs every test slot. The moc include
// is needed because the Q_OBJECT class is defined in this file.
QTEST_MAIN(tst_ReportExportDialogs)
#include "tst_ReportExportDialogs.moc"
