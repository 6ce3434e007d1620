/*
 * Runs the modal dialog in which the user chooses a verification report's segments, analysis
 * tables, F-value parameters, format and path. SetExportSettings must come first: it keeps a
 * pointer to the caller's ReportExportSettings and loads the segment rows, through SegmentRows,
 * and the table and F controls from it. Checkbox and combo slots then keep dependent controls
 * enabled or cleared. The segment-statistics boxes hand one settings group by pointer to a
 * VerificationReportSegment dialog. pt_OK_clicked checks path, segments, print interval and
 * sterilisation values in that order, and writes the choices back and accepts only when all of
 * them pass.
 */
#include "VerificationReportExport.h"

#include "Prompt.h"
#include "ReportFileName.h"
#include "Tool.h"
#include "VerificationReportSegment.h"
#include "ui_VerificationReportExport.h"

#include <QRegExpValidator>

// Fills the type and mode lists, attaches validators and wires the controls; no settings are
// loaded here.
VerificationReportExport::VerificationReportExport(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::VerificationReportExport)
{
    ui->setupUi(this);
    setModal(true);
    // The lists show the stored words as Tool translates them, so that a
    // choice converts back to its stored word in every language.
    ui->comboBox_Type->clear();
    ui->comboBox_Type->addItems(Tool::TranslateList(
        {QStringLiteral("干热灭菌FH"), QStringLiteral("湿热灭菌F0"), QStringLiteral("巴氏灭菌A0"), QStringLiteral("冻干验证")}));
    ui->comboBox_Mode->clear();
    ui->comboBox_Mode->addItems(Tool::TranslateList({QStringLiteral("整个验证周期"), QStringLiteral("最高温度>xx"),
                                                     QStringLiteral("最低温度>xx"), QStringLiteral("平均温度>xx")}));
    // Every row number passed to SegmentRows below runs from 1 to 6.
    m_rows = SegmentRows::ofForm(ui);
    // QRegExpValidator needs the whole text to match, so the interval takes only digits; an empty
    // edit is still allowed and reads as 0 at OK.
    ui->lineEdit_Interval->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]+$")), ui->lineEdit_Interval));
    // Any mix of digits, minus signs and dots passes here, so malformed numbers are caught only by
    // sterilisationValid at OK.
    for (QLineEdit* edit : {ui->lineEdit_T0, ui->lineEdit_Z, ui->lineEdit_Mode})
        edit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[-0-9.]+$")), edit));

    connect(ui->pushButton_OK, &QPushButton::clicked, this, &VerificationReportExport::pt_OK_clicked);
    connect(ui->pushButton_Route, &QPushButton::clicked, this, &VerificationReportExport::pt_Route_clicked);
    // activated fires only on a user choice, so setting the index in SetSegmentState does not call
    // pt_Segment_clicked.
    connect(ui->comboBox_Segment, QOverload<int>::of(&QComboBox::activated), this,
            &VerificationReportExport::pt_Segment_clicked);
    // textActivated also fires only on a user choice, so selecting the stored type in
    // SetTableState keeps the stored T0 and z instead of the type's preset.
    connect(ui->comboBox_Type, &QComboBox::textActivated, this,
            &VerificationReportExport::pt_Type_clicked);
    // currentIndexChanged also fires on programmatic changes, so selecting the stored mode in
    // SetTableState also sets whether the threshold edit is enabled.
    connect(ui->comboBox_Mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { pt_Mode_clicked(ui->comboBox_Mode->itemText(index)); });
    // stateChanged fires for setChecked as well as clicks, so unchecking a table box in code also
    // clears its statistics box through pageBox.
    connect(ui->checkBox_F, &QCheckBox::stateChanged, this, &VerificationReportExport::pt_F_clicked);
    connect(ui->checkBox_Vertically1, &QCheckBox::stateChanged, this, &VerificationReportExport::pt_Vertically1_clicked);
    connect(ui->checkBox_Vertically2, &QCheckBox::stateChanged, this, &VerificationReportExport::pt_Vertically2_clicked);
    connect(ui->checkBox_Horizontally1, &QCheckBox::stateChanged, this,
            &VerificationReportExport::pt_Horizontally1_clicked);
    connect(ui->checkBox_Horizontally2, &QCheckBox::stateChanged, this,
            &VerificationReportExport::pt_Horizontally2_clicked);
    // clicked fires only on user clicks, so the setChecked(false) calls in pageBox and segmentBox
    // never reopen the segment dialog.
    connect(ui->checkBox_FState, &QCheckBox::clicked, this, &VerificationReportExport::pt_FState_clicked);
    connect(ui->checkBox_Vertically1State, &QCheckBox::clicked, this,
            &VerificationReportExport::pt_Vertically1State_clicked);
    connect(ui->checkBox_Vertically2State, &QCheckBox::clicked, this,
            &VerificationReportExport::pt_Vertically2State_clicked);
    connect(ui->checkBox_Horizontally1State, &QCheckBox::clicked, this,
            &VerificationReportExport::pt_Horizontally1State_clicked);
    connect(ui->checkBox_Horizontally2State, &QCheckBox::clicked, this,
            &VerificationReportExport::pt_Horizontally2State_clicked);
    // Each end-time edit passes its row number, 1 to 5, to SegmentRows::endChanged.
    connect(ui->dateTimeEdit_EndTime1, &QDateTimeEdit::dateTimeChanged, this,
            &VerificationReportExport::dateTimeChanged1_clicked);
    connect(ui->dateTimeEdit_EndTime2, &QDateTimeEdit::dateTimeChanged, this,
            &VerificationReportExport::dateTimeChanged2_clicked);
    connect(ui->dateTimeEdit_EndTime3, &QDateTimeEdit::dateTimeChanged, this,
            &VerificationReportExport::dateTimeChanged3_clicked);
    connect(ui->dateTimeEdit_EndTime4, &QDateTimeEdit::dateTimeChanged, this,
            &VerificationReportExport::dateTimeChanged4_clicked);
    connect(ui->dateTimeEdit_EndTime5, &QDateTimeEdit::dateTimeChanged, this,
            &VerificationReportExport::dateTimeChanged5_clicked);
    connect(ui->dateTimeEdit_EndTime6, &QDateTimeEdit::dateTimeChanged, this,
            &VerificationReportExport::dateTimeChanged6_clicked);
}

