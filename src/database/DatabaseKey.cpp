#include "DatabaseKey.h"

#include <QFile>
#include <QSettings>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

static void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString DatabaseKey::value(QString* error)
{
    const QByteArray fromEnvironment = qgetenv(EnvironmentVariable);
    if (!fromEnvironment.isEmpty())
        return QString::fromUtf8(fromEnvironment);

    // The file is made owner-only before the key is written into it; the
    // settings writer keeps the mode of an existing file.
    const QString path = QLatin1String(FileName);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        ::close(fd);
    } else if (errno != EEXIST) {
        setError(error, QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return QString();
    }

    QSettings settings(path, QSettings::IniFormat);
    const QString stored = settings.value(QLatin1String(SettingsKey)).toString();
    if (!stored.isEmpty())
        return stored;

    if (sodium_init() < 0) {
        setError(error, QStringLiteral("libsodium could not be initialised"));
        return QString();
    }
    unsigned char bytes[32];
    char hex[sizeof bytes * 2 + 1];
    randombytes_buf(bytes, sizeof bytes);
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    const QString key = QString::fromLatin1(hex);
    sodium_memzero(bytes, sizeof bytes);
    sodium_memzero(hex, sizeof hex);

    settings.setValue(QLatin1String(SettingsKey), key);
    settings.sync();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (settings.status() != QSettings::NoError) {
        setError(error, QStringLiteral("%1 could not be written").arg(path));
        return QString();
    }
    return key;
}
