// What showing that an answer was the instrument's own costs one reading,
// over loopback TCP and a pty, on the system clock, against the bare
// exchange (the question and its first line):
// - the Fluke 1586A's reading, held until a count asked at once comes back
//   in step (one more exchange, no waiting beyond it);
// - a temperature source's reading, whose line must stand alone in what is
//   already buffered (no wait: the proof of step comes with the next
//   exchange, see bench_scan_read).
// A pty has no baud rate: the wire time the count's bytes take on a serial
// line at 9600 baud is printed beside the figures.
//
//   bench_answer_in_step [readings]   (default 200)
#include "common/Clock.h"
#include "common/Timing.h"
#include "core/SimRegistry.h"
#include "core/SimServer.h"
#include "support/LineDriver.h"
#include "transport/TextLineReader.h"
#include "transport/ToolCommHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {
struct Figures
{
    double medianMs = 0;
    double meanMs = 0;
    int failed = 0;
};

Figures measure(int readings, const std::function<bool()>& reading)
{
    std::vector<double> ms;
    Figures f;
    for (int i = 0; i < readings; ++i) {
        QElapsedTimer t;
        t.start();
        if (!reading())
            ++f.failed;
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    f.medianMs = ms.at(ms.size() / 2);
    for (double m : ms)
        f.meanMs += m / ms.size();
    return f;
}

void row(const char* what, const char* link, const Figures& bare, const Figures& checked)
{
    std::printf("%-34s %-4s bare %7.2f ms (mean %7.2f)  checked %7.2f ms (mean %7.2f)  cost %7.2f ms  failed %d/%d\n",
                what, link, bare.medianMs, bare.meanMs, checked.medianMs, checked.meanMs,
                checked.medianMs - bare.medianMs, bare.failed, checked.failed);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int readings = argc > 1 ? std::max(5, atoi(argv[1])) : 200;
    QTemporaryDir dir;
    for (const char* link : {"tcp", "pty"}) {
        struct Model
        {
            const char* name;
            const char* what;
            QString question;
            bool count; // confirmed by a count, else by nothing buffered after it
        };
        const Model models[] = {
            {"Fluke 1586A", "Fluke 1586A, confirmed by a count", QStringLiteral("READ?\r\n"), true},
            {"FLUKE 914X", "FLUKE 914X, nothing buffered after", QStringLiteral("SOUR:SENS:DAT?\r\n"), false},
        };
        for (const Model& m : models) {
            SimServer sim(createSimInstrument(QString::fromLatin1(m.name)));
            LineDriver driver;
            ToolCommHost host(&driver);
            TextLineReader reader(host);
            bool open = false;
            if (QByteArray(link) == "tcp") {
                open = sim.listenTcp() && host.openWait(QStringLiteral("网络"), sim.tcpHost(), sim.tcpPort());
            } else {
                open = sim.openPty(dir.filePath(QStringLiteral("ttyBENCH%1").arg(m.count)))
                       && host.openWait(QStringLiteral("串口"), sim.ptyPath(), 9600);
            }
            if (!open) {
                std::printf("%s over %s: could not open\n", m.name, link);
                return 1;
            }
            if (m.count) {
                // One channel scanned, as a run sets it up.
                for (const char* c : {"*RST\r\n", "CONF:TEMP TC,K,(@101)\r\n", "ROUT:CHAN:STAT ON,(@101)\r\n"})
                    reader.writeCommand(QString::fromLatin1(c));
            }
            QString line;
            const Figures bare = measure(readings, [&] { return reader.writeCommand(m.question) && reader.readLine(line); });
            const Figures checked = measure(m.count ? readings : std::max(5, readings / 4), [&] {
                if (!reader.writeCommand(m.question) || !reader.readLine(line))
                    return false;
                if (!m.count)
                    return reader.nothingFollows();
                return reader.confirmInStep(QStringLiteral("DATA:POIN?\r\n"), [](const QString& a) {
                    bool ok = false;
                    a.trimmed().toInt(&ok);
                    return ok;
                });
            });
            row(m.what, link, bare, checked);
            host.closeWait();
        }
    }
    // 10 bits a byte: "DATA:POIN?" with CR LF out, a count of up to four
    // digits with CR LF back.
    std::printf("serial line at 9600 baud: the count's bytes take %.1f to %.1f ms of wire time\n",
                (12 + 3) * 10 / 9.6, (12 + 6) * 10 / 9.6);
    std::printf("a later command proves step from %d ms after the last one\n", Timing::StepProofFloorMs);
    return 0;
}
