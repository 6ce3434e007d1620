// Frames, CRCs and number encodings as tables of known values.
#include "collection/Collection.h"
#include "hexframe/HexFrame.h"
#include "hexframe/ReplyCheck.h"
#include "hm582c/Criteria582C.h"
#include "hm7731b/Collection7731B.h"
#include "hm7732b/Collection7732B.h"

#include <QTest>

#include <cstring>

using HexFrame::CrcOrder;

namespace {
template <class T> QByteArray bitsOf(T value)
{
    QByteArray b(int(sizeof value), '\0');
    std::memcpy(b.data(), &value, sizeof value);
    return b.toHex();
}
} // namespace
using ReplyCheck::Verdict;
// Needed so that addColumn<Verdict> and QFETCH can carry the enum through the data rows.
Q_DECLARE_METATYPE(ReplyCheck::Verdict)

class tst_HexFrame : public QObject
{
    Q_OBJECT
private slots:
    void crc_data();
    void crc();
    void floats_data();
    void floats();
    void doubles_data();
    void doubles();
    void unsignedIntegers_data();
    void unsignedIntegers();
    void replyByCrc_data();
    void replyByCrc();
    void replyByLength_data();
    void replyByLength();
    void wireBytes();
};

// Each row gives a frame as hex text and its CRC in both byte orders. The low-first column is the
// high-first one with its two bytes swapped: cad5 becomes d5ca.
void tst_HexFrame::crc_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("highFirst");
    QTest::addColumn<QString>("lowFirst");
    QTest::newRow("address query") << "010300010001" << "cad5" << "d5ca";
    // The uppercase E must not change the CRC. The expected results stay lowercase.
    QTest::newRow("7731B scan speed fast") << "0106000E0003" << "08a8" << "a808";
    QTest::newRow("7731B 16-channel scan") << "010301000020" << "ee45" << "45ee";
    QTest::newRow("7731B identification") << "010310000005" << "0981" << "8109";
    QTest::newRow("7731B clock 2024-03-05 14:07:09") << "011010100003061803050e0709" << "3457" << "5734";
    QTest::newRow("blanks and case are skipped") << "01 03 00 01 00 01" << "cad5" << "d5ca";
}

// One frame goes through three drivers' Crc16. 7731B returns the high byte first, while 7732B and
// 582C return the low byte first, so all three must agree on the same 16-bit value.
void tst_HexFrame::crc()
{
    QFETCH(QString, text);
    QFETCH(QString, highFirst);
    QFETCH(QString, lowFirst);
    QCOMPARE(Collection7731B::Crc16(text), highFirst);
    QCOMPARE(Collection7732B::Crc16(text), lowFirst);
    QCOMPARE(Criteria582C::Crc16(text), lowFirst);
}

void tst_HexFrame::floats_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("hex");
    QTest::newRow("1.0") << 1.0f << "0000803f";
    QTest::newRow("-1.0") << -1.0f << "000080bf";
    QTest::newRow("0.0") << 0.0f << "00000000";
    QTest::newRow("2000") << 2000.0f << "0000fa44";
    // 38.6f = 0x421A6666: the low bytes are not zero.
    QTest::newRow("38.6") << 38.6f << "66661a42";
}

void tst_HexFrame::floats()
{
    QFETCH(float, value);
    QFETCH(QString, hex);
    QCOMPARE(Collection::FloatToHex(value), hex);
    // Bit for bit: QCOMPARE would let a float that is off by a few units in
    // the last place pass.
    QCOMPARE(bitsOf(Collection::HexToFloat(hex)), bitsOf(value));
    // Blanks are ignored; short texts read as 0; non-hex text reads as 0.
    QString spaced = hex;
    // Blanks go in from the right at 6, 4 and 2, so earlier inserts do not shift later positions.
    // "0000803f" becomes "00 00 80 3f".
    for (int i = 6; i > 0; i -= 2)
        spaced.insert(i, ' ');
    QCOMPARE(bitsOf(Collection::HexToFloat(spaced)), bitsOf(value));
    // Four digits are two bytes, which is too few for a float, so the result is 0.
    QCOMPARE(Collection::HexToFloat(hex.left(4)), 0.0f);
    QCOMPARE(Collection::HexToFloat("zzzzzzzz"), 0.0f);
}

