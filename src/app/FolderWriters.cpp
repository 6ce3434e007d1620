#include "FolderWriters.h"

#include "WorkingFolder.h"

#include <QFile>
#include <QVector>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

// The kernel's form of a POSIX ACL in the "system.posix_acl_access"
// attribute: a little-endian version 2, then 8-byte entries of tag,
// permission and id.
constexpr quint32 kAclVersion = 2;
enum : quint16 {
    kUser = 0x02,
    kGroupObj = 0x04,
    kGroup = 0x08,
    kMask = 0x10,
};
constexpr quint16 kWrite = 0x02;

struct Entry
{
    quint16 tag;
    quint16 perm;
    quint32 id;
};

quint32 little(const unsigned char* bytes, int count)
{
    quint32 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// The folder's access ACL entries; empty where it has none beyond its mode
// (or the file system keeps none). False with errno set where the
// attribute is there and cannot be read or is not an ACL.
bool accessList(const QByteArray& path, QVector<Entry>& entries)
{
    QByteArray buffer(4096, '\0');
    ssize_t got = ::lgetxattr(path.constData(), "system.posix_acl_access", buffer.data(), size_t(buffer.size()));
    if (got < 0 && errno == ERANGE) {
        got = ::lgetxattr(path.constData(), "system.posix_acl_access", nullptr, 0);
        if (got > 0) {
            buffer.resize(int(got));
            got = ::lgetxattr(path.constData(), "system.posix_acl_access", buffer.data(), size_t(buffer.size()));
        }
    }
    if (got < 0)
        return errno == ENODATA || errno == ENOTSUP;
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.constData());
    if (got < 4 || (got - 4) % 8 != 0 || little(bytes, 4) != kAclVersion) {
        errno = EINVAL;
        return false;
    }
    for (ssize_t at = 4; at < got; at += 8)
        entries.append({quint16(little(bytes + at, 2)), quint16(little(bytes + at + 2, 2)), little(bytes + at + 4, 4)});
    return true;
}

} // namespace

FolderWriters::Found FolderWriters::of(const QString& path, uid_t account)
{
    Found found;
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    QVector<Entry> entries;
    if (::lstat(name.constData(), &info) != 0 || !accessList(name, entries)) {
        found.writer = Writer::Unreadable;
        found.error = errno;
        return found;
    }
    found.mode = info.st_mode & 07777;
    found.owner = info.st_uid;
    found.group = info.st_gid;
    if (info.st_mode & S_IWOTH) {
        found.writer = Writer::Everyone;
        return found;
    }
    // Named entries and the owning group's get no more than the mask
    // allows; without a mask (no named entries) the group bits are the
    // owning group's own.
    quint16 mask = 07;
    quint16 groupObject = (info.st_mode >> 3) & 07;
    for (const Entry& entry : entries) {
        if (entry.tag == kMask)
            mask = entry.perm;
        else if (entry.tag == kGroupObj)
            groupObject = entry.perm;
    }
    // Root writes everywhere whatever the list says; an entry for the
    // account itself lets in nobody else.
    for (const Entry& entry : entries) {
        if (entry.tag == kUser && (entry.perm & mask & kWrite) && entry.id != account && entry.id != 0) {
            found.writer = Writer::AclUser;
            found.id = entry.id;
            return found;
        }
    }
    for (const Entry& entry : entries) {
        if (entry.tag == kGroup && (entry.perm & mask & kWrite) && !WorkingFolder::privateGroup(gid_t(entry.id), account)) {
            found.writer = Writer::AclGroup;
            found.id = entry.id;
            return found;
        }
    }
    if ((groupObject & mask & kWrite) && !WorkingFolder::privateGroup(info.st_gid, account))
        found.writer = Writer::Group;
    return found;
}
