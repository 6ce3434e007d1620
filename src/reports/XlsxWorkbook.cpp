#include "XlsxWorkbook.h"

#include "ReplaceFile.h"
#include "XmlNesting.h"
#include "ZipEntries.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <xlsxwriter.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace {

const QString kRefused = QStringLiteral("[]:*?/\\");

// The closing writes one part at a time and lets each go before the next:
// at most a sheet's rows with its head and tail (the columns, the merged
// cells, the page set-up: a few kilobytes), or the theme (7 kB).
constexpr qint64 kPartBeyondRows = 64 << 10;

// Errors of the library's own temporary files, as against the package's.
bool isTemporaryError(lxw_error error)
{
    return error == LXW_ERROR_CREATING_TMPFILE || error == LXW_ERROR_READING_TMPFILE;
}

// Errors of writing the package, as against errors of the content.
bool isFileError(lxw_error error)
{
    switch (error) {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return true;
    default:
        return false;
    }
}

// The sheets' row files (constant-memory mode keeps each sheet's rows in an
// unnamed temporary file). libxlsxwriter closes one only when it writes that
// sheet into the package: when the package fails before (a full disk), it
// frees the workbook with the file still open, and the descriptor and the
// rows' space on the disk would stay until the program ends. A second
// descriptor of each keeps its inode ours while the workbook closes, so that
// a descriptor found still on it afterwards is the one left open; it holds
// the rows' room until the parts are read back.
struct RowFile
{
    int fd = -1;
    int kept = -1;
};

QList<RowFile> rowFilesOf(lxw_workbook* workbook)
{
    QList<RowFile> files;
    lxw_worksheet* sheet = nullptr;
    LXW_FOREACH_WORKSHEET(sheet, workbook)
    {
        if (!sheet->optimize_tmpfile)
            continue;
        RowFile file;
        file.fd = ::fileno(sheet->optimize_tmpfile);
        file.kept = file.fd < 0 ? -1 : ::fcntl(file.fd, F_DUPFD_CLOEXEC, 0);
        if (file.kept >= 0)
            files << file;
    }
    return files;
}

void closeLeftOpen(const QList<RowFile>& files)
{
    for (const RowFile& file : files) {
        struct stat left {};
        struct stat kept {};
        if (::fstat(file.fd, &left) == 0 && ::fstat(file.kept, &kept) == 0 && left.st_dev == kept.st_dev
            && left.st_ino == kept.st_ino)
            ::close(file.fd);
        ::close(file.kept);
    }
}

std::function<void()>& closingHook()
{
    static std::function<void()> hook;
    return hook;
}

// QDir::tempPath() is the folder's canonical path, which a folder that is
// not there has not: the name the user gave is kept for the message.
QString temporaryFolder()
{
    const QString canonical = QDir::tempPath();
    if (!canonical.isEmpty())
        return canonical;
    const QString named = QFile::decodeName(qgetenv("TMPDIR"));
    return QDir::cleanPath(named.isEmpty() ? QStringLiteral("/tmp") : named);
}

lxw_color_t rgb(const QColor& colour)
{
    return (lxw_color_t(colour.red()) << 16) | (lxw_color_t(colour.green()) << 8) | lxw_color_t(colour.blue());
}

}

XlsxWorkbook::XlsxWorkbook(const QString& path)
    : m_path(QFileInfo(path).absoluteFilePath()), m_file(m_path)
{
    if (!m_file.open(false)) {
        m_fileError = m_file.errorString();
        fail(QStringLiteral("cannot write %1: %2").arg(m_path, m_file.errorString()));
        return;
    }
    m_tempPath = m_file.writePath();

    // Named to the library, so that the room reserved for its closing is
    // taken where it writes (it would look at TMPDIR, TMP and TEMP itself).
    m_temporaryFolder = QFile::encodeName(temporaryFolder());
    // The library tries other folders when the one named cannot take its
    // files (/tmp last): the report's rows would go where the user did not
    // send them.
    const int folder = ::open(m_temporaryFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        temporaryFailed(errno, "temporary folder");
        return;
    }
    ::close(folder);
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = m_temporaryFolder.data();
    const QByteArray name = QFile::encodeName(m_tempPath);
    m_workbook = workbook_new_opt(name.constData(), &options);
    if (!m_workbook)
        fail(QStringLiteral("cannot start the workbook"));
}

