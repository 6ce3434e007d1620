/*
 * Looks for a SQLite rollback journal, WAL or shared-index file beside a database that is not a
 * regular file of the effective user, and words the refusal shown for one. beside() checks the
 * three names in turn and returns the first misfit with its path, owner and kind. refusal() turns
 * that into the message, naming the owner through SystemAccounts.
 */
#include "ForeignJournal.h"

#include "SystemAccounts.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

std::optional<ForeignJournal::Found> ForeignJournal::beside(const QString& databasePath)
{
    // SQLite names them after the file a link leads to, in that file's folder.
    const QFileInfo database(databasePath);
    const QString real = database.canonicalFilePath();
    // canonicalFilePath() is empty when the file is not there yet, so the absolute path stands in
    // for it.
    const QString base = real.isEmpty() ? database.absoluteFilePath() : real;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString path = base + QLatin1String(suffix);
        struct stat info {};
        // lstat, so a link is reported as a link rather than followed; a name that cannot be
        // looked at is passed over.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
            continue;
        Found found;
        found.path = path;
        found.owner = info.st_uid;
        if (S_ISLNK(info.st_mode))
            found.kind = tr("符号链接");
        else if (S_ISDIR(info.st_mode))
            found.kind = tr("目录");
        else if (S_ISFIFO(info.st_mode))
            found.kind = tr("命名管道");
        else if (S_ISSOCK(info.st_mode))
            found.kind = tr("套接字");
        else if (S_ISREG(info.st_mode))
            found.kind = tr("普通文件");
        else
            found.kind = tr("设备文件");
        return found;
    }
    return std::nullopt;
}

QString ForeignJournal::refusal(const Found& found)
{
    return tr("%1不是运行本程序的用户的普通文件（它是%2，属于用户%3），可能是其他用户放在数据库旁的：SQLite会把它当作"
              "数据库未完成的写入，用它回滚或改写数据库。本程序没有打开数据库，也没有打开或删除该文件。请查看该文件，"
              "确认没有程序正在写入该数据库后把它移出该目录，并确保只有运行本程序的用户能写入该目录，然后重新启动。")
        .arg(found.path, found.kind, SystemAccounts::userName(found.owner));
}
