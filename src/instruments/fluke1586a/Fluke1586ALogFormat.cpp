/*
 * Reads a Fluke 1586A CSV log. mapHeader turns the header into one flag per column for the wanted
 * channels. For each later record line, recordTime takes the stamp and selectedValues keeps the
 * flagged fields, so the flag list must be built before any record is read.
 */
#include "fluke1586a/Fluke1586ALogFormat.h"

bool Fluke1586ALogFormat::mapHeader(const QString& header, const QStringList& channelNumbers, QList<bool>& selection)
{
    selection.clear();
    const QStringList fields = header.split(QLatin1Char(','));
    if (fields.size() < 5)
        return false;
    if (!fields.at(0).startsWith(QLatin1String("Record")))
        return false;
    // The flags for Record and Time keep selection aligned with the fields, so selectedValues can
    // use one index for both.
    selection << false;
    if (!fields.at(1).startsWith(QLatin1String("Time")))
        return false;
    selection << false;
    int matches = 0;
    for (int i = 2; i < fields.size(); ++i) {
        const QString& title = fields.at(i);
        if (title.size() < 10)
            return false;
        // mid(3, 3) takes zero-based characters 3 to 5. Titles shorter than 10 were already
        // refused, so the slice is always whole.
        const bool mine = channelNumbers.contains(title.mid(3, 3));
        selection << mine;
        if (mine)
            ++matches;
    }
    // A channel with two columns, or a channel number listed twice, makes the counts differ and
    // fails the header.
    return matches == channelNumbers.size();
}

QDateTime Fluke1586ALogFormat::recordTime(const QStringList& fields)
{
    if (fields.size() < 2)
        return QDateTime();
    return QDateTime::fromString(fields.at(1), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

QStringList Fluke1586ALogFormat::selectedValues(const QStringList& fields, const QList<bool>& selection)
{
    QStringList values;
    for (int i = 0; i < selection.size() && i < fields.size(); ++i) {
        if (selection.at(i))
            values << fields.at(i);
    }
    return values;
}
