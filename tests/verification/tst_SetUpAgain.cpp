// Runs of Fluke 1586A timed scans whose reads keep failing, so that every
// reconnection sets the instrument up again: whatever the run did in
// between, when it ends every slot of its grid up to its end or stop is a
// stored row or a reported gap. Driven as the run drives it (the set-up,
// then the acquisition on a thread of its own) on a clock whose time
// passes while a thread waits.
#include "UnstarvedWaits.h"
#include <QtTest>

#include "MeasuringFluke.h"
#include "PacedClock.h"
#include "RunAcquisition.h"
#include "RunFixture.h"
#include "RunInstrumentSetUp.h"
#include "common/FastClock.h"
#include "core/SimServer.h"
#include "fluke1586a/Collection1586A.h"
#include "fluke1586a/Sim1586A.h"

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

using namespace RunFixture;

namespace {
const QString kFluke = QStringLiteral("Fluke 1586A");
constexpr int kInterval = 1;
// Twice as fast as real time: the broken answers and the set-ups that
// follow them take their time on the same clock as the run.
constexpr int kPace = 2;

// The slots of the run, and when it is stopped after its end (s after the
// asked start), as a user ends a run that never comes to its end itself.
// HM_SET_UP_AGAIN_SLOTS and HM_SET_UP_AGAIN_PACE set a longer run, or the
// real clock, to compare with a lab's figures (the stop then comes 10 s
// after the end).
int slotsAsked()
{
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("HM_SET_UP_AGAIN_SLOTS", &ok);
    return ok && asked > 0 ? asked : 12;
}
int paceAsked()
{
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("HM_SET_UP_AGAIN_PACE", &ok);
    return ok && asked > 0 ? asked : kPace;
}

// The timed scan a stored reading of channel 101 came from.
int scanOf(const QString& value)
{
    return qRound((value.toDouble() - Sim1586A::channelValue(101, 0)) / 0.01);
}

int count(const QStringList& requests, const QString& command)
{
    int n = 0;
    for (const QString& request : requests)
        n += request.trimmed() == command ? 1 : 0;
    return n;
}
} // namespace

class tst_SetUpAgain : public QObject
{
    Q_OBJECT

private slots:
    void everySlotStoredOrReported_data();
    void everySlotStoredOrReported();
    void stopDuringASetUpOrReconnection_data();
    void stopDuringASetUpOrReconnection() { everySlotStoredOrReported(); }

private:
    static void columns();
};

void tst_SetUpAgain::columns()
{
    QTest::addColumn<QString>("fault"); // every scan answer from the third sample on: "text"
                                        // (a field no number), "fewer" or "more" (a field short, too many)
    QTest::addColumn<bool>("pty");      // a serial line at 9600 baud, else TCP
    QTest::addColumn<int>("channels");
    // "after the end": by the user, after the run's end, which it never
    // reaches by itself; else when the instrument gets the n-th of a
    // command: "*RST" (a set-up begins), "INIT" (a set-up starts the
    // timer, whose first scan it then watches), "TRIG:SOUR?" (a
    // reconnection asks whether the timer is still the run's).
    QTest::addColumn<QString>("stopAt");
    QTest::addColumn<int>("nth");
}

void tst_SetUpAgain::everySlotStoredOrReported_data()
{
    columns();
    for (const char* fault : {"text", "fewer", "more"}) {
        for (const bool pty : {false, true}) {
            for (const int channels : {8, 32})
                QTest::addRow("%s, %s, %d channels", fault, pty ? "pty" : "TCP", channels)
                    << QString::fromLatin1(fault) << pty << channels << QStringLiteral("after the end") << 0;
        }
    }
}

void tst_SetUpAgain::stopDuringASetUpOrReconnection_data()
{
    columns();
    QTest::newRow("text, TCP, 8 channels, stopped as a set-up begins") << "text" << false << 8 << "*RST" << 3;
    QTest::newRow("more, pty, 8 channels, stopped as a set-up starts the timer") << "more" << true << 8 << "INIT" << 3;
    QTest::newRow("fewer, TCP, 32 channels, stopped as a set-up starts the timer") << "fewer" << false << 32 << "INIT" << 2;
    QTest::newRow("text, pty, 8 channels, stopped during a reconnection") << "text" << true << 8 << "TRIG:SOUR?" << 2;
    QTest::newRow("fewer, TCP, 8 channels, stopped during a reconnection") << "fewer" << false << 8 << "TRIG:SOUR?" << 3;
}

