/*
 * Qt Test cases that drive ReportData, ReportWorker and VerificationReportPDF through their public
 * calls and compare the printed text with values worked out by hand. Most cases build a parameter
 * set and stored rows with the ReportFixture helpers and hand them to setReportData. They then
 * read back rows, labels, ranges, statistics or F values, formatting each number with number() or
 * numbers() so the checks match what the reports print. calculateFValue runs after setReportData
 * and before fRows is read.
 */
#include "ReportData.h"
#include "ReportWorker.h"
#include "ReportFixture.h"
#include "VerificationReportPDF.h"

#include <QtTest>

#include <limits>

using namespace ReportFixture;

// QTEST_GUILESS_MAIN runs each private slot in declaration order; a slot ending in _data supplies
// the rows for the slot of the same name without that suffix.
class tst_ReportData : public QObject
{
    Q_OBJECT

private slots:
    void corrections_data();
    void corrections();
    void unitSplit_data();
    void unitSplit();
    void segments_data();
    void segments();
    void fValues_data();
    void fValues();
    void fRestartsInEverySegment();
    void rowStatistics_data();
    void rowStatistics();
    void segmentStatistics();
    void tiesNameTheFirstChannel_data();
    void tiesNameTheFirstChannel();
    void sortByAverageKeepsTiesInOrder();
    void rowsOfAnotherWidthAreLeftOut();
    void openProbeIsLeftOutEverywhere();
    void reportRowsAndChannels_data();
    void reportRowsAndChannels();
    void numberText_data();
    void numberText();
};

// number() and the UTF-8 text the Excel writer prints agree, through the
// fast path and the values left to Qt.
void tst_ReportData::numberText_data()
{
    // numberText fetches these columns by name, so their names and types must match its QFETCH
    // calls.
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("reading") << 2 << 121.125 << "121.13";
    // -0.001 rounds to zero at two decimals and the expected text has no minus sign, so a negative
    // value that rounds to zero prints as plain zero.
    QTest::newRow("hair below zero") << 2 << -0.001 << "0.00";
    QTest::newRow("hair below zero, no decimals") << 0 << -0.4 << "0";
    // -0.05 at one decimal keeps its sign because it rounds away from zero to -0.1, not to zero.
    QTest::newRow("negative") << 1 << -0.05 << "-0.1";
    QTest::newRow("open probe") << 2 << std::numeric_limits<double>::quiet_NaN() << "OL";
    // 1e20 needs more digits than the fast path handles, so formatting falls back to Qt and must
    // still give the same text.
    QTest::newRow("beyond the fast path") << 2 << 1e20 << "100000000000000000000.00";
    QTest::newRow("hair below zero beyond the fast path") << 12 << -1e-14 << "0.000000000000";
}

void tst_ReportData::numberText()
{
    QFETCH(int, decimals);
    QFETCH(double, value);
    QFETCH(QString, text);
    ReportData data;
    // number() depends only on the decimals passed here, so an empty page list, one channel and no
    // rows are enough setup.
    data.setReportData(decimals, pages({}), run(1), {}, groups(segment({{start(), start()}})), QStringLiteral("V1"));
    QCOMPARE(data.number(value), text);
    // The buffer starts longer than any expected text, so the check below proves numberText
    // replaces its whole contents instead of writing over the front.
    QByteArray buffer("a longer text left from the cell before");
    QCOMPARE(QString::fromUtf8(data.numberText(value, buffer)), text);
    QCOMPARE(buffer, text.toUtf8());
}

// One channel, stored reading 100.000, correction 0.5.
void tst_ReportData::corrections_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("printed");
    const QString tc = QStringLiteral("7731B-TC"), vs = QStringLiteral("7731B-VS");
    // 100 minus the 0.5 correction prints 99.50; the rows that print 100.00 are the cases where
    // the correction is not applied.
    QTest::newRow("passed") << "合格" << QStringList{tc} << "1-1" << "99.50";
    QTest::newRow("failed calibration") << "不合格:稳定" << QStringList{tc} << "1-1" << "100.00";
    QTest::newRow("VS first") << "合格" << QStringList{vs} << "1-1" << "100.00";
    // Channel 2-3 sits on the second listed device, which is 7731B-VS here, so it prints
    // uncorrected.
    QTest::newRow("VS second, channel on it") << "合格" << QStringList{tc, vs} << "2-3" << "100.00";
    QTest::newRow("VS first, channel on the second") << "合格" << QStringList{vs, tc} << "2-3" << "99.50";
    // Device 11 lies beyond the single listed device, and "A-1" has no numeric device part; both
    // still get the 0.5 subtracted.
    QTest::newRow("device 11 of one") << "合格" << QStringList{vs} << "11-1" << "99.50";
    QTest::newRow("no device number") << "合格" << QStringList{vs} << "A-1" << "99.50";
}

