/*
 * Copies an existing xlsx workbook into a new one through libxlsxwriter so that the writer's own
 * cost can be timed: m_watch runs only around the writer's calls, and m_closing around
 * workbook_close. replay takes the sheet names from xl/workbook.xml, starts a constant-memory
 * workbook and turns the cell formats of xl/styles.xml into writer formats. It then passes each
 * sheet to writeSheet, which reads the sheet's XML twice: once for column widths and merged
 * ranges, then for row heights and cells. Those are queued and played to the writer in batches.
 * count and differingParts work on finished files, giving cells per sheet by kind and the zip
 * entries that differ between two files.
 */
#include "XlsxReplay.h"

#include "ZipEntries.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <xlsxwriter.h>

#include <vector>

namespace {

// Sheets are found by position: index 0 is xl/worksheets/sheet1.xml.
QByteArray sheetPart(int index)
{
    return "xl/worksheets/sheet" + QByteArray::number(index + 1) + ".xml";
}

// The target of every relationship of a part's .rels, by its id, resolved
// against the folder of the part.
QHash<QString, QByteArray> relationships(ZipEntries& zip, const QByteArray& part)
{
    // For xl/worksheets/sheet1.xml the list is xl/worksheets/_rels/sheet1.xml.rels, and a target
    // such as ../drawings/drawing1.xml becomes xl/drawings/drawing1.xml, one folder dropped from
    // the base for each "../". No .rels part gives an empty hash.
    QHash<QString, QByteArray> targets;
    const int slash = part.lastIndexOf('/');
    const QByteArray folder = part.left(slash);
    const QByteArray rels = folder + "/_rels/" + part.mid(slash + 1) + ".rels";
    if (!zip.find(rels))
        return targets;
    QXmlStreamReader xml(zip.readAll(rels));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            QByteArray target = xml.attributes().value(QLatin1String("Target")).toUtf8();
            QByteArray base = folder;
            while (target.startsWith("../")) {
                target.remove(0, 3);
                base = base.left(base.lastIndexOf('/'));
            }
            targets.insert(xml.attributes().value(QLatin1String("Id")).toString(), base + '/' + target);
        }
    }
    return targets;
}

// One call the replay makes, kept until a batch is played.
struct Call
{
    // Kind decides which fields play uses. TextAt is an offset into the batch's text buffer rather
    // than a pointer, as the buffer can move when it grows.
    enum Kind { RowHeight, Text, Blank, Number, Merge } Kind = Text;
    int Row = 0;
    int Column = 0;
    int LastRow = 0;
    int LastColumn = 0;
    int Style = 0;
    double Value = 0;
    int TextAt = 0;
};

struct MergedRange
{
    // The far corner of a merged range, kept under the key of its first cell.
    int LastRow;
    int LastColumn;
};

qint64 key(int row, int column)
{
    // The row goes above the low 20 bits, so keys stay distinct while columns are below 2^20.
    return (qint64(row) << 20) | column;
}

}

bool XlsxReplay::fail(const QString& text)
{
    // Only the first error text is kept; returning false lets callers end with return fail(...).
    if (m_error.isEmpty())
        m_error = text;
    return false;
}

