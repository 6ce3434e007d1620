// 7731B-TC driver against its simulator over TCP and a pty, and its pure
// protocol pieces (frames, channel check, log files).
#include "UnstarvedWaits.h"
#include "common/Clock.h"
#include "core/SimServer.h"
#include "hm7731b/Collection7731B_TC.h"
#include "hm7731b/Hm7731bProtocol.h"
#include "hm7731b/Sim7731B.h"
#include "logfile/LogLine.h"
#include "support/Channels.h"
#include "support/DebugCapture.h"
#include "support/SimLink.h"
#include "support/TempFile.h"

#include <QTest>

namespace {
// Fixed names that channel() and the driver compare against; TWO and FOUR are the wiring modes the
// capacity checks tell apart.
const QString TC = QStringLiteral("热电偶");
const QString TWO = QStringLiteral("二线制");
const QString FOUR = QStringLiteral("四线制");
const QString C = QStringLiteral("℃");
// Only SetTime uses it: each field becomes one hex byte and the year is sent as two digits, so
// hour 14 goes out as 0e.
const QDateTime kClock(QDate(2024, 3, 5), QTime(14, 7, 9));

// Channel numbers 101 to 116, the full list passed to Sim7731B::makeLog.
QList<int> all16()
{
    QList<int> n;
    for (int i = 101; i <= 116; ++i)
        n << i;
    return n;
}
} // namespace

// Every test runs once per link row from addLinkRows, with the fake clock installed in init; open
// connects the driver to a fresh simulator over the current row's link.
class tst_Collection7731B : public QObject
{
    Q_OBJECT
private slots:
    // Global rows: QFETCH_GLOBAL(QString, link) in any test picks the current row's link.
    void initTestCase_data() { addLinkRows(); }
    void init() { Clock::setInstance(&m_clock); }
    void cleanup() { Clock::setInstance(nullptr); }

    void openLearnsAddressIdentifiesAndSetsClock();
    void nothingIsSentWithoutAddress();
    void openAndCloseFollowTheTransport();
    void setChannelWritesFactorsSpeedAndType_data();
    void setChannelWritesFactorsSpeedAndType();
    void scanReadsTheBlockOfTheFirstUnit_data();
    void scanReadsTheBlockOfTheFirstUnit();
    void channelNumbersOutsideCapacityFail_data();
    void channelNumbersOutsideCapacityFail();
    void failures_data();
    void failures();

    // No link needed; they run once per link row, which costs nothing.
    void checkChannel_data();
    void checkChannel();
    void headerMapping_data();
    void headerMapping();
    void rowSearch_data();
    void rowSearch();
    void rowSearchOverARun_data();
    void rowSearchOverARun();

private:
    SimLink open(SimServer& sim, Collection& driver);
    FastClock m_clock{10};
    QTemporaryDir m_dir;
};

// Returns a default SimLink, whose mode is empty, when Open fails, so callers assert on the mode;
// the AwaitRealEvent guard lives only for the duration of Open.
SimLink tst_Collection7731B::open(SimServer& sim, Collection& driver)
{
    QFETCH_GLOBAL(QString, link);
    const SimLink l = openSimLink(sim, link, m_dir);
    AwaitRealEvent opening(m_clock);
    if (!driver.Open(l.mode, l.address, l.parameter))
        return {};
    return l;
}

void tst_Collection7731B::openLearnsAddressIdentifiesAndSetsClock()
{
    SimServer sim(new Sim7731B(0x05));
    Collection7731B_TC driver;
    QVERIFY(!open(sim, driver).mode.isEmpty());
    // The handshake goes to address 01; the reply teaches the driver 05, and every later request
    // must start with 05.
    QCOMPARE(sim.requests().first(), QString("010300010001cad5"));

    QString id;
    QVERIFY(driver.GetIDN(id));
    QCOMPARE(id, QString("7731B00042"));
    QVERIFY(driver.SetTime(kClock));
    // Six bytes: two-digit year, month, day, hour, minute, second, so 14:07:09 ends in 0e0709.
    QCOMPARE(sim.as<Sim7731B>()->clockHex(), QString("1803050e0709"));
    for (const QString& r : sim.requests().mid(1))
        QVERIFY2(r.startsWith("05"), qPrintable(r));
}

