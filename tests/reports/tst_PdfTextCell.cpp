/*
 * Tests that PdfTextCell::fit picks a font and flags that keep a text inside a report cell,
 * measured on the PDF frame's own 300 dpi device. initTestCase opens one PdfReportFrame in a
 * temporary folder and loads the English translation, and both tests measure through that frame's
 * painter device, so it must be open before they run. fitting checks each single case: the text
 * kept as is, wrapped at full size, or shrunk to a size from which half a point more would not
 * fit, never below kReadable. headingsFitTheirCells runs every table heading, in Chinese and then
 * in English, through the cell its writer gives it.
 */
#include "Fonts.h"
#include "PdfReportFrame.h"
#include "PdfTextCell.h"
#include "ReportData.h"
#include "Tool.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {
// The smallest size a heading may come down to in a table band: small print,
// still read without a glass.
constexpr double kReadable = 6.0;
}

// Text cells of the PDF reports, measured with the PDF writer's own metrics.
class tst_PdfTextCell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fitting_data();
    void fitting();
    void headingsFitTheirCells_data();
    void headingsFitTheirCells();

private:
    QRectF drawn(const PdfTextCell::Fit& fit, const QRect& cell, const QString& text) const;

    QTemporaryDir m_dir;
    std::unique_ptr<PdfReportFrame> m_frame;
    QTranslator m_english;
};

void tst_PdfTextCell::initTestCase()
{
    Fonts::install();
    QVERIFY(m_dir.isValid());
    m_frame = std::make_unique<PdfReportFrame>(m_dir.filePath(QStringLiteral("cells.pdf")));
    QVERIFY(m_frame->isOpen());
    // The cell sizes in fitting_data rest on this resolution: 12 pt is 12 / 72 × 300 = 50 px.
    QCOMPARE(m_frame->painter().device()->logicalDpiX(), 300);
    // headingsFitTheirCells installs this translator for its English row, so a missing file fails
    // here, before any test runs.
    QVERIFY(m_english.load(QStringLiteral(HM_BINARY_DIR "/src/app/ovhm_en.qm")));
}

void tst_PdfTextCell::cleanupTestCase()
{
    // Closes the frame from initTestCase; its file lives in m_dir, which QTemporaryDir removes
    // along with the test object.
    m_frame->finish(false);
}

QRectF tst_PdfTextCell::drawn(const PdfTextCell::Fit& fit, const QRect& cell, const QString& text) const
{
    // Measured on the frame's device, so the rectangle is in the same pixels as the cell and can
    // be compared with it directly.
    return PdfTextCell::drawnRect(fit, m_frame->painter().device(), cell, text);
}

void tst_PdfTextCell::fitting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("expected");  // "as is", "wrapped" (same size) or "smaller"

    // 12 pt at 300 dpi is 50 px, a line of the CJK font about 83: a 70 px band
    // holds one line of it, 200 px two.
    QTest::newRow("fits as it is") << "最大温度" << 340 << 70 << "as is";
    QTest::newRow("empty") << "" << 340 << 70 << "as is";
    QTest::newRow("tall cell: wraps at the space, keeps its size")
        << "Lowest mean Temperature and channel" << 860 << 200 << "wrapped";
    QTest::newRow("tall cell: Chinese wraps between characters")
        << "灭菌柜温度分布验证项目二零二六年第一季度" << 900 << 200 << "wrapped";
    QTest::newRow("band: smaller") << "Max Temperature channel" << 340 << 70 << "smaller";
    QTest::newRow("band: the ranking caption") << "Ranked by mean:" << 300 << 70 << "smaller";
    QTest::newRow("band: a long Chinese name") << "脉动真空灭菌器满载热分布布点配置第一组" << 470 << 110 << "smaller";
}

