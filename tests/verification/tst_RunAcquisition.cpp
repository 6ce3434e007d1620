// The run's acquisition, driven as the run drives it, against 7731B-VS
// simulators over loopback TCP on a clock that leaves out the time the
// test's threads were held back by a crowded machine.
#include "UnstarvedWaits.h"
#include <QtTest>

#include "RunAcquisition.h"
#include "RunFixture.h"
#include "RunInstrumentSetUp.h"
#include "common/Clock.h"
#include "core/SimServer.h"
#include "hm7731scpi/Collection7731B_VS.h"
#include "hm7731scpi/SimScpi7731.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace RunFixture;

namespace {

// Real time less the time a thread of the test stood ready to run without a
// processor: slots that a crowded machine kept the run from are not the
// run's to miss. The simulators time their answers on it too. The threads'
// delays are sampled every few milliseconds (the simulators read the clock
// every millisecond).
class UnstarvedRunClock : public Clock
{
public:
    UnstarvedRunClock()
        : m_origin(QDateTime::currentDateTime())
    {
        m_real.start();
    }
    void sleepMs(int ms) override
    {
        const qint64 until = monotonicMs() + ms;
        for (qint64 now = monotonicMs(); now < until; now = monotonicMs())
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<qint64>(5, until - now)));
    }
    qint64 monotonicMs() const override
    {
        QMutexLocker lock(&m_mutex);
        const qint64 real = m_real.elapsed();
        if (m_sampledAt < 0 || real - m_sampledAt >= 5) {
            m_sampled = m_clock.elapsedMs();
            m_sampledAt = real;
        }
        m_last = std::max(m_last, m_sampled + real - m_sampledAt);
        return m_last;
    }
    QDateTime now() const override { return m_origin.addMSecs(monotonicMs()); }

private:
    mutable QMutex m_mutex;
    mutable UnstarvedClock m_clock;
    QElapsedTimer m_real;
    mutable qint64 m_sampledAt = -1;
    mutable qint64 m_sampled = 0;
    mutable qint64 m_last = 0;
    QDateTime m_origin;
};

// The run's driver, whose link the test makes prove or refute its readings
// (the drivers' own proof is theirs to test): a reading stays pending until a
// later command on its link, or a settling, and those listed are refuted
// then. It counts what the run asks of it.
class ProvedVs : public Collection7731B_VS
{
public:
    // Off: the driver's own proof.
    bool scripted = true;
    QSet<quint64> refuted;
    std::atomic<int> triggers{0};
    std::atomic<int> settles{0};
    // Called with the count of scans fetched after each one (the run's
    // thread).
    std::function<void(quint64)> fetched;

    bool Trigger() override
    {
        ++triggers;
        // A command on the link: what was read before it is resolved.
        m_resolved = m_readings.load();
        m_confirming = false;
        return Collection7731B_VS::Trigger();
    }
    // As Trigger, and the reading it fetches is resolved with the others.
    bool TriggerAndConfirm() override
    {
        ++triggers;
        m_resolved = m_readings.load();
        m_confirming = true;
        return Collection7731B_VS::TriggerAndConfirm();
    }
    bool FetchData(QStringList& values) override
    {
        const bool read = Collection7731B_VS::FetchData(values);
        if (read)
            ++m_readings;
        if (read && m_confirming)
            m_resolved = m_readings.load();
        if (read && fetched)
            fetched(m_readings.load());
        return read;
    }
    quint64 LastReadingTicket() const override
    {
        return scripted ? m_readings.load() : Collection7731B_VS::LastReadingTicket();
    }
    ReadingStep ReadingInStep(quint64 ticket) const override
    {
        if (!scripted)
            return Collection7731B_VS::ReadingInStep(ticket);
        if (ticket == 0 || ticket > m_readings)
            return ReadingStep::Refuted;
        if (ticket > m_resolved)
            return ReadingStep::Pending;
        return refuted.contains(ticket) ? ReadingStep::Refuted : ReadingStep::Confirmed;
    }
    bool SettleReadings() override
    {
        ++settles;
        if (!scripted)
            return Collection7731B_VS::SettleReadings();
        m_resolved = m_readings.load();
        return true;
    }
    // Readings a later command or a settling has shown in step or not.
    quint64 resolved() const { return m_resolved.load(); }

private:
    std::atomic<quint64> m_readings{0};
    std::atomic<quint64> m_resolved{0};
    std::atomic<bool> m_confirming{false};
};

