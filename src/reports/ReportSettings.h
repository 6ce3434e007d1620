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
    QString VerifierTime;        // when the verifier confirmed, "yyyy-MM-dd hh:mm:ss"
    QString ReviewerTime;        // when the reviewer confirmed
    bool Time = false;           // print the print time
    bool Logo = false;           // print the logo
    bool Device = false;         // print the verification device
};

// The "ReportSet_" rows, read and written key by key in one order; a
// failed read leaves its field as it was, failures are not reported. A
// signature whose owner can no longer sign is dropped on loading and is
// not written back by saving.
void loadReportSettings(ReportSettings& settings);
void saveReportSettings(const ReportSettings& settings);
// Replaces by "空" each signature whose text no longer has exactly one
// owner who may log in (removed, locked, expired, or the text changed).
void dropLapsedSignatures(ReportSettings& settings);
// The electronic signatures an export with this mode prints, each with its
// owner's account name ("签名甲（甲）、签名乙（乙）"); empty when none is.
QString printedSigners(const QString& mode, const ReportSettings& settings);
