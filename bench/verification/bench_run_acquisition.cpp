// Prints what a clocked run at 1 s costs in samples when its instruments
// answer as slow serial instruments do: per set-up, 7731B-VS simulators over
// real TCP sockets, each answering after a delay with its bytes paced 2 ms
// apart, sampled by the run's own acquisition on a thread of its own and on
// the system clock. For each set-up: the slots missed, and the time a slot's
// reads took from the first trigger going out to the last reading in (average
// and worst; reads that failed are not counted), the time spent proving held
// readings by a question of their own (and how many were asked), the failed
// reads that sent the run reconnecting, and the reads that carried the
// confirming question.
//
// Usage: bench_run_acquisition [SET-UP ...]
//   SET-UP = COLLECTORSxCHANNELSxSLOTSxANSWER_MS, e.g. 4x32x120x200
//   (default: the four set-ups 4x32x60x100 4x32x120x100 2x32x120x100
//   4x32x120x200). BENCH_REPEAT=N runs each N times.
//   ANSWER_MS may be a range, e.g. 4x32x300x100-450: each answer drawn
//   from it, its bytes at 9600 baud, as a serial instrument's.
//   BENCH_PTY=1: the simulators on pseudo-terminals instead of TCP.
//   BENCH_TRACE=1: for each slot missed, what the slots around it spent:
//   how late the read began after its slot began, each instrument's fetch,
//   proving questions asked between reads.
// It takes about as many seconds as the slots asked for, plus the set-up.

#include "RunAcquisition.h"
#include "RunInstrumentSetUp.h"
#include "BenchChannelConfig.h"
#include "common/Clock.h"
#include "core/SimServer.h"
#include "hm7731scpi/Collection7731B_VS.h"
#include "hm7731scpi/SimScpi7731.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct SetUp
{
    int collectors = 4;
    int channels = 32;
    int slotCount = 60;
    int answerMs = 100;
    int answerMaxMs = -1; // a range: each answer drawn from answerMs..answerMaxMs
};

// One thing the acquisition's thread did, on the monotonic clock.
struct Event
{
    enum Kind { Trigger, Fetched, FetchFailed, Settled } kind;
    int device;
    qint64 beganMs;
    qint64 endedMs;
};

// What the acquisition's reads took: from the first trigger of a slot to the
// last fetch answered. Filled by the drivers on the acquisition's thread.
struct ReadTimes
{
    QMutex mutex;
    qint64 slotBegan = -1;
    std::vector<qint64> reads;
    qint64 settling = 0;
    int settles = 0;
    int confirmingReads = 0;
    std::vector<Event> events;
};

// The run's driver, timed where the acquisition calls it.
class TimedVs : public Collection7731B_VS
{
public:
    TimedVs(ReadTimes& times, int index, int count)
        : m_times(times)
        , m_index(index)
        , m_count(count)
    {
    }
    bool Trigger() override
    {
        return triggered(false);
    }
    bool TriggerAndConfirm() override
    {
        return triggered(true);
    }
    bool triggered(bool confirming)
    {
        const qint64 began = Clock::instance().monotonicMs();
        if (m_index == 0) {
            QMutexLocker lock(&m_times.mutex);
            m_times.slotBegan = began;
        }
        const bool sent = confirming ? Collection7731B_VS::TriggerAndConfirm() : Collection7731B_VS::Trigger();
        QMutexLocker lock(&m_times.mutex);
        if (confirming && m_index == 0)
            ++m_times.confirmingReads;
        m_times.events.push_back({Event::Trigger, m_index, began, Clock::instance().monotonicMs()});
        return sent;
    }
    bool FetchData(QStringList& values) override
    {
        const qint64 began = Clock::instance().monotonicMs();
        const bool read = Collection7731B_VS::FetchData(values);
        {
            QMutexLocker lock(&m_times.mutex);
            m_times.events.push_back(
                {read ? Event::Fetched : Event::FetchFailed, m_index, began, Clock::instance().monotonicMs()});
        }
        if (read && m_index == m_count - 1) {
            QMutexLocker lock(&m_times.mutex);
            if (m_times.slotBegan >= 0)
                m_times.reads.push_back(Clock::instance().monotonicMs() - m_times.slotBegan);
            m_times.slotBegan = -1;
        }
        return read;
    }
#if __has_include("common/ReadingStep.h")
    bool SettleReadings() override
    {
        const qint64 began = Clock::instance().monotonicMs();
        const bool settled = Collection7731B_VS::SettleReadings();
        QMutexLocker lock(&m_times.mutex);
        m_times.settling += Clock::instance().monotonicMs() - began;
        ++m_times.settles;
        m_times.events.push_back({Event::Settled, m_index, began, Clock::instance().monotonicMs()});
        return settled;
    }
#endif

private:
    ReadTimes& m_times;
    int m_index;
    int m_count;
};

