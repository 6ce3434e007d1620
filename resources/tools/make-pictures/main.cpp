// Draws the icons, the splash picture and the busy animation of the program.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdio>

namespace {

// Each value picks one branch of drawGlyph's switch, which draws it in white on the coloured tile.
// Person variants share the figure from drawPerson and differ only in the yellow mark added over
// it.
enum class Glyph { Gear, Channel, Instrument, Flame, Thermometer, Check, Grid, Chart, Probe, Document, PersonAdd,
                   PersonSearch, PersonEdit, PersonDelete, Audit, Download, Help, Mail, Info };

// One entry of the icon table in main. file and mark are byte strings that are only read, and mark
// is UTF-8 so it can hold a Chinese character.
struct Icon
{
    const char* file;
    QColor colour;
    Glyph glyph;
    // drawIcon tests only the first byte, so "" means no badge at all.
    const char* mark;  // small character in the corner, empty for none
};

// Builds a closed outline of 16 arcs-by-chords, each π/8 wide, switching between the outer radius
// r and the root radius 0.78r. That gives 8 square teeth. With r = 20 the tips lie at 20 px and
// the roots at 15.6 px from the centre.
void drawGear(QPainter& p, QPointF c, double r)
{
    QPainterPath path;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const double a0 = i * M_PI / teeth;
        const double rr = (i % 2 == 0) ? r : r * 0.78;
        const double a1 = a0 + M_PI / teeth;
        if (i == 0)
            path.moveTo(c + QPointF(rr * qCos(a0), rr * qSin(a0)));
        path.lineTo(c + QPointF(rr * qCos(a0), rr * qSin(a0)));
        path.lineTo(c + QPointF(rr * qCos(a1), rr * qSin(a1)));
    }
    path.closeSubpath();
    // The hub circle goes into the same path, and the odd-even rule below makes it a hole rather
    // than a filled disc.
    path.addEllipse(c, r * 0.35, r * 0.35);
    path.setFillRule(Qt::OddEvenFill);
    p.drawPath(path);
}

// Fixed 64-pixel layout: a head of radius 9 at (27,22) over shoulders whose curve rises from the
// baseline y = 50 towards y = 34. That leaves the lower right corner free for the yellow mark.
void drawPerson(QPainter& p)
{
    p.drawEllipse(QPointF(27, 22), 9, 9);
    QPainterPath body;
    body.moveTo(11, 50);
    body.cubicTo(11, 34, 43, 34, 43, 50);
    body.closeSubpath();
    p.drawPath(body);
}

// The stem is 8 px wide and centred on x, running from top to bottom. The bulb of radius 8 sits 2
// px below bottom, so it overlaps the stem's rounded end.
void drawThermometer(QPainter& p, double x, double top, double bottom)
{
    p.drawRoundedRect(QRectF(x - 4, top, 8, bottom - top), 4, 4);
    p.drawEllipse(QPointF(x, bottom + 2), 8, 8);
}