VerificationReportExport::~VerificationReportExport()
{
    // ui is a plain uic-generated object made with new, so it is deleted here; m_rows goes with
    // its unique_ptr.
    delete ui;
}

// The settings are kept by pointer and OK writes into them, so they must outlive the dialog.
// Format entries are appended, so PDF comes first when both are allowed. With neither allowed the
// list stays empty, and the route and OK handlers treat that empty text as Excel.
void VerificationReportExport::SetExportSettings(ReportExportSettings* settings, bool pdfAllowed, bool excelAllowed)
{
    m_settings = settings;
    SetSegmentState();
    SetTableState();
    if (pdfAllowed)
        ui->comboBox_Format->addItem(QStringLiteral("PDF"));
    if (excelAllowed)
        ui->comboBox_Format->addItem(QStringLiteral("Excel"));
    ui->comboBox_Format->setCurrentIndex(0);
}

void VerificationReportExport::SetSegmentState()
{
    const ReportExportSettings& s = *m_settings;
    // Every opening proposes the scan interval as the print interval.
    ui->lineEdit_Interval->setText(s.ScanInterval);
    // Segments.Count holds the segment combo's text; text not in the list falls back to the first
    // entry.
    const int selected = ui->comboBox_Segment->findText(s.Segments.Count);
    ui->comboBox_Segment->setCurrentIndex(selected >= 0 ? selected : 0);
    // With one segment, row 1 spans the whole run range and the stored segments are ignored.
    const int n = SegmentRows::count(s.Segments.Count);
    if (n == 1) {
        m_rows->showRow(1, s.RangeStart, s.RangeEnd);
    } else {
        // Rows beyond the stored lists get the whole run range, and a remark is set only where one
        // is stored.
        for (int row = 1; row <= n && row <= 6; ++row) {
            m_rows->showRow(row, s.Segments.Starts.value(row - 1, s.RangeStart),
                            s.Segments.Ends.value(row - 1, s.RangeEnd));
            if (row <= s.Segments.Remarks.size())
                m_rows->showRemark(row, s.Segments.Remarks.at(row - 1));
        }
    }
    // Unused rows from n + 1 to 6 show the whole range, and qMax makes a negative count fill from
    // row 1. Example: n = 3 loads rows 1 to 3 from storage and rows 4 to 6 with RangeStart to
    // RangeEnd.
    for (int row = qMax(n, 0) + 1; row <= 6; ++row)
        m_rows->showRow(row, s.RangeStart, s.RangeEnd);
    // Only the first n rows stay editable, and chaining is switched on only after every row holds
    // its loaded value.
    m_rows->enableRows(n);
    m_rows->setChaining(true);
}

