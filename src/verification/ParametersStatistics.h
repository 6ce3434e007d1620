#pragma once

#include "FValueCalculator.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QVector>
#include <QWidget>

class SampleTableModel;

namespace Ui {
class ParametersStatistics;
}

// Live statistics of one project of an online run: per sample the extremes,
// mean, spreads and standard deviation of each unit group, and the
// accumulated sterilisation value of every channel.
class ParametersStatistics : public QWidget
{
    Q_OBJECT

public:
    explicit ParametersStatistics(QWidget* parent = nullptr);
    ~ParametersStatistics() override;

    void SetStatisticsData(int decimals, QString type, QString interval, QString T0, QString z, QString calcMode,
                           QString calcValue, QStringList labels, QStringList units);
    // One sample, one corrected value per channel in run order.
    void AddStatisticsData(QDateTime time, QList<double> values);

    SampleTableModel* statisticsModel() const { return m_statistics; }
    SampleTableModel* fValueModel() const { return m_fValues; }

private:
    void InitStatisticsTable(const QStringList& axisUnits);
    void InitFValueTable(const QStringList& labels, const QStringList& units);
    void AddStatisticsRow(qint64 msecs, const QList<double>& values);
    void AddFValueRow(qint64 msecs, const QList<double>& values);

    Ui::ParametersStatistics* ui;
    int m_decimals = 2;
    int m_channelCount = 0;
    QStringList m_labels;
    QStringList m_axisUnits;
    QList<bool> m_group1;
    FValueCalculator m_f;
    int m_rowCount = 0;
    SampleTableModel* m_statistics = nullptr;
    SampleTableModel* m_fValues = nullptr;
    QVector<double> m_groupValues;
    QVector<double> m_cells;
};