void tst_HexFrame::doubles_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("hex");
    QTest::newRow("1.0") << 1.0 << "000000000000f03f";
    QTest::newRow("25.0") << 25.0 << "0000000000003940";
    QTest::newRow("100.0") << 100.0 << "0000000000005940";
    QTest::newRow("-0.5") << -0.5 << "000000000000e0bf";
    // 28.76 = 0x403CC28F5C28F5C3: every byte different, no trailing zeros.
    QTest::newRow("28.76") << 28.76 << "c3f5285c8fc23c40";
}

void tst_HexFrame::doubles()
{
    QFETCH(double, value);
    QFETCH(QString, hex);
    QCOMPARE(Criteria582C::DoubleToHex(value), hex);
    QCOMPARE(bitsOf(Criteria582C::HexToDouble(hex)), bitsOf(value));
    // Two blanks after the fourth byte must not change the double that is read.
    QCOMPARE(bitsOf(Criteria582C::HexToDouble(hex.left(8) + "  " + hex.mid(8))), bitsOf(value));
    // Fifteen digits fall one short of the sixteen a double needs, so the result is 0.0.
    QCOMPARE(Criteria582C::HexToDouble(hex.left(15)), 0.0);
}

void tst_HexFrame::unsignedIntegers_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<quint32>("value");
    QTest::newRow("10") << "0a000000" << 10u;
    QTest::newRow("blanks") << "0a 00 00 00" << 10u;
    // The bytes 78 56 34 12, read lowest first, give 0x12345678.
    QTest::newRow("lowest byte first") << "78563412" << 0x12345678u;
    // Three bytes are short of the four a quint32 needs, so the result is 0.
    QTest::newRow("too short") << "0a0000" << 0u;
}

void tst_HexFrame::unsignedIntegers()
{
    QFETCH(QString, hex);
    QFETCH(quint32, value);
    QCOMPARE(Collection7732B::HexToUInt(hex), value);
}

void tst_HexFrame::replyByCrc_data()
{
    // Frames with their CRCs worked out by hand from CRC-16/MODBUS.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("order");
    // Counted in hex digits, so the 9-byte 7732B reply is 18.
    QTest::addColumn<int>("expected"); // digits the exchange expects, 0: unknown
    QTest::addColumn<Verdict>("verdict");
    // Both strings hold the frame 01 03 01 0a. The CRC bytes 70 4f are in low-first order, and the
    // next string has them swapped for high-first.
    const QString ok7732 = "0103010a704f";
    const QString ok7731 = "0103010a4f70";
    QTest::newRow("too short to judge") << "0103" << "" << 0 << 0 << Verdict::Incomplete;
    QTest::newRow("valid, low byte first") << ok7732 << "01" << 0 << 0 << Verdict::Accept;
    QTest::newRow("valid, high byte first") << ok7731 << "01" << 1 << 0 << Verdict::Accept;
    QTest::newRow("uppercase CRC digits") << "0103010a704F" << "01" << 0 << 0 << Verdict::Accept;
    // A CRC read in the wrong order does not match, yet the frame is not rejected: it stays
    // Incomplete in case more bytes finish a frame.
    QTest::newRow("wrong order keeps waiting") << ok7731 << "01" << 0 << 0 << Verdict::Incomplete;
    QTest::newRow("any address before the first identification") << "0503010a717f" << "" << 0 << 0
                                                                 << Verdict::Accept;
    // An empty address accepts any address, but once it is 01, a frame from 05 is rejected.
    QTest::newRow("other address once known") << "0503010a717f" << "01" << 0 << 0 << Verdict::Reject;
    // 07 10 04 00 00 01 00 9f 00 holds 07 10 04 00 00 01 00 9f, which checks.
    QTest::newRow("prefix that checks, length unknown") << "071004000001009f" << "07" << 0 << 0 << Verdict::Accept;
    // With 18 digits expected, the 16-digit prefix checks but stays Incomplete until the rest can
    // arrive. The next row shows the full 18 digits accepted.
    QTest::newRow("prefix that checks, 18 digits expected") << "071004000001009f" << "07" << 0 << 18
                                                            << Verdict::Incomplete;
    QTest::newRow("whole reply, 18 digits expected") << "071004000001009f00" << "07" << 0 << 18 << Verdict::Accept;
    // When more digits are present than expected, the whole text is judged.
    QTest::newRow("longer than expected is judged whole") << "071004000001009f00" << "07" << 0 << 12
                                                          << Verdict::Accept;
    // At the expected length, a wrong CRC still gives Incomplete rather than Reject.
    QTest::newRow("expected length, wrong CRC keeps waiting") << "071004000001009f01" << "07" << 0 << 18
                                                              << Verdict::Incomplete;
    QTest::newRow("other address before the expected length") << "0510" << "07" << 0 << 18 << Verdict::Incomplete;
    // A foreign address is rejected only once six digits are in. At four digits, as in the row
    // above, it is still Incomplete.
    QTest::newRow("other address, 6 digits in") << "051004" << "07" << 0 << 18 << Verdict::Reject;
}

