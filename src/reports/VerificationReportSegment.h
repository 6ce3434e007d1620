#pragma once

#include "ReportSegment.h"
#include "SegmentRows.h"

#include <QDateTime>
#include <QDialog>

#include <memory>

namespace Ui {
class VerificationReportFSegmentClass;
}

// Gives one report page its own one to six time segments. Confirming writes
// all six rows into the group; closing the window leaves it unchanged.
class VerificationReportSegment : public QDialog
{
    Q_OBJECT

public:
    explicit VerificationReportSegment(QWidget* parent = nullptr);
    ~VerificationReportSegment() override;

    void SetSegment(const QDateTime& rangeStart, const QDateTime& rangeEnd, ReportSegment* group);

public slots:
    void pt_OK_clicked();
    void pt_Segment_clicked(int index);
    void dateTimeChanged1_clicked(const QDateTime& time);
    void dateTimeChanged2_clicked(const QDateTime& time);
    void dateTimeChanged3_clicked(const QDateTime& time);
    void dateTimeChanged4_clicked(const QDateTime& time);
    void dateTimeChanged5_clicked(const QDateTime& time);
    void dateTimeChanged6_clicked(const QDateTime& time);

private:
    Ui::VerificationReportFSegmentClass* ui;
    std::unique_ptr<SegmentRows> m_rows;
    QDateTime m_rangeStart;
    QDateTime m_rangeEnd;
    ReportSegment* m_group = nullptr;
};
