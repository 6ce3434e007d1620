/*
 * Checks the verifier row, then the reviewer row; each signature whose text equals image is set to
 * none() and its time is emptied. An empty image or none() changes nothing. The first failed read
 * or write returns false, and any row already cleared stays cleared.
 */
#include "StoredSignatures.h"

#include "Tool.h"

bool StoredSignatures::clearOwnedBy(const QString& image)
{
    if (image.isEmpty() || image == none())
        return true;
    const struct
    {
        const char* text;
        const char* time;
    } rows[] = {{VerifierKey, VerifierTimeKey}, {ReviewerKey, ReviewerTimeKey}};
    for (const auto& row : rows) {
        QString value;
        if (!Tool::getSystemSet(QLatin1String(row.text), value))
            return false;
        if (value != image)
            continue;
        QString time;
        // The read creates the time row of an older database before it is written.
        if (!Tool::modifySystemSet(QLatin1String(row.text), none()) || !Tool::getSystemSet(QLatin1String(row.time), time)
            || !Tool::modifySystemSet(QLatin1String(row.time), QString()))
            return false;
    }
    return true;
}
