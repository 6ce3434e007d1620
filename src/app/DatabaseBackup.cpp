#include "DatabaseBackup.h"

#include "DatabaseFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why a copy stopped: the system's reason, and whether reading the working
// file (not writing the copy) was refused.
struct CopyFailure
{
    QString reason;
    bool reading = false;
};

// The working file's content under a new name, flushed to the disk: created
// here (never an existing file, never through a link), with the working
// file's mode or, ownerOnly, for the program's account alone. A write the
// system takes only in part is written on until it says why it stops.
bool copyFlushed(const QByteArray& from, const QByteArray& to, bool ownerOnly, bool& made,
                 CopyFailure* failure = nullptr)
{
    made = false;
    bool ok = true;
    const auto stop = [&](bool reading, const QString& reason) {
        if (ok && failure)
            *failure = {reason, reading};
        ok = false;
    };
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (in < 0 || ::fstat(in, &st) != 0) {
        stop(true, systemError(errno));
        if (in >= 0)
            ::close(in);
        return false;
    }
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    made = out >= 0;
    if (out < 0 || ::fchmod(out, ownerOnly ? S_IRUSR | S_IWUSR : st.st_mode & 0777) != 0)
        stop(false, systemError(errno));
    char buffer[1 << 16];
    qint64 copied = 0;
    while (ok) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno != EINTR)
                stop(true, systemError(errno));
            continue;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put > 0)
                done += put;
            else if (put == 0 || errno != EINTR)
                stop(false, systemError(put == 0 ? EIO : errno));
        }
        copied += got;
    }
    if (ok && ::fsync(out) != 0)
        stop(false, systemError(errno));
    // Every byte handed over has to be on the disk, whatever a file system
    // said on the way.
    struct stat written {};
    if (ok && ::fstat(out, &written) != 0)
        stop(false, systemError(errno));
    else if (ok && written.st_size != copied)
        stop(false, DatabaseBackup::tr("磁盘上的文件有%1字节，写入的是%2字节").arg(qint64(written.st_size)).arg(copied));
    ::close(in);
    if (out >= 0 && ::close(out) != 0)
        stop(false, systemError(errno));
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
    if (!copyFlushed(working, partial, false, made)) {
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

DatabaseBackup::Result DatabaseBackup::copy(const QString& folder, QString* target, QString* why)
{
    if (!QFileInfo(folder).isDir())
        return Result::FolderMissing;
    const QString name = targetName(folder, QDateTime::currentDateTime());
    if (target)
        *target = name;
    const auto failed = [why](const QString& reason) {
        if (why)
            *why = reason;
        return Result::Failed;
    };
    if (QFileInfo::exists(name))
        return failed(tr("备份文件%1已存在。").arg(name));
    const QString journal = workingFile() + QStringLiteral("-journal");
    if (QFileInfo::exists(journal))
        return failed(tr("数据库文件%1正在写入（%2存在）。").arg(workingFile(), journal));
    const QString partial = name + QStringLiteral(".part");
    const QByteArray partialPath = QFile::encodeName(partial);
    ::unlink(partialPath.constData());
    bool made = false;
    CopyFailure failure;
    if (!copyFlushed(QFile::encodeName(workingFile()), partialPath, true, made, &failure)) {
        if (made)
            ::unlink(partialPath.constData());
        return failed(failure.reading ? tr("数据库文件%1无法读取：%2").arg(workingFile(), failure.reason)
                                      : tr("备份文件%1无法写入：%2").arg(name, failure.reason));
    }
    struct stat st {};
    const QByteArray namePath = QFile::encodeName(name);
    const bool taken = ::lstat(namePath.constData(), &st) == 0;
    if (taken || std::rename(partialPath.constData(), namePath.constData()) != 0) {
        const QString reason = taken ? tr("备份文件%1已存在。").arg(name)
                                     : tr("备份文件%1无法写入：%2").arg(name, systemError(errno));
        ::unlink(partialPath.constData());
        return failed(reason);
    }
    // The new name to the disk with the folder, or a power cut may lose it.
    flushed(QFile::encodeName(QFileInfo(name).absolutePath()), true);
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
