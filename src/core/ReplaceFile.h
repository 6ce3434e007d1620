#pragma once

#include <QCoreApplication>
#include <QString>

#include <sys/types.h>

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
// The new file lives in a folder of its own (mode 0700) made beside the
// target, so nobody else can put a link or another file under its name while
// a long export runs; it is created with O_EXCL | O_NOFOLLOW, and before the
// rename its name must still be the file that was written. A power cut leaves
// the old target or the whole new one. The result gets the mode of the file
// it replaces, or the umask's for a new one.
//
// Writers that stream through a QIODevice use device(); writers that open a
// file by name themselves (libxlsxwriter) write to writePath().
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
    // The temporary file's name in its private folder.
    QString tempPath() const { return m_tempPath; }
    // The name a writer opening the file itself uses: the open descriptor
    // under /proc, so even a name changed behind our back cannot send the
    // bytes elsewhere; the temporary name where /proc is missing.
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

private:
    // False, with m_error set, unless the temporary name is still the
    // regular file created by open().
    bool stillOurs();
    void closeDescriptor();

    QString m_target;
    QString m_folder;   // private folder holding the temporary file
    QString m_tempPath;
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::unique_ptr<QFile> m_file;
    QString m_error;
    bool m_committed = false;
};
