#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// A FUSE file system mounted with allow_other and without
// default_permissions: every account may enter it, and the kernel leaves
// each permission check to the driver, which may make none (fusefat shows
// every file 0700 and lets any account read, write and remove it). The
// modes such a disk shows keep nobody out, so the working folder, the
// database and its key may not lie there. /proc/self/mountinfo tells such
// a mount by its type (fuse, fuseblk, fuse.*) and its super options.
class UncheckedMount
{
public:
    UncheckedMount() = delete;

    struct Mount
    {
        bool unchecked = false;  // a FUSE mount others may enter without default_permissions
        QString point;           // where it is mounted
        QString type;            // as mountinfo names it ("fuse.fusefat")
        QString source;          // what is mounted there
    };

    // The mount the file system of `device` (a st_dev) is, judged on the
    // lines of mountInfo(); unchecked false where none of them is for it.
    static Mount of(dev_t device);
    static Mount of(dev_t device, const QByteArray& mountInfo);
    // The table /proc/self/mountinfo holds, or the text a test put in with
    // setMountInfo (a machine without FUSE can show such a mount so);
    // an empty text goes back to the system's.
    static QByteArray mountInfo();
    static void setMountInfo(const QByteArray& text);
};
