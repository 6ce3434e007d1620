// 7732B driver against its simulator over TCP and a pty.
#include "UnstarvedWaits.h"
#include "common/Clock.h"
#include "core/SimServer.h"
#include "hm582c/Sim582C.h"
#include "hm7732b/Collection7732B.h"
#include "hm7732b/Sim7732B.h"
#include "support/Channels.h"
#include "support/DebugCapture.h"
#include "support/SimLink.h"

#include <QTest>

namespace {
const QString C = QStringLiteral("℃");
const QString TWO = QStringLiteral("二线制");
const QString FOUR = QStringLiteral("四线制");

// Builds a four-wire ITS90 platinum channel with every coefficient field set except D_C3. This
// matches the flags GetCoefficientFlags("ITS90") reports in the other test file: true at indices
// 0, 1, 2, 4, 5 and 6, false at 3.
Collection::Channel its90(const QString& number)
{
    Collection::Channel c = channel(number, "铂电阻", "ITS90", FOUR, C);
    c.R0_C4 = "100";
    c.A_C0 = "-0.0002";
    c.B_C1 = "0.00003";
    c.C_C2 = "1e-6";
    c.A4_C5 = "0.5";
    c.B4_C6 = "-0.25";
    return c;
}

} // namespace

class tst_Collection7732B : public QObject
{
    Q_OBJECT
private slots:
    // Every test function runs once per row that addLinkRows adds, so each exchange below is
    // exercised over each link kind (TCP and pty).
    void initTestCase_data() { addLinkRows(); }
    // Installs the fast test clock before each test, so waits inside the driver run on it rather
    // than on wall time; cleanup removes it again.
    void init() { Clock::setInstance(&m_clock); }
    void cleanup() { Clock::setInstance(nullptr); }

    void identifyClockIntervalCountStartStop();
    void openTwiceIsRefused();
    void identificationOfAnotherLengthLeavesNoAddress();
    void setChannelWritesEveryStep_data();
    void setChannelWritesEveryStep();
    void readingsAreScaledByUnit();
    void failures_data();
    void failures();
    void scanWithoutReplySendsTwice();
    void readingOfAnotherLengthIsRefused_data();
    void readingOfAnotherLengthIsRefused();
    void everyOperationOverASplittingLink_data();
    void everyOperationOverASplittingLink();

private:
    // Takes the link kind from the global data row, sets the simulator up behind it, and opens the
    // driver on the resulting mode, address and parameter.
    bool open(SimServer& sim, Collection& driver);
    // Shared by every test through Clock::setInstance; scanWithoutReplySendsTwice swaps in a
    // faster clock only for its one silent read.
    FastClock m_clock{10};
    // Holds the pty or socket files that openSimLink creates; it lives as long as the test object.
    QTemporaryDir m_dir;
};

bool tst_Collection7732B::open(SimServer& sim, Collection& driver)
{
    QFETCH_GLOBAL(QString, link);
    const SimLink l = openSimLink(sim, link, m_dir);
    AwaitRealEvent opening(m_clock);
    // An empty mode means the link could not be set up; the && then skips driver.Open entirely and
    // reports failure.
    return !l.mode.isEmpty() && driver.Open(l.mode, l.address, l.parameter);
}

void tst_Collection7732B::identifyClockIntervalCountStartStop()
{
    // The simulator answers at address 07, while open() first queries at the default address shown
    // in the first request. Every later request must carry the address learned from that reply.
    SimServer sim(new Sim7732B(0x07));
    Sim7732B* instrument = sim.as<Sim7732B>();
    instrument->setPointCount(1234567);
    Collection7732B driver;
    QVERIFY(open(sim, driver));
    // The first request is the address query Open sends before any address is known, so it cannot
    // start with 07.
    QCOMPARE(sim.requests().first(), QString("010300010001d5ca"));

    QString id;
    QVERIFY(driver.GetIDN(id));
    QCOMPARE(id, QString("7732B00077"));
    QVERIFY(driver.SetTime(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))));
    QCOMPARE(instrument->clockHex(), QString("1a03050e0709"));
    QVERIFY(driver.SetScan(3661, 0));
    QCOMPARE(instrument->scanHex(), QString("01010100"));
    QVERIFY(driver.SetScan(90, 5));
    QCOMPARE(instrument->scanHex(), QString("00011e00"));
    int count = 0;
    QVERIFY(driver.GetPointCount(count));
    QCOMPARE(count, 1234567);
    QVERIFY(driver.Stop());
    QVERIFY(!instrument->running());
    QVERIFY(driver.Start());
    QVERIFY(instrument->running());
    // Skips the open-time query and checks that every later frame begins with the learned address
    // 07.
    for (const QString& r : sim.requests().mid(1))
        QVERIFY2(r.startsWith("07"), qPrintable(r));
    // Close is wrapped in awaitingRealEvent so that the closing of the link is actually waited for
    // before IsOpen is checked.
    QVERIFY(awaitingRealEvent([&] { return driver.Close(); }));
    QVERIFY(!driver.IsOpen());
}

