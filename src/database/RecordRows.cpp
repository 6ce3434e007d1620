/*
 * Turns QSqlQuery rows into Tool structs by reading each column at a fixed position, so the column
 * order of the selects that feed these readers must match exactly. Comma-joined columns go through
 * split, yes/no columns through flag, and stored times through time. Several readers walk static
 * tables of member pointers that take consecutive columns, so the order of entries in a table is
 * its column order, and adding or moving a member shifts every later column.
 */
#include "RecordRows.h"

#include <QSqlQuery>

namespace {

// Format for the time column, used here only by the slow path of time().
const char* const TimeFormat = "yyyy-MM-dd hh:mm:ss";

QString text(const QSqlQuery& query, int column)
{
    // A NULL column gives an empty string.
    return query.value(column).toString();
}

int integer(const QSqlQuery& query, int column)
{
    // A NULL or non-numeric column gives 0.
    return query.value(column).toInt();
}

bool flagAt(const QSqlQuery& query, int column)
{
    return RecordRows::flag(query.value(column).toString());
}

QStringList list(const QSqlQuery& query, int column)
{
    return RecordRows::split(query.value(column).toString());
}

} // namespace

// As QString::split(",") with empty parts kept, but sized once: a day of
// samples splits 86,400 rows of 40 values.
QStringList RecordRows::split(const QString& text)
{
    QStringList entries;
    // One more entry than there are commas, so the list is never grown while it is filled.
    entries.reserve(text.count(QLatin1Char(',')) + 1);
    int from = 0;
    // Empty parts are kept: "a,,b" gives "a", "", "b", and "" gives one empty entry, not an empty
    // list.
    for (int comma = text.indexOf(QLatin1Char(',')); comma >= 0; comma = text.indexOf(QLatin1Char(','), from)) {
        entries << text.mid(from, comma - from);
        from = comma + 1;
    }
    entries << text.mid(from);
    return entries;
}