void tst_Collection7731B::nothingIsSentWithoutAddress()
{
    SimServer sim(new Sim7731B);
    SimFaults f;
    f.silent = true; // the handshake gets no reply: no address is learnt
    sim.setFaults(f);
    Collection7731B_TC driver;
    QFETCH_GLOBAL(QString, link);
    const SimLink l = openSimLink(sim, link, m_dir);
    QVERIFY(!driver.Open(l.mode, l.address, l.parameter));
    QTRY_VERIFY(!driver.IsOpen());

    sim.setFaults(SimFaults());
    // Reopen by hand so the transport is open while the address is unknown.
    emit driver.Open_signals(l.mode, l.address, l.value());
    QTRY_VERIFY(driver.IsOpen());
    sim.clearRequests();
    QString id;
    QVERIFY(!driver.GetIDN(id));
    QVERIFY(!driver.SetTime(kClock));
    QVERIFY(!driver.SetChannel("慢速", {channel("101", TC, "K", TWO, C)}));
    QStringList values;
    QVERIFY(!driver.ReadScan(values));
    // Anything sent above, even a frame without its address that the
    // instrument would ignore, reaches the simulator before this marker.
    const QString marker = "010300010001cad5";
    QVERIFY(driver.WriteData(marker));
    QTRY_VERIFY(!sim.requests().isEmpty());
    QCOMPARE(sim.requests(), QStringList{marker});
}

void tst_Collection7731B::openAndCloseFollowTheTransport()
{
    SimServer sim(new Sim7731B);
    Collection7731B_TC driver;
    // Closing a driver that never opened returns false.
    QVERIFY(!driver.Close());
    const SimLink l = open(sim, driver);
    QVERIFY(!l.mode.isEmpty());
    sim.clearRequests();
    QVERIFY(!driver.Open(l.mode, l.address, l.parameter)); // already open: refused, nothing sent
    QVERIFY(driver.IsOpen());
    QVERIFY(sim.requests().isEmpty());
    QVERIFY(awaitingRealEvent([&] { return driver.Close(); }));
    // After Close the transport is gone, and a fresh Open on the same link succeeds again.
    QTRY_VERIFY(!driver.IsOpen());
    QVERIFY(driver.Open(l.mode, l.address, l.parameter));
}

void tst_Collection7731B::setChannelWritesFactorsSpeedAndType_data()
{
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QList<Collection::Channel>>("channels");
    QTest::addColumn<QStringList>("bodies"); // requests after the address, before the CRC

    // Channel 101 gets a factor write and 103, with NoScaling, gets none; then one speed write to
    // register 000e and one type write to register 000d follow, in that order.
    QTest::newRow("scaled and unscaled channel, slow, K")
        << "慢速"
        << QList<Collection::Channel>{channel("101", TC, "K", TWO, C), channel("103", TC, "K", TWO, C, Collection::NoScaling)}
        << QStringList{"1000100004080000803f00000000", "06000e0001", "06000d0008"};
    QTest::newRow("speed and type outside the tables write 0000")
        << "默认"
        << QList<Collection::Channel>{channel("116", TC, "Q", TWO, C, 2.0f, -1.0f)}
        << QStringList{"10002e000408" "00000040" "000080bf",
                       "06000e0000", "06000d0000"};
    // With NoScaling, only the speed and type writes are sent.
    QTest::newRow("fast, Pt_Pd") << "快速"
                                 << QList<Collection::Channel>{channel("102", TC, "Pt_Pd", TWO, "mV", Collection::NoScaling)}
                                 << QStringList{"06000e0003", "06000d0014"};
}

void tst_Collection7731B::setChannelWritesFactorsSpeedAndType()
{
    QFETCH(QString, speed);
    QFETCH(QList<Collection::Channel>, channels);
    QFETCH(QStringList, bodies);
    SimServer sim(new Sim7731B);
    Collection7731B_TC driver;
    QVERIFY(!open(sim, driver).mode.isEmpty());
    sim.clearRequests();
    QVERIFY(driver.SetChannel(speed, channels));
    QStringList got;
    for (const QString& r : sim.requests())
        got << r.mid(2, r.size() - 6);
    QCOMPARE(got, bodies);
}

