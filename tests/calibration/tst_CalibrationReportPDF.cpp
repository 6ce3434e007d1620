/*
 * Writes calibration reports to PDF from synthetic records and checks them through the pdfinfo and
 * pdftotext tools. The checks cover page counts and numbering, which channels and figures each
 * table shows, the texts of prior and posterior reports, signature labels, refusals and
 * overlapping text. Build produces a stored record and data rows that agree with each other, and
 * each test alters one part. write runs PriorCalibrationReportPDF over them into a fresh numbered
 * file and returns one text per page, or nothing when the writer refused.
 */
#include "UnstarvedWaits.h"
#include "CalibrationSession.h"
#include "Fonts.h"
#include "PriorCalibrationReportPDF.h"
#include "../reports/ReportFiles.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {
// A stored calibration and its rows as the run stores them: probe m of the
// valid channels reads the set point + 0.1 (m + 1) before calibration,
// that plus 0, 0.01, 0.02 ... after it; its correction is its bias.
struct Build
{
    // The number of set points sets how many limits a posterior record stores and how many tables
    // each batch gets.
    QList<double> setPoints{121};
    int channels = 8;
    int perBatch = 8;
    // Indices of unused channels: they are stored as invalid with a zero offset and get no
    // readings.
    QList<int> invalid;
    int beforeRows = 3;
    // After-rows per batch and set point decide how many pages each table block takes.
    int afterRows = 7;
    bool posterior = false;
    QString criteriaType = "FLUKE 1523";

    // valid counts only used channels. With channel index 2 invalid, P4 is valid probe 2 and has
    // bias 0.3, and its stored offset carries the same value.
    double bias(int valid) const { return 0.1 * (valid + 1); }

    Tool::Struct_Calibration record() const
    {
        Tool::Struct_Calibration r;
        r.Name = "REPORT";
        r.Operator = "Admin";
        r.Time = "2026-05-04 10:00:00";
        r.Mode = "7731B-VS";
        r.SerialNumber = "SN731";
        r.ConfigName = "CFG";
        r.FieldMode = "RMQW-21";
        r.FieldSerialNumber = "F1";
        r.CriteriaType = criteriaType;
        r.CriteriaSerialNumber = "R-SERIAL";
        r.CriteriaRange = "PT100";
        r.CriteriaWire = "四线制";
        r.CriteriaR0 = "100.000000";
        r.ProbeNumber = QString::number(perBatch);
        r.CalibrationTemp = CalibrationSession::setPointsText(setPoints);
        r.StabilityTemp = "0.20";
        r.StabilityTime = "5";
        r.CriteriaStability = "0.05";
        r.Offset = "1.50";
        QList<double> limits;
        for (int i = 0; i < setPoints.size(); ++i)
            limits << 0.3;
        // A posterior record stores one limit of 0.30 per set point, while a prior one stores a
        // single 0.50.
        r.PosterioriOffset = posterior ? CalibrationSession::limitsText(limits) : "0.50";
        r.CalibrationTime = "3";
        r.PriorName = posterior ? "PRE-SOURCE" : "";
        QStringList numbers, labels, states, offsets;
        int valid = 0;
        for (int c = 0; c < channels; ++c) {
            numbers << QString::number(c + 1);
            labels << QStringLiteral("P%1").arg(c + 1);
            const bool used = !invalid.contains(c);
            states << (used ? "合格" : "无效");
            // valid advances only for used channels, matching how rows() numbers probes.
            offsets << (used ? QString::number(bias(valid++), 'f', 4) : "0.0000");
        }
        r.ChannelNumber = numbers.join(',');
        r.ChannelLabel = labels.join(',');
        r.ChannelState = states.join(',');
        r.ChannelOffset = offsets.join(',');
        return r;
    }

