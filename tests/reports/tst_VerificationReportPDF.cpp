/*
 * Tests the PDF verification report from start to finish. Each case builds a Report with the
 * ReportFixture helpers and writes it with the local write() helper, which follows the worker's
 * order of calls. The file is then checked through ReportFiles: page count, text per page, the
 * font list and any words drawn over each other. Page totals are compared twice, once as
 * totalPages() gives them before drawing and once as counted in the finished file, so the printed
 * "page/total" must match the real page count. The failure cases check that a failed, cancelled or
 * miscounted write leaves only the earlier file or nothing, and no temporary file.
 */
#include "Fonts.h"
#include "PdfReportFrame.h"
#include "Pictures.h"
#include "ReportFiles.h"
#include "ReportFixture.h"
#include "VerificationReportPDF.h"

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

using namespace ReportFixture;

namespace {

// The worker's order of calls: each step only after the one before succeeded.
bool write(const QString& path, const Report& r, int* total = nullptr, const std::atomic_bool* cancel = nullptr)
{
    // One writer per call, so each test gets a fresh report object bound to its own target path.
    VerificationReportPDF pdf(path);
    pdf.setCancelFlag(cancel);
    // Whether a layout page is drawn follows only from whether the report carries layout text; the
    // rows go through RunValues::fromRecords first.
    pdf.setReportData(2, !r.layout.isEmpty(), r.pages, r.run, RunValues::fromRecords(r.rows), r.groups, QStringLiteral("V1.1.9"));
    pdf.setPrintSettings(true, true, QStringLiteral("测试公司"));
    pdf.setAutograph(r.autograph, QStringLiteral("张三"), QStringLiteral("2026-02-27 16:45:10"), QStringLiteral("空"),
                     QStringLiteral("2026-02-28 09:00:00"));
    // The total is read after all data and settings are set but before any page is drawn, so it is
    // the announced count, not a count of what was drawn.
    if (total)
        *total = pdf.totalPages();
    // The && chain stops at the first step that fails, so later pages are not drawn after a
    // failure.
    bool ok = pdf.writeHomePage(true, r.device) && pdf.writeLayout(QStringLiteral("布点1"), r.layout)
              && pdf.writeTables() && pdf.writeTrendChart(QImage(800, 400, QImage::Format_RGB32));
    // closeReport() is evaluated first so the report is always closed, even when a drawing step
    // failed and ok is false.
    return pdf.closeReport() && ok;
}

// Builds a report with one row per minute and the given page flags; segments 1 gives one segment
// over the whole run, any other value gives two.
Report report(int channels, int rowCount, const QList<bool>& flags, int segments = 1)
{
    Report r;
    r.autograph = QStringLiteral("全部手签");
    r.run = run(channels);
    // Values vary slightly by row and channel, e.g. row 9 on channel 2 gives 120 + 2*0.5 + 0.02 =
    // 121.02.
    r.rows = rows(rowCount, channels, 60, [](int row, int c) { return 120.0 + (row % 7) * 0.5 + c * 0.01; });
    // qMax keeps a zero-row report from getting an end before its start; with 10 rows the end is 9
    // minutes after start.
    const QDateTime end = start().addSecs(60 * qMax(0, rowCount - 1));
    if (segments == 1) {
        r.groups = groups(segment({{start(), end}}));
    } else {
        // The split point is rowCount/2 minutes in, e.g. 5 minutes for 10 rows, and it is shared
        // by both segments as end and start.
        const QDateTime middle = start().addSecs(60 * (rowCount / 2));
        r.groups = groups(segment({{start(), middle}, {middle, end}}));
    }
    r.pages = flags;
    return r;
}

}

class tst_VerificationReportPDF : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shapes_data();
    void shapes();
    void projectPage();
    void signatureModes_data();
    void signatureModes();
    void verticalRanking();
    void wordsDoNotOverlap_data();
    void wordsDoNotOverlap();
    void failures_data();
    void failures();
    void linkIsReplacedNotFollowed();
    void cancelledReportLeavesNoFile();
    void pageCountGuard_data();
    void pageCountGuard();

private:
    // Shared output directory for the tests that keep their files; failure and cancel tests use
    // their own directories.
    QTemporaryDir m_dir;
};

void tst_VerificationReportPDF::initTestCase()
{
    // Pictures and fonts must be set up before any report is drawn, or the font check in
    // projectPage has nothing to find.
    Pictures::init();
    Fonts::install();
    QVERIFY(m_dir.isValid());
    // HM_KEEP_REPORTS=1 keeps the written files to look at.
    m_dir.setAutoRemove(qEnvironmentVariableIsEmpty("HM_KEEP_REPORTS"));
    qInfo() << "reports in" << m_dir.path();
}

