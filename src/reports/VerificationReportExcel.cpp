/*
 * Builds a verification report as an .xlsx workbook on top of XlsxWorkbook, while ReportData holds
 * the run, its rows, segments, settings and signatures and supplies every number and label. A
 * caller first hands over data, print settings and signatures, then writes the cover sheet, any
 * layout pictures and the trend chart, then the table sheets through writeTables, and finally
 * calls saveReport. The sheet writers share the row cursor m_row, which writeHomePage and
 * addTableSheet reset to 1 when a sheet begins. Each writer returns false on the first failed
 * workbook call, so the && chains stop there. The cancel flag given to ReportData is polled
 * between rows or segments, and a cancelled report is dropped unsaved.
 */
#include "VerificationReportExcel.h"

#include "RunRecordBuilder.h"

#include <QBuffer>
#include <QDataStream>

#include <algorithm>

namespace {

using Format = XlsxWorkbook::Format;

// Cell formats shared by all sheets: font size, alignment, a flag and an empty background;
// dataFormat copies kDefault and only sets its background.
const Format kDefault{12, XlsxWorkbook::Left, true, {}};
const Format kSheetTitle{16, XlsxWorkbook::Center, true, {}};
const Format kHeading{14, XlsxWorkbook::Center, true, {}};
const Format kHomeTitle{16, XlsxWorkbook::Center, false, {}};
const Format kSecondTitle{12, XlsxWorkbook::Left, false, {}};
const Format kSection{14, XlsxWorkbook::Left, false, {}};
const Format kPlain{12, XlsxWorkbook::Left, false, {}};
const Format kDeviceList{12, XlsxWorkbook::Center, false, {}};
// Background of every fifth data row, chosen in dataFormat.
const QColor kShade(205, 205, 193);

}