void tst_Collection7732B::openTwiceIsRefused()
{
    SimServer sim(new Sim7732B);
    Collection7732B driver;
    QVERIFY(open(sim, driver));
    // Cleared so that any frame the refused second Open might send would show up in the check
    // below.
    sim.clearRequests();
    // Refused because the driver is already open; the first link must stay in use and no frame may
    // go out.
    QVERIFY(!driver.Open("网络", "127.0.0.1", "1"));
    QVERIFY(driver.IsOpen());
    QVERIFY(sim.requests().isEmpty());
}

// Open still succeeds against the other instrument, but without an address every call that needs
// one fails before sending anything.
void tst_Collection7732B::identificationOfAnotherLengthLeavesNoAddress()
{
    // A 582C answers the address query with 14 digits in the same CRC order.
    SimServer sim(new Sim582C);
    Collection7732B driver;
    QVERIFY(open(sim, driver));
    QVERIFY(driver.IsOpen());
    sim.clearRequests();
    QStringList values;
    QVERIFY(!driver.ReadScan(values));
    QVERIFY(!driver.Start());
    QVERIFY(!driver.SetTime(QDateTime::currentDateTime()));
    QString id;
    QVERIFY(!driver.GetIDN(id));
    const QString marker = "010300010001d5ca"; // everything sent before it arrives first
    // WriteData sends raw text with no address needed. The link keeps order, so if the marker is
    // the only request seen, none of the refused calls above sent a frame.
    QVERIFY(driver.WriteData(marker));
    // QTRY_VERIFY keeps polling because the marker reaches the simulator asynchronously.
    QTRY_VERIFY(!sim.requests().isEmpty());
    QCOMPARE(sim.requests(), QStringList{marker});
}

void tst_Collection7732B::setChannelWritesEveryStep_data()
{
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QList<Collection::Channel>>("channels");
    QTest::addColumn<bool>("ok");
    // after the address, before the CRC; floats as their IEEE-754 bytes,
    // lowest first, written out by hand
    QTest::addColumn<QStringList>("bodies");

    // The ITS90 row writes the full coefficient block, while the current channel with NoScaling
    // writes only its channel word.
    QTest::newRow("ITS90 with scaling, loop-powered current input")
        << "快速"
        << QList<Collection::Channel>{its90("101"), channel("126", "直流电流", "100mA-24V", TWO, "mA", Collection::NoScaling)}
        << true
        << QStringList{"0610180000", "06000e0003",
                       "100010000c18" "0000c84217b751b982a8fb37bd3786350000003f000080be",
                       "0610208b20", "1000100004080000803f00000000", "0610391041",
                       "1010170004080000000002000001"};
    // A thermocouple with fixed cold-junction compensation adds a compensation-value write after
    // its channel word. The "默认" speed is not one the driver knows.
    Collection::Channel tc = channel("101", "热电偶", "K", TWO, C, Collection::NoScaling);
    tc.CompensationMode = "固定冷端";
    tc.CompensationValue = "23.5";
    QTest::newRow("thermocouple with fixed cold junction, unknown speed")
        << "默认" << QList<Collection::Channel>{tc} << true
        << QStringList{"0610180000", "06000e0000", "061020a740", "1001f0000204" "0000bc41",
                       "1010170004080000000000000001"};
    Collection::Channel pt = channel("103", "铂电阻", "PT100-385", TWO, "Ω", Collection::NoScaling);
    pt.R0_C4 = "100,5";
    // The recorded bodies stop before the coefficient write, so a bad coefficient fails SetChannel
    // only after the two opening writes have already gone out.
    QTest::newRow("coefficient text with a separator is refused")
        << "慢速" << QList<Collection::Channel>{pt} << false << QStringList{"0610180000", "06000e0001"};
    Collection::Channel cj = tc;
    cj.CompensationValue = "2\n3";
    QTest::newRow("compensation text with a line break is refused")
        << "慢速" << QList<Collection::Channel>{cj} << false << QStringList{"0610180000", "06000e0001", "061020a740"};
    QTest::newRow("thermistor R(T) and a resistance channel")
        << "中速"
        << QList<Collection::Channel>{[] { auto c = channel("102", "热敏电阻", "R(T)", FOUR, "kΩ", Collection::NoScaling);
                                           c.A_C0 = "1"; c.B_C1 = "2"; c.C_C2 = "3"; c.D_C3 = "4"; return c; }(),
                                      channel("103", "电阻", "1kΩ", "三线制", "Ω", 2.0f, 0.5f)}
        << true
        << QStringList{"0610180000", "06000e0002", "100012000810" "0000803f000000400000404000008040", "06102193af",
                       "0610222013", "100014000408" "000000400000003f", "1010170004080000000000000006"};
    // An empty channel list is refused before anything is sent.
    QTest::newRow("no channels") << "快速" << QList<Collection::Channel>{} << false << QStringList{};
}