void tst_HexFrame::replyByCrc()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QFETCH(int, order);
    QFETCH(int, expected);
    QFETCH(Verdict, verdict);
    // An order of 1 selects HighFirst and 0 selects LowFirst.
    QCOMPARE(ReplyCheck::byCrc(text, address, order ? CrcOrder::HighFirst : CrcOrder::LowFirst, expected), verdict);
}

// Judges completeness by the frame's own byte count, not by a length the caller expects.
void tst_HexFrame::replyByLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");
    QTest::addColumn<Verdict>("verdict");
    // A temperature reply of 25.0 (the double 0x4039000000000000).
    const QString temperature = "01030800000000000039408677";
    QTest::newRow("read reply complete") << temperature << "01" << Verdict::Accept;
    // Twenty digits are ten bytes, short of the 3 + 8 + 2 = 13 the byte count asks for.
    QTest::newRow("read reply short of its byte count") << temperature.left(20) << "01" << Verdict::Incomplete;
    // The header and data are kept whole and the CRC is replaced by 0000. Because the length is
    // complete, the verdict is BadCrc rather than Incomplete.
    QTest::newRow("complete with wrong CRC") << temperature.left(22) + "0000" << "01" << Verdict::BadCrc;
    // A write-one reply is 01 06, a four-byte body and the CRC: 8 bytes, or 16 digits.
    QTest::newRow("write-one reply at 16 digits") << "01060019000459ce" << "01" << Verdict::Accept;
    // Function 83 is not one whose length the check knows, so the frame is rejected.
    QTest::newRow("unknown function") << "01830180f0" << "01" << Verdict::Reject;
    QTest::newRow("other address") << "02030800000000000039408933" << "01" << Verdict::Reject;
    // 09 03 08 c3 f5 28 5c 8f c2 3c 40 1b 00 (28.76) holds a 12-byte prefix
    // that checks; the byte count says the frame is not complete there.
    QTest::newRow("prefix that checks is short of its byte count") << "090308c3f5285c8fc23c401b" << "09"
                                                                  << Verdict::Incomplete;
    QTest::newRow("whole reply after that prefix") << "090308c3f5285c8fc23c401b00" << "09" << Verdict::Accept;
}

void tst_HexFrame::replyByLength()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QFETCH(Verdict, verdict);
    QCOMPARE(ReplyCheck::byLength(text, address), verdict);
}

void tst_HexFrame::wireBytes()
{
    // withCrc appends d5 ca low byte first, the same CRC as the address-query row above, and
    // toBytes turns the 16 digits into 8 raw bytes.
    QCOMPARE(HexFrame::toBytes(HexFrame::withCrc("010300010001", CrcOrder::LowFirst)),
             QByteArray("\x01\x03\x00\x01\x00\x01\xd5\xca", 8));
    // Uppercase input comes back as lowercase text.
    QCOMPARE(HexFrame::toText(QByteArray::fromHex("0A0B")), QString("0a0b"));
}

QTEST_GUILESS_MAIN(tst_HexFrame)
#include "tst_HexFrame.moc"
