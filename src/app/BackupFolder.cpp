#include "BackupFolder.h"

#include "FolderWriters.h"
#include "SystemAccounts.h"
#include "UncheckedMount.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Who besides the account may rename or replace its files in the folder at
// path (links followed), for a message; empty where nobody may: the folder
// is the account's and its own private group's, or its sticky bit keeps
// each file to its owner. mode receives the folder's permission bits, owner
// its owner.
// error is set where the folder could not be looked at.
QString renamersOf(const QString& path, unsigned& mode, uid_t& owner, int& error)
{
    error = 0;
    const QString real = QFileInfo(path).canonicalFilePath();
    const FolderWriters::Found found = FolderWriters::of(real.isEmpty() ? path : real, ::geteuid());
    mode = found.mode;
    owner = found.owner;
    if (found.writer == FolderWriters::Writer::Unreadable) {
        error = found.error;
        return QString();
    }
    if (found.mode & S_ISVTX)
        return QString();
    switch (found.writer) {
    case FolderWriters::Writer::Everyone:
        return BackupFolder::tr("所有用户");
    case FolderWriters::Writer::Group:
        return BackupFolder::tr("用户组%1").arg(SystemAccounts::groupName(found.group));
    case FolderWriters::Writer::AclUser:
        return BackupFolder::tr("用户%1（访问控制列表）").arg(SystemAccounts::userName(uid_t(found.id)));
    case FolderWriters::Writer::AclGroup:
        return BackupFolder::tr("用户组%1（访问控制列表）").arg(SystemAccounts::groupName(gid_t(found.id)));
    default:
        return QString();
    }
}

QString octal(unsigned mode)
{
    return QStringLiteral("%1").arg(mode, 3, 8, QLatin1Char('0'));
}
} // namespace

QString BackupFolder::whyShared(const QString& folder, bool restoring, const QString& file)
{
    // Where the kernel leaves every check to a FUSE driver that other
    // accounts reach, the modes shown keep nobody from anything.
    struct stat there {};
    const UncheckedMount::Mount mount = ::stat(QFile::encodeName(folder).constData(), &there) == 0
        ? UncheckedMount::of(there.st_dev)
        : UncheckedMount::Mount();
    if (mount.unchecked && restoring)
        return tr("备份文件%1所在的目录%2在挂载点%3上（文件系统类型%4）：该挂载允许其他用户进入（allow_other），"
                  "又没有default_permissions选项，其他用户可以把另一个文件（例如一份较旧的备份）改名为该文件，"
                  "恢复的就不是您选择的备份。请把备份文件复制到只有运行本程序的用户能写入的目录后从那里恢复，"
                  "或以default_permissions选项重新挂载该磁盘（或挂载时不用allow_other）。")
            .arg(file, folder, mount.point, mount.type);
    if (mount.unchecked)
        return tr("备份目录%1在挂载点%2上（文件系统类型%3）：该挂载允许其他用户进入（allow_other），"
                  "又没有default_permissions选项，其他用户可以把其中的备份改名、换掉或删除，不论它们显示的权限如何。"
                  "请以default_permissions选项重新挂载该磁盘（或挂载时不用allow_other），或改用另一个目录。")
            .arg(folder, mount.point, mount.type);
    unsigned mode = 0;
    uid_t owner = 0;
    int error = 0;
    const QString who = renamersOf(folder, mode, owner, error);
    if (error != 0)
        return restoring ? tr("备份文件%1所在的目录%2无法查看：%3").arg(file, folder, systemError(error))
                         : tr("备份目录%1无法查看：%2").arg(folder, systemError(error));
    // A folder's owner renames any name in it, sticky bit or not.
    if (owner != ::geteuid() && owner != 0) {
        const QString account = SystemAccounts::userName(owner);
        if (restoring)
            return tr("备份文件%1所在的目录%2属于用户%3（权限%4）：目录的所有者可以把另一个文件"
                      "（例如一份较旧的备份）改名为该文件，粘滞位也挡不住他，恢复的就不是您选择的备份。"
                      "请把备份文件复制到只有运行本程序的用户能写入的目录后从那里恢复。")
                .arg(file, folder, account, octal(mode));
        return tr("备份目录%1属于用户%2（权限%3）：目录的所有者可以把其中的备份改名或换成别的文件"
                  "（例如一份较旧的备份），粘滞位也挡不住他，以后恢复的就不是这份备份。"
                  "请改用只有运行本程序的用户（或管理员）拥有的目录。")
            .arg(folder, account, octal(mode));
    }
    if (who.isEmpty())
        return QString();
    if (restoring)
        return tr("备份文件%1所在的目录%2可被%3写入且没有粘滞位（权限%4）：其他用户可以把另一个文件"
                  "（例如一份较旧的备份）改名为该文件，恢复的就不是您选择的备份。请把备份文件复制到只有运行本程序的用户"
                  "能写入的目录后从那里恢复，或让该目录的所有者给它加上粘滞位（chmod +t %2）。")
            .arg(file, folder, who, octal(mode));
    return tr("备份目录%1可被%2写入且没有粘滞位（权限%3）：其他用户可以把其中的备份改名或换成别的文件"
              "（例如一份较旧的备份），以后恢复的就不是这份备份。请改用只有运行本程序的用户能写入的目录，"
              "或让该目录的所有者给它加上粘滞位（chmod +t %1）。")
        .arg(folder, who, octal(mode));
}
