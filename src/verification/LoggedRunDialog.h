#pragma once

#include "RunChannel.h"
#include "Tool.h"
#include "collection/Collection.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QStringList>
#include <QVector>

struct SystemContext;

// What the offline and the import dialog share: the run state, its records,
// one driver object per run instrument (used only to read its own log
// format) and the storing of the run from one log per instrument, step by
// step over the run's period.
class LoggedRunDialog : public QDialog
{
    Q_OBJECT

public:
    ~LoggedRunDialog() override;

protected:
    explicit LoggedRunDialog(QWidget* parent);

    // The shared first part of SetSystemContext.
    void setUpRun(SystemContext* context);
    void BuildRunRecords();
    bool GetDeviceChannels(int device, QList<Collection::Channel>& channels);
    bool SaveLoggedData(QString& error);
    // The save sequence over one log path per run instrument; true when the
    // run was stored (the dialog is then accepted).
    bool saveRun(const QStringList& paths);

    // The message when a collector finds no row for a step.
    virtual QString mismatchMessage(const QDateTime& step) const = 0;
    virtual QString auditPrefix() const = 0;
    virtual void announceSaved() {}

    SystemContext* m_context = nullptr;
    int m_deviceCount = 0;
    int m_projectCount = 0;
    int m_interval = 0;
    QDateTime m_start;
    QDateTime m_end;
    QList<RunChannel> m_channels;
    QList<Tool::Struct_ChannelConfig> m_configs;
    QList<Tool::Struct_AcquisitionDevice> m_devices;
    QList<Tool::Struct_Parameters> m_records;
    QVector<Collection*> m_collectors;
    QString m_info;
};
