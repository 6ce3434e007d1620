// What the 7731B-VS and 7731B-HT decide without an instrument: capability
// lists, the channel check, scan conversion and their log files.
#include "hm7731scpi/Collection7731B_HT.h"
#include "hm7731scpi/Collection7731B_VS.h"
#include "hm7731scpi/ScpiProtocol.h"
#include "logfile/LogLine.h"
#include "support/Channels.h"
#include "support/DebugCapture.h"
#include "support/TempFile.h"

#include <QTest>

namespace {
// Channel type, wiring and unit strings as the drivers compare them; the error texts in the rows
// below are matched character for character too.
const QString TC = QStringLiteral("热电偶");
const QString PRESSURE = QStringLiteral("压力");
const QString PT = QStringLiteral("铂电阻");
const QString RH = QStringLiteral("湿度");
const QString TWO = QStringLiteral("二线制");
const QString FOUR = QStringLiteral("四线制");
const QString C = QStringLiteral("℃");

// Inclusive run of channel names as decimal text; numbers(1, 5) gives "1" to "5", and from greater
// than to gives an empty list.
QStringList numbers(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out;
}

// One VS log row: "1,2024-03-05 12:00:00.400,1.0,2.0," with LogLine::withCheck adding the check
// digits in lower case after the trailing comma. The "\n" is added last because SignJudge refuses
// a line without its end (see "no line end").
QByteArray vsRow(int record, const QString& time, const QString& values)
{
    return LogLine::withCheck(QStringLiteral("%1,%2,%3,").arg(record).arg(time, values).toUtf8(),
                              LogLine::Case::Lower) + "\n";
}
} // namespace

class tst_ScpiChecksAndLogs : public QObject
{
    Q_OBJECT
private slots:
    void checkChannel_data();
    void checkChannel();
    void channelLists_data();
    void channelLists();
    void scanConversion_data();
    void scanConversion();
    void vsHeaderMapping_data();
    void vsHeaderMapping();
    void vsRowSearch();
    void vsLineCheck_data();
    void vsLineCheck();
    void rowStampsReadAsQtReadsThem_data();
    void rowStampsReadAsQtReadsThem();
    void htLogEndsAtSummaryRow();
    void htRowAfterTheAskedTimeIsKept();

private:
    // Shared by every slot; writeFile puts each test's CSV here, and vsHeaderMapping rewrites the
    // same "vs.csv" for each row.
    QTemporaryDir m_dir;
};

void tst_ScpiChecksAndLogs::checkChannel_data()
{
    QTest::addColumn<bool>("vs");
    QTest::addColumn<QList<Collection::Channel>>("channels");
    QTest::addColumn<QString>("error"); // empty: accepted

    // An empty error column means the list is accepted; any other value is the exact message
    // CheckChannel must leave in its out argument.
    QTest::newRow("VS empty") << true << QList<Collection::Channel>{} << "通道未设置！";
    QTest::newRow("VS pressure channel") << true
        << QList<Collection::Channel>{channel("69", PRESSURE, "Auto", TWO, "KPa")} << "";
    // On the VS, channel 69 passes only as pressure; the same number as a thermocouple is a type
    // error.
    QTest::newRow("VS 69 as thermocouple") << true
        << QList<Collection::Channel>{channel("69", TC, "K", TWO, C)} << "通道69类型错误！";
    QTest::newRow("VS unknown letter") << true
        << QList<Collection::Channel>{channel("5", TC, "Q", TWO, C)} << "通道5功能错误！";
    QTest::newRow("VS four-wire") << true
        << QList<Collection::Channel>{channel("5", TC, "K", FOUR, C)} << "通道5接线线制错误！";
    QTest::newRow("VS pressure unit on thermocouple") << true
        << QList<Collection::Channel>{channel("5", TC, "K", TWO, "Pa")} << "通道5单位错误！";
    // Two distinct units pass; a third distinct unit fails with a message about the whole list,
    // not one naming a channel.
    QTest::newRow("VS two units") << true
        << QList<Collection::Channel>{channel("1", TC, "K", TWO, C), channel("2", TC, "K", TWO, "mV")} << "";
    QTest::newRow("VS three units") << true
        << QList<Collection::Channel>{channel("1", TC, "K", TWO, C), channel("2", TC, "K", TWO, "mV"),
                                      channel("3", TC, "K", TWO, "V")} << "单位不许超过2个！";
    QTest::newRow("HT temperature and humidity") << false
        << QList<Collection::Channel>{channel("15", PT, "Auto", FOUR, C), channel("16", RH, "Auto", FOUR, "%RH")} << "";
    // On the HT, 16 passes as humidity (row above) and fails as platinum, the mirror of the VS
    // rule for 69.
    QTest::newRow("HT 16 as platinum") << false
        << QList<Collection::Channel>{channel("16", PT, "Auto", FOUR, C)} << "通道16类型错误！";
    QTest::newRow("HT range other than Auto") << false
        << QList<Collection::Channel>{channel("1", PT, "PT385", FOUR, C)} << "通道1功能错误！";
    QTest::newRow("HT two-wire") << false
        << QList<Collection::Channel>{channel("1", PT, "Auto", TWO, C)} << "通道1接线线制错误！";
}

