#include "ReportSettings.h"

#include "PasswordCheck.h"
#include "StoredSignatures.h"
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
    {StoredSignatures::VerifierKey, nullptr, &ReportSettings::Verifier},
    {StoredSignatures::ReviewerKey, nullptr, &ReportSettings::Reviewer},
    {"ReportSet_Time", &ReportSettings::Time, nullptr},
    {"ReportSet_Logo", &ReportSettings::Logo, nullptr},
    {"ReportSet_Device", &ReportSettings::Device, nullptr},
    {StoredSignatures::VerifierTimeKey, nullptr, &ReportSettings::VerifierTime},
    {StoredSignatures::ReviewerTimeKey, nullptr, &ReportSettings::ReviewerTime},
};

// Exactly one account owns the text, and it may still log in.
bool signerValid(const QString& image)
{
    QList<Tool::Struct_UesrManagement> owners;
    if (!Tool::getUesrManagementAutograph(owners, image) || owners.size() != 1)
        return false;
    return PasswordCheck::accountRefusal(owners.first()) == PasswordCheck::Outcome::Accepted;
}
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
    dropLapsedSignatures(settings);
}

void saveReportSettings(const ReportSettings& settings)
{
    // A page stores what it loaded when it closes: a signer locked or gone
    // since then is not written back, or his signature would print again
    // once his account may log in.
    ReportSettings current = settings;
    dropLapsedSignatures(current);
    for (const Key& key : kKeys) {
        const QString name = QLatin1String(key.name);
        if (key.flag)
            Tool::modifySystemSetBool(name, current.*key.flag);
        else
            Tool::modifySystemSet(name, current.*key.text);
    }
}

void dropLapsedSignatures(ReportSettings& settings)
{
    const auto drop = [](QString& text, QString& time) {
        if (text.isEmpty() || text == StoredSignatures::none() || signerValid(text))
            return;
        text = StoredSignatures::none();
        time.clear();
    };
    drop(settings.Verifier, settings.VerifierTime);
    drop(settings.Reviewer, settings.ReviewerTime);
}

QString printedSigners(const QString& mode, const ReportSettings& settings)
{
    if (mode != QStringLiteral("电子签名"))
        return QString();
    QStringList signers;
    for (const QString& text : {settings.Verifier, settings.Reviewer}) {
        if (text.isEmpty() || text == StoredSignatures::none())
            continue;
        QList<Tool::Struct_UesrManagement> owners;
        Tool::getUesrManagementAutograph(owners, text);
        const QString signer = text + QStringLiteral("（") + (owners.isEmpty() ? QString() : owners.first().Name)
                               + QStringLiteral("）");
        if (!signers.contains(signer))
            signers << signer;
    }
    return signers.join(QStringLiteral("、"));
}
