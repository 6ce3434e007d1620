#pragma once

#include "CriteriaConnection.h"
#include "FieldConnection.h"
#include "ProjectRecord.h"
#include "RunChannel.h"
#include "Tool.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// The shared state of a running program. The main window owns the one
// instance and hands its pointer to the pages and dialogs of every chain;
// they read and write the members directly, in the GUI thread only.
struct SystemContext
{
    // Settings mirror.
    QString Version = QStringLiteral("V1.1.9");
    int BackupCycle = 0;
    bool AutoBackup = false;
    QString BackupPath;
    QDateTime BackupTime;
    int DataAccuracy = 0;
    int LockScreenTime = 0;
    bool UserVerification = false;
    QString SystemLanguage;
    QString CorporateName;

    // The logged-in user.
    Tool::Struct_UesrManagement CurrentUser;

    // Instruments of a calibration.
    FieldConnection FieldDevice;
    CriteriaConnection CriteriaDevice;
    QList<Tool::Struct_AcquisitionDevice> ConnectedDevices;

    // The calibration being set up.
    bool PosterioriMode = false;
    QString CalibrationName;
    Tool::Struct_AcquisitionDevice CalibrationDevice;
    QString Order;
    int ProbeNumber = 0;
    QList<double> CalibrationTemp;
    int Delay = 0;
    bool CoolingState = false;
    double Cooling = 0.0;
    double StabilityTemp = 0.0;
    int StabilityTime = 0;
    double CriteriaStability = 0.0;
    double Offset = 0.0;
    double PosterioriOffset = 0.0;
    int CalibrationTime = 0;
    QString PriorName;
    QList<double> PosterioriOffsetList;
    QList<bool> ChannelEnable;

    // The verification run being set up.
    std::array<ProjectRecord, 3> ProjectSet;
    bool SaveStart = true;
    QString VerificationMode;
    QString Start;
    QString End;
    QStringList CalibrationSource;
    QList<ProjectRecord> ProjectList;
    QList<Tool::Struct_AcquisitionDevice> DeviceList;
    QList<Tool::Struct_ChannelConfig> ConfigList;
    QList<RunChannel> ChannelList;
};
