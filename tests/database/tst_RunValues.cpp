#include "RunValues.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Same double, bit for bit (negative zero and the mark's NaN included).
bool same(double a, double b)
{
    // Compares bytes rather than values, so 0 and -0 differ and a NaN equals a NaN with the same
    // bits.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// How the report page and the writers read an entry from its text.
double asText(const QString& entry)
{
    return entry.trimmed() == QLatin1String("OL") ? RunValues::mark() : entry.toDouble();
}

QString shown(const double* values, int size)
{
    QStringList texts;
    for (int i = 0; i < size; ++i) {
        quint64 bits;
        std::memcpy(&bits, values + i, sizeof bits);
        // Seventeen significant digits plus the raw bits in hex, so a failure message shows sign
        // and NaN payload differences.
        texts << QString::number(values[i], 'g', 17) + QLatin1Char('/') + QString::number(bits, 16);
    }
    return texts.join(QLatin1Char(' '));
}

}

class tst_RunValues : public QObject
{
    Q_OBJECT

private slots:
    void asQtReadsIt_data();
    void asQtReadsIt();
    void randomReadings();
    void storedTexts_data();
    void storedTexts();
    void rowsKeepTheirWidthAndTime();
};

void tst_RunValues::asQtReadsIt_data()
{
    QTest::addColumn<QString>("text");
    for (const char* text : {"121.456", "-0.5", "0.05", "100", "1.", ".5", "+1", "-0", "-0.000", "", "-", ".",
                             "1e5", " 12.5", "12.5 ", "1,5", "nan", "inf", "abc", "0.1", "0.3", "999999999999999",
                             "1234567890123456", "0.00000000000000000000001", "12345678901234567890.5", "00012.500",
                             "249.8", "-40.000", "1.7976931348623157e308"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

void tst_RunValues::asQtReadsIt()
{
    QFETCH(QString, text);
    QVERIFY2(same(RunValues::toDouble(text), text.toDouble()), qPrintable(text));
}

void tst_RunValues::randomReadings()
{
    // Readings as instruments and the database store them: up to six
    // decimals, signs, leading zeros.
    QRandomGenerator random(20261212);
    for (int i = 0; i < 200000; ++i) {
        const int decimals = random.bounded(7);
        // With power k from 0 to 6, values lie from -0.3·10^k up to below 0.7·10^k; for k = 6,
        // between -300000 and 700000.
        const double value = (random.generateDouble() - 0.3) * std::pow(10.0, random.bounded(7));
        QString text = QString::number(value, 'f', decimals);
        // Applied to a negative value this gives texts such as "0-1.5", which both readers must
        // reject alike and read as 0.
        if (i % 17 == 0)
            text.prepend(QLatin1Char('0'));
        QVERIFY2(same(RunValues::toDouble(text), text.toDouble()), qPrintable(text));
    }
}

// Whole stored value texts as the Values column holds them, with the numbers
// worked out by hand. Each entry must also read exactly as its text reads.
void tst_RunValues::storedTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<double>>("expected");
    const double mark = RunValues::mark();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("plain readings") << "121.456,-0.5,0.1,100" << QVector<double>{121.456, -0.5, 0.1, 100.0};
    // Splitting ",12.5," on commas gives three entries, and both empty ones read as 0.
    QTest::newRow("empty entries are 0") << ",12.5," << QVector<double>{0.0, 12.5, 0.0};
    QTest::newRow("empty text is one 0") << "" << QVector<double>{0.0};
    QTest::newRow("marks with blanks") << "OL, OL ,\tOL,12" << QVector<double>{mark, mark, mark, 12.0};
    // Only "OL" exactly, after blanks are trimmed, is the mark; case, look-alike characters and
    // signs do not count.
    QTest::newRow("not the mark") << "ol,0L,OLL,O L,-OL" << QVector<double>{0.0, 0.0, 0.0, 0.0, 0.0};
    QTest::newRow("non-numeric") << "abc,1.2.3,--1,12a" << QVector<double>{0.0, 0.0, 0.0, 0.0};
    QTest::newRow("blanks and signs") << " 12.5,12.5 ,+1.5,-0,-0.000"
                                      << QVector<double>{12.5, 12.5, 1.5, -0.0, -0.0};
    QTest::newRow("exponents") << "1e3,1.2E-2,-2.5e+1" << QVector<double>{1000.0, 0.012, -25.0};
    // "nan" reads as a NaN, but `isMark` must still reject it.
    QTest::newRow("a stored nan is no mark") << "nan,inf,-inf" << QVector<double>{nan, inf, -inf};
    QTest::newRow("long digit strings") << "12345678901234567890.5,0.1000000000000000055511151231257827"
                                        << QVector<double>{12345678901234567890.5, 0.1};
    QTest::newRow("leading zeros") << "00012.500,000,0.000" << QVector<double>{12.5, 0.0, 0.0};
    // `trimmed` also removes the ideographic space and the no-break space, so these entries still
    // read as the mark and as 12.
    QTest::newRow("wide blanks around the mark and a number")
        << QStringLiteral("\u3000OL,\u00a0OL\u00a0,\u3000") + "12" << QVector<double>{mark, mark, 12.0};
    // Fullwidth digits are not ASCII digits, so each entry reads as 0.
    QTest::newRow("no ASCII digits") << QStringLiteral("\uff11\uff12,\u2103,1\u2103")
                                     << QVector<double>{0.0, 0.0, 0.0};
}

// The text as a QString and as the UTF-8 bytes the database holds.
void tst_RunValues::storedTexts()
{
    QFETCH(QString, text);
    QFETCH(QVector<double>, expected);
    RunValues rows;
    rows.append(QDateTime(QDate(2026, 3, 1), QTime(10, 0)), text);
    const QByteArray bytes = text.toUtf8();
    // One second later than the first row, from the UTF-8 bytes of the same text, so both rows
    // must match.
    rows.appendUtf8(QDateTime(QDate(2026, 3, 1), QTime(10, 0, 1)), bytes.constData(), bytes.size());
    QCOMPARE(rows.size(), 2);
    const QStringList entries = text.split(QLatin1Char(','));
    for (int r = 0; r < 2; ++r) {
        // A row's width is its number of entries, including empty ones.
        QCOMPARE(rows.width(r), expected.size());
        const double* values = rows.values(r);
        QVERIFY2(std::equal(values, values + expected.size(), expected.cbegin(), same),
                 qPrintable(shown(values, expected.size()) + QStringLiteral(" / ") +
                            shown(expected.constData(), expected.size())));
        for (int i = 0; i < entries.size(); ++i)
            QVERIFY2(same(values[i], asText(entries.at(i))), qPrintable(entries.at(i)));
        // A stored nan is a NaN like the mark, but only the mark is the mark.
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(RunValues::isMark(values[i]), entries.at(i).trimmed() == QLatin1String("OL"));
    }
}

void tst_RunValues::rowsKeepTheirWidthAndTime()
{
    const QDateTime at(QDate(2026, 3, 1), QTime(10, 0));
    Tool::Struct_ParametersData shorter{QStringLiteral("p"), at.addSecs(10), {QStringLiteral("1.5")}};
    // The first row's entries "1", "OL" and "" give 1, the mark and 0; each row keeps its own
    // length.
    const RunValues rows = RunValues::fromRecords(
        {{QStringLiteral("p"), at, {QStringLiteral("1"), QStringLiteral("OL"), QString()}},
         shorter,
         {QStringLiteral("p"), QDateTime(), {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                             QStringLiteral("5")}}});
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.width(0), 3);
    QCOMPARE(rows.width(1), 1);
    QCOMPARE(rows.width(2), 4);
    QCOMPARE(rows.time(1), at.addSecs(10));
    QVERIFY(!rows.time(2).isValid());
    QCOMPARE(rows.values(0)[0], 1.0);
    QVERIFY(RunValues::isMark(rows.values(0)[1]));
    QCOMPARE(rows.values(0)[2], 0.0);
    QCOMPARE(rows.values(1)[0], 1.5);
    QCOMPARE(rows.values(2)[3], 5.0);
    // Copies share the numbers; appending to one leaves the other as it was.
    RunValues copy = rows;
    copy.append(at, QStringLiteral("9"));
    QCOMPARE(copy.size(), 4);
    QCOMPARE(rows.size(), 3);
}

QTEST_GUILESS_MAIN(tst_RunValues)
#include "tst_RunValues.moc"