// Draws on the 64 x 64 icon canvas with the painter already set up by drawIcon. Fill defaults to
// white with no pen, and each case changes pen and brush only for its own strokes.
void drawGlyph(QPainter& p, Glyph glyph)
{
    // Round caps and joins so the 4 px strokes end softly at this small size.
    const QPen line(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    switch (glyph) {
    case Glyph::Gear:
        drawGear(p, QPointF(32, 32), 20);
        break;
    // Four rails 10 px apart, at y 16, 26, 36 and 46, each with a knob. The knobs alternate
    // between x 20 and x 42.
    case Glyph::Channel:
        p.setPen(line);
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(14, 16 + i * 10), QPointF(50, 16 + i * 10));
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 4; ++i)
            p.drawEllipse(QPointF(20 + (i % 2) * 22, 16 + i * 10), 4, 4);
        break;
    // A white case with a dark screen showing a green trace, and three dark buttons below it.
    case Glyph::Instrument:
        p.drawRoundedRect(QRectF(12, 16, 40, 32), 4, 4);
        p.setBrush(QColor(40, 60, 80));
        p.drawRect(QRectF(17, 21, 30, 12));
        p.setBrush(Qt::white);
        p.setPen(QPen(QColor(120, 255, 160), 2));
        p.drawPolyline(QPolygonF({QPointF(19, 30), QPointF(25, 24), QPointF(31, 29), QPointF(37, 23), QPointF(45, 27)}));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 60, 80));
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(22 + i * 10, 41), 2.5, 2.5);
        break;
    // Five Bézier segments trace the outer flame and then curve back inward, so the filled shape
    // has a notch on the right.
    case Glyph::Flame: {
        QPainterPath flame;
        flame.moveTo(32, 10);
        flame.cubicTo(46, 26, 50, 38, 42, 48);
        flame.cubicTo(36, 54, 26, 54, 21, 47);
        flame.cubicTo(15, 38, 22, 28, 28, 22);
        flame.cubicTo(28, 30, 31, 34, 34, 34);
        flame.cubicTo(36, 26, 35, 18, 32, 10);
        p.drawPath(flame);
        break;
    }
    case Glyph::Thermometer:
        drawThermometer(p, 32, 10, 44);
        p.setPen(line);
        // Three short white scale ticks to the right of the stem, 8 px apart.
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(40, 16 + i * 8), QPointF(46, 16 + i * 8));
        break;
    case Glyph::Check:
        p.drawRoundedRect(QRectF(14, 10, 36, 44), 4, 4);
        p.setPen(QPen(QColor(30, 140, 80), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(21, 33), QPointF(29, 41), QPointF(43, 23)}));
        break;
    case Glyph::Grid:
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(12, 12, 40, 40));
        p.drawLine(QPointF(12, 32), QPointF(52, 32));
        p.drawLine(QPointF(32, 12), QPointF(32, 52));
        p.setPen(Qt::NoPen);
        // Yellow dots in the four cells and at the centre crossing.
        p.setBrush(QColor(255, 220, 80));
        for (QPointF pt : {QPointF(22, 22), QPointF(42, 22), QPointF(22, 42), QPointF(42, 42), QPointF(32, 32)})
            p.drawEllipse(pt, 4, 4);
        break;
    case Glyph::Chart:
        p.setPen(line);
        p.drawLine(QPointF(12, 12), QPointF(12, 52));
        p.drawLine(QPointF(12, 52), QPointF(52, 52));
        p.setPen(QPen(QColor(255, 220, 80), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(16, 46), QPointF(24, 26), QPointF(32, 22), QPointF(42, 22), QPointF(50, 44)}));
        break;
    case Glyph::Probe:
        drawThermometer(p, 24, 10, 44);
        drawThermometer(p, 42, 16, 44);
        break;
    case Glyph::Document:
        p.drawRect(QRectF(15, 8, 34, 48));
        p.setPen(QPen(QColor(90, 90, 90), 3));
        for (int i = 0; i < 5; ++i)
            p.drawLine(QPointF(20, 18 + i * 7), QPointF(i == 4 ? 34 : 44, 18 + i * 7));
        break;
    case Glyph::PersonAdd:
    case Glyph::PersonSearch:
    case Glyph::PersonEdit:
    case Glyph::PersonDelete:
        drawPerson(p);
        // Yellow 5 px mark in the lower right, clear of the figure's head and shoulders.
        p.setPen(QPen(QColor(255, 230, 90), 5, Qt::SolidLine, Qt::RoundCap));
        if (glyph == Glyph::PersonAdd) {
            p.drawLine(QPointF(46, 34), QPointF(46, 52));
            p.drawLine(QPointF(37, 43), QPointF(55, 43));
        } else if (glyph == Glyph::PersonDelete) {
            p.drawLine(QPointF(38, 35), QPointF(54, 51));
            p.drawLine(QPointF(54, 35), QPointF(38, 51));
        } else if (glyph == Glyph::PersonSearch) {
            // The magnifier ring is stroked only; with the white brush still set it would be
            // filled solid.
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(44, 40), 7, 7);
            p.drawLine(QPointF(49, 45), QPointF(56, 52));
        } else {
            p.drawLine(QPointF(38, 52), QPointF(54, 36));
        }
        break;
    // A page like Document, with four lines, under an unfilled yellow magnifier.
    case Glyph::Audit:
        p.drawRect(QRectF(12, 8, 32, 44));
        p.setPen(QPen(QColor(90, 90, 90), 3));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(17, 17 + i * 8), QPointF(38, 17 + i * 8));
        p.setPen(QPen(QColor(255, 230, 90), 5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(42, 40), 8, 8);
        p.drawLine(QPointF(48, 46), QPointF(56, 54));
        break;
    // A white sheet with a yellow arrow: a triangle pointing down at y 44 topped by a shaft. A
    // white baseline runs at y 52.
    case Glyph::Download:
        p.drawRect(QRectF(14, 8, 30, 34));
        p.setBrush(QColor(255, 230, 90));
        p.drawPolygon(QPolygonF({QPointF(36, 30), QPointF(56, 30), QPointF(46, 44)}));
        p.drawRect(QRectF(42, 20, 8, 12));
        p.setPen(line);
        p.drawLine(QPointF(12, 52), QPointF(54, 52));
        break;
    case Glyph::Help: {
        // Help and Info are letters centred in the full 64 x 64 square rather than drawn shapes.
        // How they look depends on which fonts are installed where the tool runs.
        QFont font(QStringLiteral("DejaVu Sans"), 34, QFont::Bold);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case Glyph::Mail:
        p.drawRect(QRectF(10, 18, 44, 30));
        p.setPen(QPen(QColor(120, 120, 120), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(10, 18), QPointF(32, 36), QPointF(54, 18)}));
        break;
    case Glyph::Info: {
        QFont font(QStringLiteral("DejaVu Serif"), 34, QFont::Bold);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, QStringLiteral("i"));
        break;
    }
    }
}

