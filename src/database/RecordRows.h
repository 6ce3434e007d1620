#pragma once

#include "Tool.h"

class QSqlQuery;

// How the records of Tool map onto table rows: which field goes to which
// column, and how a selected row becomes a record. Column i of a table is
// field i of its record, so these tables are the file format.
class RecordRows
{
public:
    RecordRows() = delete;

    using ConfigList = QStringList Tool::Struct_ChannelConfig::*;
    using UserText = QString Tool::Struct_UesrManagement::*;
    using UserFlag = bool Tool::Struct_UesrManagement::*;
    using CalibrationField = QString Tool::Struct_Calibration::*;
    using CalibrationDataField = QString Tool::Struct_CalibrationData::*;
    struct Right
    {
        const char* column;
        UserFlag field;
    };

    // Columns 5 to 19 of ChannelConfig.
    static const ConfigList ChannelConfigLists[15];
    // Columns 0 to 10 of UesrManagement; PasswordCycle, PasswordLong and
    // PasswordTime follow, then the right flags.
    static const UserText UserTexts[11];
    static const Right UserRights[34];
    static const CalibrationField CalibrationFields[43];
    static const CalibrationDataField CalibrationDataFields[7];

    // "false" and "0" in any letter case and the empty text are false.
    static bool flag(const QString& value);
    // A stored "yyyy-MM-dd hh:mm:ss" in local time; invalid when it is not.
    static QDateTime time(const QString& text);

    static Tool::Struct_AcquisitionDevice acquisitionDevice(const QSqlQuery& q);
    static Tool::Struct_VerifyDevice verifyDevice(const QSqlQuery& q);
    static Tool::Struct_ChannelConfig channelConfig(const QSqlQuery& q);
    static Tool::Struct_Layout layout(const QSqlQuery& q);
    static Tool::Struct_AuditLog auditLog(const QSqlQuery& q);
    static Tool::Struct_UesrManagement user(const QSqlQuery& q);
    static Tool::Struct_Calibration calibration(const QSqlQuery& q);
    static Tool::Struct_CalibrationData calibrationData(const QSqlQuery& q);
    static Tool::Struct_Parameters parameters(const QSqlQuery& q);
    static Tool::Struct_ParametersData parametersData(const QSqlQuery& q);
    // The same from the three column texts; pure, so rows can be read on
    // several threads once the statement has delivered their texts.
    static Tool::Struct_ParametersData parametersData(const QString& name, const QString& time, const QString& values);
    // A stored list: the text split at every ",", empty entries kept.
    static QStringList split(const QString& text);
};
