#pragma once

#include <QString>
#include <QStringList>

// A FAT or exFAT stick as a lab's PC mounts it, for as long as this lives:
// an image of `size` bytes made in the test's folder and mounted on a new folder
// through a FUSE driver (fusefat for FAT; exfat-fuse for exFAT, which
// takes a block device, so the image goes through a loop device), with the
// options given (umask=022, allow_other, ...). The kernel of a test machine
// may have neither file system of its own, and FUSE needs /dev/fuse, the
// driver and the superuser: unavailable() then says which was missing,
// and the test skips.
class FuseStick
{
public:
    enum class Kind { Fat, ExFat };
    FuseStick(Kind kind, const QString& folder, const QString& options, qint64 size = 32 << 20);
    ~FuseStick();
    FuseStick(const FuseStick&) = delete;
    FuseStick& operator=(const FuseStick&) = delete;

    QString unavailable() const { return m_unavailable; }
    QString path() const { return m_point; }

private:
    bool run(const QString& program, const QStringList& arguments, QString* output = nullptr);

    QString m_point;
    QString m_image;
    QString m_loop;
    QString m_unavailable;
    bool m_mounted = false;
};