XlsxWorkbook::~XlsxWorkbook()
{
    if (!m_closed) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("not saved");
        save();
    }
}

bool XlsxWorkbook::fail(const QString& text)
{
    if (m_error.isEmpty()) {
        m_error = text;
        qDebug() << "xlsx:" << text;
    }
    return false;
}

bool XlsxWorkbook::temporaryFailed(int reason, const char* what)
{
    const QString folder = QFile::decodeName(m_temporaryFolder);
    const QString why = reason != 0 ? QString::fromLocal8Bit(std::strerror(reason)) : tr("写入失败");
    if (ok())
        m_fileError = tr("临时文件夹%1：%2").arg(folder, why);
    return fail(QStringLiteral("temporary folder %1, %2: %3").arg(folder, QLatin1String(what), why));
}

bool XlsxWorkbook::check(int error, const char* what)
{
    const int reason = errno;
    if (error == LXW_NO_ERROR) {
        // The library writes a sheet's rows into its file a row at a time
        // and never looks at the result: a refused write shows only in the
        // file's error flag, and errno still holds why.
        if (m_sheet && m_sheet->optimize_tmpfile && ::ferror_unlocked(m_sheet->optimize_tmpfile))
            return temporaryFailed(reason, "rows");
        return true;
    }
    // libxlsxwriter keeps pictures and, in constant-memory mode, rows in
    // temporary files and writes the package only when closed: a failure of
    // those files is the file system's (a full disk), its reason in errno.
    if (isTemporaryError(lxw_error(error)))
        return temporaryFailed(reason, what);
    if (ok() && isFileError(lxw_error(error)))
        m_fileError = reason != 0 ? QString::fromLocal8Bit(std::strerror(reason))
                                  : QString::fromUtf8(lxw_strerror(lxw_error(error)));
    return fail(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(lxw_strerror(lxw_error(error)))));
}

QString XlsxWorkbook::sheetName(const QString& name)
{
    QString cut;
    for (const QChar c : name)
        cut += kRefused.contains(c) ? QLatin1Char('_') : c;
    while (cut.startsWith(QLatin1Char('\'')))
        cut.remove(0, 1);
    // Excel counts characters; cut without splitting a surrogate pair.
    if (cut.size() > 31)
        cut.truncate(cut.at(30).isHighSurrogate() ? 30 : 31);
    while (cut.endsWith(QLatin1Char('\'')))
        cut.chop(1);
    return cut;
}

bool XlsxWorkbook::addSheet(const QString& name)
{
    if (!ok() || m_closed)
        return false;
    const QString sheet = sheetName(name);
    if (sheet.isEmpty())
        return fail(QStringLiteral("empty sheet name"));
    for (const QString& existing : m_sheetNames) {
        if (existing.compare(sheet, Qt::CaseInsensitive) == 0)
            return fail(QStringLiteral("sheet %1 exists already").arg(sheet));
    }
    const QByteArray utf8 = sheet.toUtf8();
    if (!check(workbook_validate_sheet_name(m_workbook, utf8.constData()), "sheet name"))
        return false;
    m_sheet = workbook_add_worksheet(m_workbook, utf8.constData());
    if (!m_sheet)
        return fail(QStringLiteral("cannot add sheet %1").arg(sheet));
    if (!m_firstSheet)
        m_firstSheet = m_sheet;
    m_sheetNames << sheet;
    return true;
}

lxw_format* XlsxWorkbook::format(const Format& f)
{
    // Looked up for every cell: a number, not a text.
    const quint64 key = (quint64(qRound(f.FontSize * 10)) << 40) | (quint64(f.Horizontal) << 34)
                        | (quint64(f.Border) << 33) | (quint64(f.Background.isValid()) << 32)
                        | (f.Background.isValid() ? f.Background.rgb() & 0xFFFFFF : 0);
    if (key == m_lastKey && m_lastFormat)
        return m_lastFormat;
    if (lxw_format* known = m_formats.value(key)) {
        m_lastKey = key;
        m_lastFormat = known;
        return known;
    }
    lxw_format* made = workbook_add_format(m_workbook);
    if (!made)
        return nullptr;
    format_set_font_name(made, "宋体");
    format_set_font_size(made, f.FontSize);
    format_set_align(made, f.Horizontal == Center ? LXW_ALIGN_CENTER : LXW_ALIGN_LEFT);
    format_set_align(made, LXW_ALIGN_VERTICAL_CENTER);
    if (f.Border)
        format_set_border(made, LXW_BORDER_THIN);
    if (f.Background.isValid()) {
        format_set_pattern(made, LXW_PATTERN_SOLID);
        format_set_bg_color(made, rgb(f.Background));
    }
    m_formats.insert(key, made);
    return made;
}

