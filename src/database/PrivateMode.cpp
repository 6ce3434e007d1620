#include "PrivateMode.h"

#include "TemporaryName.h"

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
    // A marked name: a probe ended before its removal leaves a file the
    // next start clears as its own.
    QByteArray name;
    const int fd = TemporaryName::create(folder, QByteArrayLiteral("HMQR5800.probe"), O_RDWR, 0600, name);
    if (fd < 0)
        return Outcome::Failed;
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
