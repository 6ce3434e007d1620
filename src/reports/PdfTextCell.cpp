#include "PdfTextCell.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

namespace {

constexpr int kWrapFlags = Qt::TextWordWrap | Qt::TextWrapAnywhere | Qt::TextSingleLine;
constexpr double kStep = 0.5;
// Room kept free at each side, so that the texts of neighbouring cells do
// not run together (device pixels, 300 dpi: about 0.7 mm).
constexpr int kPadding = 8;

QFontMetricsF metrics(const QFont& font, const QPaintDevice* device)
{
    // QFontMetricsF takes a non-const device only to read its resolution.
    return device ? QFontMetricsF(font, const_cast<QPaintDevice*>(device)) : QFontMetricsF(font);
}

// The part of the cell the text is laid out in.
QRect inner(const QRect& cell)
{
    return cell.width() > 4 * kPadding ? cell.adjusted(kPadding, 0, -kPadding, 0) : cell;
}

bool inside(const QRectF& drawn, const QRect& room)
{
    // A hair of tolerance for the rounding of advances to device pixels.
    return drawn.width() <= room.width() + 0.01 && drawn.height() <= room.height() + 0.01;
}

}

QRectF PdfTextCell::drawnRect(const Fit& fit, const QPaintDevice* device, const QRect& cell, const QString& text)
{
    return metrics(fit.Font, device).boundingRect(QRectF(inner(cell)), fit.Flags, text);
}

PdfTextCell::Fit PdfTextCell::fit(const QFont& font, const QPaintDevice* device, const QRect& cell, int flags,
                                  const QString& text)
{
    const int plain = flags & ~kWrapFlags;
    Fit result{font, plain, true};
    if (text.isEmpty() || !cell.isValid())
        return result;
    const double start = font.pointSizeF() > 0 ? font.pointSizeF() : 12.0;
    for (double size = start; size >= kSmallestPoints - 1e-9; size -= kStep) {
        result.Font.setPointSizeF(size);
        for (int wrap : {0, int(Qt::TextWordWrap)}) {
            result.Flags = plain | wrap;
            if (inside(drawnRect(result, device, cell, text), inner(cell)))
                return result;
        }
    }
    // Not even the smallest size fits: break anywhere and let the painter clip.
    result.Font.setPointSizeF(kSmallestPoints);
    result.Flags = plain | Qt::TextWrapAnywhere;
    result.Fits = false;
    return result;
}

void PdfTextCell::draw(QPainter& painter, const QRect& cell, int flags, const QString& text)
{
    const Fit f = fit(painter.font(), painter.device(), cell, flags, text);
    if (f.Fits && f.Font == painter.font()) {
        painter.drawText(inner(cell), f.Flags, text);
        return;
    }
    painter.save();
    painter.setFont(f.Font);
    if (!f.Fits)
        painter.setClipRect(cell, Qt::IntersectClip);
    painter.drawText(inner(cell), f.Flags, text);
    painter.restore();
}
