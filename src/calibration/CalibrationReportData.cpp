/*
 * Groups a stored calibration's sample rows by set point and batch for its report, and derives the
 * figures and page counts the report prints. prepare() must succeed first. It splits the record's
 * texts, keeps only channels not marked "无效", cuts them into batches of ProbeNumber and files each
 * row under its set point, batch and phase. The other methods read those groups, and corrected()
 * subtracts the batch's stored offset from a reading before the after-phase figures use it.
 */
#include "CalibrationReportData.h"

#include <QtMath>

#include <cmath>

namespace {
int ceilDiv(int a, int b)
{
    // Rounds up: 10 channels in batches of 4 give 3; a non-positive divisor gives 0.
    return b > 0 ? (a + b - 1) / b : 0;
}
const char* const kBefore = "校准前指标";
} // namespace

bool CalibrationReportData::prepare(const Tool::Struct_Calibration& record,
                                    const QList<Tool::Struct_CalibrationData>& rows)
{
    m_valid = false;
    m_before.clear();
    m_after.clear();
    m_states.clear();
    m_corrections.clear();
    m_setPointTexts = record.CalibrationTemp.split(QLatin1Char(' '));
    // The part after the last separator is dropped, so a text with a trailing space such as "20 50
    // " gives two set points.
    if (!m_setPointTexts.isEmpty())
        m_setPointTexts.removeLast();
    const int perBatch = record.ProbeNumber.toInt();
    const QStringList labels = record.ChannelLabel.split(QLatin1Char(','));
    const QStringList states = record.ChannelState.split(QLatin1Char(','));
    const QStringList offsets = record.ChannelOffset.split(QLatin1Char(','));
    // Labels, states and offsets must pair up one to one.
    if (m_setPointTexts.isEmpty() || m_setPointTexts.size() > MaxSetPoints || perBatch < 1
        || labels.size() != states.size() || labels.size() != offsets.size())
        return false;

    QStringList validLabels;
    QList<double> validOffsets;
    for (int i = 0; i < labels.size(); ++i)
        if (states[i] != QStringLiteral("无效")) {
            validLabels << labels[i];
            m_states << states[i];
            validOffsets << offsets[i].toDouble();
        }
    // Example: 10 valid channels with 4 per batch give batches of 4, 4 and 2, and the offsets are
    // cut the same way.
    const int batches = ceilDiv(validLabels.size(), perBatch);
    for (int b = 0; b < batches; ++b)
        m_corrections << validOffsets.mid(b * perBatch, perBatch);

    for (int i = 0; i < m_setPointTexts.size(); ++i) {
        SetPointGroup group;
        group.setPoint = m_setPointTexts[i].toDouble();
        for (int b = 0; b < batches; ++b)
            group.batches << BatchGroup{validLabels.mid(b * perBatch, perBatch), {}};
        m_before << group;
        // Both phases start with the same labels per batch and no rows.
        m_after << group;
    }
    for (const Tool::Struct_CalibrationData& row : rows) {
        const int i = row.Number.toInt();
        const int b = row.Batch.toInt();
        // A row naming a set point or batch out of range is skipped, not refused.
        if (i < 0 || i >= m_after.size() || b < 0 || b >= batches)
            continue;
        SampleRow sample{row.Time, row.CriteriaTemp.toDouble(),
                         Tool::TextListToDouble(row.Values.split(QLatin1Char(',')))};
        // Any state other than kBefore counts as after calibration.
        QList<SetPointGroup>& phase = row.State == QString::fromUtf8(kBefore) ? m_before : m_after;
        BatchGroup& batch = phase[i].batches[b];
        // A row whose reading count differs from its batch's channel count makes the whole record
        // unusable.
        if (sample.values.size() != batch.labels.size())
            return false;
        batch.rows << sample;
    }
    // Every batch needs at least one row in both phases; referenceChange() relies on this when it
    // reads first() and last().
    for (int i = 0; i < m_after.size(); ++i)
        for (int b = 0; b < batches; ++b)
            if (m_before[i].batches[b].rows.isEmpty() || m_after[i].batches[b].rows.isEmpty())
                return false;
    m_valid = batches > 0;
    return m_valid;
}

int CalibrationReportData::tablePages(int rows)
{
    // The first page holds 7 rows and each further page 13: 20 rows give 1 + ceil(13 / 13) = 2
    // pages.
    return rows <= 7 ? 1 : 1 + ceilDiv(rows - 7, 13);
}