const char* XlsxWorkbook::utf8(const QString& text)
{
    // Encoded into one buffer that keeps its room, instead of a new array
    // per cell; texts with surrogates go the long way, so that every text is
    // encoded exactly as QString::toUtf8 encodes it.
    const int size = text.size();
    if (m_utf8.size() < 3 * size + 1)
        m_utf8.resize(3 * size + 1);
    char* out = m_utf8.data();
    const QChar* in = text.constData();
    for (int i = 0; i < size; ++i) {
        const ushort c = in[i].unicode();
        if (c < 0x80) {
            *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            m_utf8 = text.toUtf8();
            return m_utf8.constData();
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    *out = '\0';
    return m_utf8.constData();
}

bool XlsxWorkbook::writeText(int row, int column, const QString& text, const Format& f)
{
    return writeUtf8(row, column, utf8(text), f);
}

bool XlsxWorkbook::writeUtf8(int row, int column, const char* text, const Format& f)
{
    if (!ok() || !m_sheet || row < 1 || column < 1)
        return ok() ? fail(QStringLiteral("write outside the sheet")) : false;
    lxw_format* cell = format(f);
    if (!cell)
        return fail(QStringLiteral("cannot add a format"));
    return check(worksheet_write_string(m_sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), text, cell), "write");
}

bool XlsxWorkbook::mergeText(int row, int first, int last, const QString& text, const Format& f)
{
    if (!ok() || !m_sheet || row < 1 || first < 1 || last <= first)
        return ok() ? fail(QStringLiteral("merge outside the sheet")) : false;
    lxw_format* cell = format(f);
    if (!cell)
        return fail(QStringLiteral("cannot add a format"));
    return check(worksheet_merge_range(m_sheet, lxw_row_t(row - 1), lxw_col_t(first - 1), lxw_row_t(row - 1),
                                       lxw_col_t(last - 1), utf8(text), cell),
                 "merge");
}

bool XlsxWorkbook::setRowHeight(int row, double height)
{
    if (!ok() || !m_sheet || row < 1)
        return ok() ? fail(QStringLiteral("row outside the sheet")) : false;
    return check(worksheet_set_row(m_sheet, lxw_row_t(row - 1), height, nullptr), "row height");
}

bool XlsxWorkbook::setColumnWidth(int first, int last, double width)
{
    if (!ok() || !m_sheet || first < 1 || last < first)
        return ok() ? fail(QStringLiteral("column outside the sheet")) : false;
    return check(worksheet_set_column(m_sheet, lxw_col_t(first - 1), lxw_col_t(last - 1), width, nullptr),
                 "column width");
}

bool XlsxWorkbook::insertImage(int row0, int column0, const QImage& image)
{
    if (!ok() || !m_sheet || row0 < 0 || column0 < 0)
        return ok() ? fail(QStringLiteral("picture outside the sheet")) : false;
    if (image.isNull())
        return true;
    // libxlsxwriter scales a picture by 96 / its resolution: store 96 dpi so
    // that it keeps its pixel size.
    QImage picture = image;
    picture.setDotsPerMeterX(3780);
    picture.setDotsPerMeterY(3780);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
        return fail(QStringLiteral("cannot encode a picture"));
    m_pictures << png;
    errno = 0;
    const lxw_error inserted =
        worksheet_insert_image_buffer(m_sheet, lxw_row_t(row0), lxw_col_t(column0),
                                      reinterpret_cast<const unsigned char*>(m_pictures.last().constData()),
                                      size_t(m_pictures.last().size()));
    // The library copies the picture into a temporary file and reads its
    // size back from there. A picture smaller than the file's buffer reaches
    // the disk only then, unchecked: a full folder leaves nothing to read,
    // and the library calls a PNG of our own making unreadable, with errno
    // saying why.
    const int reason = errno;
    if (inserted != LXW_NO_ERROR && !isTemporaryError(inserted) && reason != 0)
        return temporaryFailed(reason, "picture");
    return check(inserted, "picture");
}

qint64 XlsxWorkbook::packageLength(const QString& path, QString& error)
{
    constexpr int kEndRecord = 22;
    constexpr int kLongestComment = 0xFFFF;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return -1;
    }
    const qint64 size = file.size();
    const qint64 tailSize = qMin<qint64>(size, kEndRecord + kLongestComment);
    QByteArray tail;
    if (file.seek(size - tailSize))
        tail = file.read(tailSize);
    if (tail.size() != tailSize) {
        error = file.errorString();
        return -1;
    }
    const auto* bytes = reinterpret_cast<const uchar*>(tail.constData());
    const auto number = [bytes](int at, int length) {
        quint64 value = 0;
        for (int i = length - 1; i >= 0; --i)
            value = (value << 8) | bytes[at + i];
        return value;
    };
    // The record is the last thing written: it ends the file exactly, its
    // comment included. A package over 4 GB would need the 64-bit records,
    // which the library does not write.
    for (int at = int(tail.size()) - kEndRecord; at >= 0; --at) {
        if (number(at, 4) != 0x06054b50 || at + kEndRecord + int(number(at + 20, 2)) != tail.size())
            continue;
        const quint64 directorySize = number(at + 12, 4);
        const quint64 directoryStart = number(at + 16, 4);
        if (directoryStart == 0xFFFFFFFF)
            break;
        return qint64(directoryStart + directorySize) + kEndRecord + qint64(number(at + 20, 2));
    }
    error = tr("工作簿不完整：文件末尾没有ZIP结束记录");
    return -1;
}

