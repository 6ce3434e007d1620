/*
 * Turns a verification run and its instruments' log files into stored rows. fromContext builds the
 * Run. save first scans every log for an overlong line, then opens each log through the instrument
 * object for its model. Inside one database transaction it walks the run's time steps, asks each
 * instrument for its row at that step, checks the readings and writes one row per project, then
 * writes the Parameters rows and the audit entries. The failure, and the values that explain it,
 * are kept in members that save clears on entry, so failureText and the accessors describe only
 * the last save.
 */
#include "LoggedRunStore.h"
#include "AuditedChange.h"

#include "ParametersChannel.h"
#include "RunRecordBuilder.h"
#include "SystemContext.h"
#include "collection/CreateCollectionDevice.h"
#include "common/ReadingMark.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace {

// Line ends as a reader of a log sees them: CR LF is one, a lone LF or CR
// one each, also where the CR ends one piece of the file and its LF begins
// the next.
class LineEnds
{
public:
    // Takes the next byte; true when it ends a line.
    bool ends(char c)
    {
        // A CR always ends a line, while an LF ends one only when the byte before it was not a CR,
        // so "a\r\nb" counts one end and "a\n\nb" counts two.
        const bool end = c == '\r' || (c == '\n' && !m_afterCr);
        // Kept across calls, so a CR closing one read piece and the LF opening the next still
        // count as one end.
        m_afterCr = c == '\r';
        return end;
    }

private:
    bool m_afterCr = false;
};

}

// Each project's record gets its index j, the current user and the run's start. run.interval comes
// from the first instrument alone; with no instruments it is 0, which makes stepCount return 0, so
// no data rows are stored.
LoggedRunStore::Run LoggedRunStore::fromContext(const SystemContext& context)
{
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    Run run;
    for (int j = 0; j < context.ProjectList.size(); ++j)
        run.records << RunRecordBuilder::build(context.ProjectList.at(j), j, context.CurrentUser.Name, context.Start,
                                               context.Start, context.End, context.DeviceList,
                                               context.CalibrationSource, context.ChannelList);
    run.channels = context.ChannelList;
    run.configs = context.ConfigList;
    run.devices = context.DeviceList;
    // A text not in this format gives an invalid QDateTime.
    run.start = QDateTime::fromString(context.Start, format);
    run.end = QDateTime::fromString(context.End, format);
    run.interval = context.DeviceList.isEmpty() ? 0 : context.DeviceList.first().ScanInterval;
    return run;
}

QString LoggedRunStore::failureText(Failure failure) const
{
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    // Failure::None breaks out to the empty string at the end.
    switch (failure) {
    case Failure::None:
        break;
    case Failure::NoChannels:
        return tr("未检测到通道！");
    case Failure::Mismatch: {
        // Empty when no device failed, as after the value-count mismatch in storeRows, which
        // leaves m_failedDevice at -1.
        const QString device = m_failedDevice >= 0 ? QString::number(m_run.devices.value(m_failedDevice).Number)
                                                   : QString();
        // A row turned down is what to mend, whatever step it left empty.
        if (m_refusal.fault != Collection::CsvFault::None)
            return tr("采集数据不匹配，未能保存数据！") + QLatin1Char('\n') + refusalText();
        // The failing log gave no row with a time, so there is no span to show.
        if (m_failedDevice >= 0 && !m_logFirst.isValid())
            return tr("采集数据不匹配，未能保存数据！\n设备%1的日志中没有可读的记录。").arg(device);
        // The asked span lies wholly before the log's first row or after its last one, e.g. a run
        // from 09:00 to 10:00 against a log holding 11:00 to 12:00.
        if (m_logFirst.isValid() && (m_run.end < m_logFirst || m_run.start > m_logLast))
            return tr("采集数据不匹配，未能保存数据！\n所选时间段%1至%2内没有记录数据，设备%3的日志记录的是%4至%5。"
                      "请按日志的时间重新选择开始和结束时间。")
                .arg(m_run.start.toString(format), m_run.end.toString(format), device,
                     m_logFirst.toString(format), m_logLast.toString(format));
        // Otherwise the log covers the span but lacks this one step, so only the step's time is
        // given.
        return tr("采集数据不匹配，未能保存数据！") + QLatin1Char('\n') + m_failedStep.toString(format);
    }
    case Failure::DataInsert:
        return AuditedChange::withReason(tr("采集数据保存失败！"), m_storeReason);
    case Failure::ParametersInsert:
        return AuditedChange::withReason(tr("数据保存失败！"), m_storeReason);
    case Failure::Unrecorded:
        return AuditedChange::refusal(m_unrecordedReason);
    case Failure::BadReading:
        return tr("文件“%1”中时间为%2的一行有读数“%3”，不是有效数值，未能导入！")
            .arg(QFileInfo(m_failedFile).fileName(), m_failedStep.toString(format), m_failedText.left(40));
    case Failure::LongLine:
        return tr("文件“%1”第%2行超过%3个字符，不是仪器的记录文件，未能导入！")
            .arg(QFileInfo(m_failedFile).fileName())
            .arg(m_failedLine)
            .arg(MaxLineLength);
    }
    return QString();
}

