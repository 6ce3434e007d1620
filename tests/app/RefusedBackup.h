#pragma once

#include "DatabaseBackup.h"
#include "FileRefusal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <memory>

// A backup folder that refuses the next backup: the backup's names of this
// minute and the next already taken (kind empty), or a FileRefusal's full
// or small disk.
class RefusedBackup
{
public:
    explicit RefusedBackup(const QString& kind) : m_folder(m_dir.path())
    {
        if (kind.isEmpty()) {
            const QDateTime now = QDateTime::currentDateTime();
            for (const QDateTime& when : {now, now.addSecs(60)}) {
                QFile taken(DatabaseBackup::targetName(m_folder, when));
                m_ready = m_ready && taken.open(QIODevice::WriteOnly) && taken.write("earlier backup") > 0;
            }
            m_reason = QStringLiteral("已存在。");
        } else {
            m_refusal = std::make_unique<FileRefusal>(kind, m_dir.path(), QStringLiteral("earlier.db3"));
            m_ready = m_refusal->ready();
            m_folder = QFileInfo(m_refusal->path()).path();
            m_reason = QStringLiteral("无法写入：")
                       + QString::fromLocal8Bit(std::strerror(kind == FileRefusal::fullDisk() ? EFBIG : ENOSPC));
        }
        m_entries = entries();
    }

    // Why it cannot be made here (the test then skips); empty when it can.
    QString unavailable() const { return m_refusal ? m_refusal->unavailable() : QString(); }
    bool ready() const { return m_ready; }
    QString folder() const { return m_folder; }
    bool fillDisk() { return !m_refusal || m_refusal->fillDisk(); }
    void freeDisk()
    {
        if (m_refusal)
            m_refusal->freeDisk();
    }
    // The pattern of "备份文件<the backup's name><the reason>".
    QString named() const
    {
        return QRegularExpression::escape(QStringLiteral("备份文件%1/").arg(m_folder))
               + QStringLiteral("\\d{4}(_\\d\\d){4}_HM-773XB\\.db3") + QRegularExpression::escape(m_reason);
    }
    // Nothing of the backup is left and what stood there stays as it was.
    bool untouched() const { return entries() == m_entries && (!m_refusal || m_refusal->earlierKept()); }

private:
    QStringList entries() const
    {
        return QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
    QString m_folder;
    std::unique_ptr<FileRefusal> m_refusal;
    QString m_reason;
    QStringList m_entries;
    bool m_ready = true;
};
