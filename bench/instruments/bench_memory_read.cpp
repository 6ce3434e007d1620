// What reading a Fluke 1586A's scan memory costs a run that reads it as its
// timer fills it: over a pty on the system clock, the simulator answering
// each question after N ms at 9600 baud, 8 or 32 channels, its timer
// at 1 s. For 15 s the program asks the count and, while the memory holds a
// scan, reads the oldest, as the run does. Printed per answer time: the
// scans the timer took and those read, and the median, mean and worst time
// of a count and its read together (a read whose driver hands on the count
// that proved it, showing another scan held, goes without asking, as the
// run does). A reader slower than the timer leaves scans behind in the
// memory, to be read at the end of the run.
//
// The same source builds against an older tree, so the figures before and
// after come from one program:
//
//   bench_memory_read [seconds]   (default 15)
#include "collection/Collection.h"
#include "collection/CreateCollectionDevice.h"
#include "core/SimInstrument.h"
#include "core/SimRegistry.h"
#include "core/SimServer.h"
#include "support/Channels.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {
// The count that proved the read before, where the driver hands it on.
template <class Driver>
auto carriedCount(Driver* driver, int& held, int) -> decltype(driver->ReadMemoryCount(held, std::declval<qint64&>(),
                                                                                      std::declval<qint64&>()))
{
    qint64 sentMs = 0;
    qint64 answeredMs = 0;
    return driver->ReadMemoryCount(held, sentMs, answeredMs);
}

template <class Driver>
bool carriedCount(Driver*, int&, long)
{
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
    QTemporaryDir dir;
    for (const int channelCount : {8, 32})
    for (const int answerMs : {100, 200, 300, 450}) {
        // The 1586A's input channels are 101-120 and 201-220.
        QList<Collection::Channel> channels;
        for (int i = 0; i < channelCount; ++i)
            channels << channel(QString::number(i < 20 ? 101 + i : 201 + i - 20), QStringLiteral("热电偶"), QStringLiteral("K"),
                                QStringLiteral("二线制"), QStringLiteral("℃"), Collection::NoScaling);
        SimServer sim(createSimInstrument(QStringLiteral("Fluke 1586A")));
        if (!sim.openPty(dir.filePath(QStringLiteral("ttyFLUKE%1").arg(answerMs)))) {
            std::printf("could not open a pty\n");
            return 1;
        }
        std::unique_ptr<Collection> driver(CreateCollectionDevice(QStringLiteral("Fluke 1586A")));
        if (!driver->Open(QStringLiteral("串口"), sim.ptyPath(), QStringLiteral("9600"))
            || !driver->SetChannel(QStringLiteral("快速"), channels) || !driver->SetScan(1, 0)) {
            std::printf("could not set the instrument up\n");
            return 1;
        }
        SimFaults faults;
        faults.serialLine = true;
        faults.answerMinMs = answerMs;
        faults.answerMaxMs = answerMs;
        sim.as<SimInstrument>()->setFaults(faults);
        if (!driver->Start()) {
            std::printf("could not start the timer\n");
            return 1;
        }
        QElapsedTimer run;
        run.start();
        std::vector<double> ms;
        int failed = 0;
        while (run.elapsed() < seconds * 1000) {
            QElapsedTimer t;
            t.start();
            int held = 0;
            if ((!carriedCount(driver.get(), held, 0) || held <= 0) && !driver->GetPointCount(held)) {
                ++failed;
                continue;
            }
            if (held <= 0) {
                QThread::msleep(100);
                continue;
            }
            QStringList values;
            if (driver->ReadMemory(values))
                ms.push_back(t.nsecsElapsed() / 1e6);
            else
                ++failed;
        }
        const double taken = run.elapsed() / 1000.0;
        driver->Stop();
        int left = 0;
        driver->GetPointCount(left);
        driver->Close();
        std::sort(ms.begin(), ms.end());
        double mean = 0;
        for (double m : ms)
            mean += m / ms.size();
        std::printf("%2d channels, answers after %3d ms: %5.1f s, %3zu scans read, %3d left in the memory, failed %d; "
                    "count and read median %6.1f ms, mean %6.1f, worst %6.1f\n",
                    channelCount, answerMs, taken, ms.size(), left, failed, ms.empty() ? 0.0 : ms.at(ms.size() / 2), mean,
                    ms.empty() ? 0.0 : ms.back());
    }
    return 0;
}
