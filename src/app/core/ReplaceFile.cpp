#include "ReplaceFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

ReplaceFile::ReplaceFile(const QString& target)
    : m_target(QFileInfo(target).absoluteFilePath())
{
}

ReplaceFile::~ReplaceFile()
{
    if (!m_committed)
        cancel();
}

bool ReplaceFile::mayReplace(const QString& path, QString& why)
{
    const QFileInfo info(path);
    // QFileInfo follows links for everything but isSymLink: a link is
    // replaced itself, whatever it points to.
    if (info.isSymLink())
        return true;
    if (!info.exists())
        return true;
    if (info.isDir()) {
        why = tr("%1 是一个文件夹。").arg(path);
        return false;
    }
    // The mode bits as well as access(): for the superuser access() grants
    // every write, and a file marked read-only is meant to stay.
    const QFile::Permissions write = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (!info.isWritable() || !(info.permissions() & write)) {
        why = tr("%1 是只读文件。").arg(path);
        return false;
    }
    return true;
}

bool ReplaceFile::open(bool streamed)
{
    if (!mayReplace(m_target, m_error))
        return false;
    const QFileInfo target(m_target);
    // A unique name beside the target, so the rename stays on one file
    // system and replaces the target in one step.
    QTemporaryFile reserve(target.absoluteDir().filePath(QStringLiteral(".") + target.fileName()
                                                         + QStringLiteral(".XXXXXX")));
    reserve.setAutoRemove(false);
    if (!reserve.open()) {
        m_error = reserve.errorString();
        return false;
    }
    m_tempPath = reserve.fileName();
    reserve.close();
    if (!streamed)
        return true;
    m_file = std::make_unique<QFile>(m_tempPath);
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = m_file->errorString();
        cancel();
        return false;
    }
    return true;
}

QIODevice* ReplaceFile::device() const
{
    return m_file.get();
}

bool ReplaceFile::commit()
{
    if (m_tempPath.isEmpty())
        return false;
    if (m_file && m_file->isOpen()) {
        if (!m_file->flush() && m_error.isEmpty())
            m_error = m_file->errorString();
        if (m_file->error() != QFileDevice::NoError && m_error.isEmpty())
            m_error = m_file->errorString();
        m_file->close();
    }
    if (!m_error.isEmpty()) {
        cancel();
        return false;
    }
    // The reserved name was made private (0600); the result is an ordinary file.
    QFile::setPermissions(m_tempPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                          | QFileDevice::ReadOther);
    // The target may have changed since open().
    if (!mayReplace(m_target, m_error)) {
        cancel();
        return false;
    }
    // rename(2), not QFile::rename: it replaces the name given, a link as a
    // link, in one step; QFile::rename refuses an existing target.
    if (std::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_target).constData()) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        cancel();
        return false;
    }
    m_tempPath.clear();
    m_committed = true;
    return true;
}

void ReplaceFile::cancel()
{
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
    if (!m_tempPath.isEmpty()) {
        QFile::remove(m_tempPath);
        m_tempPath.clear();
    }
}
