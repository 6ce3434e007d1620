#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QString>

#include <memory>

class PdfDocument;
class QPainter;
class QRect;

// The page frame of the program's PDF reports: A4 landscape at 300 dpi with
// margins of 20, one painter for the document, a title block and a
// signature row with "page/total" on every page. The file is a PdfDocument:
// it replaces the target only when finish() is asked to commit and every
// page came out.
class PdfReportFrame
{
    Q_DECLARE_TR_FUNCTIONS(PdfReportFrame)

public:
    struct Title
    {
        QString Text;       // the report's title, e.g. "验证报告"
        QString Company;
        QString Version;    // printed behind "OVHM Temp "
        QString PrintTime;  // "yyyy-MM-dd hh:mm:ss"
        bool ShowPrintTime = false;
        QImage Logo;        // none drawn when null
    };
    // 0: all pages signed by hand, 1: the first and the last page,
    // 2: electronic signature (names printed, each with the time its owner
    // confirmed it).
    struct Signature
    {
        int Mode = 0;
        QString Verifier;
        QString VerifierTime;
        QString Reviewer;
        QString ReviewerTime;
    };

    explicit PdfReportFrame(const QString& fileName);
    ~PdfReportFrame();
    PdfReportFrame(const PdfReportFrame&) = delete;
    PdfReportFrame& operator=(const PdfReportFrame&) = delete;

    // False when the file could not be opened or a page could not begin.
    bool isOpen() const;
    QPainter& painter();
    int pageWidth() const { return m_pageWidth; }
    int pageHeight() const { return m_pageHeight; }

    void setTitle(const Title& title);
    void setSignature(const Signature& signature);
    void setTotalPages(int total) { m_totalPages = total; }
    int totalPages() const { return m_totalPages; }
    int currentPage() const { return m_currentPage; }

    // Begins the next page (the first one exists with the painter) and draws
    // its title block and signature row.
    bool newPage();
    // A band of the rounded-banner colour (205, 205, 193).
    void drawBanner(const QRect& rect);
    void fillBand(const QRect& rect);

    // Ends the document. With commit, the file replaces the target when the
    // painter ended cleanly, every page began and exactly the announced
    // total was drawn; the result says whether it did. Without commit, or on
    // any failure, the temporary file is removed.
    bool finish(bool commit);
    // Why the file system refused the file; empty when it did not.
    QString fileError() const;

    static QString Font() { return QStringLiteral("宋体"); }
    static QColor RuleColour();
    static QColor BandColour();
    static QImage Logo();

private:
    void drawTitle();
    void drawSignature();

    std::unique_ptr<PdfDocument> m_document;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_totalPages = 0;
    int m_currentPage = 0;
    Title m_title;
    Signature m_signature;
};
