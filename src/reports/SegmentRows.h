#pragma once

#include "ReportSegment.h"

#include <QDateTime>
#include <QList>

class QDateTimeEdit;
class QLineEdit;

// The six rows of time segments (start, end, remark) that the export and
// the time-segment dialog share: enabling, chaining an end to the next
// start, the confirmation checks and storing.
class SegmentRows
{
public:
    enum Problem { None, EmptyRemark, StartBeforeRange, EndAfterRange, OutOfOrder };

    SegmentRows(const QList<QDateTimeEdit*>& starts, const QList<QDateTimeEdit*>& ends,
                const QList<QLineEdit*>& remarks);

    void setChaining(bool on) { m_chaining = on; }
    // A new end of row k (1 to 5) becomes the start of row k + 1, also when
    // that row is disabled.
    void endChanged(int row, const QDateTime& end);
    // Rows 1 to count enabled, the others disabled; no value changes.
    void enableRows(int count);
    void showRow(int row, const QDateTime& start, const QDateTime& end);
    void showRemark(int row, const QString& remark);
    // The checks of rows 1 to count, in order; the first failing one.
    Problem check(int count, const QDateTime& rangeStart, const QDateTime& rangeEnd) const;
    // Rows 1 to count into the group's lists (replacing them).
    void store(ReportSegment& group, int count) const;

    static int count(const QString& text);

private:
    QList<QDateTimeEdit*> m_starts;
    QList<QDateTimeEdit*> m_ends;
    QList<QLineEdit*> m_remarks;
    bool m_chaining = false;
};
