/*
 * Stores a run read from one log per instrument. setUpRun() copies the run state from the context,
 * builds one record per project and creates one collector per device, in device order. saveRun()
 * opens every log and then writes all steps and all records in one transaction. Afterwards it
 * closes the logs, writes the audit entry and accepts the dialog. setUpRun() must run before
 * saveRun().
 */
#include "LoggedRunDialog.h"

#include "Prompt.h"
#include "RunRecordBuilder.h"
#include "SystemContext.h"
#include "collection/CreateCollectionDevice.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
}

LoggedRunDialog::LoggedRunDialog(QWidget* parent)
    : QDialog(parent)
    , m_info(tr("提示"))
{
}

LoggedRunDialog::~LoggedRunDialog()
{
    qDeleteAll(m_collectors);
}

void LoggedRunDialog::setUpRun(SystemContext* context)
{
    m_context = context;
    m_deviceCount = context->DeviceList.size();
    m_projectCount = context->ProjectList.size();
    m_channels = context->ChannelList;
    m_configs = context->ConfigList;
    m_devices = context->DeviceList;
    // The interval comes from the first device only. It is 0 when there are no devices, and
    // SaveLoggedData raises it to 1.
    m_interval = m_devices.isEmpty() ? 0 : m_devices.first().ScanInterval;
    m_start = QDateTime::fromString(context->Start, kTimeFormat);
    m_end = QDateTime::fromString(context->End, kTimeFormat);
    BuildRunRecords();
    // The index of a collector matches the index in m_devices, in m_configs and in the paths that
    // saveRun receives.
    for (const Tool::Struct_AcquisitionDevice& device : qAsConst(m_devices))
        m_collectors << CreateCollectionDevice(device.Mode);
}

void LoggedRunDialog::BuildRunRecords()
{
    m_records.clear();
    for (int p = 0; p < m_projectCount; ++p)
        m_records << RunRecordBuilder::build(m_context->ProjectList.at(p), p, m_context->CurrentUser.Name,
                                             m_context->Start, m_context->Start, m_context->End, m_devices,
                                             m_context->CalibrationSource, m_channels);
}

bool LoggedRunDialog::GetDeviceChannels(int device, QList<Collection::Channel>& channels)
{
    // This always returns true. An index past m_configs yields the channels of a
    // default-constructed config.
    channels = RunRecordBuilder::deviceChannels(m_configs.value(device));
    return true;
}

bool LoggedRunDialog::SaveLoggedData(QString& error)
{
    const qint64 secs = m_start.secsTo(m_end);
    const int interval = std::max(1, m_interval);
    // Both ends are included. For a 60 s run with a 10 s interval, 60 / 10 + 1 = 7 steps. A 65 s
    // run also gives 7, the last at 60 s. An end at or before the start gives no steps.
    const qint64 steps = secs > 0 ? secs / interval + 1 : 0;
    QDateTime t = m_start;
    QStringList values, part;
    QVector<QStringList> perProject(m_projectCount);
    // Rows go to the database in batches through one prepared statement;
    // the whole save is one transaction anyway.
    QList<Tool::Struct_ParametersData> batch;
    auto flush = [&] {
        const bool ok = Tool::addParametersDataRows(batch);
        batch.clear();
        if (!ok)
            error = tr("采集数据保存失败！");
        return ok;
    };
    Tool::Struct_ParametersData row;
    for (qint64 k = 0; k < steps; ++k) {
        values.clear();
        for (int i = 0; i < m_deviceCount; ++i) {
            // Every instrument must have a row at t. The first one that lacks it stops the save
            // with the subclass's message.
            if (!m_collectors.at(i)->GetCSVData(t, part)) {
                error = mismatchMessage(t);
                return false;
            }
            values << part;
        }
        for (QStringList& list : perProject)
            list.clear();
        // Values are matched to m_channels by position, device after device. Values past the
        // channel list, and channels whose project index is out of range, are dropped.
        for (int q = 0; q < values.size() && q < m_channels.size(); ++q) {
            const int p = m_channels.at(q).ProjectIndex;
            if (p >= 0 && p < m_projectCount)
                perProject[p] << values.at(q);
        }
        // Every project gets a row at every step, even when it has no values.
        for (int j = 0; j < m_projectCount; ++j) {
            row.Name = m_records.at(j).Name;
            row.Time = t;
            row.Values = perProject.at(j);
            batch << row;
        }
        // The batch grows by m_projectCount rows per step, so a flush may hold somewhat more than
        // 1000 rows.
        if (batch.size() >= 1000 && !flush())
            return false;
        t = t.addSecs(interval);
    }
    return flush();
}

bool LoggedRunDialog::saveRun(const QStringList& paths)
{
    Prompt& prompt = Prompt::instance();
    for (int i = 0; i < m_deviceCount; ++i) {
        QList<Collection::Channel> channels;
        GetDeviceChannels(i, channels);
        // A model outside the factory has no reader for its log.
        Collection* collector = m_collectors.value(i);
        if (!collector || !collector->OpenCSV(paths.value(i), channels)) {
            // Each log opened so far, including the current one, is closed before returning.
            for (int k = 0; k <= i; ++k) {
                if (m_collectors.value(k))
                    m_collectors.at(k)->CloseCSV();
            }
            prompt.information(this, m_info, tr("未检测到通道！"));
            return false;
        }
    }

    // One transaction: the samples, then the projects, committed together,
    // so a failure leaves nothing of this run and touches no older run.
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool stored = Tool::runInTransaction([&] {
        if (!SaveLoggedData(error))
            return false;
        for (const Tool::Struct_Parameters& record : qAsConst(m_records)) {
            if (!Tool::addParameters(record)) {
                error = tr("数据保存失败！");
                return false;
            }
        }
        return true;
    });
    QApplication::restoreOverrideCursor();
    for (Collection* collector : qAsConst(m_collectors))
        collector->CloseCSV();
    if (!stored) {
        // An empty error is replaced by the general save failure message.
        prompt.information(this, m_info, error.isEmpty() ? tr("数据保存失败！") : error);
        return false;
    }
    QStringList names;
    for (const Tool::Struct_Parameters& record : qAsConst(m_records))
        names << record.Name;
    // The audit text is the subclass prefix followed by the record names, joined by commas.
    Tool::writeAuditLog(m_context->CurrentUser.Name, tr("数据验证"), auditPrefix() + names.join(','));
    announceSaved();
    accept();
    return true;
}
