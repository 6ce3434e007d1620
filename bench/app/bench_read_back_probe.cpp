// Prints what the start's read-back check costs: the probe the start runs in
// the working folder (and in the folder a linked database lies in), timed
// BENCH_PROBES times (50 unless set) on each disk this machine offers: the
// temporary folder's own disk, a tmpfs, and, as the superuser with /dev/fuse
// and the drivers, FAT sticks through fusefat and exFAT sticks through
// exfat-fuse at umask=022 and 077 (32 MiB images, as the tests make them).
// Each line gives what the probe found and the fastest, median and slowest
// time in milliseconds.
//
// Usage: bench_read_back_probe [FOLDER...]   (further folders to probe, as they are)

#include "FuseStick.h"
#include "ReadBackProbe.h"
#include "SmallDisk.h"
#include "UncheckedMount.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void probe(const QString& name, const QString& folder, int times)
{
    struct stat info {};
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        std::printf("  %-28s cannot be opened\n", qPrintable(name));
        return;
    }
    std::vector<double> ms;
    ReadBackProbe::Found found;
    int notKept = 0;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer timer;
        timer.start();
        found = ReadBackProbe::probe(fd);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        notKept += found.outcome == ReadBackProbe::Outcome::NotKept;
    }
    ::close(fd);
    std::sort(ms.begin(), ms.end());
    const char* outcome = found.outcome == ReadBackProbe::Outcome::Kept ? "reads back"
        : found.outcome == ReadBackProbe::Outcome::NotKept            ? "does not read back"
                                                                       : "probe failed";
    std::printf("  %-28s %-14s %-20s %3d/%d not kept  min %7.3f  median %7.3f  max %7.3f ms  %s\n", qPrintable(name),
                qPrintable(UncheckedMount::of(info.st_dev).type), outcome, notKept, times, ms.front(),
                ms[ms.size() / 2], ms.back(), qPrintable(found.detail()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int times = qEnvironmentVariableIsSet("BENCH_PROBES") ? qEnvironmentVariableIntValue("BENCH_PROBES") : 50;
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return 1;
    std::printf("the start's read-back probe, %d times on each disk:\n", times);
    QDir().mkdir(QStringLiteral("plain"));
    probe(QStringLiteral("temporary folder"), dir.filePath(QStringLiteral("plain")), times);
    {
        const SmallDisk tmpfs(QStringLiteral("tmpfs"), QStringLiteral("size=16m,mode=0700"));
        if (tmpfs.mounted())
            probe(QStringLiteral("tmpfs"), tmpfs.path(), times);
    }
    const struct
    {
        const char* name;
        FuseStick::Kind kind;
        const char* options;
    } sticks[] = {{"fusefat, umask=022", FuseStick::Kind::Fat, "umask=022"},
                  {"fusefat, umask=077", FuseStick::Kind::Fat, "umask=077"},
                  {"exfat-fuse, umask=022", FuseStick::Kind::ExFat, "umask=022"},
                  {"exfat-fuse, umask=077", FuseStick::Kind::ExFat, "umask=077"}};
    for (const auto& stick : sticks) {
        const FuseStick mounted(stick.kind, QStringLiteral("stick"), QLatin1String(stick.options));
        if (!mounted.unavailable().isEmpty()) {
            std::printf("  %-28s not mounted: %s\n", stick.name, qPrintable(mounted.unavailable()));
            continue;
        }
        probe(QLatin1String(stick.name), mounted.path(), times);
    }
    for (int i = 1; i < argc; ++i)
        probe(QString::fromLocal8Bit(argv[i]), QString::fromLocal8Bit(argv[i]), times);
    return 0;
}