bool XlsxReplay::addFormats(ZipEntries& zip)
{
    // Fonts, fills and borders are gathered in file order, as the ids in each xf count into these
    // lists, so they have to come before cellXfs in the file.
    struct Font { double Size = 11; QByteArray Name; };
    struct Fill { bool Solid = false; lxw_color_t Colour = 0; };
    QList<Font> fonts;
    QList<Fill> fills;
    QList<bool> thinBorders;
    QXmlStreamReader xml(zip.readAll("xl/styles.xml"));
    QString section;
    bool inXfs = false;
    QList<lxw_format*> made;
    lxw_format* current = nullptr;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs"))
            inXfs = false;
        if (!xml.isStartElement())
            continue;
        const QStringRef name = xml.name();
        const QXmlStreamAttributes a = xml.attributes();
        if (name == QLatin1String("font")) {
            fonts << Font();
        } else if (name == QLatin1String("sz") && !fonts.isEmpty()) {
            fonts.last().Size = a.value(QLatin1String("val")).toDouble();
        } else if (name == QLatin1String("name") && !fonts.isEmpty()) {
            fonts.last().Name = a.value(QLatin1String("val")).toUtf8();
        } else if (name == QLatin1String("fill")) {
            fills << Fill();
        } else if (name == QLatin1String("patternFill") && !fills.isEmpty()) {
            fills.last().Solid = a.value(QLatin1String("patternType")) == QLatin1String("solid");
        } else if (name == QLatin1String("fgColor") && !fills.isEmpty()) {
            // The colour's alpha byte is dropped: "FF00B050" gives 0x00B050.
            fills.last().Colour = a.value(QLatin1String("rgb")).toUInt(nullptr, 16) & 0xFFFFFF;
        } else if (name == QLatin1String("border")) {
            thinBorders << false;
        } else if (name == QLatin1String("left") && !thinBorders.isEmpty()) {
            // A border counts as thin when its left side is thin; the other sides are not read.
            thinBorders.last() = a.value(QLatin1String("style")) == QLatin1String("thin");
        } else if (name == QLatin1String("cellXfs")) {
            // Only xf elements inside cellXfs become formats, not those of cellStyleXfs.
            inXfs = true;
        } else if (inXfs && name == QLatin1String("xf")) {
            current = nullptr;
            const int font = a.value(QLatin1String("fontId")).toInt();
            const int fill = a.value(QLatin1String("fillId")).toInt();
            const int border = a.value(QLatin1String("borderId")).toInt();
            // The first xf of cellXfs is style 0, kept as null so cells of style 0 take the
            // workbook's default; current stays null, so that xf's alignment is not applied.
            if (m_formats.isEmpty()) {
                m_formats << nullptr;  // the workbook's own default
                continue;
            }
            m_watch.start();
            current = workbook_add_format(m_workbook);
            // An id with no matching font, fill or border ends the replay with the number of the
            // format being made.
            if (!current || font >= fonts.size() || fill >= fills.size() || border >= thinBorders.size())
                return fail(QStringLiteral("format %1").arg(m_formats.size()));
            format_set_font_name(current, fonts.at(font).Name.constData());
            format_set_font_size(current, fonts.at(font).Size);
            if (thinBorders.at(border))
                format_set_border(current, LXW_BORDER_THIN);
            if (fills.at(fill).Solid) {
                format_set_pattern(current, LXW_PATTERN_SOLID);
                format_set_bg_color(current, fills.at(fill).Colour);
            }
            m_watch.stop();
            m_formats << current;
        } else if (inXfs && current && name == QLatin1String("alignment")) {
            m_watch.start();
            const QStringRef horizontal = a.value(QLatin1String("horizontal"));
            if (horizontal == QLatin1String("center"))
                format_set_align(current, LXW_ALIGN_CENTER);
            else if (horizontal == QLatin1String("left"))
                format_set_align(current, LXW_ALIGN_LEFT);
            if (a.value(QLatin1String("vertical")) == QLatin1String("center"))
                format_set_align(current, LXW_ALIGN_VERTICAL_CENTER);
            m_watch.stop();
        }
    }
    if (xml.hasError())
        return fail(QStringLiteral("styles: %1").arg(xml.errorString()));
    // Indices are handed out on first use; taking them in the source's
    // order gives every cell the same format number.
    m_watch.start();
    // Format i must get index i, the number cells refer to; identical formats share an index, so a
    // source with duplicate xfs fails here.
    for (int i = 1; i < m_formats.size(); ++i) {
        if (lxw_format_get_xf_index(m_formats.at(i)) != i)
            return fail(QStringLiteral("format %1 is a copy of another").arg(i));
    }
    m_watch.stop();
    return true;
}