// Expected page totals worked out by hand from the table layout: a work-data
// block holds 30 bands (opening line, 29 rows, then 30 a page), an analysis
// page 25 bands, a vertical page 7 bands of summary and heading before the
// channels, then ceil(n/12) ranking lines and the closing line.
void tst_VerificationReportPDF::shapes_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<QList<bool>>("flags");
    QTest::addColumn<int>("segments");
    QTest::addColumn<bool>("layout");
    QTest::addColumn<int>("expected");
    // 28 rows plus opening and closing lines fill exactly 30 bands, so the report is the project
    // page, one data page and the trend page.
    QTest::newRow("28 rows: one data page") << 3 << 28 << pages({}) << 1 << false << 3;
    // With 29 rows the opening line and rows fill the first page, and only the closing line moves
    // to a second data page.
    QTest::newRow("29 rows: closing line on a second") << 3 << 29 << pages({}) << 1 << false << 4;
    QTest::newRow("31 rows") << 3 << 31 << pages({}) << 1 << false << 4;
    // At 23 rows the result is 4 pages and at 24 rows it is 5, because the 25-band analysis page
    // runs over by one page.
    QTest::newRow("horizontal 23 rows") << 3 << 23 << pages({1}) << 1 << false << 4;
    QTest::newRow("horizontal 24 rows") << 3 << 24 << pages({1}) << 1 << false << 5;
    QTest::newRow("vertical 13 channels") << 13 << 5 << pages({2}) << 1 << false << 4;
    QTest::newRow("vertical 18 channels") << 18 << 5 << pages({2}) << 1 << false << 6;
    // 20 channels need two column blocks on both the data and the F tables, giving 2 + 2 table
    // pages plus the project and trend pages.
    QTest::newRow("20 channels in blocks of 16 and 4") << 20 << 5 << pages({5}) << 1 << false << 6;
    // The layout page adds one page to what would otherwise be the 3-page report.
    QTest::newRow("with layout") << 3 << 5 << pages({}) << 1 << true << 4;
    QTest::newRow("two segments, every page") << 3 << 10 << pages({1, 2, 5, 6, 7}) << 2 << false << 14;
}

void tst_VerificationReportPDF::shapes()
{
    QFETCH(int, channels);
    QFETCH(int, rowCount);
    QFETCH(QList<bool>, flags);
    QFETCH(int, segments);
    QFETCH(bool, layout);
    QFETCH(int, expected);
    Report r = report(channels, rowCount, flags, segments);
    if (layout)
        r.layout = layoutText(QSize(200, 100));
    // The file is named after the data row, so each row keeps its own file when HM_KEEP_REPORTS is
    // set.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".pdf"));
    int total = 0;
    QVERIFY(write(path, r, &total));
    QCOMPARE(total, expected);
    // The file's page count must agree with the count announced before drawing.
    QCOMPARE(ReportFiles::pdfPages(path), expected);
    const QStringList texts = ReportFiles::pdfTexts(path);
    QCOMPARE(texts.size(), expected);
    for (int page = 0; page < texts.size(); ++page) {
        QVERIFY2(texts.at(page).contains(QStringLiteral("验证报告")), qPrintable(QString::number(page)));
        // Every page's footer must show its 1-based number over the announced total.
        QVERIFY2(texts.at(page).contains(QStringLiteral("%1/%2").arg(page + 1).arg(expected)),
                 qPrintable(texts.at(page)));
    }
    // Table pages follow the project page (and the layout page).
    const int firstTable = layout ? 2 : 1;
    QVERIFY(texts.at(firstTable).contains(QStringLiteral("工作数据表")));
    QVERIFY(texts.at(firstTable).contains(QStringLiteral("时间03-01")));
    QVERIFY(texts.at(firstTable).contains(QStringLiteral("时间段1")));
    if (layout)
        QVERIFY(texts.at(1).contains(QStringLiteral("布点图:布点1")));

    // The prefix match covers only the row whose tag starts "29 rows".
    if (QByteArray(QTest::currentDataTag()).startsWith("29 rows")) {
        // Rows 1 to 29 on the first page; the continuation holds the closing
        // line alone under a heading without date.
        QVERIFY(texts.at(1).contains(QStringLiteral("10:28:00")));
        QVERIFY(!texts.at(2).contains(QStringLiteral("时间03-01")));
        QVERIFY(texts.at(2).contains(QStringLiteral("时间")));
        QVERIFY(texts.at(2).contains(QStringLiteral("结束")));
    }
    if (QByteArray(QTest::currentDataTag()) == "31 rows") {
        // The 30th row, 29 minutes in, opens the second page, which again has the dated heading
        // because it starts new rows.
        QVERIFY(!texts.at(1).contains(QStringLiteral("10:29:00")));
        QVERIFY(texts.at(2).contains(QStringLiteral("时间03-01")));
        QVERIFY(texts.at(2).contains(QStringLiteral("10:29:00")));
        QVERIFY(texts.at(2).contains(QStringLiteral("10:30:00")));
    }
    if (channels == 20) {
        // Block 1 holds T01..T16, block 2 T17..T20, on both the data and the F pages.
        QVERIFY(texts.at(1).contains(QStringLiteral("T16(℃)")) && !texts.at(1).contains(QStringLiteral("T17")));
        QVERIFY(texts.at(2).contains(QStringLiteral("T17(℃)")) && !texts.at(2).contains(QStringLiteral("T16")));
        QVERIFY(texts.at(3).contains(QStringLiteral("F值表")) && texts.at(3).contains(QStringLiteral("T16")));
        QVERIFY(texts.at(4).contains(QStringLiteral("T20")) && !texts.at(4).contains(QStringLiteral("T16")));
    }
}

