/*
 * Finds a zip archive's central directory through its end record, lists every entry it records,
 * and later seeks to an entry's local header to hand the content on in pieces: stored entries as
 * they are, deflated ones inflated by zlib and checked against the recorded CRC. The constructor
 * must succeed before read() does anything, since read() refuses to start once an error is held.
 * fail() keeps only the first error text, so ok() and errorText() report the earliest fault.
 * readAll() looks an entry up by name and gathers its pieces into one array.
 */
#include "ZipEntries.h"

#include <zlib.h>

#include <cstring>

namespace {

// Bytes are taken as unsigned so none is sign-extended: 0x34 then 0x12 give 0x1234.
quint16 le16(const char* p)
{
    return quint16(quint8(p[0]) | quint8(p[1]) << 8);
}

quint32 le32(const char* p)
{
    return quint32(le16(p)) | quint32(le16(p + 2)) << 16;
}

}

ZipEntries::ZipEntries(const QString& path)
    : m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot open %1").arg(path));
        return;
    }
    // The end record sits in the last 22 bytes plus a comment of at most 64 KB.
    const qint64 tail = qMin<qint64>(m_file.size(), 22 + 65535);
    m_file.seek(m_file.size() - tail);
    const QByteArray end = m_file.read(tail);
    // Only the comment follows the end record, so it is searched for from the end; at least 22
    // bytes from the signature are needed to read its fields.
    const int at = end.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (at < 0 || end.size() - at < 22) {
        fail(QStringLiteral("no central directory"));
        return;
    }
    // Entry count at 10, directory size at 12 and directory offset at 16 are the end record's
    // fixed fields.
    const int count = le16(end.constData() + at + 10);
    const quint32 size = le32(end.constData() + at + 12);
    const quint32 offset = le32(end.constData() + at + 16);
    m_file.seek(offset);
    const QByteArray directory = m_file.read(size);
    int p = 0;
    for (int i = 0; i < count; ++i) {
        // Each record is a fixed 46-byte part followed by its name, extra field and comment.
        if (directory.size() - p < 46 || std::memcmp(directory.constData() + p, "PK\x01\x02", 4) != 0) {
            fail(QStringLiteral("damaged central directory"));
            return;
        }
        const char* d = directory.constData() + p;
        Entry e;
        e.Method = le16(d + 10);
        e.Crc = le32(d + 16);
        e.PackedSize = le32(d + 20);
        e.Size = le32(d + 24);
        e.HeaderOffset = le32(d + 42);
        const int nameSize = le16(d + 28);
        e.Name = directory.mid(p + 46, nameSize);
        // All bits set means the real size is held in a zip64 extra field, which is not read here.
        if (e.PackedSize == 0xFFFFFFFFu || e.Size == 0xFFFFFFFFu) {
            fail(QStringLiteral("zip64 entry %1").arg(QString::fromUtf8(e.Name)));
            return;
        }
        m_entries << e;
        // Lengths of name (28), extra field (30) and comment (32) take the position to the next
        // record.
        p += 46 + nameSize + le16(d + 30) + le16(d + 32);
    }
}

// Returns false so that callers can end with return fail(...).
bool ZipEntries::fail(const QString& text)
{
    if (m_error.isEmpty())
        m_error = text;
    return false;
}

const ZipEntries::Entry* ZipEntries::find(const QByteArray& name) const
{
    for (const Entry& e : m_entries) {
        if (e.Name == name)
            return &e;
    }
    return nullptr;
}

bool ZipEntries::read(const Entry& entry, const std::function<bool(const char*, int)>& take)
{
    char header[30];
    if (!ok() || !m_file.seek(entry.HeaderOffset) || m_file.read(header, 30) != 30
        || std::memcmp(header, "PK\x03\x04", 4) != 0)
        return fail(QStringLiteral("damaged entry %1").arg(QString::fromUtf8(entry.Name)));
    // The local header's own name and extra lengths (at 26 and 28) are used, since its extra field
    // can differ from the directory's.
    if (!m_file.seek(entry.HeaderOffset + 30 + le16(header + 26) + le16(header + 28)))
        return fail(QStringLiteral("damaged entry %1").arg(QString::fromUtf8(entry.Name)));
    constexpr int kPiece = 1 << 20;
    QByteArray in(kPiece, Qt::Uninitialized);
    qint64 left = entry.PackedSize;
    // A short read or a callback that asks to stop ends with false without recording an error, so
    // ok() stays true.
    if (entry.Method == 0) {
        while (left > 0) {
            const qint64 n = m_file.read(in.data(), qMin<qint64>(left, kPiece));
            if (n <= 0 || !take(in.constData(), int(n)))
                return false;
            left -= n;
        }
        return true;
    }
    if (entry.Method != Z_DEFLATED)
        return fail(QStringLiteral("entry %1 packed with method %2").arg(QString::fromUtf8(entry.Name)).arg(entry.Method));
    z_stream z = {};
    // Negative window bits select raw deflate, with no zlib header, as zip stores it.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return fail(QStringLiteral("inflate"));
    QByteArray out(4 * kPiece, Qt::Uninitialized);
    int status = Z_OK;
    quint32 crc = crc32(0, nullptr, 0);
    bool going = true;
    while (going && status != Z_STREAM_END) {
        // New input is read only once inflate has used the last; a full output buffer can leave
        // input for the next turn.
        if (z.avail_in == 0) {
            const qint64 n = m_file.read(in.data(), qMin<qint64>(left, kPiece));
            if (n <= 0)
                break;
            left -= n;
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = uInt(n);
        }
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        status = inflate(&z, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        const int made = out.size() - int(z.avail_out);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(out.constData()), uInt(made));
        going = take(out.constData(), made);
    }
    inflateEnd(&z);
    // A stop asked for by the callback is not an error.
    if (!going)
        return false;
    // Input that ran out before the stream's end, or a CRC mismatch, marks the entry damaged.
    if (status != Z_STREAM_END || crc != entry.Crc)
        return fail(QStringLiteral("damaged entry %1").arg(QString::fromUtf8(entry.Name)));
    return true;
}

QByteArray ZipEntries::readAll(const QByteArray& name)
{
    QByteArray all;
    const Entry* e = find(name);
    if (!e) {
        fail(QStringLiteral("no entry %1").arg(QString::fromUtf8(name)));
        return all;
    }
    // The result of read() is not checked here: after a failure the array holds what came before
    // it, and ok() tells the caller.
    read(*e, [&all](const char* data, int size) {
        all.append(data, size);
        return true;
    });
    return all;
}
