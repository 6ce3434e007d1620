#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <sys/types.h>

#include <functional>
#include <memory>

class DescriptorDevice;
class QIODevice;

// How the program writes a file the user named (reports, workbooks, the
// audit document): the content goes to a new file beside the target, and
// only a complete file, flushed to the disk, takes the target's place by
// renaming it over the target's own name. A symbolic link standing under
// that name is therefore replaced as a link; what it points to is never
// opened or changed (a link named like the report and pointing at the
// database must not turn the database into a report). An existing target
// that is a read-only file or a folder, and a folder marked read-only, are
// refused before anything is written.
//
// The target's folder may be shared (a lab's group-writable report folder):
// whoever may write there can rename anything in it and put links or
// folders of the user's in its place. So the folder is opened once and only
// its own entries are ever named, through that descriptor: the temporary
// file (a TemporaryName of the target's) is created there without following anything, and
// renamed over the target or removed only while its name still holds the
// file created. No folder is made, entered or removed below it, so nothing
// a swap puts under our names is ever looked into. What someone else can
// then do to those entries, he could do without the program. A power cut
// leaves the old target or the whole new one.
//
// A file is complete when every byte handed over is on the disk: a write the
// system takes only in part (a disk that fills up inside a block) fails the
// file with the system's reason, and the size on the disk must match what
// was handed over before the file may take the target's place.
//
// The temporary file is 0600 and locked (flock) while it is written; at the
// commit it gets the umask's mode, or the mode of the file it replaces when
// that was a regular file of ours with no other name (one with more names
// only narrows the umask's mode to its own). A temporary file a crash left behind is
// removed by the next write of the same name when it is a regular file of
// ours that nobody holds locked; anything else under such a name is left
// alone, and so is every name without the program's mark (a user's
// ".<name>.backup", or what an older version left).
//
// Writers that stream through a QIODevice use device(); writers that open a
// file by name themselves (libxlsxwriter) get writePath(), the open file's
// name under /proc/self/fd. Without /proc there is no such name, and
// open(false) refuses instead of handing out a name someone could swap.
class ReplaceFile
{
    Q_DECLARE_TR_FUNCTIONS(ReplaceFile)

public:
    explicit ReplaceFile(const QString& target);
    // Removes the temporary file unless commit() succeeded.
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    // Checks the target and its folder and creates the temporary file, open
    // for writing through device() when `streamed`, else for a writer that
    // opens writePath() itself.
    bool open(bool streamed = true);
    QIODevice* device() const;
    // The name of the open temporary file under /proc/self/fd; empty when
    // nothing is open.
    QString writePath() const;
    // Bytes handed to device() so far, and whether the system refused any.
    qint64 handed() const;
    bool writeRefused() const;
    // Flushes the temporary file to the disk and renames it over the target.
    // False (and the temporary file removed) when a write failed, the file on
    // the disk is not as long as what was handed over, the temporary name no
    // longer holds the file written, or the rename failed. A writer that
    // opened writePath() itself passes the length it wrote as `written`.
    bool commit(qint64 written = -1);
    // Removes the temporary file; the target stays as it was.
    void cancel();
    // Why open() or commit() failed: the file or folder that refused and the
    // system's reason.
    QString errorString() const { return m_error; }

    // Whether open files have names a writer can open (/proc/self/fd), and
    // what the user is told when they have none.
    static bool descriptorNames();
    static QString noDescriptorNames();

    // Points where a test can act as someone else in the target folder: the
    // temporary file made but not yet locked, created (open, nothing written
    // yet), written and flushed, and the checks before the rename passed.
    enum class Step { Made, Created, Written, Checked };
    static void setStepHook(std::function<void(Step)> hook);
    // The folder where open descriptors have names (/proc/self/fd unless a
    // test stands for a system without it); empty restores it.
    static void setDescriptorFolder(const QString& folder);

private:
    bool openFolder();
    bool createTemporary();
    void removeLeftovers();
    // Whether `name` in the target's folder is, unfollowed, the temporary
    // file created by open().
    bool holdsOurs(const QByteArray& name) const;
    // False, with m_error set, unless the temporary name still holds our file.
    bool stillOurs();
    // Whether the target's name in the folder held open may be replaced:
    // absent, a symbolic link (replaced as one) or a writable file.
    bool targetReplaceable();
    mode_t finalMode() const;
    void closeDescriptor();
    void closeFolder();
    QString folderEntry(const QByteArray& name) const;

    QString m_target;
    QString m_folderPath;   // for messages only
    QByteArray m_name;      // the target's file name
    QByteArray m_tempName;  // a TemporaryName of it, beside it
    int m_folderFd = -1;    // the target's folder
    int m_fd = -1;          // the temporary file, locked while open
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::unique_ptr<DescriptorDevice> m_file;
    QString m_error;
    bool m_committed = false;
};