void tst_ScpiChecksAndLogs::checkChannel()
{
    QFETCH(bool, vs);
    QFETCH(QList<Collection::Channel>, channels);
    QFETCH(QString, error);
    Collection7731B_VS vsDriver;
    Collection7731B_HT htDriver;
    // The cast gives both branches of the conditional one type, so the same calls reach whichever
    // model the row names.
    Collection& driver = vs ? static_cast<Collection&>(vsDriver) : htDriver;
    QString got;
    // The return value must agree with whether a message is expected, so an accepted list must
    // also leave the message empty.
    QCOMPARE(driver.CheckChannel(channels, got), error.isEmpty());
    QCOMPARE(got, error);
}

void tst_ScpiChecksAndLogs::channelLists_data()
{
    QTest::addColumn<bool>("vs");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("expected");
    // A count inside the model's range lists 1 to count; 0 or anything above the top gives the
    // full list, 69 channels on the VS and 19 on the HT.
    QTest::newRow("VS 5") << true << 5 << numbers(1, 5);
    QTest::newRow("VS 68") << true << 68 << numbers(1, 68);
    QTest::newRow("VS 0") << true << 0 << numbers(1, 69);
    QTest::newRow("VS 100") << true << 100 << numbers(1, 69);
    QTest::newRow("HT 7") << false << 7 << numbers(1, 7);
    QTest::newRow("HT 19") << false << 19 << numbers(1, 19);
    QTest::newRow("HT 0") << false << 0 << numbers(1, 19);
    QTest::newRow("HT 20") << false << 20 << numbers(1, 19);
}

void tst_ScpiChecksAndLogs::channelLists()
{
    QFETCH(bool, vs);
    QFETCH(int, count);
    QFETCH(QStringList, expected);
    Collection7731B_VS vsDriver;
    Collection7731B_HT htDriver;
    Collection& driver = vs ? static_cast<Collection&>(vsDriver) : htDriver;
    // The second argument is passed empty for every row.
    QCOMPARE(driver.GetChannelList(count, QString()), expected);
}

