#include "DatabaseBackup.h"

#include "DatabaseFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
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

// The working file's content under a new name, flushed to the disk: created
// here (never an existing file, never through a link) with the working
// file's mode.
bool copyFlushed(const QByteArray& from, const QByteArray& to, bool& made)
{
    made = false;
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (in < 0 || ::fstat(in, &st) != 0) {
        if (in >= 0)
            ::close(in);
        return false;
    }
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    made = out >= 0;
    bool ok = out >= 0 && ::fchmod(out, st.st_mode & 0777) == 0;
    char buffer[1 << 16];
    while (ok) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            ok = errno == EINTR;
            continue;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put > 0)
                done += put;
            else
                ok = put < 0 && errno == EINTR;
        }
    }
    ok = ok && ::fsync(out) == 0;
    ::close(in);
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    return ok;
}

// What a restore that stopped during the copy left: a partial copy of ours
// under a kept name. Only regular files of ours go; unlink never follows a
// link, and a link or another's file under such a name is left alone.
void removeLeftoverParts()
{
    const QFileInfo working(DatabaseBackup::workingFile());
    const QRegularExpression part(QStringLiteral("^") + QRegularExpression::escape(working.fileName())
                                  + QStringLiteral("\\.before-restore-\\d{14}\\.part$"));
    const QDir folder = working.absoluteDir();
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System)) {
        if (!part.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(path.constData());
    }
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
    const QByteArray partial = QFile::encodeName(kept + QStringLiteral(".part"));
    bool made = false;
    if (!copyFlushed(working, partial, made)) {
        // Only what this call made: anything already there refused the copy.
        if (made)
            ::unlink(partial.constData());
        return false;
    }
    reached(DatabaseBackup::Step::CopyFlushed);
    struct stat st {};
    if (::lstat(old.constData(), &st) == 0 || std::rename(partial.constData(), old.constData()) != 0) {
        ::unlink(partial.constData());
        return false;
    }
    return true;
}
}

QString DatabaseBackup::keptName(const QDateTime& when)
{
    return workingFile() + QStringLiteral(".before-restore-") + when.toString(QStringLiteral("yyyyMMddhhmmss"));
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
    removeLeftoverParts();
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
