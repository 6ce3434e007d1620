#include "common/NumberText.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cstring>

namespace {

// Same double, bit for bit (negative zero included).
bool same(double a, double b)
{
    // Compares all sizeof(double) bytes, so two values that == would call equal but store
    // different bits still differ.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}

class tst_NumberText : public QObject
{
    Q_OBJECT

private slots:
    void asQtReadsIt_data();
    void asQtReadsIt();
    void randomReadings();
};

void tst_NumberText::asQtReadsIt_data()
{
    QTest::addColumn<QString>("text");
    for (const char* text : {"121.456", "-0.5", "0.05", "100", "1.", ".5", "+1", "-0", "-0.000", "", "-", ".",
                             "1e5", " 12.5", "12.5 ", "1,5", "nan", "inf", "abc", "0.1", "0.3", "999999999999999",
                             "1234567890123456", "0.00000000000000000000001", "12345678901234567890.5", "00012.500",
                             "249.8", "-40.000", "1.7976931348623157e308"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

void tst_NumberText::asQtReadsIt()
{
    QFETCH(QString, text);
    QVERIFY2(same(NumberText::toDouble(text), text.toDouble()), qPrintable(text));
}

void tst_NumberText::randomReadings()
{
    // Readings as instruments and the database store them: up to six
    // decimals, signs, leading zeros.
    QRandomGenerator random(20261212);
    for (int i = 0; i < 200000; ++i) {
        // bounded(7) excludes 7, so decimals runs from 0 to 6. The value falls in [-0.3, 0.7)
        // scaled by 10^0 to 10^6: for example, 0.8 and exponent 3 give 500.0.
        const int decimals = random.bounded(7);
        const double value = (random.generateDouble() - 0.3) * std::pow(10.0, random.bounded(7));
        QString text = QString::number(value, 'f', decimals);
        // Every 17th text gets an extra leading zero. On a negative value this gives text such as
        // "0-3.25", which both parsers must still read alike.
        if (i % 17 == 0)
            text.prepend(QLatin1Char('0'));
        QVERIFY2(same(NumberText::toDouble(text), text.toDouble()), qPrintable(text));
    }
}

QTEST_GUILESS_MAIN(tst_NumberText)
#include "tst_NumberText.moc"