// Starts from a transparent 64 x 64 image, so the 2 px margin and the rounded corners stay
// see-through in the PNG and ICO.
QImage drawIcon(const Icon& icon)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Vertical gradient from a lighter shade of the group colour at the top to a darker one at the
    // bottom. This lets icons of one group share a tint.
    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0, icon.colour.lighter(135));
    tile.setColorAt(1, icon.colour.darker(115));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    drawGlyph(p, icon.glyph);
    // The badge is a near-opaque white disc of radius 11 centred at (51,51). The mark is drawn in
    // the 22 x 22 square from (40,40) to (62,62), which has the same centre, in a darker shade of
    // the tile colour.
    if (*icon.mark) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 230));
        p.drawEllipse(QPointF(51, 51), 11, 11);
        p.setPen(icon.colour.darker(140));
        QFont font(QStringLiteral("WenQuanYi Zen Hei"));
        font.setPixelSize(14);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(40, 40, 22, 22), Qt::AlignCenter, QString::fromUtf8(icon.mark));
    }
    return image;
}

// The image is not filled first; the fillRect below covers every pixel with the diagonal gradient.
QImage drawSplash()
{
    QImage image(640, 360, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 640, 360);
    back.setColorAt(0, QColor(18, 52, 96));
    back.setColorAt(1, QColor(22, 120, 150));
    p.fillRect(image.rect(), back);

    // A sterilisation cycle: heat-up, plateau, cool-down.
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    // Faint chart grid: columns every 40 px from x 40 to 600, rows every 30 px from y 150 to 330.
    for (int x = 40; x < 640; x += 40)
        p.drawLine(x, 150, x, 330);
    for (int y = 150; y <= 330; y += 30)
        p.drawLine(40, y, 600, y);
    const QColor curves[] = {QColor(255, 190, 60), QColor(255, 110, 90), QColor(120, 230, 170)};
    // Each curve k is shifted a few pixels (4k at the ends, 3k on the plateau) so the three
    // coloured traces stay apart. For k = 2 the start is y 312 and the plateau is about y 184.
    for (int k = 0; k < 3; ++k) {
        QPainterPath path;
        path.moveTo(40, 320 - k * 4);
        path.cubicTo(140, 320 - k * 4, 150, 180 + k * 3, 240, 178 + k * 3);
        path.lineTo(440, 176 + k * 3);
        path.cubicTo(500, 178, 520, 310, 600, 314 - k * 4);
        p.setPen(QPen(curves[k], 3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }

    QFont title(QStringLiteral("DejaVu Sans"), 30, QFont::Bold);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(40, 30, 560, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("OVHM Temp"));
    QFont sub(QStringLiteral("WenQuanYi Zen Hei"));
    sub.setPixelSize(24);
    p.setFont(sub);
    p.drawText(QRectF(40, 84, 560, 36), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8("热力灭菌验证系统"));
    QFont small(QStringLiteral("DejaVu Sans"), 10);
    p.setFont(small);
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(QRectF(40, 120, 560, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("HMQR5800  -  F0 / FH / A0 thermal validation"));
    return image;
}

// Writes an animated GIF with an uncompressed LZW stream: a clear code
// before the table would widen keeps every code 5 bits wide.
class GifWriter
{
public:
    explicit GifWriter(const QVector<QRgb>& palette, int width, int height)
        : m_palette(palette), m_width(width), m_height(height)
    {
        m_data.append("GIF89a", 6);
        word(width);
        word(height);
        m_data.append(char(0xF3));  // global table of 16 colours
        m_data.append(char(0));
        m_data.append(char(0));
        for (int i = 0; i < 16; ++i) {
            const QRgb c = i < palette.size() ? palette.at(i) : 0;
            m_data.append(char(qRed(c)));
            m_data.append(char(qGreen(c)));
            m_data.append(char(qBlue(c)));
        }
        m_data.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop for ever
    }

    // delayCs is in hundredths of a second. Each frame covers the whole screen at (0,0) and uses
    // the global table.
    void frame(const QImage& image, int delayCs)
    {
        m_data.append("\x21\xF9\x04", 3);
        m_data.append(char(0x09));  // dispose to background, transparent index 0
        word(delayCs);
        m_data.append(char(0));
        m_data.append(char(0));
        m_data.append(char(0x2C));
        word(0);
        word(0);
        word(m_width);
        word(m_height);
        m_data.append(char(0));
        // With a minimum code size of 4, code 16 is the clear code and 17 is the end code, as the
        // GIF format defines. Codes start 5 bits wide.
        m_data.append(char(4));  // minimum code size

        QByteArray stream;
        quint32 buffer = 0;
        int bits = 0;
        // Packs codes least significant bit first, emitting whole bytes as soon as 8 bits are
        // ready. For example, clear (16) followed by pixel 3 gives 16 | 3<<5 = 112, so byte 0x70
        // is written and 2 zero bits are carried.
        auto put = [&](int code) {
            buffer |= quint32(code) << bits;
            bits += 5;
            while (bits >= 8) {
                stream.append(char(buffer & 0xFF));
                buffer >>= 8;
                bits -= 8;
            }
        };
        int sinceClear = 0;
        put(16);
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                // After a clear, each code past the first adds one table entry. Resetting every 12
                // pixels keeps the table small enough that the decoder never moves to 6-bit codes.
                if (sinceClear == 12) {
                    put(16);
                    sinceClear = 0;
                }
                put(nearest(image.pixel(x, y)));
                ++sinceClear;
            }
        }
        put(17);
        // Flushes the last partial byte; its unused high bits stay zero.
        if (bits > 0)
            stream.append(char(buffer & 0xFF));
        // The data is split into sub-blocks of at most 255 bytes, each preceded by its length. The
        // zero byte after them ends the image data.
        for (int i = 0; i < stream.size(); i += 255) {
            const QByteArray block = stream.mid(i, 255);
            m_data.append(char(block.size()));
            m_data.append(block);
        }
        m_data.append(char(0));
    }

    // Appends the trailer byte. Call it once, after the last frame.
    QByteArray finish()
    {
        m_data.append(char(0x3B));
        return m_data;
    }

private:
    // 16-bit little-endian value; for example, 300 is written as 0x2C then 0x01.
    void word(int v)
    {
        m_data.append(char(v & 0xFF));
        m_data.append(char((v >> 8) & 0xFF));
    }

    // Pixels less than half opaque map to index 0, which the frame marks transparent. Other pixels
    // go to the palette entry with the least squared RGB distance. The search starts at 1, so
    // index 0 is never chosen for a visible pixel, and on a tie the lower index wins.
    int nearest(QRgb c) const
    {
        if (qAlpha(c) < 128)
            return 0;
        int best = 1;
        int bestDistance = INT_MAX;
        for (int i = 1; i < m_palette.size(); ++i) {
            const QRgb q = m_palette.at(i);
            const int d = (qRed(c) - qRed(q)) * (qRed(c) - qRed(q)) + (qGreen(c) - qGreen(q)) * (qGreen(c) - qGreen(q))
                          + (qBlue(c) - qBlue(q)) * (qBlue(c) - qBlue(q));
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return best;
    }

    QVector<QRgb> m_palette;
    int m_width;
    int m_height;
    QByteArray m_data;
};

// Eight 48 px frames, each showing eight dots on a circle of radius 16. The darkest, largest dot
// moves one step clockwise per frame.
QByteArray drawBusyAnimation()
{
    const int size = 48;
    const int frames = 8;
    QVector<QRgb> palette;
    // Index 0 is only the transparent slot: nearest never picks it for a visible pixel.
    palette.append(qRgb(255, 255, 255));  // transparent
    // 15 shades from (220,230,240) at t = 0 to (20,100,190) at t = 1, on the same formula the dots
    // use below. Dots drawn at those t values therefore land close to a palette entry.
    for (int i = 0; i < 15; ++i) {
        const double t = i / 14.0;
        palette.append(qRgb(int(220 - t * 200), int(230 - t * 130), int(240 - t * 50)));
    }
    GifWriter gif(palette, size, size);
    for (int f = 0; f < frames; ++f) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < frames; ++i) {
            // age counts how many frames ago dot i was the head. At f = 0, dot 0 has age 0, t = 1,
            // colour (20,100,190) and radius 5.5. Dot 1 has age 7 and t = 0.125, so it is pale
            // with radius about 3.3.
            const int age = (f - i + frames) % frames;
            const double t = 1.0 - age / double(frames);
            // Subtracting π/2 starts dot 0 at the top of the circle.
            const double a = i * 2 * M_PI / frames - M_PI / 2;
            p.setBrush(QColor(int(220 - t * 200), int(230 - t * 130), int(240 - t * 50)));
            p.drawEllipse(QPointF(24 + 16 * qCos(a), 24 + 16 * qSin(a)), 3 + 2.5 * t, 3 + 2.5 * t);
        }
        // The painter must finish before the frame reads the image's pixels.
        p.end();
        // 10 cs per frame makes one turn last 0.8 s.
        gif.frame(image, 10);
    }
    return gif.finish();
}