    // Batches are cut from the valid probes only: 12 valid probes at 8 per batch give batch 0 with
    // 8 readings and batch 1 with 4. For each set point and batch the before-rows come first, then
    // the after-rows, whose readings rise by 0.01 per row. The stored reference is the set point
    // itself, so each probe's deviation before calibration is its bias.
    QList<Tool::Struct_CalibrationData> rows() const
    {
        const int valid = channels - invalid.size();
        QList<Tool::Struct_CalibrationData> list;
        for (int i = 0; i < setPoints.size(); ++i)
            for (int b = 0; b * perBatch < valid; ++b)
                for (int phase : {0, 1})
                    for (int r = 0; r < (phase ? afterRows : beforeRows); ++r) {
                        QStringList values;
                        for (int m = b * perBatch; m < qMin(valid, (b + 1) * perBatch); ++m)
                            values << QString::number(setPoints[i] + bias(m) + (phase ? 0.01 * r : 0.0), 'f', 3);
                        // Fields in order are the name, set point index, batch index, phase, time,
                        // reference with six decimals and the readings joined by commas.
                        list << Tool::Struct_CalibrationData{
                            "REPORT", QString::number(i), QString::number(b), phase ? "校准后指标" : "校准前指标",
                            QStringLiteral("2026-05-04 10:%1:%2").arg(i, 2, 10, QChar('0')).arg(r, 2, 10, QChar('0')),
                            QString::number(setPoints[i], 'f', 6), values.join(',')};
                    }
        return list;
    }
};
} // namespace

class tst_CalibrationReportPDF : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pages_data();
    void pages();
    void blocksLookAtTheWholeBatch();
    void figures();
    void texts_data();
    void texts();
    void wordsDoNotOverlap_data();
    void wordsDoNotOverlap();
    void signatures_data();
    void signatures();
    void refusals_data();
    void refusals();
    void unwritablePathKeepsEarlierFile();
    void columnLetters_data();
    void columnLetters();

private:
    // Writes the report; the page texts (pdftotext, one entry per page) or
    // an empty list when nothing was written.
    QStringList write(const Tool::Struct_Calibration& record, const QList<Tool::Struct_CalibrationData>& rows,
                      bool posterior = false, const QString& mode = "全部手签", const QString& verifier = "空",
                      int* counted = nullptr);
    // Holds every report file and is removed with the test object.
    QTemporaryDir m_dir;
    // Numbers the files so each write leaves its own; wordsDoNotOverlap rebuilds the last path
    // from it.
    int m_serial = 0;
};

void tst_CalibrationReportPDF::initTestCase()
{
    Fonts::install();
}

QStringList tst_CalibrationReportPDF::write(const Tool::Struct_Calibration& record,
                                            const QList<Tool::Struct_CalibrationData>& rows, bool posterior,
                                            const QString& mode, const QString& verifier, int* counted)
{
    const QString path = m_dir.filePath(QStringLiteral("report%1.pdf").arg(++m_serial));
    bool done = false;
    {
        PriorCalibrationReportPDF writer(path);
        writer.setReportData(posterior, 2, "V1.1.9", record, rows);
        writer.setPrintSettings(true, true, "甲公司");
        writer.setAutograph(mode, verifier, "2026-02-27 16:45:10", "审核乙", "2026-02-28 09:00:00");
        // Pages are counted before writing, so pages can compare the prediction with the file.
        if (counted)
            *counted = writer.totalPages();
        const bool written = writer.writeReport();
        // Success needs both the write and the close.
        done = writer.closeReport() && written;
    }
    // A refused report must leave no file. A file found anyway is returned as one text that no
    // expectation matches.
    if (!done) {
        if (QFile::exists(path))
            return {"file left behind"};
        return {};
    }
    QProcess info;
    info.start("pdfinfo", {path});
    finishUnstarved(info);
    // A missing Pages line reads as 0, which gives an empty list.
    const int pages = QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(info.readAllStandardOutput()))
                          .captured(1).toInt();
    QStringList texts;
    for (int p = 1; p <= pages; ++p) {
        QProcess text;
        // -layout keeps table cells apart with spaces, which the patterns with \s+ between cells
        // rely on; - sends the text to standard output.
        text.start("pdftotext", {"-layout", "-f", QString::number(p), "-l", QString::number(p), path, "-"});
        finishUnstarved(text);
        texts << QString::fromUtf8(text.readAllStandardOutput());
    }
    return texts;
}

