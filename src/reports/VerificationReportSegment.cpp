#include "VerificationReportSegment.h"

#include "Prompt.h"
#include "ui_VerificationReportSegment.h"

VerificationReportSegment::VerificationReportSegment(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::VerificationReportFSegmentClass)
{
    ui->setupUi(this);
    m_rows = std::make_unique<SegmentRows>(
        QList<QDateTimeEdit*>{ui->dateTimeEdit_StartTime1, ui->dateTimeEdit_StartTime2, ui->dateTimeEdit_StartTime3,
                              ui->dateTimeEdit_StartTime4, ui->dateTimeEdit_StartTime5, ui->dateTimeEdit_StartTime6},
        QList<QDateTimeEdit*>{ui->dateTimeEdit_EndTime1, ui->dateTimeEdit_EndTime2, ui->dateTimeEdit_EndTime3,
                              ui->dateTimeEdit_EndTime4, ui->dateTimeEdit_EndTime5, ui->dateTimeEdit_EndTime6},
        QList<QLineEdit*>{ui->lineEdit_TimeRemarks1, ui->lineEdit_TimeRemarks2, ui->lineEdit_TimeRemarks3,
                          ui->lineEdit_TimeRemarks4, ui->lineEdit_TimeRemarks5, ui->lineEdit_TimeRemarks6});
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
    ui->comboBox_Segment->setCurrentIndex(selected >= 0 ? selected : 0);
    const int n = SegmentRows::count(group->Count);
    for (int row = 1; row <= 6; ++row) {
        m_rows->showRow(row, row <= group->Starts.size() ? group->Starts.at(row - 1) : rangeStart,
                        row <= group->Ends.size() ? group->Ends.at(row - 1) : rangeEnd);
        if (row <= group->Remarks.size())
            m_rows->showRemark(row, group->Remarks.at(row - 1));
    }
    m_rows->enableRows(n);
    m_rows->setChaining(true);
}

void VerificationReportSegment::pt_Segment_clicked(int index)
{
    m_rows->enableRows(index + 1);
}

void VerificationReportSegment::pt_OK_clicked()
{
    if (!m_group)
        return;
    const int n = ui->comboBox_Segment->currentIndex() + 1;
    switch (m_rows->check(n, m_rangeStart, m_rangeEnd)) {
    case SegmentRows::EmptyRemark:
        Prompt::instance().information(this, tr("提示"), tr("备注信息不能为空!"));
        return;
    case SegmentRows::StartBeforeRange:
        Prompt::instance().information(this, tr("提示"), tr("开始时间小于开始采集时间!"));
        return;
    case SegmentRows::EndAfterRange:
        Prompt::instance().information(this, tr("提示"), tr("结束时间大于结束采集时间!"));
        return;
    case SegmentRows::OutOfOrder:
        Prompt::instance().information(this, tr("提示"), tr("分段时间错误!"));
        return;
    case SegmentRows::None:
        break;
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
