/*
 * Draws one tagging marker on a chart view: a line item owned by the chart and a label owned by
 * the view. The constructor looks up the chart's axes once. SetTagging stores the text and time
 * and connects value-range and plot-area changes to UpdatePosition. UpdatePosition either hides
 * both items or calls place, which sets the line and label from the time axis range and the plot
 * area. Nothing is shown until SetTagging succeeds and the time lies on the axis.
 */
#include "ChartTaggingLine.h"

#include <QGraphicsLineItem>
#include <QLabel>
#include <QPen>
#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QValueAxis>

#include <cstdlib>

using namespace QtCharts;

namespace {
// The constructor picks the line's pen colour from these at random.
const QColor kPalette[10] = {
    QColor(255, 0, 0),   QColor(0, 0, 0),     QColor(0, 0, 128),   QColor(0, 191, 255),
    QColor(0, 100, 0),   QColor(0, 255, 0),   QColor(255, 255, 0), QColor(148, 0, 211),
    QColor(255, 130, 71), QColor(46, 139, 87),
};

template <typename Axis>
Axis* firstAxis(QChart* chart, Qt::Orientation orientation)
{
    const QList<QAbstractAxis*> axes = chart->axes(orientation);
    // Only the first axis of that orientation is checked; it yields null when it is of another
    // type.
    return axes.isEmpty() ? nullptr : qobject_cast<Axis*>(axes.first());
}
}

ChartTaggingLine::ChartTaggingLine(QChartView* view)
    : m_view(view)
{
    // Without a view or chart every pointer stays null, and SetTagging then returns false.
    if (!m_view || !m_view->chart())
        return;
    QChart* chart = m_view->chart();
    m_valueAxis = firstAxis<QValueAxis>(chart, Qt::Vertical);
    m_timeAxis = firstAxis<QDateTimeAxis>(chart, Qt::Horizontal);

    m_label = new QLabel(m_view);
    m_label->setStyleSheet(QStringLiteral(
        "QLabel{color:#1564FF; font-size:11px;background:transparent;  background-color:rgba(0, 0, 0, 0);}"));
    m_label->setMargin(0);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->hide();

    m_line = new QGraphicsLineItem(chart);
    m_line->setPen(QPen(kPalette[std::rand() % 10], 2));
    m_line->setLine(0, 0, 0, 0);
    m_line->setZValue(10);
    m_line->hide();
}

ChartTaggingLine::~ChartTaggingLine()
{
    delete m_line;
    delete m_label;
}

QColor ChartTaggingLine::colour() const
{
    return m_line ? m_line->pen().color() : QColor();
}

bool ChartTaggingLine::SetTagging(QString text, QDateTime time)
{
    if (!m_view || !m_line || text.isEmpty())
        return false;
    m_text = text;
    m_time = time;
    // Splitting on an empty string yields each character, so the label reads top-down, one
    // character per line.
    m_label->setText(text.split(QString(), Qt::SkipEmptyParts).join(QLatin1Char('\n')));
    // UniqueConnection keeps repeated SetTagging calls from connecting the same slot twice.
    if (m_valueAxis)
        connect(m_valueAxis, &QValueAxis::rangeChanged, this, &ChartTaggingLine::RangeChangedY,
                Qt::UniqueConnection);
    connect(m_view->chart(), &QChart::plotAreaChanged, this, &ChartTaggingLine::plotAreaChanged,
            Qt::UniqueConnection);
    if (timeVisible())
        place();
    return true;
}

void ChartTaggingLine::RangeChangedY(double, double)
{
    UpdatePosition();
}

void ChartTaggingLine::plotAreaChanged(QRectF)
{
    UpdatePosition();
}

void ChartTaggingLine::UpdatePosition()
{
    if (!m_line || m_text.isEmpty())
        return;
    if (timeVisible()) {
        place();
    } else {
        m_label->hide();
        m_line->hide();
    }
}

bool ChartTaggingLine::timeVisible() const
{
    if (!m_timeAxis)
        return false;
    // Compared in whole seconds, so a time inside an end second of the axis counts as visible.
    const qint64 t = m_time.toSecsSinceEpoch();
    return t >= m_timeAxis->min().toSecsSinceEpoch() && t <= m_timeAxis->max().toSecsSinceEpoch();
}

void ChartTaggingLine::place()
{
    // Placed from the plot area and the time axis rather than through a
    // series' mapping: the line spans the whole value range anyway, and it
    // must stay right while every series is hidden or only right-axis series
    // are on the chart.
    QChart* chart = m_view->chart();
    const QRectF plot = chart->plotArea();
    const double min = m_timeAxis->min().toMSecsSinceEpoch();
    const double max = m_timeAxis->max().toMSecsSinceEpoch();
    const double t = m_time.toMSecsSinceEpoch();
    // For an axis of 0 to 10000 ms, t = 2500, plot left 50 and width 400, x is 50 + 0.25 × 400 =
    // 150; an empty range puts the line at the left edge.
    const double x = max > min ? plot.left() + (t - min) / (max - min) * plot.width() : plot.left();
    const QPointF bottom(x, plot.bottom());
    const QPointF top(x, plot.top());

    // Chart coordinates go to the scene, then the viewport, then the view widget, because the
    // label is a child widget and not a scene item.
    const QPointF topInView =
        m_view->viewportTransform().map(chart->mapToScene(top)) + QPointF(m_view->viewport()->pos());
    // The label is 15 px wide, 20 px left of the line, and 14 px high per character of the text.
    m_label->setGeometry(int(topInView.x()) - 20, int(topInView.y()), 15, 14 * m_text.size());
    m_label->show();
    m_line->setLine(QLineF(bottom, top));
    m_line->show();
}
