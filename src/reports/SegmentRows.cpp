/*
 * Reads and writes three parallel lists of editors, one entry per row, by shared index. showRow
 * and showRemark count rows from 1, while check and store read the first count rows.
 */
#include "SegmentRows.h"

#include <QDateTimeEdit>
#include <QLineEdit>

SegmentRows::SegmentRows(const QList<QDateTimeEdit*>& starts, const QList<QDateTimeEdit*>& ends,
                         const QList<QLineEdit*>& remarks)
    : m_starts(starts)
    , m_ends(ends)
    , m_remarks(remarks)
{
}

int SegmentRows::count(const QString& text)
{
    bool ok = false;
    // Text that is not a whole base-10 number, such as "" or "3a", counts as 0.
    const int n = text.toInt(&ok, 10);
    return ok ? n : 0;
}

void SegmentRows::endChanged(int row, const QDateTime& end)
{
    // The row is counted from 1, so index row is the start of the next row. Row 6 of six falls
    // outside the list, and nothing changes.
    if (m_chaining && row >= 1 && row < m_starts.size())
        m_starts.at(row)->setDateTime(end);
}

void SegmentRows::enableRows(int count)
{
    for (int i = 0; i < m_starts.size(); ++i) {
        const bool on = i < count;
        m_starts.at(i)->setEnabled(on);
        m_ends.at(i)->setEnabled(on);
        m_remarks.at(i)->setEnabled(on);
    }
}

void SegmentRows::showRow(int row, const QDateTime& start, const QDateTime& end)
{
    m_starts.at(row - 1)->setDateTime(start);
    m_ends.at(row - 1)->setDateTime(end);
}

void SegmentRows::showRemark(int row, const QString& remark)
{
    m_remarks.at(row - 1)->setText(remark);
}

SegmentRows::Problem SegmentRows::check(int count, const QDateTime& rangeStart, const QDateTime& rangeEnd) const
{
    // A count of 0 still checks row 1, and a count of 9 checks all six rows.
    count = qBound(1, count, int(m_starts.size()));
    // The sequence interleaves start1, end1, start2 and so on. The order check therefore needs
    // each end not before its start, and each start not before the previous end. Equal times pass.
    QList<QDateTime> sequence;
    for (int i = 0; i < count; ++i) {
        if (m_remarks.at(i)->text().isEmpty())
            return EmptyRemark;
        sequence << m_starts.at(i)->dateTime() << m_ends.at(i)->dateTime();
    }
    if (sequence.first() < rangeStart)
        return StartBeforeRange;
    if (sequence.last() > rangeEnd)
        return EndAfterRange;
    for (int i = 1; i < sequence.size(); ++i) {
        if (sequence.at(i) < sequence.at(i - 1))
            return OutOfOrder;
    }
    return None;
}

QString SegmentRows::refusal(Problem problem)
{
    switch (problem) {
    case EmptyRemark: return tr("备注信息不能为空!");
    case StartBeforeRange: return tr("开始时间小于开始采集时间!");
    case EndAfterRange: return tr("结束时间大于结束采集时间!");
    case OutOfOrder: return tr("分段时间错误!");
    case None: break;
    }
    return QString();
}

void SegmentRows::store(ReportSegment& group, int count) const
{
    group.Starts.clear();
    group.Ends.clear();
    group.Remarks.clear();
    // Unlike check, count is not clamped here: 0 stores empty lists, and more than six rows stops
    // at six.
    for (int i = 0; i < count && i < m_starts.size(); ++i) {
        group.Starts << m_starts.at(i)->dateTime();
        group.Ends << m_ends.at(i)->dateTime();
        group.Remarks << m_remarks.at(i)->text();
    }
}
