#pragma once

#include <QCoreApplication>
#include <QString>

#include <functional>

class QWidget;

// The audit trail of a regulated record must hold every change: a change of
// the database and its audit entry are stored in one transaction, or neither
// is. Entries that record no change of the database (a report looked at or
// exported, a program left) cannot take anything back; their loss is named
// to the user where a dialog is open (noteShown) and logged otherwise
// (noteLogged).
class AuditedChange
{
    Q_DECLARE_TR_FUNCTIONS(AuditedChange)

public:
    // Runs change and then stores each entry (in order), all in one
    // transaction; false when any of it failed, and then nothing of it is
    // stored. A change that is already inside an enclosing transaction
    // joins it, and the caller's rollback takes it back.
    static bool store(const std::function<bool()>& change, const QString& operatorName, const QString& type,
                      const QStringList& entries);
    static bool store(const std::function<bool()>& change, const QString& operatorName, const QString& type,
                      const QString& entry);
    // As store, and a refusal is shown (refusal()) through the prompt.
    static bool storeOrRefuse(QWidget* parent, const std::function<bool()>& change, const QString& operatorName,
                              const QString& type, const QString& entry);
    // The message of a change refused because its entry could not be
    // stored, with the database's own words (Tool::lastError() by default).
    static QString refusal(const QString& reason);
    static QString refusal();
    // Shows refusal() through the prompt.
    static void refuse(QWidget* parent);
    // message, and on a line of its own the database's words for why a
    // write was refused (Tool::lastError() by default), where it gave any.
    static QString withReason(const QString& message, const QString& reason);
    static QString withReason(const QString& message);

    // An entry for something that is no change of the database. Logged
    // with the database's reason when it cannot be stored; noteShown also
    // tells the user (the open dialog is parent). true when stored.
    static bool noteLogged(const QString& operatorName, const QString& type, const QString& entry);
    static bool noteShown(QWidget* parent, const QString& operatorName, const QString& type, const QString& entry);
    static QString unrecordedNote(const QString& entry, const QString& reason);
};
