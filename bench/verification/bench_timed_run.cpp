// Prints what a run of timed scans stores, reports and leaves out: Fluke
// 1586A simulators measuring 10 ms a channel, over pseudo-terminals at 9600
// baud or TCP, answering after a fixed or a drawn time, set up and sampled
// by the run's own set-up and acquisition on a thread of its own and on the
// system clock. Each row stored is checked against the simulator's own
// record of what its timer took: a row whose values are no scan's, or that
// is stamped before its scan was taken, is counted wrong; the latest a
// stamp lies after its scan's taking is printed too. Slots neither
// stored nor reported are those of the run's grid (up to its end, or up to
// the stop) that no row took and no gap reports.
// Optionally the link goes (silent over a pty, down over TCP) for a while
// at a moment of the run, and the run is stopped where it has not ended by
// its own length and a minute more.
//
// Usage: bench_timed_run SET-UP ...
//   SET-UP = DATA:CHANNELS:LINK:ANSWER_MS:SLOTS:INTERVAL[:AT+FOR]
//   DATA     what the simulator's "DATA?" answers: oldest (the oldest scan,
//            kept), newest (the newest scan, kept), taken (the oldest, taken
//            off the memory as "DATA:READ?" takes it)
//   LINK     pty or tcp; ANSWER_MS a time (e.g. 200) or a range (200-450)
//   AT+FOR   the link goes AT seconds after the run's start, for FOR seconds
//   e.g. taken:8:pty:200:120:1   oldest:1:pty:200-450:15:1:3+3
//   BENCH_REPEAT=N runs each N times.
// It takes about as many seconds as the slots asked for, plus the set-up.
// The same source builds against an older tree whose simulator has the
// switch for "DATA?".

#include "RunAcquisition.h"
#include "RunInstrumentSetUp.h"
#include "common/Clock.h"
#include "core/SimServer.h"
#include "fluke1586a/Collection1586A.h"
#include "fluke1586a/Sim1586A.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct SetUp
{
    QString data = QStringLiteral("oldest");
    int channels = 8;
    bool pty = true;
    int answerMs = 200;
    int answerMaxMs = 200;
    int slotCount = 120;
    int interval = 1;
    int outageAtS = -1;
    int outageForS = 0;
};

struct Row
{
    QDateTime stamp;
    QStringList values;
};

struct Result
{
    bool setUp = true;
    bool completed = false;
    qint64 slotCount = 0;
    int stored = 0;
    int reported = 0;
    qint64 neither = 0;
    int wrong = 0;
    // The latest a stored row's stamp lies after its scan's taking.
    qint64 lateMs = 0;
    int timerStarts = 0;
    int reconnections = 0;
    double seconds = 0;
};

QList<int> channelNumbers(int count)
{
    // 22 a module: 101-122, then 201 on.
    QList<int> numbers;
    for (int i = 0; i < count; ++i)
        numbers << (i < 22 ? 101 + i : 201 + (i - 22));
    return numbers;
}

Tool::Struct_ChannelConfig flukeConfig(const QList<int>& numbers)
{
    Tool::Struct_ChannelConfig c;
    c.Name = QStringLiteral("cfg");
    c.Mode = QStringLiteral("Fluke 1586A");
    c.Module = QStringLiteral("1,1,0,0,0,0");
    c.Number = numbers.size();
    c.CompensationMode = QStringLiteral("内部补偿");
    for (int number : numbers) {
        c.ChannelNumber << QString::number(number);
        c.ChannelLabel << QStringLiteral("CH%1").arg(number);
        c.ChannelType << QStringLiteral("热电偶");
        c.ChannelRange << QStringLiteral("K");
        c.ChannelWire << QStringLiteral("二线制");
        c.MX_B_M << QStringLiteral("1");
        c.MX_B_B << QStringLiteral("0");
        for (QStringList* k : {&c.A_C0, &c.B_C1, &c.C_C2, &c.D_C3, &c.R0_C4, &c.A4_C5, &c.B4_C6})
            *k << QStringLiteral("0");
        c.ChannelUnit << QStringLiteral("℃");
    }
    return c;
}

void switchData(Sim1586A* sim, const QString& data)
{
    if (data == QLatin1String("newest"))
        sim->setDataQuery(Sim1586A::DataQuery::NewestKept);
    else if (data == QLatin1String("taken"))
        sim->setDataQuery(Sim1586A::DataQuery::OldestTaken);
    else
        sim->setDataQuery(Sim1586A::DataQuery::OldestKept);
}

