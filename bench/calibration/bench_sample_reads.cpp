// The time a calibration sample's reads take in its 1 s slot: a 7731B-VS
// collector (TCP) and a Fluke 1523 readout (pty), read one after the other
// (as the calibration read them up to e536444) and side by side (as it reads
// them since), twelve slots a set-up, on the real clock. Prints the average
// and worst read time of a slot and how many slots the reads outran.
#include "../BenchProcess.h"

#include "CalibrationFixture.h"
#include "ConfigChannels.h"
#include "collection/Collection.h"
#include "collection/CreateCollectionDevice.h"
#include "core/SimFaults.h"
#include "core/SimRegistry.h"
#include "core/SimServer.h"
#include "criteria/CreateCriteriaDevice.h"
#include "criteria/Criteria.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <thread>

namespace {

// A single behaviour that both simulated instruments are given for one round of measurements.
struct SetUp
{
    const char* name;
    // A delay in milliseconds, passed to SimFaults::delayMs.
    int answerMs;  // the instruments' answer time
    bool paced;    // bytes at a slow line's pace (2 ms a byte)
};

bool measure(const SetUp& setUp, int channels, bool sideBySide, int slotCount, const QString& folder)
{
    // Both simulators get the same faults, so the collector and the readout answer equally late.
    SimServer acquisition(createSimInstrument(QStringLiteral("7731B-VS")));
    SimServer reference(createSimInstrument(QStringLiteral("FLUKE 1523")));
    SimFaults faults;
    faults.delayMs = setUp.answerMs;
    faults.bytewise = setUp.paced;
    acquisition.setFaults(faults);
    reference.setFaults(faults);
    // The collector is reached over TCP and the readout through a pty made in the temporary
    // folder. If either fails to start, the whole benchmark ends, because main returns 1.
    if (!acquisition.listenTcp() || !reference.openPty(folder + QStringLiteral("/reference"))) {
        std::printf("%s: simulators did not start\n", setUp.name);
        return false;
    }
    QStringList units;
    for (int i = 0; i < channels; ++i)
        units << QStringLiteral("℃");
    // One "℃" unit per channel, so the scan covers `channels` channels.
    const Tool::Struct_ChannelConfig config = CalibrationFixture::config(QStringLiteral("BENCH"), units, 1);
    std::unique_ptr<Collection> collection(CreateCollectionDevice(QStringLiteral("7731B-VS")));
    std::unique_ptr<Criteria> criteria(CreateCriteriaDevice(QStringLiteral("FLUKE 1523")));
    // The instruments are opened in this order, and the first failure stops the measurement.
    if (!collection->Open(QStringLiteral("网络"), QStringLiteral("127.0.0.1"), QString::number(acquisition.tcpPort()))
        || !collection->SetChannel(QStringLiteral("快速"), ConfigChannels::of(config, channels))
        || !criteria->Open(reference.ptyPath(), 9600)
        || !criteria->SetProbe(QStringLiteral("PT100"), QStringLiteral("4"), 1, 2, 3, 4, 100, 5, 6)) {
        std::printf("%s: instruments did not open\n", setUp.name);
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    qint64 total = 0, worst = 0;
    int over = 0, failed = 0;
    for (int k = 0; k < slotCount; ++k) {
        const qint64 started = clock.elapsed();
        QStringList values;
        double temperature = 0.0;
        QString error;
        bool scanned = false, referenced = false;
        if (sideBySide) {
            // The readout is read on its own thread while this thread scans. The lambda writes
            // referenced, temperature and error by reference, so they are read only after join().
            std::thread reference([&] { referenced = criteria->ReadTemperature(temperature, error); });
            scanned = collection->ReadScan(values);
            reference.join();
        } else {
            scanned = collection->ReadScan(values);
            referenced = criteria->ReadTemperature(temperature, error);
        }
        // A failed slot still counts toward the average and the worst time.
        if (!scanned || !referenced)
            ++failed;
        const qint64 took = clock.elapsed() - started;
        total += took;
        worst = qMax(worst, took);
        // A slot is counted as outrun when its reads took longer than the 1000 ms slot.
        if (took > 1000)
            ++over;
        // Sleeps until one second after the slot's start, so slots begin every 1000 ms. For
        // example, a slot started at 3000 ms whose reads took 350 ms sleeps 650 ms. A slot that
        // ran over gets no sleep, and the next one starts at once.
        const qint64 left = started + 1000 - clock.elapsed();
        if (left > 0)
            QThread::msleep(ulong(left));
    }
    // The average is integer milliseconds. slotCount is at least 1, because countFromEnvironment
    // returns only positive counts.
    std::printf("%-36s %2d channels, %-14s average %4lld ms, worst %4lld ms, over 1 s %d of %d, failed %d\n",
                setUp.name, channels, sideBySide ? "side by side:" : "one by one:", total / slotCount, worst, over,
                slotCount, failed);
    std::fflush(stdout);
    collection->Close();
    criteria->Close();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchProcess::setUp();
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    // The count is 12 unless BENCH_SLOTS holds a positive number.
    const int slotCount = BenchProcess::countFromEnvironment("BENCH_SLOTS", 12);
    const SetUp setUps[] = {
        {"answered at once", 0, false},
        {"answered after 100 ms, 2 ms a byte", 100, true},
        {"answered after 300 ms, 2 ms a byte", 300, true},
        {"answered after 450 ms, 2 ms a byte", 450, true},
    };
    std::printf("a calibration sample's reads (a collector and a reference readout) in 1 s slots\n");
    // That makes 4 set-ups x 2 channel counts x 2 ways = 16 measurements, and any one that cannot
    // start ends the run with 1.
    for (const SetUp& setUp : setUps)
        for (int channels : {4, 32})
            for (bool sideBySide : {false, true})
                if (!measure(setUp, channels, sideBySide, slotCount, folder.path()))
                    return 1;
    return 0;
}
