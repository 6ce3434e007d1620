/*
 * Builds the rows of an automatic log lazily. start fixes the channels and a start time on a whole
 * wall-clock second. catchUp adds each row that has fallen due through the caller's sample and
 * format callbacks. maxima reports each channel's peak.
 */
#include "hm7731scpi/SimScpiLiveLog.h"

#include <QtNumeric>

void SimScpiLiveLog::start(const QStringList& channels, const QDateTime& wallNow, qint64 monotonicNow)
{
    m_active = true;
    m_channels = channels;
    // Rows fall on whole seconds, as the instrument's own clock ticks.
    const QDateTime t = wallNow.addMSecs(-wallNow.time().msec());
    m_startWall = t;
    // Moves the monotonic start back by the same milliseconds, so 12:00:07.300 becomes 12:00:07 on
    // both clocks.
    m_startMonotonic = monotonicNow - wallNow.time().msec();
    m_rows.clear();
    m_max.clear();
}

void SimScpiLiveLog::catchUp(qint64 monotonicNow, const Sample& sample, const Format& format)
{
    if (!m_active)
        return;
    // Row 0 is due at once, so 2500 ms after the start three rows are due.
    const qint64 due = qMin<qint64>(MaxRows, (monotonicNow - m_startMonotonic) / 1000 + 1);
    while (m_rows.size() < due) {
        const int r = int(m_rows.size());
        const QStringList values = sample(m_channels, m_startMonotonic + r * 1000LL);
        for (int i = 0; i < values.size(); ++i) {
            bool ok = false;
            const double v = values[i].toDouble(&ok);
            while (m_max.size() <= i)
                m_max << qQNaN();
            if (ok && (qIsNaN(m_max[i]) || v > m_max[i]))
                m_max[i] = v;
        }
        m_rows << format(r + 1, m_startWall.addSecs(r), values);
    }
}

QStringList SimScpiLiveLog::maxima() const
{
    QStringList out;
    for (int i = 0; i < m_channels.size(); ++i)
        out << (i < m_max.size() && !qIsNaN(m_max[i]) ? QString::number(m_max[i], 'f', 3) : QString());
    return out;
}
