/*
 * Prepares one calibration run from the system context and keeps its record, the per-channel
 * states and offsets, and the batches the enabled channels are measured in. setUp loads the
 * channel configuration and, in posteriori mode, the prior calibration, fills the record and
 * checks the setup; only when m_problem is empty are states, offsets and batches built. Rows are
 * built with makeRow and stored under prefix(), window verdicts mark channels as they come, and
 * judgeAfterRows reads the after-calibration rows back to compute corrections and mark failures.
 * storeRecord must follow judgeAfterRows, since it writes what that call leaves.
 */
#include "CalibrationSession.h"

#include "ConfigChannels.h"

#include <QDebug>
#include <QtMath>

#include <cmath>

namespace {
// The State texts of stored rows; afterRows selects by kAfter, so changing either text stops
// matching rows already stored.
const char* const kAfter = "校准后指标";
const char* const kBefore = "校准前指标";

QString coefficient(double value)
{
    return QString::number(value, 'f', 6);
}
} // namespace

// Two decimals, each followed by a space, the trailing one kept: {25, 50} gives "25.00 50.00 ".
QString CalibrationSession::setPointsText(const QList<double>& setPoints)
{
    QString text;
    for (double t : setPoints)
        text += QString::number(t, 'f', 2) + QLatin1Char(' ');
    return text;
}

// Each limit is followed by a comma, the last one too: {0.1, 0.2} gives "0.10,0.20,", the shape
// the report page's detail view trims.
QString CalibrationSession::limitsText(const QList<double>& limits)
{
    QString text;
    for (double l : limits)
        text += QString::number(l, 'f', 2) + QLatin1Char(',');
    return text;
}

QString CalibrationSession::offsetsText(const QList<double>& offsets)
{
    QStringList texts;
    for (double o : offsets) {
        // -0.00001 formats as "-0.0000" and is stored as "0.0000"; the join leaves no trailing
        // comma, so splitting gives one entry per channel.
        QString t = QString::number(o, 'f', 4);
        if (t == QLatin1String("-0.0000"))
            t = QStringLiteral("0.0000");
        texts << t;
    }
    return texts.join(QLatin1Char(','));
}

void CalibrationSession::setUp(const SystemContext& context, const QDateTime& now)
{
    m_posteriori = context.PosterioriMode;
    m_setPoints = context.CalibrationTemp;
    m_afterLimit = context.PosterioriOffset;
    m_limits = context.PosterioriOffsetList;
    m_enable = context.ChannelEnable;
    // Clearing first keeps a repeated setUp from adding to an earlier run's batches, states or
    // offsets.
    m_batches.clear();
    m_states.clear();
    m_offsets.clear();

    QList<Tool::Struct_Calibration> prior;
    // The prior counts as found only in posteriori mode, after a successful query with at least
    // one result for a non-empty name; the first result is used.
    m_priorFound = m_posteriori && Tool::getPriorCalibration(prior, context.PriorName) && !prior.isEmpty()
                   && !context.PriorName.isEmpty();
    if (m_priorFound)
        m_prior = prior.first();

    QList<Tool::Struct_ChannelConfig> configs;
    m_configFound = Tool::getChannelConfig(configs, context.CalibrationDevice.ChannelConfig) && !configs.isEmpty()
                    && !context.CalibrationDevice.ChannelConfig.isEmpty();
    if (m_configFound)
        m_config = configs.first();

    // The record is filled before the check, so it holds the context's figures even when a problem
    // stops the setup.
    fillRecord(context, now);
    m_problem = check(context);
    if (!m_problem.isEmpty())
        return;

    const QStringList priorOffsets = m_prior.ChannelOffset.split(QLatin1Char(','));
    // States and offsets cover every configured channel, enabled or not; the batches below hold
    // enabled ones only.
    for (int i = 0; i < m_config.ChannelNumber.size(); ++i) {
        m_offsets << 0.0;
        m_states << (m_enable[i] ? CalibrationJudge::passed() : CalibrationJudge::unused());
    }
    const int perBatch = context.ProbeNumber;
    for (int i = 0; i < m_config.ChannelNumber.size(); ++i) {
        if (!m_enable[i])
            continue;
        // A new batch starts when the last holds ProbeNumber channels: with 3 per batch and
        // channels 0, 1, 2, 4, 5 enabled, the batches are {0, 1, 2} and {4, 5}; channelIndex maps
        // each batch position back to its configured channel.
        if (m_batches.isEmpty() || m_batches.last().channelIndex.size() >= perBatch) {
            Batch batch;
            batch.config.CompensationMode = m_config.CompensationMode;
            batch.config.CompensationValue = m_config.CompensationValue;
            m_batches << batch;
        }
        Batch& batch = m_batches.last();
        Tool::Struct_ChannelConfig& c = batch.config;
        const Tool::Struct_ChannelConfig& f = m_config;
        // value(i) gives an empty entry where a per-channel list of the configuration is shorter
        // than ChannelNumber.
        c.ChannelNumber << f.ChannelNumber.value(i);
        c.ChannelLabel << f.ChannelLabel.value(i);
        c.ChannelType << f.ChannelType.value(i);
        c.ChannelRange << f.ChannelRange.value(i);
        c.ChannelWire << f.ChannelWire.value(i);
        c.MX_B_M << f.MX_B_M.value(i);
        c.MX_B_B << f.MX_B_B.value(i);
        c.A_C0 << f.A_C0.value(i);
        c.B_C1 << f.B_C1.value(i);
        c.C_C2 << f.C_C2.value(i);
        c.D_C3 << f.D_C3.value(i);
        c.R0_C4 << f.R0_C4.value(i);
        c.A4_C5 << f.A4_C5.value(i);
        c.B4_C6 << f.B4_C6.value(i);
        c.ChannelUnit << f.ChannelUnit.value(i);
        c.Number = c.ChannelNumber.size();
        batch.channelIndex << i;
        // Posteriori batches start from the prior's offset of the same configured channel, an
        // empty text reading as 0; prior batches start from zero.
        batch.offsets << (m_posteriori ? priorOffsets.value(i).toDouble() : 0.0);
    }
}