bool RecordRows::flag(const QString& value)
{
    // Only an empty value, "0" or "false" in any case reads as false. Any other text, "no"
    // included, reads as true.
    return !(value.isEmpty() || value == QLatin1String("0")
             || value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

Tool::Struct_AcquisitionDevice RecordRows::acquisitionDevice(const QSqlQuery& q)
{
    Tool::Struct_AcquisitionDevice d;
    // Columns 0 to 8, in the order of the select.
    d.Number = integer(q, 0);
    d.Mode = text(q, 1);
    d.SerialNumber = text(q, 2);
    d.ScanInterval = integer(q, 3);
    d.ScanRate = text(q, 4);
    d.ChannelConfig = text(q, 5);
    d.SignalMode = text(q, 6);
    d.IP_COM = text(q, 7);
    d.Port_BaudRate = text(q, 8);
    return d;
}

Tool::Struct_VerifyDevice RecordRows::verifyDevice(const QSqlQuery& q)
{
    Tool::Struct_VerifyDevice d;
    d.Number = integer(q, 0);
    d.Name = text(q, 1);
    d.Mode = text(q, 2);
    d.SerialNumber = text(q, 3);
    d.Manufacturer = text(q, 4);
    d.Date = text(q, 5);
    d.Note = text(q, 6);
    return d;
}

// Fifteen list members, read by channelConfig from columns 5 to 19 in this order.
const RecordRows::ConfigList RecordRows::ChannelConfigLists[] = {
    &Tool::Struct_ChannelConfig::ChannelNumber, &Tool::Struct_ChannelConfig::ChannelLabel,
    &Tool::Struct_ChannelConfig::ChannelType,   &Tool::Struct_ChannelConfig::ChannelRange,
    &Tool::Struct_ChannelConfig::ChannelWire,   &Tool::Struct_ChannelConfig::MX_B_M,
    &Tool::Struct_ChannelConfig::MX_B_B,        &Tool::Struct_ChannelConfig::A_C0,
    &Tool::Struct_ChannelConfig::B_C1,          &Tool::Struct_ChannelConfig::C_C2,
    &Tool::Struct_ChannelConfig::D_C3,          &Tool::Struct_ChannelConfig::R0_C4,
    &Tool::Struct_ChannelConfig::A4_C5,         &Tool::Struct_ChannelConfig::B4_C6,
    &Tool::Struct_ChannelConfig::ChannelUnit,
};

Tool::Struct_ChannelConfig RecordRows::channelConfig(const QSqlQuery& q)
{
    Tool::Struct_ChannelConfig c;
    c.Name = text(q, 0);
    c.Time = text(q, 1);
    c.Mode = text(q, 2);
    c.Module = text(q, 3);
    c.Number = integer(q, 4);
    // The table loop ends at column 20, where the two compensation columns begin.
    int column = 5;
    for (ConfigList field : ChannelConfigLists)
        c.*field = list(q, column++);
    c.CompensationMode = text(q, 20);
    c.CompensationValue = text(q, 21);
    return c;
}

Tool::Struct_Layout RecordRows::layout(const QSqlQuery& q)
{
    return {text(q, 0), text(q, 1), text(q, 2), text(q, 3)};
}

Tool::Struct_AuditLog RecordRows::auditLog(const QSqlQuery& q)
{
    return {text(q, 0), text(q, 1), text(q, 2), text(q, 3)};
}

using U = Tool::Struct_UesrManagement;

// Eleven text members, read by user from columns 0 to 10.
const RecordRows::UserText RecordRows::UserTexts[] = {&U::Name,         &U::Password, &U::Rights,  &U::State,
                              &U::RegistrationTime, &U::ExpirationDate, &U::ErrorsNumber, &U::Problem,
                              &U::Answer,       &U::Remarks,  &U::Image};

// 34 yes/no rights, read by user from column 14 onward (14 to 47) in this order. The names beside
// them are not used by user().
const RecordRows::Right RecordRows::UserRights[] = {
    {"SQLBackups", &U::SQLBackups},
    {"CompanyName", &U::CompanyName},
    {"Language", &U::Language},
    {"Accuracy", &U::Accuracy},
    {"LockScreen", &U::LockScreen},
    {"AddChannel", &U::AddChannel},
    {"DeleteChannel", &U::DeleteChannel},
    {"SaveAcquisition", &U::SaveAcquisition},
    {"DeleteAcquisition", &U::DeleteAcquisition},
    {"SaveVerify", &U::SaveVerify},
    {"DeleteVerify", &U::DeleteVerify},
    {"AddLayout", &U::AddLayout},
    {"DeleteLayout", &U::DeleteLayout},
    {"Parameters", &U::Parameters},
    {"PriorCalibration", &U::PriorCalibration},
    {"PosterioriCalibration", &U::PosterioriCalibration},
    {"VerificationReport", &U::VerificationReport},
    {"PriorReport", &U::PriorReport},
    {"PosterioriReport", &U::PosterioriReport},
    {"DownloadVerification", &U::DownloadVerification},
    {"DownloadPrior", &U::DownloadPrior},
    {"DownloadPosteriori", &U::DownloadPosteriori},
    {"DeleteVerification", &U::DeleteVerification},
    {"DeletePrior", &U::DeletePrior},
    {"DeletePosteriori", &U::DeletePosteriori},
    {"ExportPDF", &U::ExportPDF},
    {"ExportWord", &U::ExportWord},
    {"ExportExcel", &U::ExportExcel},
    {"AddUser", &U::AddUser},
    {"QueryUser", &U::QueryUser},
    {"ModifyUser", &U::ModifyUser},
    {"DeleteUser", &U::DeleteUser},
    {"ViewLog", &U::ViewLog},
    {"DownloadLog", &U::DownloadLog},
};

Tool::Struct_UesrManagement RecordRows::user(const QSqlQuery& q)
{
    Tool::Struct_UesrManagement u;
    int column = 0;
    for (UserText field : UserTexts)
        u.*field = text(q, column++);
    // Columns 11 to 13 come between the texts and the rights.
    u.PasswordCycle = flagAt(q, column++);
    u.PasswordLong = text(q, column++);
    u.PasswordTime = text(q, column++);
    for (const auto& right : UserRights)
        u.*(right.field) = flagAt(q, column++);
    return u;
}

using C = Tool::Struct_Calibration;
// 43 members, read by calibration from columns 0 to 42, all as plain text.
RecordRows::CalibrationField const RecordRows::CalibrationFields[] = {
    &C::Name,          &C::Operator,          &C::Time,          &C::Number,          &C::Mode,
    &C::SerialNumber,  &C::ScanInterval,      &C::ScanRate,      &C::SignalMode,      &C::IP_COM,
    &C::Port_BaudRate, &C::FieldMode,         &C::FieldSerialNumber, &C::FieldCOM,    &C::FieldBaudRate,
    &C::CriteriaType,  &C::CriteriaSerialNumber, &C::CriteriaCOM, &C::CriteriaBaudRate, &C::CriteriaRange,
    &C::CriteriaWire,  &C::CriteriaA,         &C::CriteriaB,     &C::CriteriaC,       &C::CriteriaD,
    &C::CriteriaR0,    &C::CriteriaA4,        &C::CriteriaB4,    &C::ProbeNumber,     &C::CalibrationTemp,
    &C::Delay,         &C::StabilityTemp,     &C::StabilityTime, &C::CriteriaStability, &C::Offset,
    &C::PosterioriOffset, &C::CalibrationTime, &C::PriorName,    &C::ConfigName,      &C::ChannelNumber,
    &C::ChannelLabel,  &C::ChannelState,      &C::ChannelOffset,
};

Tool::Struct_Calibration RecordRows::calibration(const QSqlQuery& q)
{
    Tool::Struct_Calibration c;
    int column = 0;
    for (auto field : CalibrationFields)
        c.*field = text(q, column++);
    return c;
}

using D = Tool::Struct_CalibrationData;
// Seven members, read from columns 0 to 6. Values stays the joined text here, unlike in
// parametersData.
RecordRows::CalibrationDataField const RecordRows::CalibrationDataFields[] = {&D::Name, &D::Number,       &D::Batch, &D::State,
                                                    &D::Time, &D::CriteriaTemp, &D::Values};

Tool::Struct_CalibrationData RecordRows::calibrationData(const QSqlQuery& q)
{
    Tool::Struct_CalibrationData d;
    int column = 0;
    for (auto field : CalibrationDataFields)
        d.*field = text(q, column++);
    return d;
}

Tool::Struct_Parameters RecordRows::parameters(const QSqlQuery& q)
{
    Tool::Struct_Parameters p;
    p.Name = text(q, 0);
    p.Remarks = text(q, 1);
    p.Operator = text(q, 2);
    p.Time = text(q, 3);
    p.VerifySerialNumber = text(q, 4);
    p.Type = text(q, 5);
    p.T0 = text(q, 6);
    p.Z = text(q, 7);
    p.CalcMode = text(q, 8);
    p.CalcValue = text(q, 9);
    p.Start = text(q, 10);
    p.End = text(q, 11);
    p.LayoutName = text(q, 12);
    // List columns and single-text columns are interleaved, so each position is named one by one.
    p.DeviceNumber = list(q, 13);
    p.DeviceMode = list(q, 14);
    p.DeviceSerialNumber = list(q, 15);
    p.ScanInterval = text(q, 16);
    p.ScanRate = text(q, 17);
    p.SignalMode = list(q, 18);
    p.IP_COM = list(q, 19);
    p.Port_BaudRate = list(q, 20);
    p.ChannelConfig = list(q, 21);
    p.CalibrationSource = list(q, 22);
    p.ChannelNumber = list(q, 23);
    p.ChannelLabel = list(q, 24);
    p.ChannelUnit = list(q, 25);
    p.ChannelState = list(q, 26);
    p.ChannelOffset = list(q, 27);
    return p;
}

// Reading a day of samples parses 86,400 times; the general format parser
// costs more than the rest of the read together, so the stored form is
// taken apart by hand and anything else goes to the general parser.
QDateTime RecordRows::time(const QString& text)
{
    // Returns -1 on any character that is not a digit, which makes the date or time below invalid
    // and sends the text to the general parser.
    auto number = [&text](int at, int digits) {
        int value = 0;
        for (int i = at; i < at + digits; ++i) {
            const ushort c = text.at(i).unicode();
            if (c < '0' || c > '9')
                return -1;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    // The stored form is 19 characters with separators at 4, 7, 10, 13 and 16. Any other length or
    // separator goes to the general parser.
    if (text.size() == 19 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-')
        && text.at(10) == QLatin1Char(' ') && text.at(13) == QLatin1Char(':') && text.at(16) == QLatin1Char(':')) {
        const QDate date(number(0, 4), number(5, 2), number(8, 2));
        const QTime clock(number(11, 2), number(14, 2), number(17, 2));
        // An out-of-range part, such as month 13, also falls through to the general parser.
        if (date.isValid() && clock.isValid())
            return QDateTime(date, clock);
    }
    // Text that fits neither form gives an invalid QDateTime.
    return QDateTime::fromString(text, QLatin1String(TimeFormat));
}

Tool::Struct_ParametersData RecordRows::parametersData(const QSqlQuery& q)
{
    // Columns 0 to 2: name, time and the comma-joined values.
    return parametersData(text(q, 0), text(q, 1), text(q, 2));
}

Tool::Struct_ParametersData RecordRows::parametersData(const QString& name, const QString& time,
                                                      const QString& values)
{
    Tool::Struct_ParametersData d;
    d.Name = name;
    d.Time = RecordRows::time(time);
    // Each sample row is split into its values here.
    d.Values = split(values);
    return d;
}
