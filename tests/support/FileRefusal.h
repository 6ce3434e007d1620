#pragma once

#include <QString>
#include <QStringList>

#include <sys/resource.h>

// One way the file system refuses a report written to `name` in `dir`: a
// folder that does not exist, a read-only file of another user, a full disk
// (a file-size limit stands in for it, so the write fails as it would there,
// with the system's reason), a small disk holding an earlier report that
// fills up in the middle of a write (a 16 KB tmpfs: the system takes part of
// a block and then refuses the rest) or the rename refused (someone in the
// folder puts a folder of his under the report's name just before it).
// Undone when it goes. Not one of kinds(), since only a writer that keeps
// data in the system's temporary folder meets it: a full temporary folder
// (a 8 MB tmpfs made TMPDIR) while the report's own disk has room.
//
// A write past the file-size limit raises SIGXFSZ, which ends the process
// unless it is ignored. The fixture leaves that to the program's own code
// (FileSizeSignal, which main calls first): a test of the full disk calls it
// as main does, and the fixture refuses to fill the disk while it is not so.
class FileRefusal
{
public:
    static QStringList kinds();
    static QString fullDisk();
    static QString smallDisk();
    static QString fullTemporaryFolder();

    FileRefusal(const QString& kind, const QString& dir, const QString& name);
    ~FileRefusal();
    FileRefusal(const FileRefusal&) = delete;
    FileRefusal& operator=(const FileRefusal&) = delete;

    // False when the refusal could not be set up (the test then fails).
    bool ready() const { return m_ready; }
    // Why this refusal cannot be made here (mounting the small disk takes
    // the superuser); the test then skips. Empty when it can.
    QString unavailable() const { return m_unavailable; }
    QString path() const { return m_path; }
    // The pattern of the reason the message and the log line give. A
    // workbook library may fail before the program's own words.
    QString reason(bool ownWordsOptional = false) const;
    // The full disk begins here, with `room` bytes left for each file: only
    // the export should meet it. For the full temporary folder, `room` is
    // what is left free in it (whole pages), beside what it holds already.
    bool fillDisk(qint64 room = 4);
    void freeDisk();
    // What stands in the folder besides what the refusal itself put there,
    // and for the full temporary folder what stands in that folder too.
    QStringList entries() const;
    // A file that stood there before keeps its content.
    bool earlierKept() const;

private:
    QString m_kind;
    QString m_dir;
    QString m_folder;
    QString m_name;
    QString m_path;
    QString m_unavailable;
    bool m_ready = true;
    bool m_mounted = false;
    QByteArray m_tmpdir;  // TMPDIR as it was
    bool m_hadTmpdir = false;
    rlimit m_unlimited{};
};
