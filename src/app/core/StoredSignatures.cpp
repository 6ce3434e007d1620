/*
 * Manages the verifier and reviewer signature settings in the system set. clearOwnedBy() blanks
 * each setting that holds a given signature image, and signerValid() tells whether an image
 * belongs to exactly one account that accountRefusal() accepts.
 */
#include "StoredSignatures.h"

#include "PasswordCheck.h"
#include "Tool.h"

void StoredSignatures::clearOwnedBy(const QString& image)
{
    // An empty image or none() matches no signer, so no setting is touched.
    if (image.isEmpty() || image == none())
        return;
    const struct
    {
        const char* text;
        const char* time;
    } rows[] = {{VerifierKey, VerifierTimeKey}, {ReviewerKey, ReviewerTimeKey}};
    for (const auto& row : rows) {
        QString value;
        if (!Tool::getSystemSet(QLatin1String(row.text), value) || value != image)
            continue;
        Tool::modifySystemSet(QLatin1String(row.text), none());
        QString time;
        Tool::getSystemSet(QLatin1String(row.time), time);  // creates the row of an older database
        Tool::modifySystemSet(QLatin1String(row.time), QString());
    }
}

bool StoredSignatures::signerValid(const QString& image)
{
    if (image.isEmpty() || image == none())
        return false;
    QList<Tool::Struct_UesrManagement> owners;
    // An unknown image, or one shared by several accounts, proves no signer.
    if (!Tool::getUesrManagementAutograph(owners, image) || owners.size() != 1)
        return false;
    return PasswordCheck::accountRefusal(owners.first()) == PasswordCheck::Outcome::Accepted;
}
