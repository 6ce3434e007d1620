/*
 * Builds the Tool records that run-dialog tests store: channel configurations, acquisition
 * devices, calibrations, verification devices and projects, all with fixed field values apart from
 * the arguments. Records refer to each other by name only. A device's ChannelConfig must equal a
 * configuration's Name, and a calibration's ConfigName likewise. untilStopped() combines device()
 * and config() into a one-channel run, and type() enters text into a line edit.
 */
#pragma once

#include "RunInstrumentSetUp.h"
#include "SystemContext.h"
#include "TestDatabase.h"
#include "Tool.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QStringList>

// Records of a verification run for the run dialogs' tests: instruments,
// channel configurations, calibrations and verification devices stored
// through Tool, the way the register pages would have left them.
namespace RunFixture {

// Clears the edit, then delivers the text as one input-method commit instead of key presses.
inline void type(QLineEdit* edit, const QString& text)
{
    edit->clear();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(edit, &commit);
}

// A configuration of `count` channels numbered from 101 (labels CH101…).
inline Tool::Struct_ChannelConfig config(const QString& name, const QString& model, const QStringList& units)
{
    // The channel count comes from units.size(). Each unit gives one channel numbered 101 + i, so
    // three units give 101, 102 and 103.
    Tool::Struct_ChannelConfig c;
    c.Name = name;
    c.Time = QStringLiteral("2026-01-01 08:00:00");
    c.Mode = model;
    c.Module = QStringLiteral("1,0,0,0,0,0");
    c.Number = units.size();
    for (int i = 0; i < units.size(); ++i) {
        const QString number = QString::number(101 + i);
        c.ChannelNumber << number;
        c.ChannelLabel << QStringLiteral("CH") + number;
        c.ChannelType << QStringLiteral("热电偶");
        c.ChannelRange << QStringLiteral("K");
        c.ChannelWire << QStringLiteral("二线制");
        c.MX_B_M << QStringLiteral("-1000");
        c.MX_B_B << QStringLiteral("0");
        // All seven coefficient lists get one "0" per channel, so every per-channel list stays as
        // long as ChannelNumber.
        for (QStringList* coefficient : {&c.A_C0, &c.B_C1, &c.C_C2, &c.D_C3, &c.R0_C4, &c.A4_C5, &c.B4_C6})
            *coefficient << QStringLiteral("0");
        c.ChannelUnit << units.at(i);
    }
    c.CompensationMode = QStringLiteral("内部补偿");
    c.CompensationValue = QStringLiteral("0");
    return c;
}

// Port_BaudRate is a fixed "1"; untilStopped() overwrites it with the real port.
inline Tool::Struct_AcquisitionDevice device(int number, const QString& model, const QString& configName,
                                             int interval = 10)
{
    Tool::Struct_AcquisitionDevice d;
    d.Number = number;
    d.Mode = model;
    d.SerialNumber = QStringLiteral("SN%1").arg(number);
    d.ScanInterval = interval;
    d.ScanRate = QStringLiteral("默认");
    d.ChannelConfig = configName;
    d.SignalMode = QStringLiteral("网络");
    d.IP_COM = QStringLiteral("127.0.0.1");
    d.Port_BaudRate = QStringLiteral("1");
    return d;
}

// states and offsets are stored as given, each as a single string. priorName defaults to empty.
inline Tool::Struct_Calibration calibration(const QString& name, const QString& configName, const QString& states,
                                            const QString& offsets, const QString& priorName = QString())
{
    Tool::Struct_Calibration c;
    c.Name = name;
    c.Operator = QStringLiteral("op");
    c.Time = QStringLiteral("2026-01-02 08:00:00");
    c.ConfigName = configName;
    c.PriorName = priorName;
    c.ChannelState = states;
    c.ChannelOffset = offsets;
    return c;
}

inline Tool::Struct_VerifyDevice verifyDevice(const QString& name, const QString& serial)
{
    Tool::Struct_VerifyDevice d;
    d.Name = name;
    d.Mode = QStringLiteral("M1");
    d.SerialNumber = serial;
    d.Manufacturer = QStringLiteral("maker");
    d.Date = QStringLiteral("2027-01-01");
    return d;
}

// Only the name, serial and type vary. T0, Z and the calculation mode are fixed.
inline ProjectRecord project(const QString& name, const QString& serial, const QString& type = QStringLiteral("湿热灭菌F0"))
{
    ProjectRecord p;
    p.Name = name;
    p.VerifySerialNumber = serial;
    p.Type = type;
    p.T0 = QStringLiteral("121");
    p.Z = QStringLiteral("10");
    p.CalcMode = QStringLiteral("整个验证周期");
    p.CalcValue = QStringLiteral("0");
    p.LayoutName = QStringLiteral("空");
    return p;
}

// A run of timed scans, from now until stopped, on one `model` over the
// network at `port`: its channel 101 in ℃, every `interval` seconds.
inline RunInstrumentSetUp::Run untilStopped(const QString& model, quint16 port, int interval)
{
    RunInstrumentSetUp::Run r;
    // The configuration takes its Name from d.ChannelConfig, so device and configuration match.
    Tool::Struct_AcquisitionDevice d = device(1, model, QStringLiteral("cfg"), interval);
    d.Port_BaudRate = QString::number(port);
    r.devices << d;
    r.configs << config(d.ChannelConfig, model, {QStringLiteral("℃")});
    RunChannel channel;
    // DeviceIndex 0 points at the only device in r.devices. "1-101" names device 1 and channel
    // 101, the single channel config() makes from one unit.
    channel.DeviceIndex = 0;
    channel.Offset = QStringLiteral("0");
    channel.Number = QStringLiteral("1-101");
    r.channels << channel;
    r.start = QDateTime::currentDateTime();
    r.end = r.start; // until stopped
    return r;
}

} // namespace RunFixture