Result runOnce(const SetUp& s)
{
    Result result;
    QTemporaryDir dir;
    SimServer server(new Sim1586A);
    Sim1586A* sim = server.as<Sim1586A>();
    sim->setMeasureMs(10);
    switchData(sim, s.data);
    if (!(s.pty ? server.openPty(dir.filePath(QStringLiteral("ttyFLUKE"))) : server.listenTcp())) {
        result.setUp = false;
        return result;
    }
    const QList<int> numbers = channelNumbers(s.channels);
    RunInstrumentSetUp::Run run;
    Tool::Struct_AcquisitionDevice device;
    device.Number = 1;
    device.Mode = QStringLiteral("Fluke 1586A");
    device.ScanInterval = s.interval;
    device.ScanRate = QStringLiteral("快速");
    device.ChannelConfig = QStringLiteral("cfg");
    device.SignalMode = s.pty ? QStringLiteral("串口") : QStringLiteral("网络");
    device.IP_COM = s.pty ? server.ptyPath() : server.tcpHost();
    device.Port_BaudRate = s.pty ? QStringLiteral("9600") : QString::number(server.tcpPort());
    run.devices << device;
    run.configs << flukeConfig(numbers);
    for (int number : numbers) {
        RunChannel channel;
        channel.DeviceIndex = 0;
        channel.ProjectIndex = 0;
        channel.Offset = QStringLiteral("0");
        channel.Number = QStringLiteral("1-%1").arg(number);
        run.channels << channel;
    }
    SimFaults serial;
    serial.serialLine = true;
    serial.answerMinMs = s.answerMs;
    serial.answerMaxMs = s.answerMaxMs;
    server.setFaults(serial);

    // Counted: the instrument is told the scans of the span asked for.
    const QDateTime start = Clock::instance().now();
    run.start = start;
    run.end = start.addSecs(qint64(s.interval) * s.slotCount);
    Collection1586A driver;
    RunInstrumentSetUp setUp(run);
    if (setUp.prepare(&driver, 0) != RunInstrumentSetUp::Step::Done) {
        result.setUp = false;
        return result;
    }
    RunAcquisition acquisition(RunAcquisition::Settings{{&driver}, &setUp, s.interval, false, run.start, run.end, {}});
    QMutex mutex;
    QList<Row> rows;
    QObject::connect(
        &acquisition, &RunAcquisition::sample, &acquisition,
        [&](const QDateTime& stamp, const QStringList& values) {
            QMutexLocker lock(&mutex);
            rows << Row{stamp, values};
        },
        Qt::DirectConnection);
    QObject::connect(
        &acquisition, &RunAcquisition::phase, &acquisition,
        [&](RunAcquisition::Phase phase) {
            if (phase == RunAcquisition::Phase::Reconnecting)
                ++result.reconnections;
            // The user goes on at once.
            if (phase == RunAcquisition::Phase::Paused)
                acquisition.resume();
        },
        Qt::DirectConnection);
    // Set once the run has taken its start (its scans begin).
    std::atomic<bool> acquiring{false};
    QObject::connect(
        &acquisition, &RunAcquisition::information, &acquisition,
        [&](const QString& text) {
            if (text == QStringLiteral("采集中..."))
                acquiring = true;
        },
        Qt::DirectConnection);
    QElapsedTimer took;
    took.start();
    QThread* worker = QThread::create([&acquisition] { acquisition.run(); });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer outage;
    QTimer back;
    if (s.outageAtS >= 0) {
        // From the run's start: its set-up waits for the next whole second.
        outage.setSingleShot(true);
        back.setSingleShot(true);
        QObject::connect(&outage, &QTimer::timeout, [&] {
            if (s.pty)
                server.setLinkSilent(true);
            else
                server.setLinkDown(true);
            back.start(s.outageForS * 1000);
        });
        QObject::connect(&back, &QTimer::timeout, [&] {
            server.setLinkSilent(false);
            server.setLinkDown(false);
        });
    }
    QTimer stop;
    stop.setSingleShot(true);
    qint64 stopMs = -1;
    QObject::connect(&stop, &QTimer::timeout, [&] {
        stopMs = Clock::instance().monotonicMs();
        acquisition.stop(stopMs);
    });
    worker->start();
    // Timed from the moment the run takes its start.
    QTimer started;
    started.setInterval(10);
    QObject::connect(&started, &QTimer::timeout, [&] {
        if (!acquiring)
            return;
        started.stop();
        if (s.outageAtS >= 0)
            outage.start(s.outageAtS * 1000);
        stop.start((s.slotCount * s.interval + 60) * 1000);
    });
    started.start();
    loop.exec();
    worker->wait();
    delete worker;
    driver.Close();
    result.seconds = took.elapsed() / 1000.0;
    result.completed = acquisition.completed();
    const SampleGrid& grid = acquisition.timing().grid();
    result.slotCount = grid.count();
    if (stopMs >= 0 && !result.completed)
        result.slotCount = std::min<qint64>(grid.count(), std::max<qint64>(0, grid.slotAt(stopMs) + 1));
    result.reported = grid.missed();
    result.stored = rows.size();
    result.timerStarts = sim->timerStarts();
    // Each row a scan the simulator took, on the timer it belongs to (a
    // set-up numbers its scans from 0 again), stamped no earlier.
    int timer = 1;
    int previous = -1;
    for (const Row& row : qAsConst(rows)) {
        bool right = row.values.size() == numbers.size();
        const int scan = right ? int(std::lround((row.values.first().toDouble() - Sim1586A::channelValue(numbers.first(), 0)) / 0.01))
                               : -1;
        if (scan <= previous)
            ++timer;
        previous = scan;
        for (int c = 0; right && c < numbers.size(); ++c)
            right = row.values.at(c) == Sim1586A::valueText(numbers.at(c), scan);
        const QDateTime taken = sim->takenAt(scan, timer);
        right = right && taken.isValid() && taken.msecsTo(row.stamp) >= 0;
        if (right)
            result.lateMs = std::max(result.lateMs, taken.msecsTo(row.stamp));
        if (!right)
            ++result.wrong;
    }
    result.neither = std::max<qint64>(0, result.slotCount - result.stored - result.reported);
    return result;
}