QString CalibrationSession::check(const SystemContext& context) const
{
    // The first failing check is returned; an empty text lets the setup go on.
    if (context.CalibrationDevice.ScanInterval < 1)
        return tr("扫描间隔必须不小于1秒!");
    if (!m_configFound)
        return tr("未找到通道配置!");
    const int channels = m_config.ChannelNumber.size();
    // setUp indexes m_enable by configured channel, so its length must match.
    if (m_enable.size() != channels)
        return tr("通道选择与通道配置不符!");
    if (context.ProbeNumber < 1)
        return tr("单次探头个数必须大于0!");
    if (context.CalibrationTemp.isEmpty())
        return tr("未设置校准温度!");
    if (!m_enable.contains(true))
        return tr("未选择通道！");
    if (m_posteriori) {
        if (!m_priorFound)
            return tr("未找到前校准源!");
        // The prior's offset and state lists must each have one entry per configured channel.
        if (m_prior.ChannelOffset.split(QLatin1Char(',')).size() != channels
            || m_prior.ChannelState.split(QLatin1Char(',')).size() != channels)
            return tr("前校准数据与通道配置不符!");
        // judgeAfterRows takes the k-th limit for set point k.
        if (context.PosterioriOffsetList.size() != context.CalibrationTemp.size())
            return tr("校准点指标与校准点不符!");
    }
    return QString();
}