void tst_VerificationReportPDF::projectPage()
{
    Report r = report(3, 5, pages({5}));
    r.run.CalcMode = QStringLiteral("最高温度>xx");
    r.run.CalcValue = QStringLiteral("121");
    // Two devices give two lines in the device table.
    r.run.DeviceMode = QStringList{"7731B-TC", "7732B"};
    // The first serial uses semicolons; the page must show them as commas.
    r.run.DeviceSerialNumber = QStringList{"OV;7731B-VS;SIM0731V;1.00", "SN002"};
    // Channel numbers are device-channel pairs, which the channel counts per device are taken
    // from.
    r.run.ChannelNumber = QStringList{"1-1", "1-2", "2-1"};
    r.device.Name = QStringLiteral("灭菌柜");
    r.device.Mode = QStringLiteral("XG1");
    r.device.SerialNumber = QStringLiteral("VD-9");
    const QString path = m_dir.filePath(QStringLiteral("project.pdf"));
    QVERIFY(write(path, r));
    const QString first = ReportFiles::pdfTexts(path).value(0);
    for (const QString& text : {QStringLiteral("项目名称:项目A"), QStringLiteral("最高温度>121℃"),
                                QStringLiteral("1.数据表"), QStringLiteral("2.F值表"),
                                QStringLiteral("OVHM Temp V1.1.9"), QStringLiteral("测试公司"),
                                QStringLiteral("标准灭菌温度T0:121")})
        QVERIFY2(first.contains(text), qPrintable(text + QStringLiteral(" in ") + first));
    // The device model, name and serial number must appear in that order on one line.
    QVERIFY(first.contains(QRegularExpression(QStringLiteral("XG1\\s+灭菌柜\\s+VD-9"))));
    // Device 1 has two channels, device 2 one.
    // The identification reads as the instrument register shows it.
    QVERIFY2(first.contains(QRegularExpression(QStringLiteral("OV,7731B-VS,SIM0731V,1.00\\s+配置1\\s+2"))),
             qPrintable(first));
    QVERIFY(first.contains(QRegularExpression(QStringLiteral("SN002\\s+1\\s"))));
    const QString fonts = ReportFiles::run(QStringLiteral("pdffonts"), {path});
    QVERIFY2(fonts.contains(QStringLiteral("WenQuanYi")), qPrintable(fonts));
    // mid(2) skips the two header lines of pdffonts; every remaining font line must say yes in the
    // embedded column, followed by two yes/no flags and an object number.
    for (const QString& line : fonts.split(QLatin1Char('\n')).mid(2)) {
        if (!line.trimmed().isEmpty())
            QVERIFY2(line.contains(QRegularExpression(QStringLiteral("\\byes\\s+(yes|no)\\s+(yes|no)\\s+\\d+"))),
                     qPrintable(line));
    }
}

void tst_VerificationReportPDF::signatureModes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("all by hand") << "全部手签";
    QTest::newRow("first and last") << "首尾手签";
    QTest::newRow("electronic") << "电子签名";
    // An unknown word must behave like the mode that signs every page.
    QTest::newRow("unknown word") << "别的";
}

