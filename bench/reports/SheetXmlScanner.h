#pragma once

#include <QByteArray>

#include <functional>

// Reads a worksheet's XML as libxlsxwriter writes it, fed in pieces of any
// size, and reports what a workbook writer was asked to put there: column
// widths, row heights, cells and merged ranges. Rows and columns are 0-based.
class SheetXmlScanner
{
public:
    enum CellType { Text, Blank, Number };
    struct Cell
    {
        int Row = 0;
        int Column = 0;
        int Style = 0;  // the cell format index; 0 is the workbook default
        CellType Type = Blank;
        QByteArray Text;  // unescaped UTF-8, or the number as written
    };

    std::function<void(int first, int last, double width)> column;
    std::function<void(int row, double height)> rowHeight;
    std::function<void(const Cell& cell)> cell;
    std::function<void(int row, int first, int lastRow, int last)> merge;

    void feed(const char* data, int size);
    // False when the XML ended inside a tag or held something this reader
    // does not know (formulas, shared strings).
    bool finish() const { return m_pending.isEmpty() && m_error.isEmpty(); }
    const QByteArray& errorText() const { return m_error; }

    // "AB12" as 0-based row and column.
    static bool cellReference(const char* text, int size, int* row, int* column);
    static QByteArray unescaped(const char* text, int size);

private:
    void tag(const char* text, int size);

    QByteArray m_pending;
    QByteArray m_text;
    Cell m_cell;
    bool m_inCell = false;
    bool m_inText = false;
    QByteArray m_error;
};
