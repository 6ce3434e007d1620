/*
 * Tests the ORVEL 3950B reference thermometer driver in two layers. The protocol helpers (the
 * check byte, the fixed command frames, and TakeReadings, which cuts a growing byte buffer into
 * float readings) and the factory are tested directly in every build. When HM_WITH_BLE is defined,
 * init installs a fresh fast clock and a fake BLE backend holding one simulated peer as
 * process-wide instances, and cleanup removes them, so the driver's timings can be read off the
 * fake clock. ReadTemperature blocks, so take and workerWaitsForStreamedFrame run it on a worker
 * thread while the test thread keeps processing events. Without BLE, one test checks that the
 * driver never opens.
 */
#include "UnstarvedWaits.h"
#include "common/Clock.h"
#include "criteria/CreateCriteriaDevice.h"
#include "hm3950b/CriteriaOrvel3950.h"
#include "hm3950b/Hm3950bProtocol.h"

#include <QFile>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#ifdef HM_WITH_BLE
#include "hm3950b/FakeBleBackend.h"
#include "hm3950b/Hm3950bSim.h"
#include "transport/ble/BleCentral.h"
#include "transport/ToolComm.h"
#endif

namespace {
// A frame written out by hand: 25.0 is 41 C8 00 00 as an IEEE-754 single.
QByteArray handFrame25()
{
    // Laid out as the header bytes 17 05, sixteen zero bytes, the float at offset 18 with its most
    // significant byte first, and two more zero bytes: 24 bytes in all, which is why the tests
    // below split it at 12 and patch offset 18.
    return QByteArray::fromHex("1705" "0000000000000000" "0000000000000000" "41c80000" "0000");
}

// Carries ReadTemperature's three outputs from the worker thread back to the test thread; they are
// read only after the worker has been waited for.
struct Take {
    bool ok = false;
    double value = 0;
    QString error;
};
} // namespace

// The BLE slots, take and the two owned fakes exist only when HM_WITH_BLE is defined;
// neverOpensWithoutBluetooth exists only when it is not.
class tst_CriteriaOrvel3950 : public QObject
{
    Q_OBJECT

private slots:
    void timingConstants();
    void checkSum_data();
    void checkSum();
    void commandFrames();
    void takeReadings_data();
    void takeReadings();
    void factory_data();
    void factory();
#ifdef HM_WITH_BLE
    void init();
    void cleanup();
    void openIdentifyProbeClose();
    void readingsFromNotifications_data();
    void readingsFromNotifications();
    void workerWaitsForStreamedFrame();
    void silenceFailsAfterTenSeconds();
    void unknownNameDoesNotOpen();
#else
    void neverOpensWithoutBluetooth();
#endif

private:
#ifdef HM_WITH_BLE
    void take(CriteriaOrvel3950& driver, Take& result);
    std::unique_ptr<FastClock> m_clock;
    std::unique_ptr<FakeBleBackend> m_fake;
#endif
};

void tst_CriteriaOrvel3950::timingConstants()
{
    // ReadPolls times ReadPollMs is 1000 × 10 = 10000 ms, the exact wait that
    // silenceFailsAfterTenSeconds measures on the fake clock.
    QCOMPARE(CriteriaOrvel3950::ReadPolls, 1000);
    QCOMPARE(CriteriaOrvel3950::ReadPollMs, 10);
    QCOMPARE(CriteriaOrvel3950::CommandPauseMs, 200);
    // readingsFromNotifications expects eleven stored frames, one past this limit, to leave
    // nothing to read.
    QCOMPARE(CriteriaOrvel3950::MaxReadings, 10);
}

void tst_CriteriaOrvel3950::checkSum_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("framed");
    // The appended byte is the XOR of the text's bytes, written in lower-case hex: 04 ^ 05 ^ 02 ^
    // 00 = 03.
    QTest::newRow("probe") << "04050200" << "0405020003";
    QTest::newRow("closing") << "04050101" << "0405010101";
    QTest::newRow("letters, lower-case result") << "AB00" << "AB00ab";
    QTest::newRow("two-digit padding") << "0102" << "010203";
    // Only the first 16 hex digits, eight bytes, are folded in: 01 ^ 02 ^ … ^ 08 = 08, while the
    // trailing FF stays in the text uncounted.
    QTest::newRow("only 16 digits count") << "0102030405060708FF" << "0102030405060708FF08";
}

void tst_CriteriaOrvel3950::checkSum()
{
    QFETCH(QString, text);
    QFETCH(QString, framed);
    QCOMPARE(Hm3950bProtocol::XorCheckSum(text), framed);
}

