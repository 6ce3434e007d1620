#pragma once

#include "ReportSegment.h"

#include <QDateTime>
#include <QString>

// The request of one verification report. The report page fills the run's
// values, the export dialog the user's choices; the worker and the writers
// read only this record.
struct ReportExportSettings
{
    bool Data = true;
    bool Vertically1 = false;
    bool Horizontally1 = false;
    bool Vertically2 = false;
    bool Horizontally2 = false;
    bool F = false;
    bool FVertically = false;
    bool FHorizontally = false;
    QString Type;
    QString T0;
    QString Z;
    QString CalcMode;
    QString CalcValue;
    QString ScanInterval;
    QString PrintInterval;
    QString Unit1;
    QString Unit2;
    int Unit1Channels = 0;
    int Unit2Channels = 0;
    QString Format;
    QString Path;
    QDateTime RangeStart;
    QDateTime RangeEnd;
    ReportSegment Segments;
    ReportSegment Vertically1Segments;
    ReportSegment Horizontally1Segments;
    ReportSegment Vertically2Segments;
    ReportSegment Horizontally2Segments;
    ReportSegment FSegments;

    // The eight page flags in page order.
    QList<bool> pageFlags() const
    {
        return {Data, Vertically1, Horizontally1, Vertically2, Horizontally2, F, FVertically, FHorizontally};
    }
    // The six groups in the order the writers take them.
    QList<ReportSegment> segmentGroups() const
    {
        return {Segments, Vertically1Segments, Horizontally1Segments, Vertically2Segments, Horizontally2Segments,
                FSegments};
    }
};
