/*
 * Loads bundled fonts and the English translation once for all tests. Before each test it resets
 * the database, stores a four-channel ℃ configuration CFG and prepares a context over it. The
 * tests then open PriorIndex and PriorCalibration and measure with font metrics whether each
 * longest English text fits its widget: index fields, the longest progress line shown from its
 * start, a five-digit countdown, and six table rows.
 */
#include "UnstarvedWaits.h"
#include "CalibrationFixture.h"
#include "Fonts.h"
#include "PriorCalibration.h"
#include "PriorIndex.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"

#include <QHeaderView>
#include <QLCDNumber>
#include <QLineEdit>
#include <QTableView>
#include <QTranslator>
#include <QtTest>

using namespace CalibrationFixture;

// The calibration dialogs in English, whose labels are longer than the
// Chinese ones the forms were drawn for: every text is seen whole.
class tst_CalibrationDialogTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void indexFieldsShowTheirNumbers_data();
    void indexFieldsShowTheirNumbers();
    void runDialogShowsItsTexts();

private:
    // Width a line edit has for its text.
    static int room(const QLineEdit* edit)
    {
        // For example, a contents width of 80 with zero margins leaves 76 pixels.
        return edit->contentsRect().width() - edit->textMargins().left() - edit->textMargins().right() - 4;
    }

    QTranslator m_english;
    ScriptedPrompt m_prompt;
    SystemContext m_context;
};

void tst_CalibrationDialogTexts::initTestCase()
{
    Fonts::install();
    // A failed load fails initTestCase, so no test runs against the untranslated Chinese texts.
    QVERIFY(m_english.load(QStringLiteral(HM_BINARY_DIR "/src/app/ovhm_en.qm")));
    QCoreApplication::installTranslator(&m_english);
}

void tst_CalibrationDialogTexts::cleanupTestCase()
{
    QCoreApplication::removeTranslator(&m_english);
}

void tst_CalibrationDialogTexts::init()
{
    QVERIFY(TestDatabase::reset());
    const Tool::Struct_ChannelConfig config = CalibrationFixture::config("CFG", {"℃", "℃", "℃", "℃"});
    QVERIFY(Tool::addChannelConfig(config));
    m_context = SystemContext();
    // The name is empty here; runDialogShowsItsTexts sets its own.
    prepare(m_context, config, QString());
}

void tst_CalibrationDialogTexts::indexFieldsShowTheirNumbers_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");  // the longest the field takes
    QTest::newRow("probe stability band") << "lineEdit_StabilityTemp" << "-0.1";
    QTest::newRow("probe stability minutes") << "lineEdit_StabilityTime" << "60";
    QTest::newRow("reference stability") << "lineEdit_Criteria" << "-0.1";
    QTest::newRow("cooling") << "lineEdit_Cooling" << "-40.00";
}

void tst_CalibrationDialogTexts::indexFieldsShowTheirNumbers()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    PriorIndex index;
    index.SetSystemContext(&m_context, 0);
    index.show();
    // Sizes are only final once the window is exposed and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&index));
    auto* edit = index.findChild<QLineEdit*>(field);
    QVERIFY(edit);
    edit->setText(text);
    // This is the pixel width of the value in the edit's own font, which room must at least match.
    const int needed = edit->fontMetrics().horizontalAdvance(text);
    QVERIFY2(room(edit) >= needed, qPrintable(QStringLiteral("%1 < %2").arg(room(edit)).arg(needed)));
}

void tst_CalibrationDialogTexts::runDialogShowsItsTexts()
{
    m_context.CalibrationName = QStringLiteral("TEXTS");
    m_context.CalibrationTemp = {121};
    PriorCalibration dialog;
    dialog.SetSystemContext(&m_context);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // The longest progress line, read from its start.
    const QString finished = QStringLiteral("Calibration finished, instruments disconnected!");
    // Checking the translation first ensures that the text measured is the one the worker really
    // shows.
    QCOMPARE(QCoreApplication::translate("CalibrationWorker", "校准结束，设备关闭连接！"), finished);
    dialog.Information_slots(finished);
    // Retried until the dialog has grown to its minimum size hint, because layout settles while
    // the event loop runs.
    QTRY_VERIFY(dialog.width() >= dialog.minimumSizeHint().width());
    auto* progress = dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Information"));
    QTRY_VERIFY2(room(progress) >= progress->fontMetrics().horizontalAdvance(finished),
                 qPrintable(QString::number(room(progress))));
    // A cursor at 0 means the line is shown from its start.
    QCOMPARE(progress->cursorPosition(), 0);

    // Five countdown digits, each at least half as wide as the text is high.
    auto* countdown = dialog.findChild<QLCDNumber*>(QStringLiteral("lcdNumber"));
    QCOMPARE(countdown->digitCount(), 5);
    // For example, a font 16 pixels high needs a width of at least 40, which is five digits of 8.
    QVERIFY(countdown->width() >= 5 * dialog.fontMetrics().height() / 2);
    QVERIFY(countdown->height() >= dialog.fontMetrics().height());

    // Six sample rows below the header.
    auto* table = dialog.findChild<QTableView*>(QStringLiteral("tableWidget"));
    // Six rows at the default section height must fit in the viewport.
    QVERIFY(table->viewport()->height() >= 6 * table->verticalHeader()->defaultSectionSize());
}

QTEST_MAIN(tst_CalibrationDialogTexts)
#include "tst_CalibrationDialogTexts.moc"
