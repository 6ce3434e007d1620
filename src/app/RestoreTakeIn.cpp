#include "RestoreTakeIn.h"

#include "BackupFolder.h"
#include "DatabaseBackup.h"
#include "DatabaseFile.h"
#include "FlushedCopy.h"
#include "HeldDescriptor.h"
#include "PrivateCopy.h"
#include "PrivateMode.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Removes `entry` from the folder held by `folder` while it is a regular
// file of the program's account that nobody holds locked, and only while
// the name still stands for the file examined.
bool removeUnheld(int folder, const QByteArray& entry)
{
    struct stat named {};
    if (::fstatat(folder, entry.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)
        || named.st_uid != ::geteuid())
        return false;
    const int fd = ::openat(folder, entry.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened {};
    const bool removed = ::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && PrivateCopy::names(folder, entry, opened)
        && ::unlinkat(folder, entry.constData(), 0) == 0;
    ::close(fd);
    return removed;
}

// Whether key opens the first page of the file `in` has open: the page
// alone goes into `out` (new and empty, at path), where SQLite reads it.
// Only SQLite's own refusal of that page counts (a file cut to its first
// page otherwise reads as malformed, which says nothing of the key): false,
// with its words in reason. So a file that is no database of this key is
// known before a gigabyte of it is copied. The copy goes into a file of its
// own: a FUSE driver (fusefat) loses writes to a file another opener has
// read meanwhile.
bool firstPageOpens(int in, int out, const QString& path, const QString& key, QString& reason)
{
    // SQLCipher's page with the defaults the program keeps.
    static constexpr size_t kPage = 1024;
    char page[kPage];
    ssize_t got = 0;
    do
        got = ::pread(in, page, sizeof page, 0);
    while (got < 0 && errno == EINTR);
    // What cannot be read or written now, the copy names.
    if (got <= 0 || ::pwrite(out, page, size_t(got), 0) != got)
        return true;
    return DatabaseFile::checkWhole(path, key, DatabaseFile::Check::Quick, &reason)
        != DatabaseFile::Soundness::NotOpened;
}
} // namespace

