#pragma once

#include "SmallDisk.h"

#include <QString>

// A disk without modes of its own, as a FAT or exFAT stick is mounted: a
// small tmpfs on a new folder for as long as this lives, on which every
// file shows `shown` (a folder the same, with x wherever r is) whatever it
// was made with, and chmod either answers yes and changes nothing (an exFAT
// mount with umask=022: everything 0755) or is refused with `refusal` (a
// FUSE FAT driver: ENOSYS, every file 0700). Nor does it exchange two names
// in one step (renameat2's RENAME_EXCHANGE: EINVAL), as neither driver
// does. FAT itself needs a kernel module or FUSE that a test machine may
// lack; this needs only tmpfs.
//
// It works by standing in for the C library's stat, chmod and renameat2 calls in the
// test program (a program that links this library defines them, so its own
// code and the libraries it loads reach them first); calls about any other
// disk go on to the C library unchanged. Qt's own file information (statx)
// does not see it: a test looks with ::stat, as the program does.
// Mounting takes the superuser; mounted() is false where it is not
// allowed, and the test then skips. One at a time.
class FixedModes
{
public:
    FixedModes(const QString& folder, unsigned shown, int refusal = 0);
    ~FixedModes();
    FixedModes(const FixedModes&) = delete;
    FixedModes& operator=(const FixedModes&) = delete;

    bool mounted() const { return m_active; }
    QString path() const { return m_disk.path(); }
    // chmod calls made about files of this disk since it was mounted.
    int chmodCalls() const;

private:
    SmallDisk m_disk;
    bool m_active = false;
};