void tst_ScpiChecksAndLogs::scanConversion_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("values");
    // The units pick the conversion per field: Pa turns 1.2 into 1200, V turns 1500 into 1.5, ℃
    // passes 23.4 through, each printed with six decimals.
    QTest::newRow("kPa to Pa, mV to V") << "1.2,1500,23.4" << QStringList{"Pa", "V", C} << true
                                        << QStringList{"1200.000000", "1.500000", "23.400000"};
    // Blanks, a trailing unit and a leading label around a number are dropped before it is read.
    QTest::newRow("units and blanks around numbers") << " 55.69 C,t: 1.5 mV" << QStringList{C, "mV"} << true
                                                      << QStringList{"55.690000", "1.500000"};
    QTest::newRow("one value too many") << "1,2,3" << QStringList{C, C} << false << QStringList{};
    QTest::newRow("one value too few") << "1" << QStringList{C, C} << false << QStringList{};
    // An open probe or overload loses its own channel only.
    QTest::newRow("open probe OL") << "OL,2" << QStringList{C, C} << true << QStringList{"OL", "2.000000"};
    QTest::newRow("signed OL with blanks") << "1, +OL " << QStringList{C, C} << true << QStringList{"1.000000", "OL"};
    // 9.9E37 becomes "OL" like a literal OL, while the 2 beside it under V becomes 0.002.
    QTest::newRow("SCPI overflow 9.9E37") << "9.90000E+37,2" << QStringList{C, "V"} << true
                                           << QStringList{"OL", "0.002000"};
    // From here on, one unreadable field fails the whole scan and leaves no values at all.
    QTest::newRow("a text that is no reading") << "ERR,2" << QStringList{C, C} << false << QStringList{};
    QTest::newRow("an error with a number in it") << "ERR -113,2" << QStringList{C, C} << false << QStringList{};
    QTest::newRow("a value run into another's tail") << "21.5x22,2" << QStringList{C, C} << false << QStringList{};
    QTest::newRow("a field empty") << "1,,2" << QStringList{C, C, C} << false << QStringList{};
}

void tst_ScpiChecksAndLogs::scanConversion()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, units);
    QFETCH(bool, ok);
    QFETCH(QStringList, values);
    // Seeded with "stale" so each row proves scanValues replaces the list, empty on failure rather
    // than left as it was.
    QStringList got = {"stale"};
    QCOMPARE(ScpiProtocol::scanValues(reply, units, got), ok);
    QCOMPARE(got, values);
}

void tst_ScpiChecksAndLogs::vsHeaderMapping_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QStringList>("channels");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<bool>>("flags");
    // Flags hold one entry per column, true where the column is a requested channel; for channels
    // 1 and 3 that is columns 2 and 4 of Record,Time,CH1,CH2,CH3.
    const QByteArray h = "Record,Time,CH1(C),CH2(C),CH3(C)\n";
    QTest::newRow("channels 1 and 3") << h << QStringList{"1", "3"} << true
                                      << QList<bool>{false, false, true, false, true};
    // Channel 4 is absent, so the mapping fails, yet channel 1 is still flagged: flags are filled
    // as columns are read.
    QTest::newRow("channel 4 missing") << h << QStringList{"1", "4"} << false
                                       << QList<bool>{false, false, true, false, false};
    // "CH3" has no unit, so the mapping stops there and the flags end after four columns.
    QTest::newRow("short title after the channels") << QByteArray("Record,Time,CH1(C),CH2(C),CH3\n")
                                                    << QStringList{"1"} << false << QList<bool>{false, false, true, false};
    // A wrong first title or fewer than five columns fails before any column is flagged.
    QTest::newRow("wrong first title") << QByteArray("Index,Time,CH1(C),CH2(C),CH3(C)\n") << QStringList{"1"}
                                       << false << QList<bool>{};
    QTest::newRow("four columns") << QByteArray("Record,Time,CH1(C),CH2(C)\n") << QStringList{"1"} << false
                                  << QList<bool>{};
}

void tst_ScpiChecksAndLogs::vsHeaderMapping()
{
    QFETCH(QByteArray, header);
    QFETCH(QStringList, channels);
    QFETCH(bool, ok);
    QFETCH(QList<bool>, flags);
    QList<bool> got;
    // Trimming drops the "\n" so the last title is not read as "CH3(C)\n".
    QString h = QString::fromUtf8(header).trimmed();
    QCOMPARE(ScpiProtocol::mapHeaderVs(h.split(','), channels, got), ok);
    QCOMPARE(got, flags);

    // Through the driver, from a file.
    Collection7731B_VS driver;
    QList<Collection::Channel> list;
    for (const QString& n : channels)
        list << channel(n, TC, "K", TWO, C);
    // The same header written as a file must open or fail through OpenCSV exactly as the mapping
    // did.
    QCOMPARE(driver.OpenCSV(writeFile(m_dir, "vs.csv", header), list), ok);
}