bool parse(const QString& text, SetUp& s)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 6 || parts.size() > 7)
        return false;
    s.data = parts.at(0);
    if (s.data != QLatin1String("oldest") && s.data != QLatin1String("newest") && s.data != QLatin1String("taken"))
        return false;
    bool ok = true;
    s.channels = parts.at(1).toInt(&ok);
    if (!ok || s.channels < 1 || s.channels > 44)
        return false;
    s.pty = parts.at(2) == QLatin1String("pty");
    if (!s.pty && parts.at(2) != QLatin1String("tcp"))
        return false;
    const QStringList range = parts.at(3).split(QLatin1Char('-'));
    s.answerMs = range.at(0).toInt(&ok);
    if (!ok)
        return false;
    s.answerMaxMs = range.size() == 2 ? range.at(1).toInt(&ok) : s.answerMs;
    if (!ok || s.answerMaxMs < s.answerMs)
        return false;
    s.slotCount = parts.at(4).toInt(&ok);
    if (!ok || s.slotCount < 1)
        return false;
    s.interval = parts.at(5).toInt(&ok);
    if (!ok || s.interval < 1)
        return false;
    if (parts.size() == 7) {
        const QStringList outage = parts.at(6).split(QLatin1Char('+'));
        if (outage.size() != 2)
            return false;
        s.outageAtS = outage.at(0).toInt(&ok);
        if (!ok)
            return false;
        s.outageForS = outage.at(1).toInt(&ok);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // BENCH_VERBOSE=1: the run's warnings too.
    if (qEnvironmentVariableIntValue("BENCH_VERBOSE") == 0) {
        QLoggingCategory::setFilterRules(QStringLiteral("hm.*.debug=false\nhm.*.info=false\nhm.*.warning=false"));
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    }
    QList<SetUp> setUps;
    for (const QString& arg : app.arguments().mid(1)) {
        SetUp s;
        if (!parse(arg, s)) {
            std::fprintf(stderr, "not a set-up: %s (DATA:CHANNELS:LINK:ANSWER_MS:SLOTS:INTERVAL[:AT+FOR])\n",
                         qPrintable(arg));
            return 2;
        }
        setUps << s;
    }
    if (setUps.isEmpty()) {
        std::fprintf(stderr, "usage: bench_timed_run DATA:CHANNELS:LINK:ANSWER_MS:SLOTS:INTERVAL[:AT+FOR] ...\n");
        return 2;
    }
    const int repeat = std::max(1, qEnvironmentVariableIntValue("BENCH_REPEAT"));
    std::printf("%-34s %6s %7s %9s %8s %6s %8s %15s %9s %8s %13s\n", "set-up", "slots", "stored", "reported",
                "neither", "wrong", "set-ups", "reconnections", "ended", "seconds", "latest (ms)");
    std::fflush(stdout);
    for (const SetUp& s : qAsConst(setUps)) {
        for (int r = 0; r < repeat; ++r) {
            const Result result = runOnce(s);
            QString name = QStringLiteral("%1 %2ch %3 %4ms %5x%6s")
                               .arg(s.data)
                               .arg(s.channels)
                               .arg(s.pty ? QStringLiteral("pty") : QStringLiteral("tcp"))
                               .arg(s.answerMaxMs > s.answerMs ? QStringLiteral("%1-%2").arg(s.answerMs).arg(s.answerMaxMs)
                                                               : QString::number(s.answerMs))
                               .arg(s.slotCount)
                               .arg(s.interval);
            if (s.outageAtS >= 0)
                name += QStringLiteral(" out %1+%2s").arg(s.outageAtS).arg(s.outageForS);
            if (!result.setUp) {
                std::printf("%-34s set-up failed\n", qPrintable(name));
                continue;
            }
            std::printf("%-34s %6lld %7d %9d %8lld %6d %8d %15d %9s %8.0f %13lld\n", qPrintable(name),
                        static_cast<long long>(result.slotCount), result.stored, result.reported,
                        static_cast<long long>(result.neither), result.wrong, result.timerStarts - 1,
                        result.reconnections, result.completed ? "end" : "stopped", result.seconds,
                        static_cast<long long>(result.lateMs));
            std::fflush(stdout);
        }
    }
    return 0;
}
