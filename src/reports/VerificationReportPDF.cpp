/*
 * Writes a verification report into a PDF through PdfReportFrame, drawing page content with its
 * QPainter while ReportData supplies the run, rows, ranges and statistics. setReportData must come
 * before any page, because it fixes the total page count. countPages works that count out with the
 * same band sizes the table writers use. Each page writer starts its pages through newPage and
 * reports whether the frame is still open. closeReport finishes the file as complete only when
 * writeTrendChart succeeded and nothing was cancelled.
 */
#include "VerificationReportPDF.h"
#include "PdfTextCell.h"

#include "RunRecordBuilder.h"

#include <QDataStream>
#include <QPainter>

#include <algorithm>

namespace {

// A work-data page holds 30 bands of 58, and a table page 25 bands of 70; countPages relies on the
// same numbers.
constexpr int kDataRow = 58;      // work-data band height
constexpr int kDataBands = 30;
constexpr int kTableRow = 70;     // analysis and F band height
constexpr int kTableBands = 25;
// A block fills columns (page width − 200) / 16 wide after the 200-wide time column.
constexpr int kBlock = 16;        // channels per block of the work data and the F values

// Rounds up, and a divisor of 0 or less gives 0. Example: ceilDiv(33, 16) = 3.
int ceilDiv(int a, int b)
{
    return b > 0 ? (a + b - 1) / b : 0;
}

// Lines of one vertical-analysis range: seven bands for the summary grid, heading and opening
// line, plus one per channel, one per twelve-label ranking line, and the closing line. Example: 20
// channels give 20 + 2 + 8 = 30 lines, so 2 pages.
int verticalPages(int channels)
{
    return ceilDiv(channels + ceilDiv(channels, 12) + 8, kTableBands);
}

QFont font(int points)
{
    return QFont(PdfReportFrame::Font(), points);
}

// Slice b of a list, 16 items wide; the last slice may be shorter, and a slice past the end is
// empty. Example: 20 labels give slices of 16 and 4.
template <typename T>
QList<T> block(const QList<T>& list, int b)
{
    return list.mid(b * kBlock, kBlock);
}

}

VerificationReportPDF::VerificationReportPDF(const QString& fileName)
    : m_frame(std::make_unique<PdfReportFrame>(fileName))
{
    // 290 units of page height are left out of the content height, from which the layout image and
    // trend chart are sized.
    m_contentHeight = m_frame->pageHeight() - 290;
}

VerificationReportPDF::~VerificationReportPDF() = default;

// Recounts the pages on every call, so it must precede page writing; the frame's title and
// signature are rebuilt too.
void VerificationReportPDF::setReportData(int decimals, bool layoutPresent, const QList<bool>& pages,
                                          const Tool::Struct_Parameters& run, const RunValues& rows,
                                          const QList<ReportSegment>& groups, const QString& version)
{
    m_layoutPresent = layoutPresent;
    m_data.setReportData(decimals, pages, run, rows, groups, version);
    updateFrame();
    countPages();
}

// Only the frame's title and signature depend on these, so the page count is left as it is.
void VerificationReportPDF::setPrintSettings(bool printTime, bool logo, const QString& company)
{
    m_data.setPrintSettings(printTime, logo, company);
    updateFrame();
}

void VerificationReportPDF::setAutograph(const QString& mode, const QString& verifier, const QString& verifierTime,
                                         const QString& reviewer, const QString& reviewerTime)
{
    m_data.setAutograph(mode, verifier, verifierTime, reviewer, reviewerTime);
    updateFrame();
}

// Pushes title and signature to the frame; the logo is set only when it is to be shown, otherwise
// the title keeps its default.
void VerificationReportPDF::updateFrame()
{
    PdfReportFrame::Title title;
    title.Text = tr("验证报告");
    title.Company = m_data.company();
    title.Version = m_data.version();
    title.PrintTime = m_data.printTime();
    title.ShowPrintTime = m_data.showPrintTime();
    if (m_data.showLogo())
        title.Logo = PdfReportFrame::Logo();
    m_frame->setTitle(title);
    m_frame->setSignature({m_data.autographMode(), m_data.verifier(), m_data.verifierTime(), m_data.reviewer(),
                          m_data.reviewerTime()});
}