void tst_CriteriaOrvel3950::commandFrames()
{
    // The frames are hex text; comparing them as decoded bytes makes letter case irrelevant.
    QCOMPARE(QByteArray::fromHex(Hm3950bProtocol::ProbeFrame().toLatin1()), QByteArray::fromHex("0405020003"));
    QCOMPARE(QByteArray::fromHex(Hm3950bProtocol::ClosingFrame().toLatin1()), QByteArray::fromHex("0405010101"));
}

void tst_CriteriaOrvel3950::takeReadings_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QList<double>>>("readings");  // per chunk
    QTest::addColumn<int>("left");

    const QByteArray f = handFrame25();
    QByteArray f2 = f;
    f2.replace(18, 4, QByteArray::fromHex("c1a40000"));  // -20.5
    // The stray 17 bytes here are never followed by 05, so none starts a frame and all seven bytes
    // are dropped before f.
    const QByteArray noise = QByteArray::fromHex("ff00aa17aa0517");

    QTest::newRow("one frame") << QList<QByteArray>{f} << QList<QList<double>>{{25.0}} << 0;
    QTest::newRow("split 12 + 12") << QList<QByteArray>{f.left(12), f.mid(12)}
                                   << QList<QList<double>>{{}, {25.0}} << 0;
    QTest::newRow("split inside header") << QList<QByteArray>{f.left(1), f.mid(1)}
                                         << QList<QList<double>>{{}, {25.0}} << 0;
    QTest::newRow("two joined") << QList<QByteArray>{f + f2} << QList<QList<double>>{{25.0, -20.5}} << 0;
    // The five bytes of the started third frame stay in the buffer for the next call.
    QTest::newRow("joined with a started third") << QList<QByteArray>{f + f2 + f.left(5)}
                                                 << QList<QList<double>>{{25.0, -20.5}} << 5;
    // 23 of 24 bytes: nothing is read and nothing is dropped.
    QTest::newRow("short frame waits") << QList<QByteArray>{f.left(23)} << QList<QList<double>>{{}} << 23;
    QTest::newRow("noise dropped up to header") << QList<QByteArray>{noise + f}
                                                << QList<QList<double>>{{25.0}} << 0;
    // A buffer with no header in it is emptied completely rather than kept.
    QTest::newRow("noise only") << QList<QByteArray>{QByteArray(30, '\x42')} << QList<QList<double>>{{}} << 0;
    QByteArray nan = f;
    nan.replace(18, 4, QByteArray::fromHex("7fc00000"));
    QByteArray inf = f;
    inf.replace(18, 4, QByteArray::fromHex("ff800000"));
    // Frames whose float is NaN or infinite are consumed but give no value, so only f2's reading
    // comes back.
    QTest::newRow("NaN and infinity are no readings") << QList<QByteArray>{nan + f2 + inf}
                                                      << QList<QList<double>>{{-20.5}} << 0;
    // Two stray bytes between frames are skipped up to the next header, and neither frame is lost.
    QTest::newRow("longer frame realigns")
        << QList<QByteArray>{f + QByteArray(2, '\x33') + f2} << QList<QList<double>>{{25.0, -20.5}} << 0;
}

void tst_CriteriaOrvel3950::takeReadings()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QList<double>>, readings);
    QFETCH(int, left);
    QByteArray buffer;
    // Chunks go into one buffer and TakeReadings runs after each, so bytes it leaves behind join
    // the next chunk; readings[i] is what that call alone returns.
    for (int i = 0; i < chunks.size(); ++i) {
        buffer += chunks[i];
        QCOMPARE(Hm3950bProtocol::TakeReadings(buffer), readings[i]);
    }
    // The count of bytes TakeReadings left unconsumed after the last chunk.
    QCOMPARE(buffer.size(), left);
}

void tst_CriteriaOrvel3950::factory_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("made");
    // Both editions know the model; without Bluetooth LE it just never opens.
    QTest::newRow("exact") << "ORVEL 3950B" << true;
    QTest::newRow("lower case") << "orvel 3950B" << false;
    QTest::newRow("without variant") << "ORVEL 3950" << false;
    QTest::newRow("trailing blank") << "ORVEL 3950B " << false;
}

void tst_CriteriaOrvel3950::factory()
{
    QFETCH(QString, type);
    QFETCH(bool, made);
    std::unique_ptr<Criteria> device(CreateCriteriaDevice(type));
    // Both checks are needed: a device of some other class would pass the null test but fail this
    // cast.
    QCOMPARE(qobject_cast<CriteriaOrvel3950*>(device.get()) != nullptr, made);
    QCOMPARE(device != nullptr, made);
}