// Names the failing device's file and the refused row's line number found by lineAt, adds the
// row's time stamp when one is found, and gives the reason that matches the driver's fault.
QString LoggedRunStore::refusalText() const
{
    QString why;
    switch (m_refusal.fault) {
    case Collection::CsvFault::None:
        return QString();
    case Collection::CsvFault::CheckDigits:
        why = tr("校验位不符，该行被改动过或已损坏");
        break;
    case Collection::CsvFault::Malformed:
        why = tr("格式不对，不是仪器记录的一行");
        break;
    case Collection::CsvFault::NotNumber:
        why = tr("读数“%1”不是数值").arg(m_refusal.field.left(40));
        break;
    }
    const QString file = QFileInfo(m_paths.value(m_failedDevice)).fileName();
    // Static, so the pattern is built once; it finds the first yyyy-MM-dd hh:mm:ss stamp anywhere
    // in the raw row.
    static const QRegularExpression stamp(QStringLiteral("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}"));
    const QRegularExpressionMatch time = stamp.match(QString::fromUtf8(m_refusal.row));
    if (time.hasMatch())
        return tr("文件“%1”第%2行（%3）被拒绝：%4。").arg(file).arg(m_refusedLine).arg(time.captured(), why);
    return tr("文件“%1”第%2行被拒绝：%3。").arg(file).arg(m_refusedLine).arg(why);
}

LoggedRunStore::LoggedRunStore(const Run& run)
    : m_run(run)
{
    // m_collectors has four slots, so any instrument past the fourth gets no object, collector
    // returns nullptr for it, and openLogs fails.
    for (int i = 0; i < m_run.devices.size() && i < int(m_collectors.size()); ++i)
        m_collectors[size_t(i)].reset(CreateCollectionDevice(m_run.devices.at(i).Mode));
}

LoggedRunStore::~LoggedRunStore() = default;

Collection* LoggedRunStore::collector(int i) const
{
    // Any out-of-range i, a negative one included, yields nullptr instead of indexing the array.
    return i >= 0 && i < int(m_collectors.size()) ? m_collectors[size_t(i)].get() : nullptr;
}

// Counts both ends: start 10:00:00, end 10:01:00 and interval 10 give 60/10 + 1 = 7 steps;
// interval 7 gives 60/7 + 1 = 9, the last at 10:00:56, because the division truncates.
int LoggedRunStore::stepCount(const QDateTime& start, const QDateTime& end, int interval)
{
    const qint64 secs = start.secsTo(end);
    if (secs <= 0 || interval <= 0)
        return 0;
    return int(secs / interval) + 1;
}

// Opens the logs in instrument order, each with the channel list from its configuration. On the
// first failure it closes only the instruments it has reached, so no log stays open after it
// returns false.
bool LoggedRunStore::openLogs(const QStringList& paths)
{
    for (int i = 0; i < deviceCount(); ++i) {
        Collection* c = collector(i);
        if (!c) {
            qDebug() << "没有该型号的采集设备：" << m_run.devices.at(i).Mode;
            closeLogs(i);
            return false;
        }
        const QString path = paths.value(i);
        // Clears the span the object remembers from an earlier save before the new file is opened.
        c->resetCsvSpan();
        if (path.isEmpty() || !c->OpenCSV(path, RunRecordBuilder::deviceChannels(m_run.configs.value(i)))) {
            closeLogs(i + 1);
            return false;
        }
    }
    return true;
}