// Must match the writers page for page. The home and chart pages are counted, plus the layout page
// when present. Work data takes, per common range, channel blocks times pages of 30 lines; for
// example, 40 channels and 100 rows give 3 × ceil(102 / 30) = 12 pages.
void VerificationReportPDF::countPages()
{
    const int channels = m_data.run().ChannelNumber.size();
    const int l1 = m_data.labels(1).size();
    const int l2 = m_data.labels(2).size();
    int total = m_layoutPresent ? 3 : 2;
    // Rows of a range plus its opening and closing line.
    auto lines = [](const SegmentRange& range) { return range.rowCount() + 2; };
    // A range without rows prints its opening and closing line on one page.
    auto vertical = [&](const SegmentRange& range, int n) { return range.hasRows() ? verticalPages(n) : 1; };
    for (const SegmentRange& range : m_data.ranges(ReportData::CommonGroup))
        total += ceilDiv(channels, kBlock) * ceilDiv(lines(range), kDataBands);
    // Per range, horizontal analysis pages need ceil(lines / 25). Vertical analysis pages use
    // verticalPages, or 1 for a range without rows.
    if (m_data.pageSelected(ReportData::Vertically1Page))
        for (const SegmentRange& range : m_data.ranges(ReportData::Vertically1Group))
            total += ceilDiv(lines(range), kTableBands);
    if (m_data.pageSelected(ReportData::Horizontally1Page))
        for (const SegmentRange& range : m_data.ranges(ReportData::Horizontally1Group))
            total += vertical(range, l1);
    if (m_data.pageSelected(ReportData::Vertically2Page))
        for (const SegmentRange& range : m_data.ranges(ReportData::Vertically2Group))
            total += ceilDiv(lines(range), kTableBands);
    if (m_data.pageSelected(ReportData::Horizontally2Page))
        for (const SegmentRange& range : m_data.ranges(ReportData::Horizontally2Group))
            total += vertical(range, l2);
    // For each F range: one page per 16-channel block for FPage, one page for FVerticallyPage, and
    // the vertical count for FHorizontallyPage.
    for (const SegmentRange& range : m_data.ranges(ReportData::FGroup)) {
        if (m_data.pageSelected(ReportData::FPage))
            total += ceilDiv(l1, kBlock);
        if (m_data.pageSelected(ReportData::FVerticallyPage))
            total += 1;
        if (m_data.pageSelected(ReportData::FHorizontallyPage))
            total += vertical(range, l1);
    }
    m_frame->setTotalPages(total);
}

bool VerificationReportPDF::newPage()
{
    return m_frame->newPage();
}

// Starts a page with the banner and title, then the chosen range's start and end times. An index
// outside ranges returns false after the title is drawn, and callers then stop the current table.
bool VerificationReportPDF::newTablePage(const QString& title, int rangeIndex, const QList<SegmentRange>& ranges)
{
    if (!newPage())
        return false;
    const int width = m_frame->pageWidth();
    m_frame->drawBanner(QRect(0, m_bannerTop, width, 90));
    QPainter& p = painter();
    p.setFont(font(14));
    p.setPen(QPen(QBrush(Qt::black), 3));
    PdfTextCell::draw(p, QRect(0, m_bannerTop, width, 90), Qt::AlignCenter, title);
    if (rangeIndex < 0 || rangeIndex >= ranges.size())
        return false;
    p.setFont(font(12));
    PdfTextCell::draw(p, QRect(30, m_bannerTop + 100, width / 2, 70), Qt::AlignLeft,
               tr("开始时间：") + ranges.at(rangeIndex).StartText);
    PdfTextCell::draw(p, QRect(width / 2 - 30, m_bannerTop + 100, width / 2, 70), Qt::AlignRight,
               tr("结束时间：") + ranges.at(rangeIndex).EndText);
    return true;
}

// ---- project, layout and chart pages -----------------------------------

