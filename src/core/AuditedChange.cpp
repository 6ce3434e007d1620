/*
 * Wraps a database change and its audit entries in a single Tool::runInTransaction, so either all
 * of it is stored or none is. The remaining functions build user messages from Tool::lastError()
 * or store entries outside any transaction.
 */
#include "AuditedChange.h"

#include "Prompt.h"
#include "Tool.h"

#include <QDebug>

bool AuditedChange::store(const std::function<bool()>& change, const QString& operatorName, const QString& type,
                          const QStringList& entries)
{
    const bool stored = Tool::runInTransaction([&] {
        // A null change skips straight to the entries, and an empty entry list stores only the
        // change.
        if (change && !change())
            return false;
        for (const QString& entry : entries) {
            // The first entry that fails ends the lambda with false, and later entries are not
            // attempted.
            if (!Tool::appendAuditLog(operatorName, type, entry))
                return false;
        }
        return true;
    });
    if (!stored)
        qDebug() << "修改数据失败！" << type << entries << Tool::lastError();
    return stored;
}

bool AuditedChange::store(const std::function<bool()>& change, const QString& operatorName, const QString& type,
                          const QString& entry)
{
    return store(change, operatorName, type, QStringList{entry});
}

bool AuditedChange::storeOrRefuse(QWidget* parent, const std::function<bool()>& change,
                                  const QString& operatorName, const QString& type, const QString& entry)
{
    if (store(change, operatorName, type, entry))
        return true;
    refuse(parent);
    return false;
}

QString AuditedChange::refusal(const QString& reason)
{
    const QString message = tr("本次操作无法记录，未作任何修改！");
    // An empty reason gives the bare message without a database line.
    if (reason.isEmpty())
        return message;
    return message + QLatin1Char('\n') + tr("数据库报告：%1").arg(reason);
}

QString AuditedChange::withReason(const QString& message, const QString& reason)
{
    // A reason made only of whitespace counts as none, and a given reason is trimmed before use.
    if (reason.trimmed().isEmpty())
        return message;
    return message + QLatin1Char('\n') + tr("数据库报告：%1").arg(reason.trimmed());
}

QString AuditedChange::withReason(const QString& message)
{
    return withReason(message, Tool::lastError());
}

QString AuditedChange::refusal()
{
    return refusal(Tool::lastError());
}

void AuditedChange::refuse(QWidget* parent)
{
    Prompt::instance().warning(parent, tr("提示"), refusal());
}

QString AuditedChange::unrecordedNote(const QString& entry, const QString& reason)
{
    return tr("审计记录“%1”无法写入。数据库报告：%2").arg(entry, reason);
}

bool AuditedChange::noteLogged(const QString& operatorName, const QString& type, const QString& entry)
{
    // Stored on its own, outside any transaction, so a failure here takes nothing back.
    if (Tool::appendAuditLog(operatorName, type, entry))
        return true;
    qWarning().noquote() << unrecordedNote(entry, Tool::lastError());
    return false;
}

bool AuditedChange::noteShown(QWidget* parent, const QString& operatorName, const QString& type,
                              const QString& entry)
{
    // Unlike noteLogged, the lost entry is also shown in a warning over parent.
    if (Tool::appendAuditLog(operatorName, type, entry))
        return true;
    const QString note = unrecordedNote(entry, Tool::lastError());
    qWarning().noquote() << note;
    Prompt::instance().warning(parent, tr("提示"), note);
    return false;
}
