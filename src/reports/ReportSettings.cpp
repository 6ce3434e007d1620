#include "ReportSettings.h"

#include "Tool.h"

void loadReportSettings(ReportSettings& settings)
{
    Tool::getSystemSetBool(QStringLiteral("ReportSet_Autograph"), settings.Autograph);
    Tool::getSystemSet(QStringLiteral("ReportSet_AutographMode"), settings.AutographMode);
    Tool::getSystemSet(QStringLiteral("ReportSet_Verifier"), settings.Verifier);
    Tool::getSystemSet(QStringLiteral("ReportSet_Reviewer"), settings.Reviewer);
    Tool::getSystemSetBool(QStringLiteral("ReportSet_Time"), settings.Time);
    Tool::getSystemSetBool(QStringLiteral("ReportSet_Logo"), settings.Logo);
    Tool::getSystemSetBool(QStringLiteral("ReportSet_Device"), settings.Device);
}

void saveReportSettings(const ReportSettings& settings)
{
    Tool::modifySystemSetBool(QStringLiteral("ReportSet_Autograph"), settings.Autograph);
    Tool::modifySystemSet(QStringLiteral("ReportSet_AutographMode"), settings.AutographMode);
    Tool::modifySystemSet(QStringLiteral("ReportSet_Verifier"), settings.Verifier);
    Tool::modifySystemSet(QStringLiteral("ReportSet_Reviewer"), settings.Reviewer);
    Tool::modifySystemSetBool(QStringLiteral("ReportSet_Time"), settings.Time);
    Tool::modifySystemSetBool(QStringLiteral("ReportSet_Logo"), settings.Logo);
    Tool::modifySystemSetBool(QStringLiteral("ReportSet_Device"), settings.Device);
}