struct Sample
{
    QDateTime stamp;
    QStringList values;
    // Triggers the first instrument had been given when it went out.
    int triggers = 0;
    // When it went out, on the run's monotonic clock.
    qint64 outAtMs = 0;
    // Readings each instrument's link had resolved when it went out.
    QVector<quint64> resolved;
};

} // namespace

class tst_RunAcquisition : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void heldReadings_data();
    void heldReadings();
    void strayLineIsNoSample_data();
    void strayLineIsNoSample();
    void heldAnswerIsNoSample_data();
    void heldAnswerIsNoSample();
    void lightRunAtOneSecondMissesNoSlot_data();
    void lightRunAtOneSecondMissesNoSlot();
    void stopWithinAReadKeepsTheHeldRows();

private:
    // `collectors` simulators of `channels` channels each, answering as
    // serial instruments do after the times given (-1: drawn from 100-450
    // ms; 0: at once, as fast as the socket goes), set up for a run; the
    // last one's `strayAt`-th question brings a stray line (SimFaults).
    // `pty`: over pseudo-terminals at 9600 baud, else TCP.
    void setUp(int collectors, int channels, const QList<int>& answerMs, int strayAt = 0, int strayAfterMs = -1,
               bool pty = false);
    // Runs the acquisition to its end on a worker; false when it did not
    // end. `setUpMs`: what its reconnections may take besides.
    bool run(int interval, int slotCount, int setUpMs = 0);

    UnstarvedRunClock m_clock;
    // The user goes on at once each time the run waits after a failed
    // reconnection.
    bool m_resumeWhenPaused = false;
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<SimServer>> m_sims;
    std::vector<std::unique_ptr<ProvedVs>> m_drivers;
    std::unique_ptr<RunInstrumentSetUp> m_setUp;
    std::unique_ptr<RunAcquisition> m_acquisition;
    RunInstrumentSetUp::Run m_run;
    QMutex m_mutex;
    QList<Sample> m_samples;
};

void tst_RunAcquisition::init()
{
    Clock::setInstance(&m_clock);
    m_samples.clear();
    m_run = RunInstrumentSetUp::Run();
    m_resumeWhenPaused = false;
}

void tst_RunAcquisition::cleanup()
{
    m_acquisition.reset();
    for (auto& driver : m_drivers)
        driver->Close();
    m_drivers.clear();
    m_setUp.reset();
    m_sims.clear();
    Clock::setInstance(nullptr);
}

