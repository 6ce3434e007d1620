#include "StrayJournal.h"

#include "HeldDescriptor.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// What a rollback journal begins with once it holds pages a write changed.
// One without it (empty, or its header zeroed as a persistent journal is left
// after each commit) is never played back.
constexpr unsigned char kJournalMagic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
} // namespace

QString StrayJournal::beside(int folder, const QByteArray& base, const QString& target)
{
    const QString place = QFileInfo(target).absolutePath() + QLatin1Char('/');
    const QByteArray journal = base + "-journal";
    const QByteArray wal = base + "-wal";
    struct stat st {};
    bool hot = false;
    if (::fstatat(folder, journal.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // Whatever is not a plain file of ours there is no journal of a
        // write of ours, and SQLite would follow it all the same.
        const bool plain = S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
        hot = !plain;
        if (plain && st.st_size >= off_t(sizeof kJournalMagic)) {
            const HeldDescriptor in{::openat(folder, journal.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
            unsigned char header[sizeof kJournalMagic] = {};
            hot = in.fd < 0 || ::pread(in.fd, header, sizeof header, 0) != ssize_t(sizeof header)
                || std::memcmp(header, kJournalMagic, sizeof header) == 0;
        }
    }
    if (hot)
        return tr("数据库文件%1旁有一次没有完成的写入留下的日志%2：SQLite下次打开这个名称下的文件时会用它回滚那次写入，"
                  "它会写坏放在这个名称下的恢复的数据库，而恢复前的数据库离开它也不再完整。"
                  "恢复未进行：数据库保持原样，没有文件被改名。请关闭所有打开该数据库的程序（例如sqlcipher），"
                  "重新启动本程序（打开数据库时SQLite会用该日志把它回滚到那次写入之前），然后再恢复。")
            .arg(target, place + QFile::decodeName(journal));
    if (::fstatat(folder, wal.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return tr("数据库文件%1旁有预写日志%2：其中可能有已提交、还没有写入数据库文件的数据，SQLite下次打开这个名称下的文件时会把它读入，"
                  "它会写坏放在这个名称下的恢复的数据库，而恢复前的数据库离开它会缺少那些数据。"
                  "恢复未进行：数据库保持原样，没有文件被改名。请关闭所有打开该数据库的程序，用sqlcipher以本程序的密钥打开该数据库，"
                  "执行PRAGMA journal_mode=DELETE;（日志中的数据写入数据库，该文件随之删除），然后再恢复。")
            .arg(target, place + QFile::decodeName(wal));
    return QString();
}