void VerificationReportExport::SetTableState()
{
    const ReportExportSettings& s = *m_settings;
    QString q1, q2;
    // A unit with no name hides all four of its boxes and leaves its caption prefix empty.
    if (s.Unit1.isEmpty()) {
        for (QWidget* w : {static_cast<QWidget*>(ui->checkBox_Vertically1), static_cast<QWidget*>(ui->checkBox_Horizontally1),
                           static_cast<QWidget*>(ui->checkBox_Vertically1State),
                           static_cast<QWidget*>(ui->checkBox_Horizontally1State)})
            w->hide();
    } else {
        q1 = Tool::UnitQuantity(s.Unit1);
    }
    if (s.Unit2.isEmpty()) {
        for (QWidget* w : {static_cast<QWidget*>(ui->checkBox_Vertically2), static_cast<QWidget*>(ui->checkBox_Horizontally2),
                           static_cast<QWidget*>(ui->checkBox_Vertically2State),
                           static_cast<QWidget*>(ui->checkBox_Horizontally2State)})
            w->hide();
    } else {
        q2 = Tool::UnitQuantity(s.Unit2);
    }
    // A unit with one channel or none cannot offer its Vertically box; F values need a first unit
    // of ℃ or ℉.
    if (s.Unit1Channels <= 1)
        ui->checkBox_Vertically1->setEnabled(false);
    if (s.Unit2Channels <= 1)
        ui->checkBox_Vertically2->setEnabled(false);
    if (s.Unit1 != QStringLiteral("℃") && s.Unit1 != QStringLiteral("℉"))
        ui->checkBox_F->setEnabled(false);
    ui->checkBox_Vertically1->setText(q1 + tr("横向分析表"));
    ui->checkBox_Horizontally1->setText(q1 + tr("竖向分析表"));
    ui->checkBox_Vertically2->setText(q2 + tr("横向分析表"));
    ui->checkBox_Horizontally2->setText(q2 + tr("竖向分析表"));
    ui->checkBox_Vertically1State->setText(q1 + tr("横向多段统计"));
    ui->checkBox_Horizontally1State->setText(q1 + tr("竖向多段统计"));
    ui->checkBox_Vertically2State->setText(q2 + tr("横向多段统计"));
    ui->checkBox_Horizontally2State->setText(q2 + tr("竖向多段统计"));

    // Type and CalcMode are stored untranslated, so they are translated before the lookup; a value
    // not in the list leaves the current entry selected.
    const int type = ui->comboBox_Type->findText(Tool::TranslateText(s.Type));
    if (type >= 0)
        ui->comboBox_Type->setCurrentIndex(type);
    ui->lineEdit_T0->setText(s.T0);
    ui->lineEdit_Z->setText(s.Z);
    const int mode = ui->comboBox_Mode->findText(Tool::TranslateText(s.CalcMode));
    if (mode >= 0)
        ui->comboBox_Mode->setCurrentIndex(mode);
    ui->lineEdit_Mode->setText(s.CalcValue);
}

