// Prints how long downloading a 24-hour log takes: one 7731B-VS with 40
// channels (86,400 rows with check digits) from its simulator, over loopback
// TCP and over a pseudo-terminal, into a file as the offline dialog writes
// it. Real clock: every poll the driver makes is a real sleep.
//
// Usage: bench_log_download [rows]   (runs in a temporary folder;
// BENCH_CHANNELS and BENCH_ROWS change the size, rows overrides BENCH_ROWS)

#include "LogDownload.h"
#include "core/SimServer.h"
#include "hm7731scpi/Collection7731B_VS.h"
#include "hm7731scpi/SimScpi7731.h"
#include "../BenchProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

bool download(const QString& kind, const SimScpi7731::LogFile& log, const QTemporaryDir& dir)
{
    auto* instrument = new SimScpi7731(SimScpi7731::vs());
    instrument->setLogFiles({log});
    SimServer sim(instrument);
    QString mode, address, parameter;
    if (kind == QLatin1String("TCP")) {
        if (!sim.listenTcp())
            return false;
        mode = QStringLiteral("网络");
        address = QStringLiteral("127.0.0.1");
        parameter = QString::number(sim.tcpPort());
    } else {
        if (!sim.openPty(dir.filePath(QStringLiteral("ttyBENCH"))))
            return false;
        mode = QStringLiteral("串口");
        address = sim.ptyPath();
        parameter = QStringLiteral("115200");
    }
    Collection7731B_VS driver;
    if (!driver.Open(mode, address, parameter)) {
        std::fprintf(stderr, "%s: open failed\n", qPrintable(kind));
        return false;
    }
    const QString path = dir.filePath(QStringLiteral("WiredData_0.csv"));
    QFile::remove(path);
    QElapsedTimer timer;
    timer.start();
    const LogDownload::Result result = LogDownload::run(driver, log.name, path);
    const double seconds = timer.nsecsElapsed() / 1e9;
    driver.Close();
    qint64 expected = 0;
    for (const QByteArray& line : log.lines)
        expected += line.size() + 1;
    const qint64 size = QFileInfo(path).size();
    if (result != LogDownload::Result::Done || size != expected) {
        std::fprintf(stderr, "%s: result %d, %lld of %lld bytes\n", qPrintable(kind), int(result), size, expected);
        return false;
    }
    std::printf("%s: %d lines, %.1f MB in %.2f s (%.0f lines/s)\n", qPrintable(kind), log.lines.size(),
                size / 1e6, seconds, log.lines.size() / seconds);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1)
        qputenv("BENCH_ROWS", argv[1]);
    BenchProcess::setUp();
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return 1;
    const int rows = BenchProcess::rows();
    QList<int> channels;
    for (int ch = 1; ch <= BenchProcess::channels(); ++ch)
        channels << ch;
    const SimScpi7731::LogFile log = SimScpi7731::makeLog(SimScpi7731::vs(), QStringLiteral("DAY"),
                                                          QDateTime(QDate(2026, 1, 1), QTime(0, 0)), rows, channels);
    const bool ok = download(QStringLiteral("TCP"), log, dir) && download(QStringLiteral("pty"), log, dir);
    BenchProcess::printPeakMemory();
    return ok ? 0 : 1;
}