bool VerificationReportPDF::writeHomePage(bool showDevice, const Tool::Struct_VerifyDevice& device)
{
    if (!isOpen() || !newPage())
        return false;
    QPainter& p = painter();
    const int width = m_frame->pageWidth();
    const Tool::Struct_Parameters& run = m_data.run();
    p.setFont(font(14));
    p.setPen(QPen(QBrush(Qt::black), 3));
    PdfTextCell::draw(p, QRect(30, 190, 1570, 90), Qt::AlignLeft, tr("项目名称:") + run.Name);
    PdfTextCell::draw(p, QRect(1600, 190, width - 1600, 90), Qt::AlignLeft, tr("项目备注:") + run.Remarks);
    PdfTextCell::draw(p, QRect(30, 280, 1570, 90), Qt::AlignLeft, tr("项目创建人:") + run.Operator);
    PdfTextCell::draw(p, QRect(1600, 280, width - 1600, 90), Qt::AlignLeft, tr("项目时间:") + run.Time);

    // e is the y just below the device table, and everything after is placed from it.
    const int e = writeDeviceList(showDevice && !device.Name.isEmpty(), device);
    p.setFont(font(14));
    p.setPen(QPen(QBrush(Qt::black), 3));
    PdfTextCell::draw(p, QRect(30, e + 45, width / 2, 90), Qt::AlignLeft, tr("报告概述:"));
    p.setFont(font(12));
    const QStringList& names = m_data.pageNames();
    // At most ten page names: five per line in 700-unit steps, on two lines.
    for (int k = 0; k < names.size() && k < 10; ++k)
        PdfTextCell::draw(p, QRect(60 + 700 * (k % 5), k < 5 ? e + 155 : e + 255, 680, 90), Qt::AlignLeft,
                   QString::number(k + 1) + QLatin1Char('.') + names.at(k));

    int y = e + 155;
    if (m_data.pageSelected(ReportData::FPage)) {
        // The sterilisation block moves down 170 for up to four names and 270 otherwise; for
        // example, with 7 names it starts at e + 425.
        y += names.size() <= 4 ? 170 : 270;
        p.setFont(font(14));
        PdfTextCell::draw(p, QRect(30, y, width / 2, 90), Qt::AlignLeft, tr("灭菌参数:"));
        p.setFont(font(12));
        PdfTextCell::draw(p, QRect(60, y + 100, 1180, 90), Qt::AlignLeft,
                   tr("灭菌类型:") + Tool::TranslateText(run.Type));
        PdfTextCell::draw(p, QRect(1260, y + 100, 1180, 90), Qt::AlignLeft, tr("标准灭菌温度T0:") + run.T0);
        PdfTextCell::draw(p, QRect(2460, y + 100, width - 2460, 90), Qt::AlignLeft, tr("Z值:") + run.Z);
        PdfTextCell::draw(p, QRect(60, y + 200, width / 2, 90), Qt::AlignLeft, tr("灭菌计算方式:") + m_data.modeText());
    }
    p.setFont(font(14));
    // Without the sterilisation block, the calibration sources sit 370 below y = e + 155.
    PdfTextCell::draw(p, QRect(30, y + 370, width / 2, 90), Qt::AlignLeft, tr("校准数据源:"));
    p.setFont(font(12));
    for (int j = 0; j < run.CalibrationSource.size(); ++j)
        PdfTextCell::draw(p, QRect(60 + 700 * j, y + 470, 680, 90), Qt::AlignLeft,
                   QString::number(j + 1) + QLatin1Char('.') + Tool::TranslateText(run.CalibrationSource.at(j)));
    // Returns whether the frame is still open after drawing.
    return isOpen();
}

// Draws a grid of a header and rows, each 110 high from y 500, and returns its bottom. Example:
// two devices and no extra device give lines at 500, 610, 720 and 830, and a return of 830.
int VerificationReportPDF::writeDeviceList(bool withDevice, const Tool::Struct_VerifyDevice& device)
{
    QPainter& p = painter();
    const int width = m_frame->pageWidth();
    const Tool::Struct_Parameters& run = m_data.run();
    const int devices = run.DeviceMode.size();
    const int rows = devices + (withDevice ? 1 : 0);
    p.setFont(font(14));
    p.setPen(QPen(QBrush(Qt::black), 3));
    PdfTextCell::draw(p, QRect(30, 400, width / 2, 90), Qt::AlignLeft, tr("设备列表:"));
    for (int i = 0; i <= rows + 1; ++i)
        p.drawLine(30, 500 + 110 * i, width - 60, 500 + 110 * i);
    for (int x : {30, 280, 750, 2400, width - 310, width - 60})
        p.drawLine(x, 500, x, 500 + 110 * (rows + 1));
    p.setFont(font(12));
    const int xs[] = {30, 280, 750, 2400, width - 310};
    const int ws[] = {250, 470, 1650, width - 2710, 250};
    // cells.value pads missing cells with empty text; the extra device row has only three cells.
    auto row = [&](int y, const QStringList& cells) {
        for (int c = 0; c < 5; ++c)
            PdfTextCell::draw(p, QRect(xs[c], y, ws[c], 110), Qt::AlignCenter, cells.value(c));
    };
    row(500, {tr("序号"), tr("设备型号"), tr("设备序列号"), tr("通道文件"), tr("通道个数")});
    for (int i = 1; i <= devices; ++i)
        row(500 + 110 * i, {QString::number(i), Tool::TranslateText(run.DeviceMode.at(i - 1)),
                            RunRecordBuilder::shownEntry(run.DeviceSerialNumber.value(i - 1)),
                            run.ChannelConfig.value(i - 1),
                            QString::number(m_data.deviceChannels(i))});
    if (withDevice)
        row(500 + 110 * (devices + 1),
            {QString::number(devices + 1), device.Mode, device.Name + QStringLiteral("  ") + device.SerialNumber});
    return 610 + 110 * rows;
}

