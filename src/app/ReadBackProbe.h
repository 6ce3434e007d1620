#pragma once

#include <QCoreApplication>
#include <QString>

#include <sys/types.h>

// Whether a disk reads back, through the descriptor a file was written with,
// what was written through it. SQLite writes the database's pages and reads
// them back through the one descriptor it holds; a disk that answers such a
// read with zeros, or refuses the next write, leaves the database damaged
// while every commit reports success. The FUSE FAT driver (fusefat) does so
// for writes smaller than its clusters, at umask=022 and 077 alike, and its
// damage shows only once the file is opened again: a new descriptor reads
// what reached the disk, which is why nothing short of this asking finds it.
class ReadBackProbe
{
    Q_DECLARE_TR_FUNCTIONS(ReadBackProbe)

public:
    ReadBackProbe() = delete;

    // The size of the database's pages, and so of every block written.
    static constexpr int BlockSize = 1024;
    // What the probe's file is a TemporaryName of.
    static constexpr const char* Name = "HMQR5800.probe";

    enum class Outcome
    {
        Kept,     // every block read back as written
        NotKept,  // a block read back otherwise, or a read or write that followed was refused
        Failed,   // no probe could be made or written (a full or read-only disk, a file-size limit):
                  // errno's reason, which what makes a file there next meets and names
    };
    enum class Fault
    {
        None,
        Zeros,         // the read gave zeros where the block was written
        Differs,       // it gave other bytes
        Short,         // it gave fewer bytes than were written
        ReadRefused,   // the read failed: error says why
        WriteRefused,  // a write after a read failed: error says why
    };
    struct Found
    {
        Outcome outcome = Outcome::Kept;
        Fault fault = Fault::None;
        off_t offset = 0;  // where the fault was met
        int error = 0;
        // What the user is told of the fault ("在偏移1024处读回的全是零").
        QString detail() const;
    };

    // Makes a file of the account's alone in the folder held by `folder`,
    // under a name of the program's own, writes page-sized blocks into it
    // as SQLite does (the first page, the next one, the first again, one
    // past a gap), reads each back through the same descriptor at once,
    // and removes it. A few kilobytes; what it costs is a few system calls
    // on a disk of the kernel's own.
    static Found probe(int folder);
};
