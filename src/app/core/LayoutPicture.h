#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

// The text form in which a layout picture is stored (the Image column of
// table Layout): standard Base64 of what a Qt data stream writes for the
// picture, i.e. a 32-bit 1 and a complete PNG file, or a lone 0 for an empty
// picture. The image functions work in any thread (report writers run on
// workers); the pixmap ones only in the GUI thread.
class LayoutPicture
{
public:
    LayoutPicture() = delete;

    static QString fromImage(const QImage& image);
    // A text that is no picture gives a null image.
    static QImage toImage(const QString& text);

    static QString fromPixmap(const QPixmap& pixmap);
    static QPixmap toPixmap(const QString& text);
};