// The logo is squeezed to 450x171 regardless of its aspect; when the resource fails to load,
// m_logo stays a null image.
VerificationReportExcel::VerificationReportExcel(const QString& path)
    : m_book(std::make_unique<XlsxWorkbook>(path))
{
    const QImage logo = QImage(QStringLiteral(":/HMQR5800/Image/Logo.png"));
    if (!logo.isNull())
        m_logo = logo.scaled(450, 171, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

VerificationReportExcel::~VerificationReportExcel() = default;

// The three setters only forward to m_data, and every writer reads its input back from there, so
// they must run before writeHomePage and writeTables.
void VerificationReportExcel::setReportData(int decimals, const QList<bool>& pages,
                                            const Tool::Struct_Parameters& run, const RunValues& rows,
                                            const QList<ReportSegment>& groups, const QString& version)
{
    m_data.setReportData(decimals, pages, run, rows, groups, version);
}

void VerificationReportExcel::setPrintSettings(bool printTime, bool logo, const QString& company)
{
    m_data.setPrintSettings(printTime, logo, company);
}

void VerificationReportExcel::setAutograph(const QString& mode, const QString& verifier, const QString& verifierTime,
                                           const QString& reviewer, const QString& reviewerTime)
{
    m_data.setAutograph(mode, verifier, verifierTime, reviewer, reviewerTime);
}

// span counts the extra columns: span 0 writes one plain cell, while span 9 at column 1 merges
// columns 1 through 10.
bool VerificationReportExcel::writeMergedCell(const QString& text, const Format& format, int row, int column,
                                              int span)
{
    if (span > 0)
        return m_book->mergeText(row, column, column + span, text, format);
    return m_book->writeText(row, column, text, format);
}

// ---- first sheet -------------------------------------------------------

bool VerificationReportExcel::writeSectionTitle(const QString& text)
{
    // A section title spans columns 1–10 at height 20. m_row moves on even after a failure, but
    // callers stop on false.
    const bool ok = m_book->setRowHeight(m_row, 20) && writeMergedCell(text, kSection, m_row, 1, 9);
    ++m_row;
    return ok;
}

bool VerificationReportExcel::writeTitle()
{
    // Columns 1–10 get width 12 before the title is merged across them, so the whole cover sheet
    // uses this grid.
    bool ok = m_book->setColumnWidth(1, 10, 12) && m_book->setRowHeight(m_row, 28)
              && writeMergedCell(tr("验证报告"), kHomeTitle, m_row, 1, 9);
    if (ok && m_data.showLogo())
        ok = m_book->insertImage(0, 0, m_logo);
    ++m_row;
    // Second line: the version at columns 1–2 and the company at 4–6, plus the print time label at
    // 8 and its value at 9–10 when printing time is on; m_row += 2 then leaves one blank row.
    ok = ok && writeMergedCell(QStringLiteral("OVHM Temp ") + m_data.version(), kSecondTitle, m_row, 1, 1)
         && writeMergedCell(m_data.company(), kSecondTitle, m_row, 4, 2);
    if (ok && m_data.showPrintTime())
        ok = writeMergedCell(tr("打印时间："), kSecondTitle, m_row, 8, 0)
             && writeMergedCell(m_data.printTime(), kSecondTitle, m_row, 9, 1);
    m_row += 2;
    return ok;
}

bool VerificationReportExcel::writeHomePage(bool showDevice, const Tool::Struct_VerifyDevice& device)
{
    if (!m_book->addSheet(tr("首页")))
        return false;
    // A new sheet starts its own row count.
    m_row = 1;
    const Tool::Struct_Parameters& run = m_data.run();
    bool ok = writeTitle();
    // Name and remarks share the current row, and operator and time go on the row below; m_row +=
    // 3 covers both rows and one blank row.
    ok = ok && writeMergedCell(tr("项目名称:"), kPlain, m_row, 1, 0) && writeMergedCell(run.Name, kPlain, m_row, 2, 2)
         && writeMergedCell(tr("项目备注:"), kPlain, m_row, 7, 0) && writeMergedCell(run.Remarks, kPlain, m_row, 8, 2)
         && writeMergedCell(tr("项目创建人:"), kPlain, m_row + 1, 1, 0)
         && writeMergedCell(run.Operator, kPlain, m_row + 1, 2, 2)
         && writeMergedCell(tr("项目时间:"), kPlain, m_row + 1, 7, 0)
         && writeMergedCell(run.Time, kPlain, m_row + 1, 8, 2);
    m_row += 3;
    // The extra verifying-device row appears only when asked for and the device has a name.
    ok = ok && writeDeviceList(showDevice && !device.Name.isEmpty(), device);

    ok = ok && writeSectionTitle(tr("报告概述:"));
    const QStringList& names = m_data.pageNames();
    // Page names fill two rows of five pairs of columns, at most ten: k = 7 lands on row m_row +
    // 1, column 1 + 2·2 = 5. The advance below is 3 rows with more than five names and 2
    // otherwise.
    for (int k = 0; ok && k < names.size() && k < 10; ++k)
        ok = writeMergedCell(QString::number(k + 1) + QLatin1Char('.') + names.at(k), kPlain, m_row + k / 5,
                             1 + 2 * (k % 5), 1);
    m_row += names.size() > 5 ? 3 : 2;

    // The sterilisation parameters are printed only when the F page is selected.
    if (ok && m_data.pageSelected(ReportData::FPage)) {
        ok = writeSectionTitle(tr("灭菌参数:")) && writeMergedCell(tr("灭菌类型:"), kPlain, m_row, 1, 0)
             && writeMergedCell(Tool::TranslateText(run.Type), kPlain, m_row, 2, 1)
             && writeMergedCell(tr("标准灭菌温度T0:"), kPlain, m_row, 5, 1)
             && writeMergedCell(run.T0, kPlain, m_row, 7, 0) && writeMergedCell(tr("Z值:"), kPlain, m_row, 9, 0)
             && writeMergedCell(run.Z, kPlain, m_row, 10, 0);
        ++m_row;
        ok = ok && writeMergedCell(tr("灭菌计算方式:"), kPlain, m_row, 1, 1)
             && writeMergedCell(m_data.modeText(), kPlain, m_row, 3, 1);
        m_row += 2;
    }

    ok = ok && writeSectionTitle(tr("校准数据源:"));
    // At least three cells are written, so fewer sources leave empty cells. The first three span
    // columns 3k+1 to 3k+3 (1–3, 4–6, 7–9), and any further source is a single cell: k = 3 at
    // column 10, k = 4 at column 13.
    for (int k = 0; ok && k < std::max(3, int(run.CalibrationSource.size())); ++k) {
        const QString text = k < run.CalibrationSource.size()
                                 ? QString::number(k + 1) + QLatin1Char('.') + Tool::TranslateText(run.CalibrationSource.at(k))
                                 : QString();
        ok = writeMergedCell(text, kPlain, m_row, 3 * k + 1, k < 3 ? 2 : 0);
    }
    m_row += 2;
    return ok && writeSignature();
}

bool VerificationReportExcel::writeDeviceList(bool show, const Tool::Struct_VerifyDevice& device)
{
    // A header row, then one row per DeviceMode entry. The other lists are read with value(i), so
    // a shorter list gives empty text, and deviceChannels takes the 1-based device number.
    const Tool::Struct_Parameters& run = m_data.run();
    bool ok = writeSectionTitle(tr("设备列表:")) && writeMergedCell(tr("序号"), kDeviceList, m_row, 1, 0)
              && writeMergedCell(tr("设备型号"), kDeviceList, m_row, 2, 1)
              && writeMergedCell(tr("设备序列号"), kDeviceList, m_row, 4, 3)
              && writeMergedCell(tr("通道文件"), kDeviceList, m_row, 8, 1)
              && writeMergedCell(tr("通道个数"), kDeviceList, m_row, 10, 0);
    ++m_row;
    const int devices = run.DeviceMode.size();
    for (int i = 0; ok && i < devices; ++i) {
        ok = writeMergedCell(QString::number(i + 1), kDeviceList, m_row, 1, 0)
             && writeMergedCell(Tool::TranslateText(run.DeviceMode.at(i)), kDeviceList, m_row, 2, 1)
             && writeMergedCell(RunRecordBuilder::shownEntry(run.DeviceSerialNumber.value(i)), kDeviceList, m_row, 4, 3)
             && writeMergedCell(run.ChannelConfig.value(i), kDeviceList, m_row, 8, 1)
             && writeMergedCell(QString::number(m_data.deviceChannels(i + 1)), kDeviceList, m_row, 10, 0);
        ++m_row;
    }
    // The verifying device is numbered after the run's devices and has an empty channel file and
    // no channel count.
    if (ok && show) {
        ok = writeMergedCell(QString::number(devices + 1), kDeviceList, m_row, 1, 0)
             && writeMergedCell(device.Mode, kDeviceList, m_row, 2, 1)
             && writeMergedCell(device.Name + QStringLiteral("  ") + device.SerialNumber, kDeviceList, m_row, 4, 3)
             && writeMergedCell(QString(), kDeviceList, m_row, 8, 1);
        ++m_row;
    }
    // Leaves a blank row after the list.
    ++m_row;
    return ok;
}

bool VerificationReportExcel::writeSignature()
{
    // The four labels are always written. Names and times follow only in autograph mode 2, so any
    // other mode leaves those cells unwritten.
    bool ok = writeMergedCell(tr("核验人:"), kPlain, m_row, 1, 0);
    if (ok && m_data.autographMode() == 2)
        ok = writeMergedCell(m_data.verifier(), kPlain, m_row, 2, 0);
    ok = ok && writeMergedCell(tr("时间:"), kPlain, m_row, 3, 0);
    if (ok && m_data.autographMode() == 2)
        ok = writeMergedCell(m_data.verifierTime(), kPlain, m_row, 4, 1);
    ok = ok && writeMergedCell(tr("审核人:"), kPlain, m_row, 6, 0);
    if (ok && m_data.autographMode() == 2)
        ok = writeMergedCell(m_data.reviewer(), kPlain, m_row, 7, 0);
    ok = ok && writeMergedCell(tr("时间:"), kPlain, m_row, 8, 0);
    if (ok && m_data.autographMode() == 2)
        ok = writeMergedCell(m_data.reviewerTime(), kPlain, m_row, 9, 1);
    m_row += 2;
    return ok;
}

bool VerificationReportExcel::writeLayout(const QString& name, const QString& image)
{
    // An empty image is no error and writes nothing, not even a title.
    if (image.isEmpty())
        return true;
    // A layout picture is stored as a serialised QPixmap, which reads back
    // as a QImage off the GUI thread.
    QImage picture;
    QDataStream stream(QByteArray::fromBase64(image.toLocal8Bit()));
    stream >> picture;
    // The picture is anchored at m_row - 1, the row the title just took, and 23 rows are then
    // skipped to clear it.
    if (!writeSectionTitle(tr("布点图:") + name))
        return false;
    const bool ok = m_book->insertImage(m_row - 1, 0, picture);
    m_row += 23;
    return ok;
}

bool VerificationReportExcel::writeTrendChart(const QImage& chart)
{
    // Same placement as a layout picture: the chart takes the title row and the next 23 rows.
    if (!writeSectionTitle(tr("趋势图:")))
        return false;
    const bool ok = m_book->insertImage(m_row - 1, 0, chart);
    m_row += 23;
    return ok;
}

// ---- table sheets ------------------------------------------------------

Format VerificationReportExcel::dataFormat() const
{
    // The shade depends on the sheet row and not on the data index: rows 4, 9, 14 and so on get
    // kShade.
    Format format = kDefault;
    if (m_row % 5 == 4)
        format.Background = kShade;
    return format;
}

bool VerificationReportExcel::addTableSheet(const QString& name)
{
    // The cursor is reset before the sheet is added, so it is 1 even when addSheet fails.
    m_row = 1;
    return m_book->addSheet(name);
}

bool VerificationReportExcel::writeSheetTitle(const QString& text, int columns)
{
    // The title spans at least 8 columns: columns = 3 merges 1–8, columns = 12 merges 1–12.
    const bool ok = m_book->setRowHeight(m_row, 28)
                    && writeMergedCell(text, kSheetTitle, m_row, 1, std::max(columns, 8) - 1);
    ++m_row;
    return ok;
}

bool VerificationReportExcel::writeHeaderRow(const QStringList& cells, int dataColumns)
{
    // Column 1 holds the time or label at width 24. Data columns run from 2 to max(dataColumns, 7)
    // + 1, so 3 channels still widen columns 2–8.
    const bool ok = m_book->setRowHeight(m_row, 20) && m_book->setColumnWidth(1, 1, 24)
                    && m_book->setColumnWidth(2, std::max(dataColumns, 7) + 1, 16) && writeCells(cells, kHeading);
    return ok;
}

// Cells start at column 1, and the cursor moves on only after every cell was written.
bool VerificationReportExcel::writeCells(const QStringList& cells, const Format& format)
{
    for (int i = 0; i < cells.size(); ++i) {
        if (!m_book->writeText(m_row, i + 1, cells.at(i), format))
            return false;
    }
    ++m_row;
    return true;
}

// The format is picked once, so the whole row shares one shade. Values start at column 2 and are
// formatted into the reused m_number buffer.
bool VerificationReportExcel::writeDataRow(const QString& first, const QList<double>& values)
{
    // The numbers go to the workbook as UTF-8 straight away: a day of 40
    // channels is 3.5 million of them.
    const Format format = dataFormat();
    if (!m_book->writeText(m_row, 1, first, format))
        return false;
    for (int i = 0; i < values.size(); ++i) {
        if (!m_book->writeUtf8(m_row, i + 2, m_data.numberText(values.at(i), m_number), format))
            return false;
    }
    ++m_row;
    return true;
}

bool VerificationReportExcel::writeRowStatisticsHeader(const QString& q)
{
    // Statistics columns 2–10 get width 17 before the time heading and the quantity's headings are
    // written.
    const bool ok = m_book->setRowHeight(m_row, 20) && m_book->setColumnWidth(1, 1, 24)
                    && m_book->setColumnWidth(2, 10, 17);
    return ok
           && writeCells(QStringList{tr("时间")} + ReportData::rowStatisticsHeadings(q), kHeading);
}

bool VerificationReportExcel::writeRowStatistics(const QString& time, const QStringList& labels,
                                                 const QList<double>& values)
{
    // ReportData turns one row's values into the statistics cells; this only writes them, shaded
    // by row.
    return writeCells(m_data.rowStatistics(time, labels, values), dataFormat());
}

bool VerificationReportExcel::writeChannelStatistics(const QString& q)
{
    // Column widths 1–8 are set before the per-channel headings are written.
    const bool ok = m_book->setRowHeight(m_row, 20) && m_book->setColumnWidth(1, 8, 17);
    return ok
           && writeCells(ReportData::channelStatisticsHeadings(q), kHeading);
}

bool VerificationReportExcel::writeSummaryStatistics(const QString& q, const QStringList& texts)
{
    // Five rows of four merged pairs: left heading at 1–2, its value at 3–4, right heading at 5–6,
    // its value at 7–8. texts 0–4 feed the left and 5–9 the right, and value() gives empty text
    // for missing entries; both heading lists need five items.
    const QStringList left = ReportData::summaryHeadings(q);
    const QStringList right = ReportData::summaryDifferenceHeadings();
    for (int k = 0; k < 5; ++k) {
        if (!m_book->setRowHeight(m_row, 20) || !writeMergedCell(left.at(k), kHeading, m_row, 1, 1)
            || !writeMergedCell(texts.value(k), kHeading, m_row, 3, 1)
            || !writeMergedCell(right.at(k), kHeading, m_row, 5, 1)
            || !writeMergedCell(texts.value(k + 5), kHeading, m_row, 7, 1))
            return false;
        ++m_row;
    }
    ++m_row;
    return true;
}

// The remark and start marker take columns 1–2, the start time 4–5 and the end time 7–8.
bool VerificationReportExcel::openSegment(const SegmentRange& range)
{
    const bool ok = writeMergedCell(range.Remark + tr("    开始"), kDefault, m_row, 1, 1)
                    && writeMergedCell(tr("开始时间："), kDefault, m_row, 3, 0)
                    && writeMergedCell(range.StartText, kDefault, m_row, 4, 1)
                    && writeMergedCell(tr("结束时间："), kDefault, m_row, 6, 0)
                    && writeMergedCell(range.EndText, kDefault, m_row, 7, 1);
    ++m_row;
    return ok;
}

bool VerificationReportExcel::closeSegment(const SegmentRange& range)
{
    // m_row += 2 leaves a blank row between segments.
    const bool ok = writeMergedCell(range.Remark + tr("    结束"), kDefault, m_row, 1, 1);
    m_row += 2;
    return ok;
}

bool VerificationReportExcel::writeWorkData()
{
    const Tool::Struct_Parameters& run = m_data.run();
    const QString title = tr("工作数据表");
    // The title spans one column per channel plus the time column.
    if (!addTableSheet(title) || !writeSheetTitle(title, run.ChannelLabel.size() + 1))
        return false;
    QStringList heading{tr("时间")};
    // Each heading is the label with its unit in parentheses; a missing unit gives empty
    // parentheses.
    for (int i = 0; i < run.ChannelLabel.size(); ++i)
        heading << run.ChannelLabel.at(i) + QLatin1Char('(') + run.ChannelUnit.value(i) + QLatin1Char(')');
    if (!writeHeaderRow(heading, run.ChannelLabel.size()))
        return false;
    for (const SegmentRange& range : m_data.ranges(ReportData::CommonGroup)) {
        if (!openSegment(range))
            return false;
        // Rows Start to End inclusive are written only when the range has rows, and cancellation
        // is checked before each one.
        for (int r = range.Start; range.hasRows() && r <= range.End; ++r) {
            if (m_data.cancelled())
                return false;
            const ReportRow& row = m_data.row(r);
            if (!writeDataRow(row.Time, row.Values))
                return false;
        }
        if (!closeSegment(range))
            return false;
    }
    return true;
}

bool VerificationReportExcel::writeHorizontalTable(int unit)
{
    const QString title = m_data.pageQuantity(unit) + tr("横向分析表");
    const QString q = m_data.quantity(unit);
    if (!addTableSheet(title) || !writeSheetTitle(title, 10) || !writeRowStatisticsHeader(q))
        return false;
    // Unit 1 reads Vertically1Group and Values1; any other unit reads Vertically2Group and
    // Values2.
    const int group = unit == 1 ? ReportData::Vertically1Group : ReportData::Vertically2Group;
    const QStringList& labels = m_data.labels(unit);
    for (const SegmentRange& range : m_data.ranges(group)) {
        if (!openSegment(range))
            return false;
        for (int r = range.Start; range.hasRows() && r <= range.End; ++r) {
            const ReportRow& row = m_data.row(r);
            if (m_data.cancelled() || !writeRowStatistics(row.Time, labels, unit == 1 ? row.Values1 : row.Values2))
                return false;
        }
        if (!closeSegment(range))
            return false;
    }
    return true;
}

bool VerificationReportExcel::writeVerticalBlocks(const QString& title, int unit, int group)
{
    // unit 0 stands for the F values of the first-unit channels.
    const QString q = unit == 0 ? tr("F值") : m_data.quantity(unit);
    // The F values use the labels of unit 1.
    const QStringList& labels = m_data.labels(unit == 0 ? 1 : unit);
    if (!addTableSheet(title) || !writeSheetTitle(title, 8))
        return false;
    const QList<SegmentRange>& ranges = m_data.ranges(group);
    for (int i = 0; i < ranges.size(); ++i) {
        if (m_data.cancelled() || !openSegment(ranges.at(i)))
            return false;
        // A segment without channel rows is still opened and closed, but gets no summary or table.
        // Otherwise ChannelRows must hold one list per label.
        const SegmentStatistics statistics = m_data.rangeStatistics(unit, i);
        if (!statistics.ChannelRows.isEmpty()) {
            if (!writeSummaryStatistics(q, statistics.Summary) || !writeChannelStatistics(q))
                return false;
            for (int j = 0; j < labels.size(); ++j) {
                if (!writeDataRow(labels.at(j), statistics.ChannelRows.at(j)))
                    return false;
            }
        }
        if (!closeSegment(ranges.at(i)))
            return false;
    }
    return true;
}

bool VerificationReportExcel::writeVerticalTable(int unit)
{
    const int group = unit == 1 ? ReportData::Horizontally1Group : ReportData::Horizontally2Group;
    return writeVerticalBlocks(m_data.pageQuantity(unit) + tr("竖向分析表"), unit, group);
}

bool VerificationReportExcel::writeFTable()
{
    // F values are calculated before the sheet so lastFRow has data. This only reads the last F
    // row of each segment.
    m_data.calculateFValue();
    const QString title = tr("F值表");
    const QStringList& labels = m_data.labels(1);
    if (!addTableSheet(title) || !writeSheetTitle(title, labels.size() + 1))
        return false;
    if (!writeHeaderRow(QStringList{tr("时间")} + labels, labels.size()))
        return false;
    const QList<SegmentRange>& ranges = m_data.ranges(ReportData::FGroup);
    for (int i = 0; i < ranges.size(); ++i) {
        const FValueRow* last = m_data.lastFRow(i);
        // A segment without an F row is still opened and closed around an empty body.
        if (!openSegment(ranges.at(i)) || (last && !writeDataRow(last->Time, last->Values))
            || !closeSegment(ranges.at(i)))
            return false;
    }
    return true;
}

bool VerificationReportExcel::writeFHorizontalTable()
{
    // Same segments and last F rows as writeFTable, shown as per-row statistics against the unit 1
    // labels.
    m_data.calculateFValue();
    const QString title = tr("F值横向分析表");
    if (!addTableSheet(title) || !writeSheetTitle(title, 10) || !writeRowStatisticsHeader(tr("F值")))
        return false;
    const QList<SegmentRange>& ranges = m_data.ranges(ReportData::FGroup);
    for (int i = 0; i < ranges.size(); ++i) {
        const FValueRow* last = m_data.lastFRow(i);
        if (!openSegment(ranges.at(i))
            || (last && !writeRowStatistics(last->Time, m_data.labels(1), last->Values))
            || !closeSegment(ranges.at(i)))
            return false;
    }
    return true;
}

bool VerificationReportExcel::writeFVerticalTable()
{
    m_data.calculateFValue();
    // Unit 0 makes writeVerticalBlocks label its columns as F values.
    return writeVerticalBlocks(tr("F值竖向分析表"), 0, ReportData::FGroup);
}

bool VerificationReportExcel::writeTables()
{
    // Each selected page id maps to its writer; the Vertically pages go to the horizontal tables
    // and the Horizontally pages to the vertical ones. An unknown id returns false.
    return m_data.writeSelectedPages([this](int page) {
        switch (page) {
        case ReportData::DataPage: return writeWorkData();
        case ReportData::Vertically1Page: return writeHorizontalTable(1);
        case ReportData::Horizontally1Page: return writeVerticalTable(1);
        case ReportData::Vertically2Page: return writeHorizontalTable(2);
        case ReportData::Horizontally2Page: return writeVerticalTable(2);
        case ReportData::FPage: return writeFTable();
        case ReportData::FVerticallyPage: return writeFHorizontalTable();
        case ReportData::FHorizontallyPage: return writeFVerticalTable();
        }
        return false;
    });
}

bool VerificationReportExcel::saveReport()
{
    // On cancellation the workbook is destroyed unsaved, so the target file is not replaced.
    if (m_data.cancelled()) {
        m_book.reset();
        return false;
    }
    return m_book->save();
}

QString VerificationReportExcel::fileError() const
{
    // m_book is null after a cancelled save, and then no error text is reported.
    return m_book ? m_book->fileError() : QString();
}