// Any state other than Qt::Checked, including partly checked, unchecks and disables the statistics
// box.
void VerificationReportExport::pageBox(int state, QCheckBox* stateBox)
{
    if (state == Qt::Checked) {
        stateBox->setEnabled(true);
    } else {
        stateBox->setChecked(false);
        stateBox->setEnabled(false);
    }
}

void VerificationReportExport::pt_Vertically1_clicked(int state)
{
    pageBox(state, ui->checkBox_Vertically1State);
}

void VerificationReportExport::pt_Vertically2_clicked(int state)
{
    pageBox(state, ui->checkBox_Vertically2State);
}

void VerificationReportExport::pt_Horizontally1_clicked(int state)
{
    pageBox(state, ui->checkBox_Horizontally1State);
}

void VerificationReportExport::pt_Horizontally2_clicked(int state)
{
    pageBox(state, ui->checkBox_Horizontally2State);
}

// Turning F off clears the three F sub-boxes. FHorizontally also needs more than one first-unit
// channel, and the threshold edit also needs a mode other than the first entry.
void VerificationReportExport::pt_F_clicked(int state)
{
    const bool on = state == Qt::Checked;
    if (!on) {
        ui->checkBox_FVertically->setChecked(false);
        ui->checkBox_FHorizontally->setChecked(false);
        ui->checkBox_FState->setChecked(false);
    }
    ui->checkBox_FVertically->setEnabled(on);
    ui->checkBox_FState->setEnabled(on);
    ui->comboBox_Type->setEnabled(on);
    ui->lineEdit_T0->setEnabled(on);
    ui->lineEdit_Z->setEnabled(on);
    ui->comboBox_Mode->setEnabled(on);
    ui->checkBox_FHorizontally->setEnabled(on && m_settings && m_settings->Unit1Channels > 1);
    ui->lineEdit_Mode->setEnabled(on && Tool::UntranslateText(ui->comboBox_Mode->currentText())
                                            != QStringLiteral("整个验证周期"));
}

// Fills T0 and z with the chosen type's preset pair; for example, the second entry gives T0 121
// and z 10. The last entry, and any text that matches none, gives 0 and 0; sterilisationValid
// skips its checks for that last type, so z = 0 passes there.
void VerificationReportExport::pt_Type_clicked(QString text)
{
    const QString type = Tool::UntranslateText(text);
    if (type == QStringLiteral("干热灭菌FH")) {
        ui->lineEdit_T0->setText(QStringLiteral("170"));
        ui->lineEdit_Z->setText(QStringLiteral("20"));
    } else if (type == QStringLiteral("湿热灭菌F0")) {
        ui->lineEdit_T0->setText(QStringLiteral("121"));
        ui->lineEdit_Z->setText(QStringLiteral("10"));
    } else if (type == QStringLiteral("巴氏灭菌A0")) {
        ui->lineEdit_T0->setText(QStringLiteral("80"));
        ui->lineEdit_Z->setText(QStringLiteral("10"));
    } else {
        ui->lineEdit_T0->setText(QStringLiteral("0"));
        ui->lineEdit_Z->setText(QStringLiteral("0"));
    }
}

void VerificationReportExport::pt_Mode_clicked(QString text)
{
    ui->lineEdit_Mode->setEnabled(Tool::UntranslateText(text) != QStringLiteral("整个验证周期"));
}

// Combo index 0 means one segment, so index + 1 rows are enabled.
void VerificationReportExport::pt_Segment_clicked(int index)
{
    m_rows->enableRows(index + 1);
}

