#pragma once

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include "ReplaceFile.h"

#include <functional>
#include <memory>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// A thin adapter over libxlsxwriter in its constant-memory mode. Rows and
// columns are 1-based as the report writers count them; picture anchors
// are 0-based ("row 0, column 0" is the top-left cell). Rows must be written
// top-down: a write to a row above the current one is refused, never
// dropped. The first error fails the workbook: every later call returns
// false and save() removes the temporary file. The workbook is written
// beside the target and renamed over it only after it closed cleanly, so a
// file already at the path stays as it was on any failure (see ReplaceFile:
// a link under the path is replaced, never followed; a read-only file is
// refused).
//
// The library keeps every sheet's rows, its pictures and, while it closes,
// every part of the package in files of its own in the temporary folder, and
// checks few of those writes: a full temporary folder would leave parts
// empty or cut in a package that still looks whole. So the rows' files are
// watched while they are written, the room the closing needs is taken from
// the temporary folder (and given back) before it closes, and each part of
// the package is read back before the rename: every XML part must be whole
// and every picture the one handed over. A part found cut because another
// program filled the folder while it closed is the folder's refusal, named
// with the system's reason like the others.
class XlsxWorkbook
{
    Q_DECLARE_TR_FUNCTIONS(XlsxWorkbook)

public:
    enum Align { Left, Center };
    struct Format
    {
        double FontSize = 12;
        Align Horizontal = Left;
        bool Border = true;
        QColor Background;  // none when invalid
    };

    explicit XlsxWorkbook(const QString& path);
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    bool ok() const { return m_error.isEmpty(); }
    const QString& errorText() const { return m_error; }
    // Why the file system refused the workbook (the file or folder and the
    // system's reason); empty when it did not, also when the content failed.
    const QString& fileError() const { return m_fileError; }

    // Adds a sheet and makes it the current one. Names are cut to 31
    // characters and characters Excel refuses become "_"; a name already in
    // use (in any letter case) is refused.
    bool addSheet(const QString& name);
    QStringList sheetNames() const { return m_sheetNames; }

    bool writeText(int row, int column, const QString& text, const Format& format);
    // Text already in UTF-8 and ending in a zero byte.
    bool writeUtf8(int row, int column, const char* text, const Format& format);
    // One merged cell over columns first..last of one row.
    bool mergeText(int row, int first, int last, const QString& text, const Format& format);
    bool setRowHeight(int row, double height);
    bool setColumnWidth(int first, int last, double width);
    // The picture at its pixel size, anchored at a 0-based cell.
    bool insertImage(int row0, int column0, const QImage& image);

    // Closes the workbook with the first sheet selected and active, then
    // replaces the target. False, with nothing left behind, on any error.
    bool save();

    static QString sheetName(const QString& name);
    // The length of the package in the file as its end record declares it
    // (where the central directory begins, its size, the record and its
    // comment): what the library handed over, since it writes the file
    // itself. -1, with `error` set, when the file does not end in such a
    // record or cannot be read.
    static qint64 packageLength(const QString& path, QString& error);

    // Whether every part of the package at `path` is whole, as read back:
    // every XML part complete (see XmlNesting), every picture one of
    // `pictures` and every one of them there, every part as its checksum
    // says, the rows of sheet i + 1 the `sheetData[i]` bytes written (-1:
    // not known). Else false, with the part and what is wrong with it.
    static bool partsWhole(const QString& path, const QList<QByteArray>& pictures, const QList<qint64>& sheetData,
                           QString* part, QString* detail);

    // Where a test acts as another program on the temporary folder: the
    // room for the closing was found there, the library has not closed yet.
    static void setClosingHook(std::function<void()> hook);

private:
    bool fail(const QString& text);
    bool check(int error, const char* what);
    // The temporary folder refused a write (`what`), for `reason` (an errno value).
    bool temporaryFailed(int reason, const char* what);
    bool rowsWritten(qint64* largest);
    // Why the temporary folder cannot give `bytes` (an errno value), 0
    // when it can or cannot tell.
    int roomRefused(qint64 bytes) const;
    lxw_format* format(const Format& format);
    const char* utf8(const QString& text);

    QString m_path;
    ReplaceFile m_file;
    QString m_tempPath;
    QByteArray m_temporaryFolder;  // handed to the library, kept while it lives
    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_worksheet* m_firstSheet = nullptr;
    QStringList m_sheetNames;
    QHash<quint64, lxw_format*> m_formats;
    // Rows are written cell by cell in one format: the last one found.
    quint64 m_lastKey = 0;
    lxw_format* m_lastFormat = nullptr;
    QByteArray m_utf8;  // reused for every text written
    QList<QByteArray> m_pictures;  // kept until the workbook is closed
    QList<qint64> m_sheetData;     // each sheet's rows, in bytes, as closed
    QString m_error;
    QString m_fileError;
    bool m_closed = false;
};