void LoggedRunStore::closeLogs(int upTo)
{
    for (int i = 0; i < upTo; ++i)
        if (Collection* c = collector(i))
            c->CloseCSV();
}

qint64 LoggedRunStore::overlongLine(const QString& path)
{
    // A file that cannot be opened reports 0, the same as a file with no overlong line.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qint64 line = 1;
    qint64 length = 0;
    LineEnds lineEnds;
    QByteArray piece;
    for (;;) {
        piece = file.read(256 * 1024);
        if (piece.isEmpty())
            return 0;
        for (const char c : qAsConst(piece)) {
            // The line count is bumped before the length is reset, so the number returned is that
            // of the line holding the byte past the limit.
            if (lineEnds.ends(c))
                ++line;
            // Every CR and LF zeroes the length, the LF after a CR included, so line-end bytes
            // never count toward MaxLineLength.
            if (c == '\n' || c == '\r') {
                length = 0;
                continue;
            }
            // With the limit at 65536, the 65537th byte of a line returns that line's number.
            if (++length > MaxLineLength)
                return line;
        }
    }
}

qint64 LoggedRunStore::lineAt(const QString& path, qint64 offset)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qint64 line = 1;
    LineEnds lineEnds;
    while (offset > 0) {
        const QByteArray piece = file.read(qMin<qint64>(offset, 256 * 1024));
        // A file shorter than offset stops the count at its end.
        if (piece.isEmpty())
            break;
        offset -= piece.size();
        for (const char c : piece) {
            if (lineEnds.ends(c))
                ++line;
        }
    }
    return line;
}

bool LoggedRunStore::checkReadings(QStringList& readings, const QString& path, const QDateTime& step)
{
    // Works in place: an open probe is replaced by the mark text, which is what gets stored. Every
    // other reading must parse, after trimming, to a finite number of magnitude at most 1e9, so
    // "1e10" or "abc" fails. The first failure keeps the file, the step and the untrimmed text,
    // and stops the walk.
    for (QString& reading : readings) {
        if (ReadingMark::isOpenProbeText(reading)) {
            reading = ReadingMark::text();
            continue;
        }
        bool ok = false;
        const double value = reading.trimmed().toDouble(&ok);
        if (ok && std::isfinite(value) && std::fabs(value) <= LargestReading)
            continue;
        m_failedFile = path;
        m_failedStep = step;
        m_failedText = reading;
        return false;
    }
    return true;
}

LoggedRunStore::Failure LoggedRunStore::save(const QStringList& paths, const QString& operatorName,
                                             const QString& auditType, const QString& auditPrefix)
{
    // The order matters: the failure fields are reset first, the length scan runs before any log
    // is opened, and closeLogs runs after the transaction whatever its outcome.
    m_failedStep = QDateTime();
    m_failedDevice = -1;
    m_logFirst = m_logLast = QDateTime();
    m_failedFile.clear();
    m_failedText.clear();
    m_failedLine = 0;
    m_refusal = Collection::CsvRefusal();
    m_refusedLine = 0;
    // Kept for refusalText and readLogSpan, which map a device index to its file.
    m_paths = paths;
    // Checked before any driver reads a line whole into memory.
    for (int i = 0; i < deviceCount(); ++i) {
        const qint64 line = overlongLine(paths.value(i));
        if (line > 0) {
            m_failedFile = paths.value(i);
            m_failedLine = line;
            return Failure::LongLine;
        }
    }
    // Any open failure, a missing driver included, is reported as NoChannels.
    if (!openLogs(paths))
        return Failure::NoChannels;
    Failure failure = Failure::None;
    bool rowsIn = false;
    m_unrecordedReason.clear();
    m_storeReason.clear();
    // When the lambda returns false, the whole run is rolled back; each failure branch records the
    // database's reason before it returns.
    const bool committed = Tool::runInTransaction([&] {
        failure = storeRows();
        if (failure == Failure::DataInsert)
            m_storeReason = Tool::lastError();
        if (failure != Failure::None)
            return false;
        QStringList names;
        // Parameters rows are added only after every data row went in, and names gathers them for
        // the audit content.
        for (const Tool::Struct_Parameters& record : qAsConst(m_run.records)) {
            if (!Tool::addParameters(record)) {
                failure = Failure::ParametersInsert;
                m_storeReason = Tool::lastError();
                return false;
            }
            names << record.Name;
        }
        // Marks that every row is in, so any later failure counts as Unrecorded rather than as an
        // insert failure.
        rowsIn = true;
        // The run is imported with the entries that record it, or not at all.
        if (!ParametersChannel::auditNewProjects(m_run.records)
            || (!auditType.isEmpty()
                && !Tool::appendAuditLog(operatorName, auditType, auditPrefix + names.join(QLatin1Char(','))))) {
            failure = Failure::Unrecorded;
            m_unrecordedReason = Tool::lastError();
            return false;
        }
        return true;
    });
    // Closed here after the last read, which happens inside the transaction.
    closeLogs(deviceCount());
    // The transaction failed although the lambda reported no failure, as when the commit fails. It
    // is blamed on the audit if all rows had gone in, and otherwise on the Parameters insert.
    if (!committed && failure == Failure::None) {
        failure = rowsIn ? Failure::Unrecorded : Failure::ParametersInsert;
        (rowsIn ? m_unrecordedReason : m_storeReason) = Tool::lastError();
    }
    return failure;
}

