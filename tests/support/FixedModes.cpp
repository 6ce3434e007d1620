/*
 * Stands in for the C library's stat, chmod and renameat2 families by defining them with C linkage
 * in the test program; each one finds the library's own through dlsym with RTLD_NEXT and passes
 * calls on. The shared state lives in atomics: the FixedModes constructor mounts a SmallDisk and
 * records its device, the mode to show, the chmod refusal and a zeroed call count, then sets the
 * active flag, which the destructor clears. While it is active, stat results for that device are
 * rewritten, chmods there are counted and refused or ignored, and RENAME_EXCHANGE from it fails.
 * Because the state is global, only one instance can be in effect at a time.
 */
#include "FixedModes.h"

#include <atomic>
#include <cerrno>
#include <cstdio>  // renameat2

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Atomics, because a call from any thread of the program can pass through these functions.
std::atomic<bool> g_active{false};
std::atomic<dev_t> g_device{0};
std::atomic<unsigned> g_shown{0};
std::atomic<int> g_refusal{0};
std::atomic<int> g_calls{0};

// The C library's own function of that name, the one this file stands in front of.
template <typename Function>
Function next(const char* name)
{
    // RTLD_NEXT looks past this object in the search order, so the C library's definition is found
    // and not these, which would recurse.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

using StatPath = int (*)(const char*, struct stat*);
using StatFd = int (*)(int, struct stat*);
using StatAt = int (*)(int, const char*, struct stat*, int);

int realStat(const char* path, struct stat* info)
{
    // A function-local static, so the lookup is done once, and its first use is thread-safe.
    static const auto real = next<StatPath>("stat");
    return real(path, info);
}

int realLstat(const char* path, struct stat* info)
{
    static const auto real = next<StatPath>("lstat");
    return real(path, info);
}

int realFstat(int fd, struct stat* info)
{
    static const auto real = next<StatFd>("fstat");
    return real(fd, info);
}

int realFstatat(int folder, const char* path, struct stat* info, int flags)
{
    static const auto real = next<StatAt>("fstatat");
    return real(folder, path, info, flags);
}

bool onDisk(const struct stat& info)
{
    // Everything on the tmpfs shares one st_dev, so a single comparison covers every file and
    // folder on it.
    return g_active.load() && info.st_dev == g_device.load();
}

// What the disk shows of a file or a folder of its own.
int shown(int result, struct stat* info)
{
    if (result == 0 && info && onDisk(*info) && (S_ISREG(info->st_mode) || S_ISDIR(info->st_mode))) {
        mode_t mode = g_shown.load();
        if (S_ISDIR(info->st_mode))
            mode |= (mode & 0444) >> 2;
        // The type bits are kept, so S_ISDIR and S_ISREG still answer truly.
        info->st_mode = (info->st_mode & S_IFMT) | mode;
    }
    return result;
}

// A chmod of a file of the disk: refused, or taken and forgotten.
int chmodOnDisk()
{
    ++g_calls;
    // A refusal of 0 means accept the call and change nothing.
    if (const int refusal = g_refusal.load()) {
        errno = refusal;
        return -1;
    }
    return 0;
}

} // namespace

extern "C" {

int stat(const char* path, struct stat* info)
{
    return shown(realStat(path, info), info);
}

int lstat(const char* path, struct stat* info)
{
    return shown(realLstat(path, info), info);
}

int fstat(int fd, struct stat* info)
{
    return shown(realFstat(fd, info), info);
}

int fstatat(int folder, const char* path, struct stat* info, int flags)
{
    return shown(realFstatat(folder, path, info, flags), info);
}

// The same calls as the libraries built for large files name them.
int stat64(const char* path, struct stat64* info)
{
    // These casts lean on the static_assert below: both structures have the same size.
    return stat(path, reinterpret_cast<struct stat*>(info));
}

int lstat64(const char* path, struct stat64* info)
{
    return lstat(path, reinterpret_cast<struct stat*>(info));
}

int fstat64(int fd, struct stat64* info)
{
    return fstat(fd, reinterpret_cast<struct stat*>(info));
}

int fstatat64(int folder, const char* path, struct stat64* info, int flags)
{
    return fstatat(folder, path, reinterpret_cast<struct stat*>(info), flags);
}

int chmod(const char* path, mode_t mode)
{
    struct stat info {};
    // The real stat is used here, so the check sees the true device and does not count through the
    // rewritten modes.
    if (realStat(path, &info) == 0 && onDisk(info))
        return chmodOnDisk();
    static const auto real = next<int (*)(const char*, mode_t)>("chmod");
    return real(path, mode);
}

int fchmod(int fd, mode_t mode)
{
    struct stat info {};
    if (realFstat(fd, &info) == 0 && onDisk(info))
        return chmodOnDisk();
    static const auto real = next<int (*)(int, mode_t)>("fchmod");
    return real(fd, mode);
}

int fchmodat(int folder, const char* path, mode_t mode, int flags)
{
    struct stat info {};
    // Only AT_SYMLINK_NOFOLLOW is passed on to fstatat; the other chmod flags mean nothing there.
    if (realFstatat(folder, path, &info, flags & AT_SYMLINK_NOFOLLOW) == 0 && onDisk(info))
        return chmodOnDisk();
    static const auto real = next<int (*)(int, const char*, mode_t, int)>("fchmodat");
    return real(folder, path, mode, flags);
}

// Neither FAT's nor exFAT's driver exchanges two names in one step.
int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags)
{
    struct stat info {};
    // Only exchanges are refused, and only when the source is on the disk; plain renames go
    // through.
    if ((flags & RENAME_EXCHANGE) && realFstatat(fromFolder, from, &info, AT_SYMLINK_NOFOLLOW) == 0 && onDisk(info)) {
        errno = EINVAL;
        return -1;
    }
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return real(fromFolder, from, toFolder, to, flags);
}

} // extern "C"

static_assert(sizeof(struct stat) == sizeof(struct stat64), "a 64-bit system's stat is its stat64");

FixedModes::FixedModes(const QString& folder, unsigned shownMode, int refusal)
    : m_disk(folder, QStringLiteral("size=64m,mode=0755"))
{
    struct stat info {};
    // If the mount or the stat fails, nothing global changes and mounted() stays false.
    if (!m_disk.mounted() || realStat(QFile::encodeName(m_disk.path()).constData(), &info) != 0)
        return;
    g_device = info.st_dev;
    // Masking with 07777 keeps the permission and special bits and drops any type bits the caller
    // passed.
    g_shown = shownMode & 07777;
    g_refusal = refusal;
    g_calls = 0;
    // The flag is set last, so onDisk never sees the disk as active before its device and mode are
    // stored.
    g_active = true;
    m_active = true;
}

FixedModes::~FixedModes()
{
    // Only an instance that activated the globals turns them off.
    if (m_active)
        g_active = false;
}

int FixedModes::chmodCalls() const
{
    return g_calls.load();
}
