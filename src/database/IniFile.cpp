#include "IniFile.h"

#include "PrivateMode.h"
#include "TemporaryName.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex writing;

bool setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// QSettings' notation of a key or a section name: letters, digits, '_', '-'
// and '.' as they are, '/' as '\', other Latin-1 characters as %XX and the
// rest as %UXXXX.
QByteArray escapedKey(const QString& key)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const QChar c : key) {
        const ushort ch = c.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_'
                   || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xff) {
            out += '%';
            out += hex[ch / 16];
            out += hex[ch % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(ch >> shift) & 0xf];
        }
    }
    return out;
}

// QSettings' notation of a text: a leading '@' doubled, control characters
// escaped, quotes around it where a ';', ',' or '=' or a blank at either end
// would otherwise change how it is read. Without UTF-8 every character
// beyond ASCII is a \x escape; a hex digit right after one is escaped too,
// since the reader would take it into the number.
QByteArray escapedText(QString text, bool utf8)
{
    if (text.startsWith(QLatin1Char('@')))
        text.prepend(QLatin1Char('@'));
    QByteArray out;
    bool needsQuotes = false;
    bool escapeHexDigit = false;
    for (int i = 0; i < text.size(); ++i) {
        const ushort ch = text.at(i).unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        const bool hexDigit = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
        if (escapeHexDigit && hexDigit) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeHexDigit = false;
        switch (ch) {
        case '\0': out += "\\0"; escapeHexDigit = true; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            if (ch <= 0x1f || (ch >= 0x7f && !utf8)) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeHexDigit = true;
            } else if (ch >= 0x7f) {
                // Both halves of a pair at once, so the UTF-8 is whole.
                const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
                out += text.mid(i, length).toUtf8();
                i += length - 1;
            } else {
                out += char(ch);
            }
        }
    }
    if (needsQuotes || out.startsWith(' ') || out.endsWith(' '))
        out = '"' + out + '"';
    return out;
}

// content, whole, into a new file beside path that takes its name once it is
// on the disk and reads back as written. old: what stood under the name
// (nullptr: nothing), whose mode the new file keeps when keepMode; else it
// is made with mode, and made 0600 whatever the umask or a default ACL of
// the folder would give when mode is 0600.
bool replaceWith(const QString& path, const QByteArray& name, const QByteArray& content, const struct stat* old,
                 bool keepMode, unsigned mode, QString* error, bool* modesNotKept)
{
    if (modesNotKept)
        *modesNotKept = false;
    const bool exists = old != nullptr;
    const bool ownerOnly = !keepMode && mode == 0600;
    const QFileInfo info(path);
    const int beside = ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QByteArray local;
    const int fd = beside < 0 ? -1
                              : TemporaryName::create(beside, QFile::encodeName(info.fileName()), O_RDWR,
                                                      keepMode ? 0600 : mode, local);
    const int notMade = errno;
    if (beside >= 0)
        ::close(beside);
    if (fd < 0)
        return setError(error, QStringLiteral("%1: %2").arg(path, systemError(notMade)));
    const QByteArray temporary = QFile::encodeName(info.path() + QLatin1Char('/')) + local;
    int failure = 0;
    if (ownerOnly || keepMode) {
        const mode_t wanted = ownerOnly ? S_IRUSR | S_IWUSR : old->st_mode & 07777;
        struct stat shown {};
        const PrivateMode::Outcome outcome = PrivateMode::apply(fd, wanted, shown);
        if (outcome == PrivateMode::Outcome::NotKept) {
            // Written there, the content would be as open as the mode shows.
            if (modesNotKept)
                *modesNotKept = true;
            ::close(fd);
            ::unlink(temporary.constData());
            return setError(error, QStringLiteral("%1: a new file made %2 shows %3: its file system keeps no modes")
                                       .arg(path)
                                       .arg(wanted & 07777, 3, 8, QLatin1Char('0'))
                                       .arg(shown.st_mode & 07777, 3, 8, QLatin1Char('0')));
        }
        if (outcome == PrivateMode::Outcome::Failed)
            failure = errno;
    }
    for (qint64 done = 0; failure == 0 && done < content.size();) {
        const ssize_t written = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            failure = written < 0 ? errno : ENOSPC;
        else
            done += written;
    }
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    struct stat made {};
    if (failure == 0 && ::fstat(fd, &made) != 0)
        failure = errno;
    if (failure == 0 && made.st_size != content.size())
        failure = ENOSPC;  // the disk took less than it said
    // What the file holds now, not what was handed over, takes the name.
    if (failure == 0) {
        QByteArray back(content.size(), '\0');
        for (qint64 done = 0; failure == 0 && done < back.size();) {
            const ssize_t got = ::pread(fd, back.data() + done, size_t(back.size() - done), off_t(done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                failure = got < 0 ? errno : EIO;
            else
                done += got;
        }
        if (failure == 0 && back != content)
            failure = EIO;
    }
    // QSettings keeps a file it has read in memory for as long as its size
    // and its time to the millisecond stay the same, and the disk's clock
    // moves in ticks of several milliseconds: each new content is dated
    // after the one it replaces, so no reader takes it for one it has seen.
    const auto milliseconds = [](const timespec& t) { return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000; };
    if (failure == 0 && exists && milliseconds(made.st_mtim) <= milliseconds(old->st_mtim)) {
        const qint64 later = milliseconds(old->st_mtim) + 1;
        const timespec times[2] = {{0, UTIME_OMIT}, {time_t(later / 1000), long(later % 1000) * 1000000}};
        if (::futimens(fd, times) != 0)
            failure = errno;
    }
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && ::rename(temporary.constData(), name.constData()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temporary.constData());
        return setError(error, QStringLiteral("%1: %2").arg(path, systemError(failure)));
    }
    // The new name on the disk, too, before anyone relies on what it holds.
    const int folder = ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace

QByteArray IniFile::format(const QMap<QString, QVariant>& entries, bool utf8, QString* unknown)
{
    // Section (the key up to its last '/') to its lines, as QSettings groups them.
    QMap<QString, QByteArray> sections;
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
        const QVariant& value = entry.value();
        QByteArray text;
        if (!value.isValid()) {
            text = "@Invalid()";
        } else if (value.userType() == QMetaType::QString) {
            text = escapedText(value.toString(), utf8);
        } else if (value.userType() == QMetaType::QStringList) {
            const QStringList list = value.toStringList();
            if (list.isEmpty())
                text = "@Invalid()";
            for (int i = 0; i < list.size(); ++i)
                text += (i ? ", " : "") + escapedText(list.at(i), utf8);
        } else {
            if (unknown)
                *unknown = entry.key();
            return QByteArray();
        }
        const int slash = entry.key().lastIndexOf(QLatin1Char('/'));
        const QString section = slash < 0 ? QString() : entry.key().left(slash);
        sections[section] += escapedKey(entry.key().mid(slash + 1)) + '=' + text + '\n';
    }
    QByteArray content;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        QByteArray name = escapedKey(section.key());
        if (name.isEmpty())
            name = "General";
        else if (name.compare("general", Qt::CaseInsensitive) == 0)
            name = "%General";
        if (!content.isEmpty())
            content += '\n';
        content += '[' + name + "]\n" + section.value();
    }
    return content;
}

