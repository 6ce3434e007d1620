/*
 * Defaults describe a reference on com1 at 9600 baud, with PT385 range and four-wire connection;
 * all coefficients start at 0.
 */
#pragma once

#include <QString>

// The reference thermometer chosen for a calibration.
struct CriteriaConnection
{
    QString Type = QStringLiteral("RMHB-11");
    QString SerialNumber;
    bool ConnectState = false;
    QString COM = QStringLiteral("com1");
    int BaudRate = 9600;
    QString Range = QStringLiteral("PT385");
    QString Wire = QStringLiteral("四线制");
    double A4 = 0.0;
    double B4 = 0.0;
    double R0 = 0.0;
    double A = 0.0;
    double B = 0.0;
    double C = 0.0;
    double D = 0.0;
};
