// Framed replies of the three register-protocol families as a serial link
// hands them over: whole, byte by byte, and cut in two at every byte. Each
// reply below has a shorter prefix whose last two bytes already are a valid
// CRC of the bytes before them (found by searching addresses and readings),
// so a reader that judged the CRC before the whole reply was there would stop
// at that prefix and send again.
#include "UnstarvedWaits.h"
#include "common/Clock.h"
#include "core/SimServer.h"
#include "hm582c/Criteria582C.h"
#include "hm582c/Sim582C.h"
#include "hm7731b/Collection7731B_TC.h"
#include "hm7731b/Sim7731B.h"
#include "hm7732b/Collection7732B.h"
#include "hm7732b/Sim7732B.h"
#include "support/Channels.h"
#include "support/DebugCapture.h"
#include "transport/ToolComm.h"
#include "transport/ToolCommHost.h"

#include <QTemporaryDir>
#include <QTest>

#include <QThread>

#include <memory>

namespace {
enum Family { F7732B, F7731B, F582C };
enum Delivery { Whole, Bytewise, Split, Silence, WrongCrc };

struct Fixture
{
    QString reply;      // the whole reply on the wire, lowercase hex
    int prefixBytes;    // length of the prefix that carries a valid CRC
    int sendsOnFailure; // requests an operation sends before it gives up
    QString failureLog; // the debug line of a reply with a wrong CRC
};

// 7732B at address 07 confirming a scan time of 1 s by echoing it:
//   07 10 04 00 00 01 00 | 9f 00, and the prefix 07 10 04 00 00 01 | 00 9f.
// 7731B-TC at address 05, 16 channels in ℃, channel 101 at 38.6 and the
// others at 25 + 0.25 i: the prefix 05 03 40 66 66 | 1a 42 checks (CRC high
// byte first).
// 582C at address 09 reading 28.76: the prefix of 12 bytes ends in 1b 00.
const Fixture& fixture(Family f)
{
    static const Fixture fixtures[] = {
        {"071004000001009f00", 8, 3, "读取失败："},
        {"05034066661a420000ca410000cc410000ce410000d0410000d2410000d4410000d6410000d8410000da41"
         "0000dc410000de410000e0410000e2410000e4410000e641583f",
         7, 4, "读取失败："},
        {"090308c3f5285c8fc23c401b00", 12, 3, "Crc失败："},
    };
    return fixtures[f];
}

// Lets a test see what has arrived in the driver's receive buffer.
class Probe7732B : public Collection7732B
{
public:
    ToolComm* comm() { return host().comm(); }
};

// Makes the reader's polls and the arrival of a held-back tail meet in one
// order: the first poll sleeps until the prefix has arrived, so the reader
// sees it alone; the second lets the tail go and sleeps until it is there.
class TailAfterOnePoll : public Clock
{
public:
    TailAfterOnePoll(ToolComm* comm, SimServer& sim, int prefixBytes)
        : m_comm(comm), m_sim(sim), m_prefix(prefixBytes) {}
    void sleepMs(int ms) override
    {
        if (m_polls < 2) {
            if (++m_polls == 2)
                m_sim.instrument()->releaseHeld();
            const int want = m_polls == 1 ? m_prefix : m_prefix + 1;
            UnstarvedClock t;
            while (m_comm->GetData().size() < want && t.elapsedMs() < 5000)
                QThread::msleep(1);
        }
        m_ms += ms;
    }
    qint64 monotonicMs() const override { return m_ms; }
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(m_ms); }

private:
    ToolComm* m_comm;
    SimServer& m_sim;
    int m_prefix;
    int m_polls = 0;
    qint64 m_ms = 0;
};

const char* familyName(Family f)
{
    return f == F7732B ? "7732B" : f == F7731B ? "7731B-TC" : "582C";
}
} // namespace

class tst_FrameDelivery : public QObject
{
    Q_OBJECT
private slots:
    void init() { Clock::setInstance(&m_clock); }
    void cleanup() { Clock::setInstance(nullptr); }
    void cleanupTestCase();

    void replyIsReadWholeOnce_data();
    void replyIsReadWholeOnce();
    void unknownLengthWaitsOnePollAfterAMatch();

private:
    // One simulator and one opened driver per family, kept across the rows.
    bool ready(Family f);
    // The operation whose reply is the fixture; `result` is what it read.
    bool operate(Family f, QString& result);

    FastClock m_clock{10};
    QTemporaryDir m_dir;
    std::unique_ptr<SimServer> m_sim[3];
    std::unique_ptr<Collection7732B> m_7732b;
    std::unique_ptr<Collection7731B_TC> m_7731b;
    std::unique_ptr<Criteria582C> m_582c;
};

void tst_FrameDelivery::cleanupTestCase()
{
    m_7732b.reset();
    m_7731b.reset();
    m_582c.reset();
    for (auto& s : m_sim)
        s.reset();
}

