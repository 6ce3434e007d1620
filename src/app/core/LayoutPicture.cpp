/*
 * Converts pictures to and from the Base64 text of a Qt data stream; the pixmap forms go through
 * the image forms, so a picture stored from either reads back by either.
 */
#include "LayoutPicture.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

QString LayoutPicture::fromImage(const QImage& image)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << image;
    // Base64 output is plain ASCII, so decoding it as Latin-1 keeps every byte.
    return QString::fromLatin1(bytes.toBase64());
}

QImage LayoutPicture::toImage(const QString& text)
{
    const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
    QDataStream stream(bytes);
    QImage image;
    stream >> image;
    // A truncated stream or text that is no picture sets a failed status; the partly read image is
    // dropped so the caller gets a null image.
    if (stream.status() != QDataStream::Ok)
        return QImage();
    return image;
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
