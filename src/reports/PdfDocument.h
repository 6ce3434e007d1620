#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QString>

#include <memory>

class QPainter;
class QPdfWriter;
class ReplaceFile;

// One A4 PDF file the program writes, with the painter that draws it. The
// document goes to a temporary file beside the target that replaces the
// target only when finish() is asked to commit and everything came out;
// otherwise nothing is left under the path and an earlier file there stays
// as it was. Every PDF the program writes goes through here.
class PdfDocument
{
public:
    PdfDocument(const QString& fileName, QPageLayout::Orientation orientation, const QMarginsF& margins,
                QPageLayout::Unit unit);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // False when the file could not be opened or a page could not begin.
    bool isOpen() const { return m_open && !m_failed; }
    QPainter& painter() { return *m_painter; }
    QPdfWriter& writer() { return *m_writer; }
    int pageWidth() const { return m_pageWidth; }
    int pageHeight() const { return m_pageHeight; }

    // Begins a further page (the first one exists with the painter).
    bool newPage();

    // Ends the document; with commit the file replaces the target when the
    // painter ended cleanly and no page failed. The result says whether it
    // did. Without commit, or on any failure, the temporary file goes.
    bool finish(bool commit);
    // Why the file system refused the document (the file or folder and the
    // system's reason); empty when it did not, also when drawing failed.
    QString fileError() const { return m_fileError; }

private:
    std::unique_ptr<ReplaceFile> m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
    QString m_fileError;
    bool m_open = false;
    bool m_failed = false;
    bool m_finished = false;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
};
