/*
 * Checks a chosen backup on a worker thread: run() stores what check() finds in m_result, which
 * the owner reads once the thread has finished. check() first takes the backup in as a marked copy
 * beside the database. It then tests that copy in order: the integrity check, the AppName row, the
 * layout, and whether an account can log in. The first refusal returns with its verdict and
 * detail. Once the copy is taken in, result.candidate names it whatever the verdict, for the
 * caller to put in place or discard.
 */
#include "RestoreWorker.h"

#include "DatabaseFile.h"
#include "PasswordCheck.h"
#include "Tool.h"

namespace {
// The backup's whole check: see the figures of bench_backup_check.
constexpr DatabaseFile::Check kBackupCheck = DatabaseFile::Check::Integrity;
}

RestoreWorker::RestoreWorker(const QString& source, const QString& key, QObject* parent)
    : QThread(parent)
    , m_source(source)
    , m_key(key)
{
}

RestoreWorker::~RestoreWorker()
{
    // Joins the thread, since a QThread destroyed while still running aborts the program.
    wait();
}

void RestoreWorker::run()
{
    m_result = check();
}

RestoreWorker::Result RestoreWorker::check()
{
    Result result;
    // Clears what a stopped restore left under the mark before a new copy is made in the same
    // folder.
    RestoreTakeIn::removeRestoreLeftovers();
    switch (RestoreTakeIn::takeIn(m_source, m_key, result.candidate, &result.detail)) {
    case RestoreTakeIn::TakeIn::Done:
        break;
    case RestoreTakeIn::TakeIn::WorkingFile:
        result.verdict = Verdict::WorkingFile;
        return result;
    case RestoreTakeIn::TakeIn::Empty:
        result.verdict = Verdict::Empty;
        return result;
    case RestoreTakeIn::TakeIn::NotOpened:
        result.verdict = Verdict::NotOpened;
        return result;
    case RestoreTakeIn::TakeIn::Failed:
        result.verdict = Verdict::NotTakenIn;
        return result;
    }
    const QString& copy = result.candidate.path;
    switch (DatabaseFile::checkWhole(copy, m_key, kBackupCheck, &result.detail)) {
    case DatabaseFile::Soundness::Whole:
        break;
    case DatabaseFile::Soundness::NotOpened:
        result.verdict = Verdict::NotOpened;
        return result;
    case DatabaseFile::Soundness::Damaged:
        result.verdict = Verdict::Damaged;
        return result;
    case DatabaseFile::Soundness::Unchecked:
        result.verdict = Verdict::Unchecked;
        return result;
    }
    // A missing row reads as no name; an existing row with any other value
    // is another program's.
    const std::optional<QString> appName = DatabaseFile::readAppName(copy, m_key, &result.detail);
    if (!appName) {
        // No value stands for both a missing row and a failed read; detail equal to NoAppNameRow
        // tells the first from the second.
        result.verdict = result.detail == QLatin1String(DatabaseFile::NoAppNameRow) ? Verdict::NoAppName
                                                                                   : Verdict::AppNameUnread;
        return result;
    }
    if (*appName != QLatin1String(DatabaseFile::AppName)) {
        result.verdict = Verdict::OtherProgram;
        result.detail = *appName;
        return result;
    }
    // Leaves no text from readAppName in a Fit, Unfit or NoAccount result.
    result.detail.clear();
    const DatabaseLayout::Found layout = DatabaseLayout::inspect(copy, m_key);
    if (!layout.read) {
        result.verdict = Verdict::Unchecked;
        result.detail = layout.error;
        return result;
    }
    // Gaps, foreign objects and write-ahead log mode are reported together, so one verdict lists
    // every reason at once.
    if (!layout.gaps.isEmpty() || !layout.foreign.isEmpty() || layout.writeAheadLog) {
        result.verdict = Verdict::Unfit;
        result.gaps = layout.gaps;
        result.foreign = layout.foreign;
        result.writeAheadLog = layout.writeAheadLog;
        return result;
    }
    result.verdict = someoneCanLogIn(layout.accounts) ? Verdict::Fit : Verdict::NoAccount;
    return result;
}

bool RestoreWorker::someoneCanLogIn(const QList<DatabaseLayout::Account>& accounts)
{
    for (const DatabaseLayout::Account& account : accounts) {
        if (account.name == QLatin1String("Admin"))
            return true;
        // Only state, expiry and error count are filled in for accountRefusal; the name, password
        // and rights are tested beside it.
        Tool::Struct_UesrManagement user;
        user.State = account.state;
        user.ExpirationDate = account.expirationDate;
        user.ErrorsNumber = account.errorsNumber;
        if (!account.name.trimmed().isEmpty() && !account.password.isEmpty() && !account.rights.isEmpty()
            && PasswordCheck::accountRefusal(user) == PasswordCheck::Outcome::Accepted)
            return true;
    }
    return false;
}
