/*
 * Makes and mounts a FAT or exFAT image through a FUSE driver for as long as the object lives. The
 * constructor checks its needs in order (the superuser, /dev/fuse, each tool), then makes the
 * image, formats it, attaches a loop device for exFAT and mounts. The first failure records its
 * reason in m_unavailable and returns with m_mounted still false. The destructor undoes what was
 * done in reverse, and run is the single helper through which every tool is started and awaited.
 */
#include "FuseStick.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

// Both paths are made absolute against the current folder at construction, so the destructor
// removes the same ones even if the folder changes later.
FuseStick::FuseStick(Kind kind, const QString& folder, const QString& options, qint64 size)
    : m_point(QDir::current().absoluteFilePath(folder))
    , m_image(QDir::current().absoluteFilePath(folder + QStringLiteral(".img")))
{
    const bool fat = kind == Kind::Fat;
    const QString driver = fat ? QStringLiteral("fusefat") : QStringLiteral("mount.exfat-fuse");
    const QString format = fat ? QStringLiteral("mkfs.vfat") : QStringLiteral("mkfs.exfat");
    if (::geteuid() != 0) {
        m_unavailable = QStringLiteral("mounting a stick takes the superuser");
        return;
    }
    if (!QFile::exists(QStringLiteral("/dev/fuse"))) {
        m_unavailable = QStringLiteral("this machine has no /dev/fuse");
        return;
    }
    const QStringList tools = fat ? QStringList{driver, format} : QStringList{driver, format, QStringLiteral("losetup")};
    for (const QString& tool : tools) {
        // Each tool is looked for on PATH and then in /sbin and /usr/sbin, where formatting and
        // loop tools are often kept.
        if (QStandardPaths::findExecutable(tool).isEmpty()
            && QStandardPaths::findExecutable(tool, {QStringLiteral("/sbin"), QStringLiteral("/usr/sbin")}).isEmpty()) {
            m_unavailable = QStringLiteral("%1 is not installed (Debian packages fusefat, exfat-fuse, dosfstools, exfatprogs)")
                                .arg(tool);
            return;
        }
    }
    QFile image(m_image);
    // resize grows the empty file to the full size, 32 << 20 = 33554432 bytes by default.
    if (!image.open(QIODevice::WriteOnly) || !image.resize(size)) {
        m_unavailable = QStringLiteral("no room for the stick's image");
        return;
    }
    image.close();
    QDir().mkpath(m_point);
    QString device = m_image;
    if (!run(format, {m_image})) {
        m_unavailable = QStringLiteral("%1 did not format the image").arg(format);
        return;
    }
    if (!fat) {
        // With -f --show, losetup picks a free device and prints its name, which run stores in
        // m_loop for the mount and for the detach later.
        if (!run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), m_image}, &m_loop)) {
            m_unavailable = QStringLiteral("no loop device for the image");
            return;
        }
        device = m_loop;
    }
    // fusefat writes only with rw+.
    const QString mounting = fat ? QStringLiteral("rw+,") + options : options;
    if (!run(driver, {QStringLiteral("-o"), mounting, device, m_point})) {
        m_unavailable = QStringLiteral("%1 could not mount the image").arg(driver);
        return;
    }
    m_mounted = true;
}

FuseStick::~FuseStick()
{
    // Lazily where something still holds it: the next stick mounts on a
    // free folder all the same.
    if (m_mounted && !run(QStringLiteral("umount"), {m_point}))
        run(QStringLiteral("umount"), {QStringLiteral("-l"), m_point});
    // The loop device is detached only after the unmount, since the mount was holding it.
    if (!m_loop.isEmpty())
        run(QStringLiteral("losetup"), {QStringLiteral("-d"), m_loop});
    QDir().rmdir(m_point);
    QFile::remove(m_image);
}

bool FuseStick::run(const QString& program, const QStringList& arguments, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    // A FUSE driver goes to the background once the mount stands.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    // A crash or a non-zero exit code counts as failure, whatever the tool printed.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
