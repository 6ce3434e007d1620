#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QStringList>

#include <functional>

// The log file a 7731B-VS/-HT keeps while its automatic logging is on: one
// row a second from the moment logging was switched on. Rows are made when
// somebody next talks to the instrument, each with the time it was due, so
// a file downloaded later holds everything up to that moment.
class SimScpiLiveLog
{
public:
    // The readings of `channels` at `monotonicMs` of the clock.
    using Sample = std::function<QStringList(const QStringList& channels, qint64 monotonicMs)>;
    // Turns one row (time and readings) into a line of the model's layout.
    using Format = std::function<QByteArray(int record, const QDateTime& time, const QStringList& values)>;

    // A day of rows at most: a simulator left logging for weeks stays small.
    static constexpr int MaxRows = 86400;

    bool active() const { return m_active; }
    void start(const QStringList& channels, const QDateTime& wallNow, qint64 monotonicNow);
    // Adds the rows due up to `monotonicNow`.
    void catchUp(qint64 monotonicNow, const Sample& sample, const Format& format);
    void stop() { m_active = false; }

    const QStringList& channels() const { return m_channels; }
    const QList<QByteArray>& rows() const { return m_rows; }
    // Per channel the largest reading logged (texts that are no number are skipped).
    QStringList maxima() const;
    QDateTime startTime() const { return m_startWall; }
    // Time of the last row, or the start while there is none.
    QDateTime lastTime() const { return m_startWall.addSecs(qMax(0, int(m_rows.size()) - 1)); }

private:
    bool m_active = false;
    QStringList m_channels;
    QDateTime m_startWall;
    qint64 m_startMonotonic = 0;
    QList<QByteArray> m_rows;
    QList<double> m_max;
};
