// Pins the production poll counts and waits: by value, and by counting the
// sleeps the drivers make when nothing answers. Every other test runs on a
// fast clock.
#include "UnstarvedWaits.h"
#include "common/Clock.h"
#include "common/Timing.h"
#include "core/SimServer.h"
#include "hm582c/Criteria582C.h"
#include "hm582c/Sim582C.h"
#include "hm7731b/Collection7731B_TC.h"
#include "hm7731b/Sim7731B.h"
#include "hm7731scpi/Collection7731B_VS.h"
#include "hm7731scpi/SimScpi7731.h"
#include "support/Channels.h"

#include <QMap>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

// Counts the sleeps by length; runs ten times faster than real time.
class CountingClock : public FastClock
{
public:
    CountingClock() : FastClock(10) {}
    void sleepMs(int ms) override
    {
        {
            QMutexLocker lock(&m_mutex);
            ++m_sleeps[ms];
        }
        FastClock::sleepMs(ms);
    }
    int count(int ms) const { QMutexLocker lock(&m_mutex); return m_sleeps.value(ms); }
    void reset() { QMutexLocker lock(&m_mutex); m_sleeps.clear(); }

private:
    mutable QMutex m_mutex;
    QMap<int, int> m_sleeps;
};

class tst_Timing : public QObject
{
    Q_OBJECT
private slots:
    void init() { Clock::setInstance(&m_clock); m_clock.reset(); }
    void cleanup() { Clock::setInstance(nullptr); }

    void constants();
    void openWaitPolls40Times100Ms();
    void textReplyPolls500Times10Ms();
    void frameReplyPolls300Times10Ms();
    void receivedLinesAreTakenWithoutSleeping();
    void scpiSetUpWaits();
    void systemClockReallySleeps();

private:
    CountingClock m_clock;
    QTemporaryDir m_dir;
};

void tst_Timing::constants()
{
    QCOMPARE(Timing::OpenPolls, 40);
    QCOMPARE(Timing::OpenPollMs, 100);
    QCOMPARE(Timing::LinePolls, 500);
    QCOMPARE(Timing::LinePollMs, 10);
    QCOMPARE(Timing::AnswerQuietPolls, 10);
    QCOMPARE(Timing::StepProofFloorMs, 500);
    QCOMPARE(Timing::StepProofCapMs, 5000);
    QCOMPARE(Timing::FramePolls, 300);
    QCOMPARE(Timing::FramePollMs, 10);
    QCOMPARE(Timing::TcpConnectMs, 3000);
    QCOMPARE(Timing::ScpiGainToOffsetMs, 500);
    QCOMPARE(Timing::ScpiAfterEnableMs, 1500);
    QCOMPARE(Timing::ScpiFetchReads, 3);
    QCOMPARE(Timing::Hm7732StopSettleMs, 300);
    QCOMPARE(Timing::Hm7732SetScanRetryMs, 300);
    QCOMPARE(Timing::Hm7732ScanReads, 60);
    QCOMPARE(Timing::Hm7732ScanSends, 2);
    QCOMPARE(Timing::Hm7732FetchReads, 30);
}

void tst_Timing::openWaitPolls40Times100Ms()
{
    Collection7731B_VS driver;
    QVERIFY(!driver.Open("串口", "/dev/does-not-exist", "9600"));
    QCOMPARE(m_clock.count(100), 40);
}

void tst_Timing::textReplyPolls500Times10Ms()
{
    SimServer sim(new SimScpi7731(SimScpi7731::vs()));
    QVERIFY(sim.openPty(m_dir.filePath("vs")));
    Collection7731B_VS driver;
    QVERIFY(awaitingRealEvent([&] { return driver.Open("串口", sim.ptyPath(), "9600"); }));
    SimFaults f;
    f.silent = true;
    sim.setFaults(f);
    m_clock.reset();
    QString id;
    QVERIFY(!driver.GetIDN(id));
    QCOMPARE(m_clock.count(10), 500);
    m_clock.reset();
    QStringList values;
    QVERIFY(!driver.FetchData(values)); // three reads
    QCOMPARE(m_clock.count(10), 3 * 500);
}