// After the first page, each set point and batch gets blocks of at most 8 channels, then the
// summary follows. A block takes one page with up to 7 after-rows, two with 8 to 20 and three with
// 21, hence 3, 4, 4 and 5 pages for 8 channels. 20 channels at 8 set points give 1 + 8 × 3 + 1.
// With 25 channels three summary groups need two pages, and with 24 set points one group fits per
// page.
void tst_CalibrationReportPDF::pages_data()
{
    QTest::addColumn<QList<double>>("setPoints");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("perBatch");
    QTest::addColumn<int>("afterRows");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("summaryPages");
    QTest::newRow("8 channels, 7 after-rows") << QList<double>{121} << 8 << 8 << 7 << 3 << 1;
    QTest::newRow("8 channels, 8 after-rows") << QList<double>{121} << 8 << 8 << 8 << 4 << 1;
    QTest::newRow("8 channels, 20 after-rows") << QList<double>{121} << 8 << 8 << 20 << 4 << 1;
    QTest::newRow("8 channels, 21 after-rows") << QList<double>{121} << 8 << 8 << 21 << 5 << 1;
    QTest::newRow("9 channels: two blocks") << QList<double>{121} << 9 << 9 << 7 << 4 << 1;
    QTest::newRow("8 set points, 20 channels: one summary page")
        << QList<double>{50, 60, 70, 80, 90, 100, 110, 120} << 20 << 20 << 2 << 1 + 8 * 3 + 1 << 1;
    QTest::newRow("8 set points, 25 channels: 3 groups on 2 pages")
        << QList<double>{50, 60, 70, 80, 90, 100, 110, 120} << 25 << 25 << 2 << 1 + 8 * 4 + 2 << 2;
    QList<double> many;
    for (int i = 0; i < 24; ++i)
        many << 30 + 5 * i;
    QTest::newRow("24 set points: one summary group per page") << many << 11 << 11 << 2 << 1 + 24 * 2 + 2 << 2;
    // Two batches of 4 at two set points give 2 × 2 one-page blocks between the first page and one
    // summary page, 6 in all.
    QTest::newRow("two batches of 4") << QList<double>{121, 134} << 8 << 4 << 3 << 1 + 4 + 1 << 1;
}

// The uncertainty line count is set points × blocks of 8 × batches: two batches of 4 at two set
// points give 2 × 1 × 2 = 4.
void tst_CalibrationReportPDF::pages()
{
    QFETCH(QList<double>, setPoints);
    QFETCH(int, channels);
    QFETCH(int, perBatch);
    QFETCH(int, afterRows);
    QFETCH(int, pages);
    QFETCH(int, summaryPages);
    Build b;
    b.setPoints = setPoints;
    b.channels = channels;
    b.perBatch = perBatch;
    b.afterRows = afterRows;
    int counted = 0;
    const QStringList texts = write(b.record(), b.rows(), false, "全部手签", "空", &counted);
    QCOMPARE(counted, pages);
    QCOMPARE(texts.size(), pages);
    int summary = 0;
    for (int p = 0; p < texts.size(); ++p) {
        // Every page carries its number out of the total and the report title.
        QVERIFY2(texts[p].contains(QStringLiteral("%1/%2").arg(p + 1).arg(pages)), qPrintable(QString::number(p)));
        QVERIFY(texts[p].contains("验前校准报告"));
        summary += texts[p].contains("偏差汇总表");
    }
    QCOMPARE(summary, summaryPages);
    // The uncertainty line closes each table once.
    QCOMPARE(texts.join(' ').count("标准不确定度"), setPoints.size() * ((channels + 7) / 8) * (channels / perBatch));
}

// 12 channels in one batch split into blocks of 8 and 4. The largest deviation is taken over the
// whole batch, so both blocks name P12 with 1.20, though the first block does not show P12.
void tst_CalibrationReportPDF::blocksLookAtTheWholeBatch()
{
    Build b;
    b.channels = 12;
    b.perBatch = 12;
    const QStringList texts = write(b.record(), b.rows());
    QCOMPARE(texts.size(), 4);
    // Block one shows P1..P8, block two P9..P12; both name P12 (bias 1.2)
    // as the probe furthest from the reference.
    QVERIFY(texts[1].contains("P8") && !texts[1].contains("P9 "));
    QVERIFY(texts[2].contains("P12") && !texts[2].contains("P8 "));
    QVERIFY(texts[1].contains(QRegularExpression("最大偏差通道：\\s*P12")));
    QVERIFY(texts[2].contains(QRegularExpression("最大偏差通道：\\s*P12")));
    QVERIFY(texts[1].contains(QRegularExpression("最大偏差：\\s*1\\.20")));
    // The summary has all 12.
    QVERIFY(texts[3].contains("P1 ") && texts[3].contains("P12"));
}

