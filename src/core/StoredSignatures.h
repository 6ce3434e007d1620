#pragma once

#include <QString>

// The electronic signatures a lab has chosen for its reports live in four
// settings rows: the verifier's and the reviewer's signature text, each with
// the time its owner confirmed it with his password. A signature is only
// worth printing while exactly one account owns its text and that account
// may still log in, so the rows are cleared whenever that stops being true.
// The rows know nothing of passwords: the check that locks an account
// clears them, and the print drops a signer who may no longer log in
// (dropLapsedSignatures) should that clear have failed.
class StoredSignatures
{
public:
    StoredSignatures() = delete;

    static constexpr const char* VerifierKey = "ReportSet_Verifier";
    static constexpr const char* VerifierTimeKey = "ReportSet_VerifierTime";
    static constexpr const char* ReviewerKey = "ReportSet_Reviewer";
    static constexpr const char* ReviewerTimeKey = "ReportSet_ReviewerTime";
    // The stored word for "no signature chosen".
    static QString none() { return QStringLiteral("空"); }

    // Clears each stored signature whose text is image (and its time).
    // False when a row could not be read or written: called inside the
    // transaction of the change that ends the signature, it must fail that
    // change rather than leave a signature nobody may give any more.
    static bool clearOwnedBy(const QString& image);
};
