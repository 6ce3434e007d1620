#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QPaintDevice;
class QPainter;

// A text cell of a PDF report. Report layouts give every text a fixed
// rectangle sized for the Chinese text; a translation or a long project name
// can be wider. A cell's text keeps its font when it fits on one line, else
// wraps (at spaces, or between Chinese characters), else is drawn smaller,
// and is never drawn past its rectangle. A little room is kept free at the
// sides so that neighbouring cells do not read as one text.
class PdfTextCell
{
public:
    struct Fit
    {
        QFont Font;
        int Flags = 0;
        bool Fits = false;  // false: even the smallest size needs clipping
    };

    // The font and flags the text is drawn with in the cell, measured with
    // the metrics of the given device (the PDF writer's 300 dpi).
    static Fit fit(const QFont& font, const QPaintDevice* device, const QRect& cell, int flags,
                   const QString& text);
    // The rectangle the text takes when drawn as fitted.
    static QRectF drawnRect(const Fit& fit, const QPaintDevice* device, const QRect& cell, const QString& text);
    // Draws with the painter's font, fitted; the painter's font is kept.
    static void draw(QPainter& painter, const QRect& cell, int flags, const QString& text);

    static constexpr double kSmallestPoints = 5.0;
};