void CalibrationSession::fillRecord(const SystemContext& c, const QDateTime& now)
{
    Tool::Struct_Calibration& r = m_record;
    const Tool::Struct_AcquisitionDevice& d = c.CalibrationDevice;
    const CriteriaConnection& k = c.CriteriaDevice;
    r.Name = c.CalibrationName;
    r.Operator = c.CurrentUser.Name;
    r.Time = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    r.Number = QString::number(d.Number);
    r.Mode = d.Mode;
    r.SerialNumber = d.SerialNumber;
    r.ScanInterval = QString::number(d.ScanInterval);
    r.ScanRate = d.ScanRate;
    r.SignalMode = d.SignalMode;
    r.IP_COM = d.IP_COM;
    r.Port_BaudRate = d.Port_BaudRate;
    r.FieldMode = c.FieldDevice.Mode;
    r.FieldSerialNumber = c.FieldDevice.SerialNumber;
    r.FieldCOM = c.FieldDevice.COM;
    r.FieldBaudRate = QString::number(c.FieldDevice.BaudRate);
    r.CriteriaType = k.Type;
    r.CriteriaSerialNumber = k.SerialNumber;
    r.CriteriaCOM = k.COM;
    r.CriteriaBaudRate = QString::number(k.BaudRate);
    r.CriteriaRange = k.Range;
    r.CriteriaWire = k.Wire;
    // Each coefficient under its own name.
    r.CriteriaA = coefficient(k.A);
    r.CriteriaB = coefficient(k.B);
    r.CriteriaC = coefficient(k.C);
    r.CriteriaD = coefficient(k.D);
    r.CriteriaR0 = coefficient(k.R0);
    r.CriteriaA4 = coefficient(k.A4);
    r.CriteriaB4 = coefficient(k.B4);
    r.ProbeNumber = QString::number(c.ProbeNumber);
    r.CalibrationTemp = setPointsText(c.CalibrationTemp);
    r.Delay = QString::number(c.Delay);
    r.StabilityTemp = QString::number(c.StabilityTemp, 'f', 2);
    r.StabilityTime = QString::number(c.StabilityTime);
    r.CriteriaStability = QString::number(c.CriteriaStability, 'f', 2);
    r.Offset = QString::number(c.Offset, 'f', 2);
    // In posteriori mode the limits are a comma list with one per set point; otherwise a single
    // two-decimal limit.
    r.PosterioriOffset = c.PosterioriMode ? limitsText(c.PosterioriOffsetList)
                                          : QString::number(c.PosterioriOffset, 'f', 2);
    r.CalibrationTime = QString::number(c.CalibrationTime);
    r.PriorName = c.PosterioriMode ? c.PriorName : QString();
    r.ConfigName = m_config.Name;
    r.ChannelNumber = m_config.ChannelNumber.join(QLatin1Char(','));
    r.ChannelLabel = m_config.ChannelLabel.join(QLatin1Char(','));
}

QList<Collection::Channel> CalibrationSession::channelList(int batch) const
{
    const Tool::Struct_ChannelConfig& c = m_batches.at(batch).config;
    return ConfigChannels::of(c, c.ChannelNumber.size());
}

Tool::Struct_CalibrationData CalibrationSession::makeRow(int setPoint, int batch, int phase, const QDateTime& time,
                                                         double reference, const QStringList& readings) const
{
    Tool::Struct_CalibrationData row;
    row.Name = m_record.Name;
    row.Number = QString::number(setPoint);
    row.Batch = QString::number(batch);
    // Phase 0 is stored as before-calibration, any other phase as after; set point and batch are
    // stored as decimal text, the form afterRows queries by.
    row.State = QString::fromUtf8(phase == 0 ? kBefore : kAfter);
    row.Time = time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    row.CriteriaTemp = QString::number(reference, 'f', 6);
    row.Values = readings.join(QLatin1Char(','));
    return row;
}

void CalibrationSession::applyWindowVerdict(int batch, const CalibrationJudge::WindowVerdict& verdict)
{
    const Batch& b = m_batches.at(batch);
    for (int i = 0; i < b.channelIndex.size(); ++i) {
        // The verdict lists are indexed by batch position and a missing entry counts as false.
        // Only failing channels are overwritten, so no state is restored to passed here.
        const bool unstable = verdict.unstable.value(i);
        const bool deviant = verdict.deviant.value(i);
        if (unstable || deviant)
            m_states[b.channelIndex[i]] = CalibrationJudge::windowFailed(unstable, deviant);
    }
}

bool CalibrationSession::storeRows(const QList<Tool::Struct_CalibrationData>& rows)
{
    const QString p = prefix();
    // All rows go in one transaction; the first failed insert stops the loop and makes the call
    // return false.
    return Tool::runInTransaction([&] {
        for (const Tool::Struct_CalibrationData& row : rows)
            if (!Tool::addCalibrationData(p, row))
                return false;
        return true;
    });
}

bool CalibrationSession::storeRow(const Tool::Struct_CalibrationData& row)
{
    return Tool::addCalibrationData(prefix(), row);
}

bool CalibrationSession::discard(int* rows)
{
    const QString p = prefix();
    const QString n = m_record.Name;
    return Tool::runInTransaction([&] {
        // Rows are deleted only after the record deletion succeeded; when a pointer is given,
        // *rows takes Tool::changedRows() after the row deletion.
        const bool record = m_posteriori ? Tool::deletePosterioriCalibration(n) : Tool::deletePriorCalibration(n);
        const bool data = record && Tool::deleteCalibrationData(p, n);
        if (data && rows)
            *rows = Tool::changedRows();
        return data;
    });
}