void tst_Collection7731B::scanReadsTheBlockOfTheFirstUnit_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("request"); // CRC high byte first
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("overload");
    // The block start follows the channels' unit, 0100 for ℃ and 0200 for mV, and one request
    // covers both channels.
    QTest::newRow("℃ reads 0x0100") << C << "010301000020ee45" << QStringList{"30.500000", "-12.250000"} << false;
    QTest::newRow("mV reads 0x0200") << "mV" << "010302000020aa45" << QStringList{"1.500000", "0.125000"} << false;
    // An overloaded input reads +inf: the open-probe mark of its channel.
    QTest::newRow("overloaded inputs") << C << "010301000020ee45" << QStringList{"OL", "OL"} << true;
}

void tst_Collection7731B::scanReadsTheBlockOfTheFirstUnit()
{
    QFETCH(QString, unit);
    QFETCH(QString, request);
    QFETCH(QStringList, values);
    QFETCH(bool, overload);
    SimServer sim(new Sim7731B);
    // Indexes 0 and 2 feed channels 101 and 103; the first value is reported under ℃, the second
    // under mV, both printed with six decimals.
    sim.as<Sim7731B>()->setReading(0, 30.5f, 1.5f);
    sim.as<Sim7731B>()->setReading(2, -12.25f, 0.125f);
    Collection7731B_TC driver;
    QVERIFY(!open(sim, driver).mode.isEmpty());
    QVERIFY(driver.SetChannel("慢速", {channel("101", TC, "K", TWO, unit), channel("103", TC, "K", TWO, unit)}));
    SimFaults f;
    f.overload = overload;
    sim.setFaults(f);
    sim.clearRequests();
    QStringList got;
    QVERIFY(driver.Trigger());      // sends nothing on this model
    QVERIFY(driver.FetchData(got)); // the same as a scan read
    QCOMPARE(got, values);
    // Exactly one request, because the scan is one block read rather than one read per channel.
    QCOMPARE(sim.requests(), QStringList{request});
}

void tst_Collection7731B::channelNumbersOutsideCapacityFail_data()
{
    QTest::addColumn<QList<Collection::Channel>>("channels");
    QTest::addColumn<bool>("ok");
    QTest::newRow("109 with two-wire first channel") << QList<Collection::Channel>{channel("101", TC, "K", TWO, C), channel("109", TC, "K", TWO, C)} << true;
    // Channel 109 is accepted unless the first channel is four-wire.
    QTest::newRow("109 with four-wire first channel") << QList<Collection::Channel>{channel("101", TC, "K", FOUR, C), channel("109", TC, "K", TWO, C)} << false;
    // Numbers below 101 or above 116 fail, and so does an empty list.
    QTest::newRow("100") << QList<Collection::Channel>{channel("100", TC, "K", TWO, C)} << false;
    QTest::newRow("117") << QList<Collection::Channel>{channel("117", TC, "K", TWO, C)} << false;
    QTest::newRow("empty") << QList<Collection::Channel>{} << false;
}

void tst_Collection7731B::channelNumbersOutsideCapacityFail()
{
    QFETCH(QList<Collection::Channel>, channels);
    QFETCH(bool, ok);
    SimServer sim(new Sim7731B);
    Collection7731B_TC driver;
    QVERIFY(!open(sim, driver).mode.isEmpty());
    QCOMPARE(driver.SetChannel("慢速", channels), ok);
}

void tst_Collection7731B::failures_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("scanRequests"); // how often the scan was asked for
    QTest::addColumn<bool>("staysOpen");
    // Faults on the link are retried up to four requests; a non-numeric reply gets no retry, and a
    // dropped connection leaves the driver closed.
    QTest::newRow("silence: four attempts") << 0 << 4 << true;
    QTest::newRow("wrong CRC: four attempts") << 1 << 4 << true;
    QTest::newRow("wrong address: four attempts, each failing at once") << 2 << 4 << true;
    QTest::newRow("not a number") << 3 << 1 << true;
    QTest::newRow("dropped connection") << 4 << 1 << false;
}

