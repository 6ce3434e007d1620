// 582C reference thermometer against its simulator over a pseudo-terminal
// (the 582C is reached over a serial port only).
#include "UnstarvedWaits.h"
#include "common/Clock.h"
#include "core/SimServer.h"
#include "hexframe/HexFrame.h"
#include "hm582c/Criteria582C.h"
#include "hm582c/Sim582C.h"
#include "support/DebugCapture.h"

#include <QTemporaryDir>
#include <QTest>

// init hands the fake clock to the driver for every test; each Sim582C runs inside a SimServer,
// which openPty exposes on a pseudo-terminal.
class tst_Criteria582C : public QObject
{
    Q_OBJECT
private slots:
    void init() { Clock::setInstance(&m_clock); }
    void cleanup() { Clock::setInstance(nullptr); }

    void openIdentifyReadProbeClose();
    void openTwiceSendsNothing();
    void withoutAddressNothingIsSent();
    void failures_data();
    void failures();
    void lists();

private:
    QString openPty(SimServer& sim);
    FastClock m_clock{10};
    QTemporaryDir m_dir;
    int m_count = 0;
};

QString tst_Criteria582C::openPty(SimServer& sim)
{
    // The counter gives every call a fresh file name in the temporary directory; an empty path
    // comes back when the simulator cannot open the pty, and the following Open then fails.
    const QString path = m_dir.filePath(QStringLiteral("tty582C%1").arg(++m_count));
    return sim.openPty(path) ? path : QString();
}

void tst_Criteria582C::openIdentifyReadProbeClose()
{
    // The simulator's address 09 differs from the 01 of the opening request, so the check on later
    // requests shows the driver switched to the address it learnt.
    SimServer sim(new Sim582C(0x09));
    sim.as<Sim582C>()->setTemperature(25.0);
    Criteria582C ref;
    QVERIFY(awaitingRealEvent([&] { return ref.Open(openPty(sim), 9600); }));
    // The opening request on the wire: 01 03 00 01 00 01 D5 CA.
    QCOMPARE(sim.requests().first(), QString("010300010001d5ca"));

    QString id, error;
    QVERIFY(ref.GetIDN(id, error));
    QCOMPARE(id, QString("582C000321"));
    double t = 0;
    QVERIFY(ref.ReadTemperature(t, error));
    QCOMPARE(t, 25.0);
    sim.as<Sim582C>()->setTemperature(0.123456789012345);
    QVERIFY(ref.ReadTemperature(t, error));
    QCOMPARE(t, 0.1234567890); // rounded to 10 decimals

    QVERIFY(ref.SetProbe("PT385", "四线制", 3.9083e-3, -5.775e-7, 0, 99, 100, 0, 0));
    const QString data = sim.as<Sim582C>()->probeData();
    // R0, A, B, C, A4, B4 as doubles, lowest byte first; D is not sent.
    QCOMPARE(data, QString("0000000000005940" "1c64ed4a2602703f" "88ce19eeaf60a3be" "0000000000000000"
                           "0000000000000000" "0000000000000000"));
    // Every request after the opening one must carry the learnt address 09.
    for (const QString& r : sim.requests().mid(1))
        QVERIFY2(r.startsWith("09"), qPrintable(r));
    QVERIFY(awaitingRealEvent([&] { return ref.Close(); }));
    QVERIFY(!ref.IsOpen());
}

void tst_Criteria582C::openTwiceSendsNothing()
{
    SimServer sim(new Sim582C);
    Criteria582C ref;
    const QString path = openPty(sim);
    QVERIFY(awaitingRealEvent([&] { return ref.Open(path, 9600); }));
    sim.clearRequests();
    // A second Open on an open port is refused before anything is written.
    QVERIFY(!ref.Open(path, 9600));
    QVERIFY(sim.requests().isEmpty());
}

