#include "RestoreSwap.h"

#include "DatabaseBackup.h"
#include "DatabaseFile.h"
#include "FlushedCopy.h"
#include "HeldDescriptor.h"
#include "PrivateCopy.h"
#include "StrayJournal.h"
#include "TemporaryName.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
RestoreSwap::LinkStep& linkStep()
{
    static RestoreSwap::LinkStep step = &::link;
    return step;
}

// The file's content to the disk.
bool flushed(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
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

// Gives the file at path, in the folder held by `folder`, its second name
// kept, in the same folder. Without hard links the copy goes under a marked
// temporary name first, so the kept name never holds half a file. reason
// receives the system's words when it fails.
bool keepOld(int folder, const QString& path, const QString& kept, QString& reason)
{
    const QByteArray old = QFile::encodeName(kept);
    if (linkStep()(QFile::encodeName(path).constData(), old.constData()) == 0)
        return true;
    if (errno == EEXIST) {
        reason = systemError(errno);
        return false;
    }
    const QByteArray keptBase = QFile::encodeName(QFileInfo(kept).fileName());
    const int in = ::openat(folder, QFile::encodeName(QFileInfo(path).fileName()).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        reason = systemError(errno);
        return false;
    }
    QByteArray partial;
    struct stat made {};
    const int out = RestoreTakeIn::createMarked(folder, keptBase, partial, made);
    if (out < 0)
        reason = systemError(errno);
    // Only what this call made goes: anything already there refused the copy.
    FlushedCopy::Failure failure;
    const bool copied = out >= 0 && FlushedCopy::copy(in, out, false, &failure);
    ::close(in);
    const auto removeOurs = [&] {
        if (PrivateCopy::names(folder, partial, made))
            ::unlinkat(folder, partial.constData(), 0);
    };
    if (!copied) {
        if (out >= 0) {
            reason = failure.reason;
            removeOurs();
        }
        return false;
    }
    DatabaseBackup::reached(DatabaseBackup::Step::CopyFlushed);
    if (!PrivateCopy::names(folder, partial, made)) {
        reason = systemError(ENOENT);
        return false;
    }
    if (!TemporaryName::giveName(folder, partial, keptBase)) {
        reason = systemError(errno);
        removeOurs();
        return false;
    }
    return true;
}
} // namespace

QString RestoreSwap::keptName(const Candidate& running, const QDateTime& when)
{
    return running.path + QStringLiteral(".before-restore-") + when.toString(QStringLiteral("yyyyMMddhhmmss"));
}

void RestoreSwap::setLinkStep(LinkStep step)
{
    linkStep() = step ? step : &::link;
}

bool RestoreSwap::inUse(Candidate& running, QString* why)
{
    running = Candidate();
    const auto failed = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    const QString target = RestoreTakeIn::restoredFile();
    if (target.isEmpty())
        return failed(tr("数据库文件%1是一个链接，它指向的文件不存在。").arg(DatabaseBackup::workingFile()));
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed(tr("数据库文件%1无法读取：%2").arg(target, systemError(errno)));
    struct stat file {};
    QString unsure;
    const bool statted = ::fstat(fd, &file) == 0;
    const bool open = statted && DatabaseFile::isOpenAs(fd, QString(), &unsure);
    // No lock of SQLite's stands now (isOpenAs gave its own back): closing
    // takes none away.
    ::close(fd);
    if (!open && unsure.isEmpty() && statted)
        return failed(tr("数据库文件%1现在指向%2，不是程序正在使用的数据库。").arg(DatabaseBackup::workingFile(), target));
    if (!open)
        return failed(tr("无法确认%1是程序正在使用的数据库：%2").arg(target, statted ? unsure : systemError(errno)));
    running = {target, file.st_dev, file.st_ino};
    return true;
}

