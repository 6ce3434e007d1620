#include "RunRecordBuilder.h"

QString RunRecordBuilder::listEntry(const QString& text)
{
    QString entry = text;
    return entry.replace(QLatin1Char(','), QLatin1Char(';'));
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
    for (const Tool::Struct_AcquisitionDevice& device : devices) {
        record.DeviceNumber << QString::number(device.Number);
        record.DeviceMode << listEntry(device.Mode);
        record.DeviceSerialNumber << listEntry(device.SerialNumber);
        record.SignalMode << listEntry(device.SignalMode);
        record.IP_COM << listEntry(device.IP_COM);
        record.Port_BaudRate << listEntry(device.Port_BaudRate);
        record.ChannelConfig << listEntry(device.ChannelConfig);
    }
    if (!devices.isEmpty()) {
        record.ScanInterval = QString::number(devices.first().ScanInterval);
        record.ScanRate = devices.first().ScanRate;
    }
    for (const QString& source : calibrationSource)
        record.CalibrationSource << listEntry(source);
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
    QList<Collection::Channel> channels;
    for (int i = 0; i < config.Number; ++i) {
        Collection::Channel channel;
        channel.Number = config.ChannelNumber.value(i);
        channel.Type = config.ChannelType.value(i);
        channel.Range = config.ChannelRange.value(i);
        channel.Wire = config.ChannelWire.value(i);
        channel.Unit = config.ChannelUnit.value(i);
        channel.A_C0 = config.A_C0.value(i);
        channel.B_C1 = config.B_C1.value(i);
        channel.C_C2 = config.C_C2.value(i);
        channel.D_C3 = config.D_C3.value(i);
        channel.R0_C4 = config.R0_C4.value(i);
        channel.A4_C5 = config.A4_C5.value(i);
        channel.B4_C6 = config.B4_C6.value(i);
        channel.CompensationMode = config.CompensationMode;
        channel.CompensationValue = config.CompensationValue;
        channel.MX_B_M = config.MX_B_M.value(i).toFloat();
        channel.MX_B_B = config.MX_B_B.value(i).toFloat();
        channels << channel;
    }
    return channels;
}
