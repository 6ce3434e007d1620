#pragma once

#include <QString>

// The temperature source chosen for a calibration.
struct FieldConnection
{
    QString Mode;
    QString SerialNumber;
    bool ConnectState = false;
    QString COM;
    int BaudRate = 9600;
    bool TempState = false;
    double SetTemp = 0.0;
    QString TempUnit = QStringLiteral("℃");
    double StabilityAccuracy = 0.1;
    int StabilityTime = 3;
};
