#include "LayoutPicture.h"

#include <QByteArray>
#include <QDataStream>
#include <QBuffer>
#include <QIODevice>
#include <QImageReader>
#include <QLoggingCategory>

QString LayoutPicture::fromImage(const QImage& image)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << image;
    return QString::fromLatin1(bytes.toBase64());
}

bool LayoutPicture::fitsLimits(const QSize& size)
{
    return size.isValid() && size.width() <= MaxSide && size.height() <= MaxSide
           && qint64(size.width()) * size.height() <= MaxPixels;
}

namespace {
// Decodes through a reader whose header gave the size first.
LayoutPicture::Load readChecked(QImageReader& reader, QImage& image, QSize& size)
{
    size = reader.size();
    if (size.isValid() && !LayoutPicture::fitsLimits(size))
        return LayoutPicture::Load::TooLarge;
    QImage read;
    if (!reader.read(&read))
        return LayoutPicture::Load::Unreadable;
    // A format that tells no size beforehand is checked after all.
    size = read.size();
    if (!LayoutPicture::fitsLimits(size))
        return LayoutPicture::Load::TooLarge;
    image = read;
    return LayoutPicture::Load::Loaded;
}
} // namespace

LayoutPicture::Load LayoutPicture::readFile(const QString& path, QImage& image, QSize& size)
{
    QImageReader reader(path);
    return readChecked(reader, image, size);
}

QImage LayoutPicture::toImage(const QString& text)
{
    // The data-stream form: a 32-bit marker (0 for a null picture), then the
    // picture file. Read here with a size check instead of `stream >> image`.
    QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
    QDataStream stream(bytes);
    qint32 marker = 0;
    stream >> marker;
    if (stream.status() != QDataStream::Ok || marker == 0)
        return QImage();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(sizeof(qint32));
    QImageReader reader(&buffer);
    QImage image;
    QSize size;
    const Load result = readChecked(reader, image, size);
    if (result == Load::TooLarge)
        qWarning() << "stored layout picture refused:" << size;
    return result == Load::Loaded ? image : QImage();
}

// A pixmap streams as its image, so both forms are one and the same text.
QString LayoutPicture::fromPixmap(const QPixmap& pixmap)
{
    return fromImage(pixmap.toImage());
}

QPixmap LayoutPicture::toPixmap(const QString& text)
{
    return QPixmap::fromImage(toImage(text));
}