bool XlsxWorkbook::rowsWritten(qint64* largest)
{
    lxw_worksheet* sheet = nullptr;
    LXW_FOREACH_WORKSHEET(sheet, m_workbook)
    {
        FILE* rows = sheet->optimize_tmpfile;
        m_sheetData << -1;
        if (!rows)
            continue;
        // The row still held in memory goes to the file now: the closing
        // would write it without a look at the result.
        if (sheet->optimize_row)
            lxw_worksheet_write_single_row(sheet);
        errno = 0;
        if (std::fflush(rows) != 0 || std::ferror(rows))
            return temporaryFailed(errno, "last rows");
        // The closing copies these bytes, and only these, into the sheet's
        // part between <sheetData> and </sheetData>.
        m_sheetData.last() = sheet->dim_rowmin == LXW_ROW_MAX ? 0 : ::ftello(rows);
        *largest = qMax<qint64>(*largest, m_sheetData.last());
    }
    return true;
}

int XlsxWorkbook::roomRefused(qint64 bytes) const
{
    const int fd = ::open(m_temporaryFolder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EOPNOTSUPP || errno == EISDIR ? 0 : errno;
    const int refused = ::posix_fallocate(fd, 0, off_t(bytes));
    ::close(fd);
    return refused;
}

bool XlsxWorkbook::partsWhole(const QString& path, const QList<QByteArray>& pictures, const QList<qint64>& sheetData,
                              QString* part, QString* detail)
{
    const auto refuse = [part, detail](const QByteArray& name, const QString& what) {
        *part = QString::fromUtf8(name);
        *detail = what;
        return false;
    };
    QSet<QPair<quint32, quint32>> handed;
    for (const QByteArray& picture : pictures) {
        const auto crc = quint32(::crc32(0, reinterpret_cast<const Bytef*>(picture.constData()), uInt(picture.size())));
        handed.insert({quint32(picture.size()), crc});
    }
    ZipEntries package(path);
    if (!package.ok())
        return refuse(QByteArray(), package.errorText());
    QSet<QPair<quint32, quint32>> found;
    for (const ZipEntries::Entry& entry : package.entries()) {
        if (entry.Name.startsWith("xl/media/")) {
            if (!handed.contains({entry.Size, entry.Crc}))
                return refuse(entry.Name, QStringLiteral("not a picture handed over"));
            found.insert({entry.Size, entry.Crc});
        }
        const bool xml = entry.Name.endsWith(".xml") || entry.Name.endsWith(".rels");
        XmlNesting nesting;
        qint64 rows = -1;
        for (int i = 0; i < sheetData.size() && rows < 0; ++i) {
            if (entry.Name == "xl/worksheets/sheet" + QByteArray::number(i + 1) + ".xml")
                rows = sheetData.at(i);
        }
        if (rows >= 0)
            nesting.measure(QByteArrayLiteral("sheetData"));
        const bool read = package.read(entry, [&nesting, xml](const char* data, int size) {
            if (xml)
                nesting.feed(data, size);
            return true;
        });
        if (!read)
            return refuse(entry.Name, package.errorText());
        if (xml && !nesting.finish())
            return refuse(entry.Name, QString::fromLatin1(nesting.errorText()));
        if (rows >= 0 && nesting.measured() != rows)
            return refuse(entry.Name,
                          QStringLiteral("%1 bytes of rows where %2 were written").arg(nesting.measured()).arg(rows));
    }
    if (found != handed)
        return refuse(QByteArrayLiteral("xl/media"), QStringLiteral("a picture handed over is missing"));
    return true;
}

void XlsxWorkbook::setClosingHook(std::function<void()> hook)
{
    closingHook() = std::move(hook);
}

bool XlsxWorkbook::save()
{
    if (m_closed)
        return false;
    m_closed = true;
    // Closing, the library copies each sheet's rows into a new temporary
    // file before it lets the rows go, and writes every other part there
    // too, none of it checked; the rows are all still held now. That room
    // is taken from the folder first, in a file without a name, and given
    // back: a folder without it is named with the system's reason before
    // anything is closed.
    qint64 closingNeeds = -1;
    QList<RowFile> rowFiles;
    const auto letRowsGo = qScopeGuard([&rowFiles] { closeLeftOpen(rowFiles); });
    int closeReason = 0;
    if (m_workbook) {
        if (m_firstSheet && ok()) {
            worksheet_activate(m_firstSheet);
            worksheet_select(m_firstSheet);
        }
        // Closing frees the workbook in every case; it must run also after a
        // failure so that no temporary data stays behind.
        qint64 largestRows = 0;
        if (ok() && rowsWritten(&largestRows)) {
            closingNeeds = largestRows + kPartBeyondRows;
            if (const int refused = roomRefused(closingNeeds))
                temporaryFailed(refused, "room for closing");
        }
        if (closingHook())
            closingHook()();
        rowFiles = rowFilesOf(m_workbook);
        errno = 0;
        const lxw_error closed = workbook_close(m_workbook);
        closeReason = errno;
        m_workbook = nullptr;
        m_sheet = nullptr;
        m_firstSheet = nullptr;
        check(closed, "close");
    }
    if (m_tempPath.isEmpty())
        return false;
    if (!ok()) {
        m_pictures.clear();
        m_file.cancel();
        return false;
    }
    // The library writes the file by its name and keeps its own counts: what
    // it handed over is what the package's end record declares, and the
    // file on the disk must be that long.
    QString incomplete;
    const qint64 length = packageLength(m_tempPath, incomplete);
    if (length < 0) {
        m_fileError = incomplete;
        m_file.cancel();
        return fail(QStringLiteral("cannot replace %1: %2").arg(m_path, incomplete));
    }
    QString part;
    QString detail;
    const bool whole = partsWhole(m_tempPath, m_pictures, m_sheetData, &part, &detail);
    m_pictures.clear();
    if (!whole) {
        m_file.cancel();
        // Another program may have filled the folder while the library
        // closed. A write it refused leaves errno set, but the library
        // clears errno before each part's file, so a later part that found
        // room hides it; then the folder itself tells: the room found
        // before closing is asked for again while the rows are still held,
        // and a folder that no longer has it was filled meanwhile. (No
        // look for "no free block": a write of 8 kB fails with 4 kB left,
        // and a quota shows in no block count.)
        int full = closeReason == ENOSPC || closeReason == EDQUOT || closeReason == EFBIG ? closeReason : 0;
        if (full == 0 && closingNeeds >= 0)
            full = roomRefused(closingNeeds);
        if (full != 0) {
            qDebug() << "xlsx: part" << part << "not whole:" << detail;
            return temporaryFailed(full, "closing");
        }
        m_fileError = tr("工作簿的%1不完整").arg(part);
        return fail(QStringLiteral("part %1 not whole: %2").arg(part, detail));
    }
    if (!m_file.commit(length)) {
        m_fileError = m_file.errorString();
        return fail(QStringLiteral("cannot replace %1: %2").arg(m_path, m_file.errorString()));
    }
    return true;
}
