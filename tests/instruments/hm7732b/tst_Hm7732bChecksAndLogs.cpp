// What the 7732B decides without an instrument: channel words, the channel
// check, the capability lists and its logged files.
#include "hm7732b/Collection7732B.h"
#include "hm7732b/Hm7732bProtocol.h"
#include "hm7732b/Sim7732B.h"
#include "logfile/LogLine.h"
#include "support/Channels.h"
#include "support/DebugCapture.h"
#include "support/TempFile.h"

#include <QTest>

namespace {
const QString C = QStringLiteral("℃");
const QString TWO = QStringLiteral("二线制");
const QString THREE = QStringLiteral("三线制");
const QString FOUR = QStringLiteral("四线制");

Collection::Channel withCompensation(Collection::Channel c, const QString& mode)
{
    c.CompensationMode = mode;
    return c;
}

// Gives the channel numbers from `from` to `to` inclusive as text; for example, numbers(101, 124)
// yields 24 entries.
QStringList numbers(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out;
}
} // namespace

class tst_Hm7732bChecksAndLogs : public QObject
{
    Q_OBJECT
private slots:
    void channelWord_data();
    void channelWord();
    void checkChannel_data();
    void checkChannel();
    void lists();
    void frames();
    void logHeader_data();
    void logHeader();
    void logRows();
    void logRowsSkipStepsTheCallerJumpedOver();
    void logRowsAroundGaps_data();
    void logRowsAroundGaps();
    void logLineChecks();

private:
    QTemporaryDir m_dir;
};

void tst_Hm7732bChecksAndLogs::channelWord_data()
{
    QTest::addColumn<Collection::Channel>("channel");
    // A word of -1 marks a channel that channelWord must refuse with an empty optional.
    QTest::addColumn<int>("word"); // -1: refused
    QTest::newRow("PT100-385 four-wire ℃") << channel("101", "铂电阻", "PT100-385", FOUR, C) << 0x8220;
    QTest::newRow("K fixed cold junction ℃") << withCompensation(channel("101", "热电偶", "K", TWO, C), "固定冷端") << 0xA740;
    QTest::newRow("K internal mV") << withCompensation(channel("101", "热电偶", "K", TWO, "mV"), "内部补偿") << 0xA780;
    // A thermocouple needs a compensation mode, and without one no word is produced.
    QTest::newRow("thermocouple without compensation mode") << channel("101", "热电偶", "K", TWO, C) << -1;
    QTest::newRow("current 100mA-24V") << channel("125", "直流电流", "100mA-24V", TWO, "mA") << 0x1041;
    QTest::newRow("current 100mA") << channel("125", "直流电流", "100mA", TWO, "mA") << 0x1001;
    QTest::newRow("current Auto") << channel("125", "直流电流", "Auto", TWO, "mA") << 0x100F;
    QTest::newRow("voltage 100mV") << channel("101", "直流电压", "100mV", TWO, "mV") << 0x0003;
    QTest::newRow("resistance 10kΩ three-wire") << channel("101", "电阻", "10kΩ", THREE, "kΩ") << 0x2012;
    QTest::newRow("frequency") << channel("101", "频率", "Auto", TWO, "V") << 0x300F;
    QTest::newRow("thermistor 5kΩ two-wire ℃") << channel("101", "热敏电阻", "5kΩ", TWO, C) << 0x910F;
    // Thermistors accept only two or four wires, as GetWireList confirms in lists().
    QTest::newRow("thermistor three-wire") << channel("101", "热敏电阻", "5kΩ", THREE, C) << -1;
    QTest::newRow("unknown curve") << channel("101", "铂电阻", "PT50", FOUR, C) << -1;
    QTest::newRow("unknown type") << channel("101", "湿度", "Auto", TWO, C) << -1;
}

void tst_Hm7732bChecksAndLogs::channelWord()
{
    QFETCH(Collection::Channel, channel);
    QFETCH(int, word);
    // The word is compared only when one was produced; has_value must match whether the row
    // expects a refusal.
    const std::optional<quint16> got = Hm7732bProtocol::channelWord(channel);
    QCOMPARE(got.has_value(), word >= 0);
    if (got)
        QCOMPARE(int(*got), word);
}

