#include "DatabaseBackup.h"

#include "DatabaseFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace {
std::function<void(DatabaseBackup::Step)>& stepHook()
{
    static std::function<void(DatabaseBackup::Step)> hook;
    return hook;
}

void reached(DatabaseBackup::Step step)
{
    if (stepHook())
        stepHook()(step);
}
}

QString DatabaseBackup::workingFile()
{
    return QString::fromLatin1(DatabaseFile::DefaultFileName);
}

QString DatabaseBackup::targetName(const QString& folder, const QDateTime& when)
{
    QString name = folder + QStringLiteral("/") + when.toString(QStringLiteral("yyyy_MM_dd_hh_mm"))
                   + QStringLiteral("_HM-773XB.db3");
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name;
}

DatabaseBackup::Result DatabaseBackup::copy(const QString& folder, QString* target)
{
    if (!QFileInfo(folder).isDir())
        return Result::FolderMissing;
    const QString name = targetName(folder, QDateTime::currentDateTime());
    if (target)
        *target = name;
    if (QFileInfo::exists(name) || QFileInfo::exists(workingFile() + QStringLiteral("-journal")))
        return Result::Failed;
    const QString partial = name + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(workingFile(), partial))
        return Result::Failed;
    if (!QFile::rename(partial, name)) {
        QFile::remove(partial);
        return Result::Failed;
    }
    return Result::Done;
}

void DatabaseBackup::setStepHook(std::function<void(Step)> hook)
{
    stepHook() = std::move(hook);
}

bool DatabaseBackup::replaceWorking(const QString& restored, const QString& kept)
{
    const QByteArray working = QFile::encodeName(workingFile());
    const QByteArray old = QFile::encodeName(kept);
    if (::link(working.constData(), old.constData()) != 0)
        return false;
    reached(Step::OldKept);
    if (std::rename(QFile::encodeName(restored).constData(), working.constData()) != 0) {
        ::unlink(old.constData());
        return false;
    }
    reached(Step::Replaced);
    return true;
}