bool IniFile::replacePrivate(const QString& path, const QByteArray& content, QString* error, bool* modesNotKept)
{
    QMutexLocker lock(&writing);
    const QByteArray name = QFile::encodeName(path);
    struct stat old {};
    const bool exists = ::lstat(name.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        return setError(error, QStringLiteral("%1: %2").arg(path, systemError(errno)));
    return replaceWith(path, name, content, exists ? &old : nullptr, false, 0600, error, modesNotKept);
}

bool IniFile::setValues(const QString& path, const QMap<QString, QString>& values, bool utf8, QString* error,
                        unsigned newMode, bool ownerOnly, bool* modesNotKept)
{
    QMutexLocker lock(&writing);
    const QByteArray name = QFile::encodeName(path);
    struct stat old {};
    const bool exists = ::lstat(name.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        return setError(error, QStringLiteral("%1: %2").arg(path, systemError(errno)));
    // The mode carries over only from a regular file of ours with no other
    // name: a link's target, a file of another account or one shared with
    // another name may have been given a mode for others.
    const bool keepMode =
        !ownerOnly && exists && S_ISREG(old.st_mode) && old.st_uid == ::geteuid() && old.st_nlink == 1;

    QMap<QString, QVariant> entries;
    if (exists) {
        // Every entry is carried over; a file that does not read is not
        // replaced by one that would lose what it holds.
        QSettings settings(path, QSettings::IniFormat);
        if (utf8)
            settings.setIniCodec("UTF-8");
        const QStringList keys = settings.allKeys();
        for (const QString& key : keys)
            entries.insert(key, settings.value(key));
        if (settings.status() != QSettings::NoError)
            return setError(error, QStringLiteral("%1 is not an INI file that can be read").arg(path));
    }
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        entries.insert(value.key(), value.value());
    QString unknown;
    const QByteArray content = format(entries, utf8, &unknown);
    if (!unknown.isEmpty())
        return setError(error, QStringLiteral("%1 holds %2, which is no text").arg(path, unknown));

    return replaceWith(path, name, content, exists ? &old : nullptr, keepMode, ownerOnly ? 0600 : newMode, error,
                       modesNotKept);
}
