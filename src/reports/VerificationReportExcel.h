#pragma once

#include "ReportData.h"
#include "XlsxWorkbook.h"

#include <QImage>
#include <QObject>

#include <memory>

// Writes a verification report as an Excel workbook (.xlsx): the first sheet
// "首页" with the cover information, then one sheet per selected table page.
// Rows are streamed top-down, so a 24-hour run keeps its memory flat.
class VerificationReportExcel : public QObject
{
    Q_OBJECT

public:
    // The workbook is written beside path and replaces it only when saved.
    explicit VerificationReportExcel(const QString& path);
    ~VerificationReportExcel() override;

    void setReportData(int decimals, const QList<bool>& pages, const Tool::Struct_Parameters& run,
                       const RunValues& rows, const QList<ReportSegment>& groups, const QString& version);
    void setPrintSettings(bool printTime, bool logo, const QString& company);
    // A signer's time is when he confirmed the signature with his password.
    void setAutograph(const QString& mode, const QString& verifier, const QString& verifierTime,
                      const QString& reviewer, const QString& reviewerTime);
    void setCancelFlag(const std::atomic_bool* cancel) { m_data.setCancelFlag(cancel); }

    bool writeHomePage(bool showDevice, const Tool::Struct_VerifyDevice& device);
    bool writeLayout(const QString& name, const QString& image);
    bool writeTrendChart(const QImage& chart);
    // True only when every selected page was written; false when none is.
    bool writeTables();
    // Selects the first sheet, closes the workbook and replaces the target.
    bool saveReport();
    // Why the file system refused the workbook; empty when it did not.
    QString fileError() const;

    const ReportData& data() const { return m_data; }

private:
    using Format = XlsxWorkbook::Format;

    bool writeMergedCell(const QString& text, const Format& format, int row, int column, int span);
    bool writeSectionTitle(const QString& text);
    bool writeTitle();
    bool writeDeviceList(bool show, const Tool::Struct_VerifyDevice& device);
    bool writeSignature();

    bool addTableSheet(const QString& name);
    bool writeSheetTitle(const QString& text, int columns);
    bool writeHeaderRow(const QStringList& cells, int dataColumns);
    bool writeDataRow(const QString& first, const QList<double>& values);
    bool writeCells(const QStringList& cells, const Format& format);
    bool writeRowStatisticsHeader(const QString& quantity);
    bool writeRowStatistics(const QString& time, const QStringList& labels, const QList<double>& values);
    bool writeChannelStatistics(const QString& quantity);
    bool writeSummaryStatistics(const QString& quantity, const QStringList& texts);
    bool openSegment(const SegmentRange& range);
    bool closeSegment(const SegmentRange& range);

    bool writeWorkData();
    bool writeHorizontalTable(int unit);
    bool writeVerticalTable(int unit);
    bool writeFTable();
    bool writeFHorizontalTable();
    bool writeFVerticalTable();
    bool writeVerticalBlocks(const QString& title, int unit, int group);

    Format dataFormat() const;

    ReportData m_data;
    std::unique_ptr<XlsxWorkbook> m_book;
    int m_row = 1;
    QByteArray m_number;  // the text of the number being written
    QImage m_logo;
};
