/*
 * Builds the records that the calibration tests store and pass around: a channel configuration, an
 * acquisition device that names it, a SystemContext set up for a pre-verification run over it, and
 * a stored prior calibration whose fields are the configuration's lists joined by commas. prepare
 * ties the device to the configuration only through the configuration's Name, so a test that needs
 * the run to find its channels stores that configuration under the same name. The last two helpers
 * work on the default database connection.
 */
#pragma once

#include "SystemContext.h"
#include "Tool.h"

#include <QSqlQuery>
#include <QStringList>

// Small records the calibration tests store and hand around.
namespace CalibrationFixture {

// A configuration of `units.size()` channels numbered first, first + 1, ...,
// labelled P1, P2, ...
inline Tool::Struct_ChannelConfig config(const QString& name, const QStringList& units, int first = 101)
{
    // Each channel appends one entry to every per-channel list, so all of them end up with
    // units.size() entries, matching Number. For example, units {"℃","V"} with first 101 gives
    // numbers 101,102 and labels P1,P2. Empty units give Number 0 and empty lists.
    Tool::Struct_ChannelConfig c;
    c.Name = name;
    c.Time = QStringLiteral("2026-01-01 08:00:00");
    c.Mode = QStringLiteral("7731B-VS");
    c.Module = QStringLiteral("0");
    c.Number = units.size();
    for (int i = 0; i < units.size(); ++i) {
        c.ChannelNumber << QString::number(first + i);
        c.ChannelLabel << QStringLiteral("P%1").arg(i + 1);
        c.ChannelType << QStringLiteral("热电偶");
        c.ChannelRange << QStringLiteral("T");
        c.ChannelWire << QStringLiteral("无");
        c.MX_B_M << QStringLiteral("1");
        c.MX_B_B << QStringLiteral("0");
        // The seven coefficient lists get a "0" per channel so that each stays as long as
        // ChannelNumber.
        for (QStringList* list : {&c.A_C0, &c.B_C1, &c.C_C2, &c.D_C3, &c.R0_C4, &c.A4_C5, &c.B4_C6})
            *list << QStringLiteral("0");
        c.ChannelUnit << units[i];
    }
    c.CompensationMode = QStringLiteral("内部");
    c.CompensationValue = QStringLiteral("0");
    return c;
}

inline Tool::Struct_AcquisitionDevice device(const QString& configName, int scanInterval = 2)
{
    Tool::Struct_AcquisitionDevice d;
    d.Number = 1;
    d.Mode = QStringLiteral("7731B-VS");
    d.SerialNumber = QStringLiteral("SN731");
    d.ScanInterval = scanInterval;
    d.ScanRate = QStringLiteral("快速");
    // The device points at its channel configuration by this name alone.
    d.ChannelConfig = configName;
    d.SignalMode = QStringLiteral("网络");
    d.IP_COM = QStringLiteral("127.0.0.1");
    d.Port_BaudRate = QStringLiteral("5025");
    return d;
}

// A context for a pre-verification calibration over the configuration.
inline void prepare(SystemContext& c, const Tool::Struct_ChannelConfig& config, const QString& name)
{
    c.CurrentUser.Name = QStringLiteral("Admin");
    c.DataAccuracy = 2;
    c.PosterioriMode = false;
    c.CalibrationName = name;
    c.CalibrationDevice = device(config.Name);
    // Exactly one device counts as connected: the calibration device itself.
    c.ConnectedDevices = {c.CalibrationDevice};
    c.Order = QStringLiteral("升温");
    c.ProbeNumber = 2;
    // This is a single calibration point; prior() stores the same temperature as the text "121.00
    // ".
    c.CalibrationTemp = {121.0};
    c.Delay = 0;
    c.StabilityTemp = 0.2;
    c.StabilityTime = 1;
    c.CriteriaStability = 0.05;
    c.Offset = 1.5;
    c.PosterioriOffset = 0.5;
    c.CalibrationTime = 1;
    // Clearing first keeps a reused context from keeping old flags. One flag is added per unit and
    // is true only for "℃", so {"℃","V"} gives {true,false}. A configuration with no units leaves
    // the list empty, and the caller must then fill it.
    c.ChannelEnable.clear();
    for (const QString& unit : config.ChannelUnit)
        c.ChannelEnable << (unit == QStringLiteral("℃"));
    c.FieldDevice.Mode = QStringLiteral("RMQW-21");
    c.FieldDevice.SerialNumber = QStringLiteral("F1");
    c.FieldDevice.COM = QStringLiteral("/dev/null");
    c.FieldDevice.BaudRate = 9600;
    c.CriteriaDevice.Type = QStringLiteral("FLUKE 1523");
    c.CriteriaDevice.SerialNumber = QStringLiteral("R1");
    c.CriteriaDevice.COM = QStringLiteral("/dev/null");
    c.CriteriaDevice.BaudRate = 9600;
    c.CriteriaDevice.A = 1.1;
    c.CriteriaDevice.B = 2.2;
    c.CriteriaDevice.C = 3.3;
    c.CriteriaDevice.D = 4.4;
    c.CriteriaDevice.R0 = 100.0;
    c.CriteriaDevice.A4 = 5.5;
    c.CriteriaDevice.B4 = 6.6;
}

// A stored pre-verification calibration of the configuration.
inline Tool::Struct_Calibration prior(const QString& name, const Tool::Struct_ChannelConfig& config,
                                      const QStringList& states, const QStringList& offsets)
{
    Tool::Struct_Calibration r;
    r.Name = name;
    r.Time = QStringLiteral("2026-01-01 09:00:00");
    r.ConfigName = config.Name;
    // Four channels starting at 101 join to "101,102,103,104".
    r.ChannelNumber = config.ChannelNumber.join(QLatin1Char(','));
    r.ChannelLabel = config.ChannelLabel.join(QLatin1Char(','));
    // States and offsets are joined exactly as given; their counts are not checked against the
    // configuration.
    r.ChannelState = states.join(QLatin1Char(','));
    r.ChannelOffset = offsets.join(QLatin1Char(','));
    r.CalibrationTemp = QStringLiteral("121.00 ");
    return r;
}

// Every insert into the table fails from now on.
inline bool failInserts(const QString& table)
{
    // The trigger aborts each insert with the message 'refused'. The function returns whether the
    // trigger could be created, and a second call for the same table fails because fail_<table>
    // already exists.
    QSqlQuery q;
    return q.exec(QStringLiteral("CREATE TRIGGER fail_%1 BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                      .arg(table));
}

inline int rowCount(const QString& table, const QString& name)
{
    QSqlQuery q;
    // The table is put into the text and the name is bound. The result is -1 when the query fails
    // or returns no row, which keeps it apart from a real count of 0.
    q.prepare(QStringLiteral("select count(*) from %1 where Name = ?").arg(table));
    q.addBindValue(name);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

} // namespace CalibrationFixture
