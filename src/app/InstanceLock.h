#pragma once

#include <sys/stat.h>
#include <sys/types.h>

// The lock that keeps a second copy of the program out of a working
// directory: the file HMQR5800.lock, made only readable and writable by the
// program's account (0600; or 0700 where a FAT disk refuses chmod and shows
// every file so), and held with flock() for as long as the copy runs. Whoever may open the file can hold a flock() on it, and so either
// keep every start out or make it look like a folder that takes no files:
// a lock file other accounts could open (a wider mode, left by an earlier
// version or made by hand) is replaced by a new one, never narrowed, since
// a descriptor opened before keeps its power to flock().
//
// The copy that holds the flock() of the file the name stands for holds the
// directory: a start that takes one checks afterwards that the name still
// stands for it, and a file is removed or replaced only while no copy can
// hold it, so that two starts racing never both run.
class InstanceLock
{
public:
    static constexpr const char* FileName = "HMQR5800.lock";
    static constexpr unsigned PrivateMode = 0600;

    enum class Outcome
    {
        Held,          // this copy holds the directory now
        Running,       // a copy of the program runs here
        Unreadable,    // a lock of the account's own that it cannot open: nothing can tell (error)
        ForeignOwner,  // a lock file of another account (owner)
        NotPrivate,    // the account's own, others may open it, and it cannot be replaced here (mode, error)
        Occupied,      // something other than a file stands under the name
        NotMade,       // no lock file could be made or written (error)
    };
    struct Claim
    {
        Outcome outcome = Outcome::NotMade;
        int error = 0;       // the system's reason, where there is one
        unsigned owner = 0;  // ForeignOwner: the file's account
        unsigned mode = 0;   // NotPrivate: the file's permission bits
    };

    InstanceLock() = default;
    // Lets the directory go (see release()).
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the directory for this copy, in the process's working directory.
    Claim claim();
    bool held() const { return m_fd >= 0; }
    // Removes the lock file, while still holding it, and lets it go. Also
    // run when the process ends through exit() (a refused or left start, a
    // program ended by the exit hook), which runs no destructor of a
    // running window: no file of a copy that ended stays behind.
    void release();

private:
    bool examine(Claim& claim);
    bool replace(const struct stat& there, Claim& claim);
    static bool ownerAlive(int fd);
    bool hold(int fd);
    static void releaseAtExit();

    int m_fd = -1;
    pid_t m_pid = 0;
};
