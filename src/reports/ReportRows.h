#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One report row: the corrected values of a stored row, split by unit.
struct ReportRow
{
    QString Time;  // "MM-dd hh:mm:ss"
    QList<double> Values;
    QList<double> Values1;
    QList<double> Values2;
};

// One time segment resolved to report rows, Start to End both included.
// A run without rows gives ranges whose Start and End are -1.
struct SegmentRange
{
    int Start = -1;
    int End = -1;
    QString StartText;
    QString EndText;
    QString Remark;

    bool hasRows() const { return Start >= 0 && End >= Start; }
    int rowCount() const { return hasRows() ? End - Start + 1 : 0; }
};

// Cumulative F values of the first-unit channels at one report row.
struct FValueRow
{
    QString Time;
    QList<double> Values;
};

// Segment statistics of one range: per channel the seven printed values
// (largest, smallest, mean, largest - mean, mean - smallest,
// largest - smallest, standard deviation), the means, and the ten texts of
// the summary block.
struct SegmentStatistics
{
    QList<QList<double>> ChannelRows;
    QList<double> Means;
    QStringList Summary;
};