int RestoreTakeIn::createMarked(int folder, const QByteArray& base, QByteArray& made, struct stat& info)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = '.' + base + TemporaryMark;
        for (int i = 0; i < 6; ++i)
            made += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
        struct stat beside {};
        if (::fstatat(folder, QByteArray(made + "-journal").constData(), &beside, AT_SYMLINK_NOFOLLOW) == 0
            || ::fstatat(folder, QByteArray(made + "-wal").constData(), &beside, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        const int fd = ::openat(folder, made.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // The umask can only narrow 0600; a default ACL of the folder could
        // widen it. A disk that refuses chmod and shows the file private
        // all the same (FAT mounted with umask=077) keeps it so.
        if (PrivateMode::apply(fd, S_IRUSR | S_IWUSR, info) != PrivateMode::Outcome::Kept) {
            const int why = errno;
            ::unlinkat(folder, made.constData(), 0);
            ::close(fd);
            errno = why;
            return -1;
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

struct stat RestoreTakeIn::Candidate::identity() const
{
    struct stat file {};
    file.st_dev = device;
    file.st_ino = inode;
    return file;
}

QString RestoreTakeIn::restoredFile()
{
    const QFileInfo working(DatabaseBackup::workingFile());
    if (!working.isSymLink())
        return DatabaseBackup::workingFile();
    return working.canonicalFilePath();
}

bool RestoreTakeIn::isRestoreTemporary(const QString& name)
{
    static const QRegularExpression marked(QStringLiteral("^\\..+") + QRegularExpression::escape(QLatin1String(TemporaryMark))
                                           + QStringLiteral("[A-Za-z0-9]{6}(-journal|-wal|-shm)?$"));
    return marked.match(name).hasMatch();
}

QStringList RestoreTakeIn::removeRestoreLeftovers()
{
    QStringList removed;
    const QString target = restoredFile();
    if (target.isEmpty())
        return removed;
    const QString path = QFileInfo(target).absolutePath();
    const HeldDescriptor folder = HeldDescriptor::folder(path);
    if (folder.fd < 0)
        return removed;
    // Only one program works in a folder: a marked file found now belongs
    // to a restore that was stopped.
    for (const QByteArray& entry : HeldDescriptor::entriesOf(folder.fd)) {
        if (isRestoreTemporary(QFile::decodeName(entry)) && removeUnheld(folder.fd, entry))
            removed << path + QLatin1Char('/') + QFile::decodeName(entry);
    }
    return removed;
}

void RestoreTakeIn::discard(const Candidate& candidate)
{
    if (candidate.path.isEmpty())
        return;
    const QFileInfo file(candidate.path);
    const HeldDescriptor folder = HeldDescriptor::folder(file.absolutePath());
    if (folder.fd < 0)
        return;
    const QByteArray name = QFile::encodeName(file.fileName());
    if (PrivateCopy::names(folder.fd, name, candidate.identity()))
        ::unlinkat(folder.fd, name.constData(), 0);
    // What SQLite made beside it carries its marked name.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QByteArray beside = name + suffix;
        if (HeldDescriptor::ours(folder.fd, beside))
            ::unlinkat(folder.fd, beside.constData(), 0);
    }
}

RestoreTakeIn::TakeIn RestoreTakeIn::takeIn(const QString& source, const QString& key, Candidate& made, QString* why)
{
    made = Candidate();
    const auto failed = [why](const QString& reason) {
        if (why)
            *why = reason;
        return TakeIn::Failed;
    };
    // Not blocking: a FIFO under the chosen name would hold the program
    // until someone writes into it, and a device never ends; only a regular
    // file is a backup.
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return failed(tr("备份文件%1无法读取：%2").arg(source, systemError(errno)));
    struct stat chosen {};
    const bool statted = ::fstat(in, &chosen) == 0;
    if (!statted || !S_ISREG(chosen.st_mode)) {
        const QString reason = statted ? tr("它不是普通文件") : systemError(errno);
        ::close(in);
        return failed(tr("备份文件%1无法读取：%2").arg(source, reason));
    }
    // Where others may rename files, the chosen name may lead to any backup
    // of the user's (an older one renamed over it): neither the folder of
    // the name nor that of the file it leads to may let them.
    const QFileInfo chosenName(source);
    QStringList folders{chosenName.absolutePath()};
    if (chosenName.isSymLink())
        folders << QFileInfo(chosenName.canonicalFilePath()).absolutePath();
    for (const QString& place : folders) {
        const QString shared = BackupFolder::whyShared(place, true, source);
        if (!shared.isEmpty()) {
            ::close(in);
            return failed(shared);
        }
    }
    // SQLite takes an empty file for an empty database: it would be refused
    // later for a table it lacks, which tells the user nothing.
    if (chosen.st_size == 0) {
        ::close(in);
        return TakeIn::Empty;
    }
    // The file itself, not its name: a hard link or a link to the database
    // in use has a name of its own.
    struct stat working {};
    if (::stat(QFile::encodeName(DatabaseBackup::workingFile()).constData(), &working) == 0 && working.st_dev == chosen.st_dev
        && working.st_ino == chosen.st_ino) {
        ::close(in);
        return TakeIn::WorkingFile;
    }
    const QString target = restoredFile();
    if (target.isEmpty()) {
        ::close(in);
        return failed(tr("数据库文件%1是一个链接，它指向的文件不存在。").arg(DatabaseBackup::workingFile()));
    }
    const QString place = QFileInfo(target).absolutePath();
    const HeldDescriptor folder = HeldDescriptor::folder(place);
    QByteArray name;
    struct stat info {};
    int out = folder.fd < 0 ? -1 : createMarked(folder.fd, QFile::encodeName(QFileInfo(target).fileName()), name, info);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return failed(tr("无法在%1中建立备份文件的副本：%2").arg(place, systemError(error)));
    }
    QString notOpened;
    const Candidate probe{place + QLatin1Char('/') + QFile::decodeName(name), info.st_dev, info.st_ino};
    const bool opens = firstPageOpens(in, out, probe.path, key, notOpened);
    ::close(out);
    // With what SQLite made beside it (a WAL backup's -wal and -shm).
    discard(probe);
    if (!opens) {
        ::close(in);
        if (why)
            *why = notOpened;
        return TakeIn::NotOpened;
    }
    out = createMarked(folder.fd, QFile::encodeName(QFileInfo(target).fileName()), name, info);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return failed(tr("无法在%1中建立备份文件的副本：%2").arg(place, systemError(error)));
    }
    const QString path = place + QLatin1Char('/') + QFile::decodeName(name);
    FlushedCopy::Failure failure;
    const bool copied = FlushedCopy::copy(in, out, true, &failure);
    ::close(in);
    if (!copied) {
        if (PrivateCopy::names(folder.fd, name, info))
            ::unlinkat(folder.fd, name.constData(), 0);
        return failed(failure.reading ? tr("备份文件%1无法读取：%2").arg(source, failure.reason)
                                      : tr("%1无法写入：%2").arg(path, failure.reason));
    }
    made = {path, info.st_dev, info.st_ino};
    return TakeIn::Done;
}
