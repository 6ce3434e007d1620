#pragma once

#include "CalibrationReportData.h"
#include "Tool.h"

#include <QObject>
#include <QStringList>

#include <memory>

class PdfReportFrame;

// The calibration report of one stored calibration (pre- or
// post-verification) as a PDF: a first page with the project, set points,
// indices and instruments, a page per set point, batch and block of eight
// channels with the evaluation before calibration and the calibrated
// results, and the deviation summary. Drawn in the GUI thread into the
// shared report page frame, which replaces the target file only when the
// whole report came out.
class PriorCalibrationReportPDF : public QObject
{
    Q_OBJECT
public:
    explicit PriorCalibrationReportPDF(const QString& fileName);
    ~PriorCalibrationReportPDF() override;

    void setReportData(bool posterior, int decimals, const QString& versionText, const Tool::Struct_Calibration& record,
                       const QList<Tool::Struct_CalibrationData>& rows);
    void setPrintSettings(bool showPrintTime, bool showLogo, const QString& companyText);
    // A signer's time is when he confirmed the signature with his password.
    void setAutograph(const QString& mode, const QString& verifier, const QString& verifierTime,
                      const QString& reviewer, const QString& reviewerTime);
    // False when the file is not open or the data cannot make a report.
    bool writeReport();
    // Ends the document; true when the file was written completely.
    bool closeReport();
    // Why the file system refused the report (the file or folder and the
    // system's reason); empty when it did not, also when the data failed.
    QString fileError() const;

    int totalPages() const { return m_totalPages; }
    const CalibrationReportData& data() const { return m_data; }
    static QString ColumnLetters(int n) { return CalibrationReportData::ColumnLetters(n); }

private:
    bool newPage();
    bool newTablePage(const QString& title, const QString& rightText);
    bool newSummaryPage(const QString& title);
    void updateFrame();
    bool isOpen() const;

    bool writeProject();
    bool writeSetPoints();
    bool writeIndices();
    bool writeDeviceList();
    bool writeSetPointTables();
    bool writeStabilityEvaluation(int i, int j, int k);
    bool writeDeviationEvaluation(int i, int j, int k);
    bool writeResultTable(int i, int j, int k);
    bool writeResultHeader(int w, const QString& title, const QStringList& labels);
    bool writeDeviationSummary();

    QString letter(int setPoint) const { return ColumnLetters(setPoint + 1); }
    QString tableTitle(int i) const;
    void text(const QRect& rect, int flags, const QString& s);
    void setFont(int points, bool bold = false);
    void blackPen(double width = 3.0);

    std::unique_ptr<PdfReportFrame> m_frame;
    CalibrationReportData m_data;
    Tool::Struct_Calibration m_record;
    bool m_posterior = false;
    int m_decimals = 2;
    QString m_version;
    QString m_printTime;
    QString m_company;
    bool m_showLogo = false;
    bool m_showPrintTime = false;
    int m_autographMode = 0;
    QString m_verifier, m_reviewer;
    QString m_verifierTime, m_reviewerTime;
    int m_totalPages = 0;
    int m_currentY = 0;
    int m_pageWidth = 0;
    bool m_written = false;
};