struct Result
{
    int slotCount = 0;
    int samples = 0;
    int missed = 0;
    double averageRead = 0;
    qint64 worstRead = 0;
    qint64 settling = 0;
    int settles = 0;
    int confirmingReads = 0;
    // Reads that failed and sent the run reconnecting (each costs the
    // slots its reconnection and set-up take).
    int reconnections = 0;
    bool setUp = true;
};

// For each slot missed: the reads of the slots before it and after it, each
// from its slot's beginning: when the first trigger went out, when each
// instrument's fetch began and ended, and proving questions between.
void trace(const SampleGrid& grid, const std::vector<Event>& events)
{
    const auto at = [&](qint64 ms) {
        const qint64 slot = grid.slotAt(ms);
        return QStringLiteral("%1+%2").arg(slot).arg(ms - grid.begins(slot));
    };
    QSet<qint64> missed;
    for (const SampleGrid::Gap& gap : grid.gaps()) {
        for (qint64 s = 0; s < grid.count(); ++s) {
            if (grid.time(s) >= gap.from && grid.time(s) <= gap.to)
                missed.insert(s);
        }
    }
    QList<qint64> gapSlots = missed.values();
    std::sort(gapSlots.begin(), gapSlots.end());
    for (qint64 slot : qAsConst(gapSlots)) {
        std::printf("  slot %lld missed; events slot+ms (began..ended):\n", static_cast<long long>(slot));
        for (const Event& e : events) {
            const qint64 s = grid.slotAt(e.beganMs);
            if (s < slot - 2 || s > slot + 1)
                continue;
            const char* kind = e.kind == Event::Trigger ? "trigger" : e.kind == Event::Fetched ? "fetch"
                             : e.kind == Event::FetchFailed ? "FETCH FAILED" : "settle";
            std::printf("    %-12s dev %d  %s .. %s  (%lld ms)\n", kind, e.device, qPrintable(at(e.beganMs)),
                        qPrintable(at(e.endedMs)), static_cast<long long>(e.endedMs - e.beganMs));
        }
    }
}

Result runOnce(const SetUp& s)
{
    Result result;
    std::vector<std::unique_ptr<SimServer>> sims;
    RunInstrumentSetUp::Run run;
    const bool pty = qEnvironmentVariableIntValue("BENCH_PTY") != 0;
    QTemporaryDir dir;
    for (int d = 0; d < s.collectors; ++d) {
        sims.push_back(std::make_unique<SimServer>(new SimScpi7731(SimScpi7731::vs())));
        for (int i = 1; i <= s.channels; ++i)
            sims.back()->as<SimScpi7731>()->setReading(i, 121.0 + 0.01 * i);
        const bool open = pty ? sims.back()->openPty(dir.filePath(QStringLiteral("tty%1").arg(d)))
                              : sims.back()->listenTcp();
        if (!open) {
            result.setUp = false;
            return result;
        }
        Tool::Struct_AcquisitionDevice device;
        device.Number = d + 1;
        device.Mode = QStringLiteral("7731B-VS");
        device.ScanInterval = 1;
        device.ScanRate = QStringLiteral("默认");
        device.ChannelConfig = QStringLiteral("cfg");
        device.SignalMode = pty ? QStringLiteral("串口") : QStringLiteral("网络");
        device.IP_COM = pty ? sims.back()->ptyPath() : sims.back()->tcpHost();
        device.Port_BaudRate = pty ? QStringLiteral("9600") : QString::number(sims.back()->tcpPort());
        run.devices << device;
        run.configs << benchChannelConfig(QStringLiteral("cfg"), QStringLiteral("7731B-VS"), s.channels);
        for (int i = 0; i < s.channels; ++i) {
            RunChannel channel;
            channel.DeviceIndex = d;
            channel.ProjectIndex = 0;
            channel.Offset = QStringLiteral("0");
            channel.Number = QStringLiteral("%1-%2").arg(d + 1).arg(i + 1);
            run.channels << channel;
        }
    }
    ReadTimes times;
    std::vector<std::unique_ptr<TimedVs>> drivers;
    QVector<Collection*> devices;
    for (int d = 0; d < s.collectors; ++d) {
        drivers.push_back(std::make_unique<TimedVs>(times, d, s.collectors));
        devices << drivers.back().get();
    }
    // The set-up answers at once: only the run's reads are paced.
    RunInstrumentSetUp setUp(run);
    for (int d = 0; d < s.collectors; ++d) {
        if (setUp.prepare(devices.at(d), d) != RunInstrumentSetUp::Step::Done) {
            result.setUp = false;
            return result;
        }
    }
    SimFaults slow;
    if (s.answerMaxMs >= 0) {
        slow.serialLine = true;
        slow.answerMinMs = s.answerMs;
        slow.answerMaxMs = s.answerMaxMs;
    } else {
        slow.delayMs = s.answerMs;
        slow.bytewise = true;
    }
    for (auto& sim : sims)
        sim->setFaults(slow);

    // Its slots count from here.
    const QDateTime start = Clock::instance().now();
    RunAcquisition acquisition(
        RunAcquisition::Settings{devices, &setUp, 1, false, start, start.addSecs(s.slotCount - 1), {}});
    QObject::connect(&acquisition, &RunAcquisition::sample, &acquisition, [&result] { ++result.samples; },
                     Qt::DirectConnection);
    QObject::connect(
        &acquisition, &RunAcquisition::phase, &acquisition,
        [&result](RunAcquisition::Phase phase) {
            if (phase == RunAcquisition::Phase::Reconnecting)
                ++result.reconnections;
        },
        Qt::DirectConnection);
    QThread* worker = QThread::create([&acquisition] { acquisition.run(); });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    for (Collection* device : devices)
        device->Close();

    result.slotCount = int(acquisition.timing().grid().count());
    result.missed = acquisition.timing().grid().missed();
    QMutexLocker lock(&times.mutex);
    if (!times.reads.empty()) {
        qint64 sum = 0;
        for (qint64 read : times.reads)
            sum += read;
        result.averageRead = double(sum) / double(times.reads.size());
        result.worstRead = *std::max_element(times.reads.begin(), times.reads.end());
    }
    result.settling = times.settling;
    result.settles = times.settles;
    result.confirmingReads = times.confirmingReads;
    if (qEnvironmentVariableIntValue("BENCH_TRACE") != 0)
        trace(acquisition.timing().grid(), times.events);
    return result;
}

