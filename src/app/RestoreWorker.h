#pragma once

#include "DatabaseLayout.h"
#include "RestoreTakeIn.h"

#include <QList>
#include <QString>
#include <QThread>

// Takes a chosen backup in beside the database it is to replace and checks
// it there, off the GUI thread: the copy and SQLite's whole check take about
// 19 s a GB. A backup fits when it opens with the key, SQLite finds it
// whole, it is this program's, its tables and columns are this version's,
// it holds nothing the program never makes (a trigger, a view, an index of
// someone else's) and an account can log in to it. The worker opens connections of its own
// to the copy only; the working database stays the GUI thread's. Owned by
// the settings page, which reads the result once the thread has finished
// and joins it before it goes.
class RestoreWorker : public QThread
{
public:
    enum class Verdict
    {
        Fit,
        WorkingFile,    // the chosen file is the database in use, under another name
        NotTakenIn,     // detail: the file and the system's reason
        Empty,          // the chosen file holds no byte
        NotOpened,      // the key does not open it; detail: SQLite's words
        Damaged,        // detail: what SQLite's check found
        Unchecked,      // detail: why the check could not run
        NoAppName,      // no AppName row
        AppNameUnread,  // detail: SQLite's words
        OtherProgram,   // detail: the AppName it carries
        Unfit,          // gaps: what its tables lack or have in another way; foreign: what the program never makes; writeAheadLog
        NoAccount,      // no account can log in to it
    };
    struct Result
    {
        Verdict verdict = Verdict::NotTakenIn;
        QString detail;
        QList<DatabaseLayout::Gap> gaps;
        QList<DatabaseLayout::Foreign> foreign;
        bool writeAheadLog = false;
        // The copy taken in; the page puts it in place or discards it.
        RestoreTakeIn::Candidate candidate;
    };

    RestoreWorker(const QString& source, const QString& key, QObject* parent = nullptr);
    ~RestoreWorker() override;

    // Read once the thread has finished.
    const Result& result() const { return m_result; }

    // Whether one of the accounts can log in: one the login takes now (a
    // name, a password, a role, neither locked nor expired), or the default
    // account "Admin", which whoever holds the database key gets back with
    // HMQR5800_ADMIN_PASSWORD at the next start.
    static bool someoneCanLogIn(const QList<DatabaseLayout::Account>& accounts);

protected:
    void run() override;

private:
    Result check();

    const QString m_source;
    const QString m_key;
    Result m_result;
};