// The report logo: a thermometer over a sterilisation curve beside the
// program's name, drawn wide (250 x 90 in the PDF, 450 x 171 in Excel).
QImage drawLogo()
{
    // Filled white rather than transparent, so the logo has a solid background wherever it is
    // placed.
    QImage image(500, 180, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(18, 52, 96), teal(22, 120, 150), red(200, 70, 50);
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawRoundedRect(QRectF(10, 10, 160, 160), 24, 24);
    QPainterPath curve;
    curve.moveTo(24, 140);
    curve.cubicTo(60, 140, 60, 60, 90, 56);
    curve.lineTo(130, 56);
    curve.cubicTo(146, 60, 150, 130, 160, 140);
    p.setPen(QPen(QColor(255, 220, 80), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // A white thermometer outline: a stem of width 20 and a bulb of radius 20. Inside it is a red
    // column of width 10 and a red bulb of radius 14, which leaves a 3 to 6 px white rim.
    p.drawRoundedRect(QRectF(80, 30, 20, 96), 10, 10);
    p.drawEllipse(QPointF(90, 132), 20, 20);
    p.setBrush(red);
    p.drawRect(QRectF(85, 70, 10, 60));
    p.drawEllipse(QPointF(90, 132), 14, 14);
    QFont name(QStringLiteral("DejaVu Sans"), 40, QFont::Bold);
    p.setFont(name);
    p.setPen(blue);
    p.drawText(QRectF(190, 20, 300, 80), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("OVHM"));
    QFont sub(QStringLiteral("DejaVu Sans"), 22);
    p.setFont(sub);
    p.setPen(teal);
    p.drawText(QRectF(190, 100, 300, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Thermal Validation"));
    return image;
}

// Legend tick boxes of the live chart: a series shown or hidden.
QImage drawCheckbox(bool checked)
{
    // The half-pixel offsets put the 1 px border on pixel centres, so it stays sharp under
    // antialiasing.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 100, 115), 1));
    p.setBrush(checked ? QColor(40, 120, 200) : QColor(255, 255, 255));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2.5, 2.5);
    if (checked) {
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(4.5, 8.5), QPointF(7, 11), QPointF(11.5, 5)}));
    }
    return image;
}

// Reports the path on stderr and returns false. The caller carries on with the other pictures.
bool save(const QImage& image, const QString& path, const char* format)
{
    if (image.save(path, format))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Pictures go to the directory given as the first argument, or to the current directory if
    // none is given. The directory is not created here.
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    // One colour per menu group; icons of a group share a tile tint.
    const QColor system(90, 110, 140), device(30, 120, 190), verify(40, 150, 110), calibrate(200, 120, 40),
        report(140, 80, 170), users(50, 140, 170), audit(120, 110, 90), help(70, 130, 200);
    const Icon icons[] = {
        {"SystemSet.png", system, Glyph::Gear, ""},
        {"ChannelConfig.png", device, Glyph::Channel, ""},
        {"AcquisitionDevices.png", device, Glyph::Instrument, ""},
        {"TemperatureField.png", device, Glyph::Flame, ""},
        {"TempCriteria.png", device, Glyph::Thermometer, ""},
        {"VerifyDevice.png", device, Glyph::Check, ""},
        {"Layout.png", verify, Glyph::Grid, ""},
        {"Parameters.png", verify, Glyph::Chart, ""},
        {"PriorCalibration.png", calibrate, Glyph::Probe, "前"},
        {"PosterioriCalibration.png", calibrate, Glyph::Probe, "后"},
        {"ValidationReport.png", report, Glyph::Document, "验"},
        {"PriorCalibrationReport.png", report, Glyph::Document, "前"},
        {"PosterioriCalibrationReport.png", report, Glyph::Document, "后"},
        {"UserAdd.png", users, Glyph::PersonAdd, ""},
        {"UserQuery.png", users, Glyph::PersonSearch, ""},
        {"UserModify.png", users, Glyph::PersonEdit, ""},
        {"UserDelete.png", users, Glyph::PersonDelete, ""},
        {"AuditLog.png", audit, Glyph::Audit, ""},
        {"DownloadLog.png", audit, Glyph::Download, ""},
        {"Help.png", help, Glyph::Help, ""},
        {"Message.png", help, Glyph::Mail, ""},
        {"AboutUs.png", help, Glyph::Info, ""},
    };
    bool ok = true;
    // save is called before "&& ok", so a failed picture does not stop the later ones from being
    // written. The tool only exits with 1 at the end.
    for (const Icon& icon : icons)
        ok = save(drawIcon(icon), out.filePath(QString::fromLatin1(icon.file)), "PNG") && ok;
    // The program icon reuses the thermometer glyph on a red tile. The empty file name is never
    // read.
    const QImage program = drawIcon({"", QColor(200, 70, 50), Glyph::Thermometer, ""});
    // The ICO is written only if Qt has a writer for that format; otherwise save reports it.
    ok = save(program, out.filePath(QStringLiteral("HMQR5800.ico")), "ICO") && ok;
    ok = save(drawSplash(), out.filePath(QStringLiteral("Open.png")), "PNG") && ok;
    ok = save(drawLogo(), out.filePath(QStringLiteral("Logo.png")), "PNG") && ok;
    ok = save(drawCheckbox(true), out.filePath(QStringLiteral("Checkbox_checked.png")), "PNG") && ok;
    ok = save(drawCheckbox(false), out.filePath(QStringLiteral("Checkbox_unchecked.png")), "PNG") && ok;
    QFile gif(out.filePath(QStringLiteral("wait.gif")));
    // If the file cannot be opened, the animation is not drawn and ok becomes false. The file is
    // closed when gif goes out of scope.
    ok = gif.open(QIODevice::WriteOnly) && gif.write(drawBusyAnimation()) > 0 && ok;
    return ok ? 0 : 1;
}
