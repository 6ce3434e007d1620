// Prints how long after its taking each scan of a timed run is stamped,
// when the run reads a Fluke 1586A's memory more slowly than its timer
// fills it: the simulator on a pseudo-terminal at 9600 baud, answering each
// question after N ms, measuring each scan 10 ms a channel, its timer at
// 1 s; a counted run through the run's own acquisition on the system
// clock. The simulator's own record of when it took each scan is the truth.
// Per set-up: every stored scan's stamp − taking (with BENCH_ALL=1), the
// worst, the last, the least and the slots missed.
//
// Usage: bench_timed_stamps [SET-UP ...]
//   SET-UP = CHANNELSxSECONDSxANSWER_MS, e.g. 8x40x300
//   (default: 8x40x300 8x120x300).

#include "RunAcquisition.h"
#include "RunInstrumentSetUp.h"
#include "BenchChannelConfig.h"
#include "common/Clock.h"
#include "core/SimServer.h"
#include "fluke1586a/Collection1586A.h"
#include "fluke1586a/Sim1586A.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

struct SetUp
{
    int channels = 8;
    int seconds = 40;
    int answerMs = 300;
};

// The 1586A's input channels: 101-120, then 201-220.
QString channelNumber(int i)
{
    return QString::number(i < 20 ? 101 + i : 201 + i - 20);
}

bool runOnce(const SetUp& s)
{
    QTemporaryDir dir;
    auto* sim = new Sim1586A;
    sim->setMeasureMs(10);
    SimServer server(sim);
    if (!server.openPty(dir.filePath(QStringLiteral("ttyFLUKE"))))
        return false;
    RunInstrumentSetUp::Run run;
    Tool::Struct_AcquisitionDevice device;
    device.Number = 1;
    device.Mode = QStringLiteral("Fluke 1586A");
    device.ScanInterval = 1;
    device.ScanRate = QStringLiteral("默认");
    device.ChannelConfig = QStringLiteral("cfg");
    device.SignalMode = QStringLiteral("串口");
    device.IP_COM = server.ptyPath();
    device.Port_BaudRate = QStringLiteral("9600");
    run.devices << device;
    Tool::Struct_ChannelConfig config = benchChannelConfig(QStringLiteral("cfg"), device.Mode, s.channels);
    for (int i = 0; i < s.channels; ++i)
        config.ChannelNumber[i] = channelNumber(i);
    run.configs << config;
    for (int i = 0; i < s.channels; ++i) {
        RunChannel channel;
        channel.DeviceIndex = 0;
        channel.Offset = QStringLiteral("0");
        channel.Number = QStringLiteral("1-%1").arg(channelNumber(i));
        run.channels << channel;
    }
    run.start = Clock::instance().now();
    run.end = run.start.addSecs(s.seconds);
    Collection1586A driver;
    RunInstrumentSetUp setUp(run);
    // The set-up answers at once: only the run's exchanges are slow.
    if (setUp.prepare(&driver, 0) != RunInstrumentSetUp::Step::Done)
        return false;
    SimFaults slow;
    slow.serialLine = true;
    slow.answerMinMs = slow.answerMaxMs = s.answerMs;
    sim->setFaults(slow);

    RunAcquisition acquisition(RunAcquisition::Settings{{&driver}, &setUp, 1, false, run.start, run.end, {}});
    QMutex mutex;
    QList<int> scans;
    QList<int> timers;
    QList<QDateTime> stamps;
    QObject::connect(
        &acquisition, &RunAcquisition::sample, &acquisition,
        [&](const QDateTime& time, const QStringList& values) {
            QMutexLocker lock(&mutex);
            scans << qRound((values.first().toDouble() - Sim1586A::channelValue(101, 0)) / 0.01);
            timers << sim->timerStarts();
            stamps << time;
        },
        Qt::DirectConnection);
    QThread* worker = QThread::create([&acquisition] { acquisition.run(); });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    driver.Close();

    const bool all = qEnvironmentVariableIntValue("BENCH_ALL") != 0;
    qint64 worst = std::numeric_limits<qint64>::min();
    qint64 least = std::numeric_limits<qint64>::max();
    qint64 last = 0;
    int early = 0;
    QStringList per;
    for (int i = 0; i < scans.size(); ++i) {
        const QDateTime taken = sim->takenAt(scans.at(i), timers.at(i));
        const qint64 after = taken.msecsTo(stamps.at(i));
        worst = std::max(worst, after);
        least = std::min(least, after);
        last = after;
        early += after < 0;
        per << QString::number(after);
        if (qEnvironmentVariableIsSet("HM_STAMP_DEBUG"))
            std::printf("TRUTH scan %d taken %lld stamp %lld\n", scans.at(i), taken.toMSecsSinceEpoch() % 1000000,
                        stamps.at(i).toMSecsSinceEpoch() % 1000000);
    }
    std::printf("%2d channels, %3d s, answers after %3d ms: %3d stored, %d missed, %d set-ups, stamp - taking: "
                "worst %lld ms, last %lld, least %lld, early %d\n",
                s.channels, s.seconds, s.answerMs, int(scans.size()), acquisition.timing().grid().missed(),
                acquisition.progress().starts, static_cast<long long>(worst), static_cast<long long>(last),
                static_cast<long long>(least), early);
    if (all)
        std::printf("  %s\n", qPrintable(per.join(QLatin1Char(' '))));
    std::fflush(stdout);
    return true;
}

bool parse(const QString& text, SetUp& s)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 3)
        return false;
    bool ok[3] = {};
    s.channels = parts.at(0).toInt(&ok[0]);
    s.seconds = parts.at(1).toInt(&ok[1]);
    s.answerMs = parts.at(2).toInt(&ok[2]);
    return ok[0] && ok[1] && ok[2] && s.channels > 0 && s.channels <= 40 && s.seconds > 0 && s.answerMs >= 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("hm.*.debug=false\nhm.*.info=false"));
    QList<SetUp> setUps;
    for (const QString& arg : app.arguments().mid(1)) {
        SetUp s;
        if (!parse(arg, s)) {
            std::fprintf(stderr, "not a set-up: %s (CHANNELSxSECONDSxANSWER_MS)\n", qPrintable(arg));
            return 2;
        }
        setUps << s;
    }
    if (setUps.isEmpty())
        setUps = {{8, 40, 300}, {8, 120, 300}};
    for (const SetUp& s : qAsConst(setUps)) {
        if (!runOnce(s)) {
            std::printf("%dx%dx%d: could not set the instrument up\n", s.channels, s.seconds, s.answerMs);
            return 1;
        }
    }
    return 0;
}
