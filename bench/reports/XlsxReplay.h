#pragma once

#include "SheetXmlScanner.h"
#include "Stopwatch.h"

#include <QList>
#include <QString>
#include <QStringList>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;
class ZipEntries;

// libxlsxwriter alone, writing what another workbook holds: the same sheets,
// cells (text and blank, with the same formats), merged ranges, row heights,
// column widths and pictures, in its constant-memory mode. The source is read
// piece by piece between the library's calls, and only the time spent in
// the library is counted, so the figure is what a writer that had every
// cell text ready would take.
class XlsxReplay
{
public:
    // What one sheet holds, counted from a workbook's XML.
    struct SheetCount
    {
        QString Name;
        qint64 Texts = 0;
        qint64 Blanks = 0;
        qint64 Numbers = 0;
        qint64 Merges = 0;
        qint64 RowHeights = 0;
        qint64 cells() const { return Texts + Blanks + Numbers; }
    };

    // Writes target with the content of source; false (with errorText())
    // when the source holds something this replay does not know.
    bool replay(const QString& source, const QString& target);
    // The library's time: wall and processor, and of it the closing.
    const Stopwatch& time() const { return m_watch; }
    const Stopwatch& closing() const { return m_closing; }
    const QString& errorText() const { return m_error; }

    // The sheets of a workbook and what each holds.
    static QList<SheetCount> count(const QString& path, QString* error);
    // The parts whose content differs between two workbooks (their CRC-32
    // or size), docProps/core.xml (the creation time) left out.
    static QStringList differingParts(const QString& a, const QString& b, QString* error);

private:
    struct Picture
    {
        int Row = 0;
        int Column = 0;
        QByteArray Png;
    };

    bool fail(const QString& text);
    bool addFormats(ZipEntries& zip);
    bool writeSheet(ZipEntries& zip, int index, const QString& name);
    QList<Picture> pictures(ZipEntries& zip, int index);

    lxw_workbook* m_workbook = nullptr;
    QList<lxw_format*> m_formats;  // by format index, 0 the default
    Stopwatch m_watch;
    Stopwatch m_closing;
    QString m_error;
};
