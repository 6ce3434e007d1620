// Prints how long the report chart takes to show a 24-hour run of 40
// channels (86,400 points each), and one wheel zoom with its repaint.
//
// Usage: QT_QPA_PLATFORM=offscreen bench_report_chart
// (BENCH_CHANNELS and BENCH_ROWS change the size)

#include "ChartView.h"
#include "Fonts.h"
#include "nLineSeries.h"
#include "../BenchProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWheelEvent>

#include <cmath>
#include <cstdio>

// Builds synthetic 24-hour data, by default 40 channels of one point a second, and times how the
// report chart takes it. One timer runs through the series set-up, the per-channel replacement,
// the ranges and a first paint. Three wheel notches, each with a repaint, are then timed on their
// own. The exit code says whether the first paint produced a picture.
int main(int argc, char** argv)
{
    BenchProcess::setUp();
    QApplication app(argc, argv);
    Fonts::install();
    const int channels = BenchProcess::channels();
    const int points = BenchProcess::rows();
    // A tenth of the channels on the second axis, 4 of the default 40.
    const int firstAxis = channels - channels / 10;
    const QDateTime start(QDate(2026, 3, 1), QTime(8, 0, 0));
    // Points are 1000 ms apart from the start's epoch milliseconds, so the last point falls on
    // start.addSecs(points - 1), the time range set below.
    const double t0 = double(start.toMSecsSinceEpoch());

    QStringList names;
    QList<bool> flags;
    QVector<QVector<QPointF>> data(channels);
    QList<SeriesStatistics> statistics;
    for (int i = 0; i < channels; ++i) {
        names << QStringLiteral("通道%1").arg(i + 1);
        flags << (i < firstAxis);
        QVector<QPointF>& series = data[i];
        series.reserve(points);
        SeriesStatistics s{1e300, -1e300, 0, 0};
        for (int k = 0; k < points; ++k) {
            const double heat = std::min(1.0, k / 1800.0);
            // First-axis channels rise from 20 toward 121.5 over 1800 samples with a 0.3 ripple;
            // the others go from 100 to 205. For example, at k = 900 heat is 0.5, so a second-axis
            // value is 152.5.
            const double v = i < firstAxis ? 20 + 101.5 * heat + 0.3 * std::sin(k / 60.0 + i) : 100 + 105 * heat;
            series.append(QPointF(t0 + k * 1000.0, v));
            s.Min = std::min(s.Min, v);
            s.Max = std::max(s.Max, v);
            s.Sum += v;
        }
        s.Mean = s.Sum / points;
        statistics << s;
    }

    ChartView view;
    view.SetReportMode();
    view.resize(1400, 800);
    view.show();
    app.processEvents();

    QElapsedTimer timer;
    timer.start();
    view.RemoveAllSeries();
    view.SetReportSeries(QStringLiteral("项目"), names, QStringLiteral("℃"), QStringLiteral("kPa"), flags);
    // The timer is never restarted here, so each printed step is the difference between
    // consecutive readings.
    const double setUp = timer.nsecsElapsed() / 1e6;
    for (int i = 0; i < channels; ++i)
        view.ReplaceSeries(i, data.at(i));
    const double replaced = timer.nsecsElapsed() / 1e6;
    view.SetStatistics(statistics);
    view.SetAxisRange(15, 130, 90, 210);
    view.SetTimeRange(start, start.addSecs(points - 1));
    const double ranged = timer.nsecsElapsed() / 1e6;
    // grab() renders the view at once, so this reading includes the first paint.
    const QPixmap first = view.grab();
    const double shown = timer.nsecsElapsed() / 1e6;
    std::printf("SetReportSeries %.1f ms, %d x ReplaceSeries %.1f ms, ranges %.1f ms, first paint %.1f ms\n", setUp,
                channels, replaced - setUp, ranged - replaced, shown - ranged);
    std::printf("run shown in %.1f ms (goal <= 500 ms)\n", shown);

    for (int notch = 0; notch < 3; ++notch) {
        timer.restart();
        const QPoint at(600, 400);
        // An angle delta of (0, 120) is one standard notch, sent at the same point each time.
        QWheelEvent wheel(QPointF(at), QPointF(view.viewport()->mapToGlobal(at)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
        // repaint() draws synchronously, so the measured time includes the redraw.
        view.viewport()->repaint();
        std::printf("wheel zoom %d with repaint: %.1f ms (goal <= 100 ms)\n", notch + 1, timer.nsecsElapsed() / 1e6);
    }
    BenchProcess::printPeakMemory();
    return first.isNull() ? 1 : 0;
}
