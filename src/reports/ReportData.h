#pragma once

#include "ReportRows.h"
#include "ReportSegment.h"
#include "Tool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// What both verification report writers print, prepared once on the report
// worker: corrected rows split by unit, segments resolved to rows, F values
// and the statistics of the analysis pages. The PDF and the Excel writer
// each hold one and print from it, so the two reports cannot disagree.
class ReportData
{
    Q_DECLARE_TR_FUNCTIONS(ReportData)

public:
    enum Page { DataPage, Vertically1Page, Horizontally1Page, Vertically2Page, Horizontally2Page, FPage,
                FVerticallyPage, FHorizontallyPage, PageCount };
    enum Group { CommonGroup, Vertically1Group, Horizontally1Group, Vertically2Group, Horizontally2Group, FGroup,
                 GroupCount };

    ReportData();

    void setReportData(int decimals, const QList<bool>& pages, const Tool::Struct_Parameters& run,
                       const QList<Tool::Struct_ParametersData>& rows, const QList<ReportSegment>& groups,
                       const QString& version);
    void setPrintSettings(bool printTime, bool logo, const QString& company);
    // A signer's time is when he confirmed the signature with his password.
    void setAutograph(const QString& mode, const QString& verifier, const QString& verifierTime,
                      const QString& reviewer, const QString& reviewerTime);

    // Checked by the writers as they go; a set flag ends the report.
    void setCancelFlag(const std::atomic_bool* cancel) { m_cancel = cancel; }
    bool cancelled() const { return m_cancel && m_cancel->load(); }

    // Builds the F rows of every F range; later calls keep the first result.
    void calculateFValue();

    // Printed number text with the report's decimals.
    QString number(double value) const;
    // The same text in UTF-8, kept in buffer (its room is reused from call
    // to call, so a writer printing millions allocates none).
    const char* numberText(double value, QByteArray& buffer) const;
    QStringList numbers(const QList<double>& values) const;

    // The ten cells of one row of a horizontal analysis.
    QStringList rowStatistics(const QString& time, const QStringList& labels, const QList<double>& values) const;
    // Headings both writers print, for the quantity q ("温度"): the nine
    // columns of a horizontal analysis after its time column, the columns of
    // the channel table of a vertical analysis, and the five summary lines of
    // a vertical analysis, the left heading of each line and the right one.
    static QStringList rowStatisticsHeadings(const QString& q);
    static QStringList channelStatisticsHeadings(const QString& q);
    static QStringList summaryHeadings(const QString& q);
    static QStringList summaryDifferenceHeadings();
    // Statistics of the rows first..last; row(i) gives the values of row i.
    SegmentStatistics segmentStatistics(const QStringList& labels, int first, int last,
                                        const std::function<const QList<double>&(int)>& row) const;
    // The vertical page statistics of a range over Values1 (unit 1), Values2
    // (unit 2) or, for unit 0, the F rows of F range index.
    SegmentStatistics rangeStatistics(int unit, int index) const;

    bool pageSelected(int page) const { return page >= 0 && page < m_pages.size() && m_pages.at(page); }
    // Writes the selected pages in order and stops at the first that fails:
    // a page missing from a report must not pass as complete. False as well
    // when no page is selected.
    bool writeSelectedPages(const std::function<bool(int page)>& write) const;
    const QStringList& pageNames() const { return m_pageNames; }
    const QList<SegmentRange>& ranges(int group) const { return m_ranges[group]; }
    const QList<ReportRow>& rows() const { return m_rows; }
    const QList<QList<FValueRow>>& fRows() const { return m_fRows; }
    const Tool::Struct_Parameters& run() const { return m_run; }
    const QStringList& labels(int unit) const { return unit == 1 ? m_labels1 : m_labels2; }
    // The quantity of unit 1 or 2 ("温度"), for column headings.
    QString quantity(int unit) const { return unit == 1 ? m_quantity1 : m_quantity2; }
    // The quantity in page names and titles: with the unit added when both
    // units name one quantity (℃ and ℉), so the two pages stay apart.
    QString pageQuantity(int unit) const;
    // The mode text with the threshold put in ("最高温度>121℃").
    QString modeText() const;
    // Channels of device number (1-based) among the report channels.
    int deviceChannels(int device) const;
    int decimals() const { return m_decimals; }
    const QString& version() const { return m_version; }
    const QString& printTime() const { return m_printTime; }
    bool showPrintTime() const { return m_showPrintTime; }
    bool showLogo() const { return m_showLogo; }
    const QString& company() const { return m_company; }
    int autographMode() const { return m_autographMode; }
    const QString& verifier() const { return m_verifier; }
    const QString& reviewer() const { return m_reviewer; }
    const QString& verifierTime() const { return m_verifierTime; }
    const QString& reviewerTime() const { return m_reviewerTime; }
    int skippedRows() const { return m_skippedRows; }

    // Resolves one group against the times of the report rows.
    static QList<SegmentRange> segmentData(const QList<QDateTime>& times, const ReportSegment& segment);

private:
    QList<QDateTime> filterChannels(const QList<Tool::Struct_ParametersData>& rows);
    // number()'s text where DecimalText covers the value, into digits; 0
    // where it does not.
    int printedDigits(double value, char* digits) const;
    void setTablePages(const QList<bool>& pages);

    int m_decimals = 2;
    QList<bool> m_pages;
    QStringList m_pageNames;
    Tool::Struct_Parameters m_run;
    QString m_version;
    QString m_printTime;
    bool m_showPrintTime = false;
    bool m_showLogo = false;
    QString m_company;
    int m_autographMode = 0;
    QString m_verifier;
    QString m_reviewer;
    QString m_verifierTime;
    QString m_reviewerTime;
    QString m_unit1;
    QString m_unit2;
    QString m_quantity1;
    QString m_quantity2;
    QStringList m_labels1;
    QStringList m_labels2;
    QList<ReportRow> m_rows;
    QList<SegmentRange> m_ranges[GroupCount];
    QList<QList<FValueRow>> m_fRows;
    bool m_fDone = false;
    int m_skippedRows = 0;
    const std::atomic_bool* m_cancel = nullptr;
};
