/*
 * Lets the user split one report group into one to six time segments that must fit a given range.
 * SetSegment loads the group's count, starts, ends and remarks into six form rows managed by
 * SegmentRows, and the combo box decides how many rows are enabled. A change to the end time of
 * rows one to five is passed to SegmentRows with its row number. OK checks the enabled rows
 * against the range and writes into the group only when no refusal comes back. SetSegment must run
 * first, because OK does nothing without a group.
 */
#include "VerificationReportSegment.h"

#include "Prompt.h"
#include "ui_VerificationReportSegment.h"

VerificationReportSegment::VerificationReportSegment(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::VerificationReportFSegmentClass)
{
    ui->setupUi(this);
    m_rows = SegmentRows::ofForm(ui);
    connect(ui->pushButton_OK, &QPushButton::clicked, this, &VerificationReportSegment::pt_OK_clicked);
    connect(ui->comboBox_Segment, QOverload<int>::of(&QComboBox::activated), this,
            &VerificationReportSegment::pt_Segment_clicked);
    connect(ui->dateTimeEdit_EndTime1, &QDateTimeEdit::dateTimeChanged, this,
            &VerificationReportSegment::dateTimeChanged1_clicked);
    connect(ui->dateTimeEdit_EndTime2, &QDateTimeEdit::dateTimeChanged, this,
            &VerificationReportSegment::dateTimeChanged2_clicked);
    connect(ui->dateTimeEdit_EndTime3, &QDateTimeEdit::dateTimeChanged, this,
            &VerificationReportSegment::dateTimeChanged3_clicked);
    connect(ui->dateTimeEdit_EndTime4, &QDateTimeEdit::dateTimeChanged, this,
            &VerificationReportSegment::dateTimeChanged4_clicked);
    connect(ui->dateTimeEdit_EndTime5, &QDateTimeEdit::dateTimeChanged, this,
            &VerificationReportSegment::dateTimeChanged5_clicked);
    connect(ui->dateTimeEdit_EndTime6, &QDateTimeEdit::dateTimeChanged, this,
            &VerificationReportSegment::dateTimeChanged6_clicked);
}

VerificationReportSegment::~VerificationReportSegment()
{
    delete ui;
}

void VerificationReportSegment::SetSegment(const QDateTime& rangeStart, const QDateTime& rangeEnd,
                                           ReportSegment* group)
{
    m_rangeStart = rangeStart;
    m_rangeEnd = rangeEnd;
    m_group = group;
    const int selected = ui->comboBox_Segment->findText(group->Count);
    // findText gives -1 when Count is not one of the entries, so the first entry is selected
    // instead.
    ui->comboBox_Segment->setCurrentIndex(selected >= 0 ? selected : 0);
    // The number of enabled rows comes from the stored Count text, not from the index just
    // selected.
    const int n = SegmentRows::count(group->Count);
    for (int row = 1; row <= 6; ++row) {
        // A row beyond the stored lists shows the whole range; for example, a group with two
        // starts shows rows 3 to 6 running from rangeStart to rangeEnd.
        m_rows->showRow(row, row <= group->Starts.size() ? group->Starts.at(row - 1) : rangeStart,
                        row <= group->Ends.size() ? group->Ends.at(row - 1) : rangeEnd);
        if (row <= group->Remarks.size())
            m_rows->showRemark(row, group->Remarks.at(row - 1));
    }
    m_rows->enableRows(n);
    // Chaining is switched on only after every row and the enabled count have been set.
    m_rows->setChaining(true);
}

void VerificationReportSegment::pt_Segment_clicked(int index)
{
    // The index is zero-based and the rows are one-based, so index 2 enables three rows.
    m_rows->enableRows(index + 1);
}

void VerificationReportSegment::pt_OK_clicked()
{
    if (!m_group)
        return;
    const int n = ui->comboBox_Segment->currentIndex() + 1;
    // An empty refusal means every checked row passed, and the group is then updated.
    const QString refusal = SegmentRows::refusal(m_rows->check(n, m_rangeStart, m_rangeEnd));
    if (!refusal.isEmpty()) {
        Prompt::instance().information(this, tr("提示"), refusal);
        return;
    }
    m_group->Count = ui->comboBox_Segment->currentText();
    // All six rows: the ones beyond the count come back when the dialog
    // opens again for this group.
    m_rows->store(*m_group, 6);
    accept();
}

void VerificationReportSegment::dateTimeChanged1_clicked(const QDateTime& time)
{
    m_rows->endChanged(1, time);
}

void VerificationReportSegment::dateTimeChanged2_clicked(const QDateTime& time)
{
    m_rows->endChanged(2, time);
}

void VerificationReportSegment::dateTimeChanged3_clicked(const QDateTime& time)
{
    m_rows->endChanged(3, time);
}

void VerificationReportSegment::dateTimeChanged4_clicked(const QDateTime& time)
{
    m_rows->endChanged(4, time);
}

void VerificationReportSegment::dateTimeChanged5_clicked(const QDateTime& time)
{
    m_rows->endChanged(5, time);
}

void VerificationReportSegment::dateTimeChanged6_clicked(const QDateTime&)
{
}