void tst_CalibrationReportPDF::figures()
{
    // 121.35 with correction 0.10 against 121.20 is 121.25, 0.05 off.
    Build b;
    b.channels = 1;
    b.perBatch = 1;
    Tool::Struct_Calibration record = b.record();
    record.ChannelOffset = "0.1000";
    QList<Tool::Struct_CalibrationData> rows;
    const auto row = [](const QString& state, const QString& reference, const QString& value) {
        return Tool::Struct_CalibrationData{"REPORT", "0", "0", state, "2026-05-04 10:00:00", reference, value};
    };
    // Before-rows: the reference moves from 121.20 to 121.21, a change of 0.010. P1's largest
    // deviation is 121.50 − 121.21 = 0.29 and its largest change is 121.50 − 121.30 = 0.20.
    rows << row("校准前指标", "121.200000", "121.300") << row("校准前指标", "121.210000", "121.500");
    rows << row("校准后指标", "121.200000", "121.350");
    QStringList texts = write(record, rows);
    QCOMPARE(texts.size(), 3);
    QVERIFY(texts[1].contains(QRegularExpression("校后温度\\s+121\\.200\\s+121\\.25")));
    QVERIFY(texts[1].contains(QRegularExpression("偏差\\s+--\\s+0\\.05")));
    // One after-row has no standard deviation.
    QVERIFY(texts[1].contains(QRegularExpression("标准不确定度\\s+--\\s+--")));
    // Before calibration: reference change 0.010, largest deviation 0.29 of P1.
    QVERIFY(texts[1].contains(QRegularExpression("温度标准变化：\\s*0\\.010")));
    QVERIFY(texts[1].contains(QRegularExpression("最大偏差：\\s*0\\.29")));
    QVERIFY(texts[1].contains(QRegularExpression("最大变化\\(℃\\)\\s+0\\.20")));

    // Corrected readings 121.0, 121.2, 121.4: standard uncertainty 0.20.
    rows.removeLast();
    rows << row("校准后指标", "121.000000", "121.100") << row("校准后指标", "121.000000", "121.300")
         << row("校准后指标", "121.000000", "121.500");
    texts = write(record, rows);
    QVERIFY(texts[1].contains(QRegularExpression("标准不确定度\\s+--\\s+0\\.20")));
    QVERIFY(texts[2].contains(QRegularExpression("A点温度\\s+121\\.00\\s+0\\.40")));
}

// Long Chinese names stress the name and source lines. The English rows use the translation loaded
// from the build tree.
void tst_CalibrationReportPDF::wordsDoNotOverlap_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("posterior");
    QTest::newRow("Chinese, long names") << false << true;
    QTest::newRow("English, prior") << true << false;
    QTest::newRow("English, posterior") << true << true;
}

