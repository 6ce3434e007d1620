/*
 * Turns a stored run into the texts and numbers of the report pages. setReportData must come
 * first. Its filterChannels corrects each reading, splits the channels into two unit groups and
 * builds m_rows with a parallel list of times. segmentData then finds each group's segment row
 * ranges in those times, and setTablePages names the selected pages by the units just found. F
 * values are computed lazily from first-unit readings. Every printed number goes through number(),
 * which fixes the decimals and shows an open probe's NaN as its mark.
 */
#include "ReportData.h"

#include "DecimalText.h"
#include "FValueCalculator.h"
#include "common/NumberText.h"
#include "common/ReadingMark.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Indexed by page number. setTablePages puts a unit's quantity before the names of the per-unit
// horizontal and vertical pages, which tells the repeated names apart.
const char* const kPageNames[] = {
    QT_TRANSLATE_NOOP("ReportData", "数据表"),   QT_TRANSLATE_NOOP("ReportData", "横向表"),
    QT_TRANSLATE_NOOP("ReportData", "竖向表"),   QT_TRANSLATE_NOOP("ReportData", "横向表"),
    QT_TRANSLATE_NOOP("ReportData", "竖向表"),   QT_TRANSLATE_NOOP("ReportData", "F值表"),
    QT_TRANSLATE_NOOP("ReportData", "F值横向表"), QT_TRANSLATE_NOOP("ReportData", "F值竖向表"),
};

// The device number of a channel number "2-5" is the text before "-"; a
// number the run does not list is none.
int deviceOf(const QString& channelNumber)
{
    bool ok = false;
    // "12-3" gives 12; "A-1" or an empty text fails toInt and gives 0, which no device, counted
    // from 1, matches.
    const int device = channelNumber.section(QLatin1Char('-'), 0, 0).toInt(&ok, 10);
    return ok ? device : 0;
}

}

