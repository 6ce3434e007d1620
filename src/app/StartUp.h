#pragma once

#include "DatabaseFile.h"
#include "DatabaseKey.h"

#include <QCoreApplication>
#include <QString>

#include <memory>

class InstanceLock;
class QWidget;
struct SystemContext;

// The start of the program up to the login, apart from any window: one
// program per working directory, the database key, the database (opened,
// or created on a first start), the default account "Admin" (made on a first
// start, recovered by whoever holds the key) and the settings read into the
// context. A step that fails says why in a message box and ends the program
// through the exit hook; it then returns false, and the caller returns at
// once, because a replaced exit hook comes back.
class StartUp
{
    Q_DECLARE_TR_FUNCTIONS(StartUp)

public:
    static constexpr const char* AdminPasswordVariable = "HMQR5800_ADMIN_PASSWORD";

    // Takes HMQR5800_ADMIN_PASSWORD out of the environment at once, so that
    // no program started from this one sees it, nor /proc/<pid>/environ.
    // Message boxes are shown on parent.
    explicit StartUp(QWidget* parent = nullptr);
    ~StartUp();
    StartUp(const StartUp&) = delete;
    StartUp& operator=(const StartUp&) = delete;

    // Holds the working directory for as long as this object lives, or the
    // process through exit(); refused while another copy holds it, when its
    // lock cannot be read, when the lock file is another account's or one
    // others may open that cannot be replaced, and when no lock file can be
    // made there (the message then names the folder and the system's
    // reason, a file-size limit as such). Refused first when accounts other
    // than the program's can change names in the folder, or in the folder a
    // linked database or key file lives in (o+w sticky bit or not, g+w for
    // a group other than the account's own private group, an ACL entry for
    // another account or group), when such a folder is another account's
    // (its owner renames any name in it), and when a folder on the way to
    // them lets others rename what it holds. Refused next when its file
    // system shows a new file made for the account alone open to others
    // (fixed modes), or when it, or the folder a linked database or key
    // lies in, is a FUSE mount that other accounts may enter and whose
    // modes the kernel does not check (allow_other without
    // default_permissions), or on a disk that does not read back what was
    // written through the same descriptor (SQLite's database would come
    // out damaged there; asked of the folder a linked database lies in
    // too, and before the modes), before anything is made or copied there.
    // Once held, the private copies of the database a killed start left
    // there are removed.
    bool claimWorkingDirectory();
    // Opens the working database with its key, or creates a new one under a
    // name of its own when there is none yet. When its key came from the key
    // file, an existing one of another account is refused and one that
    // others may use is narrowed to the program's account (through a link
    // to its target). An existing one that cannot be written, or that
    // another program holds open, is refused as one that does not open.
    // Only the driver's "not a database" is taken for a wrong key: a file
    // another program holds past the wait is named as busy.
    bool openDatabase();
    bool databaseCreated() const { return m_databaseCreated; }
    // A new database gets the default account (password from the
    // environment or the first-run dialog) and only then the working name;
    // an existing one gets "Admin" recovered when the environment held a
    // password. The password is wiped afterwards.
    bool settleAdministrator();

    // Reads the 29 settings rows into the context, in their order; the first
    // read that fails ends it.
    static void loadSettings(SystemContext& context);
    // Removes the daily log files older than 31 days.
    static void cleanLogFiles();

private:
    bool folderKeptToAccount();
    bool modesKept();
    bool modesEnforced();
    bool readsBack();
    static bool modesKeptAt(const QString& folder, QString& reason);
    bool openOrCreate(QString& reason);
    bool writable(QString& reason, DatabaseFile::WriteRefusal* found = nullptr);
    static QString busy();
    bool keptToAccount(QString& reason, QString& notNarrowed) const;
    static bool nameChanged(const QString& path, QString& reason);
    static QString foreign(const QString& path, unsigned owner);
    bool createAdministrator();
    bool namePlaced(QString& why) const;
    void recoverAdministrator();

    QWidget* m_parent;
    std::unique_ptr<InstanceLock> m_instanceLock;
    QString m_adminPassword;
    bool m_databaseCreated = false;
    QString m_newDatabase;  // where a first start makes the database before it takes the working name
    QString m_newPlace;     // the name it then takes: the working name's, or the end of the link standing there
    DatabaseKey::Source m_keySource = DatabaseKey::Source::File;
};
