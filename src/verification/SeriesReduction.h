#pragma once

#include "SampleArray.h"
#include "SeriesExtremes.h"
#include "WorkerPool.h"

#include <QPointF>
#include <QVector>

#include <vector>

namespace QtCharts {
class QXYSeries;
}

// What a time chart draws of each series: a copy of its samples reduced to
// the visible time window, the lowest and the highest point of every pixel
// column, in time order, with the points that would not move the line by
// half a pixel dropped. The extremes of a column come from a summary of the
// series' blocks of samples that grows with the samples (SeriesExtremes), so
// a reduction costs the plot's width and not the run's length.
//
// It keeps per series, between redraws, its summary and where its last
// reduction stopped: while the axes stay, new samples change only the last
// column or add columns after it, and a reduction resumes there. It also
// keeps where the pixel columns start in a time array many series share, and
// threads of its own to reduce many series side by side.
//
// The chart itself is read before a reduction (into a Frame and a Series)
// and changed after it (with the Result), on the GUI thread: a reduction
// reads samples only.
class SeriesReduction
{
public:
    // What a reduction needs of the chart.
    struct Frame
    {
        double xmin = 0, xmax = 0;  // the time axis
        double plotWidth = 0, plotHeight = 0;
        int columns = 1;
    };
    // A series as a reduction reads it.
    struct Series
    {
        const SampleArray* xs = nullptr;
        const SampleArray* ys = nullptr;
        // Points out of time order are drawn as given.
        bool sorted = true;
        // NaNs stand for points the series does not have (report columns):
        // only its points count when choosing to draw all.
        bool gaps = false;
        // The value axis the series is drawn against (axisRange).
        double ymin = 0, ymax = 0;
        // What the chart draws of the series now, when that was reduced for
        // the present view (isCurrent()).
        QVector<QPointF> drawn;
    };
    // The reduced points, and whether they go on the chart and count as
    // reduced for the present view (stamp()).
    struct Result
    {
        QVector<QPointF> points;
        bool draw = true;
        bool stamp = false;
    };

    // The range of the axis of a direction a series is drawn against, in the
    // units of its points (milliseconds since the epoch for a time axis): the
    // axis of that direction attached to it, or, when it has none, the
    // chart's first. False when there is none or the range is empty.
    static bool axisRange(QtCharts::QXYSeries* series, Qt::Orientation orientation, double& min,
                          double& max);
    // Every point of a series, without the NaNs.
    static QVector<QPointF> points(const SampleArray& xs, const SampleArray& ys);

    // count series, none reduced yet.
    void reset(int count);
    // The samples of a series were replaced; xs were its times.
    void forget(int index, const SampleArray* xs);
    // The axes or the plot area changed: every series is to be reduced again.
    void viewChanged() { ++m_viewGeneration; }
    // Whether what the chart draws of a series was reduced for the present view.
    bool isCurrent(int index) const { return m_drawnGeneration.at(size_t(index)) == m_viewGeneration; }
    // What the chart draws of a series now counts as reduced for the present view.
    void stamp(int index) { m_drawnGeneration[size_t(index)] = m_viewGeneration; }

    Result reduce(int index, const Series& series, const Frame& frame);
    // Several series side by side on `threads` threads (the calling one
    // among them), which it waits for. Series whose times are sharedTimes
    // share their pixel columns, worked out once.
    QVector<Result> reduceMany(const QVector<int>& indexes, const QVector<Series>& series, const Frame& frame,
                               int threads, const SampleArray* sharedTimes);

private:
    // Each series' last reduction before thinning, and where the column of
    // its last sample began in it.
    struct Resume
    {
        quint64 generation = 0;
        int columns = 0, lo = 0, first = 0, size = 0;
        int resumeColumn = -1, resumeAt = 0, emittedBefore = -1;
        QVector<QPointF> points;
    };
    // Where the pixel columns of the visible window start in a time array,
    // worked out once per redraw for all the series that share it.
    struct Bounds
    {
        const SampleArray* xs = nullptr;
        int size = -1, lo = 0, hi = 0, columns = 0;
        double xmin = 0, xmax = 0;
        QVector<int> starts;
        bool fits(const SampleArray& xs, int lo, int hi, double xmin, double xmax, int columns) const;
    };

    // Thread-safe for distinct series while the calling thread waits, when
    // cacheBounds is false.
    Result reduced(int index, const Series& series, const Frame& frame, bool cacheBounds);
    static void workOutBounds(const SampleArray& xs, int lo, int hi, double xmin, double xmax, int columns,
                              QVector<int>& starts);
    const QVector<int>& columnBounds(const SampleArray& xs, int lo, int hi, double xmin, double xmax,
                                     int columns);

    std::vector<SeriesExtremes> m_extremes;
    std::vector<Resume> m_resume;
    Bounds m_bounds;
    // Changes of the axes or the plot area, and the one each series'
    // points on the chart were reduced for.
    quint64 m_viewGeneration = 1;
    std::vector<quint64> m_drawnGeneration;
    WorkerPool m_pool;
};