// A log of thousands of lines arrives in one piece; each line already in the
// buffer must come back at once, and only the wait for a missing line polls.
void tst_Timing::receivedLinesAreTakenWithoutSleeping()
{
    auto* instrument = new SimScpi7731(SimScpi7731::vs());
    const auto log = SimScpi7731::makeLog(SimScpi7731::vs(), "BIG", QDateTime(QDate(2024, 3, 5), QTime(12, 0)),
                                          3000, {1, 2, 3});
    instrument->setLogFiles({log});
    instrument->setTransferCut(log.lines.size());
    SimServer sim(instrument);
    QVERIFY(sim.openPty(m_dir.filePath("vs3")));
    Collection7731B_VS driver;
    QVERIFY(awaitingRealEvent([&] { return driver.Open("串口", sim.ptyPath(), "9600"); }));
    QVERIFY(driver.WriteData("MEM:LOG:READ? \"BIG\"\r\n"));
    qsizetype total = 0;
    for (const QByteArray& l : log.lines)
        total += l.size() + 2;
    QTRY_COMPARE_WITH_TIMEOUT(driver.GetData().size(), total, 20000);

    m_clock.reset();
    QString line;
    for (const QByteArray& expected : log.lines) {
        QVERIFY(driver.ReadData(line));
        QCOMPARE(line, QString::fromUtf8(expected));
    }
    QCOMPARE(m_clock.count(10), 0);
    // The transfer stopped without its empty line: the whole wait, then false.
    QVERIFY(!driver.ReadData(line));
    QVERIFY(!driver.ReadDataEnded());
    QCOMPARE(m_clock.count(10), 500);
}

void tst_Timing::frameReplyPolls300Times10Ms()
{
    SimServer sim(new Sim582C);
    QVERIFY(sim.openPty(m_dir.filePath("582c")));
    Criteria582C ref;
    QVERIFY(awaitingRealEvent([&] { return ref.Open(sim.ptyPath(), 9600); }));
    SimFaults f;
    f.silent = true;
    sim.setFaults(f);
    m_clock.reset();
    QString id, error;
    QVERIFY(!ref.GetIDN(id, error));
    QCOMPARE(m_clock.count(10), 300);
}

void tst_Timing::scpiSetUpWaits()
{
    SimServer sim(new SimScpi7731(SimScpi7731::vs()));
    QVERIFY(sim.openPty(m_dir.filePath("vs2")));
    Collection7731B_VS driver;
    QVERIFY(awaitingRealEvent([&] { return driver.Open("串口", sim.ptyPath(), "9600"); }));
    m_clock.reset();
    QVERIFY(driver.SetChannel("默认", {channel("1", "热电偶", "K", "二线制", "℃")}));
    QCOMPARE(m_clock.count(500), 1);  // between gain and offset
    QCOMPARE(m_clock.count(1500), 1); // after enabling
}

void tst_Timing::systemClockReallySleeps()
{
    Clock::setInstance(nullptr);
    Clock& clock = Clock::instance();
    const qint64 start = clock.monotonicMs();
    clock.sleepMs(30);
    QVERIFY(clock.monotonicMs() - start >= 29);
    // The fast clock starts at the real date and time and moves on by
    // instrument time only; bounded by readings taken around it, so a slow
    // machine does not matter.
    const QDateTime before = QDateTime::currentDateTime();
    FastClock fast(10);
    fast.sleepMs(1000);
    const QDateTime after = QDateTime::currentDateTime();
    QCOMPARE(fast.monotonicMs(), qint64(1000));
    QVERIFY(fast.now() >= before.addMSecs(1000));
    QVERIFY(fast.now() <= after.addMSecs(1000));
}

QTEST_GUILESS_MAIN(tst_Timing)
#include "tst_Timing.moc"