void tst_ReportData::corrections()
{
    QFETCH(QString, state);
    QFETCH(QStringList, devices);
    QFETCH(QString, channel);
    QFETCH(QString, printed);
    Tool::Struct_Parameters p = run(1);
    p.DeviceMode = devices;
    p.ChannelNumber = QStringList{channel};
    p.ChannelState = QStringList{state};
    p.ChannelOffset = QStringList{QStringLiteral("0.5")};
    ReportData data;
    // One stored row of one channel reading 100.0; the single segment spans just the start time.
    data.setReportData(2, pages({}), p, rows(1, 1, 60, [](int, int) { return 100.0; }),
                       groups(segment({{start(), start()}})), QStringLiteral("V1"));
    QCOMPARE(data.rows().size(), 1);
    QCOMPARE(data.numbers(data.rows().at(0).Values), QStringList{printed});
}

void tst_ReportData::unitSplit_data()
{
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<QStringList>("labels1");
    QTest::addColumn<QStringList>("labels2");
    QTest::addColumn<QString>("pageQuantity1");
    QTest::addColumn<QString>("pageQuantity2");
    QTest::addColumn<QStringList>("pageNames");
    // Channels of the first unit seen go to page 1 and the rest to page 2: T01 and T03 share ℃,
    // while T02 alone is %RH.
    QTest::newRow("℃ then %RH") << QStringList{"℃", "%RH", "℃"} << QStringList{"T01", "T03"} << QStringList{"T02"}
                               << "温度" << "湿度" << QStringList{"数据表", "温度横向表", "湿度竖向表"};
    QTest::newRow("%RH then ℃") << QStringList{"%RH", "℃"} << QStringList{"T02"} << QStringList{"T01"} << "温度"
                               << "湿度" << QStringList{"数据表", "温度横向表", "湿度竖向表"};
    // With a single unit the second label list is empty, yet the second page still gets a quantity
    // name and a page name.
    QTest::newRow("one unit") << QStringList{"℃", "℃"} << QStringList{"T01", "T02"} << QStringList{} << "温度"
                              << "其他" << QStringList{"数据表", "温度横向表", "其他竖向表"};
    // Two units of one quantity, such as ℉ with ℃ or Pa with KPa, are told apart by the unit in
    // brackets after the quantity, in label order.
    QTest::newRow("℃ with ℉") << QStringList{"℉", "℃"} << QStringList{"T01"} << QStringList{"T02"} << "温度(℉)"
                             << "温度(℃)" << QStringList{"数据表", "温度(℉)横向表", "温度(℃)竖向表"};
    QTest::newRow("Pa with KPa") << QStringList{"Pa", "KPa"} << QStringList{"T01"} << QStringList{"T02"}
                                 << "压力(Pa)" << "压力(KPa)" << QStringList{"数据表", "压力(Pa)横向表", "压力(KPa)竖向表"};
}

void tst_ReportData::unitSplit()
{
    QFETCH(QStringList, units);
    QFETCH(QStringList, labels1);
    QFETCH(QStringList, labels2);
    QFETCH(QString, pageQuantity1);
    QFETCH(QString, pageQuantity2);
    QFETCH(QStringList, pageNames);
    Tool::Struct_Parameters p = run(units.size());
    p.ChannelUnit = units;
    ReportData data;
    // Row r, channel c reads r*10 + c, so each value on a page can be traced back to its channel
    // index.
    data.setReportData(2, pages({1, 4}), p, rows(2, units.size(), 60, [](int r, int c) { return r * 10 + c; }),
                       groups(segment({{start(), start().addSecs(60)}})), QStringLiteral("V1"));
    QCOMPARE(data.labels(1), labels1);
    QCOMPARE(data.labels(2), labels2);
    QCOMPARE(data.pageQuantity(1), pageQuantity1);
    QCOMPARE(data.pageQuantity(2), pageQuantity2);
    QCOMPARE(data.pageNames(), pageNames);
    // Values1 and Values2 follow the labels: row 1 holds 10 + channel index.
    QCOMPARE(data.rows().at(1).Values1.size(), labels1.size());
    QCOMPARE(data.rows().at(1).Values2.size(), labels2.size());
    // Label "T03" gives mid(1) = "03", toInt 3, minus 1 = index 2, so row 1 reads 10 + 2 = 12; for
    // "%RH then ℃" the first label is T02, giving 11.
    QCOMPARE(data.rows().at(1).Values1.first(), 10.0 + labels1.first().mid(1).toInt() - 1);
}

