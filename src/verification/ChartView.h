#pragma once

#include "SampleColumns.h"
#include "SeriesExtremes.h"
#include "SeriesStatistics.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QStringList>
#include <QVector>

#include <QtCharts/QChartView>

#include <vector>

class ChartLinesItem;
class ChartTaggingLine;
class nLineSeries;
class QLabel;
class QThreadPool;
class QTimer;

namespace QtCharts {
class QDateTimeAxis;
class QValueAxis;
}

// Time chart of a verification run: a time axis, a left and an optional right
// value axis, one line per channel, wheel zoom, middle-button pan, a right
// click or double click back to the home view, up to six marker lines and, in
// report mode, a hover label with the statistics of the series under the
// cursor.
//
// A 24-hour run holds 86,400 points per channel, and the live chart up to
// 300 channels. Handing each point to a line series already on a chart costs
// time that grows with the series, so the view keeps every point in arrays of
// its own (live: one time array and one value array per channel, which the
// live table reads too) and puts on the chart only a copy reduced to the
// visible time window: the lowest and the highest point of every pixel
// column, in time order, one replace() per series. The extremes of a column
// come from a summary of each series' blocks of samples that grows with the
// samples (SeriesExtremes), so a redraw costs the plot's width and not the
// run's length. The chart outlines every point of a series again on any
// change of it or of its axes, so a live chart's time axis runs up to half a
// pixel past the newest sample and, until a sample passes it, a redraw puts
// on the chart only the series whose line moved by half a pixel or more; and
// a live chart draws its lines with an item of its own, which only maps the
// points again when an axis moves.
// Live samples mark the series and the axes dirty and a timer redraws a
// visible chart; zooming, panning, a new time window, a resize and showing a
// series reduce again at once.
class ChartView : public QtCharts::QChartView
{
    Q_OBJECT

public:
    explicit ChartView(QWidget* parent = nullptr);
    ~ChartView() override;

    void SetAxes(QString leftUnit, QString rightUnit);
    void SetSeries(QStringList names, QString leftUnit, QString rightUnit, QList<bool> leftAxis);
    void SetReportMode();
    void SetReportSeries(QString title, QStringList names, QString leftUnit, QString rightUnit,
                         QList<bool> leftAxis);
    void SetSeriesColors(int count);

    void GetSeriesColor(int index, QColor& color);
    void RemoveSeries(int index);
    void AddSeries(int index);
    void RemoveAllSeries();
    void ReplaceSeries(int index, QList<QPointF> points);
    void ReplaceSeries(int index, QVector<QPointF> points);
    // A series given as a time column, which many series may share without
    // a copy, and its values at those times, a NaN where it has no point.
    // Drawn exactly as the points (time, value) without the NaNs would be.
    void ReplaceSeries(int index, QVector<double> times, QVector<double> values);
    // Several such series over one time column, reduced side by side.
    void ReplaceSeries(QVector<int> indexes, QVector<double> times, QVector<QVector<double>> values);
    QList<bool> GetAxisFlags();
    void SetStatistics(QList<SeriesStatistics> statistics);

    void SetAxisRange(double leftMin, double leftMax, double rightMin, double rightMax);
    void SetTimeRange(QDateTime start, QDateTime end);
    void InitRange(QDateTime time, QList<double> values);
    void AppendData(QDateTime time, QList<double> values);

    bool AddTaggingLine(QDateTime time, QString text);
    void ClearTaggingLines();

    // Puts the points and axis ranges gathered since the last redraw on the
    // chart now instead of at the next tick of the live timer.
    void RefreshSeries();

