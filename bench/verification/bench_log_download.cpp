// Prints how long downloading a 24-hour log (86,400 rows of 40 channels)
// from the 7731B-VS simulator takes through the driver, over TCP and over a
// pseudo-terminal, on the real clock.
//
// Usage: bench_log_download [rows]

#include "collection/Collection.h"
#include "collection/CreateCollectionDevice.h"
#include "core/SimServer.h"
#include "hm7731scpi/SimScpi7731.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

void download(const char* link, SimServer& sim, const QString& mode, const QString& address, const QString& parameter,
              int rows)
{
    std::unique_ptr<Collection> driver(CreateCollectionDevice(QStringLiteral("7731B-VS")));
    if (!driver->Open(mode, address, parameter)) {
        std::printf("%s: cannot open\n", link);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    driver->ReadLogFile(QStringLiteral("DAY"));
    QString line;
    int lines = 0;
    while (driver->ReadData(line))
        ++lines;
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("%s: %d lines (of %d) in %.2f s%s\n", link, lines, rows + 1, seconds,
                driver->ReadTimedOut() ? ", ended by a time-out" : "");
    std::fflush(stdout);
    driver->Close();
    Q_UNUSED(sim)
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 86400;
    QList<int> channels;
    for (int i = 1; i <= 40; ++i)
        channels << i;
    const auto log = SimScpi7731::makeLog(SimScpi7731::vs(), QStringLiteral("DAY"),
                                          QDateTime(QDate(2026, 3, 1), QTime(0, 0, 0)), rows, channels);
    {
        SimServer sim(new SimScpi7731(SimScpi7731::vs()));
        sim.as<SimScpi7731>()->setLogFiles({log});
        sim.listenTcp();
        download("TCP", sim, QStringLiteral("网络"), QStringLiteral("127.0.0.1"), QString::number(sim.tcpPort()), rows);
    }
    {
        QTemporaryDir dir;
        SimServer sim(new SimScpi7731(SimScpi7731::vs()));
        sim.as<SimScpi7731>()->setLogFiles({log});
        sim.openPty(dir.filePath(QStringLiteral("ttySIM")));
        download("pty", sim, QStringLiteral("串口"), sim.ptyPath(), QStringLiteral("115200"), rows);
    }
    return 0;
}