void tst_VerificationReportPDF::signatureModes()
{
    QFETCH(QString, mode);
    // 70 rows need three data pages (30, 30 and then 10 rows with the closing line), plus the
    // project and trend pages.
    Report r = report(3, 70, pages({}));  // 5 pages
    r.autograph = mode;
    const QString path = m_dir.filePath(QStringLiteral("sign.pdf"));
    QVERIFY(write(path, r));
    const QStringList texts = ReportFiles::pdfTexts(path);
    QCOMPARE(texts.size(), 5);
    for (int page = 0; page < 5; ++page) {
        // Only the first-and-last mode drops the labels, and only on the pages between the first
        // and the last.
        const bool labels = mode != QStringLiteral("首尾手签") || page == 0 || page == 4;
        QCOMPARE(texts.at(page).contains(QStringLiteral("核验人:")), labels);
        QCOMPARE(texts.at(page).contains(QStringLiteral("审核人:")), labels);
        // The lookbehind skips the project time label, so only a signature time can match.
        const QRegularExpression signedTime(QStringLiteral("(?<!项目)时间:(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)"));
        auto match = signedTime.match(texts.at(page));
        QCOMPARE(match.hasMatch(), mode == QStringLiteral("电子签名"));
        if (match.hasMatch()) {
            // The time the verifier confirmed his signature, not the print
            // time; the reviewer "空" has none.
            QCOMPARE(match.captured(1), QStringLiteral("2026-02-27 16:45:10"));
            // Exactly one signature time per page shows that the reviewer gets no time.
            QCOMPARE(texts.at(page).count(QRegularExpression(QStringLiteral("(?<!项目)时间:\\d"))), 1);
            QVERIFY(texts.at(page).contains(QStringLiteral("核验人:张三")));
            // The reviewer "空" stands for none.
            QVERIFY(texts.at(page).contains(QRegularExpression(QStringLiteral("审核人:\\s"))));
        }
    }
}

void tst_VerificationReportPDF::verticalRanking()
{
    // Thirteen channels whose means rise with the channel: the ranking line
    // reads T13 first and the thirteenth label stands alone on line two.
    Report r = report(13, 3, pages({2}));
    // Mean per channel is 100 plus its zero-based index, so T13 averages 112 and T01 averages 100.
    r.rows = rows(3, 13, 60, [](int, int c) { return 100.0 + c; });
    const QString path = m_dir.filePath(QStringLiteral("ranking.pdf"));
    QVERIFY(write(path, r));
    // Page 2 is the vertical page, after the project page and one data page.
    const QString text = ReportFiles::pdfTexts(path).value(2);
    QVERIFY2(text.contains(QStringLiteral("平均值排序：")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("T13>T12>T11>T10>T09>T08>T07>T06>T05>T04>T03>T02>")));
    // Twelve labels fill the first ranking line, so the thirteenth, T01, is alone on the second,
    // which matches ceil(13/12) = 2 lines.
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\n\\s*T01\\s*\\n"))));
    QVERIFY(text.contains(QStringLiteral("T13/112.00")));  // largest mean
    QVERIFY(text.contains(QStringLiteral("T01/100.00")));  // smallest mean
}

void tst_VerificationReportPDF::wordsDoNotOverlap_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Chinese, long project and device names") << false;
    QTest::newRow("English") << true;
}

