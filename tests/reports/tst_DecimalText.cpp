/*
 * Checks DecimalText::write, which writes a double with a fixed number of decimals into a buffer
 * of kSize chars and returns the length written. write() pins exact cases: exact binary ties round
 * away from zero, decimal-looking halves follow the stored binary value, a negative that rounds to
 * zero keeps its sign while -0 does not, and carries can add a digit. leftToQt() lists inputs for
 * which write returns 0. sameAsQt() compares against QString::number over a large sample.
 */
#include "DecimalText.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>

class tst_DecimalText : public QObject
{
    Q_OBJECT

private slots:
    void write_data();
    void write();
    void leftToQt_data();
    void leftToQt();
    void sameAsQt();
};

namespace {

QString written(double value, int decimals)
{
    // Builds the QString from exactly the returned length, so no terminator is needed, and a
    // return of 0 gives an empty string.
    char out[DecimalText::kSize];
    const int size = DecimalText::write(value, decimals, out);
    return QString::fromLatin1(out, size);
}

}

void tst_DecimalText::write_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    // Exact binary halves round away from zero.
    QTest::newRow("tie up") << 0.125 << 2 << "0.13";
    QTest::newRow("negative tie") << -0.125 << 2 << "-0.13";
    QTest::newRow("reading tie") << 121.125 << 2 << "121.13";
    QTest::newRow("half to 1") << 0.5 << 0 << "1";
    QTest::newRow("negative half") << -2.5 << 0 << "-3";
    // Decimal halves are not halves in binary: the stored value decides.
    QTest::newRow("1.005 is below") << 1.005 << 2 << "1.00";
    QTest::newRow("2.675 is below") << 2.675 << 2 << "2.67";
    QTest::newRow("0.045 is below") << 0.045 << 2 << "0.04";
    QTest::newRow("0.055 is above") << 0.055 << 2 << "0.06";
    // The stored value lies slightly above 99.995, so the round-up carries through every digit to
    // 100.00.
    QTest::newRow("99.995 is above, carries") << 99.995 << 2 << "100.00";
    QTest::newRow("1.5e-9 is below") << 0.0000000015 << 9 << "0.000000001";
    QTest::newRow("0.3 at 9") << 0.3 << 9 << "0.300000000";
    // The sign stays on a negative value that rounds to zero, not on -0.
    QTest::newRow("small negative") << -0.0049 << 2 << "-0.00";
    QTest::newRow("negative zero") << -0.0 << 2 << "0.00";
    QTest::newRow("zero, no decimals") << 0.0 << 0 << "0";
    // The smallest subnormal rounds to zero at nine decimals and, being positive, gets no sign.
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << 9 << "0.000000000";
    QTest::newRow("reading") << 121.84 << 2 << "121.84";
    QTest::newRow("largest covered") << 999999999999999.0 << 3 << "999999999999999.000";
    // Rounding up gives sixteen digits, one more than any covered input has before the point.
    QTest::newRow("carries to 16 digits") << 999999999999999.9 << 0 << "1000000000000000";
    QTest::newRow("15 digits and 2") << 123456789012345.67 << 2 << "123456789012345.67";
}

void tst_DecimalText::write()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(written(value, decimals), text);
}

void tst_DecimalText::leftToQt_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 2;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 2;
    // 1e15 itself is refused in either sign, so covered magnitudes end just below it.
    QTest::newRow("1e15") << 1e15 << 2;
    QTest::newRow("-1e15") << -1e15 << 0;
    // Decimals outside 0 to 9 are refused, whatever the value.
    QTest::newRow("10 decimals") << 1.5 << 10;
    QTest::newRow("negative decimals") << 1.5 << -1;
}

void tst_DecimalText::leftToQt()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    char out[DecimalText::kSize];
    QCOMPARE(DecimalText::write(value, decimals, out), 0);
}

// Qt's own fixed notation (double-conversion) as the independent reference,
// over readings, differences, binary halves and far magnitudes.
void tst_DecimalText::sameAsQt()
{
    // A fixed seed makes any differing value reproducible.
    QRandomGenerator random(20260301);
    QList<double> values;
    for (int k = -4000; k <= 4000; ++k)
        values << k / 8.0 << k / 1024.0 << k * 0.005 << 121.0 + k * 0.001;
    for (int i = 0; i < 200000; ++i) {
        values << random.bounded(400.0) - 200.0;
        // bounded(-12, 15) excludes 15, so magnitudes stay below 1e14, inside the covered range.
        values << (random.bounded(2.0) - 1.0) * std::pow(10.0, random.bounded(-12, 15));
    }
    QStringList differing;
    for (double value : values) {
        for (int decimals = 0; decimals <= 9; ++decimals) {
            const QString expected = QString::number(value, 'f', decimals);
            // Only the first ten differences are kept, to keep a failure message short.
            if (written(value, decimals) != expected && differing.size() < 10)
                differing << QStringLiteral("%1 at %2: %3, Qt %4")
                                 .arg(value, 0, 'g', 17)
                                 .arg(decimals)
                                 .arg(written(value, decimals), expected);
        }
    }
    QCOMPARE(differing, QStringList());
}

QTEST_GUILESS_MAIN(tst_DecimalText)
#include "tst_DecimalText.moc"