bool tst_FrameDelivery::ready(Family f)
{
    if (m_sim[f])
        return true;
    AwaitRealEvent event(m_clock);
    const QString tty = m_dir.filePath(QStringLiteral("tty%1").arg(familyName(f)));
    const QString serial = QStringLiteral("串口");
    const QString two = QStringLiteral("二线制");
    switch (f) {
    case F7732B:
        m_sim[f] = std::make_unique<SimServer>(new Sim7732B(0x07));
        m_7732b = std::make_unique<Collection7732B>();
        return m_sim[f]->openPty(tty) && m_7732b->Open(serial, tty, QStringLiteral("9600"));
    case F7731B: {
        m_sim[f] = std::make_unique<SimServer>(new Sim7731B(0x05));
        Sim7731B* sim = m_sim[f]->as<Sim7731B>();
        sim->setReading(0, 38.6f, 0.0f);
        for (int i = 1; i < 16; ++i)
            sim->setReading(i, 25.0f + 0.25f * i, 0.0f);
        m_7731b = std::make_unique<Collection7731B_TC>();
        return m_sim[f]->openPty(tty) && m_7731b->Open(serial, tty, QStringLiteral("9600"))
               && m_7731b->SetChannel(QStringLiteral("慢速"), {channel("101", QStringLiteral("热电偶"), "K", two,
                                                                      QStringLiteral("℃"), Collection::NoScaling)});
    }
    case F582C:
        m_sim[f] = std::make_unique<SimServer>(new Sim582C(0x09));
        m_sim[f]->as<Sim582C>()->setTemperature(28.76);
        m_582c = std::make_unique<Criteria582C>();
        return m_sim[f]->openPty(tty) && m_582c->Open(tty, 9600);
    }
    return false;
}

bool tst_FrameDelivery::operate(Family f, QString& result)
{
    switch (f) {
    case F7732B: {
        const bool ok = m_7732b->SetScan(1, 0);
        result = m_sim[f]->as<Sim7732B>()->scanHex();
        return ok;
    }
    case F7731B: {
        QStringList values;
        const bool ok = m_7731b->ReadScan(values);
        result = values.join(',');
        return ok;
    }
    case F582C: {
        double t = 0;
        QString error;
        const bool ok = m_582c->ReadTemperature(t, error);
        result = ok ? QString::number(t) : error;
        return ok;
    }
    }
    return false;
}

void tst_FrameDelivery::replyIsReadWholeOnce_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("delivery");
    QTest::addColumn<int>("splitAt");
    QTest::addColumn<QString>("result");
    const QStringList results = {"00000100", "38.599998", "28.76"};
    for (Family f : {F7732B, F7731B, F582C}) {
        const Fixture& x = fixture(f);
        const QByteArray name = familyName(f);
        QTest::newRow(name + " whole") << int(f) << int(Whole) << 0 << results[f];
        QTest::newRow(name + " byte by byte") << int(f) << int(Bytewise) << 0 << results[f];
        for (int at = 1; at < x.reply.size() / 2; ++at) {
            const QByteArray row = name + " split after byte " + QByteArray::number(at)
                                   + (at == x.prefixBytes ? " (prefix with a valid CRC)" : "");
            QTest::newRow(row.constData()) << int(f) << int(Split) << at << results[f];
        }
    }
    // Failures keep their texts; they come last, so the rows above share
    // links that never saw a failure.
    for (Family f : {F7732B, F7731B, F582C}) {
        const QByteArray name = familyName(f);
        QTest::newRow(name + " silence") << int(f) << int(Silence) << 0 << QString();
        QTest::newRow(name + " wrong CRC") << int(f) << int(WrongCrc) << 0 << QString();
    }
}

void tst_FrameDelivery::replyIsReadWholeOnce()
{
    QFETCH(int, family);
    QFETCH(int, delivery);
    QFETCH(int, splitAt);
    QFETCH(QString, result);
    const Family f = Family(family);
    const Fixture& x = fixture(f);
    QVERIFY(ready(f));
    SimServer& sim = *m_sim[f];
    SimFaults faults;
    faults.bytewise = delivery == Bytewise;
    faults.splitAt = splitAt;
    faults.silent = delivery == Silence;
    faults.wrongCrc = delivery == WrongCrc;
    sim.setFaults(faults);
    sim.clearRequests();
    DebugCapture log;
    QString got;
    if (delivery == Silence || delivery == WrongCrc) {
        QVERIFY(!operate(f, got));
        QTRY_COMPARE(sim.requests().size(), x.sendsOnFailure);
        QVERIFY(log.contains(delivery == Silence ? QStringLiteral("读取失败：") : x.failureLog));
        if (f == F582C)
            QCOMPARE(got, QStringLiteral("读数据超时！"));
        sim.setFaults(SimFaults());
        return;
    }
    {
        AwaitRealEvent event(m_clock);
        QVERIFY(operate(f, got));
    }
    QCOMPARE(got, result);
    QCOMPARE(sim.requests().size(), 1);
    QCOMPARE(sim.replies(), QStringList{x.reply});
    QVERIFY(!log.contains(QStringLiteral("读取失败：")));
}

void tst_FrameDelivery::unknownLengthWaitsOnePollAfterAMatch()
{
    // A caller of ReadData gives no length: the prefix that checks is taken
    // only when a further poll brought nothing, and here the tail came.
    SimServer sim(new Sim7732B(0x07));
    Probe7732B driver;
    const QString tty = m_dir.filePath(QStringLiteral("ttyUnknownLength"));
    QVERIFY(sim.openPty(tty));
    QVERIFY(awaitingRealEvent([&] { return driver.Open(QStringLiteral("串口"), tty, QStringLiteral("9600")); }));
    const Fixture& x = fixture(F7732B);
    SimFaults faults;
    faults.holdAfter = x.prefixBytes;
    sim.setFaults(faults);
    TailAfterOnePoll clock(driver.comm(), sim, x.prefixBytes);
    Clock::setInstance(&clock);
    // The scan-time request of 1 s, as SetScan sends it.
    QVERIFY(driver.WriteData(QStringLiteral("0710101900020400000100e011")));
    QString reply;
    const bool read = driver.ReadData(reply);
    Clock::setInstance(&m_clock);
    QVERIFY(read);
    QCOMPARE(reply, x.reply);
}

QTEST_GUILESS_MAIN(tst_FrameDelivery)
#include "tst_FrameDelivery.moc"
