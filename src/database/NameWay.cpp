/*
 * Resolves a path name part by part as the system does, looking at each step with lstat so that
 * links are seen rather than followed silently. follow keeps a queue of parts still to resolve and
 * a current folder, and records every folder it looks names up in and every link it meets into a
 * NameWay::Way. A link's target is put in front of the queue, and a target that starts with '/'
 * resets the folder to the root. parentOf and joined only do string arithmetic on absolute
 * folders, and broken records why the way stopped.
 */
#include "NameWay.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder path is in, or path itself for the root.
QString parentOf(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // "/a/b" gives "/a", while "/a" and "/" both give "/". The folder holds no links, so this
    // string parent is the same folder the system reaches through "..".
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString joined(const QString& folder, const QString& part)
{
    // Keeps the root from giving "//part".
    return folder == QLatin1String("/") ? folder + part : folder + QLatin1Char('/') + part;
}

bool broken(NameWay::Way& way, int error, const QString& at)
{
    way.error = error;
    way.brokenAt = at;
    return false;
}

} // namespace

bool NameWay::follow(const QString& name, const QString& here, Way& way)
{
    // Resets the way so that a failed or repeated call leaves no entries from an earlier name.
    way = Way();
    QStringList pending = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString folder = name.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : here;
    int links = 0;
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            folder = parentOf(folder);
            continue;
        }
        // Each folder is listed once, in the order it was first reached.
        if (!way.folders.contains(folder))
            way.folders << folder;
        const QString next = joined(folder, part);
        const QByteArray local = QFile::encodeName(next);
        struct stat info {};
        if (::lstat(local.constData(), &info) != 0) {
            // Nothing there yet: a file of that name is made in this folder.
            // A folder missing on the way leads nowhere.
            const int why = errno;
            // Only "." parts may follow for a missing name to count as the last one. "new/."
            // counts, but "new/x" means a folder is missing.
            const bool last = std::all_of(pending.cbegin(), pending.cend(),
                                          [](const QString& p) { return p == QLatin1String("."); });
            if (why != ENOENT || !last)
                return broken(way, why, next);
            // Moves the end's folder to the back, where Way documents it.
            way.folders.removeAll(folder);
            way.folders << folder;
            way.end = next;
            way.exists = false;
            return true;
        }
        if (S_ISLNK(info.st_mode)) {
            QByteArray target(PATH_MAX, '\0');
            const ssize_t length = ::readlink(local.constData(), target.data(), size_t(target.size()));
            // A length that fills the whole buffer may have been cut short, and an empty target
            // names nothing.
            if (length <= 0 || length >= target.size())
                return broken(way, length < 0 ? errno : ENAMETOOLONG, next);
            if (++links > 40)
                return broken(way, ELOOP, next);
            way.links.append({next, info.st_uid});
            target.truncate(int(length));
            const QString text = QFile::decodeName(target);
            // A relative target resolves from the link's own folder. For link "a" -> "../b" with
            // "c" still pending, the queue becomes "..", "b", "c".
            pending = text.split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
            if (text.startsWith(QLatin1Char('/')))
                folder = QStringLiteral("/");
            continue;
        }
        if (pending.isEmpty()) {
            // The file's own folder comes last, also where it was passed before.
            way.folders.removeAll(folder);
            way.folders << folder;
            way.end = next;
            way.exists = true;
            return true;
        }
        // Any part that is not the last must be a folder to go on through.
        if (!S_ISDIR(info.st_mode))
            return broken(way, ENOTDIR, next);
        folder = next;
    }
    // Reached when the queue runs out on "." or "..", or the name has no parts at all ("/" or ""):
    // no file name is left.
    return broken(way, ENOENT, folder);
}