#ifdef HM_WITH_BLE

void tst_CriteriaOrvel3950::init()
{
    QFile::remove(QStringLiteral("BLE.ini"));
    m_clock = std::make_unique<FastClock>(50);
    // From here the driver's waits run on this fake clock, which lets later tests assert exact
    // elapsed times.
    Clock::setInstance(m_clock.get());
    m_fake = std::make_unique<FakeBleBackend>();
    BleCentral::setBackend(m_fake.get());
    // Every BLE test sees exactly this one peer; the comparison below checks that discovery lists
    // only it.
    m_fake->addPeer(Hm3950bSim::peer(QStringLiteral("3950B-01"), QStringLiteral("AA:00:00:00:39:50")));
    QCOMPARE(ToolComm::BleDeviceNames(), QStringList{QStringLiteral("3950B-01")});
}

void tst_CriteriaOrvel3950::cleanup()
{
    // Each global hook is cleared before the object it points to is destroyed, so none is left
    // pointing at a freed object between tests.
    BleCentral::setBackend(nullptr);
    m_fake.reset();
    Clock::setInstance(nullptr);
    m_clock.reset();
}

// ReadTemperature blocks; it runs in a worker while this thread keeps its
// event loop going for the frames, as the calibration run does.
void tst_CriteriaOrvel3950::take(CriteriaOrvel3950& driver, Take& result)
{
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        result.ok = driver.ReadTemperature(result.value, result.error);
        done = true;
    }));
    worker->start();
    // QTRY polls done while this thread processes its events; the 20000 ms limit is real time, not
    // the fake clock's.
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    // Joins before the QThread and the captured locals go out of scope; done turns true just
    // before the lambda returns.
    worker->wait();
}

void tst_CriteriaOrvel3950::openIdentifyProbeClose()
{
    CriteriaOrvel3950 driver;
    QVERIFY(awaitingRealEvent([&] { return driver.Open(QStringLiteral("3950B-01"), 9600); }));
    // The peer named in Open is reached through its address.
    QCOMPARE(m_fake->connectedId(), QStringLiteral("AA:00:00:00:39:50"));
    QString id, error;
    // GetIDN reports the name given to Open; unknownNameDoesNotOpen shows it does so even after a
    // failed open.
    QVERIFY(driver.GetIDN(id, error));
    QCOMPARE(id, QStringLiteral("3950B-01"));
    // Already open: refused at once, nothing else connects.
    QVERIFY(!driver.Open(QStringLiteral("3950B-01"), 9600));
    QCOMPARE(m_fake->connectCount(), 1);

    // Setting the probe writes just the probe frame; the write lands asynchronously, hence the
    // retrying compare.
    QVERIFY(driver.SetProbe(QStringLiteral("PT385"), QStringLiteral("四线制"), 0, 0, 0, 0, 100, 0, 0));
    QTRY_COMPARE(m_fake->written(), QList<QByteArray>{QByteArray::fromHex("0405020003")});
    QVERIFY(awaitingRealEvent([&] { return driver.Close(); }));
    // Close writes the closing frame after the probe frame and then disconnects.
    QCOMPARE(m_fake->written(),
             (QList<QByteArray>{QByteArray::fromHex("0405020003"), QByteArray::fromHex("0405010101")}));
    QVERIFY(m_fake->connectedId().isEmpty());
    // Closed: the command is not handed over.
    QVERIFY(!driver.WriteData(Hm3950bProtocol::ProbeFrame()));
}

void tst_CriteriaOrvel3950::readingsFromNotifications_data()
{
    QTest::addColumn<QList<QByteArray>>("notifications");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");

    const QByteArray a = Hm3950bSim::measurementFrame(121.25f);
    const QByteArray b = Hm3950bSim::measurementFrame(-3.5f);
    QList<QByteArray> eleven, twelve;
    for (int i = 0; i < 11; ++i)
        eleven << Hm3950bSim::measurementFrame(100.0f + i);
    twelve = eleven;
    twelve << b;

    QTest::newRow("hand-made frame") << QList<QByteArray>{handFrame25()} << true << 25.0;
    QTest::newRow("split in two notifications") << QList<QByteArray>{a.left(12), a.mid(12)} << true << 121.25;
    // With several frames stored, the newest one is the reading.
    QTest::newRow("two frames in one notification") << QList<QByteArray>{a + b} << true << -3.5;
    QTest::newRow("newest of two notifications") << QList<QByteArray>{b, a} << true << 121.25;
    // Eleven frames, one more than MaxReadings, leave nothing to read, so the take fails.
    QTest::newRow("eleven frames start afresh") << eleven << false << 0.0;
    QTest::newRow("twelfth frame after eleven") << twelve << true << -3.5;
    // Twenty of 24 bytes never complete a frame.
    QTest::newRow("half a frame") << QList<QByteArray>{a.left(20)} << false << 0.0;
}

