// Stored layout pictures and picture files on any bytes: a decoded picture
// is never past the size limits.
#include "LayoutPicture.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QImage stored = LayoutPicture::toImage(QString::fromLatin1(bytes.toBase64()));
    if (!stored.isNull() && !LayoutPicture::fitsLimits(stored.size()))
        std::abort();
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.png"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(bytes);
    file.close();
    QImage image;
    QSize claimed;
    if (LayoutPicture::readFile(path, image, claimed) == LayoutPicture::Load::Loaded
        && !LayoutPicture::fitsLimits(image.size()))
        std::abort();
    return 0;
}
