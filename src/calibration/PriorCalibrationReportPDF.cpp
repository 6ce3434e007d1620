/*
 * Draws a calibration report as a PDF through PdfReportFrame, which holds the painter, the pages,
 * the title and the signature block. The setters store report data, print settings and signatures,
 * and each one calls updateFrame, so the frame's title and signature match the latest values
 * whatever the call order. writeReport then lays out the project page, the table pages for each
 * set point, batch and channel block, and the deviation summary. Each section draws downward from
 * the shared m_currentY cursor, which every new page resets. closeReport finishes the file and is
 * told whether the write succeeded.
 */
#include "PriorCalibrationReportPDF.h"

#include "PdfReportFrame.h"
#include "PdfTextCell.h"

#include <QDateTime>
#include <QPainter>

#include <cmath>

namespace {
// Flag sets for PdfTextCell::draw: each pairs a horizontal alignment with vertical centring,
// except kTopLeft, which pins text to the top of its cell.
constexpr int kLeftAligned = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int kRightAligned = Qt::AlignRight | Qt::AlignVCenter;
constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr int kTopLeft = Qt::AlignLeft | Qt::AlignTop;

// Rounds a/b up to give how many rows or blocks hold a items at b per block, e.g. ceilDiv(7, 5) =
// 2. A non-positive b yields 0, so callers loop zero times.
int ceilDiv(int a, int b)
{
    return b > 0 ? (a + b - 1) / b : 0;
}
} // namespace

PriorCalibrationReportPDF::PriorCalibrationReportPDF(const QString& fileName)
    : m_frame(std::make_unique<PdfReportFrame>(fileName))
{
    // The print time is taken once here, so every page and every later updateFrame show the same
    // moment.
    m_printTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    m_pageWidth = m_frame->pageWidth();
    // Pushes a title and signature built from the member defaults, so the frame has them even if
    // no setter is ever called.
    updateFrame();
}

PriorCalibrationReportPDF::~PriorCalibrationReportPDF() = default;

bool PriorCalibrationReportPDF::isOpen() const
{
    return m_frame->isOpen();
}

void PriorCalibrationReportPDF::setReportData(bool posterior, int decimals, const QString& versionText,
                                              const Tool::Struct_Calibration& record,
                                              const QList<Tool::Struct_CalibrationData>& rows)
{
    m_posterior = posterior;
    m_decimals = decimals;
    m_version = versionText;
    m_record = record;
    // The page count is fixed before any drawing. Invalid data gives 0 pages, and writeReport then
    // refuses to draw.
    m_data.prepare(record, rows);
    m_totalPages = m_data.isValid() ? m_data.countPages() : 0;
    m_frame->setTotalPages(m_totalPages);
    updateFrame();
}

void PriorCalibrationReportPDF::setPrintSettings(bool showPrintTime, bool showLogo, const QString& companyText)
{
    m_showPrintTime = showPrintTime;
    m_showLogo = showLogo;
    m_company = companyText;
    updateFrame();
}

void PriorCalibrationReportPDF::setAutograph(const QString& mode, const QString& verifier,
                                             const QString& verifierTime, const QString& reviewer,
                                             const QString& reviewerTime)
{
    // Two recognised mode texts map to 1 and 2; any other text, the empty one included, gives 0.
    m_autographMode = mode == QStringLiteral("首尾手签") ? 1 : mode == QStringLiteral("电子签名") ? 2 : 0;
    // A name equal to the placeholder text counts as no name. A missing name also blanks its time,
    // so a time never appears without the person it belongs to.
    const auto none = [](const QString& s) { return s == QStringLiteral("空") ? QString() : s; };
    m_verifier = none(verifier);
    m_reviewer = none(reviewer);
    m_verifierTime = m_verifier.isEmpty() ? QString() : verifierTime;
    m_reviewerTime = m_reviewer.isEmpty() ? QString() : reviewerTime;
    updateFrame();
}

void PriorCalibrationReportPDF::updateFrame()
{
    // Rebuilds the whole title and signature from members rather than patching them, which is why
    // each setter can call this after changing only its own fields.
    PdfReportFrame::Title title;
    title.Text = m_posterior ? tr("验后校准报告") : tr("验前校准报告");
    title.Company = m_company;
    title.Version = m_version;
    title.PrintTime = m_printTime;
    title.ShowPrintTime = m_showPrintTime;
    if (m_showLogo)
        title.Logo = PdfReportFrame::Logo();
    m_frame->setTitle(title);
    m_frame->setSignature({m_autographMode, m_verifier, m_verifierTime, m_reviewer, m_reviewerTime});
}

