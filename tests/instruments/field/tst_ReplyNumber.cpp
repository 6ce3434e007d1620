// Numbers in replies (blanks and unit letters around them) and texts that
// may go into a command (a bare number only).
#include "field/ReplyNumber.h"

#include <QTest>

class tst_ReplyNumber : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void plainNumber_data();
    void plainNumber();
    void fullPrecision();
};

void tst_ReplyNumber::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    // Columns: the reply text, an optional label, whether parsing succeeds, and the expected
    // value. An empty prefix sends the row to parse; any other prefix sends it to parseAfter.
    QTest::newRow("plain") << "37.50" << "" << true << 37.5;
    QTest::newRow("blanks and unit") << " 55.69 C" << "" << true << 55.69;
    QTest::newRow("unit glued on") << "123.456C" << "" << true << 123.456;
    QTest::newRow("degree sign") << "-12.5 ℃" << "" << true << -12.5;
    QTest::newRow("exponent") << "+2.1350E+01" << "" << true << 21.35;
    QTest::newRow("leading point") << ".5" << "" << true << 0.5;
    // Anything but exactly one number in the text fails. This covers empty text, overload and dash
    // readouts, two numbers, a comma decimal, nan, and an error code with a label before it.
    QTest::newRow("empty") << "" << "" << false << 0.0;
    QTest::newRow("overload") << "OL" << "" << false << 0.0;
    QTest::newRow("dashes") << "--.--" << "" << false << 0.0;
    QTest::newRow("two numbers") << "12 34" << "" << false << 0.0;
    QTest::newRow("error with a code") << "ERR -113" << "" << false << 0.0;
    QTest::newRow("comma") << "1,5" << "" << false << 0.0;
    QTest::newRow("nan") << "nan" << "" << false << 0.0;
    // Without a prefix, a leading label makes the text fail.
    QTest::newRow("label without prefix") << "t: 5" << "" << false << 0.0;
    QTest::newRow("after label") << "t: 121.35 C" << "t:" << true << 121.35;
    QTest::newRow("after label, no blanks") << "set:37.5" << "set:" << true << 37.5;
    // With a prefix, only text that starts with that label and has a number after it succeeds.
    QTest::newRow("other label") << "s: 1" << "t:" << false << 0.0;
    QTest::newRow("label, no number") << "t: ---" << "t:" << false << 0.0;
}

void tst_ReplyNumber::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, prefix);
    QFETCH(bool, ok);
    QFETCH(double, value);
    // The output starts at -99 so that a failed parse can be shown to leave it untouched.
    double got = -99;
    QCOMPARE(prefix.isEmpty() ? ReplyNumber::parse(text, got) : ReplyNumber::parseAfter(text, prefix, got), ok);
    QCOMPARE(got, ok ? value : -99.0);
}

void tst_ReplyNumber::plainNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plain");
    // isPlainNumber accepts only a bare finite number. Blanks, line ends, separators and units all
    // fail, and so do 1e400, which overflows a double, and inf.
    QTest::newRow("integer") << "100" << true;
    QTest::newRow("negative decimal") << "-0.05" << true;
    QTest::newRow("exponent") << "-5.775e-07" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("leading blank") << " 1" << false;
    QTest::newRow("line break") << "1\r\n" << false;
    QTest::newRow("trailing line feed") << "1\n" << false;
    QTest::newRow("trailing blank") << "1 " << false;
    QTest::newRow("separator") << "1,2" << false;
    QTest::newRow("unit") << "1C" << false;
    QTest::newRow("too big") << "1e400" << false;
    QTest::newRow("infinity") << "inf" << false;
}

void tst_ReplyNumber::plainNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, plain);
    QCOMPARE(ReplyNumber::isPlainNumber(text), plain);
}

void tst_ReplyNumber::fullPrecision()
{
    // fullPrecision writes the shortest text for a value: 100.0 gives "100", and small
    // coefficients come out in exponent form.
    QCOMPARE(ReplyNumber::fullPrecision(0.0039083), QString("0.0039083"));
    QCOMPARE(ReplyNumber::fullPrecision(-5.775e-07), QString("-5.775e-07"));
    QCOMPARE(ReplyNumber::fullPrecision(-4.183e-12), QString("-4.183e-12"));
    QCOMPARE(ReplyNumber::fullPrecision(100.0), QString("100"));
    // A value with 14 significant digits is checked by parsing the text back to a double rather
    // than by comparing the text itself.
    const double a4 = -1.2345678901234e-05;
    QCOMPARE(ReplyNumber::fullPrecision(a4).toDouble(), a4);
}

QTEST_GUILESS_MAIN(tst_ReplyNumber)
#include "tst_ReplyNumber.moc"