void tst_Criteria582C::withoutAddressNothingIsSent()
{
    SimServer sim(new Sim582C);
    SimFaults f;
    f.silent = true;
    sim.setFaults(f);
    Criteria582C ref;
    const QString path = openPty(sim);
    // With the simulator silent the handshake fails, so no address is learnt and Open returns
    // false.
    QVERIFY(!ref.Open(path, 9600));
    sim.setFaults(SimFaults());
    // Emitting the signal by hand opens the port without a learnt address, so the calls below fail
    // without sending anything.
    emit ref.Open_signals("串口", path, 9600);
    QTRY_VERIFY(ref.IsOpen());
    sim.clearRequests();
    double t = 0;
    QString error;
    QVERIFY(!ref.ReadTemperature(t, error));
    QCOMPARE(error, QString("读数据超时！"));
    QVERIFY(!ref.SetProbe("", "", 1, 1, 1, 1, 1, 1, 1));
    QString id;
    error.clear();
    QVERIFY(!ref.GetIDN(id, error));
    QCOMPARE(error, QString("读数据超时！"));
    // Anything sent above, even a frame without its address that the
    // instrument would ignore, reaches the simulator before this marker.
    const QString marker = "010300010001d5ca";
    QVERIFY(ref.WriteData(marker));
    QTRY_VERIFY(!sim.requests().isEmpty());
    QCOMPARE(sim.requests(), QStringList{marker});
}

void tst_Criteria582C::failures_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("requests");   // temperature requests sent
    QTest::addColumn<QString>("logLine");
    // Every fault except a dropped connection is retried up to three requests; a dropped
    // connection stops after one.
    QTest::newRow("silence: three attempts") << 0 << 3 << "读取失败：";
    QTest::newRow("wrong CRC: three attempts, each failing at once") << 1 << 3 << "Crc失败：";
    QTest::newRow("wrong address") << 2 << 3 << "读取失败：";
    QTest::newRow("not a number") << 3 << 3 << "";
    QTest::newRow("dropped connection") << 4 << 1 << "";
    QTest::newRow("open probe (OL)") << 5 << 3 << "";
}

void tst_Criteria582C::failures()
{
    QFETCH(int, fault);
    QFETCH(int, requests);
    QFETCH(QString, logLine);
    SimServer sim(new Sim582C);
    Criteria582C ref;
    QVERIFY(awaitingRealEvent([&] { return ref.Open(openPty(sim), 9600); }));
    SimFaults f;
    // The fault index sets exactly one fault flag per row.
    f.silent = fault == 0;
    f.wrongCrc = fault == 1;
    f.wrongAddress = fault == 2;
    f.nonNumeric = fault == 3;
    f.dropConnection = fault == 4;
    f.overload = fault == 5;
    sim.setFaults(f);
    sim.clearRequests();
    DebugCapture log;
    const qint64 before = m_clock.monotonicMs();
    double t = -1;
    QString error;
    QVERIFY(!ref.ReadTemperature(t, error));
    // Whatever the fault, the caller gets the same timeout text and t keeps its -1.
    QCOMPARE(error, QString("读数据超时！"));
    QCOMPARE(t, -1.0);
    // Requests can reach the simulator's record after the read returns, hence the retrying
    // compare.
    QTRY_COMPARE(sim.requests().size(), requests);
    if (!logLine.isEmpty())
        QVERIFY(log.contains(logLine));
    if (fault == 1) // a complete frame with a bad CRC does not wait out the polls
        QVERIFY(m_clock.monotonicMs() - before < 3000);
}

void tst_Criteria582C::lists()
{
    Criteria582C ref;
    // The lists are fixed per type: the resistance type gets no ℃ unit, and the type list has
    // exactly three entries.
    QCOMPARE(ref.GetRangeList("热敏电阻"), QStringList{"R(T)"});
    QCOMPARE(ref.GetRangeList("铂电阻"), QStringList{"自动"});
    QCOMPARE(ref.GetUnitList("电阻"), (QStringList{"Ω", "kΩ", "MΩ"}));
    QCOMPARE(ref.GetUnitList("铂电阻"), (QStringList{"℃", "Ω", "kΩ", "MΩ"}));
    QCOMPARE(ref.GetTypeList(), (QStringList{"铂电阻", "热敏电阻", "电阻"}));
}

QTEST_GUILESS_MAIN(tst_Criteria582C)
#include "tst_Criteria582C.moc"