// From the third sample on, every answer that hands over a scan is broken:
// each read fails, each reconnection finds the instrument's scans in doubt
// and sets it up again (its memory cleared, its timer started anew), the
// user says 继续 each time it asks, and stops the run at last. Every row
// stored is a scan the simulator took, as it took it and stamped no earlier;
// every slot of the run up to its end or stop is a stored row or a reported
// gap, none both, none neither.
void tst_SetUpAgain::everySlotStoredOrReported()
{
    QFETCH(QString, fault);
    QFETCH(bool, pty);
    QFETCH(int, channels);
    QFETCH(QString, stopAt);
    QFETCH(int, nth);
    const int runSlots = slotsAsked();
    const bool afterTheEnd = stopAt == QLatin1String("after the end");
    PacedClock clock(paceAsked());
    ScopedClock installed(&clock);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SimServer server(MeasuringFluke::make(MeasuringFluke::kMeasureMsPerChannel / 5));
    Sim1586A* sim = server.as<Sim1586A>();

    RunInstrumentSetUp::Run asked = untilStopped(kFluke, 0, kInterval);
    QStringList units;
    for (int c = 0; c < channels; ++c)
        units << QStringLiteral("℃");
    asked.configs = {config(asked.devices.first().ChannelConfig, kFluke, units)};
    asked.channels.clear();
    for (int c = 0; c < channels; ++c) {
        RunChannel channel;
        channel.DeviceIndex = 0;
        channel.Offset = QStringLiteral("0");
        channel.Number = QStringLiteral("1-%1").arg(101 + c);
        asked.channels << channel;
    }
    if (pty) {
        QVERIFY(server.openPty(dir.filePath(QStringLiteral("ttyFLUKE"))));
        asked.devices.first().SignalMode = QStringLiteral("串口");
        asked.devices.first().IP_COM = server.ptyPath();
        asked.devices.first().Port_BaudRate = QStringLiteral("9600");
    } else {
        QVERIFY(server.listenTcp());
        asked.devices.first().Port_BaudRate = QString::number(server.tcpPort());
    }
    asked.start = clock.now().addSecs(1);
    asked.end = asked.start.addSecs(qint64(runSlots) * kInterval);
    const RunInstrumentSetUp setUp(asked);
    Collection1586A driver;
    QCOMPARE(setUp.prepare(&driver, 0), RunInstrumentSetUp::Step::Done);
    RunAcquisition::Settings settings;
    settings.devices = {&driver};
    settings.setUp = &setUp;
    settings.interval = kInterval;
    settings.start = asked.start;
    settings.end = asked.end;
    settings.names = QStringList{QStringLiteral("run")};
    RunAcquisition acquisition(settings);
    std::mutex lock;
    QList<QStringList> rows;
    QList<QDateTime> stamps;
    std::atomic<int> pauses{0};
    connect(&acquisition, &RunAcquisition::sample, &acquisition,
            [&](const QDateTime& time, const QStringList& values) {
                std::lock_guard<std::mutex> held(lock);
                rows << values;
                stamps << time;
            },
            Qt::DirectConnection);
    // The user says 继续 whenever the run asks.
    connect(&acquisition, &RunAcquisition::phase, &acquisition,
            [&](RunAcquisition::Phase phase) {
                if (phase == RunAcquisition::Phase::Paused) {
                    ++pauses;
                    acquisition.resume();
                }
            },
            Qt::DirectConnection);
    std::thread worker([&] { acquisition.run(); });
    const auto stored = [&] {
        std::lock_guard<std::mutex> held(lock);
        return rows.size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(stored() >= 2 || clock.now() > asked.start.addSecs(8), 60000);
    SimFaults faults = sim->faults();
    faults.readingFault = fault;
    faults.readingFaults = 1000000;
    server.setFaults(faults);
    const int beforeFaults = stored();

    // The stop, and the moment it came.
    UnstarvedClock waited;
    if (afterTheEnd) {
        // Past the end, once the instrument was set up again at least once
        // (each failed reconnection takes its time).
        const qint64 endMs = clock.msAt(asked.end.addSecs(runSlots > 12 ? 10 : 4));
        while ((clock.monotonicMs() < endMs || sim->timerStarts() < 2) && waited.elapsedMs() < 180000)
            QTest::qWait(5);
    } else {
        while (count(server.requests(), stopAt) < nth && waited.elapsedMs() < 180000)
            QTest::qWait(2);
    }
    const qint64 stopMs = clock.monotonicMs();
    acquisition.stop(stopMs);
    worker.join();
    QVERIFY2(afterTheEnd || count(server.requests(), stopAt) >= nth, "the run never got there");

    const SampleGrid& grid = acquisition.timing().grid();
    const QList<SampleGrid::Gap> gaps = grid.gaps();
    const int missed = grid.missed();
    const QDateTime origin = acquisition.start();
    QVERIFY(origin.isValid());
    // Slots whose whole interval passed before the stop: the run's, each
    // stored or reported; the one the stop fell in may be either too, and
    // a set-up whose start was answered past a slot's boundary dates its
    // scans a slot later, which adds that slot.
    const qint64 wholeBefore = origin.msecsTo(clock.wallAt(stopMs)) / (kInterval * 1000);
    const int lower = int(std::min<qint64>(runSlots, wholeBefore));
    const int upper = int(std::min<qint64>(runSlots, wholeBefore + 1)) + 1;
    QStringList told;
    for (int i = 0; i < rows.size(); ++i)
        told << QStringLiteral("%1 %2").arg(scanOf(rows.at(i).first())).arg(stamps.at(i).toString(QStringLiteral("hh:mm:ss.zzz")));
    QStringList reported;
    for (const SampleGrid::Gap& gap : gaps)
        reported << QStringLiteral("%1-%2 (%3)")
                        .arg(gap.from.toString(QStringLiteral("hh:mm:ss")), gap.to.toString(QStringLiteral("hh:mm:ss")))
                        .arg(gap.count);
    const int accounted = rows.size() + missed;
    const QString what = QStringLiteral("%1 slots, stopped %2 s into the run after %3 set-ups and %4 pauses: %5 "
                                        "stored (%6 before the faults), %7 reported, %8 neither; stored %9; "
                                        "reported %10")
                             .arg(runSlots)
                             .arg(double(origin.msecsTo(clock.wallAt(stopMs))) / 1000.0, 0, 'f', 1)
                             .arg(sim->timerStarts())
                             .arg(pauses.load())
                             .arg(rows.size())
                             .arg(beforeFaults)
                             .arg(missed)
                             .arg(std::max(0, lower - accounted))
                             .arg(told.join(QStringLiteral(", ")), reported.join(QStringLiteral(", ")));
    qInfo().noquote() << QTest::currentDataTag() << ":" << what;
    QVERIFY2(!acquisition.completed(), qPrintable(what));
    // It kept setting the instrument up: the case at hand.
    QVERIFY2(sim->timerStarts() >= 2, qPrintable(what));

    // Each row a scan the instrument took, whole and as it took it, on its
    // timer of the time, in order, stamped no earlier than its taking.
    int timer = 1;
    int previous = -1;
    for (int row = 0; row < rows.size(); ++row) {
        const QStringList& values = rows.at(row);
        QCOMPARE(values.size(), channels);
        const int scan = scanOf(values.first());
        for (int c = 0; c < channels; ++c)
            QVERIFY2(values.at(c) == Sim1586A::valueText(101 + c, scan),
                     qPrintable(QStringLiteral("row %1 is no scan the instrument took: %2").arg(row).arg(what)));
        if (scan <= previous)
            ++timer;
        previous = scan;
        while (timer <= sim->timerStarts() && !sim->takenAt(scan, timer).isValid())
            ++timer;
        QVERIFY2(timer <= sim->timerStarts(),
                 qPrintable(QStringLiteral("row %1: scan %2 never taken: %3").arg(row).arg(scan).arg(what)));
        QVERIFY2(sim->takenAt(scan, timer) <= stamps.at(row),
                 qPrintable(QStringLiteral("row %1 stamped before its scan: %2").arg(row).arg(what)));
        QVERIFY2(row == 0 || stamps.at(row) > stamps.at(row - 1), qPrintable(what));
        // No stored slot is reported as well. A stamp follows its timer's
        // clock, up to an interval past the grid's time for its slot.
        for (const SampleGrid::Gap& gap : gaps)
            QVERIFY2(stamps.at(row) < gap.from.addMSecs(kInterval * 1000) || stamps.at(row) > gap.to,
                     qPrintable(QStringLiteral("row %1 lies in a reported gap: %2").arg(row).arg(what)));
    }
    // Every slot up to the end or the stop stored or reported, and no more.
    QVERIFY2(accounted >= lower && accounted <= upper, qPrintable(what));
    // The report tells each gap: they add up to the figure.
    int inGaps = 0;
    for (const SampleGrid::Gap& gap : gaps)
        inGaps += gap.count;
    QCOMPARE(inGaps, missed);
}

QTEST_MAIN(tst_SetUpAgain)
#include "tst_SetUpAgain.moc"