void tst_ScpiChecksAndLogs::vsRowSearch()
{
    // Rows at 12:00:00.400, 12:00:01.400 and 12:00:10.400; only channel 2 is asked for, so each
    // hit returns its second value.
    QByteArray file = "Record,Time,CH1(C),CH2(C),Check(X)\n";
    file += vsRow(1, "2024-03-05 12:00:00.400", "1.0,2.0");
    file += vsRow(2, "2024-03-05 12:00:01.400", "1.1,2.1");
    file += vsRow(3, "2024-03-05 12:00:10.400", "1.2,2.2");
    Collection7731B_VS driver;
    QVERIFY(driver.OpenCSV(writeFile(m_dir, "rows.csv", file), {channel("2", TC, "K", TWO, C)}));
    const QDateTime base(QDate(2024, 3, 5), QTime(12, 0, 0));

    DebugCapture log;
    QStringList values;
    // 12:00:00.400 against 12:00:01.400: 1000 ms is not a match; the next row is.
    QVERIFY(driver.GetCSVData(base.addMSecs(1400), values));
    QCOMPARE(values, QStringList{"2.1"});
    // A row 3 s or more after the asked time is not thrown away ...
    QVERIFY(!driver.GetCSVData(base.addSecs(5), values));
    // This colon form is logged when a later row is left for a later call.
    QVERIFY(log.contains(QStringLiteral("未查到指定时间:")));
    // ... nor is one between 1 s and 3 s after the asked time (1500 ms here) ...
    QVERIFY(!driver.GetCSVData(base.addMSecs(8900), values));
    // ... a later call still finds it (900 ms before it here).
    QVERIFY(driver.GetCSVData(base.addMSecs(9500), values));
    QCOMPARE(values, QStringList{"2.2"});
    // Row 3 was taken by the previous call, so 12:00:11 finds nothing left and the other message,
    // ending in "！", is logged.
    QVERIFY(!driver.GetCSVData(base.addSecs(11), values));
    QVERIFY(log.contains(QStringLiteral("未查到指定时间！")));
    QVERIFY(driver.CloseCSV());
}

void tst_ScpiChecksAndLogs::vsLineCheck_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("ok");
    // Check digits worked out by hand: XOR of every byte before them.
    QTest::newRow("lowercase digits") << QByteArray("1,2024-03-05 12:00:00.400,1.0,09\n") << true;
    QTest::newRow("no line end") << QByteArray("1,2024-03-05 12:00:00.400,1.0,09") << false;
    // A lone line end has no check to test and is refused.
    QTest::newRow("empty line") << QByteArray("\n") << false;
    QTest::newRow("lowercase letter") << QByteArray("1,2024-03-05 12:00:00.400,1.0,8,1d\n") << true;
    // The same line as above with only the letter's case changed is refused: SignJudge accepts
    // lower case only.
    QTest::newRow("uppercase letter") << QByteArray("1,2024-03-05 12:00:00.400,1.0,8,1D\n") << false;
}

void tst_ScpiChecksAndLogs::vsLineCheck()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, ok);
    Collection7731B_VS driver;
    // SignJudge gets the raw bytes, line end included.
    QCOMPARE(driver.SignJudge(line), ok);
}