void tst_Hm7732bChecksAndLogs::checkChannel_data()
{
    QTest::addColumn<QList<Collection::Channel>>("channels");
    QTest::addColumn<QString>("error");
    const auto pt = [](const QString& n, const QString& wire) { return channel(n, "铂电阻", "PT100-385", wire, C); };
    // CheckChannel returns true exactly when it leaves the error text empty. Every failing row
    // names the first problem found.
    QTest::newRow("empty") << QList<Collection::Channel>{} << "No Channel！";
    // A four-wire channel 101 also claims 113, so listing 113 separately is refused. With 101 on
    // two wires, 113 is free.
    QTest::newRow("four-wire 101 takes 113") << QList<Collection::Channel>{pt("101", FOUR), pt("113", TWO)} << "113已被占用！";
    QTest::newRow("two-wire 101 with 113") << QList<Collection::Channel>{pt("101", TWO), pt("113", TWO)} << "";
    QTest::newRow("114 three-wire") << QList<Collection::Channel>{pt("114", THREE)} << "114不能被设置为:三线制";
    QTest::newRow("125 thermocouple") << QList<Collection::Channel>{channel("125", "热电偶", "K", TWO, C)} << "125:Type Error！";
    QTest::newRow("range") << QList<Collection::Channel>{channel("101", "直流电压", "5V", TWO, "V")} << "101:Range Error！";
    QTest::newRow("wire") << QList<Collection::Channel>{channel("101", "热电偶", "K", FOUR, C)} << "101:Wire Error！";
    QTest::newRow("unit") << QList<Collection::Channel>{channel("101", "电阻", "Auto", TWO, C)} << "101:Unit Error！";
    // Three different units across the channels are refused, while two are allowed.
    QTest::newRow("three units") << QList<Collection::Channel>{channel("101", "热电偶", "K", TWO, C), channel("102", "热电偶", "K", TWO, "mV"),
                                                               channel("103", "热电偶", "K", TWO, "V")} << "通道单位不许超过2个！";
}

void tst_Hm7732bChecksAndLogs::checkChannel()
{
    QFETCH(QList<Collection::Channel>, channels);
    QFETCH(QString, error);
    Collection7732B driver;
    QString got;
    QCOMPARE(driver.CheckChannel(channels, got), error.isEmpty());
    QCOMPARE(got, error);
}

void tst_Hm7732bChecksAndLogs::lists()
{
    Collection7732B d;
    // The argument is a count of channels starting at 101. Both 0 and any count above 26 give the
    // full range 101 to 126.
    QCOMPARE(d.GetChannelList(24, QString()), numbers(101, 124));
    QCOMPARE(d.GetChannelList(25, QString()), numbers(101, 125));
    QCOMPARE(d.GetChannelList(0, QString()), numbers(101, 126));
    QCOMPARE(d.GetChannelList(30, QString()), numbers(101, 126));
    QCOMPARE(d.GetTypeList(126), QStringList{"直流电流"});
    QCOMPARE(d.GetUnitList("All").size(), 14);
    QCOMPARE(d.GetUnitList(QString()).size(), 14);
    QCOMPARE(d.GetRangeList("频率"), QStringList{"Auto"});
    QCOMPARE(d.GetWireList("热敏电阻"), (QStringList{"二线制", "四线制"}));
    // The seven flags follow the Channel fields A_C0, B_C1, C_C2, D_C3, R0_C4, A4_C5, B4_C6, in
    // that order. ITS90 uses all of them except D_C3.
    QCOMPARE(d.GetCoefficientFlags("ITS90"), (QList<bool>{true, true, true, false, true, true, true}));
    QCOMPARE(d.GetCoefficientFlags("Cu50-428"), (QList<bool>{false, false, false, false, true, false, false}));
    // R(T) uses only A to D, the four coefficients the thermistor row in the other test sets.
    QCOMPARE(d.GetCoefficientFlags("R(T)"), (QList<bool>{true, true, true, true, false, false, false}));
    QCOMPARE(d.GetCoefficientFlags("K"), (QList<bool>{false, false, false, false, false, false, false}));
}

void tst_Hm7732bChecksAndLogs::frames()
{
    using namespace Hm7732bProtocol;
    QCOMPARE(setScanBody(3661), QString("10101900020401010100"));
    QCOMPARE(setScanBody(90), QString("10101900020400011e00"));
    QCOMPARE(clockBody(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))), QString("1010100003061a03050e0709"));
    QCOMPARE(maskBody(*maskBit("101") | *maskBit("126")), QString("1010170004080000000002000001"));
    // Channels outside 101 to 126 have no mask bit.
    QVERIFY(!maskBit("127"));
    QVERIFY(!maskBit("100"));
    QCOMPARE(channelWordBody(126, 0x1041), QString("0610391041"));
}

