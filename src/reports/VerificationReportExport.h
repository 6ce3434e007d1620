/*
 * Declares the export dialog; it edits a caller-owned ReportExportSettings, reaches the form's
 * widgets through ui and the segment rows through m_rows.
 */
#pragma once

#include "ReportExportSettings.h"
#include "SegmentRows.h"

#include <QDialog>

#include <memory>

class QCheckBox;

namespace Ui {
class VerificationReportExport;
}

// Decides what a verification report contains and where it goes. Works on
// the page's ReportExportSettings: shows the run's values, checks the
// user's choices and writes them back only on a confirmed OK.
class VerificationReportExport : public QDialog
{
    Q_OBJECT

public:
    explicit VerificationReportExport(QWidget* parent = nullptr);
    ~VerificationReportExport() override;

    // Must be called before the dialog is shown; settings stay owned by the caller and must
    // outlive the dialog.
    void SetExportSettings(ReportExportSettings* settings, bool pdfAllowed, bool excelAllowed);

public slots:
    void pt_OK_clicked();
    void pt_Route_clicked();
    void pt_Segment_clicked(int index);
    void pt_Type_clicked(QString text);
    void pt_Mode_clicked(QString text);
    void pt_F_clicked(int state);
    void pt_Vertically1_clicked(int state);
    void pt_Vertically2_clicked(int state);
    void pt_Horizontally1_clicked(int state);
    void pt_Horizontally2_clicked(int state);
    void pt_FState_clicked(bool checked);
    void pt_Vertically1State_clicked(bool checked);
    void pt_Vertically2State_clicked(bool checked);
    void pt_Horizontally1State_clicked(bool checked);
    void pt_Horizontally2State_clicked(bool checked);
    // Each receives a new end time for the segment row given by its number.
    void dateTimeChanged1_clicked(const QDateTime& time);
    void dateTimeChanged2_clicked(const QDateTime& time);
    void dateTimeChanged3_clicked(const QDateTime& time);
    void dateTimeChanged4_clicked(const QDateTime& time);
    void dateTimeChanged5_clicked(const QDateTime& time);
    void dateTimeChanged6_clicked(const QDateTime& time);

private:
    void SetSegmentState();
    void SetTableState();
    void pageBox(int state, QCheckBox* stateBox);
    void segmentBox(bool checked, QCheckBox* box, ReportSegment& group);
    bool sterilisationValid() const;

    // Created in the constructor and deleted in the destructor.
    Ui::VerificationReportExport* ui;
    // Built from ui in the constructor; rows are numbered 1 to 6.
    std::unique_ptr<SegmentRows> m_rows;
    // Null until SetExportSettings; not owned.
    ReportExportSettings* m_settings = nullptr;
};
