#include "RunValuesReader.h"

#include <QtTest>

#include <cstring>

namespace {

const QDateTime kAt(QDate(2026, 3, 1), QTime(10, 0));

// Same double, bit for bit (negative zero and the mark's NaN included).
bool same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A row as the database gives it: UTF-8 bytes, or (nonText) a value SQLite
// does not hold as text, which reaches the reader as a QString.
struct StoredRow
{
    QString text;
    bool nonText = false;
};

// Entries a stored row may hold, awkward ones first.
const char* const kEntries[] = {"OL", " OL ", "", "abc", "-0", "1e3", "-2.5E-1", "nan", "00012.500", "121.456",
                                "12345678901234567890.5", "0.1", "-40.000", "OL\t"};

// Rows with every awkward entry, rows of another width than the first
// (narrower, and wider than the room reserved for the run), non-ASCII
// blanks and digits, and enough text to fill many batches.
QVector<StoredRow> awkwardRows(int count)
{
    QVector<StoredRow> rows;
    const int kinds = int(sizeof kEntries / sizeof kEntries[0]);
    for (int r = 0; r < count; ++r) {
        int width = 120;
        if (r % 97 == 5)
            width = 3;
        else if (r % 211 == 7)
            width = 400;
        QStringList entries;
        for (int i = 0; i < width; ++i)
            entries << QString::fromLatin1(kEntries[(r * 7 + i) % kinds]);
        if (r % 53 == 1)
            entries[r % width] = QStringLiteral("\u3000OL\u00a0");
        if (r % 59 == 2)
            entries[r % width] = QStringLiteral("\uff11\u2103");
        rows.append({entries.join(QLatin1Char(',')), r % 101 == 9});
    }
    return rows;
}

// finish: as a caller should; else the reader is only destroyed.
RunValues read(const QVector<StoredRow>& rows, int workers, bool reserveAfterFirst, bool finish = true)
{
    RunValues values;
    RunValuesReader reader(values, workers);
    for (int r = 0; r < rows.size(); ++r) {
        const QDateTime time = kAt.addSecs(r);
        if (rows.at(r).nonText) {
            reader.append(time, rows.at(r).text);
        } else {
            const QByteArray bytes = rows.at(r).text.toUtf8();
            reader.appendUtf8(time, bytes.constData(), bytes.size());
        }
        if (r == 0 && reserveAfterFirst)
            reader.reserve(rows.size(), values.width(0));
    }
    if (finish)
        reader.finish();
    return values;
}

// How the reader has always read a run: one row after the other.
RunValues readInOrder(const QVector<StoredRow>& rows)
{
    RunValues values;
    for (int r = 0; r < rows.size(); ++r) {
        const QByteArray bytes = rows.at(r).text.toUtf8();
        if (rows.at(r).nonText)
            values.append(kAt.addSecs(r), rows.at(r).text);
        else
            values.appendUtf8(kAt.addSecs(r), bytes.constData(), bytes.size());
    }
    return values;
}

}

class tst_RunValuesReader : public QObject
{
    Q_OBJECT

private slots:
    void sameAsInOrder_data();
    void sameAsInOrder();
    void handWorkedRows_data();
    void handWorkedRows();
};

void tst_RunValuesReader::sameAsInOrder_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("reserve");
    QTest::addColumn<bool>("finish");
    // 3,000 rows are about 2 MB of text: batches of 256 KB end inside it.
    QTest::newRow("no worker") << 0 << 3000 << true << true;
    QTest::newRow("one worker") << 1 << 3000 << true << true;
    QTest::newRow("three workers") << 3 << 3000 << true << true;
    QTest::newRow("three workers, room grown row by row") << 3 << 3000 << false << true;
    QTest::newRow("more workers than batches") << 6 << 40 << true << true;
    QTest::newRow("one row") << 3 << 1 << true << true;
    // The reader's end reads the rows of its last batch, finished or not.
    QTest::newRow("three workers, not finished") << 3 << 3000 << true << false;
    QTest::newRow("three workers, a few rows not finished") << 3 << 40 << false << false;
}

// The numbers, widths and times are those of the rows read one after the
// other, bit for bit.
void tst_RunValuesReader::sameAsInOrder()
{
    QFETCH(int, workers);
    QFETCH(int, rows);
    QFETCH(bool, reserve);
    QFETCH(bool, finish);
    const QVector<StoredRow> stored = awkwardRows(rows);
    const RunValues expected = readInOrder(stored);
    const RunValues values = read(stored, workers, reserve, finish);
    QCOMPARE(values.size(), expected.size());
    QCOMPARE(values.valueCount(), expected.valueCount());
    for (int r = 0; r < values.size(); ++r) {
        QCOMPARE(values.width(r), expected.width(r));
        QCOMPARE(values.time(r), expected.time(r));
        for (int i = 0; i < values.width(r); ++i)
            QVERIFY2(same(values.values(r)[i], expected.values(r)[i]),
                     qPrintable(QStringLiteral("row %1 value %2").arg(r).arg(i)));
    }
}

void tst_RunValuesReader::handWorkedRows_data()
{
    QTest::addColumn<int>("workers");
    QTest::newRow("no worker") << 0;
    QTest::newRow("two workers") << 2;
}

// A short run worked by hand: a narrower row, a wider row than the room
// reserved after the first, a non-text value and the mark.
void tst_RunValuesReader::handWorkedRows()
{
    QFETCH(int, workers);
    const QVector<StoredRow> stored{{QStringLiteral("1.5,OL,-0")},
                                    {QStringLiteral("2")},
                                    {QStringLiteral(" OL ,abc,1e2,7,,0.25")},
                                    {QStringLiteral("12,13"), true}};
    const RunValues values = read(stored, workers, true);
    QCOMPARE(values.size(), 4);
    QCOMPARE(values.width(0), 3);
    QCOMPARE(values.width(1), 1);
    QCOMPARE(values.width(2), 6);
    QCOMPARE(values.width(3), 2);
    QCOMPARE(values.time(3), kAt.addSecs(3));
    const double* first = values.values(0);
    QCOMPARE(first[0], 1.5);
    QVERIFY(RunValues::isMark(first[1]));
    QVERIFY(same(first[2], -0.0));
    QCOMPARE(values.values(1)[0], 2.0);
    const double* third = values.values(2);
    QVERIFY(RunValues::isMark(third[0]));
    QVERIFY(same(third[1], 0.0));
    QCOMPARE(third[2], 100.0);
    QCOMPARE(third[3], 7.0);
    QVERIFY(same(third[4], 0.0));
    QCOMPARE(third[5], 0.25);
    QCOMPARE(values.values(3)[0], 12.0);
    QCOMPARE(values.values(3)[1], 13.0);
}

QTEST_GUILESS_MAIN(tst_RunValuesReader)
#include "tst_RunValuesReader.moc"