// The print time is taken once, when the object is made.
ReportData::ReportData()
    : m_printTime(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
{
}

void ReportData::setReportData(int decimals, const QList<bool>& pages, const Tool::Struct_Parameters& run,
                               const QList<Tool::Struct_ParametersData>& rows, const QList<ReportSegment>& groups,
                               const QString& version)
{
    m_decimals = decimals;
    m_run = run;
    m_version = version;
    // Must run before setTablePages, whose page names need m_unit1 and m_unit2; it returns the row
    // times that segmentData searches.
    const QList<QDateTime> times = filterChannels(rows);
    setTablePages(pages);
    for (int group = 0; group < GroupCount; ++group)
        m_ranges[group] = segmentData(times, groups.value(group));
    // F values depend on the rows and ranges just replaced; calculateFValue computes them again on
    // its next call.
    m_fRows.clear();
    m_fDone = false;
}

void ReportData::setPrintSettings(bool printTime, bool logo, const QString& company)
{
    m_showPrintTime = printTime;
    m_showLogo = logo;
    m_company = company;
}

void ReportData::setAutograph(const QString& mode, const QString& verifier, const QString& verifierTime,
                              const QString& reviewer, const QString& reviewerTime)
{
    // Any other mode text means every page is signed by hand (0).
    if (mode == QStringLiteral("首尾手签"))
        m_autographMode = 1;
    else if (mode == QStringLiteral("电子签名"))
        m_autographMode = 2;
    else
        m_autographMode = 0;
    // "空" stands for no one: both the name and the time print empty.
    const bool noVerifier = verifier == QStringLiteral("空");
    const bool noReviewer = reviewer == QStringLiteral("空");
    m_verifier = noVerifier ? QString() : verifier;
    m_verifierTime = noVerifier ? QString() : verifierTime;
    m_reviewer = noReviewer ? QString() : reviewer;
    m_reviewerTime = noReviewer ? QString() : reviewerTime;
}

QList<QDateTime> ReportData::filterChannels(const QList<Tool::Struct_ParametersData>& rows)
{
    const int channels = m_run.ChannelNumber.size();
    QList<double> corrections = Tool::TextListToDouble(m_run.ChannelOffset);
    // Channels without an offset get no correction.
    while (corrections.size() < channels)
        corrections << 0.0;
    for (int i = 0; i < channels; ++i) {
        // Only a channel whose state is 合格 keeps its offset.
        if (m_run.ChannelState.value(i) != QStringLiteral("合格"))
            corrections[i] = 0.0;
        // That instrument applies the correction itself: its stored readings
        // are corrected already.
        const int device = deviceOf(m_run.ChannelNumber.at(i));
        // Channel "2-5" looks up DeviceMode.at(1); a device number of 0, or one past the list,
        // skips the check.
        if (device >= 1 && device <= m_run.DeviceMode.size()
            && m_run.DeviceMode.at(device - 1) == QStringLiteral("7731B-VS"))
            corrections[i] = 0.0;
    }

    const QStringList units = Tool::ChartUnits(m_run.ChannelUnit);
    m_unit1 = units.value(0);
    m_unit2 = units.value(1);
    m_quantity1 = Tool::UnitQuantity(m_unit1);
    m_quantity2 = Tool::UnitQuantity(m_unit2);

    m_labels1.clear();
    m_labels2.clear();
    QVector<bool> firstUnit(channels, false);
    for (int i = 0; i < channels; ++i) {
        // Every channel whose unit is not the first chart unit lands in the second group, in
        // channel order.
        firstUnit[i] = m_run.ChannelUnit.value(i) == m_unit1;
        (firstUnit.at(i) ? m_labels1 : m_labels2) << m_run.ChannelLabel.value(i);
    }

    m_rows.clear();
    m_rows.reserve(rows.size());
    QList<QDateTime> times;
    times.reserve(rows.size());
    m_skippedRows = 0;
    for (const Tool::Struct_ParametersData& stored : rows) {
        // A row of another width cannot be matched to the channels.
        if (stored.Values.size() != channels) {
            ++m_skippedRows;
            continue;
        }
        ReportRow row;
        // Only month to second is shown; the full QDateTime goes into times.
        row.Time = stored.Time.toString(QStringLiteral("MM-dd hh:mm:ss"));
        row.Values.reserve(channels);
        row.Values1.reserve(m_labels1.size());
        row.Values2.reserve(m_labels2.size());
        for (int i = 0; i < channels; ++i) {
            // An open probe's mark stays NaN: printed as the mark, left out
            // of every statistic and F value.
            const double value = ReadingMark::isMark(stored.Values.at(i))
                                     ? std::numeric_limits<double>::quiet_NaN()
                                     : NumberText::toDouble(stored.Values.at(i)) - corrections.at(i);
            // Values keeps every channel in order; Values1 and Values2 hold the same readings
            // split by unit group.
            row.Values << value;
            (firstUnit.at(i) ? row.Values1 : row.Values2) << value;
        }
        m_rows << row;
        // times[i] stays the time of m_rows[i], so the indexes segmentData finds are row indexes.
        times << stored.Time;
    }
    if (m_skippedRows > 0)
        qDebug() << "report: rows left out for a value count other than" << channels << "channels:" << m_skippedRows;
    return times;
}

void ReportData::setTablePages(const QList<bool>& pages)
{
    // Flags past PageCount are dropped. m_pageNames lists only selected pages, so its index is not
    // the page number.
    m_pages = pages.mid(0, PageCount);
    m_pageNames.clear();
    for (int page = 0; page < m_pages.size(); ++page) {
        if (!m_pages.at(page))
            continue;
        QString prefix;
        if (page == Vertically1Page || page == Horizontally1Page)
            prefix = pageQuantity(1);
        else if (page == Vertically2Page || page == Horizontally2Page)
            prefix = pageQuantity(2);
        m_pageNames << prefix + tr(kPageNames[page]);
    }
}

QString ReportData::pageQuantity(int unit) const
{
    const QString quantity = this->quantity(unit);
    // The unit is added in parentheses only when two different units measure the same quantity, so
    // that their pages read apart.
    if (!m_unit2.isEmpty() && m_quantity1 == m_quantity2)
        return quantity + QLatin1Char('(') + (unit == 1 ? m_unit1 : m_unit2) + QLatin1Char(')');
    return quantity;
}

QList<SegmentRange> ReportData::segmentData(const QList<QDateTime>& times, const ReportSegment& segment)
{
    bool ok = false;
    int count = segment.Count.toInt(&ok, 10);
    // A count that is not a decimal number, or is negative, gives no ranges.
    if (!ok || count < 0)
        count = 0;
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    QList<SegmentRange> ranges;
    for (int i = 0; i < count; ++i) {
        SegmentRange range;
        // Until a search finds its row, both ends point at the last row, or at -1 with no rows.
        range.Start = range.End = times.size() - 1;
        range.StartText = segment.Starts.value(i).toString(format);
        range.EndText = segment.Ends.value(i).toString(format);
        range.Remark = segment.Remarks.value(i);
        ranges << range;
    }
    // Each search goes on where the previous one stopped: segments are taken
    // in the order given.
    int cursor = 0;
    auto search = [&](const QDateTime& bound, int& index) {
        for (int r = cursor; r < times.size(); ++r) {
            // secsTo(bound) <= 0 means the row is at or after the bound. With rows at 10:00, 10:01
            // and 10:02 and a start of 10:00:30, row 1 is taken; an end of 10:05 finds nothing and
            // keeps the last row.
            if (times.at(r).secsTo(bound) <= 0) {
                index = r;
                // The cursor stays on the found row, so an end may fall on the same row as its
                // start.
                cursor = r;
                return;
            }
        }
    };
    for (int i = 0; i < ranges.size(); ++i) {
        search(segment.Starts.value(i), ranges[i].Start);
        search(segment.Ends.value(i), ranges[i].End);
    }
    return ranges;
}

void ReportData::calculateFValue()
{
    // Computed once after each setReportData.
    if (m_fDone)
        return;
    m_fDone = true;
    m_fRows.clear();
    // The run's ScanInterval holds the print interval: the spacing of the
    // report rows. T0, z and the threshold are ℃; readings in ℉ are
    // converted by the calculator.
    FValueCalculator calculator(m_run.Type, m_run.T0.toDouble(), m_run.Z.toDouble(), m_run.ScanInterval.toInt(nullptr, 10),
                                m_run.CalcMode, m_run.CalcValue.toDouble(), m_unit1, m_labels1.size());
    QVector<double> values;
    for (const SegmentRange& range : m_ranges[FGroup]) {
        // Each segment is computed on a reset calculator.
        calculator.reset();
        QList<FValueRow> list;
        if (range.hasRows()) {
            list.reserve(range.rowCount());
            for (int r = range.Start; r <= range.End; ++r) {
                const ReportRow& row = m_rows.at(r);
                values.resize(row.Values1.size());
                // The buffer is reused across rows; only the first-unit channels enter the F
                // value.
                std::copy(row.Values1.cbegin(), row.Values1.cend(), values.begin());
                const QVector<double>& f = calculator.addSample(values);
                list << FValueRow{row.Time, QList<double>(f.cbegin(), f.cend())};
            }
        }
        // One list for each F-group segment, empty or not, so m_fRows[i] belongs to segment i, as
        // rangeStatistics(0, i) expects.
        m_fRows << list;
    }
}

QString ReportData::number(double value) const
{
    if (std::isnan(value))
        return ReadingMark::text();
    char digits[DecimalText::kSize];
    // A result of 0 from printedDigits means DecimalText did not cover the value, and Qt formats
    // it below.
    if (const int size = printedDigits(value, digits))
        return QString::fromLatin1(digits, size);
    QString text = QString::number(value, 'f', m_decimals);
    // A difference of two equal values can come out a hair below zero
    // (0.1 + 0.1 + 0.1 over 3 is not 0.1); a report never shows "-0.00".
    if (text.startsWith(QLatin1Char('-')) && text.count(QLatin1Char('0')) == text.size() - 1 - (m_decimals > 0 ? 1 : 0))
        text.remove(0, 1);
    return text;
}

int ReportData::printedDigits(double value, char* digits) const
{
    int size = DecimalText::write(value, m_decimals, digits);
    // "-0.00" becomes "0.00": a minus before nothing but zeros and a point is dropped, as number()
    // does for Qt's text.
    if (size > 0 && digits[0] == '-' && std::all_of(digits + 1, digits + size, [](char c) { return c == '0' || c == '.'; })) {
        std::memmove(digits, digits + 1, size_t(size - 1));
        --size;
    }
    return size;
}

const char* ReportData::numberText(double value, QByteArray& buffer) const
{
    char digits[DecimalText::kSize];
    // NaN goes to number() for the mark, and so does any value DecimalText returns 0 for.
    const int size = std::isnan(value) ? 0 : printedDigits(value, digits);
    if (size > 0) {
        buffer.resize(size);
        std::memcpy(buffer.data(), digits, size_t(size));
    } else {
        buffer = number(value).toUtf8();
    }
    // The pointer is the buffer's own data and is valid until the buffer changes; QByteArray keeps
    // a terminating zero after it.
    return buffer.constData();
}

QStringList ReportData::numbers(const QList<double>& values) const
{
    QStringList texts;
    texts.reserve(values.size());
    for (double value : values)
        texts << number(value);
    return texts;
}

QStringList ReportData::rowStatistics(const QString& time, const QStringList& labels,
                                      const QList<double>& values) const
{
    // The cells are, in order: time, largest, its channel, smallest, its channel, mean,
    // largest-mean, mean-smallest, largest-smallest and deviation. This matches
    // rowStatisticsHeadings after the time.
    QStringList cells{time};
    // Open probes (NaN) are left out; a row of nothing but open probes has
    // no statistics.
    int largestAt = -1;
    int smallestAt = -1;
    int n = 0;
    double sum = 0.0;
    for (int i = 0; i < values.size(); ++i) {
        if (std::isnan(values.at(i)))
            continue;
        // The comparisons are strict, so on a tie the first channel is named.
        if (largestAt < 0 || values.at(i) > values.at(largestAt))
            largestAt = i;
        if (smallestAt < 0 || values.at(i) < values.at(smallestAt))
            smallestAt = i;
        sum += values.at(i);
        ++n;
    }
    if (n == 0) {
        // Nine empty cells keep the row as wide as a filled one.
        for (int i = 0; i < 9; ++i)
            cells << QString();
        return cells;
    }
    const double mean = sum / n;
    double squares = 0.0;
    for (double value : values) {
        if (!std::isnan(value))
            squares += (value - mean) * (value - mean);
    }
    // Divides by n, giving the population deviation: readings 1 and 3 give a mean of 2 and a
    // deviation of 1.
    const double deviation = std::sqrt(squares / n);
    // The differences are taken from the printed values, so that they agree
    // with what the reader sees beside them.
    const double largest = number(values.at(largestAt)).toDouble();
    const double smallest = number(values.at(smallestAt)).toDouble();
    const double roundedMean = number(mean).toDouble();
    cells << number(largest) << labels.value(largestAt) << number(smallest) << labels.value(smallestAt)
          << number(roundedMean) << number(largest - roundedMean) << number(roundedMean - smallest)
          << number(largest - smallest) << number(deviation);
    return cells;
}

SegmentStatistics ReportData::segmentStatistics(const QStringList& labels, int first, int last,
                                                const std::function<const QList<double>&(int)>& row) const
{
    const int channels = labels.size();
    const int n = last - first + 1;
    QVector<double> largest(channels, std::numeric_limits<double>::lowest());
    QVector<double> smallest(channels, std::numeric_limits<double>::max());
    QVector<double> sums(channels, 0.0);
    // Running mean and squared deviations (Welford), so the range is read once.
    QVector<double> running(channels, 0.0);
    QVector<double> squares(channels, 0.0);
    // Readings per channel: an open probe's samples (NaN) are left out.
    QVector<int> counts(channels, 0);
    for (int r = first; r <= last; ++r) {
        const QList<double>& values = row(r);
        for (int j = 0; j < channels && j < values.size(); ++j) {
            const double v = values.at(j);
            if (std::isnan(v))
                continue;
            // With readings 1 and 3: after the first, running is 1 and squares 0. After the
            // second, delta is 2, running 2 and squares 2*(3-2) = 2, so the deviation is sqrt(2/2)
            // = 1.
            const int k = ++counts[j];
            largest[j] = std::max(largest.at(j), v);
            smallest[j] = std::min(smallest.at(j), v);
            sums[j] += v;
            const double delta = v - running.at(j);
            running[j] += delta / k;
            squares[j] += delta * (v - running.at(j));
        }
    }

    SegmentStatistics statistics;
    // A range with first after last, or no channels, gives a default SegmentStatistics.
    if (n <= 0 || channels == 0)
        return statistics;
    int largestMeanAt = -1, smallestMeanAt = -1, largestAt = -1, smallestAt = -1;
    int measured = 0;
    double meanSum = 0.0;
    for (int j = 0; j < channels; ++j) {
        const int k = counts.at(j);
        if (k == 0) {
            // A channel open throughout has no statistics and takes no part
            // in the summary.
            const double none = std::numeric_limits<double>::quiet_NaN();
            statistics.Means << none;
            statistics.ChannelRows << QList<double>{none, none, none, none, none, none, none};
            continue;
        }
        const double mean = sums.at(j) / k;
        const double deviation = std::sqrt(squares.at(j) / k);
        statistics.Means << mean;
        // Seven values per channel, in the order of channelStatisticsHeadings after its channel
        // column.
        statistics.ChannelRows << QList<double>{largest.at(j), smallest.at(j), mean, largest.at(j) - mean,
                                                mean - smallest.at(j), largest.at(j) - smallest.at(j), deviation};
        meanSum += mean;
        ++measured;
        // The comparisons are strict, so ties keep the first channel.
        if (largestMeanAt < 0 || mean > statistics.Means.at(largestMeanAt))
            largestMeanAt = j;
        if (smallestMeanAt < 0 || mean < statistics.Means.at(smallestMeanAt))
            smallestMeanAt = j;
        if (largestAt < 0 || largest.at(j) > largest.at(largestAt))
            largestAt = j;
        if (smallestAt < 0 || smallest.at(j) < smallest.at(smallestAt))
            smallestAt = j;
    }
    if (measured == 0) {
        // Ten empty cells, as wide as a filled summary.
        for (int i = 0; i < 10; ++i)
            statistics.Summary << QString();
        return statistics;
    }
    // The overall figure is the mean of the channel means, so each channel weighs the same
    // whatever its number of readings.
    const double overall = meanSum / measured;
    auto pair = [&](int j, double value) { return labels.at(j) + QLatin1Char('/') + number(value); };
    const double largestMean = statistics.Means.at(largestMeanAt);
    const double smallestMean = statistics.Means.at(smallestMeanAt);
    // Four label/value pairs, the overall mean, four differences and an empty tenth cell, in the
    // order of summaryHeadings followed by summaryDifferenceHeadings.
    statistics.Summary << pair(smallestMeanAt, smallestMean) << pair(largestMeanAt, largestMean)
                       << pair(largestAt, largest.at(largestAt)) << pair(smallestAt, smallest.at(smallestAt))
                       << number(overall) << number(largest.at(largestAt) - overall) << number(largestMean - overall)
                       << number(overall - smallest.at(smallestAt)) << number(overall - smallestMean) << QString();
    return statistics;
}

SegmentStatistics ReportData::rangeStatistics(int unit, int index) const
{
    // Unit 0 is the F-value list of F-group segment index, over its whole length. An index past
    // m_fRows gives an empty list, last -1 and empty statistics.
    if (unit == 0) {
        const QList<FValueRow>& list = m_fRows.value(index);
        return segmentStatistics(m_labels1, 0, list.size() - 1,
                                 [&list](int r) -> const QList<double>& { return list.at(r).Values; });
    }
    // Units 1 and 2 read that unit's horizontal group over the segment's row range, from Values1
    // or Values2.
    const int group = unit == 1 ? Horizontally1Group : Horizontally2Group;
    const SegmentRange range = m_ranges[group].value(index);
    if (!range.hasRows())
        return {};
    if (unit == 1)
        return segmentStatistics(m_labels1, range.Start, range.End,
                                 [this](int r) -> const QList<double>& { return m_rows.at(r).Values1; });
    return segmentStatistics(m_labels2, range.Start, range.End,
                             [this](int r) -> const QList<double>& { return m_rows.at(r).Values2; });
}

QString ReportData::modeText() const
{
    const QString text = Tool::TranslateText(m_run.CalcMode);
    // A translated mode ending in "xx" has those two characters replaced by the run's CalcValue
    // followed by ℃.
    if (text.endsWith(QStringLiteral("xx")))
        return text.left(text.size() - 2) + m_run.CalcValue + QStringLiteral("℃");
    return text;
}

int ReportData::deviceChannels(int device) const
{
    // The dash keeps device 1 from counting the channels of device 12.
    const QString prefix = QString::number(device) + QLatin1Char('-');
    int count = 0;
    for (const QString& number : m_run.ChannelNumber) {
        if (number.startsWith(prefix))
            ++count;
    }
    return count;
}

bool ReportData::writeSelectedPages(const std::function<bool(int page)>& write) const
{
    // False when no page is selected, or at the first page whose write fails; later pages are then
    // not written.
    bool any = false;
    for (int page = 0; page < PageCount; ++page) {
        if (!pageSelected(page))
            continue;
        any = true;
        if (!write(page))
            return false;
    }
    return any;
}

QStringList ReportData::rowStatisticsHeadings(const QString& q)
{
    // Nine headings in the order of rowStatistics' cells after the time.
    return {tr("最大") + q, tr("最大") + q + tr("通道"), tr("最小") + q, tr("最小") + q + tr("通道"),
            tr("平均") + q, tr("最大-平均"), tr("平均-最小"), tr("最大-最小"), tr("标准偏差")};
}

QStringList ReportData::channelStatisticsHeadings(const QString& q)
{
    // The channel column, then the seven values of each ChannelRows entry.
    return {tr("通道"), tr("最大") + q, tr("最小") + q, tr("平均") + q, tr("最大-平均"),
            tr("平均-最小"), tr("最大-最小"), tr("标准偏差")};
}

QStringList ReportData::summaryHeadings(const QString& q)
{
    return {tr("最小平均") + q + tr("及通道"), tr("最大平均") + q + tr("及通道"), tr("最大的最大值及通道"),
            tr("最小的最小值及通道"), tr("全均值")};
}

QStringList ReportData::summaryDifferenceHeadings()
{
    // The empty fifth heading stands over the summary's empty tenth cell.
    return {tr("最大的最大值与全均值之差"), tr("最大平均值与全均值之差"), tr("全均值与最小的最小值之差"),
            tr("全均值与最小平均值之差"), QString()};
}