// Every table page kind and the project page: no text is drawn over
// another, in either language.
void tst_VerificationReportPDF::wordsDoNotOverlap()
{
    QFETCH(bool, english);
    QTranslator translator;
    if (english) {
        // The translation file is looked up in the build tree; if loading fails, nothing is
        // installed.
        QVERIFY(translator.load(QStringLiteral(HM_BINARY_DIR "/src/app/ovhm_en.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    Report r = report(13, 3, pages({1, 2, 3, 4, 5, 6, 7}));
    r.rows = rows(3, 13, 60, [](int, int c) { return 100.0 + c; });
    r.run.Name = QStringLiteral("脉动真空灭菌器满载热分布验证二〇二六年第一季度第三次");
    r.run.Remarks = QStringLiteral("装载方式按SOP-0042执行，121℃保持30分钟，探头按布点图放置");
    r.run.DeviceMode = QStringList{"7731B-TC", "7732B"};
    r.run.DeviceSerialNumber = QStringList{"SN001-2026-A0001", "SN002-2026-B0002"};
    r.run.ChannelConfig = QStringList{QStringLiteral("脉动真空灭菌器满载热分布布点配置第一组"), QStringLiteral("配置2")};
    r.device.Name = QStringLiteral("脉动真空灭菌器");
    r.device.Mode = QStringLiteral("XG1.DMB-2.0");
    r.device.SerialNumber = QStringLiteral("VD-2026-0001");
    const QString path = m_dir.filePath(english ? QStringLiteral("english.pdf") : QStringLiteral("chinese.pdf"));
    const bool written = write(path, r);
    // The translator is removed before the result is checked, because a failing QVERIFY returns at
    // once and would leave English installed for later tests.
    QCoreApplication::removeTranslator(&translator);
    QVERIFY(written);
    const QStringList overlaps = ReportFiles::overlappingWords(path);
    // Up to 12 overlaps are printed to keep the failure message readable.
    QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.mid(0, 12).join(QLatin1Char('\n'))));
    const QStringList texts = ReportFiles::pdfTexts(path);
    // The stored word for "no calibration source" reads in the report's language.
    QVERIFY2(texts.value(0).contains(english ? QStringLiteral("1.None") : QStringLiteral("1.空")),
             qPrintable(texts.value(0)));
    if (english)
        QVERIFY(texts.join(QLatin1Char('\f')).contains(QStringLiteral("Ranked by mean:")));
}

void tst_VerificationReportPDF::failures_data()
{
    // The shared fixture fills the "what" column and the failure cases for both report formats.
    failureRows();
}

void tst_VerificationReportPDF::linkIsReplacedNotFollowed()
{
    Report r = report(3, 5, pages({}));
    QTemporaryDir dir;
    // The write runs on a path that the fixture has prepared as a link.
    checkLinkReplaced(dir, QStringLiteral("pdf"), [&](const QString& path) { return write(path, r); });
}

void tst_VerificationReportPDF::failures()
{
    QFETCH(QString, what);
    Report r = report(3, 5, pages({}));
    QTemporaryDir dir;
    // The fixture prepares a target that makes the write fail in the way named by the data row.
    const QString path = failureTarget(dir, what, QStringLiteral("pdf"), r);
    checkFailedWrite(dir, path, what, [&] { return write(path, r); });
}

void tst_VerificationReportPDF::cancelledReportLeavesNoFile()
{
    QTemporaryDir dir;
    // Cancel is set before writing starts, so the writer must stop at its first check.
    std::atomic_bool cancel{true};
    QVERIFY(!write(dir.filePath(QStringLiteral("cancelled.pdf")), report(3, 40, pages({})), nullptr, &cancel));
    // Not even a temporary or hidden file may remain after the cancelled write.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

void tst_VerificationReportPDF::pageCountGuard_data()
{
    QTest::addColumn<int>("announced");
    QTest::addColumn<int>("drawn");
    // Drawing fewer pages than announced must be refused just like drawing more.
    QTest::newRow("one page short") << 3 << 2;
    QTest::newRow("one page more") << 1 << 2;
    QTest::newRow("as announced") << 2 << 2;
}

// A document whose page count differs from the "page/total" printed on its
// pages is not a report: the earlier file stays and no temporary is left.
void tst_VerificationReportPDF::pageCountGuard()
{
    QFETCH(int, announced);
    QFETCH(int, drawn);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QFile earlier(path);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    // The earlier content must survive a refused write byte for byte.
    QVERIFY(earlier.write("earlier report") > 0);
    earlier.close();
    const bool complete = announced == drawn;
    {
        // The scope ends the frame before the directory is listed, so anything it leaves behind is
        // counted.
        PdfReportFrame frame(path);
        QVERIFY(frame.isOpen());
        frame.setTotalPages(announced);
        for (int page = 0; page < drawn; ++page)
            QVERIFY(frame.newPage());
        // finish() succeeds only when the pages drawn equal the announced total.
        QCOMPARE(frame.finish(true), complete);
    }
    // Exactly one entry must remain, the report itself, in every case.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"report.pdf"});
    if (complete) {
        QCOMPARE(ReportFiles::pdfPages(path), 2);
        // The frame prints "page/total" on its pages, so the second page reads 2/2.
        QCOMPARE(ReportFiles::pdfTexts(path).value(1).contains(QStringLiteral("2/2")), true);
    } else {
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        // A refused write must not touch the earlier file.
        QCOMPARE(earlier.readAll(), QByteArray("earlier report"));
    }
}

QTEST_MAIN(tst_VerificationReportPDF)
#include "tst_VerificationReportPDF.moc"