void tst_Collection7731B::failures()
{
    QFETCH(int, fault);
    QFETCH(int, scanRequests);
    QFETCH(bool, staysOpen);
    SimServer sim(new Sim7731B);
    Collection7731B_TC driver;
    QVERIFY(!open(sim, driver).mode.isEmpty());
    QVERIFY(driver.SetChannel("慢速", {channel("101", TC, "K", TWO, C)}));
    SimFaults f;
    f.silent = fault == 0;
    f.wrongCrc = fault == 1;
    f.wrongAddress = fault == 2;
    f.nonNumeric = fault == 3;
    f.dropConnection = fault == 4;
    sim.setFaults(f);
    sim.clearRequests();

    DebugCapture log;
    const qint64 before = m_clock.monotonicMs();
    QStringList values;
    QVERIFY(!driver.ReadScan(values));
    QTRY_COMPARE(sim.requests().size(), scanRequests);
    QTRY_COMPARE(driver.IsOpen(), staysOpen);
    // Faults 0 to 2 must each log the read-failure line.
    if (fault <= 2)
        QVERIFY(log.contains(QStringLiteral("读取失败：")));
    // A reply from another address ends each read at once; silence and a
    // bad CRC wait out the 300 polls of every attempt.
    const qint64 spent = m_clock.monotonicMs() - before;
    if (fault == 2)
        QVERIFY2(spent < 1000, qPrintable(QString::number(spent)));
    if (fault <= 1)
        QVERIFY2(spent >= 4 * 3000, qPrintable(QString::number(spent)));
}

void tst_Collection7731B::checkChannel_data()
{
    QTest::addColumn<QList<Collection::Channel>>("channels");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << QList<Collection::Channel>{} << "通道未设置！";
    QTest::newRow("109 two-wire") << QList<Collection::Channel>{channel("101", TC, "K", TWO, C), channel("109", TC, "K", TWO, C)} << "";
    QTest::newRow("109 four-wire") << QList<Collection::Channel>{channel("101", TC, "K", FOUR, C), channel("109", TC, "K", TWO, C)} << "四线制下通道编号超限！";
    QTest::newRow("two units") << QList<Collection::Channel>{channel("101", TC, "K", TWO, C), channel("102", TC, "K", TWO, "mV")} << "单位不许超过1个！";
    // Type and sensor names are not validated; only the list being empty, the four-wire capacity
    // and mixed units are.
    QTest::newRow("types not checked") << QList<Collection::Channel>{channel("101", "x", "y", TWO, C)} << "";
}

void tst_Collection7731B::checkChannel()
{
    QFETCH(QList<Collection::Channel>, channels);
    QFETCH(QString, error);
    Collection7731B_TC driver;
    QString got;
    // The return value and the error text must agree: true exactly when no text is set.
    QCOMPARE(driver.CheckChannel(channels, got), error.isEmpty());
    QCOMPARE(got, error);
    // GetChannelList counts from 101 and caps at 16 channels; 0 gives the full list ending at 116.
    QCOMPARE(driver.GetChannelList(3, QString()), (QStringList{"101", "102", "103"}));
    QCOMPARE(driver.GetChannelList(17, QString()).size(), 16);
    QCOMPARE(driver.GetChannelList(0, QString()).last(), QString("116"));
}

void tst_Collection7731B::headerMapping_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("channels");
    QTest::addColumn<bool>("ok");
    // The columns after Time map in order from 101, so CH05 is channel 105; the header needs Time
    // plus eight channel titles, nine columns in all.
    QTest::newRow("CH05 is 105") << "Time,CH01,CH02,CH03,CH04,CH05,CH06,CH07,CH08" << QStringList{"105", "101"} << true;
    QTest::newRow("8 columns are too few") << "Time,CH01,CH02,CH03,CH04,CH05,CH06,CH07" << QStringList{"101"} << false;
    // A title of another shape ends the channel columns, so 105 beyond it is not found.
    QTest::newRow("short title ends the channels") << "Time,CH01,CH02,CS,CH04,CH05,CH06,CH07,CH08" << QStringList{"105"} << false;
    QTest::newRow("first title not Time") << "Zeit,CH01,CH02,CH03,CH04,CH05,CH06,CH07,CH08" << QStringList{"101"} << false;
}

void tst_Collection7731B::headerMapping()
{
    QFETCH(QString, header);
    QFETCH(QStringList, channels);
    QFETCH(bool, ok);
    QList<bool> flags;
    QCOMPARE(Hm7731bProtocol::mapHeader(header.split(','), channels, flags), ok);
}

