// The XOR check digits of log lines, against values worked out by hand.
#include "logfile/LogLine.h"

#include <QTest>

class tst_LogLine : public QObject
{
    Q_OBJECT
private slots:
    void checkDigits_data();
    void checkDigits();
    void lineCheck_data();
    void lineCheck();
};

// Each row gives a body and the two check digits expected for it, once with upper-case hex letters
// and once with lower-case; rows without a letter among their digits expect the same text in both
// columns.
void tst_LogLine::checkDigits_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    QTest::newRow("nothing: the XOR starts at 0") << QByteArray() << "00" << "00";
    // A single byte XORed into a start of 0 is the byte itself, so the digits are that byte's hex
    // value.
    QTest::newRow("one byte") << QByteArray("A") << "41" << "41";
    QTest::newRow("7732B row") << QByteArray("2024-03-05 10:00:00,0.001,") << "0C" << "0c";
    // This body's XOR has a letter among its digits, so it is the row where the case flag changes
    // the result.
    QTest::newRow("7731B row with a letter digit") << QByteArray("2024-03-05 10:00:00,108,") << "1A" << "1a";
    QTest::newRow("7731B-VS row") << QByteArray("1,2024-03-05 12:00:00.400,21.000,22.000,") << "09" << "09";
}

void tst_LogLine::checkDigits()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    // Tests xorDigits alone, then that withCheck appends exactly those two digits to the body
    // unchanged.
    QCOMPARE(LogLine::xorDigits(body, LogLine::Case::Upper), upper);
    QCOMPARE(LogLine::xorDigits(body, LogLine::Case::Lower), lower);
    QCOMPARE(LogLine::withCheck(body, LogLine::Case::Upper), body + upper.toLatin1());
    QCOMPARE(LogLine::withCheck(body, LogLine::Case::Lower), body + lower.toLatin1());
}

// Each line ends in its check digits and a line end; the two flags say whether checkOk accepts it
// in each case.
void tst_LogLine::lineCheck_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("upperOk");
    QTest::addColumn<bool>("lowerOk");
    QTest::newRow("digits only") << QByteArray("2024-03-05 10:00:00,0.001,0C\n") << true << false;
    QTest::newRow("upper-case letter") << QByteArray("2024-03-05 10:00:00,108,1A\n") << true << false;
    QTest::newRow("lower-case letter") << QByteArray("2024-03-05 10:00:00,108,1a\n") << false << true;
    // With no letter among its digits, the check passes whichever case is asked for.
    QTest::newRow("no letter: both cases") << QByteArray("1,2024-03-05 12:00:00.400,21.000,22.000,09\n") << true
                                           << true;
    QTest::newRow("wrong digits") << QByteArray("2024-03-05 10:00:00,0.001,0D\n") << false << false;
    // Without the final newline, checkOk drops the last digit as if it were the line end, so the
    // check fails in both cases.
    QTest::newRow("no line end: the last digit is taken for it") << QByteArray("2024-03-05 10:00:00,0.001,0C")
                                                                  << false << false;
    // A bare line end has no digits to check and is refused in both cases.
    QTest::newRow("empty line") << QByteArray("\n") << false << false;
}

void tst_LogLine::lineCheck()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, upperOk);
    QFETCH(bool, lowerOk);
    QCOMPARE(LogLine::checkOk(line, LogLine::Case::Upper), upperOk);
    QCOMPARE(LogLine::checkOk(line, LogLine::Case::Lower), lowerOk);
}

QTEST_GUILESS_MAIN(tst_LogLine)
#include "tst_LogLine.moc"
