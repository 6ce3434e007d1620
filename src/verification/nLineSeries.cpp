/*
 * Passes the series' hover on through hovered(), tagged with Number.
 */
#include "nLineSeries.h"

nLineSeries::nLineSeries(QObject* parent)
    : QtCharts::QLineSeries(parent)
{
}

void nLineSeries::tooltip(QPointF point, bool state)
{
    emit hovered(Number, point, state);
}