bool parse(const QString& text, SetUp& s)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 4)
        return false;
    bool ok[5] = {true, true, true, true, true};
    const QStringList range = parts.at(3).split(QLatin1Char('-'));
    if (range.size() == 2) {
        s.answerMaxMs = range.at(1).toInt(&ok[4]);
        if (!ok[4] || s.answerMaxMs < range.at(0).toInt())
            return false;
    }
    s.collectors = parts.at(0).toInt(&ok[0]);
    s.channels = parts.at(1).toInt(&ok[1]);
    s.slotCount = parts.at(2).toInt(&ok[2]);
    s.answerMs = range.at(0).toInt(&ok[3]);
    return ok[0] && ok[1] && ok[2] && ok[3] && s.collectors > 0 && s.channels > 0 && s.slotCount > 0 && s.answerMs >= 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("hm.*.debug=false\nhm.*.info=false"));
    QList<SetUp> setUps;
    const QStringList args = app.arguments().mid(1);
    for (const QString& arg : args) {
        SetUp s;
        if (!parse(arg, s)) {
            std::fprintf(stderr, "not a set-up: %s (COLLECTORSxCHANNELSxSLOTSxANSWER_MS)\n", qPrintable(arg));
            return 2;
        }
        setUps << s;
    }
    if (setUps.isEmpty())
        setUps = {{4, 32, 60, 100}, {4, 32, 120, 100}, {2, 32, 120, 100}, {4, 32, 120, 200}};
    const int repeat = std::max(1, qEnvironmentVariableIntValue("BENCH_REPEAT"));
    std::printf("clocked run at 1 s, 7731B-VS simulators over %s; fixed answer times: bytes 2 ms apart, "
                "ranges: 9600 baud\n",
                qEnvironmentVariableIntValue("BENCH_PTY") != 0 ? "pseudo-terminals" : "TCP");
    std::printf("%-28s %6s %8s %7s %14s %12s %14s %14s %16s\n", "set-up", "slots", "samples", "missed", "read avg (ms)",
                "worst (ms)", "settling (ms)", "reconnections", "confirming reads");
    for (const SetUp& s : qAsConst(setUps)) {
        for (int r = 0; r < repeat; ++r) {
            const Result result = runOnce(s);
            const QString name = QStringLiteral("%1x%2 ch, %3 slots, %4 ms").arg(s.collectors).arg(s.channels)
                                     .arg(s.slotCount)
                                     .arg(s.answerMaxMs >= 0 ? QStringLiteral("%1-%2").arg(s.answerMs).arg(s.answerMaxMs)
                                                             : QString::number(s.answerMs));
            if (!result.setUp) {
                std::printf("%-28s set-up failed\n", qPrintable(name));
                continue;
            }
            std::printf("%-28s %6d %8d %7d %14.0f %12lld %9lld / %-2d %14d %16d\n", qPrintable(name), result.slotCount,
                        result.samples, result.missed, result.averageRead, static_cast<long long>(result.worstRead),
                        static_cast<long long>(result.settling), result.settles, result.reconnections,
                        result.confirmingReads);
            std::fflush(stdout);
        }
    }
    return 0;
}
