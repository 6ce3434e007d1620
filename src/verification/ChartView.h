#pragma once

#include "ChartSamples.h"
#include "SeriesReduction.h"
#include "SeriesStatistics.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QStringList>
#include <QVector>

#include <QtCharts/QChartView>

class ChartLinesItem;
class ChartTaggingLine;
class nLineSeries;
class QLabel;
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
// A 24-hour run holds 86,400 points per channel, and the live chart up to 300
// channels. Handing each point to a line series already on a chart costs time
// that grows with the series, so the view keeps every point in arrays of its
// own (ChartSamples; live: one time array and one value array per channel,
// which the live table reads too) and puts on the chart only a copy reduced to
// the visible time window (SeriesReduction), one replace() per series, so a
// redraw costs the plot's width and not the run's length. The chart outlines
// every point of a series again on any change of it or of its axes, so a live
// chart's time axis runs up to half a pixel past the newest sample and, until
// a sample passes it, a redraw puts on the chart only the series whose line
// moved by half a pixel or more; and a live chart draws its lines with an item
// of its own, which only maps the points again when an axis moves.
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
    const SampleColumns& liveSamples() const { return m_samples.live(); }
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
    // What the reduction reads of the chart and of a series, on this thread.
    SeriesReduction::Frame currentFrame() const;
    SeriesReduction::Series reductionInput(int index) const;
    void reduce(int index);
    void reduceMany(const QVector<int>& indexes);
    void apply(int index, SeriesReduction::Result&& result);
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
    ChartSamples m_samples;
    SeriesReduction m_reduction;
    QVector<bool> m_shown;
    QVector<bool> m_dirty;
    bool m_reportMode = false;
    bool m_batch = false;
    bool m_timeDirty = false;
    bool m_leftDirty = false;
    bool m_rightDirty = false;
    QTimer* m_liveTimer = nullptr;
};
