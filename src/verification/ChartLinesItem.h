#pragma once

#include "WorkerPool.h"

#include <QGraphicsItem>
#include <QImage>
#include <QLineF>
#include <QPen>
#include <QPointF>
#include <QPointer>
#include <QVector>

namespace QtCharts {
class QChart;
class QXYSeries;
}

// The lines of a live chart, drawn by one item over the plot area instead of
// by the chart's own series. A line series on a chart is outlined again,
// every point of it, whenever it or an axis changes, and a live chart's time
// axis moves every few seconds: with hundreds of channels that outlining
// held up the whole program. This item only keeps the points to draw and
// maps them with the axes as they are when it paints.
//
// Each line stands for a series that stays on the chart, without points, so
// that its pen, its axes and whether it is shown are the series' own: a line
// is drawn with its series' pen, against the axes the series is attached to,
// while the series is on the chart and visible.
class ChartLinesItem : public QGraphicsItem
{
public:
    explicit ChartLinesItem(QtCharts::QChart* chart);

    // One line per series, all empty.
    void setSeries(const QVector<QtCharts::QXYSeries*>& series);
    void setPoints(int index, QVector<QPointF> points);
    QVector<QPointF> points(int index) const;
    // The plot area moved or changed size.
    void plotAreaChanged();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    struct Line
    {
        QPointer<QtCharts::QXYSeries> series;
        QVector<QPointF> points;
    };
    // A line to paint, with what its series gives it, read on the GUI thread.
    struct Job
    {
        QVector<QPointF> points;
        QPen pen;
        double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    };
    QVector<Job> jobs() const;
    static void paintLines(QPainter* painter, const QVector<Job>& jobs, const QRectF& area, double left,
                           double right, const QRectF& clip);

    QtCharts::QChart* m_chart;
    QVector<Line> m_lines;
    QRectF m_area;
    // Threads of the item's own for painting a whole plot in strips.
    WorkerPool m_pool;
    QVector<QImage> m_strips;
};
