#pragma once

#include "ReportSegment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>

#include <memory>

class QDateTimeEdit;
class QLineEdit;

// The six rows of time segments (start, end, remark) that the export and
// the time-segment dialog share: enabling, chaining an end to the next
// start, the confirmation checks and storing.
class SegmentRows
{
    Q_DECLARE_TR_FUNCTIONS(SegmentRows)

public:
    enum Problem { None, EmptyRemark, StartBeforeRange, EndAfterRange, OutOfOrder };

    SegmentRows(const QList<QDateTimeEdit*>& starts, const QList<QDateTimeEdit*>& ends,
                const QList<QLineEdit*>& remarks);

    // The rows of a form whose editors are named dateTimeEdit_StartTime1 to
    // 6, dateTimeEdit_EndTime1 to 6 and lineEdit_TimeRemarks1 to 6.
    template <typename Form>
    static std::unique_ptr<SegmentRows> ofForm(const Form* ui)
    {
        return std::make_unique<SegmentRows>(
            QList<QDateTimeEdit*>{ui->dateTimeEdit_StartTime1, ui->dateTimeEdit_StartTime2,
                                  ui->dateTimeEdit_StartTime3, ui->dateTimeEdit_StartTime4,
                                  ui->dateTimeEdit_StartTime5, ui->dateTimeEdit_StartTime6},
            QList<QDateTimeEdit*>{ui->dateTimeEdit_EndTime1, ui->dateTimeEdit_EndTime2, ui->dateTimeEdit_EndTime3,
                                  ui->dateTimeEdit_EndTime4, ui->dateTimeEdit_EndTime5, ui->dateTimeEdit_EndTime6},
            QList<QLineEdit*>{ui->lineEdit_TimeRemarks1, ui->lineEdit_TimeRemarks2, ui->lineEdit_TimeRemarks3,
                              ui->lineEdit_TimeRemarks4, ui->lineEdit_TimeRemarks5, ui->lineEdit_TimeRemarks6});
    }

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
    // What the user is told of check()'s problem; empty when there is none.
    static QString refusal(Problem problem);
    // Rows 1 to count into the group's lists (replacing them).
    void store(ReportSegment& group, int count) const;

    static int count(const QString& text);

private:
    QList<QDateTimeEdit*> m_starts;
    QList<QDateTimeEdit*> m_ends;
    QList<QLineEdit*> m_remarks;
    bool m_chaining = false;
};
