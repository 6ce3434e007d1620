#pragma once

#include <QDateTime>
#include <QObject>
#include <QRectF>
#include <QString>

#include <QtCharts/QChartView>

class QGraphicsLineItem;
class QLabel;

namespace QtCharts {
class QDateTimeAxis;
class QValueAxis;
}

// A vertical marker line across the plot area at one moment, with its remark
// written top-down beside it. It hides itself while its time lies outside the
// time axis and follows zooming, panning and resizing.
class ChartTaggingLine : public QObject
{
    Q_OBJECT

public:
    explicit ChartTaggingLine(QtCharts::QChartView* view);
    ~ChartTaggingLine() override;

    bool SetTagging(QString text, QDateTime time);
    void UpdatePosition();

    QString text() const { return m_text; }
    QDateTime time() const { return m_time; }
    QLabel* label() const { return m_label; }
    QGraphicsLineItem* line() const { return m_line; }
    QColor colour() const;

public slots:
    void RangeChangedY(double min, double max);
    void plotAreaChanged(QRectF plotArea);

private:
    bool timeVisible() const;
    void place();

    QString m_text;
    QDateTime m_time = QDateTime::currentDateTime();
    QLabel* m_label = nullptr;
    QGraphicsLineItem* m_line = nullptr;
    QtCharts::QValueAxis* m_valueAxis = nullptr;
    QtCharts::QChartView* m_view = nullptr;
    QtCharts::QDateTimeAxis* m_timeAxis = nullptr;
};