void tst_Hm7732bChecksAndLogs::logHeader_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("channels");
    QTest::addColumn<bool>("ok");
    // Column CHnn must be channel 100+nn in list order. With 101 and 103, CH02 stands for 102, so
    // the header is refused.
    QTest::newRow("101 and 102") << "Time,CH01,CH02,CS" << QStringList{"101", "102"} << true;
    QTest::newRow("101 and 103") << "Time,CH01,CH02,CS" << QStringList{"101", "103"} << false;
    // The first column must be titled Time.
    QTest::newRow("first title") << "Date,CH01,CH02,CS" << QStringList{"101"} << false;
}

void tst_Hm7732bChecksAndLogs::logHeader()
{
    QFETCH(QString, header);
    QFETCH(QStringList, channels);
    QFETCH(bool, ok);
    QList<Collection::Channel> list;
    for (const QString& n : channels)
        list << channel(n, "直流电压", "Auto", TWO, "V");
    Collection7732B driver;
    QCOMPARE(driver.OpenCSV(writeFile(m_dir, "h.csv", header.toUtf8() + "\n"), list), ok);
}

void tst_Hm7732bChecksAndLogs::logRows()
{
    const QDateTime start(QDate(2024, 3, 5), QTime(10, 0, 0));
    const QString path = writeFile(m_dir, "rows.csv", Sim7732B::makeLog(start, 6, {101, 102}).join('\n') + '\n');
    Collection7732B driver;
    QVERIFY(driver.OpenCSV(path, {channel("102", "直流电压", "Auto", TWO, "mV"), channel("101", "直流电压", "Auto", TWO, "V")}));
    DebugCapture log;
    QStringList values;
    // Rows before the first asked time are skipped; values in header order,
    // scaled by the column's unit (mV: times 1000).
    QVERIFY(driver.GetCSVData(start.addSecs(3), values));
    QCOMPARE(values, (QStringList{"0.0013", "2.3"}));
    QVERIFY(driver.GetCSVData(start.addSecs(4), values));
    QCOMPARE(values, (QStringList{"0.0014", "2.4"}));
    QVERIFY(driver.CloseCSV());

    // A first row more than 2 s after the first asked time fails the call.
    QVERIFY(driver.OpenCSV(path, {channel("101", "直流电压", "Auto", TWO, "V")}));
    // The file's first row lies 3 s after the asked time, which is more than the 2 s allowed, so
    // the call fails and logs a "time:" message.
    QVERIFY(!driver.GetCSVData(start.addSecs(-3), values));
    QVERIFY(log.contains(QStringLiteral("time:")));
}

void tst_Hm7732bChecksAndLogs::logRowsSkipStepsTheCallerJumpedOver()
{
    // One row a second, the caller steps by 5 s: each call must land on the
    // row of its own time, not on the row after the last one handed out.
    const QDateTime start(QDate(2024, 3, 5), QTime(10, 0, 0));
    const QString path = writeFile(m_dir, "steps.csv", Sim7732B::makeLog(start, 16, {101}).join('\n') + '\n');
    Collection7732B driver;
    QVERIFY(driver.OpenCSV(path, {channel("101", "直流电压", "Auto", TWO, "V")}));
    for (int t = 0; t <= 15; t += 5) {
        QStringList values;
        QVERIFY(driver.GetCSVData(start.addSecs(t), values));
        QCOMPARE(values.size(), 1);
        // This inverts the logged value 0.001 + 0.0001 × row. For example, 0.002 gives (0.002 −
        // 0.001) / 0.0001 = 10.
        const int row = qRound((values.first().toDouble() - 0.001) / 0.0001);
        QCOMPARE(row, t);
    }
}

