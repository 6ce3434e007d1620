#pragma once

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QWidget>

class ChartView;
class SampleTableModel;

namespace Ui {
class ParametersChart;
}

// Live page of one project of an online run: a row per sample with the
// group's largest value red and smallest green, and a trend chart whose
// legend shows and hides single series.
class ParametersChart : public QWidget
{
    Q_OBJECT

public:
    explicit ParametersChart(QWidget* parent = nullptr);
    ~ParametersChart() override;

    void SetChartData(int decimals, QStringList labels, QStringList units);
    // One sample, one value per channel in run order, already corrected.
    void AddChartData(QDateTime time, QList<double> values);

    ChartView* chartView() const { return m_chart; }
    SampleTableModel* dataModel() const { return m_model; }
    QStringList axisUnits() const { return m_axisUnits; }

public slots:
    void pt_Chart_clicked(int row, int column);

private:
    void BuildLegend();

    Ui::ParametersChart* ui;
    QList<bool> m_visible;
    QList<bool> m_leftAxis;
    int m_decimals = 2;
    int m_rowCount = 0;
    int m_channelCount = 0;
    QStringList m_axisUnits;
    QStringList m_labels;
    ChartView* m_chart = nullptr;
    SampleTableModel* m_model = nullptr;
};
