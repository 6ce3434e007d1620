#include "ReportSettings.h"

#include "Tool.h"

namespace {
// One row a field, so that loading and storing cannot pair a key with two
// different fields.
struct Key
{
    const char* name;
    bool ReportSettings::*flag;
    QString ReportSettings::*text;
};

const Key kKeys[] = {
    {"ReportSet_Autograph", &ReportSettings::Autograph, nullptr},
    {"ReportSet_AutographMode", nullptr, &ReportSettings::AutographMode},
    {"ReportSet_Verifier", nullptr, &ReportSettings::Verifier},
    {"ReportSet_Reviewer", nullptr, &ReportSettings::Reviewer},
    {"ReportSet_Time", &ReportSettings::Time, nullptr},
    {"ReportSet_Logo", &ReportSettings::Logo, nullptr},
    {"ReportSet_Device", &ReportSettings::Device, nullptr},
};
}

void loadReportSettings(ReportSettings& settings)
{
    for (const Key& key : kKeys) {
        const QString name = QLatin1String(key.name);
        if (key.flag)
            Tool::getSystemSetBool(name, settings.*key.flag);
        else
            Tool::getSystemSet(name, settings.*key.text);
    }
}

void saveReportSettings(const ReportSettings& settings)
{
    for (const Key& key : kKeys) {
        const QString name = QLatin1String(key.name);
        if (key.flag)
            Tool::modifySystemSetBool(name, settings.*key.flag);
        else
            Tool::modifySystemSet(name, settings.*key.text);
    }
}
