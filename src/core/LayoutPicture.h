#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

// The text form in which a layout picture is stored (the Image column of
// table Layout): standard Base64 of what a Qt data stream writes for the
// picture, i.e. a 32-bit 1 and a complete PNG file, or a lone 0 for an empty
// picture. The image functions work in any thread (report writers run on
// workers); the pixmap ones only in the GUI thread.
//
// Pictures come from outside (a file the user picks, a database from another
// machine). Their size is read from the header before anything is decoded:
// a PNG of a few hundred kilobytes can claim 20,000 x 20,000 pixels and
// decode into gigabytes.
class LayoutPicture
{
public:
    LayoutPicture() = delete;

    // A layout photo of a good camera fits; each pixel costs four bytes.
    static constexpr int MaxSide = 8000;
    static constexpr qint64 MaxPixels = 24000000;
    static bool fitsLimits(const QSize& size);

    enum class Load { Loaded, Unreadable, TooLarge };
    // Reads a picture file; TooLarge (with `size` set to what the file
    // claims) without decoding it when it is past the limits.
    static Load readFile(const QString& path, QImage& image, QSize& size);

    static QString fromImage(const QImage& image);
    // A text that is no picture, or one past the limits, gives a null image.
    static QImage toImage(const QString& text);

    static QString fromPixmap(const QPixmap& pixmap);
    static QPixmap toPixmap(const QString& text);
};