bool PriorCalibrationReportPDF::writeReport()
{
    // Nothing is drawn and m_written is left untouched when the frame is not open or prepare()
    // rejected the data.
    if (!isOpen() || !m_data.isValid())
        return false;
    // The && chain stops at the first section that fails. The closing isOpen() catches a frame
    // that closed while the last section was drawing. The result is kept for closeReport.
    m_written = writeProject() && writeSetPointTables() && writeDeviationSummary() && isOpen();
    return m_written;
}

bool PriorCalibrationReportPDF::closeReport()
{
    // Passes m_written as last set by writeReport, so a report that was never written or failed
    // part-way is finished as incomplete.
    return m_frame->finish(m_written);
}

QString PriorCalibrationReportPDF::fileError() const
{
    return m_frame->fileError();
}

void PriorCalibrationReportPDF::text(const QRect& rect, int flags, const QString& s)
{
    PdfTextCell::draw(m_frame->painter(), rect, flags, s);
}

void PriorCalibrationReportPDF::setFont(int points, bool bold)
{
    // Bold sets a fixed weight on the frame's font family; the font stays in effect for all text
    // until the next call.
    QFont font(PdfReportFrame::Font(), points);
    if (bold)
        font.setWeight(63);
    m_frame->painter().setFont(font);
}

