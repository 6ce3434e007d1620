/*
 * Builds the stored record of one project of a run: the project's own settings, the operator and
 * times given, every instrument of the run and only the channels whose project index matches. Each
 * text entry of a list column goes through listEntry, which swaps "," for ";", and shownEntry
 * turns stored entries back for display. deviceChannels only hands the configuration on to
 * ConfigChannels.
 */
#include "RunRecordBuilder.h"

#include "ConfigChannels.h"

QString RunRecordBuilder::listEntry(const QString& text)
{
    // Works on a copy, as replace() changes the string in place: "a,b" becomes "a;b".
    QString entry = text;
    return entry.replace(QLatin1Char(','), QLatin1Char(';'));
}

QString RunRecordBuilder::shownEntry(const QString& entry)
{
    QString text = entry;
    return text.replace(QLatin1Char(';'), QLatin1Char(','));
}

QStringList RunRecordBuilder::shownEntries(const QStringList& entries)
{
    QStringList shown;
    for (const QString& entry : entries)
        shown << shownEntry(entry);
    return shown;
}

Tool::Struct_Parameters RunRecordBuilder::build(const ProjectRecord& project, int projectIndex,
                                                const QString& operatorName, const QString& time,
                                                const QString& start, const QString& end,
                                                const QList<Tool::Struct_AcquisitionDevice>& devices,
                                                const QStringList& calibrationSource,
                                                const QList<RunChannel>& channels)
{
    Tool::Struct_Parameters record;
    record.Name = project.Name;
    record.Remarks = project.Remarks;
    record.VerifySerialNumber = project.VerifySerialNumber;
    record.Type = project.Type;
    record.T0 = project.T0;
    record.Z = project.Z;
    record.CalcMode = project.CalcMode;
    record.CalcValue = project.CalcValue;
    record.LayoutName = project.LayoutName;
    record.Operator = operatorName;
    record.Time = time;
    record.Start = start;
    record.End = end;
    // Each instrument adds one entry to every device column, so the columns stay aligned by
    // position; the number skips listEntry, as a formatted integer holds no comma.
    for (const Tool::Struct_AcquisitionDevice& device : devices) {
        record.DeviceNumber << QString::number(device.Number);
        record.DeviceMode << listEntry(device.Mode);
        record.DeviceSerialNumber << listEntry(device.SerialNumber);
        record.SignalMode << listEntry(device.SignalMode);
        record.IP_COM << listEntry(device.IP_COM);
        record.Port_BaudRate << listEntry(device.Port_BaudRate);
        record.ChannelConfig << listEntry(device.ChannelConfig);
    }
    // Interval and rate come from the first instrument alone; with no instruments both keep the
    // record's defaults.
    if (!devices.isEmpty()) {
        record.ScanInterval = QString::number(devices.first().ScanInterval);
        record.ScanRate = devices.first().ScanRate;
    }
    for (const QString& source : calibrationSource)
        record.CalibrationSource << listEntry(source);
    // Channels of other projects are skipped and run-channel order is kept; a project without
    // channels gets empty channel columns but still lists every instrument.
    for (const RunChannel& channel : channels) {
        if (channel.ProjectIndex != projectIndex)
            continue;
        record.ChannelNumber << listEntry(channel.Number);
        record.ChannelLabel << listEntry(channel.Label);
        record.ChannelUnit << listEntry(channel.Unit);
        record.ChannelState << listEntry(channel.State);
        record.ChannelOffset << listEntry(channel.Offset);
    }
    return record;
}

QList<Collection::Channel> RunRecordBuilder::deviceChannels(const Tool::Struct_ChannelConfig& config)
{
    return ConfigChannels::of(config);
}
