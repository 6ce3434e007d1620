#include "PdfReportFrame.h"
#include "PdfTextCell.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>

PdfReportFrame::PdfReportFrame(const QString& fileName)
    : m_file(std::make_unique<QSaveFile>(fileName))
{
    m_open = m_file->open(QIODevice::WriteOnly);
    if (!m_open)
        return;
    m_writer = std::make_unique<QPdfWriter>(m_file.get());
    m_writer->setResolution(300);
    m_writer->setPageSize(QPageSize(QPageSize::A4));
    m_writer->setPageOrientation(QPageLayout::Landscape);
    m_writer->setPageMargins(QMarginsF(20, 20, 20, 20));
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_writer.get())) {
        m_failed = true;
        return;
    }
    m_pageWidth = m_painter->viewport().width();
    m_pageHeight = m_painter->viewport().height();
}

PdfReportFrame::~PdfReportFrame()
{
    if (!m_finished)
        finish(false);
}

QColor PdfReportFrame::RuleColour()
{
    return QColor(144, 166, 188);
}

QColor PdfReportFrame::BandColour()
{
    return QColor(205, 205, 193);
}

QImage PdfReportFrame::Logo()
{
    return QImage(QStringLiteral(":/HMQR5800/Image/Logo.png"));
}

void PdfReportFrame::setTitle(const Title& title)
{
    m_title = title;
    if (!m_title.Logo.isNull())
        m_title.Logo = m_title.Logo.scaled(250, 90, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void PdfReportFrame::setSignature(const Signature& signature)
{
    m_signature = signature;
}

bool PdfReportFrame::newPage()
{
    if (!isOpen())
        return false;
    if (m_currentPage > 0 && !m_writer->newPage()) {
        m_failed = true;
        return false;
    }
    ++m_currentPage;
    drawTitle();
    drawSignature();
    return isOpen();
}

void PdfReportFrame::drawTitle()
{
    QPainter& p = *m_painter;
    if (!m_title.Logo.isNull())
        p.drawImage(QRect(0, 0, 250, 90), m_title.Logo);
    p.setPen(QPen(QBrush(Qt::black), 3));
    p.setFont(QFont(Font(), 16));
    PdfTextCell::draw(p, QRect(250, 0, m_pageWidth - 500, 90), Qt::AlignCenter, m_title.Text);
    p.setFont(QFont(Font(), 10));
    PdfTextCell::draw(p, QRect(250, 0, m_pageWidth - 250, 90), Qt::AlignRight | Qt::AlignBottom, m_title.Company);
    p.setPen(QPen(QBrush(RuleColour()), 6));
    p.drawLine(0, 100, m_pageWidth, 100);
    PdfTextCell::draw(p, QRect(0, 106, m_pageWidth / 2, 50), Qt::AlignLeft,
               QStringLiteral("OVHM Temp ") + m_title.Version);
    if (m_title.ShowPrintTime)
        PdfTextCell::draw(p, QRect(m_pageWidth / 2, 106, m_pageWidth / 2, 50), Qt::AlignRight,
                   tr("打印时间：") + m_title.PrintTime);
}

void PdfReportFrame::drawSignature()
{
    QPainter& p = *m_painter;
    const int c = m_pageWidth / 7;
    const int y = m_pageHeight - 70;
    p.setPen(QPen(QBrush(RuleColour()), 6));
    p.drawLine(0, m_pageHeight - 80, m_pageWidth, m_pageHeight - 80);
    p.setFont(QFont(Font(), 12));
    p.setPen(QPen(QBrush(Qt::black), 6));
    QStringList cells;
    switch (m_signature.Mode) {
    case 1:
        if (m_currentPage == 1 || m_currentPage == m_totalPages)
            cells = QStringList{tr("核验人:"), tr("时间:"), tr("审核人:"), tr("时间:")};
        break;
    case 2:
        cells = QStringList{tr("核验人:") + m_signature.Verifier, tr("时间:") + m_signature.PrintTime,
                 tr("审核人:") + m_signature.Reviewer, tr("时间:") + m_signature.PrintTime};
        break;
    default:
        cells = QStringList{tr("核验人:"), tr("时间:"), tr("审核人:"), tr("时间:")};
        break;
    }
    const QRect rects[] = {QRect(10, y, c, 70), QRect(c + 50, y, 2 * c, 70), QRect(3 * c, y, c, 70),
                           QRect(4 * c + 50, y, 2 * c, 70)};
    for (int i = 0; i < cells.size(); ++i)
        p.drawText(rects[i], Qt::AlignLeft, cells.at(i));
    p.drawText(QRect(6 * c, y, c, 70), Qt::AlignRight,
               QString::number(m_currentPage) + QLatin1Char('/') + QString::number(m_totalPages));
    p.setPen(QPen(QBrush(RuleColour()), 6));
    p.drawLine(0, m_pageHeight, m_pageWidth, m_pageHeight);
}

void PdfReportFrame::drawBanner(const QRect& rect)
{
    QPainter& p = *m_painter;
    QPainterPath path;
    path.addRoundedRect(rect, 5, 5, Qt::AbsoluteSize);
    p.setPen(QPen(QBrush(BandColour()), 3));
    p.fillPath(path, BandColour());
    p.drawPath(path);
}

void PdfReportFrame::fillBand(const QRect& rect)
{
    m_painter->fillRect(rect, BandColour());
}

bool PdfReportFrame::finish(bool commit)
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
    ok = ok && commit && m_currentPage == m_totalPages && m_file->error() == QFileDevice::NoError;
    if (ok)
        return m_file->commit();
    m_file->cancelWriting();
    m_file->commit();  // with writing cancelled this only removes the temporary file
    return false;
}
