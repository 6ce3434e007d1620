// Prints what a 24-hour online run of 40 channels at one sample a second
// costs the GUI thread: one live chart page and one live statistics page,
// shown, fed 86,400 samples with the chart's redraw timer running. At each
// checkpoint it also times one redraw of each page after one new sample, and
// the next redraw of the chart in which a new sample moves the time axis,
// which the per-sample figure leaves out because the redraws run on a
// wall-clock timer. A chart redraw counts until the plot is painted.
//
// Usage: QT_QPA_PLATFORM=offscreen bench_live_pages [samples]
// (BENCH_CHANNELS and BENCH_ROWS change the size; samples overrides BENCH_ROWS)

#include "ChartView.h"
#include "Fonts.h"
#include "ParametersChart.h"
#include "ParametersStatistics.h"
#include "Pictures.h"

#include "../ProcessMemory.h"
#include "../BenchProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QtCharts/QDateTimeAxis>

#include <cmath>
#include <cstdio>

namespace {

double milliseconds(QElapsedTimer& timer)
{
    const double ms = timer.nsecsElapsed() / 1e6;
    timer.restart();
    return ms;
}

}

int main(int argc, char** argv)
{
    if (argc > 1)
        qputenv("BENCH_ROWS", argv[1]);
    BenchProcess::setUp();
    QApplication app(argc, argv);
    Pictures::init();
    Fonts::install();
    const int samples = BenchProcess::rows();
    const int channels = BenchProcess::channels();
    // A tenth of the channels on the second axis, 4 of the default 40.
    const int firstAxis = channels - channels / 10;

    QStringList labels, units;
    for (int i = 0; i < channels; ++i) {
        labels << QStringLiteral("T%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        units << (i < firstAxis ? QStringLiteral("℃") : QStringLiteral("kPa"));
    }
    const long startKb = processMemoryKb("VmRSS:");

    QTabWidget tabs;
    auto* chart = new ParametersChart;
    auto* statistics = new ParametersStatistics;
    tabs.addTab(chart, QStringLiteral("chart"));
    tabs.addTab(statistics, QStringLiteral("statistics"));
    tabs.resize(1280, 900);
    chart->SetChartData(2, labels, units);
    statistics->SetStatisticsData(2, QStringLiteral("湿热灭菌F0"), QStringLiteral("1"), QStringLiteral("121"),
                                  QStringLiteral("10"), QStringLiteral("整个验证周期"), QStringLiteral("0"), labels,
                                  units);
    tabs.show();
    app.processEvents();

    const QDateTime start(QDate(2026, 3, 1), QTime(8, 0, 0));
    const QList<int> checkpoints{1000, 10000, 43200, 86400};
    QList<double> values;
    values.reserve(channels);
    QElapsedTimer window, redraw;
    qint64 redrawNs = 0;  // timed redraws inside the window
    ChartView* view = chart->chartView();
    // Painted as the screen would be: the scene gathers what changed and
    // the viewport paints that part (the view's own repaint() leaves out
    // the viewport, where the chart is).
    auto redrawChart = [&] {
        view->RefreshSeries();
        app.processEvents();
        app.processEvents();
    };
    std::printf("samples  GUI cost per sample (mean of the 1,000 samples up to it)  one redraw: chart + "
                "statistics  chart redraw in which the time axis moves\n");
    double firstCost = 0, lastCost = 0;
    double perSample = 0, chartMs = 0, statisticsMs = 0;
    int reported = 0;  // checkpoint whose figures wait for the axis to move
    auto isCheckpoint = [&](int s) { return (checkpoints.contains(s) || s == samples) && s >= 1000; };
    for (int s = 1; s <= samples || reported > 0; ++s) {
        // A window of 1,000 samples ends at each checkpoint (and at the last).
        for (int checkpoint : checkpoints + QList<int>{samples}) {
            if (s == checkpoint - 999) {
                window.start();
                redrawNs = 0;
            }
        }
        values.clear();
        const double heat = std::min(1.0, s / 1800.0);
        for (int i = 0; i < channels; ++i)
            values << (i < firstAxis ? 20 + 101.5 * heat + 0.05 * i + 0.3 * std::sin(s / 60.0 + i)
                              : 100 + 105 * heat + 0.1 * i);
        const QDateTime time = start.addSecs(s - 1);
        chart->AddChartData(time, values);
        statistics->AddStatisticsData(time, values);
        if (reported > 0) {
            // After a checkpoint the run goes on at one sample a redraw, as
            // the timer meets a run of one sample a second, until a sample
            // passes the end of the time axis: that redraw maps and draws
            // every series again, which the live timer makes about every
            // half pixel of time (every 34 s at the end of a day on this plot).
            const bool moves = time.toMSecsSinceEpoch() > view->timeAxis()->max().toMSecsSinceEpoch();
            redraw.start();
            redrawChart();
            const double ms = milliseconds(redraw);
            if (moves) {
                std::printf("%7d  %8.1f us  %8.1f + %6.1f ms  %8.1f ms (sample %d)\n", reported, perSample, chartMs,
                            statisticsMs, ms, s);
                std::fflush(stdout);
                reported = 0;
            }
            continue;
        }
        const bool atCheckpoint = isCheckpoint(s);
        if (isCheckpoint(s + 1)) {
            // The samples come faster than the timer's ticks here: the
            // redraw the timer would have made, so that the next one meets
            // one new sample. Kept out of the per-sample figure.
            const qint64 before = window.nsecsElapsed();
            redrawChart();
            redrawNs += window.nsecsElapsed() - before;
        }
        if (atCheckpoint) {
            // One redraw as the timer makes it in a run of one sample a
            // second: one new sample since the redraw before; then the
            // statistics page painted with its newest rows; kept out of the
            // per-sample figure.
            const qint64 before = window.nsecsElapsed();
            redraw.start();
            redrawChart();
            chartMs = milliseconds(redraw);
            statistics->grab();
            statisticsMs = milliseconds(redraw);
            redrawNs += window.nsecsElapsed() - before;
        }
        app.processEvents();
        if (atCheckpoint) {
            perSample = (window.nsecsElapsed() - redrawNs) / 1000.0 / 1000.0;
            reported = s;
            if (s == 1000)
                firstCost = perSample;
            lastCost = perSample;
        }
    }

    // One redraw of the chart with every series dirty: reduce every series
    // to the plot width and paint.
    QElapsedTimer refresh;
    refresh.start();
    view->SetTimeRange(view->windowStart(), view->windowEnd());
    redrawChart();
    const double refreshMs = refresh.nsecsElapsed() / 1e6;

    std::printf("one refresh (reduce and paint %d series): %.1f ms\n", channels, refreshMs);
    if (firstCost > 0)
        std::printf("cost at the end / cost at 1,000: %.2f (goal <= 1.5)\n", lastCost / firstCost);
    std::printf("memory: %ld MB before the pages, peak %ld MB, now %ld MB (goal: pages <= 200 MB at 40 channels, <= 500 MB at 300 channels or 7 days)\n",
                startKb / 1024, processMemoryKb("VmHWM:") / 1024, processMemoryKb("VmRSS:") / 1024);
    return 0;
}