// Rows at 10:00:00, 10:00:10 and 10:00:20.
void tst_ReportData::segments_data()
{
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("startSecs");
    QTest::addColumn<int>("endSecs");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    // Start and End are indices into the three rows, not times.
    QTest::newRow("whole run") << 3 << 0 << 20 << 0 << 2;
    // A start between rows moves forward to the next row, and an end at 5 s also lands on the 10 s
    // row, giving the one-row range 1..1.
    QTest::newRow("5 to 5 takes the 10 s row") << 3 << 5 << 5 << 1 << 1;
    // A start after every row is clamped to the last row rather than leaving the range empty.
    QTest::newRow("start after the last row") << 3 << 30 << 40 << 2 << 2;
    // An end at 11 s lies between the 10 s and 20 s rows and takes the later one, index 2.
    QTest::newRow("end between rows includes the later") << 3 << 0 << 11 << 0 << 2;
    QTest::newRow("end after the last row") << 3 << 10 << 99 << 1 << 2;
    // With no rows both ends are -1.
    QTest::newRow("no rows") << 0 << 0 << 20 << -1 << -1;
}

void tst_ReportData::segments()
{
    QFETCH(int, rowCount);
    QFETCH(int, startSecs);
    QFETCH(int, endSecs);
    QFETCH(int, first);
    QFETCH(int, last);
    ReportData data;
    data.setReportData(2, pages({}), run(1), rows(rowCount, 1, 10, [](int, int) { return 1.0; }),
                       groups(segment({{start().addSecs(startSecs), start().addSecs(endSecs)}})), QString());
    const QList<SegmentRange>& ranges = data.ranges(ReportData::CommonGroup);
    QCOMPARE(ranges.size(), 1);
    QCOMPARE(ranges.at(0).Start, first);
    QCOMPARE(ranges.at(0).End, last);
    // StartText keeps the requested start time even when Start has moved on to a later row, as in
    // the 5 to 5 case.
    QCOMPARE(ranges.at(0).StartText, start().addSecs(startSecs).toString("yyyy-MM-dd hh:mm:ss"));
    QCOMPARE(ranges.at(0).Remark, QStringLiteral("时间段1"));
}

// One channel; the expected F values were worked out by hand:
// F = interval/60 × Σ 10^((T − T0)/z) from the starting row on.
void tst_ReportData::fValues_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("t0");
    QTest::addColumn<QString>("z");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QList<double>>("readings");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("F0 at 60 s") << "湿热灭菌F0" << "121" << "10" << 60 << "整个验证周期" << "℃"
                                << QList<double>{121, 121, 121} << QStringList{"1.00", "2.00", "3.00"};
    QTest::newRow("F0 at 10 s") << "湿热灭菌F0" << "121" << "10" << 10 << "整个验证周期" << "℃"
                                << QList<double>{121, 121, 121, 121, 121, 121}
                                << QStringList{"0.17", "0.33", "0.50", "0.67", "0.83", "1.00"};
    QTest::newRow("FH at 60 s") << "干热灭菌FH" << "170" << "20" << 60 << "整个验证周期" << "℃"
                                << QList<double>{180, 180, 180} << QStringList{"3.16", "6.32", "9.49"};
    QTest::newRow("threshold 100, kept after a fall")
        << "湿热灭菌F0" << "121" << "10" << 60 << "最高温度>xx" << "℃" << QList<double>{100, 100, 121, 111}
        << QStringList{"0.00", "0.00", "1.00", "1.10"};
    QTest::newRow("freeze-drying") << "冻干验证" << "121" << "10" << 60 << "整个验证周期" << "℃"
                                   << QList<double>{121, 130, 140} << QStringList{"0.00", "0.00", "0.00"};
    QTest::newRow("249.8 ℉ is 121.0 ℃") << "湿热灭菌F0" << "121" << "10" << 60 << "最高温度>xx" << "℉"
                                        << QList<double>{212.0, 249.8, 249.8} << QStringList{"0.00", "1.00", "2.00"};
}

