#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The time segments of one report page. Readers use the first Count entries
// of each list; the lists may hold more (the time-segment dialog keeps all
// six rows so that they come back when it opens again).
struct ReportSegment
{
    QString Count;
    QList<QDateTime> Starts;
    QList<QDateTime> Ends;
    QStringList Remarks;
};
