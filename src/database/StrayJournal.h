#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

// What SQLite would read into any file that takes a database's name: the
// journal of a write that did not end, which it plays back into the file,
// or a write-ahead log, whose pages it takes for the file's. A file put in
// place under that name is written over by either, and the file it replaces
// is not whole without it.
class StrayJournal
{
    Q_DECLARE_TR_FUNCTIONS(StrayJournal)

public:
    StrayJournal() = delete;

    // What stands beside the name `base` in the folder held by `folder`
    // (target's): the refusal the user reads, naming it, or empty. Of the
    // journal only its first bytes are read; nothing is written, moved or
    // removed.
    static QString beside(int folder, const QByteArray& base, const QString& target);
};