// No text of any page is drawn over another: the deviation summary's
// reasons, the evaluation lines and the set points, in both languages.
void tst_CalibrationReportPDF::wordsDoNotOverlap()
{
    QFETCH(bool, english);
    QFETCH(bool, posterior);
    QTranslator translator;
    if (english) {
        // Installed before write, so the report is drawn with the English texts.
        QVERIFY(translator.load(QStringLiteral(HM_BINARY_DIR "/src/app/ovhm_en.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    Build b;
    b.setPoints = {121, 134};
    b.channels = 10;
    b.perBatch = 10;
    b.posterior = posterior;
    Tool::Struct_Calibration record = b.record();
    // Long names and three kinds of failure in the states give the longest lines the report draws.
    record.Name = QStringLiteral("脉动真空灭菌器探头验前校准二〇二六年第一季度第三次");
    record.PriorName = QStringLiteral("脉动真空灭菌器探头验前校准二〇二六年第一季度");
    QStringList states = record.ChannelState.split(',');
    states[1] = QStringLiteral("不合格:前偏差");
    states[2] = QStringLiteral("不合格:后偏差");
    states[3] = QStringLiteral("不合格:稳定");
    record.ChannelState = states.join(',');
    const QStringList texts = write(record, b.rows(), posterior);
    // Removed at once so later tests see the untranslated texts.
    QCoreApplication::removeTranslator(&translator);
    QVERIFY(texts.size() > 2);
    // m_serial still holds the number of the file the write above just made.
    const QString path = m_dir.filePath(QStringLiteral("report%1.pdf").arg(m_serial));
    const QStringList overlaps = ReportFiles::overlappingWords(path);
    QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.mid(0, 12).join(QLatin1Char('\n'))));
    if (english)
        QVERIFY2(texts.join(' ').contains(QRegularExpression("Set point A: 121")), qPrintable(texts.value(0)));
}

// P3 is invalid in every row, so it must appear nowhere. A prior report shows one after-check
// limit of 0.50. A posterior one shows 0.30 and the source project, which a prior report leaves
// out. With reference type CH001 the reference is described by range, wire and R0, and no serial
// number is shown. Set points are lettered from A; five fit on one line and a sixth starts a new
// one.
void tst_CalibrationReportPDF::texts_data()
{
    QTest::addColumn<QList<double>>("setPoints");
    QTest::addColumn<bool>("posterior");
    QTest::addColumn<QString>("criteriaType");
    QTest::addColumn<QStringList>("present");  // regular expressions on the first or the second page
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("prior") << QList<double>{121} << false << "FLUKE 1523"
                           << QStringList{"验前校准报告", "校准设定点:", "A点温度：121\\.00℃", "R-SERIAL",
                                          "A点温度：121℃", "批次1", "校准后验证探头:0\\.50℃"}
                           << QStringList{"校准源项目", "后校准设定点", "P3"};
    QTest::newRow("posterior") << QList<double>{121.5} << true << "FLUKE 1523"
                               << QStringList{"验后校准报告", "后校准设定点:", "校准源项目:PRE-SOURCE",
                                              "A点温度：121\\.5℃", "校准后验证探头:0\\.30℃"}
                               << QStringList{"验前校准报告"};
    QTest::newRow("reference channel of the instrument") << QList<double>{121} << false << "CH001"
                                                         << QStringList{"PT100 四线制 R0 = 100\\.000000"}
                                                         << QStringList{"R-SERIAL"};
    QTest::newRow("five set points on one line")
        << QList<double>{50, 60, 70, 80, 90} << false << "FLUKE 1523"
        << QStringList{"A点温度：50\\.00℃.*E点温度：90\\.00℃"} << QStringList{"F点温度"};
    QTest::newRow("six set points on two lines")
        << QList<double>{50, 60, 70, 80, 90, 100} << false << "FLUKE 1523"
        << QStringList{"A点温度：50\\.00℃.*E点温度：90\\.00℃", "\\n\\s*F点温度：100\\.00℃"}
        << QStringList{"E点温度：90\\.00℃.*F点温度"};
}

void tst_CalibrationReportPDF::texts()
{
    QFETCH(QList<double>, setPoints);
    QFETCH(bool, posterior);
    QFETCH(QString, criteriaType);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    Build b;
    b.setPoints = setPoints;
    b.posterior = posterior;
    b.criteriaType = criteriaType;
    b.invalid = {2};  // P3 is not calibrated: nowhere in the report
    const QStringList pages = write(b.record(), b.rows(), posterior);
    QVERIFY(pages.size() >= 3);
    const QString firstTwo = pages[0] + pages[1];
    // Present patterns are searched only on the first two pages, absent ones on all pages.
    for (const QString& p : present)
        QVERIFY2(firstTwo.contains(QRegularExpression(p)), qPrintable(p));
    for (const QString& a : absent)
        QVERIFY2(!pages.join('\n').contains(QRegularExpression(a)), qPrintable(a));
}

// With 8 after-rows the report has 4 pages. All-hand-signed labels every page, first-and-last only
// pages 1 and 4. Electronically signed, each name comes with its own time. A verifier of 空 leaves
// that name and time blank while the reviewer's remain.
void tst_CalibrationReportPDF::signatures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("verifier");
    QTest::addColumn<QList<bool>>("labelled");  // pages with the labels
    QTest::addColumn<QString>("verifierLine");
    QTest::newRow("all by hand") << "全部手签" << "空" << QList<bool>{true, true, true, true} << "核验人:";
    QTest::newRow("first and last") << "首尾手签" << "空" << QList<bool>{true, false, false, true} << "核验人:";
    // Each signer's time is when he confirmed; no signer, no time.
    QTest::newRow("electronic, no verifier") << "电子签名" << "空" << QList<bool>{true, true, true, true}
                                             << "核验人:\\s+时间:\\s+审核人:审核乙\\s+时间:2026-02-28 09:00:00";
    QTest::newRow("electronic") << "电子签名" << "签名甲" << QList<bool>{true, true, true, true}
                                << "核验人:签名甲\\s+时间:2026-02-27 16:45:10\\s+审核人:审核乙\\s+时间:2026-02-28 09:00:00";
}

void tst_CalibrationReportPDF::signatures()
{
    QFETCH(QString, mode);
    QFETCH(QString, verifier);
    QFETCH(QList<bool>, labelled);
    QFETCH(QString, verifierLine);
    Build b;
    b.afterRows = 8;
    const QStringList pages = write(b.record(), b.rows(), false, mode, verifier);
    QCOMPARE(pages.size(), 4);
    for (int p = 0; p < 4; ++p) {
        QCOMPARE(pages[p].contains("审核人:"), labelled[p]);
        if (labelled[p])
            QVERIFY2(pages[p].contains(QRegularExpression(verifierLine)), qPrintable(pages[p].right(300)));
    }
    if (mode == "电子签名")
        QVERIFY(pages[0].contains("审核人:审核乙"));
}

// Each row breaks the record or rows in one way the writer must refuse, leaving no file. The
// breaks are more than 24 set points, a probe count of 0, an offset list one longer than the other
// channel lists, a missing phase for one batch at one set point, and a row with an extra reading.
void tst_CalibrationReportPDF::refusals_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("no set point") << "setpoints";
    QTest::newRow("25 set points") << "many";
    QTest::newRow("no probes per batch") << "probes";
    QTest::newRow("channel lists of unequal lengths") << "lists";
    QTest::newRow("a batch without after-rows") << "after";
    QTest::newRow("a set point without before-rows") << "before";
    QTest::newRow("a row with a reading too many") << "values";
}

