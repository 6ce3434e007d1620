// The simulators' own frame, number and log-line code against published and
// hand-worked values: the drivers are tested against it, so it must be right
// on its own.
#include "core/SimLogCheck.h"
#include "hexframe/SimFrame.h"

#include <QTest>

class tst_SimFrame : public QObject
{
    Q_OBJECT
private slots:
    void crc_data();
    void crc();
    void numbers();
    void logCheck();
};

void tst_SimFrame::crc_data()
{
    // Each row gives a body and its CRC in two byte orders: high byte first and low byte first.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("highFirst");
    QTest::addColumn<QByteArray>("lowFirst");
    // "123456789" is the catalogued check value of CRC-16/MODBUS: 0x4B37.
    QTest::newRow("check value") << QByteArray("123456789") << QByteArray("\x4b\x37") << QByteArray("\x37\x4b");
    QTest::newRow("address query") << QByteArray::fromHex("010300010001") << QByteArray::fromHex("cad5")
                                   << QByteArray::fromHex("d5ca");
    QTest::newRow("7732B scan-time echo at 07") << QByteArray::fromHex("07100400000100") << QByteArray::fromHex("009f")
                                                << QByteArray::fromHex("9f00");
}

void tst_SimFrame::crc()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, highFirst);
    QFETCH(QByteArray, lowFirst);
    // The flag passed to withCrc picks the byte order of the appended CRC.
    QCOMPARE(SimFrame::withCrc(body, true), body + highFirst);
    QCOMPARE(SimFrame::withCrc(body, false), body + lowFirst);
    // crcOk accepts a frame only when its order flag matches how the CRC was appended: the
    // low-first frame passes with false and fails with true.
    QVERIFY(SimFrame::crcOk(body + lowFirst, false));
    QVERIFY(!SimFrame::crcOk(body + lowFirst, true));
}

void tst_SimFrame::numbers()
{
    // hexByte and hexWord give two and four lower-case hex digits.
    QCOMPARE(SimFrame::hexByte(0x1a), QString("1a"));
    QCOMPARE(SimFrame::hexWord(0x1019), QString("1019"));
    // Floats, doubles and 32-bit integers are written low byte first, as the 0x12345678 case shows
    // with digits 78563412.
    QCOMPARE(SimFrame::hexFloat(1.0f), QString("0000803f"));
    QCOMPARE(SimFrame::hexFloat(-1.0f), QString("000080bf"));
    QCOMPARE(SimFrame::hexDouble(1.0), QString("000000000000f03f"));
    QCOMPARE(SimFrame::hexDouble(28.76), QString("c3f5285c8fc23c40"));
    QCOMPARE(SimFrame::hexUInt32(10), QString("0a000000"));
    QCOMPARE(SimFrame::hexUInt32(0x12345678), QString("78563412"));
}

void tst_SimFrame::logCheck()
{
    // These are the same bodies and digits as in tst_LogLine: true gives upper-case digits and
    // false lower-case, and an empty body yields 00.
    QCOMPARE(SimLogCheck::withXorCheck("", true), QByteArray("00"));
    QCOMPARE(SimLogCheck::withXorCheck("2024-03-05 10:00:00,0.001,", true), QByteArray("2024-03-05 10:00:00,0.001,0C"));
    QCOMPARE(SimLogCheck::withXorCheck("2024-03-05 10:00:00,108,", true), QByteArray("2024-03-05 10:00:00,108,1A"));
    QCOMPARE(SimLogCheck::withXorCheck("2024-03-05 10:00:00,108,", false), QByteArray("2024-03-05 10:00:00,108,1a"));
}

QTEST_GUILESS_MAIN(tst_SimFrame)
#include "tst_SimFrame.moc"
