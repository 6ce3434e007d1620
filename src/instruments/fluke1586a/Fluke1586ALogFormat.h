#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The CSV layout of a Fluke 1586A log: a header "Record,Time,<columns>" whose
// column titles carry the channel number in characters 4 to 6, then one
// record per line with its time stamp in field 1 ("yyyy-MM-dd hh:mm:ss.zzz").
class Fluke1586ALogFormat
{
public:
    // A record stands for a time at most this far from its stamp, either side.
    static constexpr int MatchWindowMs = 1000;

    // Maps the header to the channel numbers: one flag per header field,
    // true for a column of one of the channels. True when the header has the
    // 1586A form and every channel has a column.
    static bool mapHeader(const QString& header, const QStringList& channelNumbers, QList<bool>& selection);

    // The time stamp of a record line, invalid when it is not one.
    static QDateTime recordTime(const QStringList& fields);

    // The fields of the flagged columns, in column order.
    static QStringList selectedValues(const QStringList& fields, const QList<bool>& selection);
};
