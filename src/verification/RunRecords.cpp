/*
 * Builds the Parameters records of the run held in a SystemContext, one per project, in
 * ProjectList order. The instrument columns are built once and copied into every record, so each
 * record lists all instruments; the channel columns of record j hold only the channels whose
 * ProjectIndex is j. Text entries go through listEntry, which replaces "," with ";".
 */
#include "RunRecords.h"

#include "SystemContext.h"

QString RunRecords::listEntry(const QString& text)
{
    QString entry = text;
    entry.replace(QLatin1Char(','), QLatin1Char(';'));
    return entry;
}

QStringList RunRecords::listEntries(const QStringList& texts)
{
    QStringList entries;
    // One entry per text, so the size is known ahead.
    entries.reserve(texts.size());
    for (const QString& text : texts)
        entries << listEntry(text);
    return entries;
}

QList<Tool::Struct_Parameters> RunRecords::build(const SystemContext& context)
{
    QStringList numbers, modes, serials, signalModes, addresses, ports, configs;
    for (const Tool::Struct_AcquisitionDevice& d : context.DeviceList) {
        numbers << QString::number(d.Number);
        modes << listEntry(d.Mode);
        serials << listEntry(d.SerialNumber);
        signalModes << listEntry(d.SignalMode);
        addresses << listEntry(d.IP_COM);
        ports << listEntry(d.Port_BaudRate);
        configs << listEntry(d.ChannelConfig);
    }
    // value(0) yields a default-constructed instrument when DeviceList is empty, so the interval
    // and rate below are then those defaults rather than an out-of-range access.
    const Tool::Struct_AcquisitionDevice first = context.DeviceList.value(0);

    QList<Tool::Struct_Parameters> records;
    for (int j = 0; j < context.ProjectList.size(); ++j) {
        const ProjectRecord& project = context.ProjectList.at(j);
        Tool::Struct_Parameters p;
        p.Name = project.Name;
        p.Remarks = project.Remarks;
        p.Operator = context.CurrentUser.Name;
        // Time and Start both take the run's start.
        p.Time = context.Start;
        p.VerifySerialNumber = project.VerifySerialNumber;
        p.Type = project.Type;
        p.T0 = project.T0;
        p.Z = project.Z;
        p.CalcMode = project.CalcMode;
        p.CalcValue = project.CalcValue;
        p.Start = context.Start;
        p.End = context.End;
        p.LayoutName = project.LayoutName;
        p.DeviceNumber = numbers;
        p.DeviceMode = modes;
        p.DeviceSerialNumber = serials;
        p.ScanInterval = QString::number(first.ScanInterval);
        p.ScanRate = first.ScanRate;
        p.SignalMode = signalModes;
        p.IP_COM = addresses;
        p.Port_BaudRate = ports;
        p.ChannelConfig = configs;
        p.CalibrationSource = listEntries(context.CalibrationSource);
        // A channel whose ProjectIndex matches no position in ProjectList lands in no record.
        for (const RunChannel& c : context.ChannelList) {
            if (c.ProjectIndex != j)
                continue;
            p.ChannelNumber << listEntry(c.Number);
            p.ChannelLabel << listEntry(c.Label);
            p.ChannelUnit << listEntry(c.Unit);
            p.ChannelState << listEntry(c.State);
            p.ChannelOffset << listEntry(c.Offset);
        }
        records << p;
    }
    return records;
}
