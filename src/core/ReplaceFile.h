#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <sys/types.h>

#include <functional>
#include <memory>

class QFile;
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
// whoever may write there can rename anything in it and put links in its
// place. So the folder is opened once, and the new file lives in a folder of
// our own (mode 0700) made beside the target and opened once, without
// following a link, and checked to be ours; from then on every step goes
// through those two descriptors, never through a name in the target folder
// again: the new file is created, checked, renamed over the target and, on
// failure, removed through them, and nothing is ever removed recursively.
// A power cut leaves the old target or the whole new one. The result gets the
// mode of the file it replaces, or the umask's for a new one.
//
// Our folder is locked (flock) while it is in use. One that a crash left
// behind is removed by the next write of the same name, when it is ours,
// 0700, a real folder and holds nothing but our temporary file; anything
// else under such a name is left alone.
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
    // Flushes the temporary file to the disk and renames it over the target.
    // False (and the temporary file removed) when a write failed, the
    // temporary name no longer holds the file written, or the rename failed.
    bool commit();
    // Removes the temporary file; the target stays as it was.
    void cancel();
    QString errorString() const { return m_error; }

    // Whether `path` may be replaced: absent, a symbolic link (replaced as
    // one) or a writable file. `why` receives the reason otherwise.
    static bool mayReplace(const QString& path, QString& why);

    // Whether a folder just made for the temporary file is one nobody else
    // can put anything in: ours, and writable by its owner alone.
    static bool keepsOthersOut(bool folder, uid_t owner, mode_t mode);

    // Whether open files have names a writer can open (/proc/self/fd), and
    // what the user is told when they have none.
    static bool descriptorNames();
    static QString noDescriptorNames();

    // Points in commit() where a test can act as someone else in the target
    // folder: once the file is written and flushed, and once the checks
    // before the rename passed.
    enum class Step { Written, Checked };
    static void setStepHook(std::function<void(Step)> hook);
    // The folder where open descriptors have names (/proc/self/fd unless a
    // test stands for a system without it); empty restores it.
    static void setDescriptorFolder(const QString& folder);

private:
    bool openFolder();
    bool makePrivateFolder();
    void removeLeftovers();
    void removeLeftover(const QByteArray& name);
    // False, with m_error set, unless the temporary name in our folder is
    // still the regular file created by open().
    bool stillOurs();
    // mayReplace() on the target's name in the folder held open.
    bool targetReplaceable();
    void removePrivateFolder();
    void closeDescriptor();
    void closeFolders();

    QString m_target;
    QString m_folderPath;   // for messages only
    QByteArray m_name;      // the target's file name, also the temporary one
    QByteArray m_privateName;
    int m_folderFd = -1;    // the target's folder
    int m_privateFd = -1;   // our folder in it, holding the temporary file
    dev_t m_privateDevice = 0;
    ino_t m_privateInode = 0;
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::unique_ptr<QFile> m_file;
    QString m_error;
    bool m_committed = false;
};
