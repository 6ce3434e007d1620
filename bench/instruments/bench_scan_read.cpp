// What one scan read of a 7731B-VS with 32 channels costs a run, over a pty
// on the system clock: the simulator answers 100 or 200 ms after the
// question, one byte every 2 ms (a slow serial line), as the run's own
// figures were taken. Printed per read: the median, mean and worst time of
// ReadScan, and where the driver hands out readings by ticket, the time a
// read and SettleReadings together take (a run's last slot, a stop) and how
// many readings were kept; then the same for the first read of a link opened
// anew, which knows no answer of its instrument yet, with the confirming
// questions that settle asked.
//
// The same source builds against a tree without tickets (the answer guard
// that waited for quiet after each answer), so the figures before and after
// come from one program:
//
//   bench_scan_read [reads]   (default 20)
#include "collection/Collection.h"
#include "collection/CreateCollectionDevice.h"
#include "core/SimInstrument.h"
#include "core/SimRegistry.h"
#include "core/SimServer.h"
#include "support/Channels.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#if __has_include("common/ReadingStep.h")
#define HM_READING_TICKETS 1
#endif

namespace {
struct Figures
{
    double medianMs = 0;
    double meanMs = 0;
    double worstMs = 0;
    int failed = 0;
};

// `prepare` goes before each call, untimed.
template <class Call, class Prepare>
Figures measure(int reads, Call call, Prepare prepare)
{
    std::vector<double> ms;
    Figures f;
    for (int i = 0; i < reads; ++i) {
        prepare();
        QElapsedTimer t;
        t.start();
        if (!call())
            ++f.failed;
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    f.medianMs = ms.at(ms.size() / 2);
    f.worstMs = ms.back();
    for (double m : ms)
        f.meanMs += m / ms.size();
    return f;
}

template <class Call>
Figures measure(int reads, Call call)
{
    return measure(reads, call, [] {});
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int reads = argc > 1 ? std::max(3, atoi(argv[1])) : 20;
    QTemporaryDir dir;
    QList<Collection::Channel> channels;
    for (int i = 1; i <= 32; ++i)
        channels << channel(QString::number(i), QStringLiteral("热电偶"), QStringLiteral("K"), QStringLiteral("二线制"),
                            QStringLiteral("℃"), Collection::NoScaling);
#ifdef HM_READING_TICKETS
    std::printf("guard: readings by ticket, kept once the link shows itself in step\n");
#else
    std::printf("guard: a quiet window after each answer\n");
#endif
    for (const int answerMs : {100, 200}) {
        SimServer sim(createSimInstrument(QStringLiteral("7731B-VS")));
        if (!sim.openPty(dir.filePath(QStringLiteral("ttyVS%1").arg(answerMs)))) {
            std::printf("could not open a pty\n");
            return 1;
        }
        std::unique_ptr<Collection> driver(CreateCollectionDevice(QStringLiteral("7731B-VS")));
        if (!driver->Open(QStringLiteral("串口"), sim.ptyPath(), QStringLiteral("9600"))
            || !driver->SetChannel(QStringLiteral("默认"), channels)) {
            std::printf("could not set the instrument up\n");
            return 1;
        }
        SimFaults faults;
        faults.delayMs = answerMs;
        faults.bytewise = true;
        sim.as<SimInstrument>()->setFaults(faults);
        sim.clearRequests();
        QStringList values;
        const Figures read = measure(reads, [&] { return driver->ReadScan(values); });
        std::printf("32 channels, answer after %d ms, 2 ms a byte (%d bytes): read median %7.1f ms, mean %7.1f, worst %7.1f, failed %d/%d\n",
                    answerMs, int(QByteArray::fromHex(sim.as<SimInstrument>()->replies().value(0).toLatin1()).size()),
                    read.medianMs, read.meanMs, read.worstMs, read.failed, reads);
#ifdef HM_READING_TICKETS
        int kept = 0;
        const Figures settled = measure(reads, [&] {
            if (!driver->ReadScan(values))
                return false;
            const quint64 ticket = driver->LastReadingTicket();
            const bool settledOk = driver->SettleReadings();
            kept += driver->ReadingInStep(ticket) == ReadingStep::Confirmed;
            return settledOk;
        });
        std::printf("%*s read and SettleReadings median %7.1f ms, mean %7.1f, worst %7.1f, kept %d/%d\n", 45, "",
                    settled.medianMs, settled.meanMs, settled.worstMs, kept, reads);
        constexpr int kLinks = 5;
        int firstKept = 0;
        int asked = 0;
        bool reopened = true;
        const Figures first = measure(
            kLinks,
            [&] {
                if (!reopened || !driver->ReadScan(values))
                    return false;
                const quint64 ticket = driver->LastReadingTicket();
                const bool settledOk = driver->SettleReadings();
                firstKept += driver->ReadingInStep(ticket) == ReadingStep::Confirmed;
                asked += sim.as<SimInstrument>()->requests().count(QStringLiteral("*IDN?"));
                return settledOk;
            },
            [&] {
                driver->Close();
                reopened = driver->Open(QStringLiteral("串口"), sim.ptyPath(), QStringLiteral("9600"));
                sim.clearRequests();
            });
        std::printf("%*s a new link's first read and SettleReadings median %7.1f ms, mean %7.1f, worst %7.1f, kept %d/%d, "
                    "confirming questions %d\n",
                    45, "", first.medianMs, first.meanMs, first.worstMs, firstKept, kLinks, asked);
#endif
        driver->Close();
    }
    return 0;
}