QList<XlsxReplay::Picture> XlsxReplay::pictures(ZipEntries& zip, int index)
{
    QList<Picture> list;
    // Each drawing of the sheet has relationships of its own, mapping a picture's r:embed id to
    // its media part.
    for (const QByteArray& drawing : relationships(zip, sheetPart(index))) {
        if (!drawing.contains("/drawings/"))
            continue;
        const QHash<QString, QByteArray> media = relationships(zip, drawing);
        QXmlStreamReader xml(zip.readAll(drawing));
        bool inFrom = false;
        Picture picture;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == QLatin1String("from"))
                inFrom = false;
            if (!xml.isStartElement())
                continue;
            // Only the anchor's from corner is kept, 0-based; each blip adds the picture at the
            // last from corner seen.
            if (xml.name() == QLatin1String("from")) {
                inFrom = true;
            } else if (inFrom && xml.name() == QLatin1String("col")) {
                picture.Column = xml.readElementText().toInt();
            } else if (inFrom && xml.name() == QLatin1String("row")) {
                picture.Row = xml.readElementText().toInt();
            } else if (xml.name() == QLatin1String("blip")) {
                picture.Png = zip.readAll(media.value(xml.attributes().value(QLatin1String("r:embed")).toString()));
                list << picture;
            }
        }
    }
    return list;
}

