#include "PdfDocument.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

PdfDocument::PdfDocument(const QString& fileName, QPageLayout::Orientation orientation, const QMarginsF& margins,
                         QPageLayout::Unit unit)
    : m_file(std::make_unique<QSaveFile>(fileName))
{
    m_open = m_file->open(QIODevice::WriteOnly);
    if (!m_open)
        return;
    m_writer = std::make_unique<QPdfWriter>(m_file.get());
    m_writer->setResolution(300);
    m_writer->setPageSize(QPageSize(QPageSize::A4));
    m_writer->setPageOrientation(orientation);
    m_writer->setPageMargins(margins, unit);
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_writer.get())) {
        m_failed = true;
        return;
    }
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
    if (m_painter && m_painter->isActive())
        ok = m_painter->end() && ok;
    m_painter.reset();
    m_writer.reset();
    if (!m_open)
        return false;
    if (ok && commit && m_file->error() == QFileDevice::NoError)
        return m_file->commit();
    m_file->cancelWriting();
    m_file->commit();  // with writing cancelled this only removes the temporary file
    return false;
}
