#pragma once

#include <QCoreApplication>
#include <QString>

// A file's content copied into a new file and flushed to the disk, as the
// backup, the restore's take-in and the old database's copy on a disk
// without hard links make it, and the comparison of two files' bytes.
class FlushedCopy
{
    Q_DECLARE_TR_FUNCTIONS(FlushedCopy)

public:
    FlushedCopy() = delete;

    // Why a copy stopped: the system's reason, and whether reading the
    // working file (not writing the copy) was refused.
    struct Failure
    {
        QString reason;
        bool reading = false;
    };

    // The working file's content, read through `in`, into `out` (a file
    // just created, never an existing one, never through a link) and
    // flushed to the disk, with the working file's mode or, ownerOnly, with
    // the mode its maker gave it (the program's account's alone where the
    // disk keeps modes). A disk that keeps no modes may refuse the mode (a
    // FAT driver answers chmod with ENOSYS): the copy then shows what the
    // disk shows every file, which is no wider than the working file's on a
    // disk the start accepted. A write the system takes only in part is
    // written on until it says why it stops. `out` is closed unless
    // keepOpen; `in` stays open for the caller. The first block in the copy
    // reaches DatabaseBackup::Step::FirstBlockCopied.
    static bool copy(int in, int out, bool ownerOnly, Failure* failure = nullptr, bool keepOpen = false);

    // Whether the files a and b hold the same bytes, read from their start.
    // reason receives the system's words when one could not be read, or,
    // when they differ, an empty text.
    static bool sameContent(int a, int b, QString& reason);
};