bool XlsxReplay::writeSheet(ZipEntries& zip, int index, const QString& name)
{
    const ZipEntries::Entry* part = zip.find(sheetPart(index));
    if (!part)
        return fail(QStringLiteral("no sheet %1").arg(index + 1));

    // Column widths come before the cells and merged ranges after them, and
    // a constant-memory sheet needs both before the rows: a first reading.
    struct Width { int First; int Last; double Width; };
    QList<Width> widths;
    QHash<qint64, MergedRange> merges;
    QHash<int, QList<QPair<int, int>>> mergedColumns;
    SheetXmlScanner first;
    first.column = [&widths](int from, int to, double width) {
        // The file holds the width plus the cell padding (5 pixels at 7
        // pixels a character); what the writer was given is what gives the
        // same pixel count.
        const int pixels = int(width * 7 + 0.5);
        // A stored 10.71 is 75 pixels, and (75 − 5) / 7 gives the 10 the writer was given; widths
        // under 1 pass unchanged.
        widths << Width{from, to, width < 1 ? width : (pixels - 5) / 7.0};
    };
    // Each range is kept under its first cell, and each row it covers notes the column span: A1:C2
    // gives key (0, 0) with far corner (1, 2), and span (0, 2) on rows 0 and 1.
    first.merge = [&](int row, int column, int lastRow, int lastColumn) {
        merges.insert(key(row, column), MergedRange{lastRow, lastColumn});
        for (int r = row; r <= lastRow; ++r)
            mergedColumns[r] << qMakePair(column, lastColumn);
    };
    if (!zip.read(*part, [&first](const char* data, int size) {
            first.feed(data, size);
            return true;
        }) || !first.finish())
        return fail(QStringLiteral("sheet %1: %2 %3").arg(index + 1).arg(zip.errorText(), QString::fromUtf8(first.errorText())));
    // Pictures are read before the sheet is added, so they go in with the widths before any row is
    // written.
    const QList<Picture> images = pictures(zip, index);

    m_watch.start();
    const QByteArray utf8 = name.toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(m_workbook, utf8.constData());
    if (!sheet)
        return fail(QStringLiteral("cannot add sheet %1").arg(name));
    for (const Width& w : widths) {
        if (worksheet_set_column(sheet, lxw_col_t(w.First), lxw_col_t(w.Last), w.Width, nullptr) != LXW_NO_ERROR)
            return fail(QStringLiteral("column width"));
    }
    for (const Picture& p : images) {
        if (worksheet_insert_image_buffer(sheet, lxw_row_t(p.Row), lxw_col_t(p.Column),
                                          reinterpret_cast<const unsigned char*>(p.Png.constData()),
                                          size_t(p.Png.size()))
            != LXW_NO_ERROR)
            return fail(QStringLiteral("picture"));
    }
    // The first sheet is the one shown when the workbook opens.
    if (index == 0) {
        worksheet_activate(sheet);
        worksheet_select(sheet);
    }
    m_watch.stop();

    std::vector<Call> calls;
    QByteArray texts;
    bool ok = true;
    // Style 0 and numbers with no format give null, the workbook default.
    const auto format = [this](int style) { return style > 0 && style < m_formats.size() ? m_formats.at(style) : nullptr; };
    // Plays the queued calls in order and stops at the first one the writer refuses, setting ok to
    // false; both buffers are cleared either way, so offsets start again at 0.
    const auto play = [&]() {
        m_watch.start();
        for (const Call& c : calls) {
            lxw_error e = LXW_NO_ERROR;
            const char* text = texts.constData() + c.TextAt;
            switch (c.Kind) {
            case Call::RowHeight: e = worksheet_set_row(sheet, lxw_row_t(c.Row), c.Value, nullptr); break;
            case Call::Text:
                e = worksheet_write_string(sheet, lxw_row_t(c.Row), lxw_col_t(c.Column), text, format(c.Style));
                break;
            case Call::Blank: e = worksheet_write_blank(sheet, lxw_row_t(c.Row), lxw_col_t(c.Column), format(c.Style)); break;
            case Call::Number:
                e = worksheet_write_number(sheet, lxw_row_t(c.Row), lxw_col_t(c.Column), c.Value, format(c.Style));
                break;
            case Call::Merge:
                // The range takes the text and style of its first cell.
                e = worksheet_merge_range(sheet, lxw_row_t(c.Row), lxw_col_t(c.Column), lxw_row_t(c.LastRow),
                                          lxw_col_t(c.LastColumn), text, format(c.Style));
                break;
            }
            if (e != LXW_NO_ERROR) {
                ok = fail(QStringLiteral("sheet %1, row %2: %3").arg(index + 1).arg(c.Row + 1).arg(QString::fromUtf8(lxw_strerror(e))));
                break;
            }
        }
        m_watch.stop();
        calls.clear();
        texts.clear();
    };

    SheetXmlScanner second;
    // Row heights are queued in the file's order, so a row's height comes before its cells.
    second.rowHeight = [&calls](int row, double height) {
        Call c;
        c.Kind = Call::RowHeight;
        c.Row = row;
        c.Value = height;
        calls.push_back(c);
    };
    second.cell = [&](const SheetXmlScanner::Cell& cell) {
        Call c;
        c.Row = cell.Row;
        c.Column = cell.Column;
        c.Style = cell.Style;
        c.TextAt = texts.size();
        // The first cell of a merged range is written as the range; any other cell inside a range
        // on that row is dropped.
        const auto merged = merges.constFind(key(cell.Row, cell.Column));
        if (merged != merges.constEnd()) {
            c.Kind = Call::Merge;
            c.LastRow = merged->LastRow;
            c.LastColumn = merged->LastColumn;
        } else {
            // The other cells of a merged range come with the range.
            const auto ranges = mergedColumns.constFind(cell.Row);
            if (ranges != mergedColumns.constEnd()) {
                for (const auto& range : *ranges) {
                    if (cell.Column >= range.first && cell.Column <= range.second)
                        return;
                }
            }
            c.Kind = cell.Type == SheetXmlScanner::Text     ? Call::Text
                     : cell.Type == SheetXmlScanner::Number ? Call::Number
                                                            : Call::Blank;
            // Numbers are parsed from the text as written; other kinds keep 0.
            c.Value = cell.Type == SheetXmlScanner::Number ? cell.Text.toDouble() : 0.0;
        }
        // TextAt was taken before this append, and the NUL ends the text where play reads it.
        texts.append(cell.Text).append('\0');
        calls.push_back(c);
    };
    if (!zip.read(*part, [&](const char* data, int size) {
            second.feed(data, size);
            // Playing every 65536 calls bounds how much is queued. After a failed write the
            // callback returns false, and if zip.read then fails, fail keeps the write's error
            // rather than the zip's.
            if (calls.size() >= 65536)
                play();
            return ok;
        }))
        return fail(zip.errorText());
    // Plays the last partial batch; the scanner's errors are checked only after it has been
    // played.
    play();
    if (!second.finish())
        return fail(QStringLiteral("sheet %1: %2").arg(index + 1).arg(QString::fromUtf8(second.errorText())));
    return ok;
}

