/*
 * Splits worksheet XML into tags with byte searches rather than a full XML parser. feed keeps an
 * unfinished tag pending until a later piece completes it, and hands each complete tag's inner
 * text to tag. tag tracks whether a cell is open and whether the text of its <t> or <v> is being
 * collected. It calls whichever of the column, rowHeight, cell and merge callbacks are set. A
 * problem only sets m_error and reading goes on, so the errors surface when finish is called.
 */
#include "SheetXmlScanner.h"

#include <cstring>

namespace {

// The prefix must be followed by the tag's end, a space or '/', so "c" matches `c r="A1"` but not
// "col", and "row" does not match "rows".
bool startsWith(const char* text, int size, const char* prefix)
{
    const int n = int(std::strlen(prefix));
    return size >= n && std::memcmp(text, prefix, size_t(n)) == 0
           && (size == n || text[n] == ' ' || text[n] == '/' || prefix[n - 1] == ' ');
}

// The value of name="..." inside one tag, or an empty array.
QByteArray attribute(const char* text, int size, const char* name)
{
    // The leading space keeps "s" from matching the end of spans="..."; the value comes back as
    // written, with no entities undone.
    const QByteArray key = QByteArray(" ") + name + "=\"";
    const char* end = text + size;
    const char* at = static_cast<const char*>(memmem(text, size_t(size), key.constData(), size_t(key.size())));
    if (!at)
        return QByteArray();
    at += key.size();
    const char* close = static_cast<const char*>(std::memchr(at, '"', size_t(end - at)));
    return close ? QByteArray(at, int(close - at)) : QByteArray();
}

bool selfClosing(const char* text, int size)
{
    return size > 0 && text[size - 1] == '/';
}

}

// Letters count in base 26 with A as 1, so "AB12" gives column 1 × 26 + 2 = 28 and row 12,
// returned as 27 and 11. Lowercase letters, a missing part, anything after the digits or row 0
// give false.
bool SheetXmlScanner::cellReference(const char* text, int size, int* row, int* column)
{
    int i = 0;
    int c = 0;
    while (i < size && text[i] >= 'A' && text[i] <= 'Z')
        c = c * 26 + (text[i++] - 'A' + 1);
    int r = 0;
    const int digits = i;
    while (i < size && text[i] >= '0' && text[i] <= '9')
        r = r * 10 + (text[i++] - '0');
    if (c == 0 || i == digits || i != size || r == 0)
        return false;
    *row = r - 1;
    *column = c - 1;
    return true;
}

// Only the five named entities are undone; numeric references and unknown names stay as written,
// and "&amp;lt;" becomes "&lt;" because scanning resumes after each entity.
QByteArray SheetXmlScanner::unescaped(const char* text, int size)
{
    QByteArray out;
    out.reserve(size);
    static const struct { const char* name; char c; } kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (int i = 0; i < size; ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        bool known = false;
        for (const auto& e : kEntities) {
            const int n = int(std::strlen(e.name));
            if (size - i >= n && std::memcmp(text + i, e.name, size_t(n)) == 0) {
                out += e.c;
                i += n - 1;
                known = true;
                break;
            }
        }
        if (!known)
            out += text[i];
    }
    return out;
}

void SheetXmlScanner::feed(const char* data, int size)
{
    m_pending.append(data, size);
    const char* begin = m_pending.constData();
    const char* end = begin + m_pending.size();
    const char* p = begin;
    while (p < end) {
        // Text before the next '<' belongs to an open <t> or <v> only while m_inText is set.
        const char* open = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)));
        if (!open) {
            if (m_inText)
                m_text.append(p, int(end - p));
            p = end;
            break;
        }
        const char* close = static_cast<const char*>(std::memchr(open, '>', size_t(end - open)));
        // An unfinished tag stays pending together with the text before it, so that text is
        // collected once, when the tag completes.
        if (!close)
            break;
        if (m_inText)
            m_text.append(p, int(open - p));
        tag(open + 1, int(close - open - 1));
        p = close + 1;
    }
    m_pending.remove(0, int(p - begin));
}

void SheetXmlScanner::tag(const char* t, int n)
{
    if (startsWith(t, n, "c")) {
        m_cell = Cell();
        int row = 0;
        int column = 0;
        const QByteArray ref = attribute(t, n, "r");
        // A missing or malformed r sets the error and skips the rest of the tag.
        if (!cellReference(ref.constData(), ref.size(), &row, &column)) {
            m_error = "cell without a reference";
            return;
        }
        m_cell.Row = row;
        m_cell.Column = column;
        m_cell.Style = attribute(t, n, "s").toInt();
        const QByteArray type = attribute(t, n, "t");
        // inlineStr and str cells are text; any other type, such as shared strings, sets the
        // error.
        if (type == "inlineStr" || type == "str")
            m_cell.Type = Text;
        else if (type.isEmpty() || type == "n")
            m_cell.Type = Blank;  // a number once a <v> follows
        else
            m_error = "cell of type " + type;
        m_text.clear();
        // A self-closing <c .../> has no </c>, so a blank one is reported here, while a text cell
        // without text is an error.
        if (selfClosing(t, n)) {
            if (m_cell.Type != Blank)
                m_error = "empty text cell";
            else if (cell)
                cell(m_cell);
        } else {
            m_inCell = true;
        }
    } else if (m_inCell && (startsWith(t, n, "t") || startsWith(t, n, "v"))) {
        // A <v> makes the cell a number; a self-closing <t/> or <v/> collects nothing.
        if (t[0] == 'v')
            m_cell.Type = Number;
        m_inText = !selfClosing(t, n);
    } else if (m_inCell && (startsWith(t, n, "/t") || startsWith(t, n, "/v"))) {
        m_inText = false;
    } else if (startsWith(t, n, "/c")) {
        m_inCell = false;
        // The collected text is unescaped once, when the cell closes, and the cell is reported
        // with it.
        m_cell.Text = unescaped(m_text.constData(), m_text.size());
        if (cell)
            cell(m_cell);
    } else if (startsWith(t, n, "f")) {
        m_error = "formula";
    } else if (startsWith(t, n, "row")) {
        // Only custom heights are reported, with the 1-based r turned into a 0-based row.
        if (attribute(t, n, "customHeight") == "1" && rowHeight)
            rowHeight(attribute(t, n, "r").toInt() - 1, attribute(t, n, "ht").toDouble());
    } else if (startsWith(t, n, "col")) {
        if (column)
            column(attribute(t, n, "min").toInt() - 1, attribute(t, n, "max").toInt() - 1,
                   attribute(t, n, "width").toDouble());
    } else if (startsWith(t, n, "mergeCell")) {
        // "A1:C2" gives row 0, columns 0 to 2 and last row 1; a range without a colon or with a
        // bad reference sets the error.
        const QByteArray ref = attribute(t, n, "ref");
        const int colon = ref.indexOf(':');
        int row = 0;
        int first = 0;
        int lastRow = 0;
        int last = 0;
        if (colon < 0 || !cellReference(ref.constData(), colon, &row, &first)
            || !cellReference(ref.constData() + colon + 1, ref.size() - colon - 1, &lastRow, &last))
            m_error = "merged range " + ref;
        else if (merge)
            merge(row, first, lastRow, last);
    }
}