// Reads the rest of the failing log, so the message can say which times it
// holds; a time past every row makes each reader go through to the end.
void LoggedRunStore::readLogSpan(int device)
{
    // Set first, so failureText and refusalText know which log and which file to name.
    m_failedDevice = device;
    Collection* c = collector(device);
    // The row that ended the search, if one was turned down; the reading on
    // may turn down more, but the first is what left the step empty.
    m_refusal = c->CsvRefusedRow();
    if (m_refusal.fault != Collection::CsvFault::None)
        m_refusedLine = lineAt(m_paths.value(device), m_refusal.offset);
    QStringList ignored;
    c->GetCSVData(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)), ignored);
    // Read after the full read, so they span every row the reader saw.
    m_logFirst = c->CsvFirstRow();
    m_logLast = c->CsvLastRow();
}

// For each step time start + k*interval, it asks every instrument in turn for its row at that
// time, checks the readings and joins them. The joined list must hold one value per run channel,
// and each value goes to its channel's project: ProjectIndex 0,1,0 with values a,b,c gives project
// 0 [a,c] and project 1 [b]. Any failure returns at once.
LoggedRunStore::Failure LoggedRunStore::storeRows()
{
    const int steps = stepCount(m_run.start, m_run.end, m_run.interval);
    const int projects = projectCount();
    Tool::ParametersDataWriter writer;
    QList<QStringList> perProject;
    QStringList values, row;
    for (int k = 0; k < steps; ++k) {
        // qint64 keeps k*interval from overflowing int on long runs.
        const QDateTime t = m_run.start.addSecs(qint64(k) * m_run.interval);
        values.clear();
        for (int i = 0; i < deviceCount(); ++i) {
            if (!collector(i)->GetCSVData(t, row)) {
                m_failedStep = t;
                // The search for t failed, so the rest of this log is read to explain why.
                readLogSpan(i);
                return Failure::Mismatch;
            }
            if (!checkReadings(row, m_paths.value(i), t))
                return Failure::BadReading;
            values += row;
        }
        // One value per run channel, in run-channel order; anything else
        // would hand readings to the wrong channels.
        if (values.size() != m_run.channels.size()) {
            qDebug() << "日志数值个数与通道数不符：" << values.size() << m_run.channels.size();
            m_failedStep = t;
            return Failure::Mismatch;
        }
        // Rebuilt on each step, so every project, one with no channels included, gets exactly one
        // row per step, possibly empty.
        perProject = QList<QStringList>();
        for (int j = 0; j < projects; ++j)
            perProject << QStringList();
        for (int q = 0; q < values.size(); ++q) {
            const int j = m_run.channels.at(q).ProjectIndex;
            // A channel whose project index lies outside the records is left out.
            if (j >= 0 && j < projects)
                perProject[j] << values.at(q);
        }
        for (int j = 0; j < projects; ++j) {
            if (!writer.add({m_run.records.at(j).Name, t, perProject.at(j)}))
                return Failure::DataInsert;
        }
    }
    return Failure::None;
}
