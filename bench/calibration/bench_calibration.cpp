// GUI-thread cost of one calibration sample row (figures, table, database),
// with 100 and with 20,000 rows already in the dialog's table.
#include "CalibrationFixture.h"
#include "PriorCalibration.h"
#include "CalibrationSampleModel.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {
QStringList readings(int probes, int k)
{
    QStringList list;
    for (int i = 0; i < probes; ++i)
        list << QString::number(121.0 + 0.01 * i + 0.001 * (k % 7), 'f', 3);
    return list;
}

// Adds rows until the table holds `upTo`, then times `measured` more.
double microsPerRow(PriorCalibration& d, int phase, int upTo, int measured, int probes)
{
    const QDateTime start = QDateTime::currentDateTime();
    int k = d.sampleModel()->rowCount();
    while (d.sampleModel()->rowCount() < upTo) {
        d.TempDate_slots(0, 0, phase, readings(probes, k), 121.0, start.addSecs(k));
        ++k;
    }
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < measured; ++i, ++k) {
        d.TempDate_slots(0, 0, phase, readings(probes, k), 121.0, start.addSecs(k));
        QApplication::processEvents();
    }
    return timer.nsecsElapsed() / 1000.0 / measured;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    if (!TestDatabase::reset())
        return 1;
    const int probes = 20;
    Tool::Struct_ChannelConfig twenty = CalibrationFixture::config("BENCH", [] {
        QStringList units;
        for (int i = 0; i < 20; ++i)
            units << QStringLiteral("℃");
        return units;
    }(), 1);
    Tool::addChannelConfig(twenty);
    std::printf("GUI-thread cost of one sample row, %d probes (microseconds)\n", probes);
    for (int phase : {0, 1}) {
        SystemContext context;
        CalibrationFixture::prepare(context, twenty, QStringLiteral("BENCH%1").arg(phase));
        context.ProbeNumber = probes;
        PriorCalibration d;
        d.SetSystemContext(&context);
        d.show();
        d.WindowStart_slots(0, 0, phase);
        const double at100 = microsPerRow(d, phase, 100, 200, probes);
        const double at20k = microsPerRow(d, phase, 20000, 200, probes);
        std::printf("%s row: %8.1f at 100 rows, %8.1f at 20,000 rows\n",
                    phase == 0 ? "before-calibration (figures)" : "after-calibration (stored) ", at100, at20k);
    }
    return 0;
}