void tst_ReportData::fValues()
{
    QFETCH(QString, type);
    QFETCH(QString, t0);
    QFETCH(QString, z);
    QFETCH(int, interval);
    QFETCH(QString, mode);
    QFETCH(QString, unit);
    QFETCH(QList<double>, readings);
    QFETCH(QStringList, expected);
    Tool::Struct_Parameters p = run(1, unit);
    p.Type = type;
    p.T0 = t0;
    p.Z = z;
    p.ScanInterval = QString::number(interval);
    p.CalcMode = mode;
    p.CalcValue = QStringLiteral("100");
    // The lambda captures readings by reference; rows() builds one channel with row r reading
    // readings[r], spaced interval seconds apart.
    const auto stored = rows(readings.size(), 1, interval, [&](int r, int) { return readings.at(r); });
    ReportData data;
    data.setReportData(2, pages({5}), p, stored,
                       groups(segment({{start(), start().addSecs(qint64(interval) * readings.size())}})), QString());
    data.calculateFValue();
    // One segment gives one list of F rows, and each F row is printed through numbers() so
    // rounding matches the report.
    QCOMPARE(data.fRows().size(), 1);
    QStringList printed;
    for (const FValueRow& row : data.fRows().at(0))
        printed << data.numbers(row.Values);
    QCOMPARE(printed, expected);
    // The tables print the readings as stored, in their own unit.
    QCOMPARE(data.number(data.rows().at(1).Values.at(0)), QString::number(readings.at(1), 'f', 2));
}

void tst_ReportData::fRestartsInEverySegment()
{
    Tool::Struct_Parameters p = run(1);
    // Four rows of 121 at 0, 60, 120 and 180 s, split into two segments of two rows each.
    const auto stored = rows(4, 1, 60, [](int, int) { return 121.0; });
    ReportData data;
    data.setReportData(2, pages({5}), p, stored,
                       groups(segment({{start(), start().addSecs(60)}, {start().addSecs(120), start().addSecs(180)}})),
                       QString());
    data.calculateFValue();
    QCOMPARE(data.fRows().size(), 2);
    // The first segment sums 1 + 1 = 2.00; the second starts again at 1.00 instead of continuing
    // at 3.00.
    QCOMPARE(data.number(data.fRows().at(0).last().Values.at(0)), QStringLiteral("2.00"));
    QCOMPARE(data.number(data.fRows().at(1).first().Values.at(0)), QStringLiteral("1.00"));
    // Row times print as month-day and clock time; the second segment's first row is the 120 s
    // row.
    QCOMPARE(data.fRows().at(1).first().Time, QStringLiteral("03-01 10:02:00"));
}

void tst_ReportData::rowStatistics_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("rounded before the differences")
        << QList<double>{1.004, 1.006, 1.006}
        << QStringList{"t", "1.01", "B", "1.00", "A", "1.01", "0.00", "0.01", "0.01", "0.00"};
    // Population deviation: sqrt(2/3) = 0.82 (the sample one would be 1.00).
    QTest::newRow("population deviation") << QList<double>{120.0, 122.0, 121.0}
                                          << QStringList{"t", "122.00", "B", "120.00", "A", "121.00", "1.00", "1.00",
                                                         "2.00", "0.82"};
    const double open = std::numeric_limits<double>::quiet_NaN();
    // An open probe (NaN) is left out: statistics of A and C alone.
    QTest::newRow("open probe left out") << QList<double>{120.0, open, 122.0}
                                         << QStringList{"t", "122.00", "C", "120.00", "A", "121.00", "1.00", "1.00",
                                                        "2.00", "1.00"};
    QTest::newRow("all probes open") << QList<double>{open, open, open}
                                     << QStringList{"t", "", "", "", "", "", "", "", "", ""};
    QTest::newRow("ties name the first channel") << QList<double>{5.0, 5.0, 5.0}
                                                 << QStringList{"t", "5.00", "A", "5.00", "A", "5.00", "0.00", "0.00",
                                                                "0.00", "0.00"};
}