bool VerificationReportPDF::writeLayout(const QString& name, const QString& image)
{
    // With no layout, no page is made and isOpen() is returned so callers go on. A null image
    // leaves the page with its title only, and any other image is stretched to width − 140 by
    // content height − 220, ignoring its aspect ratio.
    if (!m_layoutPresent || !isOpen())
        return isOpen();
    if (!newPage())
        return false;
    QPainter& p = painter();
    const int width = m_frame->pageWidth();
    p.setFont(font(14));
    p.setPen(QPen(QBrush(Qt::black), 3));
    PdfTextCell::draw(p, QRect(30, m_bannerTop + 20, width, 90), Qt::AlignLeft, tr("布点图:") + name);
    // Stored as a serialised QPixmap, which reads back as a QImage off the
    // GUI thread.
    QImage picture;
    QDataStream stream(QByteArray::fromBase64(image.toLocal8Bit()));
    stream >> picture;
    if (!picture.isNull()) {
        const QSize size(width - 140, m_contentHeight - 220);
        p.drawImage(QRect(QPoint(70, m_bannerTop + 130), size),
                    picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
    return isOpen();
}

bool VerificationReportPDF::writeTrendChart(const QImage& chart)
{
    // Cancelling stops before the page. A null chart still gets its page.
    if (!isOpen() || m_data.cancelled())
        return false;
    if (newPage() && !chart.isNull()) {
        const QSize size(m_frame->pageWidth() - 60, m_contentHeight - 60);
        painter().drawImage(QRect(QPoint(30, m_bannerTop + 30), size),
                            chart.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
    // m_complete is set only here, so a report whose chart step never ran closes as incomplete.
    m_complete = isOpen();
    return m_complete;
}

bool VerificationReportPDF::closeReport()
{
    return m_frame->finish(m_complete && !m_data.cancelled());
}

QString VerificationReportPDF::fileError() const
{
    return m_frame->fileError();
}

// ---- table drawing steps -----------------------------------------------

void VerificationReportPDF::shade(int band, int height)
{
    // Fills every fifth band, 4, 9, 14 and so on, across the page width.
    if (band % 5 == 4)
        m_frame->fillBand(QRect(0, bandY(band, height), m_frame->pageWidth(), height));
}

void VerificationReportPDF::segmentLine(int band, int height, const QString& text)
{
    // Opening and closing lines sit at x 400 in a 1500-wide cell.
    PdfTextCell::draw(painter(), QRect(400, bandY(band, height), 1500, height), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void VerificationReportPDF::writeDataHeader(const QStringList& labels, const QStringList& units, const QString& time)
{
    QPainter& p = painter();
    const int width = m_frame->pageWidth();
    const int g = (width - 200) / kBlock;
    p.setFont(font(10));
    m_frame->fillBand(QRect(0, m_tableTop, width, kDataRow));
    // The heading carries the first five characters of the given time, and each row prints its
    // time from the seventh character on.
    PdfTextCell::draw(p, QRect(0, m_tableTop, 200, kDataRow), Qt::AlignLeft | Qt::AlignVCenter, tr("时间%1").arg(time.left(5)));
    for (int i = 0; i < labels.size(); ++i)
        PdfTextCell::draw(p, QRect(200 + i * g, m_tableTop, g, kDataRow), Qt::AlignLeft | Qt::AlignVCenter,
                   labels.at(i) + QLatin1Char('(') + units.value(i) + QLatin1Char(')'));
}

void VerificationReportPDF::writeChannelHeader(const QStringList& labels)
{
    QPainter& p = painter();
    const int width = m_frame->pageWidth();
    const int g = (width - 200) / kBlock;
    p.setFont(font(10));
    m_frame->fillBand(QRect(0, m_tableTop, width, kTableRow));
    PdfTextCell::draw(p, QRect(0, m_tableTop, 200, kTableRow), Qt::AlignLeft | Qt::AlignVCenter, tr("时间"));
    for (int i = 0; i < labels.size(); ++i)
        PdfTextCell::draw(p, QRect(200 + i * g, m_tableTop, g, kTableRow), Qt::AlignLeft | Qt::AlignVCenter, labels.at(i));
}

// Draws at the current band and advances it; starting a new page once band reaches kDataBands is
// left to the caller.
void VerificationReportPDF::writeDataRow(int& band, const QString& time, const QList<double>& values)
{
    QPainter& p = painter();
    const int g = (m_frame->pageWidth() - 200) / kBlock;
    const int y = bandY(band, kDataRow);
    shade(band, kDataRow);
    PdfTextCell::draw(p, QRect(0, y, 200, kDataRow), Qt::AlignLeft | Qt::AlignVCenter, time.mid(6));
    const QStringList texts = m_data.numbers(values);
    for (int i = 0; i < texts.size(); ++i)
        PdfTextCell::draw(p, QRect(200 + i * g, y, g, kDataRow), Qt::AlignLeft | Qt::AlignVCenter, texts.at(i));
    ++band;
}

void VerificationReportPDF::writeRowStatisticsHeader(const QString& q)
{
    QPainter& p = painter();
    const int width = m_frame->pageWidth();
    // A 400-wide time column followed by nine equal columns.
    const int w = (width - 400) / 9;
    p.setFont(font(12));
    m_frame->fillBand(QRect(0, m_tableTop, width, kTableRow));
    PdfTextCell::draw(p, QRect(0, m_tableTop, 400, kTableRow), Qt::AlignLeft | Qt::AlignVCenter, tr("时间"));
    const QStringList cells = ReportData::rowStatisticsHeadings(q);
    for (int k = 0; k < cells.size(); ++k)
        PdfTextCell::draw(p, QRect(400 + k * w, m_tableTop, w, kTableRow), Qt::AlignLeft | Qt::AlignVCenter, cells.at(k));
}

void VerificationReportPDF::writeRowStatistics(int& band, const QString& time, const QStringList& labels,
                                               const QList<double>& values)
{
    QPainter& p = painter();
    const int w = (m_frame->pageWidth() - 400) / 9;
    const int y = bandY(band, kTableRow);
    // rowStatistics returns the time first and then the values that fill the nine columns.
    const QStringList cells = m_data.rowStatistics(time, labels, values);
    shade(band, kTableRow);
    PdfTextCell::draw(p, QRect(0, y, 400, kTableRow), Qt::AlignLeft | Qt::AlignVCenter, cells.at(0));
    for (int k = 1; k < cells.size(); ++k)
        PdfTextCell::draw(p, QRect(400 + (k - 1) * w, y, w, kTableRow), Qt::AlignLeft | Qt::AlignVCenter, cells.at(k));
    ++band;
}

void VerificationReportPDF::writeSummaryStatistics(const QString& q, const QStringList& texts)
{
    QPainter& p = painter();
    // A five-row grid of 83-high rows between width / 12 and 11 · width / 12. The left headings go
    // with texts 0 to 4 and the right ones with texts 5 to 9, and missing texts print empty. Its
    // verticals end at m_tableTop + 410, which equals t + 5 · 83.
    const int l = m_frame->pageWidth() / 12;
    const int t = m_tableTop - 5;
    p.setFont(font(12));
    p.setPen(QPen(QBrush(Qt::black), 3));
    for (int k = 0; k <= 5; ++k)
        p.drawLine(l, t + 83 * k, 11 * l, t + 83 * k);
    for (int x : {l, 4 * l, 6 * l, 9 * l, 11 * l})
        p.drawLine(x, t, x, m_tableTop + 410);
    const QStringList left = ReportData::summaryHeadings(q);
    const QStringList right = ReportData::summaryDifferenceHeadings();
    for (int k = 0; k < 5; ++k) {
        const int y = t + 83 * k;
        PdfTextCell::draw(p, QRect(l, y, 3 * l, 83), Qt::AlignCenter, left.at(k));
        PdfTextCell::draw(p, QRect(4 * l, y, 2 * l, 83), Qt::AlignCenter, texts.value(k));
        PdfTextCell::draw(p, QRect(6 * l, y, 3 * l, 83), Qt::AlignCenter, right.at(k));
        PdfTextCell::draw(p, QRect(9 * l, y, 2 * l, 83), Qt::AlignCenter, texts.value(k + 5));
    }
}

void VerificationReportPDF::writeChannelStatistics(const QString& q, bool continued)
{
    QPainter& p = painter();
    const int width = m_frame->pageWidth();
    const int u = width / 10;
    // On a range's first page the heading sits 420 below the table top, under the summary grid;
    // continued pages put it at the top.
    const int y = continued ? m_tableTop : m_tableTop + 420;
    p.setFont(font(12));
    m_frame->fillBand(QRect(0, y, width, kTableRow));
    const QStringList cells = ReportData::channelStatisticsHeadings(q);
    for (int k = 0; k < cells.size(); ++k)
        PdfTextCell::draw(p, QRect(k * u, y, u, kTableRow), Qt::AlignLeft | Qt::AlignVCenter, cells.at(k));
}

void VerificationReportPDF::writeChannelRow(int& band, const QString& label, const QList<double>& values)
{
    QPainter& p = painter();
    // Ten columns of width / 10: the label, then the values.
    const int u = m_frame->pageWidth() / 10;
    const int y = bandY(band, kTableRow);
    shade(band, kTableRow);
    PdfTextCell::draw(p, QRect(0, y, u, kTableRow), Qt::AlignLeft | Qt::AlignVCenter, label);
    const QStringList texts = m_data.numbers(values);
    for (int k = 0; k < texts.size(); ++k)
        PdfTextCell::draw(p, QRect((k + 1) * u, y, u, kTableRow), Qt::AlignLeft | Qt::AlignVCenter, texts.at(k));
    ++band;
}

// Descending bubble sort of labels by mean. A swap needs a strictly greater mean, so tied labels
// keep their order, and labels beyond the shorter list stay at the end unsorted. Example: A, B, C
// with means 1, 3, 2 give B, C, A.
QStringList VerificationReportPDF::sortByAverage(const QStringList& labels, const QList<double>& means)
{
    QStringList sorted = labels;
    QList<double> values = means;
    const int n = std::min(sorted.size(), values.size());
    for (int pass = 0; pass + 1 < n; ++pass) {
        for (int j = 0; j + 1 < n - pass; ++j) {
            if (values.at(j + 1) > values.at(j)) {
                values.swapItemsAt(j, j + 1);
                sorted.swapItemsAt(j, j + 1);
            }
        }
    }
    return sorted;
}

// ---- table pages -------------------------------------------------------

bool VerificationReportPDF::writeWorkData()
{
    // Per common range and per channel block: the opening line in band 0, one row per band, and
    // the closing line. A failed page start returns isOpen(), so later pages may still be written,
    // while cancelling returns false.
    if (!isOpen())
        return false;
    const Tool::Struct_Parameters& run = m_data.run();
    const QList<SegmentRange>& ranges = m_data.ranges(ReportData::CommonGroup);
    const QString title = tr("工作数据表");
    const int blocks = ceilDiv(run.ChannelLabel.size(), kBlock);
    for (int i = 0; i < ranges.size(); ++i) {
        const SegmentRange& range = ranges.at(i);
        for (int b = 0; b < blocks; ++b) {
            const QStringList labels = block(run.ChannelLabel, b);
            const QStringList units = block(run.ChannelUnit, b);
            if (!newTablePage(title, i, ranges))
                return isOpen();
            // A range without rows gets an empty time in its heading.
            writeDataHeader(labels, units, range.hasRows() ? m_data.row(range.Start).Time : QString());
            segmentLine(0, kDataRow, range.Remark + tr("    开始"));
            int band = 1;
            for (int r = range.Start; range.hasRows() && r <= range.End; ++r) {
                if (m_data.cancelled())
                    return false;
                // A full page sends the row to a new page whose heading uses that row's time.
                if (band == kDataBands) {
                    if (!newTablePage(title, i, ranges))
                        return isOpen();
                    writeDataHeader(labels, units, m_data.row(r).Time);
                    band = 0;
                }
                const ReportRow& row = m_data.row(r);
                writeDataRow(band, row.Time, block(row.Values, b));
            }
            // If the last row filled the page, the closing line gets a page of its own, which the
            // + 2 lines in countPages cover.
            if (band == kDataBands) {
                if (!newTablePage(title, i, ranges))
                    return isOpen();
                writeDataHeader(labels, units, QString());
                band = 0;
            }
            segmentLine(band, kDataRow, range.Remark + tr("    结束"));
        }
    }
    return isOpen();
}

bool VerificationReportPDF::writeHorizontalTable(int unit)
{
    if (!isOpen())
        return false;
    // The title uses pageQuantity, while the column headings use quantity.
    const QString title = m_data.pageQuantity(unit) + tr("横向分析表");
    const QString q = m_data.quantity(unit);
    const QStringList& labels = m_data.labels(unit);
    const QList<SegmentRange>& ranges =
        m_data.ranges(unit == 1 ? ReportData::Vertically1Group : ReportData::Vertically2Group);
    for (int i = 0; i < ranges.size(); ++i) {
        const SegmentRange& range = ranges.at(i);
        if (!newTablePage(title, i, ranges))
            return isOpen();
        writeRowStatisticsHeader(q);
        segmentLine(0, kTableRow, range.Remark + tr("    开始"));
        int band = 1;
        // Same paging as the work data but with 25 bands of 70; the statistics read Values1 or
        // Values2 by unit.
        for (int r = range.Start; range.hasRows() && r <= range.End; ++r) {
            if (m_data.cancelled())
                return false;
            if (band == kTableBands) {
                if (!newTablePage(title, i, ranges))
                    return isOpen();
                writeRowStatisticsHeader(q);
                band = 0;
            }
            const ReportRow& row = m_data.row(r);
            writeRowStatistics(band, row.Time, labels, unit == 1 ? row.Values1 : row.Values2);
        }
        if (band == kTableBands) {
            if (!newTablePage(title, i, ranges))
                return isOpen();
            writeRowStatisticsHeader(q);
            band = 0;
        }
        segmentLine(band, kTableRow, range.Remark + tr("    结束"));
    }
    return isOpen();
}

bool VerificationReportPDF::writeVerticalTable(const QString& title, int unit, int group)
{
    if (!isOpen())
        return false;
    // unit 0 stands for the F values of the first-unit channels.
    const QString q = unit == 0 ? tr("F值") : m_data.quantity(unit);
    const QStringList& labels = m_data.labels(unit == 0 ? 1 : unit);
    const QList<SegmentRange>& ranges = m_data.ranges(group);
    for (int i = 0; i < ranges.size(); ++i) {
        if (m_data.cancelled())
            return false;
        const SegmentRange& range = ranges.at(i);
        // Statistics are taken per range before its page starts.
        const SegmentStatistics statistics = m_data.rangeStatistics(unit, i);
        if (!newTablePage(title, i, ranges))
            return isOpen();
        // An empty range, or one without channel rows, prints only its opening and closing lines
        // on one page.
        if (!range.hasRows() || statistics.ChannelRows.isEmpty()) {
            painter().setFont(font(12));
            segmentLine(0, kTableRow, range.Remark + tr("    开始"));
            segmentLine(1, kTableRow, range.Remark + tr("    结束"));
            continue;
        }
        writeSummaryStatistics(q, statistics.Summary);
        writeChannelStatistics(q, false);
        // Bands 0 to 5 hold the summary grid and column heading, and band 6 the opening line;
        // channel rows start at band 7.
        segmentLine(6, kTableRow, range.Remark + tr("    开始"));
        int band = 7;
        // next starts a new page with the heading repeated only when the band is full; it runs
        // before every later line, including the ranking and closing lines.
        auto next = [&]() {
            if (band != kTableBands)
                return true;
            if (!newTablePage(title, i, ranges))
                return false;
            writeChannelStatistics(q, true);
            band = 0;
            return true;
        };
        for (int j = 0; j < labels.size(); ++j) {
            if (!next())
                return isOpen();
            // ChannelRows is read by label index, one row per label.
            writeChannelRow(band, labels.at(j), statistics.ChannelRows.at(j));
        }
        // The ranking label shares its band with the first ranking line, since the loop's first
        // next() finds the band unchanged.
        if (!next())
            return isOpen();
        PdfTextCell::draw(painter(), QRect(0, bandY(band, kTableRow), 300, kTableRow), Qt::AlignLeft | Qt::AlignVCenter,
                           tr("平均值排序："));
        const QStringList ranked = sortByAverage(labels, statistics.Means);
        // Twelve labels per line, joined with '>'; only the last line drops its trailing '>', so
        // the chain runs on across lines. Example: 14 labels give a 12-label line ending in '>'
        // and a 2-label line.
        for (int m = 0; m * 12 < ranked.size(); ++m) {
            if (!next())
                return isOpen();
            QString line;
            for (int k = m * 12; k < std::min(m * 12 + 12, int(ranked.size())); ++k)
                line += ranked.at(k) + QLatin1Char('>');
            if (m * 12 + 12 >= ranked.size())
                line.chop(1);
            PdfTextCell::draw(painter(), QRect(300, bandY(band, kTableRow), m_frame->pageWidth() - 300, kTableRow),
                               Qt::AlignLeft | Qt::AlignVCenter, line);
            ++band;
        }
        if (!next())
            return isOpen();
        segmentLine(band, kTableRow, range.Remark + tr("    结束"));
    }
    return isOpen();
}

bool VerificationReportPDF::writeFTable()
{
    if (!isOpen())
        return false;
    // F values are computed before any F row is read.
    m_data.calculateFValue();
    const QStringList& labels = m_data.labels(1);
    const QList<SegmentRange>& ranges = m_data.ranges(ReportData::FGroup);
    const QString title = tr("F值表");
    const int g = (m_frame->pageWidth() - 200) / kBlock;
    for (int i = 0; i < ranges.size(); ++i) {
        // lastFRow may be null, and the range then shows only its opening and closing lines. Only
        // this last F row is printed, one page per channel block.
        const FValueRow* last = m_data.lastFRow(i);
        for (int b = 0; b < ceilDiv(labels.size(), kBlock); ++b) {
            if (!newTablePage(title, i, ranges))
                return isOpen();
            writeChannelHeader(block(labels, b));
            segmentLine(0, kTableRow, ranges.at(i).Remark + tr("    开始"));
            int band = 1;
            if (last) {
                const int y = bandY(band++, kTableRow);
                PdfTextCell::draw(painter(), QRect(0, y, 200, kTableRow), Qt::AlignLeft | Qt::AlignVCenter,
                                   last->Time.mid(6));
                const QStringList texts = m_data.numbers(block(last->Values, b));
                for (int j = 0; j < texts.size(); ++j)
                    PdfTextCell::draw(painter(), QRect(200 + j * g, y, g, kTableRow), Qt::AlignLeft | Qt::AlignVCenter,
                                       texts.at(j));
            }
            segmentLine(band, kTableRow, ranges.at(i).Remark + tr("    结束"));
        }
    }
    return isOpen();
}

bool VerificationReportPDF::writeFHorizontalTable()
{
    if (!isOpen())
        return false;
    m_data.calculateFValue();
    const QList<SegmentRange>& ranges = m_data.ranges(ReportData::FGroup);
    const QString title = tr("F值横向分析表");
    for (int i = 0; i < ranges.size(); ++i) {
        const FValueRow* last = m_data.lastFRow(i);
        if (!newTablePage(title, i, ranges))
            return isOpen();
        // One row-statistics line of the last F row sits between the opening and closing lines,
        // one page per range.
        writeRowStatisticsHeader(tr("F值"));
        segmentLine(0, kTableRow, ranges.at(i).Remark + tr("    开始"));
        int band = 1;
        if (last)
            writeRowStatistics(band, last->Time, m_data.labels(1), last->Values);
        segmentLine(band, kTableRow, ranges.at(i).Remark + tr("    结束"));
    }
    return isOpen();
}

bool VerificationReportPDF::writeTables()
{
    // writeSelectedPages calls this for each selected page; a page it does not know yields false.
    return m_data.writeSelectedPages([this](int page) {
        switch (page) {
        case ReportData::DataPage: return writeWorkData();
        case ReportData::Vertically1Page: return writeHorizontalTable(1);
        case ReportData::Horizontally1Page:
            return writeVerticalTable(m_data.pageQuantity(1) + tr("竖向分析表"), 1, ReportData::Horizontally1Group);
        case ReportData::Vertically2Page: return writeHorizontalTable(2);
        case ReportData::Horizontally2Page:
            return writeVerticalTable(m_data.pageQuantity(2) + tr("竖向分析表"), 2, ReportData::Horizontally2Group);
        case ReportData::FPage: return writeFTable();
        case ReportData::FVerticallyPage: return writeFHorizontalTable();
        case ReportData::FHorizontallyPage:
            // F values are computed before the vertical table reads statistics for unit 0.
            m_data.calculateFValue();
            return writeVerticalTable(tr("F值竖向分析表"), 0, ReportData::FGroup);
        }
        return false;
    });
}
