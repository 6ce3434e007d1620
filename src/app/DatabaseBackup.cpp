#include "DatabaseBackup.h"

#include "DatabaseFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

DatabaseBackup::LinkStep& linkStep()
{
    static DatabaseBackup::LinkStep step = &::link;
    return step;
}

// The file's content (or a folder's names) to the disk.
bool flushed(const QByteArray& path, bool folder = false)
{
    const int fd = ::open(path.constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Gives the working file its second name. Without hard links the copy goes
// under a temporary name first, so the kept name never holds half a file.
bool keepOld(const QByteArray& working, const QString& kept)
{
    const QByteArray old = QFile::encodeName(kept);
    if (linkStep()(working.constData(), old.constData()) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    const QString partial = kept + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(QFile::decodeName(working), partial) || !flushed(QFile::encodeName(partial))
        || QFileInfo::exists(kept)
        || std::rename(QFile::encodeName(partial).constData(), old.constData()) != 0) {
        QFile::remove(partial);
        return false;
    }
    return true;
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

void DatabaseBackup::setLinkStep(LinkStep step)
{
    linkStep() = step ? step : &::link;
}

bool DatabaseBackup::replaceWorking(const QString& restored, const QString& kept)
{
    const QByteArray working = QFile::encodeName(workingFile());
    const QByteArray old = QFile::encodeName(kept);
    if (QFileInfo::exists(kept) || !flushed(QFile::encodeName(restored)) || !keepOld(working, kept))
        return false;
    reached(Step::OldKept);
    if (std::rename(QFile::encodeName(restored).constData(), working.constData()) != 0) {
        ::unlink(old.constData());
        return false;
    }
    // The new name to the disk with the folder; the kept one went with it.
    flushed(QFile::encodeName(QFileInfo(workingFile()).absolutePath()), true);
    reached(Step::Replaced);
    return true;
}
