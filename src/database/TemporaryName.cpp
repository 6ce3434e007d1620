/*
 * Builds and recognises the marked names of files made beside another one, creates such files
 * without reusing a name, renames them into place without replacing anything, and removes marked
 * leftovers. make() and markedEnd() share one shape: a leading dot, the name, a dot, Mark, then
 * RandomLength letters or digits from kLetters. Every name make() gives is therefore one that
 * isFor() and isMarked() accept. create() and giveName() go together: a file is written under the
 * name create() put in made, and only then given its real name.
 */
#include "TemporaryName.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>  // renameat2
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The alphabet for the random part. sizeof also counts the terminating zero, so make() draws only
// from the 62 characters before it.
const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool isLetterOrDigit(char c)
{
    // Plain ASCII ranges rather than a locale's letters, so exactly the characters kLetters holds
    // pass.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The length of ".<mark>XXXXXX" at the end of `entry` (the dot before the
// mark included), or 0 when it does not end so.
int markedEnd(const QByteArray& entry)
{
    const QByteArray mark = QByteArray(".") + TemporaryName::Mark;
    const int length = mark.size() + TemporaryName::RandomLength;
    if (entry.size() < length)
        return 0;
    // Example: ".db.hmqr5800-tmp-Ab12Cd" is 23 long, and length is 1 + 13 + 6 = 20, so the mark is
    // looked for from position 3.
    const int at = entry.size() - length;
    if (entry.mid(at, mark.size()) != mark)
        return 0;
    for (int i = at + mark.size(); i < entry.size(); ++i)
        if (!isLetterOrDigit(entry.at(i)))
            return 0;
    return length;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    // Device and inode together identify a file. A name that leads to another file between two
    // looks gives a different pair.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

QByteArray TemporaryName::make(const QByteArray& name)
{
    QByteArray made = '.' + name + '.' + Mark;
    for (int i = 0; i < RandomLength; ++i)
        made += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    return made;
}

bool TemporaryName::isFor(const QByteArray& entry, const QByteArray& name)
{
    // An empty name is refused outright. Otherwise the part between the leading dot and the marked
    // end must be the whole name, so ".x.db.hmqr5800-tmp-Ab12Cd" is for "x.db" and not for "db".
    return !name.isEmpty() && entry.startsWith('.') && markedEnd(entry) > 0
        && entry.mid(1, entry.size() - 1 - markedEnd(entry)) == name;
}

bool TemporaryName::isMarked(const QByteArray& entry)
{
    QByteArray name = entry;
    // At most one companion suffix is stripped first, so ".d.hmqr5800-tmp-Ab12Cd-wal" counts as
    // marked, as its database does.
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
        if (name.endsWith(companion)) {
            name.chop(int(std::strlen(companion)));
            break;
        }
    }
    // At least one character of a name between the leading dot and the mark.
    const int end = markedEnd(name);
    // Without the size check, ".hmqr5800-tmp-Ab12Cd" alone would pass, since its own leading dot
    // matches the mark's dot: end is 20 and the size is 20, not above 21.
    return end > 0 && name.startsWith('.') && name.size() > end + 1;
}

int TemporaryName::create(int folder, const QByteArray& name, int flags, mode_t mode, QByteArray& made)
{
    // O_EXCL fails with EEXIST when anything already stands under the name. Only that failure
    // tries a fresh name; any other error returns at once with openat's errno. After 100 taken
    // names the errno is EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = make(name);
        const int fd = ::openat(folder, made.constData(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool TemporaryName::giveName(int folder, const QByteArray& made, const QByteArray& name)
{
    // With RENAME_NOREPLACE the kernel refuses with EEXIST in the same step that would rename.
    if (::renameat2(folder, made.constData(), folder, name.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only the errors saying the flag itself is not supported fall back. EEXIST and every other
    // failure are returned as they are.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    struct stat there {};
    // The look does not follow a link, so a link, even one leading nowhere, counts as taken.
    if (::fstatat(folder, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    // Only a name that does not exist lets the plain rename go ahead; any other stat error stays
    // in errno.
    if (errno != ENOENT)
        return false;
    return ::renameat(folder, made.constData(), folder, name.constData()) == 0;
}

bool TemporaryName::removeLeftover(int folder, const QByteArray& entry)
{
    if (!isMarked(entry))
        return false;
    struct stat named {};
    // First look, not following a link: only a regular file owned by the effective user goes
    // further.
    if (::fstatat(folder, entry.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)
        || named.st_uid != ::geteuid())
        return false;
    // O_NONBLOCK and O_NOCTTY keep the open from waiting or taking a terminal if the name now
    // leads to a FIFO or device. O_NOFOLLOW refuses a link.
    const int fd = ::openat(folder, entry.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened {};
    struct stat still {};
    // Checks in order: the opened file is the one stat found, nobody holds it locked (LOCK_NB
    // fails at once rather than waiting), and the name still leads to it. Only then is it
    // unlinked, while our lock is held. close() releases the lock.
    const bool removed = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && sameFile(opened, named)
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::fstatat(folder, entry.constData(), &still, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(still, opened)
        && ::unlinkat(folder, entry.constData(), 0) == 0;
    ::close(fd);
    return removed;
}
