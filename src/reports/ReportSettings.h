#pragma once

#include <QString>

// How printed reports are signed and decorated. Each report page owns one,
// loads it when it is built and stores it when it is destroyed; the settings
// dialog edits it in place.
struct ReportSettings
{
    bool Autograph = false;      // the signature mode applies to calibration reports
    QString AutographMode;       // "全部手签", "首尾手签", "电子签名" or empty
    QString Verifier;            // signature text of the verifier, or "空"
    QString Reviewer;            // signature text of the reviewer, or "空"
    bool Time = false;           // print the print time
    bool Logo = false;           // print the logo
    bool Device = false;         // print the verification device
};

// The seven "ReportSet_" rows, read and written key by key in one order; a
// failed read leaves its field as it was, failures are not reported.
void loadReportSettings(ReportSettings& settings);
void saveReportSettings(const ReportSettings& settings);