void tst_Collection7732B::setChannelWritesEveryStep()
{
    QFETCH(QString, speed);
    QFETCH(QList<Collection::Channel>, channels);
    QFETCH(bool, ok);
    QFETCH(QStringList, bodies);
    SimServer sim(new Sim7732B);
    Collection7732B driver;
    QVERIFY(open(sim, driver));
    // Clears the open-time query so that only SetChannel's frames are compared.
    sim.clearRequests();
    QCOMPARE(driver.SetChannel(speed, channels), ok);
    QStringList got;
    for (const QString& r : sim.requests())
        got << r.mid(2, r.size() - 6);
    QCOMPARE(got, bodies);
}

void tst_Collection7732B::readingsAreScaledByUnit()
{
    SimServer sim(new Sim7732B);
    Sim7732B* instrument = sim.as<Sim7732B>();
    // Readings are set in base units, and the driver scales them by each channel's unit. 0.001 V
    // on the mV channel becomes 1.000000, 2000 Ω on the kΩ channel becomes 2.000000, and 0.02 A on
    // the mA channel becomes 20.000000.
    instrument->setReading(101, 0.001f);
    instrument->setReading(102, 2000.0f);
    // Channel 125 has unit ℃ yet still reads 20.000000, the same as the mA channel 126.
    instrument->setReading(125, 0.02f);
    instrument->setReading(126, 0.02f);
    Collection7732B driver;
    QVERIFY(open(sim, driver));
    QVERIFY(driver.SetChannel("快速", {channel("101", "直流电压", "Auto", TWO, "mV", Collection::NoScaling),
                                       channel("102", "电阻", "Auto", TWO, "kΩ", Collection::NoScaling),
                                       channel("125", "直流电流", "Auto", TWO, C, Collection::NoScaling),
                                       channel("126", "直流电流", "Auto", TWO, "mA", Collection::NoScaling)}));
    // ReadScan, ReadBuffer, ReadMemory and Trigger followed by FetchData must all yield this same
    // list.
    const QStringList expected = {"1.000000", "2.000000", "20.000000", "20.000000"};
    QStringList values;
    QVERIFY(driver.ReadScan(values));
    QCOMPARE(values, expected);
    values.clear();
    QVERIFY(driver.ReadBuffer(values));
    QCOMPARE(values, expected);
    values.clear();
    QVERIFY(driver.ReadMemory(values));
    QCOMPARE(values, expected);
    values.clear();
    QVERIFY(driver.Trigger());
    QVERIFY(driver.FetchData(values));
    QCOMPARE(values, expected);

    // An overloaded input (+inf) is the open-probe mark of its channel; a
    // broken conversion (NaN) is no reading at all.
    SimFaults f;
    f.overload = true;
    sim.setFaults(f);
    // Pre-filled with "stale" to prove ReadScan replaces the list rather than appending to it.
    values = QStringList{"stale"};
    QVERIFY(driver.ReadScan(values));
    QCOMPARE(values, (QStringList{"OL", "OL", "OL", "OL"}));
    f = SimFaults();
    f.nonNumeric = true;
    sim.setFaults(f);
    values = QStringList{"stale"};
    // On failure the list comes back empty, not left holding the old content.
    QVERIFY(!driver.ReadScan(values));
    QVERIFY(values.isEmpty());
}

void tst_Collection7732B::failures_data()
{
    QTest::addColumn<int>("fault");
    // The number of frames the simulator must have received, checked only on the failing rows.
    QTest::addColumn<int>("sends");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("staysOpen");
    // In the split-replies row the pieces of each reply are joined, so Start succeeds and the link
    // keeps working for a scan.
    QTest::newRow("split replies are joined") << 0 << 4 << true << true;
    // Silence, a bad CRC or a foreign address each make the driver send the same request three
    // times in total, log a read failure, and still stay open.
    QTest::newRow("silence: three sends") << 1 << 3 << false << true;
    QTest::newRow("wrong CRC: three sends") << 2 << 3 << false << true;
    QTest::newRow("wrong address: three sends") << 3 << 3 << false << true;
    // A dropped connection ends after one send and leaves the driver closed. The failure-log check
    // below is skipped for this row.
    QTest::newRow("dropped connection") << 4 << 1 << false << false;
}