void tst_CalibrationReportPDF::refusals()
{
    QFETCH(QString, what);
    Build b;
    // Two set points and batches of 4, so that batch 1 and set point 1 exist for the removal rows.
    b.setPoints = {121, 134};
    b.perBatch = 4;
    if (what == "many") {
        b.setPoints.clear();
        for (int i = 0; i < 25; ++i)
            b.setPoints << 30 + i;
    }
    Tool::Struct_Calibration record = b.record();
    QList<Tool::Struct_CalibrationData> rows = b.rows();
    if (what == "setpoints")
        record.CalibrationTemp.clear();
    if (what == "probes")
        record.ProbeNumber = "0";
    if (what == "lists")
        record.ChannelOffset += ",0.0000";
    if (what == "after" || what == "before") {
        const QString state = what == "after" ? "校准后指标" : "校准前指标";
        // Walks backwards so removeAt does not shift the rows still to be visited.
        for (int i = rows.size() - 1; i >= 0; --i)
            if (rows[i].Batch == "1" && rows[i].Number == "1" && rows[i].State == state)
                rows.removeAt(i);
    }
    if (what == "values")
        rows[3].Values += ",1.0";
    QCOMPARE(write(record, rows), QStringList());
}

// The first write shows the data itself is accepted, so the later refusals come from the probe
// count and the missing directory alone.
void tst_CalibrationReportPDF::unwritablePathKeepsEarlierFile()
{
    Build b;
    QCOMPARE(write(b.record(), b.rows()).size(), 3);
    // A refused report over an existing file leaves that file as it was.
    const QString path = m_dir.filePath("kept.pdf");
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    {
        PriorCalibrationReportPDF writer(path);
        Tool::Struct_Calibration record = b.record();
        record.ProbeNumber = "0";
        writer.setReportData(false, 2, "V", record, b.rows());
        QVERIFY(!writer.writeReport());
        QVERIFY(!writer.closeReport());
    }
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("earlier"));
    // A directory that does not exist.
    PriorCalibrationReportPDF writer(m_dir.filePath("missing/report.pdf"));
    writer.setReportData(false, 2, "V", b.record(), b.rows());
    QVERIFY(!writer.writeReport());
    QVERIFY(!writer.closeReport());
    // The refused write leaves no file at that path.
    QVERIFY(!QFile::exists(m_dir.filePath("missing/report.pdf")));
}

// Letters count like spreadsheet columns, with no zero digit: 27 is 1 × 26 + 1, AA, and 52 is 1 ×
// 26 + 26, AZ rather than BA.
void tst_CalibrationReportPDF::columnLetters_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("letters");
    QTest::newRow("1") << 1 << "A";
    QTest::newRow("26") << 26 << "Z";
    QTest::newRow("27") << 27 << "AA";
    QTest::newRow("28") << 28 << "AB";
    QTest::newRow("52") << 52 << "AZ";
}

void tst_CalibrationReportPDF::columnLetters()
{
    QFETCH(int, n);
    QTEST(PriorCalibrationReportPDF::ColumnLetters(n), "letters");
}

QTEST_MAIN(tst_CalibrationReportPDF)
#include "tst_CalibrationReportPDF.moc"