void tst_RunAcquisition::setUp(int collectors, int channels, const QList<int>& answerMs, int strayAt,
                               int strayAfterMs, bool pty)
{
    for (int d = 0; d < collectors; ++d) {
        m_sims.push_back(std::make_unique<SimServer>(new SimScpi7731(SimScpi7731::vs())));
        for (int i = 1; i <= channels; ++i)
            m_sims.back()->as<SimScpi7731>()->setReading(i, 20.0 * (d + 1) + 0.125 * i);
        Tool::Struct_AcquisitionDevice d1 = device(d + 1, QStringLiteral("7731B-VS"), QStringLiteral("cfg"), 1);
        if (pty) {
            QVERIFY(m_dir.isValid());
            QVERIFY(m_sims.back()->openPty(m_dir.filePath(QStringLiteral("tty7731_%1").arg(d))));
            d1.SignalMode = QStringLiteral("串口");
            d1.IP_COM = m_sims.back()->ptyPath();
            d1.Port_BaudRate = QStringLiteral("9600");
        } else {
            QVERIFY(m_sims.back()->listenTcp());
            d1.IP_COM = m_sims.back()->tcpHost();
            d1.Port_BaudRate = QString::number(m_sims.back()->tcpPort());
        }
        m_run.devices << d1;
        QStringList units;
        for (int i = 0; i < channels; ++i)
            units << QStringLiteral("℃");
        Tool::Struct_ChannelConfig c = config(QStringLiteral("cfg"), QStringLiteral("7731B-VS"), units);
        for (int i = 0; i < channels; ++i)
            c.ChannelNumber[i] = QString::number(i + 1);
        m_run.configs << c;
        for (int i = 0; i < channels; ++i) {
            RunChannel channel;
            channel.DeviceIndex = d;
            channel.Offset = QStringLiteral("0");
            channel.Number = QStringLiteral("%1-%2").arg(d + 1).arg(i + 1);
            m_run.channels << channel;
        }
        m_drivers.push_back(std::make_unique<ProvedVs>());
    }
    m_setUp = std::make_unique<RunInstrumentSetUp>(m_run);
    for (int d = 0; d < collectors; ++d)
        QCOMPARE(int(m_setUp->prepare(m_drivers.at(d).get(), d)), int(RunInstrumentSetUp::Step::Done));
    for (int d = 0; d < collectors; ++d) {
        SimFaults serial;
        const int answer = answerMs.value(d);
        serial.serialLine = answer != 0;
        if (answer > 0)
            serial.answerMinMs = serial.answerMaxMs = answer;
        if (d == collectors - 1) {
            serial.strayAt = strayAt;
            serial.strayAfterMs = strayAfterMs;
        }
        m_sims.at(d)->setFaults(serial);
    }
}

bool tst_RunAcquisition::run(int interval, int slotCount, int setUpMs)
{
    QVector<Collection*> devices;
    for (auto& driver : m_drivers)
        devices << driver.get();
    const QDateTime start = m_clock.now();
    m_acquisition = std::make_unique<RunAcquisition>(
        RunAcquisition::Settings{devices, m_setUp.get(), interval, false, start,
                                 start.addSecs(qint64(interval) * (slotCount - 1)), {QStringLiteral("甲")}});
    ProvedVs* first = m_drivers.front().get();
    connect(
        m_acquisition.get(), &RunAcquisition::sample, this,
        [this, first](const QDateTime& stamp, const QStringList& values) {
            QVector<quint64> resolved;
            for (const auto& driver : m_drivers)
                resolved << driver->resolved();
            QMutexLocker lock(&m_mutex);
            m_samples << Sample{stamp, values, first->triggers.load(), Clock::instance().monotonicMs(), resolved};
        },
        Qt::DirectConnection);
    RunAcquisition* acquisition = m_acquisition.get();
    if (m_resumeWhenPaused)
        connect(
            acquisition, &RunAcquisition::phase, this,
            [acquisition](RunAcquisition::Phase phase) {
                if (phase == RunAcquisition::Phase::Paused)
                    acquisition->resume();
            },
            Qt::DirectConnection);
    std::unique_ptr<QThread> worker(QThread::create([acquisition] { acquisition->run(); }));
    worker->start();
    // The run's own length, and as long again for its set-up and answers.
    if (waitUnstarved(*worker, 2 * interval * slotCount * 1000 + 10000 + setUpMs))
        return true;
    acquisition->stop(m_clock.monotonicMs());
    worker->wait();
    return false;
}