void tst_ReportData::rowStatistics()
{
    QFETCH(QList<double>, values);
    QFETCH(QStringList, cells);
    ReportData data;
    // rowStatistics needs no report data: the channel names and values are passed in directly.
    QCOMPARE(data.rowStatistics(QStringLiteral("t"), {"A", "B", "C"}, values), cells);
}

void tst_ReportData::segmentStatistics()
{
    // Channel A over three rows: 1, 2, 3 (mean 2, population deviation
    // sqrt(2/3) = 0.82; the sample one would be 1.00); channel B: 0.1 three
    // times, whose mean is a hair above 0.1 in doubles and must not print
    // "-0.00" as its largest − mean.
    const QList<QList<double>> values{{1, 0.1}, {2, 0.1}, {3, 0.1}};
    ReportData data;
    // Rows 0 to 2 inclusive are read through the lambda, which returns a reference into values, so
    // values must outlive the call.
    const SegmentStatistics s = data.segmentStatistics({"A", "B"}, 0, 2,
                                                       [&](int r) -> const QList<double>& { return values.at(r); });
    QCOMPARE(data.numbers(s.ChannelRows.at(0)),
             (QStringList{"3.00", "1.00", "2.00", "1.00", "1.00", "2.00", "0.82"}));
    QCOMPARE(data.numbers(s.ChannelRows.at(1)),
             (QStringList{"0.10", "0.10", "0.10", "0.00", "0.00", "0.00", "0.00"}));
    // Means 2 and 0.1: overall 1.05.
    QCOMPARE(s.Summary, (QStringList{"B/0.10", "A/2.00", "A/3.00", "B/0.10", "1.05", "1.95", "0.95", "0.95", "0.95",
                                     ""}));
}

void tst_ReportData::tiesNameTheFirstChannel_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<QString>("expected");
    // A {1, 3} and B {3, 1}: both means 2, both maxima 3, both minima 1.
    QTest::newRow("smallest mean") << 0 << "A/2.00";
    QTest::newRow("largest mean") << 1 << "A/2.00";
    QTest::newRow("largest maximum (最大的最大值及通道)") << 2 << "A/3.00";
    QTest::newRow("smallest minimum (最小的最小值及通道)") << 3 << "A/1.00";
}

void tst_ReportData::tiesNameTheFirstChannel()
{
    QFETCH(int, cell);
    // Each inner list is a row, so column 0 is channel A reading 1 then 3 and column 1 is channel
    // B reading 3 then 1.
    const QList<QList<double>> values{{1, 3}, {3, 1}};
    ReportData data;
    const SegmentStatistics s = data.segmentStatistics({"A", "B"}, 0, 1,
                                                       [&](int r) -> const QList<double>& { return values.at(r); });
    // QTEST compares with the "expected" column of the current data row; value() gives an empty
    // string for an index out of range.
    QTEST(s.Summary.value(cell), "expected");
}

void tst_ReportData::sortByAverageKeepsTiesInOrder()
{
    // Averages sort from largest down: B at 3 comes first, and A and C, tied at 2, keep their
    // input order.
    QCOMPARE(VerificationReportPDF::sortByAverage({"A", "B", "C"}, {2.0, 3.0, 2.0}), (QStringList{"B", "A", "C"}));
}

void tst_ReportData::rowsOfAnotherWidthAreLeftOut()
{
    auto stored = rows(3, 2, 10, [](int r, int) { return r; });
    // Row 1 loses one of its two values, so its width no longer matches the two channels.
    stored[1].Values.removeLast();
    ReportData data;
    data.setReportData(2, pages({}), run(2), stored, groups(segment({{start(), start().addSecs(20)}})), QString());
    QCOMPARE(data.rows().size(), 2);
    QCOMPARE(data.skippedRows(), 1);
    // The 10 s row is dropped, so kept index 1 is the 20 s row, and the segment end of 20 s maps
    // to that index.
    QCOMPARE(data.rows().at(1).Time, QStringLiteral("03-01 10:00:20"));
    QCOMPARE(data.ranges(ReportData::CommonGroup).at(0).End, 1);
}

