#pragma once

#include <QCoreApplication>
#include <QString>

#include <memory>

class QFile;
class QIODevice;

// How the program writes a file the user named (reports, workbooks, the
// audit document): the content goes to a new file beside the target, and
// only a complete file takes the target's place, by renaming it over the
// target's own name. A symbolic link standing under that name is therefore
// replaced as a link; what it points to is never opened or changed (a link
// named like the report and pointing at the database must not turn the
// database into a report). An existing target that is a read-only file or a
// folder is refused before anything is written.
//
// Writers that stream through a QIODevice use device(); writers that open a
// file by name themselves (libxlsxwriter) write to tempPath().
class ReplaceFile
{
    Q_DECLARE_TR_FUNCTIONS(ReplaceFile)

public:
    explicit ReplaceFile(const QString& target);
    // Removes the temporary file unless commit() succeeded.
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    // Checks the target and creates the temporary file, open for writing
    // through device() when `streamed`, else closed for a writer that opens
    // tempPath() itself.
    bool open(bool streamed = true);
    QIODevice* device() const;
    QString tempPath() const { return m_tempPath; }
    // Closes the temporary file and renames it over the target. False (and
    // the temporary file removed) when a write failed or the rename did.
    bool commit();
    // Removes the temporary file; the target stays as it was.
    void cancel();
    QString errorString() const { return m_error; }

    // Whether `path` may be replaced: absent, a symbolic link (replaced as
    // one) or a writable file. `why` receives the reason otherwise.
    static bool mayReplace(const QString& path, QString& why);

private:
    QString m_target;
    QString m_tempPath;
    std::unique_ptr<QFile> m_file;
    QString m_error;
    bool m_committed = false;
};