void tst_RunAcquisition::heldReadings_data()
{
    QTest::addColumn<int>("answerMs");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QList<quint64>>("refuted"); // readings of the second instrument, from 1
    // Reads later than their own that prove a sample: 0 where a slot has
    // room for the confirming question on its read (the answer's bytes),
    // else up to the held rows' bound (ten rows), at whose read it is asked
    // anyway.
    QTest::addColumn<int>("provedLater");
    QTest::addColumn<int>("slotCount");

    QTest::newRow("slow answers at 1 s") << 450 << 4 << 1 << QList<quint64>{} << 0 << 4;
    QTest::newRow("quick answers at 1 s") << 0 << 4 << 1 << QList<quint64>{} << 0 << 4;
    QTest::newRow("quick answers at 2 s") << 0 << 4 << 2 << QList<quint64>{} << 0 << 4;
    QTest::newRow("a reading refuted by its read") << 450 << 4 << 1 << QList<quint64>{3} << 0 << 4;
    QTest::newRow("two readings refuted") << 0 << 4 << 1 << QList<quint64>{2, 3} << 0 << 4;
    QTest::newRow("the last reading refuted") << 450 << 4 << 1 << QList<quint64>{4} << 0 << 4;
    QTest::newRow("no room at 1 s: proved at the bound") << 650 << 32 << 1 << QList<quint64>{} << 9 << 12;
    QTest::newRow("no room, a held reading refuted") << 650 << 32 << 1 << QList<quint64>{2} << 9 << 12;
}

void tst_RunAcquisition::heldReadings()
{
    QFETCH(int, answerMs);
    QFETCH(int, channels);
    QFETCH(int, interval);
    QFETCH(QList<quint64>, refuted);
    QFETCH(int, provedLater);
    QFETCH(int, slotCount);
    setUp(2, channels, {answerMs, answerMs});
    if (QTest::currentTestFailed())
        return;
    for (quint64 reading : refuted)
        m_drivers.at(1)->refuted.insert(reading);
    QVERIFY(run(interval, slotCount));

    const SampleGrid& grid = m_acquisition->timing().grid();
    QCOMPARE(grid.count(), qint64(slotCount));
    QVERIFY(m_acquisition->completed());
    // Every slot is a sample or a gap, and only the slotCount of the readings
    // refuted are gaps: the last one is kept when proved.
    QCOMPARE(m_samples.size() + grid.missed(), slotCount);
    QCOMPARE(grid.missed(), refuted.size());
    QStringList gaps;
    for (const SampleGrid::Gap& gap : grid.gaps())
        for (int i = 0; i < gap.count; ++i)
            gaps << gap.from.addSecs(qint64(i) * interval).toString(Qt::ISODate);
    QStringList expectedGaps;
    for (quint64 reading : refuted)
        expectedGaps << grid.time(qint64(reading) - 1).toString(Qt::ISODate);
    std::sort(expectedGaps.begin(), expectedGaps.end());
    QCOMPARE(gaps, expectedGaps);

    QSet<QString> stamps;
    for (int k = 0; k < m_samples.size(); ++k) {
        const Sample& sample = m_samples.at(k);
        QCOMPARE(sample.values.size(), 2 * channels);
        // In order, on the grid, and none of a refuted slot.
        if (k > 0)
            QVERIFY(m_samples.at(k - 1).stamp < sample.stamp);
        const qint64 slot = grid.time(0).secsTo(sample.stamp) / interval;
        QCOMPARE(grid.time(slot), sample.stamp);
        QVERIFY2(!expectedGaps.contains(sample.stamp.toString(Qt::ISODate)), qPrintable(sample.stamp.toString()));
        // Its reading was the (slot + 1)-th trigger's: it goes out only once
        // every link has shown it in step, and no later than the read the
        // row's bound asks the proof at; the last by the settling at the end.
        const int read = int(slot) + 1;
        for (int d = 0; d < sample.resolved.size(); ++d)
            QVERIFY2(sample.resolved.at(d) >= quint64(read),
                     qPrintable(QStringLiteral("sample %1 went out before instrument %2 proved it").arg(read).arg(d)));
        QVERIFY2(sample.triggers >= read && sample.triggers <= std::min(slotCount, read + provedLater),
                 qPrintable(QStringLiteral("sample %1 went out after %2 triggers").arg(read).arg(sample.triggers)));
        if (provedLater == 0)
            QCOMPARE(sample.triggers, read);
    }
    // Proved on the reads, the run asks no question of its own; held at the
    // bound, one at the end for the last row at most.
    const int settles = m_drivers.at(1)->settles.load();
    QVERIFY2(settles <= (provedLater == 0 ? 0 : 1), qPrintable(QStringLiteral("%1 settlings").arg(settles)));
}