void PriorCalibrationReportPDF::blackPen(double width)
{
    // Restores a solid black pen. It is called at the start of each section and after the red
    // result text in the summary.
    m_frame->painter().setPen(QPen(QBrush(Qt::black), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
}

bool PriorCalibrationReportPDF::newPage()
{
    if (!m_frame->newPage())
        return false;
    // Every page restarts the shared cursor at 160, and all section writers advance it from there.
    m_currentY = 160;
    return true;
}

bool PriorCalibrationReportPDF::newTablePage(const QString& title, const QString& rightText)
{
    if (!newPage())
        return false;
    // The banner is 90 high and the cursor moves 100, leaving a 10-unit gap before the content.
    // The title sits in the left third and the right text sits flush right, 15 in from the edge.
    m_frame->drawBanner(QRect(0, m_currentY, m_pageWidth, 90));
    setFont(14);
    blackPen();
    text(QRect(15, m_currentY, m_pageWidth / 3, 90), kLeftAligned, title);
    text(QRect(0, m_currentY, m_pageWidth - 15, 90), kRightAligned, rightText);
    m_currentY += 100;
    return isOpen();
}

bool PriorCalibrationReportPDF::newSummaryPage(const QString& title)
{
    if (!newPage())
        return false;
    m_frame->drawBanner(QRect(0, m_currentY, m_pageWidth, 90));
    setFont(14);
    blackPen();
    text(QRect(15, m_currentY, m_pageWidth, 90), kCentred, title);
    m_currentY += 100;
    return isOpen();
}

bool PriorCalibrationReportPDF::writeProject()
{
    if (!newPage())
        return false;
    // y aliases m_currentY, so every += here moves the shared cursor that the following sections
    // start from.
    int& y = m_currentY;
    y += 50;
    setFont(14);
    blackPen();
    text(QRect(30, y, 1270, 90), kTopLeft, tr("项目名称:") + m_record.Name);
    if (m_posterior)
        text(QRect(1300, y, m_pageWidth - 1300, 90), kTopLeft, tr("校准源项目:") + m_record.PriorName);
    y += 90;
    text(QRect(30, y, 1270, 90), kTopLeft, tr("项目创建人:") + m_record.Operator);
    text(QRect(1300, y, m_pageWidth - 1300, 90), kTopLeft, tr("项目时间:") + m_record.Time);
    y += 160;
    // The set points, indices and device list continue on this same first page, each one reading
    // and advancing m_currentY.
    return writeSetPoints() && writeIndices() && writeDeviceList();
}

bool PriorCalibrationReportPDF::writeSetPoints()
{
    int& y = m_currentY;
    setFont(14);
    blackPen();
    text(QRect(30, y, 1000, 90), kTopLeft, m_posterior ? tr("后校准设定点:") : tr("校准设定点:"));
    setFont(12);
    const QStringList& points = m_data.setPointTexts();
    const int n = points.size();
    // Set points go five to a row, 700 wide each. For example, 7 points give ceilDiv(7, 5) = 2
    // rows, and the 5 * r + p < n test stops the second row after points 5 and 6.
    for (int r = 0; r < ceilDiv(n, 5); ++r) {
        y += 100;
        for (int p = 0; p < 5 && 5 * r + p < n; ++p) {
            const int t = 5 * r + p;
            text(QRect(60 + 700 * p, y, 700, 90), kTopLeft, tr("%1点温度：").arg(letter(t)) + points[t] + QStringLiteral("℃"));
        }
    }
    y += 170;
    return isOpen();
}

bool PriorCalibrationReportPDF::writeIndices()
{
    int& y = m_currentY;
    setFont(14);
    blackPen();
    text(QRect(30, y, 1800, 90), kTopLeft, tr("稳定性指标:"));
    y += 100;
    setFont(12);
    text(QRect(60, y, 1200, 90), kTopLeft,
         tr("验证探头:") + m_record.StabilityTemp + QStringLiteral("℃/") + m_record.StabilityTime + QStringLiteral("min"));
    text(QRect(1260, y, m_pageWidth - 1260, 90), kTopLeft,
         tr("温度标准:") + m_record.CriteriaStability + QStringLiteral("℃/") + m_record.StabilityTime
             + QStringLiteral("min"));
    y += 170;
    setFont(14);
    text(QRect(30, y, 1800, 90), kTopLeft, tr("偏差指标:"));
    y += 100;
    setFont(12);
    // A post run stores its limits each followed by ",": no blank is left
    // behind the last one.
    QStringList limits = m_record.PosterioriOffset.split(QLatin1Char(','));
    // For example, "0.1,0.2," splits into three items, drops the empty last one and prints "0.1
    // 0.2". An empty text splits into one empty item, which the size test keeps.
    if (limits.size() > 1 && limits.last().isEmpty())
        limits.removeLast();
    const QString joined = limits.join(QLatin1Char(' '));
    text(QRect(60, y, 1200, 90), kTopLeft, tr("未校准验证探头:") + m_record.Offset + QStringLiteral("℃"));
    text(QRect(1260, y, 1200, 90), kTopLeft, tr("校准后验证探头:") + joined + QStringLiteral("℃"));
    text(QRect(2460, y, m_pageWidth - 2460, 90), kTopLeft, tr("校准时间:") + m_record.CalibrationTime + QStringLiteral("min"));
    y += 170;
    return isOpen();
}

bool PriorCalibrationReportPDF::writeDeviceList()
{
    int& y = m_currentY;
    const int w = m_pageWidth;
    setFont(14);
    blackPen();
    text(QRect(30, y, w / 2, 90), kTopLeft, tr("设备列表:"));
    y += 100;
    QPainter& p = m_frame->painter();
    for (int r = 0; r <= 4; ++r)
        p.drawLine(30, y + 110 * r, w - 60, y + 110 * r);
    for (int x : {30, 280, 750, 2400, w - 310, w - 60})
        p.drawLine(x, y, x, y + 440);
    setFont(12);
    const QList<QPair<int, int>> columns{{30, 250}, {280, 470}, {750, 1650}, {2400, w - 2710}, {w - 310, 250}};
    // For one criteria type, the serial cell shows range, wire and R0 instead of the stored serial
    // number.
    const QString referenceSerial = m_record.CriteriaType == QStringLiteral("CH001")
                                        ? m_record.CriteriaRange + QLatin1Char(' ') + m_record.CriteriaWire
                                              + QStringLiteral(" R0 = ") + m_record.CriteriaR0
                                        : m_record.CriteriaSerialNumber;
    // Every row needs five entries because row[c] is read for each of the five columns. The
    // channel count is the number of comma-separated labels, and an empty label list still splits
    // into one item and prints 1.
    const QList<QStringList> rows{
        {tr("设备名称"), tr("设备型号"), tr("设备序列号"), tr("通道文件"), tr("通道个数")},
        {tr("采集设备"), m_record.Mode, m_record.SerialNumber, m_record.ConfigName,
         QString::number(m_record.ChannelLabel.split(QLatin1Char(',')).size())},
        {tr("温场设备"), Tool::TranslateText(m_record.FieldMode), m_record.FieldSerialNumber, QString(), QString()},
        {tr("温度标准"), Tool::TranslateText(m_record.CriteriaType), referenceSerial, QString(), QString()},
    };
    for (const QStringList& row : rows) {
        for (int c = 0; c < columns.size(); ++c)
            text(QRect(columns[c].first, y, columns[c].second, 110), kCentred, row[c]);
        y += 110;
    }
    return isOpen();
}

QString PriorCalibrationReportPDF::tableTitle(int i) const
{
    // Formats the after() group's set point to 6 significant digits, e.g. 25 prints as 25 and
    // 37.25 as 37.25.
    return tr("%1点温度：").arg(letter(i)) + QString::number(m_data.after()[i].setPoint, 'g', 6) + QStringLiteral("℃");
}

bool PriorCalibrationReportPDF::writeSetPointTables()
{
    const QList<CalibrationReportData::SetPointGroup>& after = m_data.after();
    // Makes one page per set point, batch and block of BlockChannels channels, plus any
    // continuation pages the result table adds. If BlockChannels were 10, a batch of 23 labels
    // would give 3 blocks. The loops run over after(), while the evaluations read before() with
    // the same i and j, so both must have the same shape.
    for (int i = 0; i < after.size(); ++i)
        for (int j = 0; j < after[i].batches.size(); ++j)
            for (int k = 0; k < ceilDiv(after[i].batches[j].labels.size(), CalibrationReportData::BlockChannels); ++k)
                if (!newTablePage(tableTitle(i), tr("批次") + QString::number(j + 1))
                    || !writeStabilityEvaluation(i, j, k) || !writeDeviationEvaluation(i, j, k)
                    || !writeResultTable(i, j, k))
                    return false;
    return true;
}

bool PriorCalibrationReportPDF::writeStabilityEvaluation(int i, int j, int k)
{
    int& y = m_currentY;
    const int dec = m_decimals;
    // Ten channel columns share the width to the right of the 1100-wide label area. All three
    // block sections use the same w, so their columns line up.
    const int w = (m_pageWidth - 1100) / 10;
    const CalibrationReportData::BatchGroup& batch = m_data.before()[i].batches[j];
    // change holds four prepared texts: the reference, its change, and two range ends that are
    // drawn joined by a tilde.
    const QStringList change = m_data.referenceChange(i, j, dec);
    blackPen();
    setFont(12, true);
    text(QRect(0, y, 600, 70), kLeftAligned, tr("未校准探头稳定性评估："));
    setFont(12);
    text(QRect(600, y, 700, 70), kLeftAligned, tr("温度标准：") + change[0]);
    text(QRect(1300, y, 700, 70), kLeftAligned, tr("温度标准变化：") + change[1]);
    text(QRect(2000, y, m_pageWidth - 2000, 70), kRightAligned, change[2] + QStringLiteral("～") + change[3]);
    y += 90;
    text(QRect(550, y, 550, 70), kCentred, tr("探头通道"));
    text(QRect(550, y + 70, 550, 70), kCentred, tr("探头温度(℃)"));
    text(QRect(550, y + 140, 550, 70), kCentred, tr("最大变化(℃)"));
    const int first = k * CalibrationReportData::BlockChannels;
    for (int c = 0; c < CalibrationReportData::BlockChannels && first + c < batch.labels.size(); ++c) {
        const int m = first + c;
        // Max change is high - low over every row of the batch, not only this page, and first()
        // needs at least one row. A missing value reads as 0.0 through value(). For example,
        // readings of 20.1, 20.3 and 20.2 with 2 decimals show 20.20 (the last row) and a max
        // change of 0.20.
        double low = batch.rows.first().values.value(m), high = low;
        for (const CalibrationReportData::SampleRow& row : batch.rows) {
            low = qMin(low, row.values.value(m));
            high = qMax(high, row.values.value(m));
        }
        const int x = 1100 + c * w;
        text(QRect(x, y, w, 70), kCentred, batch.labels[m]);
        text(QRect(x, y + 70, w, 70), kCentred, QString::number(batch.rows.last().values.value(m), 'f', dec));
        text(QRect(x, y + 140, w, 70), kCentred, QString::number(high - low, 'f', dec));
    }
    y += 240;
    return isOpen();
}

bool PriorCalibrationReportPDF::writeDeviationEvaluation(int i, int j, int k)
{
    int& y = m_currentY;
    const int dec = m_decimals;
    const int w = (m_pageWidth - 1100) / 10;
    const CalibrationReportData::BatchGroup& batch = m_data.before()[i].batches[j];
    const QList<double> deviation = m_data.maxDeviation(i, j);
    // The extreme of the whole batch, not only of this block.
    int extreme = -1;
    double largest = 0.0;
    // The strict > keeps the first channel on ties and keeps the sign, so deviations of -0.3 and
    // 0.2 give a largest of -0.3. If all deviations are 0 or there are none, extreme stays -1 and
    // the channel cell is blank.
    for (int m = 0; m < deviation.size(); ++m)
        if (qAbs(deviation[m]) > qAbs(largest)) {
            largest = deviation[m];
            extreme = m;
        }
    blackPen();
    setFont(12, true);
    text(QRect(0, y, 600, 70), kLeftAligned, tr("未校准探头偏差评估："));
    setFont(12);
    // The reference is shown with one more decimal than the probe values.
    text(QRect(600, y, 700, 70), kLeftAligned,
         tr("温度标准：") + QString::number(batch.rows.last().reference, 'f', dec + 1));
    text(QRect(1300, y, 700, 70), kLeftAligned, tr("最大偏差：") + QString::number(largest, 'f', dec));
    text(QRect(2000, y, m_pageWidth - 2000, 70), kRightAligned,
         tr("最大偏差通道：") + (extreme >= 0 ? batch.labels[extreme] : QString()));
    y += 90;
    text(QRect(550, y, 550, 70), kCentred, tr("探头通道"));
    text(QRect(550, y + 70, 550, 70), kCentred, tr("探头温度(℃)"));
    text(QRect(550, y + 140, 550, 70), kCentred, tr("探头偏差(℃)"));
    const int first = k * CalibrationReportData::BlockChannels;
    for (int c = 0; c < CalibrationReportData::BlockChannels && first + c < batch.labels.size(); ++c) {
        const int m = first + c;
        const int x = 1100 + c * w;
        text(QRect(x, y, w, 70), kCentred, batch.labels[m]);
        text(QRect(x, y + 70, w, 70), kCentred, QString::number(batch.rows.last().values.value(m), 'f', dec));
        text(QRect(x, y + 140, w, 70), kCentred, QString::number(deviation[m], 'f', dec));
    }
    y += 240;
    return isOpen();
}

bool PriorCalibrationReportPDF::writeResultHeader(int w, const QString& title, const QStringList& labels)
{
    int& y = m_currentY;
    blackPen();
    setFont(12, true);
    text(QRect(0, y, m_pageWidth / 2, 70), kLeftAligned, tr("校准结果-") + title);
    y += 70;
    setFont(12);
    // Header cells use the same x positions as the data rows in writeResultTable, so changing one
    // means changing the other.
    text(QRect(0, y, 500, 70), kCentred, tr("时间"));
    text(QRect(500, y, 300, 70), kCentred, tr("说明"));
    text(QRect(800, y, 300, 70), kCentred, tr("温度标准"));
    for (int c = 0; c < labels.size(); ++c)
        text(QRect(1100 + c * w, y, w, 70), kCentred, labels[c]);
    y += 70;
    return isOpen();
}

bool PriorCalibrationReportPDF::writeResultTable(int i, int j, int k)
{
    int& y = m_currentY;
    const int dec = m_decimals;
    const int w = (m_pageWidth - 1100) / 10;
    const CalibrationReportData::BatchGroup& batch = m_data.after()[i].batches[j];
    const int first = k * CalibrationReportData::BlockChannels;
    const QStringList labels = batch.labels.mid(first, CalibrationReportData::BlockChannels);
    const QString title = tr("%1点温度：").arg(letter(i));
    // A continuation page repeats the banner and this header before more sample rows are drawn.
    const auto continuation = [&] {
        return newTablePage(tableTitle(i), tr("批次") + QString::number(j + 1)) && writeResultHeader(w, title, labels);
    };
    if (!writeResultHeader(w, title, labels))
        return false;
    int lines = 5;
    for (const CalibrationReportData::SampleRow& row : batch.rows) {
        if (lines >= 13) {
            if (!continuation())
                return false;
            lines = 0;
        }
        // Each sample fills two lines: the corrected value on top and its deviation from the
        // reference below, with the time repeated on both.
        text(QRect(0, y, 500, 70), kLeftAligned, row.time);
        text(QRect(0, y + 70, 500, 70), kLeftAligned, row.time);
        text(QRect(500, y, 300, 70), kCentred, tr("校后温度"));
        text(QRect(500, y + 70, 300, 70), kCentred, tr("偏差"));
        text(QRect(800, y, 300, 70), kCentred, QString::number(row.reference, 'f', dec + 1));
        text(QRect(800, y + 70, 300, 70), kCentred, QStringLiteral("--"));
        for (int c = 0; c < labels.size(); ++c) {
            // corrected() is keyed by batch j and channel index, not by set point. The deviation
            // is the corrected value minus the row reference, so 25.13 against 25.100 gives 0.03.
            const double value = m_data.corrected(j, first + c, row.values.value(first + c));
            text(QRect(1100 + c * w, y, w, 70), kCentred, QString::number(value, 'f', dec));
            text(QRect(1100 + c * w, y + 70, w, 70), kCentred, QString::number(value - row.reference, 'f', dec));
        }
        y += 140;
        ++lines;
    }
    // If the last sample filled the page, the uncertainty row moves to a fresh page with its
    // header.
    if (lines >= 13 && !continuation())
        return false;
    const QStringList uncertainty = m_data.standardUncertainty(i, j, dec);
    text(QRect(0, y, 500, 70), kCentred, QStringLiteral("--"));
    text(QRect(500, y, 300, 70), kCentred, tr("标准不确定度"));
    text(QRect(800, y, 300, 70), kCentred, QStringLiteral("--"));
    // A channel missing from the uncertainty list prints as an empty cell through value().
    for (int c = 0; c < labels.size(); ++c)
        text(QRect(1100 + c * w, y, w, 70), kCentred, uncertainty.value(first + c));
    return isOpen();
}

bool PriorCalibrationReportPDF::writeDeviationSummary()
{
    int& y = m_currentY;
    const QStringList labels = m_data.allLabels();
    const QList<QStringList> deviations = m_data.summaryDeviations(m_decimals);
    const QList<CalibrationReportData::SetPointGroup>& after = m_data.after();
    const int s = (m_pageWidth - 800) / 10;
    const int perPage = m_data.summaryGroupsPerPage();
    // Channels are split into groups of SummaryChannels, and the last group takes whatever
    // remains. perPage groups fit on one page before a new summary page starts.
    const int groups = ceilDiv(labels.size(), CalibrationReportData::SummaryChannels);
    if (!newSummaryPage(tr("偏差汇总表")))
        return false;
    QPainter& p = m_frame->painter();
    int onPage = 0;
    for (int g = 0; g < groups; ++g) {
        if (onPage >= perPage) {
            if (!newSummaryPage(tr("偏差汇总表")))
                return false;
            onPage = 0;
        }
        const int first = g * CalibrationReportData::SummaryChannels;
        const int count = qMin(CalibrationReportData::SummaryChannels, labels.size() - first);
        blackPen();
        setFont(12, true);
        text(QRect(0, y, 400, 70), kCentred, tr("校准温度类别"));
        text(QRect(400, y, 400, 70), kCentred, tr("校准温度(℃)"));
        for (int c = 0; c < count; ++c)
            text(QRect(800 + c * s, y, s, 70), kCentred, labels[first + c]);
        y += 70;
        setFont(12);
        for (int v = 0; v < after.size(); ++v) {
            text(QRect(0, y, 400, 70), kCentred, tr("%1点温度").arg(letter(v)));
            text(QRect(400, y, 400, 70), kCentred, QString::number(after[v].setPoint, 'f', 2));
            // deviations is read with the set point index v, so it holds one list per after()
            // group; value() blanks any missing channel.
            for (int c = 0; c < count; ++c)
                text(QRect(800 + c * s, y, s, 70), kCentred, deviations[v].value(first + c));
            y += 70;
        }
        setFont(12, true);
        text(QRect(0, y, 400, 140), kLeftAligned, tr("校准结果"));
        for (int c = 0; c < count; ++c) {
            // A state containing ':' splits into two translated parts drawn in red, the second
            // above the first, and the black pen is then restored so later cells are not red. Any
            // other state prints as one centred black text.
            const QStringList parts = Tool::TranslateList(m_data.channelStates().value(first + c).split(QLatin1Char(':')));
            const int x = 800 + c * s;
            if (parts.size() >= 2) {
                p.setPen(QPen(QBrush(QColor(255, 0, 0)), 3.0));
                text(QRect(x, y + 5, s, 60), kCentred, parts[1]);
                text(QRect(x, y + 65, s, 60), kCentred, parts[0]);
                blackPen();
            } else {
                text(QRect(x, y, s, 140), kCentred, parts.value(0));
            }
        }
        y += 155;
        ++onPage;
    }
    return isOpen();
}