void tst_Collection7732B::failures()
{
    QFETCH(int, fault);
    QFETCH(int, sends);
    QFETCH(bool, ok);
    QFETCH(bool, staysOpen);
    SimServer sim(new Sim7732B);
    Collection7732B driver;
    QVERIFY(open(sim, driver));
    SimFaults f;
    // The integer fault column selects exactly one simulator fault per row.
    f.splitReplies = fault == 0;
    f.silent = fault == 1;
    f.wrongCrc = fault == 2;
    f.wrongAddress = fault == 3;
    f.dropConnection = fault == 4;
    sim.setFaults(f);
    sim.clearRequests();
    // Installed before Start so that the read-failure message Start logs is captured.
    DebugCapture log;
    // Start, then one scan: the scan needs the link to still work.
    QCOMPARE(driver.Start(), ok);
    if (ok) {
        QVERIFY(driver.SetChannel("快速", {channel("101", "直流电压", "Auto", TWO, "V", Collection::NoScaling)}));
        QStringList values;
        QVERIFY(driver.ReadScan(values));
        QCOMPARE(values.size(), 1);
    } else {
        // Polled, because the retries keep reaching the simulator after Start has returned.
        QTRY_COMPARE(sim.requests().size(), sends);
        if (fault != 4)
            QVERIFY(log.contains(QStringLiteral("读取失败：")));
    }
    // Polled, since the closing after a dropped connection may be noticed only after Start
    // returns.
    QTRY_COMPARE(driver.IsOpen(), staysOpen);
}

void tst_Collection7732B::scanWithoutReplySendsTwice()
{
    SimServer sim(new Sim7732B);
    Collection7732B driver;
    QVERIFY(open(sim, driver));
    // Channels are set while the simulator still answers, so only the ReadScan below meets the
    // silence.
    QVERIFY(driver.SetChannel("快速", {channel("101", "直流电压", "Auto", TWO, "V", Collection::NoScaling)}));
    SimFaults f;
    f.silent = true;
    sim.setFaults(f);
    sim.clearRequests();
    // 2 sends x 60 reads x 3 s of instrument time; nothing answers, so the
    // clock may run much faster than for the exchanges above.
    FastClock fast(400);
    Clock::setInstance(&fast);
    QStringList values;
    QVERIFY(!driver.ReadScan(values));
    // Restored before the assertions, because fast lives only until this function ends and must
    // not stay installed.
    Clock::setInstance(&m_clock);
    // The fast clock must have passed at least 2 × 60 × 3000 = 360000 ms, the full wait for both
    // sends, before ReadScan gave up.
    QVERIFY(fast.monotonicMs() >= 2 * 60 * 3000);
    QCOMPARE(sim.requests().size(), 2);
}

void tst_Collection7732B::readingOfAnotherLengthIsRefused_data()
{
    QTest::addColumn<bool>("lateEcho");
    QTest::newRow("the short reading") << false;
    // The echo of the mask write is as long as the readings of two channels
    // and checks by its CRC: arriving late, after a trigger, it stands where
    // the scan's reply is awaited.
    QTest::newRow("a late echo of the readings' length") << true;
}

