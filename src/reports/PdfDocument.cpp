/*
 * Wraps a ReplaceFile in a QPdfWriter and a QPainter. The constructor opens the file and begins
 * painting, and newPage records a refused page. finish ends the painter, drops the writer, and
 * then commits or cancels the file, once only.
 */
#include "PdfDocument.h"

#include "ReplaceFile.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

PdfDocument::PdfDocument(const QString& fileName, QPageLayout::Orientation orientation, const QMarginsF& margins,
                         QPageLayout::Unit unit)
    : m_file(std::make_unique<ReplaceFile>(fileName))
{
    // Replaces a link under the name instead of writing where it points.
    m_open = m_file->open();
    // Writer and painter stay null, and isOpen is false from here on.
    if (!m_open) {
        m_fileError = m_file->errorString();
        return;
    }
    m_writer = std::make_unique<QPdfWriter>(m_file->device());
    m_writer->setResolution(300);
    m_writer->setPageSize(QPageSize(QPageSize::A4));
    m_writer->setPageOrientation(orientation);
    m_writer->setPageMargins(margins, unit);
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_writer.get())) {
        m_failed = true;
        return;
    }
    // In device pixels at the 300 dpi set above.
    m_pageWidth = m_painter->viewport().width();
    m_pageHeight = m_painter->viewport().height();
}

PdfDocument::~PdfDocument()
{
    if (!m_finished)
        finish(false);
}

bool PdfDocument::newPage()
{
    if (!isOpen())
        return false;
    if (!m_writer->newPage())
        m_failed = true;
    return isOpen();
}

bool PdfDocument::finish(bool commit)
{
    if (m_finished)
        return false;
    m_finished = true;
    bool ok = m_open && !m_failed;
    // The painter must end before the writer is destroyed; a false result from end fails the
    // document.
    if (m_painter && m_painter->isActive())
        ok = m_painter->end() && ok;
    m_painter.reset();
    m_writer.reset();
    if (!m_open)
        return false;
    // A write the file system refused (a full disk) fails the document as
    // the file's fault, not the drawing's.
    const bool drawn = ok && m_file->handed() > 0;
    const bool refused = m_file->writeRefused();
    // When the file system refused a write, commit is still called even if drawing failed, so the
    // result and fileError come from the file itself.
    if (commit && (refused || drawn)) {
        if (m_file->commit())
            return true;
        m_fileError = m_file->errorString();
        return false;
    }
    m_file->cancel();
    return false;
}