void tst_PdfTextCell::fitting()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, expected);
    // The cell is offset from the origin, so the side checks below test the drawn text's real
    // position against the cell's edges.
    const QRect cell(100, 200, width, height);
    const QFont font(PdfReportFrame::Font(), 12);
    const PdfTextCell::Fit fit =
        PdfTextCell::fit(font, m_frame->painter().device(), cell, Qt::AlignLeft | Qt::AlignVCenter, text);
    QVERIFY(fit.Fits);
    QCOMPARE(fit.Flags & (Qt::AlignLeft | Qt::AlignVCenter), int(Qt::AlignLeft | Qt::AlignVCenter));
    const QRectF r = drawn(fit, cell, text);
    // Inside the cell, with a little room left at the sides.
    QVERIFY2(r.left() >= cell.left() + 8 && r.right() <= cell.right() - 8 && r.height() <= height,
             qPrintable(QStringLiteral("%1 x %2 in %3 x %4").arg(r.width()).arg(r.height()).arg(width).arg(height)));
    // The line height at the fitted font: for the wrapped case, a CJK line of about 83 px must
    // give a drawn height over 124.5 px, which only two lines reach.
    const double lineHeight = QFontMetricsF(fit.Font, m_frame->painter().device()).height();
    if (expected == QLatin1String("as is")) {
        QCOMPARE(fit.Font.pointSizeF(), 12.0);
        QVERIFY(!(fit.Flags & Qt::TextWordWrap));
    } else if (expected == QLatin1String("wrapped")) {
        QCOMPARE(fit.Font.pointSizeF(), 12.0);
        QVERIFY(fit.Flags & Qt::TextWordWrap);
        QVERIFY(r.height() > lineHeight * 1.5);  // really on two lines
    } else {
        QVERIFY2(fit.Font.pointSizeF() < 12.0 && fit.Font.pointSizeF() >= kReadable,
                 qPrintable(QString::number(fit.Font.pointSizeF())));
    }
    // One size up would not have fitted: the largest size that fits is used.
    if (fit.Font.pointSizeF() < 12.0) {
        QFont larger = fit.Font;
        larger.setPointSizeF(fit.Font.pointSizeF() + 0.5);
        QFontMetricsF metrics(larger, m_frame->painter().device());
        // The room is the cell less 8 px at each side, the same margin the first check demands;
        // width - 16 is its width.
        const QRectF room = QRectF(cell).adjusted(8, 0, -8, 0);
        const QRectF single = metrics.boundingRect(room, Qt::AlignLeft | Qt::AlignVCenter, text);
        const QRectF wrapped = metrics.boundingRect(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
        // Half a point more must overflow both on one line and wrapped: if fit chose 9.5 pt, then
        // 10.0 pt must not fit either way.
        QVERIFY(single.width() > width - 16 || single.height() > height);
        QVERIFY(wrapped.width() > width - 16 || wrapped.height() > height);
    }
}

// Every heading the tables print, in both languages, in the cell the writer
// gives it (page width and band heights of the writers' layouts).
void tst_PdfTextCell::headingsFitTheirCells_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Chinese") << false;
    QTest::newRow("English") << true;
}

void tst_PdfTextCell::headingsFitTheirCells()
{
    QFETCH(bool, english);
    // The translator is installed only while tables is built, so the headings are translated as
    // they are gathered, and it is removed before the Chinese row can run.
    if (english)
        QCoreApplication::installTranslator(&m_english);
    const int page = m_frame->pageWidth();
    const QString q = Tool::UnitQuantity(QStringLiteral("℃"));
    struct Cells
    {
        QStringList texts;
        QRect cell;
        int points;
    };
    // A twelfth of the page; the summary cells are three of these wide and 83 px high, against 70
    // px for the statistics bands.
    const int l = page / 12;
    const QList<Cells> tables{
        {ReportData::rowStatisticsHeadings(q), QRect(0, 0, (page - 400) / 9, 70), 12},
        {ReportData::channelStatisticsHeadings(q), QRect(0, 0, page / 10, 70), 12},
        {ReportData::summaryHeadings(q), QRect(0, 0, 3 * l, 83), 12},
        {ReportData::summaryDifferenceHeadings(), QRect(0, 0, 3 * l, 83), 12},
        {{QCoreApplication::translate("VerificationReportPDF", "平均值排序：")}, QRect(0, 0, 300, 70), 12},
    };
    if (english)
        QCoreApplication::removeTranslator(&m_english);
    int longest = 0;
    for (const Cells& table : tables) {
        for (const QString& text : table.texts) {
            // The longest heading's length in characters, used at the end to show which language
            // was actually built.
            longest = std::max(longest, int(text.size()));
            const PdfTextCell::Fit fit = PdfTextCell::fit(QFont(PdfReportFrame::Font(), table.points),
                                                          m_frame->painter().device(), table.cell,
                                                          Qt::AlignLeft | Qt::AlignVCenter, text);
            const QRectF r = drawn(fit, table.cell, text);
            // The width is checked against the cell less 16 px, the same 8 px side margins that
            // fitting requires.
            QVERIFY2(fit.Fits && r.width() <= table.cell.width() - 16 && r.height() <= table.cell.height(),
                     qPrintable(QStringLiteral("\"%1\": %2 x %3 in %4 x %5 at %6 pt")
                                    .arg(text)
                                    .arg(r.width())
                                    .arg(r.height())
                                    .arg(table.cell.width())
                                    .arg(table.cell.height())
                                    .arg(fit.Font.pointSizeF())));
            QVERIFY2(fit.Font.pointSizeF() >= kReadable, qPrintable(text));
        }
    }
    // The translation was in use: English headings are the long ones.
    QVERIFY(english ? longest > 30 : longest < 16);
}

QTEST_MAIN(tst_PdfTextCell)
#include "tst_PdfTextCell.moc"
