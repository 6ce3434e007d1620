#pragma once

#include <QPointF>
#include <QtCharts/QLineSeries>

// A line series that knows its index in the chart's set-up, so a hover can
// name the statistics record it belongs to.
class nLineSeries : public QtCharts::QLineSeries
{
    Q_OBJECT

public:
    explicit nLineSeries(QObject* parent = nullptr);

    int Number = 0;

signals:
    void hovered(int Number, QPointF point, bool state);

public slots:
    void tooltip(QPointF point, bool state);
};
