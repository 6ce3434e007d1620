// GUI-thread cost of one calibration sample row (figures, table, database),
// with 100 and with 20,000 rows already in the dialog's table; and the time,
// pages and peak memory of a large calibration report.
#include "CalibrationFixture.h"
#include "CalibrationSession.h"
#include "Fonts.h"
#include "PriorCalibrationReportPDF.h"
#include "PriorCalibration.h"
#include "CalibrationSampleModel.h"
#include "TestDatabase.h"

#include "../ProcessMemory.h"
#include "../BenchProcess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Each probe's reading is 121.000 plus 0.01 per probe index plus 0.001 times (k mod 7), with three
// decimals, so rows differ slightly and repeat every seven rows. For example, probe 3 in row 9
// reads 121.0 + 0.03 + 0.002 = 121.032.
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
    // The start time is taken once. Row k is stamped start plus k seconds, so the stamps rise one
    // second a row.
    const QDateTime start = QDateTime::currentDateTime();
    // k carries on from the rows the table already holds. This way the 20,000-row call continues
    // the 100-row call's times and readings instead of starting them again.
    int k = d.sampleModel()->rowCount();
    // Filling rows are not timed. The loop ends only because each TempDate_slots call adds a row
    // to the sample model; if a call added none, it would never end.
    while (d.sampleModel()->rowCount() < upTo) {
        d.TempDate_slots(0, 0, phase, readings(probes, k), 121.0, start.addSecs(k));
        ++k;
    }
    // Flushes the events that the filling rows queued, so their work does not land in the timed
    // loop.
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < measured; ++i, ++k) {
        d.TempDate_slots(0, 0, phase, readings(probes, k), 121.0, start.addSecs(k));
        // Events are processed after every row, so each row's figure includes the table and figure
        // updates it triggers on the GUI thread, not just the slot call.
        QApplication::processEvents();
    }
    // Nanoseconds divided by 1000 give microseconds, then by `measured`. For example, 200 rows in
    // 40,000,000 ns give 200 µs a row.
    return timer.nsecsElapsed() / 1000.0 / measured;
}

// 3 set points x 3 batches of 20 probes, 301 after-rows per batch and set
// point (ten minutes at 2 s), 151 before-rows.
void benchReport(const QString& path)
{
    const int perBatch = 20, batches = 3;
    const QList<double> setPoints{100, 121, 134};
    Tool::Struct_Calibration record;
    record.Name = QStringLiteral("BIG");
    record.ProbeNumber = QString::number(perBatch);
    record.CalibrationTemp = CalibrationSession::setPointsText(setPoints);
    QStringList labels, states, offsets;
    // Makes 60 channels, P1 to P60, each with the same state and offset text.
    for (int c = 0; c < perBatch * batches; ++c) {
        labels << QStringLiteral("P%1").arg(c + 1);
        states << QStringLiteral("合格");
        offsets << QStringLiteral("0.1000");
    }
    record.ChannelLabel = labels.join(QLatin1Char(','));
    record.ChannelState = states.join(QLatin1Char(','));
    record.ChannelOffset = offsets.join(QLatin1Char(','));
    QList<Tool::Struct_CalibrationData> rows;
    // Builds 3 set points x 3 batches x (151 + 301) rows = 4,068 rows. Each value is the set point
    // + 0.1 + 0.001 x ((row + probe) mod 9).
    for (int i = 0; i < setPoints.size(); ++i)
        for (int b = 0; b < batches; ++b)
            for (int phase : {0, 1})
                for (int r = 0; r < (phase ? 301 : 151); ++r) {
                    QStringList values;
                    for (int m = 0; m < perBatch; ++m)
                        values << QString::number(setPoints[i] + 0.1 + 0.001 * ((r + m) % 9), 'f', 3);
                    rows << Tool::Struct_CalibrationData{record.Name, QString::number(i), QString::number(b),
                                                         phase ? QStringLiteral("校准后指标") : QStringLiteral("校准前指标"),
                                                         QStringLiteral("2026-05-04 10:00:00"),
                                                         QString::number(setPoints[i], 'f', 6), values.join(QLatin1Char(','))};
                }
    // This peak already includes the 4,068 built rows, so the printed growth is what the writer
    // adds on top of them.
    const long before = processMemoryKb("VmHWM:");
    QElapsedTimer timer;
    timer.start();
    PriorCalibrationReportPDF writer(path);
    writer.setReportData(false, 2, QStringLiteral("V1.1.9"), record, rows);
    writer.setPrintSettings(true, true, QStringLiteral("甲公司"));
    writer.setAutograph(QStringLiteral("全部手签"), QString(), QString(), QString(), QString());
    // Both writing and closing must succeed before the line says "written".
    const bool written = writer.writeReport();
    const bool closed = writer.closeReport();
    std::printf("report of 3 set points x 3 batches x 20 probes, 301 after-rows: %s, %d pages, %.1f s, "
                "%lld KiB file, peak memory %ld MiB (%ld MiB before)\n",
                written && closed ? "written" : "FAILED", writer.totalPages(), timer.elapsed() / 1000.0,
                QFileInfo(path).size() / 1024, processMemoryKb("VmHWM:") / 1024, before / 1024);
}
} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets the dialog be shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must run before the QApplication exists, as BenchProcess requires.
    BenchProcess::setUp();
    QApplication app(argc, argv);
    Fonts::install();
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    if (!TestDatabase::reset())
        return 1;
    // First, while the peak memory is still that of the program alone.
    benchReport(dir.filePath(QStringLiteral("big.pdf")));
    const int probes = 20;
    // The lambda builds twenty "℃" units inline for the channel configuration.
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
        // Starts the window's run for this phase before any sample rows arrive.
        d.WindowStart_slots(0, 0, phase);
        const double at100 = microsPerRow(d, phase, 100, 200, probes);
        // The table then holds 300 rows (100 filled plus 200 measured). This call fills it up to
        // 20,000 before timing 200 more.
        const double at20k = microsPerRow(d, phase, 20000, 200, probes);
        std::printf("%s row: %8.1f at 100 rows, %8.1f at 20,000 rows\n",
                    phase == 0 ? "before-calibration (figures)" : "after-calibration (stored) ", at100, at20k);
    }
    return 0;
}
