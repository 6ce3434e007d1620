#pragma once

#include "PdfReportFrame.h"
#include "ReportData.h"

#include <QImage>
#include <QObject>

#include <memory>

// Prints a verification report into one PDF: the project page, the layout
// page when the run has a layout, the selected table pages and the trend
// chart, every page in the report frame with its number and the total.
class VerificationReportPDF : public QObject
{
    Q_OBJECT

public:
    explicit VerificationReportPDF(const QString& fileName);
    ~VerificationReportPDF() override;

    void setReportData(int decimals, bool layoutPresent, const QList<bool>& pages,
                       const Tool::Struct_Parameters& run, const RunValues& rows,
                       const QList<ReportSegment>& groups, const QString& version);
    void setPrintSettings(bool printTime, bool logo, const QString& company);
    // A signer's time is when he confirmed the signature with his password.
    void setAutograph(const QString& mode, const QString& verifier, const QString& verifierTime,
                      const QString& reviewer, const QString& reviewerTime);
    void setCancelFlag(const std::atomic_bool* cancel) { m_data.setCancelFlag(cancel); }

    bool writeHomePage(bool showDevice, const Tool::Struct_VerifyDevice& device);
    bool writeLayout(const QString& name, const QString& image);
    // True only when every selected page was drawn; false when none is.
    bool writeTables();
    bool writeTrendChart(const QImage& chart);
    // Ends the document; the file replaces the target only when the chart
    // page, the last one, was drawn and the report was not cancelled.
    bool closeReport();
    // Why the file system refused the report; empty when it did not.
    QString fileError() const;

    int totalPages() const { return m_frame->totalPages(); }
    const ReportData& data() const { return m_data; }

    // Labels ordered by their means, largest first; equal means keep their order.
    static QStringList sortByAverage(const QStringList& labels, const QList<double>& means);

private:
    bool newPage();
    bool newTablePage(const QString& title, int rangeIndex, const QList<SegmentRange>& ranges);
    void updateFrame();
    void countPages();
    int writeDeviceList(bool withDevice, const Tool::Struct_VerifyDevice& device);

    int bandY(int band, int height) const { return m_tableTop + height * (band + 1); }
    void shade(int band, int height);
    void segmentLine(int band, int height, const QString& text);

    void writeDataHeader(const QStringList& labels, const QStringList& units, const QString& time);
    void writeChannelHeader(const QStringList& labels);
    void writeDataRow(int& band, const QString& time, const QList<double>& values);
    void writeRowStatisticsHeader(const QString& q);
    void writeRowStatistics(int& band, const QString& time, const QStringList& labels, const QList<double>& values);
    void writeSummaryStatistics(const QString& q, const QStringList& texts);
    void writeChannelStatistics(const QString& q, bool continued);
    void writeChannelRow(int& band, const QString& label, const QList<double>& values);

    bool writeWorkData();
    bool writeHorizontalTable(int unit);
    bool writeVerticalTable(const QString& title, int unit, int group);
    bool writeFTable();
    bool writeFHorizontalTable();

    QPainter& painter() { return m_frame->painter(); }
    bool isOpen() const { return m_frame->isOpen(); }

    ReportData m_data;
    std::unique_ptr<PdfReportFrame> m_frame;
    bool m_layoutPresent = false;
    bool m_complete = false;
    int m_bannerTop = 200;
    int m_tableTop = 400;
    int m_contentHeight = 0;
};