// Only checking opens the dialog, and only once settings exist. Rejecting it unchecks the box, and
// at OK an unchecked group is overwritten with the common segments.
void VerificationReportExport::segmentBox(bool checked, QCheckBox* box, ReportSegment& group)
{
    if (!checked || !m_settings)
        return;
    VerificationReportSegment dialog;
    dialog.SetSegment(m_settings->RangeStart, m_settings->RangeEnd, &group);
    if (dialog.exec() != QDialog::Accepted)
        box->setChecked(false);
}

void VerificationReportExport::pt_FState_clicked(bool checked)
{
    segmentBox(checked, ui->checkBox_FState, m_settings->FSegments);
}

void VerificationReportExport::pt_Vertically1State_clicked(bool checked)
{
    segmentBox(checked, ui->checkBox_Vertically1State, m_settings->Vertically1Segments);
}

void VerificationReportExport::pt_Vertically2State_clicked(bool checked)
{
    segmentBox(checked, ui->checkBox_Vertically2State, m_settings->Vertically2Segments);
}

void VerificationReportExport::pt_Horizontally1State_clicked(bool checked)
{
    segmentBox(checked, ui->checkBox_Horizontally1State, m_settings->Horizontally1Segments);
}

void VerificationReportExport::pt_Horizontally2State_clicked(bool checked)
{
    segmentBox(checked, ui->checkBox_Horizontally2State, m_settings->Horizontally2Segments);
}

// The file filter follows the current format, and the chosen path gets that format's extension; a
// null path leaves the route edit unchanged.
void VerificationReportExport::pt_Route_clicked()
{
    const bool pdf = ui->comboBox_Format->currentText() == QStringLiteral("PDF");
    const QString path = Prompt::instance().getSaveFileName(this, tr("打开文件"), QString(),
                                                            pdf ? QStringLiteral("PDF Files (*.pdf)")
                                                                : QStringLiteral("Excel Files (*.xlsx)"));
    if (path.isNull())
        return;
    // The workbook is Office Open XML: under ".xls" Excel warns and other
    // readers refuse it.
    ui->lineEdit_Route->setText(
        ReportFileName::withExtension(path, pdf ? QStringLiteral("pdf") : QStringLiteral("xlsx")));
}

// Passes when F is off or the last type is chosen. Otherwise T0 and z must parse as numbers with z
// above 0, and the threshold must parse unless the first mode entry is chosen. Example: T0 121, z
// 10 and an empty threshold fail.
bool VerificationReportExport::sterilisationValid() const
{
    if (!ui->checkBox_F->isChecked()
        || Tool::UntranslateText(ui->comboBox_Type->currentText()) == QStringLiteral("冻干验证"))
        return true;
    bool t0 = false, z = false;
    ui->lineEdit_T0->text().toDouble(&t0);
    const double zValue = ui->lineEdit_Z->text().toDouble(&z);
    if (!t0 || !z || zValue <= 0)
        return false;
    if (Tool::UntranslateText(ui->comboBox_Mode->currentText()) != QStringLiteral("整个验证周期")) {
        bool threshold = false;
        ui->lineEdit_Mode->text().toDouble(&threshold);
        return threshold;
    }
    return true;
}