void tst_RunAcquisition::strayLineIsNoSample_data()
{
    QTest::addColumn<int>("strayAfterMs");
    QTest::newRow("just before an answer") << -1;
    QTest::newRow("300 ms after an answer") << 300;
}

void tst_RunAcquisition::strayLineIsNoSample()
{
    QFETCH(int, strayAfterMs);
    const int slotCount = 8;
    // The second instrument's third question brings an earlier answer
    // again, every digit made 7; the drivers prove their readings themselves.
    setUp(2, 4, {-1, -1}, 3, strayAfterMs);
    if (QTest::currentTestFailed())
        return;
    for (auto& driver : m_drivers)
        driver->scripted = false;
    QVERIFY(run(1, slotCount));
    QVERIFY(!m_sims.back()->instrument()->strays().isEmpty());

    const SampleGrid& grid = m_acquisition->timing().grid();
    QCOMPARE(m_samples.size() + grid.missed(), slotCount);
    // The exchange it fell into and the reading before it are no samples.
    QVERIFY(grid.missed() >= 1);
    QStringList readings;
    for (int d = 0; d < 2; ++d)
        for (int i = 1; i <= 4; ++i)
            readings << QString::number(20.0 * (d + 1) + 0.125 * i);
    for (const Sample& sample : qAsConst(m_samples)) {
        QStringList values;
        for (const QString& value : sample.values)
            values << QString::number(value.toDouble());
        QCOMPARE(values, readings);
    }
}

void tst_RunAcquisition::heldAnswerIsNoSample_data()
{
    QTest::addColumn<int>("heldAt");    // the second instrument's question whose answer is held, a stray right after it
    QTest::addColumn<int>("heldMs");    // from that question to its answer
    QTest::addColumn<int>("nextGapMs"); // the answers owed meanwhile, each this long after the one before; -1: nextMs
    QTest::addColumn<int>("nextMs");    // with nextGapMs -1: the later answers this long after their questions
    QTest::newRow("held 1600 ms, next 400 ms after it, question 3") << 3 << 1600 << 400 << 0;
    QTest::newRow("held 1650 ms, next 450 ms after it, question 6") << 6 << 1650 << 450 << 0;
    QTest::newRow("held 1300 ms, next after 1100 ms, question 4") << 4 << 1300 << -1 << 1100;
    QTest::newRow("held 1600 ms, next after 1300 ms, question 7") << 7 << 1600 << -1 << 1300;
}

// Two instruments of 32 channels over pseudo-terminals answering after
// 100-450 ms, at 1 s; one question of the second brings a stray line (an
// earlier scan, every digit made 7) right after it, and its own answer is
// held up past the next question's, which it then passes for. No row holds
// the stray, whichever read the proof rode on.
void tst_RunAcquisition::heldAnswerIsNoSample()
{
    QFETCH(int, heldAt);
    QFETCH(int, heldMs);
    QFETCH(int, nextGapMs);
    QFETCH(int, nextMs);
    const int channels = 32;
    const int slotCount = 10;
    setUp(2, channels, {-1, -1}, 0, -1, true);
    if (QTest::currentTestFailed())
        return;
    for (auto& driver : m_drivers)
        driver->scripted = false;
    SimFaults held = m_sims.back()->instrument()->faults();
    QStringList stray;
    for (int i = 0; i < channels; ++i)
        stray << QStringLiteral("77.777");
    held.strayAt = heldAt;
    held.strayText = stray.join(QLatin1Char(','));
    held.holdAnswerAt = heldAt;
    held.holdAnswerMs = heldMs;
    held.heldNextMs = nextGapMs;
    if (nextGapMs < 0)
        held.answerMinMs = held.answerMaxMs = nextMs;
    m_sims.back()->setFaults(held);
    // Answers still owed may come on the link opened anew and fail its
    // first exchanges too; each try sets its 32 channels up again, an
    // exchange each answered after 100-450 ms.
    m_resumeWhenPaused = true;
    const bool ended = run(1, slotCount, 180000);
    QCOMPARE(m_sims.back()->instrument()->strays().size(), 1);

    int holdingStray = 0;
    for (const Sample& sample : qAsConst(m_samples)) {
        QCOMPARE(sample.values.size(), 2 * channels);
        for (int d = 0; d < 2; ++d)
            for (int i = 1; i <= channels; ++i)
                if (!qFuzzyCompare(sample.values.at(d * channels + i - 1).toDouble(), 20.0 * (d + 1) + 0.125 * i)) {
                    ++holdingStray;
                    d = 2;
                    break;
                }
    }
    QCOMPARE(holdingStray, 0);
    QVERIFY(ended);
    const SampleGrid& grid = m_acquisition->timing().grid();
    QCOMPARE(m_samples.size() + grid.missed(), slotCount);
}