bool XlsxReplay::replay(const QString& source, const QString& target)
{
    ZipEntries zip(source);
    if (!zip.ok())
        return fail(zip.errorText());
    QStringList names;
    QXmlStreamReader xml(zip.readAll("xl/workbook.xml"));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("sheet"))
            names << xml.attributes().value(QLatin1String("name")).toString();
    }
    // Removes any old file at the target before the workbook is started.
    QFile::remove(target);
    m_watch.start();
    lxw_workbook_options options = {};
    // In constant-memory mode libxlsxwriter writes each row out as it moves on, which is why
    // writeSheet sets widths and pictures first and plays rows in the file's order.
    options.constant_memory = LXW_TRUE;
    const QByteArray path = QFile::encodeName(target);
    m_workbook = workbook_new_opt(path.constData(), &options);
    m_watch.stop();
    if (!m_workbook)
        return fail(QStringLiteral("cannot start %1").arg(target));
    bool ok = addFormats(zip);
    // Stops at the first format or sheet that fails.
    for (int i = 0; ok && i < names.size(); ++i)
        ok = writeSheet(zip, i, names.at(i));
    m_watch.start();
    // The workbook is closed even after a failure, in which case the earlier error stands; a close
    // error is reported only when all else went well. m_closing times the close alone, within
    // m_watch.
    m_closing.start();
    const lxw_error closed = workbook_close(m_workbook);
    m_closing.stop();
    m_watch.stop();
    m_workbook = nullptr;
    if (ok && closed != LXW_NO_ERROR)
        return fail(QString::fromUtf8(lxw_strerror(closed)));
    return ok;
}

QList<XlsxReplay::SheetCount> XlsxReplay::count(const QString& path, QString* error)
{
    QList<SheetCount> counts;
    ZipEntries zip(path);
    // Names in workbook order; the i-th name is matched to the part of sheet i + 1.
    QXmlStreamReader xml(zip.readAll("xl/workbook.xml"));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("sheet")) {
            SheetCount c;
            c.Name = xml.attributes().value(QLatin1String("name")).toString();
            counts << c;
        }
    }
    // On a missing part or a reading error the error text is set and an empty list returned, so
    // error must not be null.
    for (int i = 0; zip.ok() && i < counts.size(); ++i) {
        SheetCount& c = counts[i];
        SheetXmlScanner scanner;
        scanner.rowHeight = [&c](int, double) { ++c.RowHeights; };
        scanner.merge = [&c](int, int, int, int) { ++c.Merges; };
        scanner.cell = [&c](const SheetXmlScanner::Cell& cell) {
            ++(cell.Type == SheetXmlScanner::Text ? c.Texts : cell.Type == SheetXmlScanner::Number ? c.Numbers : c.Blanks);
        };
        const ZipEntries::Entry* part = zip.find(sheetPart(i));
        if (!part || !zip.read(*part, [&scanner](const char* data, int size) {
                scanner.feed(data, size);
                return true;
            }) || !scanner.finish()) {
            *error = QStringLiteral("%1, sheet %2: %3 %4").arg(path).arg(i + 1).arg(zip.errorText(), QString::fromUtf8(scanner.errorText()));
            return {};
        }
    }
    // A zip that cannot be opened skips the loop and returns the names with zero counts, with the
    // zip's error set.
    if (!zip.ok())
        *error = zip.errorText();
    return counts;
}

QStringList XlsxReplay::differingParts(const QString& a, const QString& b, QString* error)
{
    ZipEntries one(a);
    ZipEntries two(b);
    if (!one.ok() || !two.ok()) {
        *error = one.ok() ? two.errorText() : one.errorText();
        return {};
    }
    QStringList differing;
    for (const ZipEntries::Entry& e : one.entries()) {
        // docProps/core.xml, which holds the document properties such as the creation time, is
        // left out of the comparison.
        if (e.Name == "docProps/core.xml")
            continue;
        const ZipEntries::Entry* other = two.find(e.Name);
        // Entries compare by stored CRC and size; a part missing from b is listed here, and one
        // missing from a is listed by the loop below.
        if (!other || other->Crc != e.Crc || other->Size != e.Size)
            differing << QString::fromUtf8(e.Name);
    }
    for (const ZipEntries::Entry& e : two.entries()) {
        if (!one.find(e.Name))
            differing << QString::fromUtf8(e.Name);
    }
    return differing;
}
