/*
 * Draws the page furniture of a report on a landscape PdfDocument. The caller sets the title, the
 * signature and the total pages, then calls newPage before each page's content, which draws the
 * title block and the signature row. finish commits only when the pages begun equal the announced
 * total.
 */
#include "PdfReportFrame.h"
#include "PdfTextCell.h"

#include "PdfDocument.h"

#include <QPainter>
#include <QPainterPath>

PdfReportFrame::PdfReportFrame(const QString& fileName)
    : m_document(std::make_unique<PdfDocument>(fileName, QPageLayout::Landscape, QMarginsF(20, 20, 20, 20),
                                               QPageLayout::Point))
{
    // Zero when the document did not open.
    m_pageWidth = m_document->pageWidth();
    m_pageHeight = m_document->pageHeight();
}

PdfReportFrame::~PdfReportFrame() = default;

bool PdfReportFrame::isOpen() const
{
    return m_document->isOpen();
}

QPainter& PdfReportFrame::painter()
{
    return m_document->painter();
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
    // Scaled once to the 250×90 box, ignoring aspect ratio, so that each page draws it unscaled.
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
    // The first call only counts, since page 1 already exists; a refused further page leaves the
    // count unchanged.
    if (m_currentPage > 0 && !m_document->newPage())
        return false;
    ++m_currentPage;
    // Both need m_totalPages set beforehand: the signature row prints page/total and, in mode 1,
    // looks for the first and the last page.
    drawTitle();
    drawSignature();
    return isOpen();
}

void PdfReportFrame::drawTitle()
{
    QPainter& p = painter();
    if (!m_title.Logo.isNull())
        p.drawImage(QRect(0, 0, 250, 90), m_title.Logo);
    p.setPen(QPen(QBrush(Qt::black), 3));
    p.setFont(QFont(Font(), 16));
    // The title is centred between the logo and an equal 250 at the right; the company sits
    // right-aligned at the bottom of a band running from 250 to the right edge.
    PdfTextCell::draw(p, QRect(250, 0, m_pageWidth - 500, 90), Qt::AlignCenter, m_title.Text);
    p.setFont(QFont(Font(), 10));
    PdfTextCell::draw(p, QRect(250, 0, m_pageWidth - 250, 90), Qt::AlignRight | Qt::AlignBottom, m_title.Company);
    p.setPen(QPen(QBrush(RuleColour()), 6));
    p.drawLine(0, 100, m_pageWidth, 100);
    // Version and print time come out in the rule colour, because the pen is still the rule's.
    PdfTextCell::draw(p, QRect(0, 106, m_pageWidth / 2, 50), Qt::AlignLeft,
               QStringLiteral("OVHM Temp ") + m_title.Version);
    if (m_title.ShowPrintTime)
        PdfTextCell::draw(p, QRect(m_pageWidth / 2, 106, m_pageWidth / 2, 50), Qt::AlignRight,
                   tr("打印时间：") + m_title.PrintTime);
}

void PdfReportFrame::drawSignature()
{
    QPainter& p = painter();
    // Seven columns: with a width of 3500, c is 500, the cells start at 10, 550, 1500 and 2050,
    // and the page number at 3000.
    const int c = m_pageWidth / 7;
    const int y = m_pageHeight - 70;
    p.setPen(QPen(QBrush(RuleColour()), 6));
    p.drawLine(0, m_pageHeight - 80, m_pageWidth, m_pageHeight - 80);
    p.setFont(QFont(Font(), 12));
    p.setPen(QPen(QBrush(Qt::black), 6));
    QStringList cells;
    switch (m_signature.Mode) {
    case 1:
        // Other pages of mode 1 get no signature labels, only the page number.
        if (m_currentPage == 1 || m_currentPage == m_totalPages)
            cells = QStringList{tr("核验人:"), tr("时间:"), tr("审核人:"), tr("时间:")};
        break;
    case 2:
        cells = QStringList{tr("核验人:") + m_signature.Verifier, tr("时间:") + m_signature.VerifierTime,
                            tr("审核人:") + m_signature.Reviewer, tr("时间:") + m_signature.ReviewerTime};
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
    QPainter& p = painter();
    QPainterPath path;
    path.addRoundedRect(rect, 5, 5, Qt::AbsoluteSize);
    p.setPen(QPen(QBrush(BandColour()), 3));
    p.fillPath(path, BandColour());
    p.drawPath(path);
}

void PdfReportFrame::fillBand(const QRect& rect)
{
    painter().fillRect(rect, BandColour());
}

bool PdfReportFrame::finish(bool commit)
{
    // With a total of 5 and only 4 pages begun, the document ends without commit.
    return m_document->finish(commit && m_currentPage == m_totalPages);
}

QString PdfReportFrame::fileError() const
{
    return m_document->fileError();
}