int CalibrationReportData::summaryGroupsPerPage() const
{
    // With 24 set points the integer share is 0: one group per page then.
    return qMax(1, 26 / (m_after.size() + 3));
}

int CalibrationReportData::countPages() const
{
    int total = 1;
    for (const SetPointGroup& group : m_after)
        for (const BatchGroup& batch : group.batches)
            total += ceilDiv(batch.labels.size(), BlockChannels) * tablePages(batch.rows.size());
    const int groups = ceilDiv(allLabels().size(), SummaryChannels);
    // With no labels the summary still takes one page.
    total += groups == 0 ? 1 : ceilDiv(groups, summaryGroupsPerPage());
    return total;
}

QStringList CalibrationReportData::allLabels() const
{
    QStringList labels;
    if (!m_after.isEmpty())
        for (const BatchGroup& batch : m_after.first().batches)
            labels << batch.labels;
    return labels;
}

double CalibrationReportData::corrected(int batch, int channel, double value) const
{
    // value() yields 0 for a batch or channel with no offset, so the reading stays as it is.
    return value - m_corrections.value(batch).value(channel);
}

QList<double> CalibrationReportData::maxDeviation(int i, int j) const
{
    const BatchGroup& batch = m_before[i].batches[j];
    QList<double> kept;
    for (int m = 0; m < batch.labels.size(); ++m) {
        double value = 0.0;
        for (const SampleRow& row : batch.rows) {
            const double d = row.values.value(m) - row.reference;
            // Keeps the signed deviation of largest magnitude; among equal magnitudes the first
            // one wins.
            if (qAbs(d) > qAbs(value))
                value = d;
        }
        kept << value;
    }
    return kept;
}

QStringList CalibrationReportData::referenceChange(int i, int j, int decimals) const
{
    const QList<SampleRow>& rows = m_before[i].batches[j].rows;
    double low = rows.first().reference, high = low;
    for (const SampleRow& row : rows) {
        low = qMin(low, row.reference);
        high = qMax(high, row.reference);
    }
    // The last reference, its spread over the window, and the window's first and last times, each
    // figure with one decimal more than asked.
    return {QString::number(rows.last().reference, 'f', decimals + 1), QString::number(high - low, 'f', decimals + 1),
            rows.first().time, rows.last().time};
}

QStringList CalibrationReportData::standardUncertainty(int i, int j, int decimals) const
{
    const BatchGroup& batch = m_after[i].batches[j];
    const int n = batch.rows.size();
    QStringList result;
    for (int m = 0; m < batch.labels.size(); ++m) {
        // With fewer than two rows the sample standard deviation is undefined, so "--" is shown.
        if (n < 2) {
            result << QStringLiteral("--");
            continue;
        }
        double sum = 0.0;
        for (const SampleRow& row : batch.rows)
            sum += corrected(j, m, row.values.value(m));
        const double mean = sum / n;
        double squares = 0.0;
        for (const SampleRow& row : batch.rows)
            squares += std::pow(corrected(j, m, row.values.value(m)) - mean, 2);
        // Sample standard deviation of the corrected readings over n - 1: readings 1.0, 1.2 and
        // 1.4 give 0.2.
        result << Tool::DoubleListToText(decimals, {std::sqrt(squares / (n - 1))});
    }
    return result;
}

QList<QStringList> CalibrationReportData::summaryDeviations(int decimals) const
{
    QList<QStringList> result;
    for (const SetPointGroup& group : m_after) {
        QList<double> values;
        for (int j = 0; j < group.batches.size(); ++j) {
            const BatchGroup& batch = group.batches[j];
            for (int m = 0; m < batch.labels.size(); ++m) {
                double kept = 0.0;
                for (const SampleRow& row : batch.rows) {
                    // For each set point, the corrected after-phase deviation of largest magnitude
                    // for every channel, in batch order.
                    const double d = corrected(j, m, row.values.value(m)) - row.reference;
                    if (qAbs(d) > qAbs(kept))
                        kept = d;
                }
                values << kept;
            }
        }
        result << Tool::DoubleListToText(decimals, values);
    }
    return result;
}

QString CalibrationReportData::ColumnLetters(int n)
{
    QString letters;
    // Spreadsheet letters, 1-based with no zero digit: 28 gives r 2 and then n 1, so "AB"; 26
    // gives r 26 and then n 0, so "Z"; 0 or less gives an empty text.
    while (n > 0) {
        int r = n % 26;
        if (r == 0)
            r = 26;
        letters.prepend(QChar('A' + r - 1));
        n = (n - r) / 26;
    }
    return letters;
}
