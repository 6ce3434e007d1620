#include "PrivateMode.h"

#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

PrivateMode::Outcome PrivateMode::apply(int fd, mode_t wanted, struct stat& info)
{
    // The umask can only narrow what open() was given; a default ACL of the
    // folder could widen it, which chmod takes back.
    const int refused = ::fchmod(fd, wanted) == 0 ? 0 : errno;
    // Refusals of a file system that keeps no modes: what the file then
    // shows decides. Any other failure is the caller's to report.
    if (refused != 0 && refused != ENOSYS && refused != EPERM && refused != EOPNOTSUPP) {
        errno = refused;
        return Outcome::Failed;
    }
    if (::fstat(fd, &info) != 0)
        return Outcome::Failed;
    if ((info.st_mode & 077 & ~wanted) != 0) {
        errno = EOPNOTSUPP;
        return Outcome::NotKept;
    }
    return Outcome::Kept;
}

PrivateMode::Outcome PrivateMode::probe(int folder, unsigned* shown)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = probeName();
        const int fd = ::openat(folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return Outcome::Failed;
        }
        struct stat info {};
        const Outcome outcome = apply(fd, S_IRUSR | S_IWUSR, info);
        const int why = errno;
        if (shown)
            *shown = info.st_mode & 07777;
        ::unlinkat(folder, name.constData(), 0);
        ::close(fd);
        errno = why;
        return outcome;
    }
    errno = EEXIST;
    return Outcome::Failed;
}

QByteArray PrivateMode::probeName()
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name(".HMQR5800.probe.");
    for (int i = 0; i < 6; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    return name;
}
