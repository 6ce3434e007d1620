/*
 * Builds the SystemContext that a verification run leaves after set-up. It holds `projects`
 * identical project records and, per device, an acquisition record numbered from 1, a channel
 * configuration containing only that device's listed channels, and one run channel per listed
 * channel. Start and End are formatted timestamps `seconds` apart. Run channels are appended
 * device by device in each device's channel order, so ChannelList follows that order.
 */
#pragma once

#include "SystemContext.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

// A verification run set up in a context, as the set-up dialogs leave it:
// per instrument its record, a configuration holding only the chosen
// channels, and the run channels instrument by instrument.
namespace LoggedRunContext {

struct Device
{
    QString model;
    // second is an index into ProjectList and is not checked against `projects`.
    QList<QPair<int, int>> channels; // (channel number, project index), configuration order
    QString mode = QStringLiteral("网络");
    QString address = QStringLiteral("127.0.0.1");
    QString parameter;
    QString serial;
};

inline SystemContext context(const QList<Device>& devices, int projects, const QDateTime& start, int seconds,
                             int interval)
{
    SystemContext c;
    c.CurrentUser.Name = QStringLiteral("审核员");
    c.Start = start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    c.End = start.addSecs(seconds).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    for (int j = 0; j < projects; ++j) {
        ProjectRecord p;
        p.Name = QStringLiteral("项目%1").arg(j + 1);
        p.Type = QStringLiteral("湿热灭菌");
        p.T0 = QStringLiteral("121.1");
        p.Z = QStringLiteral("10");
        p.LayoutName = QStringLiteral("空");
        c.ProjectList << p;
    }
    // DeviceList, CalibrationSource and ConfigList each grow by one entry per device, so index i
    // in all three refers to the same device.
    for (int i = 0; i < devices.size(); ++i) {
        const Device& d = devices.at(i);
        Tool::Struct_AcquisitionDevice r;
        r.Number = i + 1;
        r.Mode = d.model;
        // An empty serial falls back to the position: the first device becomes "SN1".
        r.SerialNumber = d.serial.isEmpty() ? QStringLiteral("SN%1").arg(i + 1) : d.serial;
        r.ScanInterval = interval;
        r.ScanRate = QStringLiteral("默认");
        // The name links the device record to its ConfigList entry. Device 2 has "配置2" in both
        // places.
        r.ChannelConfig = QStringLiteral("配置%1").arg(i + 1);
        r.SignalMode = d.mode;
        r.IP_COM = d.address;
        r.Port_BaudRate = d.parameter;
        c.DeviceList << r;
        c.CalibrationSource << QStringLiteral("空");
        Tool::Struct_ChannelConfig cfg;
        cfg.Name = r.ChannelConfig;
        cfg.Mode = d.model;
        cfg.Number = d.channels.size();
        for (const auto& ch : d.channels) {
            cfg.ChannelNumber << QString::number(ch.first);
            cfg.ChannelLabel << QStringLiteral("T%1").arg(ch.first);
            cfg.ChannelType << QStringLiteral("热电偶");
            cfg.ChannelRange << QStringLiteral("K");
            cfg.ChannelWire << QStringLiteral("二线制");
            cfg.ChannelUnit << QStringLiteral("℃");
            cfg.MX_B_M << QStringLiteral("1");
            cfg.MX_B_B << QStringLiteral("0");
            RunChannel rc;
            rc.DeviceIndex = i;
            rc.ProjectIndex = ch.second;
            rc.State = QStringLiteral("正常");
            rc.Offset = QStringLiteral("0.1");
            // Number joins a one-based device number and the channel, so the second device's
            // channel 103 becomes "2-103". DeviceIndex stays zero-based.
            rc.Number = QStringLiteral("%1-%2").arg(i + 1).arg(ch.first);
            rc.Label = QStringLiteral("T%1").arg(ch.first);
            rc.Unit = QStringLiteral("℃");
            c.ChannelList << rc;
        }
        c.ConfigList << cfg;
    }
    return c;
}

} // namespace LoggedRunContext