    int seriesCount() const { return m_series.size(); }
    nLineSeries* series(int index) const;
    bool isSeriesShown(int index) const;
    // Every point of a series, including the ones the chart does not draw.
    QVector<QPointF> seriesPoints(int index) const;
    // The points the chart draws of a series, in time order.
    QVector<QPointF> drawnPoints(int index) const;
    // The live samples as given to AppendData, a NaN for each missing value.
    const SampleColumns& liveSamples() const { return m_live; }
    QtCharts::QDateTimeAxis* timeAxis() const { return m_timeAxis; }
    QtCharts::QValueAxis* leftAxis() const { return m_leftAxis; }
    QtCharts::QValueAxis* rightAxis() const { return m_rightAxis; }
    bool isRightAxisShown() const;
    QLabel* hoverLabel() const { return m_hoverLabel; }
    QList<ChartTaggingLine*> taggingLines() const { return m_taggingLines; }
    QDateTime windowStart() const { return m_start; }
    QDateTime windowEnd() const { return m_end; }
    double homeLeftMin() const { return m_leftMin; }
    double homeLeftMax() const { return m_leftMax; }
    double homeRightMin() const { return m_rightMin; }
    double homeRightMax() const { return m_rightMax; }
    int legendColumnWidth() const { return m_legendWidth; }
    int legendTotalHeight() const { return m_legendHeight; }

public slots:
    void tooltip(int Number, QPointF point, bool state);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool validIndex(int index) const { return index >= 0 && index < m_series.size(); }
    nLineSeries* createSeries(int index, const QString& name);
    void addAllSeries(const QStringList& names);
    void attach(nLineSeries* series, bool left);
    void restoreHome();
    void placeLegend();
    int legendColumnWidth(const QStringList& names) const;
    void roundTicks(QtCharts::QValueAxis* axis);
    static QString axisTitle(const QString& unit);
    // A series' samples held by the view itself, reduced at once.
    void setOwnSamples(int index, SampleArray xs, SampleArray ys, bool gaps, bool reduceNow = true);
    const SampleArray& xValues(int index) const;
    const SampleArray& yValues(int index) const;
    static void workOutBounds(const SampleArray& xs, int lo, int hi, double xmin, double xmax, int columns,
                              QVector<int>& starts);
    const QVector<int>& columnBounds(const SampleArray& xs, int lo, int hi, double xmin, double xmax,
                                     int columns);
    // What a reduction needs of the chart, read on the GUI thread.
    struct Frame
    {
        double xmin = 0, xmax = 0, plotWidth = 0, plotHeight = 0;
        int columns = 1;
        bool rightShown = false;
        double leftMin = 0, leftMax = 0, rightMin = 0, rightMax = 0;
    };
    // A series' reduced points, and whether they go on the chart and count
    // as reduced for the present view.
    struct Reduction
    {
        QVector<QPointF> points;
        bool draw = true;
        bool stamp = false;
    };
    Frame currentFrame() const;
    void reduce(int index);
    void reduceMany(const QVector<int>& indexes);
    // Thread-safe for distinct series while this thread waits, given what
    // the chart draws of the series now.
    Reduction reduced(int index, const Frame& frame, bool cacheBounds, const QVector<QPointF>* drawn = nullptr);
    void apply(int index, Reduction&& result);
    void draw(int index, QVector<QPointF> points);
    void reduceAll();
    void viewChanged();
    qint64 timeLead() const;
    void applyPendingAxes();
    void blankSeries();
    // Runs a change of the visible ranges and reduces every shown series once
    // afterwards, whatever number of axis signals the change emits.
    template <typename Change>
    void changeView(Change&& change)
    {
        blankSeries();
        const bool outer = !m_batch;
        m_batch = true;
        change();
        if (outer) {
            m_batch = false;
            if (m_reportMode || isVisible())
                reduceAll();
        }
    }
    void liveTick();

    QList<ChartTaggingLine*> m_taggingLines;
    bool m_panning = false;
    QPoint m_lastPan;
    QtCharts::QValueAxis* m_leftAxis = nullptr;
    QtCharts::QValueAxis* m_rightAxis = nullptr;
    QtCharts::QDateTimeAxis* m_timeAxis = nullptr;
    QVector<nLineSeries*> m_series;
    // Live charts draw their lines themselves (see ChartLinesItem).
    ChartLinesItem* m_liveLines = nullptr;
    int m_timeTicks = 5;
    int m_legendWidth = 0;
    int m_legendHeight = 0;
    double m_leftMin = 20;
    double m_leftMax = 100;
    double m_rightMin = 20;
    double m_rightMax = 100;
    QDateTime m_start;
    QDateTime m_end;
    QList<QColor> m_colors;
    QList<bool> m_axisFlags;
    QList<SeriesStatistics> m_statistics;
    QLabel* m_hoverLabel = nullptr;

    // Full-resolution points per series and what the chart shows of them.
    // Report series keep their own times; live series share m_live's.
    SampleColumns m_live;
    QVector<double> m_row;
    std::vector<SampleArray> m_xs;
    std::vector<SampleArray> m_ys;
    QVector<bool> m_own;
    // Series whose NaNs stand for points they do not have (report columns):
    // the reduction counts only their points when it chooses to draw all.
    QVector<bool> m_gaps;
    QVector<SeriesExtremes> m_extremes;
    // Changes of the axes or the plot area, and the one each series'
    // points on the chart were reduced for.
    quint64 m_viewGeneration = 1;
    QVector<quint64> m_seriesGeneration;
    // Each series' last reduction before thinning, and where the column of
    // its last sample began in it.
    struct Reduced
    {
        quint64 generation = 0;
        int columns = 0, lo = 0, first = 0, size = 0;
        int resumeColumn = -1, resumeAt = 0, emittedBefore = -1;
        QVector<QPointF> points;
    };
    QVector<Reduced> m_reduced;
    // Where the pixel columns of the visible window start in the live times,
    // worked out once per redraw for all live series.
    struct Bounds
    {
        const SampleArray* xs = nullptr;
        int size = -1, lo = 0, hi = 0, columns = 0;
        double xmin = 0, xmax = 0;
        QVector<int> starts;
        bool fits(const SampleArray& xs, int lo, int hi, double xmin, double xmax, int columns) const;
    } m_bounds;
    // Threads of the view's own for reducing many live series at once.
    QThreadPool* m_pool = nullptr;
    QVector<bool> m_sorted;
    QVector<bool> m_shown;
    QVector<bool> m_dirty;
    bool m_reportMode = false;
    bool m_batch = false;
    bool m_timeDirty = false;
    bool m_leftDirty = false;
    bool m_rightDirty = false;
    QTimer* m_liveTimer = nullptr;
};