bool CalibrationSession::afterRows(int setPoint, int batch, QList<CalibrationJudge::AfterRow>& rows) const
{
    QList<Tool::Struct_CalibrationData> data;
    const QString statement = QStringLiteral("select * from %1Data WHERE Name = ? AND Number = ? AND Batch = ? "
                                             "AND State = ?").arg(prefix());
    // False on a failed query or when no row matches; rows is cleared only after that, so on false
    // the caller's list is untouched.
    if (!Tool::queryCalibrationData(data, statement,
                                    {m_record.Name, QString::number(setPoint), QString::number(batch),
                                     QString::fromUtf8(kAfter)})
        || data.isEmpty())
        return false;
    rows.clear();
    for (const Tool::Struct_CalibrationData& d : data) {
        CalibrationJudge::AfterRow row;
        row.reference = d.CriteriaTemp.toDouble();
        row.values = Tool::TextListToDouble(d.Values.split(QLatin1Char(',')));
        rows << row;
    }
    return true;
}

bool CalibrationSession::judgeAfterRows()
{
    const int n = m_setPoints.size();
    for (int b = 0; b < m_batches.size(); ++b) {
        const Batch& batch = m_batches[b];
        // In posteriori mode the corrections are the prior's offsets and m_offsets keeps the zeros
        // from setUp; storeRecord then writes the prior's offset text.
        QList<double> corrections = batch.offsets;
        if (!m_posteriori) {
            QList<CalibrationJudge::AfterRow> first, third;
            // Prior mode needs after rows at the first set point, and with exactly three set
            // points at the third too; the corrections come from the first row of each, the first
            // set point's row used twice otherwise.
            if (!afterRows(0, b, first) || (n == 3 && !afterRows(2, b, third)))
                return false;
            corrections = CalibrationJudge::corrections(m_setPoints, first.first(),
                                                        n == 3 ? third.first() : first.first());
            for (int i = 0; i < batch.channelIndex.size(); ++i)
                m_offsets[batch.channelIndex[i]] = corrections.value(i);
        }
        // Every set point needs after rows for this batch; a missing one returns false with
        // earlier batches and set points already marked.
        for (int k = 0; k < n; ++k) {
            QList<CalibrationJudge::AfterRow> rows;
            if (!afterRows(k, b, rows))
                return false;
            // Posteriori limits are per set point, prior mode uses one limit; only channels
            // present in both the batch and the row's readings are judged.
            const double limit = m_posteriori ? m_limits.value(k) : m_afterLimit;
            for (const CalibrationJudge::AfterRow& row : rows)
                for (int i = 0; i < batch.channelIndex.size() && i < row.values.size(); ++i)
                    if (CalibrationJudge::afterFails(row.values[i], corrections.value(i), row.reference, limit))
                        CalibrationJudge::markAfterFailure(m_states[batch.channelIndex[i]]);
        }
    }
    return true;
}

bool CalibrationSession::storeRecord()
{
    m_record.ChannelState = m_states.join(QLatin1Char(','));
    m_record.ChannelOffset = m_posteriori ? m_prior.ChannelOffset : offsetsText(m_offsets);
    return Tool::addCalibration(prefix(), m_record);
}

QList<CalibrationSession::ChannelOffset> CalibrationSession::recordOffsets() const
{
    QList<ChannelOffset> list;
    // Pairs the record's channel numbers with its stored offsets by position, skipping empty
    // offsets and stopping at the shorter list: numbers "1,2,3" with offsets "0.1000,,0.2000" give
    // pairs for 1 and 3.
    const QStringList numbers = m_record.ChannelNumber.split(QLatin1Char(','));
    const QStringList offsets = m_record.ChannelOffset.split(QLatin1Char(','));
    for (int i = 0; i < offsets.size() && i < numbers.size(); ++i)
        if (!offsets[i].isEmpty())
            list << ChannelOffset(numbers[i], offsets[i].toDouble());
    return list;
}

QList<CalibrationSession::ChannelOffset> CalibrationSession::priorOffsets() const
{
    QList<ChannelOffset> list;
    // Empty in prior mode or without a prior; otherwise the prior's offsets paired by position
    // with the configured channel numbers.
    if (!m_posteriori || !m_priorFound)
        return list;
    const QStringList offsets = m_prior.ChannelOffset.split(QLatin1Char(','));
    for (int i = 0; i < offsets.size() && i < m_config.ChannelNumber.size(); ++i)
        list << ChannelOffset(m_config.ChannelNumber[i], offsets[i].toDouble());
    return list;
}
