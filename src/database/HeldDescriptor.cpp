/*
 * Holds a descriptor and closes it when it goes; a held folder's entries are listed and checked
 * through its descriptor rather than its path.
 */
#include "HeldDescriptor.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

HeldDescriptor HeldDescriptor::folder(const QString& path)
{
    return HeldDescriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

HeldDescriptor::~HeldDescriptor()
{
    if (fd >= 0)
        ::close(fd);
}

QList<QByteArray> HeldDescriptor::entriesOf(int folder)
{
    QList<QByteArray> names;
    // A duplicate, because closedir closes the descriptor fdopendir took and the caller's has to
    // stay open; the rewind is needed because both share one offset that an earlier listing may
    // have moved.
    const int own = ::dup(folder);
    DIR* listing = own < 0 ? nullptr : ::fdopendir(own);
    if (!listing) {
        if (own >= 0)
            ::close(own);
        return names;
    }
    ::rewinddir(listing);
    while (const struct dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(listing);
    return names;
}

bool HeldDescriptor::ours(int folder, const QByteArray& name)
{
    struct stat st {};
    return ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
        && st.st_uid == ::geteuid();
}
