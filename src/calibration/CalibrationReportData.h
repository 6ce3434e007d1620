#pragma once

#include "Tool.h"

#include <QList>
#include <QStringList>

// A stored calibration prepared for its report: the sample rows grouped by
// set point, phase and batch (valid channels only), the page count, and the
// figures the report prints. No painting.
class CalibrationReportData
{
public:
    struct SampleRow
    {
        QString time;
        double reference = 0.0;
        QList<double> values;  // one per channel of the batch, uncorrected
    };
    struct BatchGroup
    {
        QStringList labels;
        QList<SampleRow> rows;
    };
    struct SetPointGroup
    {
        double setPoint = 0.0;
        QList<BatchGroup> batches;
    };

    static constexpr int BlockChannels = 8;     // channels of a table block
    static constexpr int SummaryChannels = 10;  // channels of a summary group
    static constexpr int MaxSetPoints = 24;

    // False (nothing prepared) for a record and rows no report can be made
    // of: no set point or more than 24, fewer than one probe per batch,
    // channel lists of unequal lengths, a set point or batch without rows
    // in either phase, a row whose readings do not match its batch.
    bool prepare(const Tool::Struct_Calibration& record, const QList<Tool::Struct_CalibrationData>& rows);
    bool isValid() const { return m_valid; }

    // Pages the report takes: first page, table pages, summary pages.
    int countPages() const;
    // Pages of one batch's result table (8 rows first, 13 on each further
    // page, the closing line taking one place).
    static int tablePages(int rows);
    int summaryGroupsPerPage() const;

    const QStringList& setPointTexts() const { return m_setPointTexts; }
    const QList<SetPointGroup>& before() const { return m_before; }
    const QList<SetPointGroup>& after() const { return m_after; }
    const QStringList& channelStates() const { return m_states; }
    const QList<QList<double>>& batchCorrections() const { return m_corrections; }
    // Labels of every batch of the first set point, in batch order.
    QStringList allLabels() const;

    // Per channel of batch j at set point i (before-calibration rows): the
    // signed reading - reference of the largest magnitude.
    QList<double> maxDeviation(int i, int j) const;
    // Last reference, reference spread (decimals + 1), first and last time.
    QStringList referenceChange(int i, int j, int decimals) const;
    // Sample standard deviation of the corrected after-calibration readings
    // per channel; "--" over fewer than two rows.
    QStringList standardUncertainty(int i, int j, int decimals) const;
    // Per set point, per channel (batch order): the signed corrected
    // deviation of the largest magnitude.
    QList<QStringList> summaryDeviations(int decimals) const;
    double corrected(int batch, int channel, double value) const;

    static QString ColumnLetters(int n);

private:
    bool m_valid = false;
    QStringList m_setPointTexts;
    QList<SetPointGroup> m_before, m_after;
    QStringList m_states;
    QList<QList<double>> m_corrections;
};