void tst_CriteriaOrvel3950::readingsFromNotifications()
{
    QFETCH(QList<QByteArray>, notifications);
    QFETCH(bool, ok);
    QFETCH(double, value);

    CriteriaOrvel3950 driver;
    // The second argument is 0 here and 9600 in openIdentifyProbeClose; both opens succeed.
    QVERIFY(awaitingRealEvent([&] { return driver.Open(QStringLiteral("3950B-01"), 0); }));
    for (const QByteArray& n : notifications)
        m_fake->notify(n);
    Take t;
    {
        // A reading that is there must not be missed because the frames
        // reached the driver late; a wait meant to run out stays fast.
        std::optional<AwaitRealEvent> arriving;
        if (ok)
            arriving.emplace(*m_clock);
        take(driver, t);
    }
    QCOMPARE(t.ok, ok);
    if (ok)
        QCOMPARE(t.value, value);
    else
        QCOMPARE(t.error, QStringLiteral("3950通讯失败！"));
    // A take empties the list: the next one waits for a new frame.
    Take again;
    take(driver, again);
    QVERIFY(!again.ok);
}

void tst_CriteriaOrvel3950::workerWaitsForStreamedFrame()
{
    CriteriaOrvel3950 driver;
    QVERIFY(awaitingRealEvent([&] { return driver.Open(QStringLiteral("3950B-01"), 0); }));
    std::atomic<bool> done{false};
    Take t;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        t.ok = driver.ReadTemperature(t.value, t.error);
        done = true;
    }));
    AwaitRealEvent arriving(*m_clock);
    worker->start();
    // The stack calls back on a thread of its own, in pieces.
    const QByteArray frame = Hm3950bSim::measurementFrame(37.75f);
    std::thread peer([&] {
        m_fake->notify(frame.left(7));
        m_fake->notify(frame.mid(7));
    });
    // Joining only ends the feeding thread; the worker may still be waiting, so done is polled
    // afterward.
    peer.join();
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    worker->wait();
    QVERIFY(t.ok);
    QCOMPARE(t.value, 37.75);
}

void tst_CriteriaOrvel3950::silenceFailsAfterTenSeconds()
{
    CriteriaOrvel3950 driver;
    QVERIFY(awaitingRealEvent([&] { return driver.Open(QStringLiteral("3950B-01"), 0); }));
    const qint64 start = m_clock->monotonicMs();
    Take t;
    take(driver, t);
    QVERIFY(!t.ok);
    QCOMPARE(t.error, QStringLiteral("3950通讯失败！"));
    // The read gives up after exactly ReadPolls × ReadPollMs = 10000 ms of fake time.
    QCOMPARE(m_clock->monotonicMs() - start, qint64(10000));
}

void tst_CriteriaOrvel3950::unknownNameDoesNotOpen()
{
    CriteriaOrvel3950 driver;
    const qint64 start = m_clock->monotonicMs();
    QVERIFY(!driver.Open(QStringLiteral("3950B-99"), 0));
    // Searching for an unlisted name costs 4000 ms of fake time and never connects.
    QCOMPARE(m_clock->monotonicMs() - start, qint64(4000));
    QCOMPARE(m_fake->connectCount(), 0);
    QString id, error;
    QVERIFY(driver.GetIDN(id, error));
    // The id is the name that was asked for, even though nothing opened.
    QCOMPARE(id, QStringLiteral("3950B-99"));
}

#else

void tst_CriteriaOrvel3950::neverOpensWithoutBluetooth()
{
    FastClock clock(50);
    ScopedClock scoped(&clock);
    CriteriaOrvel3950 driver;
    // The factory still makes this driver without BLE, but opening, setting the probe and reading
    // all fail.
    QVERIFY(!driver.Open(QStringLiteral("3950B-01"), 0));
    QVERIFY(!driver.SetProbe(QString(), QString(), 0, 0, 0, 0, 0, 0, 0));
    double value = 0;
    QString error;
    QVERIFY(!driver.ReadTemperature(value, error));
    QCOMPARE(error, QStringLiteral("3950通讯失败！"));
}

#endif

QTEST_GUILESS_MAIN(tst_CriteriaOrvel3950)
#include "tst_CriteriaOrvel3950.moc"