bool RestoreSwap::replaceWorking(const Candidate& restored, const Candidate& running, const QString& kept,
                                    QString* why)
{
    const auto failed = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    DatabaseBackup::reached(DatabaseBackup::Step::Swapping);
    // The file the program ran on, where inUse() found it: asked once, so
    // that the name replaced and the kept one lie in one folder whatever a
    // link says by now.
    const QString& target = running.path;
    const QString place = QFileInfo(target).absolutePath();
    if (target.isEmpty() || QFileInfo(restored.path).absolutePath() != place || QFileInfo(kept).absolutePath() != place)
        return failed(tr("%1已不再指向恢复的数据库所在的目录。").arg(DatabaseBackup::workingFile()));
    const HeldDescriptor folder = HeldDescriptor::folder(place);
    if (folder.fd < 0)
        return failed(tr("%1无法替换为恢复的数据库：%2").arg(target, systemError(errno)));
    const QByteArray name = QFile::encodeName(QFileInfo(restored.path).fileName());
    const QByteArray base = QFile::encodeName(QFileInfo(target).fileName());
    const QByteArray keptBase = QFile::encodeName(QFileInfo(kept).fileName());
    const struct stat runningId = running.identity();
    // The name the restored file takes has to be the one the program ran
    // on, in the folder the restored file was made in.
    if (!PrivateCopy::names(folder.fd, base, runningId))
        return failed(tr("数据库文件%1现在指向%2，不是程序正在使用的数据库。").arg(DatabaseBackup::workingFile(), DatabaseBackup::workingLeadsTo()));
    // Under the database's own lock, held to the end, no other program can
    // read or write the old database, nor leave a journal of a write of its
    // own beside its name: what stands there now stays all there is.
    const HeldDescriptor locked{::openat(folder.fd, base.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (locked.fd < 0)
        return failed(tr("%1无法替换为恢复的数据库：%2").arg(target, systemError(errno)));
    struct stat lockedId {};
    if (::fstat(locked.fd, &lockedId) != 0 || lockedId.st_dev != running.device || lockedId.st_ino != running.inode)
        return failed(tr("数据库文件%1现在指向%2，不是程序正在使用的数据库。").arg(DatabaseBackup::workingFile(), DatabaseBackup::workingLeadsTo()));
    QString holder;
    if (!DatabaseFile::lockOut(locked.fd, &holder))
        return failed(tr("另一个程序正在使用数据库文件%1（%2），恢复期间无法锁住它：那个程序的写入可能在恢复的数据库旁留下日志。"
                         "恢复未进行：数据库保持原样，没有文件被改名。请关闭所有打开该数据库的程序（例如sqlcipher）后再恢复。")
                          .arg(target, holder));
    DatabaseBackup::reached(DatabaseBackup::Step::Locked);
    const QString stray = StrayJournal::beside(folder.fd, base, target);
    if (!stray.isEmpty())
        return failed(stray);
    struct stat st {};
    if (::fstatat(folder.fd, keptBase.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return failed(tr("恢复前的数据库要保存为%1，但该名称已被占用。").arg(kept));
    if (!flushed(QFile::encodeName(restored.path)))
        return failed(tr("%1无法写入磁盘：%2").arg(restored.path, systemError(errno)));
    QString notKept;
    if (!keepOld(folder.fd, target, kept, notKept))
        return failed(tr("正在使用的数据库无法保存为%1：%2").arg(kept, notKept));
    DatabaseBackup::reached(DatabaseBackup::Step::OldKept);
    // Nothing stood under the kept name before: what is there now is ours.
    const auto unkeep = [&] {
        if (HeldDescriptor::ours(folder.fd, keptBase))
            ::unlinkat(folder.fd, keptBase.constData(), 0);
    };
    // A file put there by a plain copy, not by SQLite, can still come while
    // the lock is held: looked at once more right before the name changes.
    const QString strayNow = StrayJournal::beside(folder.fd, base, target);
    if (!strayNow.isEmpty()) {
        unkeep();
        return failed(strayNow);
    }
    const struct stat restoredId = restored.identity();
    const bool still = PrivateCopy::names(folder.fd, name, restoredId);
    if (!still || ::renameat(folder.fd, name.constData(), folder.fd, base.constData()) != 0) {
        const int error = still ? errno : ENOENT;
        unkeep();
        return failed(tr("%1无法替换为恢复的数据库：%2").arg(target, systemError(error)));
    }
    // The new name to the disk with the folder; the kept one went with it.
    ::fsync(folder.fd);
    DatabaseBackup::reached(DatabaseBackup::Step::Replaced);
    // What the next start opens: the name, through whatever it leads to.
    struct stat next {};
    if (::stat(QFile::encodeName(DatabaseBackup::workingFile()).constData(), &next) == 0 && next.st_dev == restored.device
        && next.st_ino == restored.inode)
        return true;
    const QString leads = DatabaseBackup::workingLeadsTo();
    // The old database goes back under its name; the restored file, named
    // nowhere else, goes with it.
    const bool undone = PrivateCopy::names(folder.fd, base, restoredId)
        && ::renameat(folder.fd, keptBase.constData(), folder.fd, base.constData()) == 0;
    if (undone) {
        ::fsync(folder.fd);
        return failed(tr("数据库文件%1在恢复期间被改为指向%2，下次启动打开的不会是恢复的数据库。恢复已撤销：%3仍是恢复前的数据库。")
                          .arg(DatabaseBackup::workingFile(), leads, target));
    }
    return failed(tr("数据库文件%1在恢复期间被改为指向%2，下次启动打开的不会是恢复的数据库。恢复的数据库在%3，恢复前的数据库保存为%4。")
                      .arg(DatabaseBackup::workingFile(), leads, target, kept));
}