// Each refusal returns before any setting is written, so a refused OK leaves the settings
// untouched and the dialog open.
void VerificationReportExport::pt_OK_clicked()
{
    if (!m_settings)
        return;
    ReportExportSettings& s = *m_settings;
    auto refuse = [this](const QString& text) { Prompt::instance().information(this, tr("提示"), text); };
    const bool pdf = ui->comboBox_Format->currentText() == QStringLiteral("PDF");
    // The format chosen last decides the extension, typed or not.
    const QString path = ReportFileName::withExtension(ui->lineEdit_Route->text().trimmed(),
                                                       pdf ? QStringLiteral("pdf") : QStringLiteral("xlsx"));
    if (path.isEmpty()) {
        refuse(tr("路径设置错误!"));
        return;
    }
    ui->lineEdit_Route->setText(path);
    const int n = ui->comboBox_Segment->currentIndex() + 1;
    // check's result is turned into a message, and an empty message means the first n rows are
    // acceptable.
    const QString segmentRefusal = SegmentRows::refusal(m_rows->check(n, s.RangeStart, s.RangeEnd));
    if (!segmentRefusal.isEmpty()) {
        refuse(segmentRefusal);
        return;
    }
    // The print interval must be a positive multiple of the scan interval. Example with scan 5: 10
    // passes, 12 fails on 12 % 5 = 2, and 3 fails on 3 < 5. A scan interval that reads as 0 skips
    // the check.
    const int print = ui->lineEdit_Interval->text().toInt();
    const int scan = s.ScanInterval.toInt();
    if (scan > 0 && (print < scan || print % scan != 0)) {
        refuse(tr("采集间隔设置错误!"));
        return;
    }
    // T0, z and the threshold go into the F formula: a text the validator
    // lets through ("-", "1.2.3") would read as 0, and z = 0 as infinity.
    if (!sterilisationValid()) {
        refuse(tr("灭菌参数设置错误!"));
        return;
    }

    // Count is saved as the combo text that SetSegmentState looks up on the next opening.
    s.Segments.Count = ui->comboBox_Segment->currentText();
    s.PrintInterval = ui->lineEdit_Interval->text();
    m_rows->store(s.Segments, n);
    // store runs first, so every group whose statistics box is unchecked takes the just-stored
    // common segments. Checked groups keep what the segment dialog set.
    const QList<QPair<QCheckBox*, ReportSegment*>> groups{
        {ui->checkBox_Vertically1State, &s.Vertically1Segments},
        {ui->checkBox_Horizontally1State, &s.Horizontally1Segments},
        {ui->checkBox_Vertically2State, &s.Vertically2Segments},
        {ui->checkBox_Horizontally2State, &s.Horizontally2Segments},
        {ui->checkBox_FState, &s.FSegments}};
    for (const auto& group : groups) {
        if (!group.first->isChecked())
            *group.second = s.Segments;
    }
    s.Data = ui->checkBox_Data->isChecked();
    s.Vertically1 = ui->checkBox_Vertically1->isChecked();
    s.Horizontally1 = ui->checkBox_Horizontally1->isChecked();
    s.Vertically2 = ui->checkBox_Vertically2->isChecked();
    s.Horizontally2 = ui->checkBox_Horizontally2->isChecked();
    s.F = ui->checkBox_F->isChecked();
    s.FVertically = ui->checkBox_FVertically->isChecked();
    s.FHorizontally = ui->checkBox_FHorizontally->isChecked();
    s.Type = Tool::UntranslateText(ui->comboBox_Type->currentText());
    s.T0 = ui->lineEdit_T0->text();
    s.Z = ui->lineEdit_Z->text();
    s.CalcMode = Tool::UntranslateText(ui->comboBox_Mode->currentText());
    s.CalcValue = ui->lineEdit_Mode->text();
    s.Format = ui->comboBox_Format->currentText();
    s.Path = path;
    accept();
}

void VerificationReportExport::dateTimeChanged1_clicked(const QDateTime& time)
{
    m_rows->endChanged(1, time);
}

void VerificationReportExport::dateTimeChanged2_clicked(const QDateTime& time)
{
    m_rows->endChanged(2, time);
}

void VerificationReportExport::dateTimeChanged3_clicked(const QDateTime& time)
{
    m_rows->endChanged(3, time);
}

void VerificationReportExport::dateTimeChanged4_clicked(const QDateTime& time)
{
    m_rows->endChanged(4, time);
}

void VerificationReportExport::dateTimeChanged5_clicked(const QDateTime& time)
{
    m_rows->endChanged(5, time);
}

// Takes no action: changes to the sixth end time are not passed to SegmentRows.
void VerificationReportExport::dateTimeChanged6_clicked(const QDateTime&)
{
}