void tst_Collection7731B::rowSearch_data()
{
    // Rows at 10:00:00 and 10:00:05.
    QTest::addColumn<QTime>("asked");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("value"); // of channel 101
    // Together the rows show the accepted window, from 2 s before the asked time to 1 s after: at
    // 10:00:03 the 10:00:00 row is 3 s old and the 10:00:05 row is 2 s ahead, so neither fits.
    QTest::newRow("exact") << QTime(10, 0, 0) << true << "21.00";
    QTest::newRow("row 1 s after the asked time") << QTime(9, 59, 59) << true << "21.00";
    QTest::newRow("row 2 s after, nothing earlier") << QTime(9, 59, 58) << false << "";
    QTest::newRow("held earlier row when the next is past") << QTime(10, 0, 2) << true << "21.00";
    QTest::newRow("rows 3 s earlier are skipped") << QTime(10, 0, 5) << true << "21.10";
    QTest::newRow("a row exactly 3 s early is skipped, the next is past") << QTime(10, 0, 3) << false << "";
}

void tst_Collection7731B::rowSearch()
{
    QFETCH(QTime, asked);
    QFETCH(bool, ok);
    QFETCH(QString, value);
    QList<QByteArray> lines = Sim7731B::makeLog(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0)), 1, all16());
    lines << Sim7731B::makeLog(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 5)), 2, all16()).at(2);
    const QString path = writeFile(m_dir, "tc.csv", lines.join('\n') + '\n');
    Collection7731B_TC driver;
    QVERIFY(driver.OpenCSV(path, {channel("101", TC, "K", TWO, C), channel("116", TC, "K", TWO, C)}));
    QStringList values;
    // Values come back in the order of the channels given to OpenCSV, here 101 and then 116.
    QCOMPARE(driver.GetCSVData(QDateTime(QDate(2024, 3, 5), asked), values), ok);
    if (ok) {
        QCOMPARE(values.size(), 2);
        QCOMPARE(values.first(), value);
    }
    QVERIFY(driver.CloseCSV());
}

void tst_Collection7731B::rowSearchOverARun_data()
{
    // Seconds of the logged rows, seconds asked for one after the other, and
    // the row each call hands out (-1: none).
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QList<int>>("asked");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("asked times 1 s after the rows")
        << QList<int>{0, 5, 10, 15} << QList<int>{1, 6, 11, 16} << QList<int>{0, 5, 10, 15};
    QTest::newRow("asked times 2 s after the rows")
        << QList<int>{0, 5, 10, 15} << QList<int>{2, 7, 12, 17} << QList<int>{0, 5, 10, 15};
    QTest::newRow("a row past a failed call is found by the next")
        << QList<int>{5, 10} << QList<int>{0, 5, 10} << QList<int>{-1, 5, 10};
}

void tst_Collection7731B::rowSearchOverARun()
{
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, asked);
    QFETCH(QList<int>, expected);
    const QDateTime start(QDate(2024, 3, 5), QTime(10, 0, 0));
    // Only the header line of a generated log is kept; the data rows are built below.
    QList<QByteArray> lines = {Sim7731B::makeLog(start, 0, all16()).first()};
    for (int r : rows) {
        QStringList fields = {start.addSecs(r).toString("yyyy-MM-dd hh:mm:ss")};
        for (int ch = 101; ch <= 116; ++ch)
            fields << QString::number(100 + r);
        lines << LogLine::withCheck((fields.join(',') + ',').toUtf8(), LogLine::Case::Upper);
    }
    Collection7731B_TC driver;
    QVERIFY(driver.OpenCSV(writeFile(m_dir, "run.csv", lines.join('\n') + '\n'), {channel("101", TC, "K", TWO, C)}));
    // All calls search the same open file, and a failed call does not use up the row beyond it:
    // asking for 0 misses the row at 5, yet asking for 5 then finds it.
    for (int i = 0; i < asked.size(); ++i) {
        QStringList values;
        const bool found = driver.GetCSVData(start.addSecs(asked[i]), values);
        // A found value minus 100 gives the row's second; -1 stands for a failed call.
        QCOMPARE(found ? values.value(0).toInt() - 100 : -1, expected[i]);
    }
}

QTEST_GUILESS_MAIN(tst_Collection7731B)
#include "tst_Collection7731B.moc"
