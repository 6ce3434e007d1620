#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <functional>

// The entries of a zip file as a workbook writer leaves them (no zip64, no
// encryption), read from its central directory; an entry's content is
// inflated piece by piece, so a sheet of a gigabyte never sits in memory.
class ZipEntries
{
public:
    struct Entry
    {
        QByteArray Name;
        quint32 Crc = 0;
        quint32 PackedSize = 0;
        quint32 Size = 0;
        quint16 Method = 0;
        quint32 HeaderOffset = 0;
    };

    explicit ZipEntries(const QString& path);

    bool ok() const { return m_error.isEmpty(); }
    const QString& errorText() const { return m_error; }
    const QList<Entry>& entries() const { return m_entries; }
    const Entry* find(const QByteArray& name) const;

    // Hands the inflated content of an entry on in pieces; false on a
    // damaged entry or when the callback asks to stop.
    bool read(const Entry& entry, const std::function<bool(const char* data, int size)>& take);
    QByteArray readAll(const QByteArray& name);

private:
    bool fail(const QString& text);

    QFile m_file;
    QList<Entry> m_entries;
    QString m_error;
};