void tst_RunAcquisition::lightRunAtOneSecondMissesNoSlot_data()
{
    QTest::addColumn<QList<int>>("answerMs");
    QTest::addColumn<int>("channels");
    QTest::newRow("answers at once") << QList<int>{0, 0} << 8;
    QTest::newRow("after 100-450 ms") << QList<int>{-1, -1} << 8;
    QTest::newRow("both after 450 ms") << QList<int>{450, 450} << 8;
    QTest::newRow("32 channels after 450 and 100 ms") << QList<int>{450, 100} << 32;
}

void tst_RunAcquisition::lightRunAtOneSecondMissesNoSlot()
{
    QFETCH(QList<int>, answerMs);
    QFETCH(int, channels);
    const int slotCount = 8;
    const int collectors = answerMs.size();
    setUp(collectors, channels, answerMs);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(run(1, slotCount));
    const SampleGrid& grid = m_acquisition->timing().grid();
    QCOMPARE(grid.missed(), 0);
    QCOMPARE(m_samples.size(), slotCount);
    for (int k = 0; k < slotCount; ++k) {
        QCOMPARE(m_samples.at(k).stamp, grid.time(k));
        QCOMPARE(m_samples.at(k).values.size(), channels * collectors);
        QCOMPARE(m_samples.at(k).values.first().toDouble(), 20.125);
        QCOMPARE(m_samples.at(k).values.last().toDouble(), 20.0 * collectors + 0.125 * channels);
        // Shown and stored while the run goes on, once the reads of the next
        // two slots proved it: not held to the run's end.
        if (k < slotCount - 2)
            QVERIFY2(m_samples.at(k).outAtMs - grid.begins(k) < 3500,
                     qPrintable(QStringLiteral("sample %1 went out %2 ms after its slot began")
                                    .arg(k)
                                    .arg(m_samples.at(k).outAtMs - grid.begins(k))));
    }
}

// Two instruments whose reads leave the confirming question no room at
// 1 s, so rows wait for their proof; the stop comes once the first has
// handed over its sixth scan, before the second's is fetched. The five rows
// read before are the instruments' own: the stop proves and stores them,
// and the second's answer still on its way refutes none.
void tst_RunAcquisition::stopWithinAReadKeepsTheHeldRows()
{
    const int channels = 32;
    const int slotCount = 12;
    setUp(2, channels, {650, 650});
    if (QTest::currentTestFailed())
        return;
    for (auto& driver : m_drivers)
        driver->scripted = false;
    m_drivers.front()->fetched = [this](quint64 read) {
        if (read == 6)
            m_acquisition->stop(m_clock.monotonicMs());
    };
    QVERIFY(run(1, slotCount));
    QVERIFY(!m_acquisition->completed());
    QCOMPARE(m_samples.size(), 5);
    const SampleGrid& grid = m_acquisition->timing().grid();
    for (int k = 0; k < m_samples.size(); ++k) {
        QCOMPARE(m_samples.at(k).stamp, grid.time(k));
        QCOMPARE(m_samples.at(k).values.size(), 2 * channels);
        QCOMPARE(m_samples.at(k).values.last().toDouble(), 40.0 + 0.125 * channels);
    }
}

QTEST_GUILESS_MAIN(tst_RunAcquisition)
#include "tst_RunAcquisition.moc"