void tst_Collection7732B::readingOfAnotherLengthIsRefused()
{
    QFETCH(bool, lateEcho);
    SimServer sim(new Sim7732B);
    Collection7732B driver;
    QVERIFY(open(sim, driver));
    QVERIFY(driver.SetChannel("快速", {channel("101", "直流电压", "Auto", TWO, "V", Collection::NoScaling),
                                       channel("102", "直流电压", "Auto", TWO, "V", Collection::NoScaling)}));
    // Behind the driver's back the instrument is left with channel 101 only:
    // its readings are 8 digits shorter than the driver expects.
    QVERIFY(driver.WriteData("0110101700040800000000000000017d1e"));
    qint64 before = m_clock.monotonicMs();
    QStringList values{"stale"};
    if (lateEcho) {
        // Fetched in place of a scan's reply, the echo is no reading.
        QVERIFY(!driver.FetchData(values));
    } else {
        // The echo is read first: unread, it could land after the trigger.
        QString echo;
        QVERIFY(driver.ReadData(echo));
        QCOMPARE(echo.left(12), QString("011010170004"));
        sim.clearRequests();
        before = m_clock.monotonicMs();
        // The short reply is waited for as long as a read lasts, then refused
        // as a reply of another length: FetchData gives up after that one read.
        QVERIFY(driver.Trigger());
        QVERIFY(!driver.FetchData(values));
    }
    // A refused reply must be noticed within one read of 3000 ms at most, so two reads' worth of
    // 6000 ms bounds the wait.
    QVERIFY2(m_clock.monotonicMs() - before < 2 * 3000, qPrintable(QString::number(m_clock.monotonicMs() - before)));
    QVERIFY(values.isEmpty());
    // The driver's failed reads did not rewrite the mask, so the instrument still holds only
    // channel 101's bit.
    QCOMPARE(sim.as<Sim7732B>()->mask(), quint64(1));
    // In the late-echo case nothing was cleared yet, so this clear leaves only ReadScan's frames
    // to count.
    if (lateEcho)
        sim.clearRequests();
    // ReadScan sends a second time after the short reply, then gives up.
    before = m_clock.monotonicMs();
    QVERIFY(!driver.ReadScan(values));
    // ReadScan's two sends must both be refused within 9000 ms.
    QVERIFY2(m_clock.monotonicMs() - before < 3 * 3000, qPrintable(QString::number(m_clock.monotonicMs() - before)));
    // Without a late echo the trigger's frame was counted too: 1 trigger plus ReadScan's 2 sends
    // gives 3. With a late echo only ReadScan's 2 sends remain.
    QCOMPARE(sim.requests().size(), lateEcho ? 2 : 3);
}

void tst_Collection7732B::everyOperationOverASplittingLink_data()
{
    QTest::addColumn<int>("splitAt");
    QTest::addColumn<bool>("bytewise");
    // splitAt is the byte count after which each reply is cut, and bytewise delivers replies one
    // byte at a time.
    QTest::newRow("after the address") << 1 << false;
    QTest::newRow("after the function code") << 2 << false;
    QTest::newRow("after the byte count") << 3 << false;
    // At address 07 the scan-time echo 07 10 04 00 00 01 00 9f 00 checks
    // already after 8 bytes.
    QTest::newRow("after 8 bytes") << 8 << false;
    QTest::newRow("byte by byte") << 0 << true;
}

void tst_Collection7732B::everyOperationOverASplittingLink()
{
    QFETCH(int, splitAt);
    QFETCH(bool, bytewise);
    SimServer sim(new Sim7732B(0x07));
    // Channel 101 reads 21.5 V, so every read path below must yield "21.500000".
    sim.as<Sim7732B>()->setReading(101, 21.5f);
    SimFaults f;
    f.splitAt = splitAt;
    f.bytewise = bytewise;
    sim.setFaults(f);
    Collection7732B driver;
    QVERIFY(open(sim, driver));
    // Kept alive to the end of the function, so every exchange below runs inside its scope.
    AwaitRealEvent replies(m_clock);
    QString id;
    QVERIFY(driver.GetIDN(id));
    QCOMPARE(id, QString("7732B00077"));
    QVERIFY(driver.SetTime(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))));
    QVERIFY(driver.SetScan(1, 0));
    QCOMPARE(sim.as<Sim7732B>()->scanHex(), QString("00000100"));
    int count = -1;
    QVERIFY(driver.GetPointCount(count));
    // The simulator logged no points, so GetPointCount must overwrite the -1.
    QCOMPARE(count, 0);
    QVERIFY(driver.SetChannel("快速", {channel("101", "直流电压", "Auto", TWO, "V", Collection::NoScaling)}));
    const QStringList expected = {"21.500000"};
    QStringList values;
    QVERIFY(driver.ReadScan(values));
    QCOMPARE(values, expected);
    QVERIFY(driver.ReadBuffer(values));
    QCOMPARE(values, expected);
    QVERIFY(driver.ReadMemory(values));
    QCOMPARE(values, expected);
    QVERIFY(driver.Trigger());
    QVERIFY(driver.FetchData(values));
    QCOMPARE(values, expected);
    QVERIFY(driver.Start());
    QVERIFY(driver.Stop());
    // One request per exchange: open 1, identity 1, clock 1, scan time 1,
    // points 1, channel set-up 4 (stop, speed, word, mask), readings 4,
    // start 1, stop 1. A reply taken short would have been sent again.
    QCOMPARE(sim.requests().size(), 15);
    QVERIFY(driver.Close());
}

QTEST_GUILESS_MAIN(tst_Collection7732B)
#include "tst_Collection7732B.moc"
