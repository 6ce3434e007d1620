#pragma once

#include <QByteArray>

#include <sys/stat.h>

// Whether a new file can be kept to the program's account. A FAT or exFAT
// disk has no modes of its own: mounted with fixed ones (umask=022), every
// file shows 0755 and chmod answers yes and changes nothing; mounted by a
// FUSE driver, chmod may be refused outright while every file shows 0700.
// Only what the file shows after the asking counts: a refused chmod is no
// failure where the mode already keeps others out, and an accepted one is
// no success where it does not.
class PrivateMode
{
public:
    PrivateMode() = delete;

    enum class Outcome
    {
        Kept,     // group and others may do no more than the mode asked lets them
        NotKept,  // they may, whatever chmod said: errno is EOPNOTSUPP
        Failed,   // the file could not be looked at or chmod failed otherwise: errno says why
    };

    // Gives the new file fd the mode `wanted` (0600: the account's alone)
    // and looks at what it shows then; info holds that.
    static Outcome apply(int fd, mode_t wanted, struct stat& info);

    // Makes an empty file of the account's alone in the folder held by
    // `folder`, under a name of the program's own, looks whether it stays
    // so and removes it. shown: the mode the file system gave it. Failed
    // (errno set) where no file can be made there: whatever makes a file
    // there next meets the same reason and names it.
    static Outcome probe(int folder, unsigned* shown = nullptr);
};