void tst_ReportData::openProbeIsLeftOutEverywhere()
{
    // Channel T01 reads 121 throughout; T02's probe is open in the second of
    // three rows (60 s apart) and reads 131 otherwise.
    auto stored = rows(3, 2, 60, [](int, int c) { return c == 0 ? 121.0 : 131.0; });
    // The stored value is text; the instrument's OL mark comes back printed as OL below, as a NaN
    // does in numberText.
    stored[1].Values[1] = QStringLiteral("OL");
    ReportData data;
    data.setReportData(2, pages({1, 2, 5}), run(2), stored, groups(segment({{start(), start().addSecs(120)}})),
                       QString());
    // Printed as the instrument's own mark, never as 0.
    QCOMPARE(data.numbers(data.rows().at(1).Values), (QStringList{"121.00", "OL"}));
    // Its channel's statistics over its two readings only.
    const SegmentStatistics s = data.rangeStatistics(1, 0);
    QCOMPARE(data.numbers(s.ChannelRows.at(1)), (QStringList{"131.00", "131.00", "131.00", "0.00", "0.00", "0.00", "0.00"}));
    // The fifth summary cell is the mean of the channel means, (121 + 131)/2 = 126; a mean over
    // all five readings would be 125.
    QCOMPARE(s.Summary.at(4), QStringLiteral("126.00"));
    // F0 at 60 s, T0 121, z 10: T01 adds 1 a row; T02 adds 10 a reading, and
    // has no F at the open row.
    data.calculateFValue();
    const QList<FValueRow>& f = data.fRows().at(0);
    QCOMPARE(data.numbers(f.at(0).Values), (QStringList{"1.00", "10.00"}));
    QCOMPARE(data.numbers(f.at(1).Values), (QStringList{"2.00", "OL"}));
    // T02 carries on past the open row from its 10, reaching 20 at the third row.
    QCOMPARE(data.numbers(f.at(2).Values), (QStringList{"3.00", "20.00"}));
}

void tst_ReportData::reportRowsAndChannels_data()
{
    QTest::addColumn<QString>("scan");
    QTest::addColumn<QString>("print");
    QTest::addColumn<QStringList>("kept");  // times of the kept rows, seconds from the start
    // Scan 10 s with print 60 s keeps every sixth of the fourteen rows, at 0, 60 and 120 s.
    QTest::newRow("60 s over 10 s") << "10" << "60" << QStringList{"0", "60", "120"};
    QTest::newRow("equal intervals") << "10" << "10" << QStringList{"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100", "110", "120", "130"};
    // A scan interval of 0, or one that is not a number, keeps every row, the same as equal
    // intervals.
    QTest::newRow("scan 0") << "0" << "60" << QStringList{"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100", "110", "120", "130"};
    QTest::newRow("scan no number") << "x" << "60" << QStringList{"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100", "110", "120", "130"};
}

void tst_ReportData::reportRowsAndChannels()
{
    QFETCH(QString, scan);
    QFETCH(QString, print);
    QFETCH(QStringList, kept);
    ReportJob job;
    job.Project = run(3);
    job.Project.ScanInterval = scan;
    job.Rows = rows(14, 3, 10, [](int r, int c) { return r * 10 + c; });
    // Index 1 is unticked, so only the first and third channels reach the rows and the project.
    job.ChannelChecked = QList<bool>{true, false, true};
    job.Export.PrintInterval = print;
    job.Export.Type = QStringLiteral("干热灭菌FH");
    job.Export.T0 = QStringLiteral("170");
    const QList<Tool::Struct_ParametersData> thinned = ReportWorker::reportRows(job);
    QStringList times;
    for (const Tool::Struct_ParametersData& row : thinned)
        times << QString::number(start().secsTo(row.Time));
    QCOMPARE(times, kept);
    // Row r holds 10 r + channel; the unticked channel 2 is gone.
    const int secs = kept.at(1).toInt();
    // At 60 s, row r = 6, so the kept channels read 60 + 0 and 60 + 2, written with three
    // decimals.
    QCOMPARE(thinned.at(1).Values, (QStringList{QString::number(secs, 'f', 3), QString::number(secs + 2, 'f', 3)}));
    const Tool::Struct_Parameters project = ReportWorker::reportProject(job);
    QCOMPARE(project.ChannelLabel, (QStringList{"T01", "T03"}));
    QCOMPARE(project.ChannelNumber, (QStringList{"1-1", "1-3"}));
    // The report project takes the print interval as its scan interval, and the export's type and
    // T0 replace the project's.
    QCOMPARE(project.ScanInterval, print);
    QCOMPARE(project.Type, QStringLiteral("干热灭菌FH"));
    QCOMPARE(project.T0, QStringLiteral("170"));
}

// Runs every slot without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(tst_ReportData)
#include "tst_ReportData.moc"
