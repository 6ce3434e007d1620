#include "UncheckedMount.h"

#include <QFile>
#include <QList>

#include <sys/sysmacros.h>

namespace {

QByteArray& injected()
{
    static QByteArray text;
    return text;
}

// mountinfo writes a blank, a tab, a newline and a backslash in a path as
// three octal digits after a backslash.
QString unescaped(const QByteArray& field)
{
    QByteArray plain;
    for (int i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                plain += char(code);
                i += 3;
                continue;
            }
        }
        plain += field.at(i);
    }
    return QFile::decodeName(plain);
}

bool isFuse(const QByteArray& type)
{
    return type == "fuse" || type == "fuseblk" || type.startsWith("fuse.");
}

} // namespace

UncheckedMount::Mount UncheckedMount::of(dev_t device)
{
    return of(device, mountInfo());
}

UncheckedMount::Mount UncheckedMount::of(dev_t device, const QByteArray& mountInfo)
{
    // A line: id, parent id, major:minor, root, mount point, mount options,
    // optional fields, "-", type, source, super options.
    const QByteArray number = QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
    Mount found;
    for (const QByteArray& line : mountInfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const int dash = fields.indexOf("-");
        if (fields.size() < 6 || fields.at(2) != number || dash < 6 || dash + 3 >= fields.size())
            continue;
        const QByteArray type = fields.at(dash + 1);
        const QList<QByteArray> options = fields.at(dash + 3).split(',');
        found.point = unescaped(fields.at(4));
        found.type = QString::fromUtf8(type);
        found.source = unescaped(fields.at(dash + 2));
        // Every mount of one file system shares its super options.
        found.unchecked = isFuse(type) && options.contains("allow_other") && !options.contains("default_permissions");
        return found;
    }
    return found;
}

QByteArray UncheckedMount::mountInfo()
{
    if (!injected().isEmpty())
        return injected();
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    // A file of the kernel's: its size shows 0, so it is read to its end.
    return table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
}

void UncheckedMount::setMountInfo(const QByteArray& text)
{
    injected() = text;
}