void tst_ScpiChecksAndLogs::rowStampsReadAsQtReadsThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withMs");
    QTest::addColumn<QDateTime>("expected"); // invalid: not a time stamp
    const QDateTime t(QDate(2024, 3, 5), QTime(12, 0, 1, 400));
    QTest::newRow("with ms") << "2024-03-05 12:00:01.400" << true << t;
    // Without milliseconds the stamp is 12:00:01 exactly, 400 ms before t.
    QTest::newRow("without ms") << "2024-03-05 12:00:01" << false << t.addMSecs(-400);
    // withMs must match the text: milliseconds missing or present where none belong both give no
    // stamp.
    QTest::newRow("ms missing") << "2024-03-05 12:00:01" << true << QDateTime();
    QTest::newRow("ms where none belong") << "2024-03-05 12:00:01.400" << false << QDateTime();
    // Impossible dates, hour 24, a summary label, empty text, slashes and a leading blank are all
    // refused.
    QTest::newRow("30 February") << "2024-02-30 12:00:01.400" << true << QDateTime();
    QTest::newRow("hour 24") << "2024-03-05 24:00:00" << false << QDateTime();
    QTest::newRow("summary row") << "Max" << false << QDateTime();
    QTest::newRow("empty") << "" << true << QDateTime();
    QTest::newRow("slashes") << "2024/03/05 12:00:01.400" << true << QDateTime();
    QTest::newRow("blank around") << " 2024-03-05 12:00:01" << false << QDateTime();
}

void tst_ScpiChecksAndLogs::rowStampsReadAsQtReadsThem()
{
    QFETCH(QString, text);
    QFETCH(bool, withMs);
    QFETCH(QDateTime, expected);
    const QDateTime got = LogLine::stamp(text, withMs);
    QCOMPARE(got.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(got, expected);
    // The general parser gives the same answer.
    const QDateTime qt = QDateTime::fromString(text, withMs ? "yyyy-MM-dd hh:mm:ss.zzz" : "yyyy-MM-dd hh:mm:ss");
    QCOMPARE(got.isValid(), qt.isValid());
    if (qt.isValid())
        QCOMPARE(got, qt);
}

void tst_ScpiChecksAndLogs::htLogEndsAtSummaryRow()
{
    // The "Max" row has no time and ends the data.
    const QByteArray file = "Record,Time,CH1(℃),CH16(%RH),Status\n"
                            "1,2024-03-05 12:00:00,21.0,45.0,0\n"
                            "Max,,21.0,45.0,0\n";
    Collection7731B_HT driver;
    // Channels are asked in the order 16 then 1, yet values come back in column order.
    QVERIFY(driver.OpenCSV(writeFile(m_dir, "ht.csv", file),
                           {channel("16", RH, "Auto", FOUR, "%RH"), channel("1", PT, "Auto", FOUR, C)}));
    DebugCapture log;
    QStringList values;
    QVERIFY(driver.GetCSVData(QDateTime(QDate(2024, 3, 5), QTime(12, 0, 0)), values));
    QCOMPARE(values, (QStringList{"21.0", "45.0"})); // header order, not channel order
    // The next time reaches the Max row, so the call fails and logs that label.
    QVERIFY(!driver.GetCSVData(QDateTime(QDate(2024, 3, 5), QTime(12, 0, 1)), values));
    QVERIFY(log.contains(QStringLiteral("数据提前结束：Max")));
}

void tst_ScpiChecksAndLogs::htRowAfterTheAskedTimeIsKept()
{
    // Rows two seconds apart; only CH1 is asked for, so the CH2 column is never returned.
    const QByteArray file = "Record,Time,CH1(℃),CH2(℃),Status\n"
                            "1,2024-03-05 12:00:00,21.0,22.0,0\n"
                            "2,2024-03-05 12:00:02,21.2,22.2,0\n";
    Collection7731B_HT driver;
    QVERIFY(driver.OpenCSV(writeFile(m_dir, "htgap.csv", file), {channel("1", PT, "Auto", FOUR, C)}));
    const QDateTime base(QDate(2024, 3, 5), QTime(12, 0, 0));
    QStringList values;
    QVERIFY(driver.GetCSVData(base, values));
    QCOMPARE(values, QStringList{"21.0"});
    // The row 1 s after the asked time belongs to the next call.
    QVERIFY(!driver.GetCSVData(base.addSecs(1), values));
    // 12:00:02 matches row 2 exactly, showing the failed call at 12:00:01 did not use it up.
    QVERIFY(driver.GetCSVData(base.addSecs(2), values));
    QCOMPARE(values, QStringList{"21.2"});
}

QTEST_GUILESS_MAIN(tst_ScpiChecksAndLogs)
#include "tst_ScpiChecksAndLogs.moc"