void tst_Hm7732bChecksAndLogs::logRowsAroundGaps_data()
{
    // Seconds of the logged rows, seconds asked for, and the row each call
    // must hand out (-1: none).
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QList<int>>("asked");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<bool>("crlf");
    // Asked times that fall in the gap get nothing, and the following rows are still found.
    QTest::newRow("a missing row costs one sample, not the rest")
        << QList<int>{0, 5, 15, 20} << QList<int>{0, 5, 10, 15, 20} << QList<int>{0, 5, -1, 15, 20} << false;
    QTest::newRow("the same with CR LF line ends")
        << QList<int>{0, 5, 15, 20} << QList<int>{0, 5, 10, 15, 20} << QList<int>{0, 5, -1, 15, 20} << true;
    // With rows every 10 s, each asked time between them gets nothing rather than a neighbouring
    // row.
    QTest::newRow("instrument logged slower than asked")
        << QList<int>{0, 10, 20} << QList<int>{0, 5, 10, 15, 20} << QList<int>{0, -1, 10, -1, 20} << false;
    // Asked at 10 s, the row at 5 s is 5 s early and is not handed out.
    QTest::newRow("a row far before the expected time is not handed out for it")
        << QList<int>{0, 5, 20} << QList<int>{0, 10, 20} << QList<int>{0, -1, 20} << false;
    // Asked at 5 s, the row at 4 s is only 1 s early and the next row is at 10 s, so row 4 is
    // taken.
    QTest::newRow("a row slightly early is taken when nothing nearer follows")
        << QList<int>{0, 4, 10} << QList<int>{0, 5, 10} << QList<int>{0, 4, 10} << false;
    // Asked at 0, nothing is found. Each later call then hands out the next row, one second after
    // the asked time.
    QTest::newRow("a log that starts 2 s after the first asked time is picked up")
        << QList<int>{2, 3, 4, 5} << QList<int>{0, 1, 2, 3} << QList<int>{-1, 2, 3, 4} << false;
    QTest::newRow("first asked time: the row at it, not the one a second before")
        << QList<int>{0, 1, 2, 3, 4} << QList<int>{3, 4} << QList<int>{3, 4} << false;
}

void tst_Hm7732bChecksAndLogs::logRowsAroundGaps()
{
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, asked);
    QFETCH(QList<int>, expected);
    QFETCH(bool, crlf);
    const QDateTime start(QDate(2024, 3, 5), QTime(10, 0, 0));
    // The CR LF row checks that line ends do not disturb either the check or the row times.
    const QByteArray eol = crlf ? "\r\n" : "\n";
    QByteArray file = "Time,CH01,CS" + eol;
    for (int r : rows) {
        // Each row's value is 100 plus its second, so the value read back names the row it came
        // from.
        const QString body = start.addSecs(r).toString("yyyy-MM-dd hh:mm:ss") + "," + QString::number(100 + r) + ",";
        // The check is appended in upper case, which SignJudge requires, as logLineChecks shows.
        file += LogLine::withCheck(body.toUtf8(), LogLine::Case::Upper) + eol;
    }
    Collection7732B driver;
    QVERIFY(driver.OpenCSV(writeFile(m_dir, "gaps.csv", file), {channel("101", "直流电压", "Auto", TWO, "V")}));
    for (int i = 0; i < asked.size(); ++i) {
        QStringList values;
        const bool found = driver.GetCSVData(start.addSecs(asked[i]), values);
        // A found row is given as its second, and a miss as -1, for comparison with the expected
        // list.
        QCOMPARE(found ? values.value(0).toInt() - 100 : -1, expected[i]);
    }
}

void tst_Hm7732bChecksAndLogs::logLineChecks()
{
    Collection7732B driver;
    // 0C: the XOR of every byte before it, worked out by hand.
    QVERIFY(driver.SignJudge("2024-03-05 10:00:00,0.001,0C\n"));
    // The same check in lower case is refused.
    QVERIFY(!driver.SignJudge("2024-03-05 10:00:00,0.001,0c\n"));
    QVERIFY(!driver.SignJudge("2024-03-05 10:00:00,108,1a\n"));
    QVERIFY(driver.SignJudge("2024-03-05 10:00:00,108,1A\n"));
    // A line must end with a newline, and a bare newline is refused as well.
    QVERIFY(!driver.SignJudge("2024-03-05 10:00:00,0.001,0C"));
    QVERIFY(!driver.SignJudge("\n"));

    // An empty line inside the file ends the reading there.
    const QDateTime start(QDate(2024, 3, 5), QTime(10, 0, 0));
    QList<QByteArray> lines = Sim7732B::makeLog(start, 3, {101});
    // makeLog's first line is the header, so index 2 puts the empty line between the row at 0 s
    // and the row at 1 s.
    lines.insert(2, QByteArray());
    Collection7732B reader;
    QVERIFY(reader.OpenCSV(writeFile(m_dir, "gap.csv", lines.join('\n') + '\n'), {channel("101", "直流电压", "Auto", TWO, "V")}));
    DebugCapture log;
    QStringList values;
    QVERIFY(reader.GetCSVData(start, values));
    // The second call reaches the empty line and fails there, logging a "SignJudge:" message, even
    // though valid rows follow it.
    QVERIFY(!reader.GetCSVData(start.addSecs(1), values));
    QVERIFY(log.contains(QStringLiteral("SignJudge:")));
}

QTEST_GUILESS_MAIN(tst_Hm7732bChecksAndLogs)
#include "tst_Hm7732bChecksAndLogs.moc"
