// The 1586A's commands, reply splitting, capability lists, channel check and
// log header mapping as tables of known cases.
#include "fluke1586a/Collection1586A.h"
#include "fluke1586a/Fluke1586ACapabilities.h"
#include "fluke1586a/Fluke1586ALogFormat.h"
#include "fluke1586a/Fluke1586AProtocol.h"
#include "support/Channels.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>


namespace {
// Returns a copy of c with the compensation mode and value replaced and up to seven coefficient
// fields filled in the order A_C0, B_C1, C_C2, D_C3, R0_C4, A4_C5, B4_C6. Entries past the seventh
// are ignored, and fields beyond the list's length keep c's values. Given entries overwrite even
// when empty: {"", "", "", "", "100"} sets R0_C4 to "100" and clears A_C0 to D_C3.
Collection::Channel with(Collection::Channel c, const QString& mode, const QString& value = QString(),
                         const QStringList& coefficients = {})
{
    c.CompensationMode = mode;
    c.CompensationValue = value;
    // This order is the same as the flag order checked in coefficientFlags, so the nth coefficient
    // here is the nth flag there.
    QString* fields[] = {&c.A_C0, &c.B_C1, &c.C_C2, &c.D_C3, &c.R0_C4, &c.A4_C5, &c.B4_C6};
    for (int i = 0; i < coefficients.size() && i < 7; ++i)
        *fields[i] = coefficients.at(i);
    return c;
}

// Strips the trailing CR LF from each command so rows can list bare commands. At the first command
// without CR LF it returns a single entry naming that command, so the comparison fails and shows
// the offender. An empty input gives an empty list.
QStringList lines(const QStringList& commands)
{
    QStringList out;
    for (QString c : commands) {
        if (!c.endsWith(QLatin1String("\r\n")))
            return {QStringLiteral("missing CR LF: ") + c};
        c.chop(2);
        out << c;
    }
    return out;
}

// Unit line (if any), then the channel's heads with its list, then scaling.
QStringList expected(const QString& unit, const QString& n, const QStringList& heads, const QString& gain = "1",
                     const QString& offset = "0")
{
    QStringList out;
    if (!unit.isEmpty())
        out << QStringLiteral("UNIT:TEMP ") + unit;
    // Each head already ends in a comma, so appending "(@n)" puts the channel list after it:
    // "TEMP:TC:TYPE K," with n "101" becomes "TEMP:TC:TYPE K,(@101)". The unit line gets no list.
    // The scaling lines default to gain "1" and offset "0".
    QStringList all{QStringLiteral("ROUT:CHAN:STAT ON,")};
    all << heads << QStringLiteral("CALC:SCAL:STAT ON,") << QStringLiteral("CALC:SCAL:GAIN ") + gain + ","
        << QStringLiteral("CALC:SCAL:OFFS ") + offset + ",";
    for (const QString& h : all)
        out << h + "(@" + n + ")";
    return out;
}
} // namespace

// Data-driven tests of the static helpers in Fluke1586AProtocol, Fluke1586ACapabilities and
// Fluke1586ALogFormat, and of the Collection1586A driver's lists and log reading. Each slot with a
// _data partner runs once per row that the partner adds.
class tst_Fluke1586AProtocol : public QObject
{
    Q_OBJECT
private slots:
    void scanSettings_data();
    void scanSettings();
    void settingReadBack_data();
    void settingReadBack();
    void readBacksOfAChannelConfiguredTwice();
    void readBacksOfWhatTheResetLeft_data();
    void readBacksOfWhatTheResetLeft();
    void channelCommands_data();
    void channelCommands();
    void refusesTextsThatAreNoNumbers_data();
    void refusesTextsThatAreNoNumbers();
    void junctionAndReferenceChannels();
    void fixedCommands();
    void splitReading_data();
    void splitReading();
    void readingsAndCountsTheInstrumentSends_data();
    void readingsAndCountsTheInstrumentSends();
    void channelList_data();
    void channelList();
    void channelCountAndTypes();
    void offeredLists_data();
    void offeredLists();
    void coefficientFlags_data();
    void coefficientFlags();
    void checkChannels_data();
    void checkChannels();
    void logHeader_data();
    void logHeader();
    void logRecordSearch();
    void logTimeWindow_data();
    void logTimeWindow();
    void logNearestRecord_data();
    void logNearestRecord();
};

void tst_Fluke1586AProtocol::scanSettings_data()
{
    // The replies must stand in the order of scanSettingQueries, which the test itself checks.
    QTest::addColumn<QStringList>("replies"); // to TRIG:SOUR?, TRIG:TIM?, TRIG:COUN?
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("timer");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("count");
    QTest::newRow("integers") << QStringList{"TIM", "10", "6"} << true << true << 10 << 6;
    // Exponent-form replies must read as whole numbers: "+1.00000000E+00" gives an interval of 1
    // and "+0.00000000E+00" a count of 0.
    QTest::newRow("exponent form") << QStringList{"TIM", "+1.00000000E+00", "+0.00000000E+00"} << true << true << 1 << 0;
    // The source may be padded and in long form. A count of 9.9E37 reads as 0, the same value
    // scanSetupCommands sends for an endless run.
    QTest::newRow("long form with blanks, infinite count") << QStringList{" TIMER ", "2", "9.9E37"} << true << true << 2
                                                           << 0;
    QTest::newRow("lower case") << QStringList{"tim", "5", "12"} << true << true << 5 << 12;
    QTest::newRow("immediate, as after power-on") << QStringList{"IMM", "1", "1"} << true << false << 1 << 1;
    // An interval that is not a whole second still succeeds, but it is reported as -1 rather than
    // rounded.
    QTest::newRow("interval of no whole second") << QStringList{"TIM", "1.5", "3"} << true << true << -1 << 3;
    // For each failing row the timer, interval and count columns are never read, because the test
    // returns once the result is false.
    QTest::newRow("source no word") << QStringList{"5", "1", "1"} << false << false << 0 << 0;
    QTest::newRow("source empty") << QStringList{"", "1", "1"} << false << false << 0 << 0;
    QTest::newRow("an error for a number") << QStringList{"TIM", "ERR -113", "1"} << false << false << 0 << 0;
    QTest::newRow("count of no whole scan") << QStringList{"TIM", "1", "2.5"} << false << false << 0 << 0;
    QTest::newRow("negative count") << QStringList{"TIM", "1", "-1"} << false << false << 0 << 0;
    // Fewer than three replies must fail rather than leave the count unset.
    QTest::newRow("an answer short") << QStringList{"TIM", "1"} << false << false << 0 << 0;
}

// The trigger settings read back after a reconnection, as an instrument
// may write them: a wrong reading would take another's scans for the run's,
// or set up again one that kept them.
void tst_Fluke1586AProtocol::scanSettings()
{
    QFETCH(QStringList, replies);
    QFETCH(bool, ok);
    // Pins the query text and order, so the replies column and this list must change together.
    QCOMPARE(Fluke1586AProtocol::scanSettingQueries(), (QStringList{"TRIG:SOUR?\r\n", "TRIG:TIM?\r\n", "TRIG:COUN?\r\n"}));
    Collection::ScanState state;
    QCOMPARE(Fluke1586AProtocol::scanSettings(replies, state), ok);
    // A failed parse is only checked for its result; what it leaves in state is not part of the
    // contract tested here.
    if (!ok)
        return;
    QTEST(state.timer, "timer");
    QTEST(state.intervalSeconds, "interval");
    QTEST(state.count, "count");
}

void tst_Fluke1586AProtocol::channelCommands_data()
{
    QTest::addColumn<Collection::Channel>("channel");
    QTest::addColumn<QStringList>("commands");
    // These words are the type and wiring names the driver matches, in its own words, so rows must
    // use them exactly.
    const QString tc = "热电偶", th = "热敏电阻", pt = "铂电阻", two = "二线制", three = "三线制", four = "四线制";
    // abcd fills the first four coefficient fields. seven fills all seven, with the fifth ("25.5")
    // landing in R0_C4.
    const QStringList abcd{"1.5", "-2e-3", "3", "4"};
    const QStringList seven{"1", "2", "3", "4", "25.5", "6e-5", "-7"};

    // Thermocouple K takes no coefficients, so only its type and the internal junction are
    // expected, after the temperature unit line.
    QTest::newRow("thermocouple K, internal junction")
        << with(channel("101", tc, "K", two, "℃"), "内部补偿")
        << expected("C", "101", {"TEMP:TC:TYPE K,", "TEMP:TC:RJUN:TYPE INT,"});
    // ℉ must give unit F. Coefficients are joined by commas with a trailing comma, and the order
    // is type, then coefficients, then junction.
    QTest::newRow("thermocouple S, coefficients, external junction, ℉")
        << with(channel("102", tc, "S", two, "℉"), "外部补偿", "", abcd)
        << expected("F", "102", {"TEMP:TC:TYPE S,", "TEMP:TC:S:COEF 1.5,-2e-3,3,4,", "TEMP:TC:RJUN:TYPE EXT,"});
    QTest::newRow("thermocouple R coefficients")
        << with(channel("103", tc, "R", two, "℃"), "内部补偿", "", abcd)
        << expected("C", "103", {"TEMP:TC:TYPE R,", "TEMP:TC:R:COEF 1.5,-2e-3,3,4,", "TEMP:TC:RJUN:TYPE INT,"});
    // On channel 001 no junction heads are expected, although the mode is a fixed junction with
    // value "0"; all seven coefficients go in one POLY head.
    QTest::newRow("thermocouple POLY on the front channel: no junction")
        << with(channel("001", tc, "POLY", two, "℃"), "固定冷端", "0", seven)
        << expected("C", "001", {"TEMP:TC:TYPE POLY,", "TEMP:TC:POLY:COEF 1,2,3,4,25.5,6e-5,-7,"});
    // A fixed junction sends its type FIX first and then the junction value as its own head.
    QTest::newRow("thermocouple J, fixed junction")
        << with(channel("104", tc, "J", two, "℃"), "固定冷端", "0.5")
        << expected("C", "104", {"TEMP:TC:TYPE J,", "TEMP:TC:RJUN:TYPE FIX,", "TEMP:TC:RJUN 0.5,"});
    // Two-wire thermistors use the THER heads and four-wire ones FTH; 2.252kΩ maps to R2K2.
    QTest::newRow("thermistor 2.252k two-wire")
        << channel("105", th, "2.252kΩ", two, "℃") << expected("C", "105", {"TEMP:THER:TYPE R2K2,"});
    QTest::newRow("thermistor 5k two-wire")
        << channel("105", th, "5kΩ", two, "℃") << expected("C", "105", {"TEMP:THER:TYPE R5K,"});
    QTest::newRow("thermistor 10k four-wire")
        << channel("106", th, "10kΩ", four, "℃") << expected("C", "106", {"TEMP:FTH:TYPE R10K,"});
    // R(T) uses the four coefficients A_C0 to D_C3 under RPOL.
    QTest::newRow("thermistor R(T) four-wire")
        << with(channel("107", th, "R(T)", four, "℃"), "", "", abcd)
        << expected("C", "107", {"TEMP:FTH:TYPE RPOL,", "TEMP:FTH:RPOL:COEF 1.5,-2e-3,3,4,"});
    // Platinum wiring picks the head family: three-wire TRTD, four-wire FRTD (next row), two-wire
    // RTD. PT392 and PT385 send only R0 from R0_C4.
    QTest::newRow("platinum PT392 three-wire")
        << with(channel("108", pt, "PT392", three, "℃"), "", "", {"", "", "", "", "100"})
        << expected("C", "108", {"TEMP:TRTD:TYPE A392,", "TEMP:TRTD:A392:RZER 100,"});
    // The junk in A_C0 must not appear, since PT385 uses only R0.
    QTest::newRow("platinum PT385 four-wire")
        << with(channel("109", pt, "PT385", four, "℃"), "", "", {"junk", "", "", "", "100"})
        << expected("C", "109", {"TEMP:FRTD:TYPE A385,", "TEMP:FRTD:A385:RZER 100,"});
    // CVD sends R0 first and then the three coefficients A_C0 to C_C2; the empty D_C3 is not sent.
    QTest::newRow("platinum CVD two-wire")
        << with(channel("110", pt, "CVD", two, "℃"), "", "", {"3.9083e-3", "-5.775e-7", "-4.183e-12", "", "100"})
        << expected("C", "110", {"TEMP:RTD:TYPE ABC,", "TEMP:RTD:ABC:RZER 100,",
                                 "TEMP:RTD:ABC:COEF 3.9083e-3,-5.775e-7,-4.183e-12,"});
    // For ITS90 the fifth field (25.5) is sent as RTPW, the first four as HIGH coefficients, and
    // the last two as LOW coefficients.
    QTest::newRow("platinum ITS90 four-wire")
        << with(channel("001", pt, "ITS90", four, "℃"), "", "", seven)
        << expected("C", "001", {"TEMP:FRTD:TYPE SPRT,", "TEMP:FRTD:SPRT:RTPW 25.5,",
                                 "TEMP:FRTD:SPRT:COEF:HIGH 1,2,3,4,", "TEMP:FRTD:SPRT:COEF:LOW 6e-5,-7,"});
    // mV is no temperature unit, so no UNIT:TEMP line is expected. 100mV becomes 0.1, and the
    // float gain and offset must print as "0.999" and "-0.05".
    QTest::newRow("DC voltage 100mV, unit mV, scaling")
        << channel("111", "直流电压", "100mV", two, "mV", 0.999f, -0.05f)
        << expected("", "111", {"VOLT:RANG 0.1,"}, "0.999", "-0.05");
    // With NoScaling as the gain, no scaling lines at all are expected, and the offset 5.0 is
    // ignored.
    QTest::newRow("channel marked without scaling")
        << channel("111", "直流电压", "1V", "二线制", "V", Collection::NoScaling, 5.0f)
        << QStringList{"ROUT:CHAN:STAT ON,(@111)", "VOLT:RANG 1,(@111)"};
    // A range absent from the offered voltage list is still sent as its number.
    QTest::newRow("DC voltage 150V outside the list")
        << channel("112", "直流电压", "150V", two, "V") << expected("", "112", {"VOLT:RANG 150,"});
    // An unparsed range drops only the range head; channel state and scaling are still sent.
    QTest::newRow("DC voltage unknown range: no range head")
        << channel("113", "直流电压", "3V", two, "V") << expected("", "113", {});
    // Auto maps to the RANG:AUTO ON head instead of a value.
    QTest::newRow("AC voltage auto")
        << channel("121", "交流电压", "Auto", two, "V") << expected("", "121", {"VOLT:AC:RANG:AUTO ON,"});
    // Current and resistance ranges are expected in exponent form: 10mA gives 1e-02 and 1kΩ gives
    // 1e+03.
    QTest::newRow("DC current 10mA")
        << channel("105", "直流电流", "10mA", two, "mV") << expected("", "105", {"CURR:RANG 1e-02,"});
    QTest::newRow("AC current auto")
        << channel("106", "交流电流", "Auto", two, "mV") << expected("", "106", {"CURR:AC:RANG:AUTO ON,"});
    QTest::newRow("resistance 1k four-wire")
        << channel("107", "电阻", "1kΩ", four, "Ω") << expected("", "107", {"FRES:RANG 1e+03,"});
    // Two-wire resistance uses RES and four-wire FRES. A gain of 2.0e6 must print as "2e+06".
    QTest::newRow("resistance 10M two-wire, big gain")
        << channel("108", "电阻", "10MΩ", two, "Ω", 2.0e6f) << expected("", "108", {"RES:RANG 1e+07,"}, "2e+06");
    // Frequency is the one head without a comma before the channel list, so the whole list is
    // spelled out instead of built by expected.
    QTest::newRow("frequency: no comma before the list")
        << channel("102", "频率", "", two, "%RH") << QStringList{"ROUT:CHAN:STAT ON,(@102)", "CONF:FREQ(@102)",
                                                                  "CALC:SCAL:STAT ON,(@102)", "CALC:SCAL:GAIN 1,(@102)",
                                                                  "CALC:SCAL:OFFS 0,(@102)"};
}

void tst_Fluke1586AProtocol::channelCommands()
{
    QFETCH(Collection::Channel, channel);
    QFETCH(QStringList, commands);
    QStringList sent;
    // channelCommands must succeed, and lines also fails the comparison if any command lacks its
    // CR LF.
    QVERIFY(Fluke1586AProtocol::channelCommands(channel, sent));
    QCOMPARE(lines(sent), commands);
}

// Each row holds one bad field that must make channelCommands refuse the whole channel.
void tst_Fluke1586AProtocol::refusesTextsThatAreNoNumbers_data()
{
    QTest::addColumn<Collection::Channel>("channel");
    // Embedded CR LF and a second command in R0 must be refused rather than sent.
    QTest::newRow("R0 with an injected command")
        << with(channel("101", "铂电阻", "PT385", "四线制", "℃"), "", "", {"", "", "", "", "100\r\n*RST"});
    // ITS90 needs all seven coefficients; here A4_C5 is empty.
    QTest::newRow("ITS90 with a missing coefficient")
        << with(channel("101", "铂电阻", "ITS90", "四线制", "℃"), "", "", {"1", "2", "3", "4", "25", "", "7"});
    // A comma inside a coefficient would split it into two values on the wire.
    QTest::newRow("S coefficient with a separator")
        << with(channel("101", "热电偶", "S", "二线制", "℃"), "内部补偿", "", {"1,2", "2", "3", "4"});
    QTest::newRow("fixed junction that is no number")
        << with(channel("101", "热电偶", "K", "二线制", "℃"), "固定冷端", "zero");
    // Thermistors and resistance offer only two- and four-wire, so three-wire is refused.
    QTest::newRow("three-wire thermistor")
        << channel("101", "热敏电阻", "5kΩ", "三线制", "℃");
    QTest::newRow("three-wire resistance")
        << channel("101", "电阻", "1kΩ", "三线制", "Ω");
    QTest::newRow("platinum without wiring")
        << with(channel("101", "铂电阻", "PT385", "", "℃"), "", "", {"", "", "", "", "100"});
    // Only the curves in the offered platinum list are accepted.
    QTest::newRow("unknown platinum curve")
        << with(channel("101", "铂电阻", "PT1000", "四线制", "℃"), "", "", {"", "", "", "", "100"});
    // A trailing blank makes "2 " no number here, even though it would parse after trimming.
    QTest::newRow("coefficient with a blank")
        << with(channel("101", "热敏电阻", "R(T)", "二线制", "℃"), "", "", {"1", "2 ", "3", "4"});
}

void tst_Fluke1586AProtocol::refusesTextsThatAreNoNumbers()
{
    QFETCH(Collection::Channel, channel);
    // Prefilled with "stale" so that a refusal is shown to clear the output list rather than leave
    // or append to it.
    QStringList sent{"stale"};
    QVERIFY(!Fluke1586AProtocol::channelCommands(channel, sent));
    QVERIFY(sent.isEmpty());
}

void tst_Fluke1586AProtocol::junctionAndReferenceChannels()
{
    Collection::Channel j;
    // The junction text is comma-separated: type, range, wiring, then seven coefficient fields.
    // The eighth field ("100") lands in R0_C4. The resulting channel is expected to be 101 in ℃
    // with default scaling.
    QVERIFY(Fluke1586AProtocol::junctionChannel("铂电阻,PT385,四线制,,,,,100,,", j));
    QStringList sent;
    QVERIFY(Fluke1586AProtocol::channelCommands(j, sent));
    QCOMPARE(lines(sent), expected("C", "101", {"TEMP:FRTD:TYPE A385,", "TEMP:FRTD:A385:RZER 100,"}));
    // The short four-field form, with R0 directly after the wiring, must be refused.
    QVERIFY(!Fluke1586AProtocol::junctionChannel("铂电阻,PT385,四线制,100", j));

    // referenceChannel builds channel 001 from a curve, a wiring word and seven coefficients, as
    // in the ITS90 row of channelCommands.
    const Collection::Channel r = Fluke1586AProtocol::referenceChannel(
        "ITS90", "四线制", {"1", "2", "3", "4", "25.5", "6", "7"});
    // sent still holds the junction's commands; the full comparison shows channelCommands replaces
    // them rather than appending.
    QVERIFY(Fluke1586AProtocol::channelCommands(r, sent));
    QCOMPARE(lines(sent), expected("C", "001", {"TEMP:FRTD:TYPE SPRT,", "TEMP:FRTD:SPRT:RTPW 25.5,",
                                                "TEMP:FRTD:SPRT:COEF:HIGH 1,2,3,4,", "TEMP:FRTD:SPRT:COEF:LOW 6,7,"}));
}

void tst_Fluke1586AProtocol::fixedCommands()
{
    QCOMPARE(Fluke1586AProtocol::rateCommand("快速"), QString("RATE FAST\r\n"));
    QCOMPARE(Fluke1586AProtocol::rateCommand("中速"), QString("RATE MED\r\n"));
    QCOMPARE(Fluke1586AProtocol::rateCommand("慢速"), QString("RATE SLOW\r\n"));
    // The default rate maps to no word, leaving "RATE " with nothing after it.
    QCOMPARE(Fluke1586AProtocol::rateCommand("默认"), QString("RATE \r\n"));
    // The setup order is source, interval, count, then clearing the stored data.
    QCOMPARE(Fluke1586AProtocol::scanSetupCommands(10, 0),
             (QStringList{"TRIG:SOUR TIM\r\n", "TRIG:TIM 10\r\n", "TRIG:COUN 0\r\n", "DATA:CLE\r\n"}));
    // Date and time fields are zero-padded to two digits and joined with commas.
    QCOMPARE(Fluke1586AProtocol::clockCommands(QDateTime(QDate(2024, 5, 1), QTime(9, 8, 7))),
             (QStringList{"SYST:DATE 2024,05,01\r\n", "SYST:TIME 09,08,07\r\n"}));
    QCOMPARE(Fluke1586AProtocol::logReadCommand("LOG001"), QString("MEM:LOG:READ? \"LOG001\"\r\n"));
    QCOMPARE(Fluke1586AProtocol::logNameQuery(2), QString("MEM:LOG:NAME? 2\r\n"));
    QCOMPARE(Fluke1586AProtocol::autoLogCommand(false), QString("DATA:LOG:AUTO OFF\r\n"));
    QVERIFY(Fluke1586AProtocol::isIdentity("FLUKE,1586A,123456,1.0"));
    // Identity matching is case-sensitive: the lower-case maker and model are refused.
    QVERIFY(!Fluke1586AProtocol::isIdentity("fluke,1586a,123456,1.0"));
}

// With reference set, the first field is stored through the pointer and dropped. With junction
// set, the next field is dropped too. For "21.5,22.0,23.1,24.2" this gives 21.5 as reference,
// drops 22.0 and returns 23.1 and 24.2.
void tst_Fluke1586AProtocol::splitReading_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("reference");
    QTest::addColumn<bool>("junction");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("referenceValue");
    QTest::newRow("reference and junction") << "21.5,22.0,23.1,24.2" << true << true
                                            << QStringList{"23.1", "24.2"} << "21.5";
    QTest::newRow("junction only") << "22.0,23.1" << false << true << QStringList{"23.1"} << "old";
    QTest::newRow("empty value kept") << "1.0,,2.0" << false << false << QStringList{"1.0", "", "2.0"} << "old";
    // A single field with both flags becomes the reference, and nothing is left to drop or return.
    QTest::newRow("too short to drop twice") << "5" << true << true << QStringList{} << "5";
    // Either sign of 9.9E37, in any notation, is replaced by the OL mark; an incoming OL passes
    // through unchanged.
    QTest::newRow("open input 9.9E37 is the mark") << "+9.90000000E+37,23.1,-9.9E+37" << false << false
                                                   << QStringList{"OL", "23.1", "OL"} << "old";
    QTest::newRow("open input OL is the mark") << "23.1,OL" << false << false << QStringList{"23.1", "OL"} << "old";
}

void tst_Fluke1586AProtocol::splitReading()
{
    QFETCH(QString, reply);
    QFETCH(bool, reference);
    QFETCH(bool, junction);
    QFETCH(QStringList, values);
    QFETCH(QString, referenceValue);
    // Preset so that rows without a reference can show the pointer's target is left untouched.
    QString ref = "old";
    QCOMPARE(Fluke1586AProtocol::splitReading(reply, reference, junction, &ref), values);
    QCOMPARE(ref, referenceValue);
}

void tst_Fluke1586AProtocol::readingsAndCountsTheInstrumentSends_data()
{
    QTest::addColumn<QString>("reply");
    // Rows with parts of -1 or more test isReading, and -1 means any number of fields. Rows with
    // -2 test pointCount instead.
    QTest::addColumn<int>("parts");   // expected parts of a reading; below -1: the reply is a count
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("count");   // the count taken
    QTest::newRow("a reading of two channels") << "21.54,22.05" << 2 << true << 0;
    QTest::newRow("exponent form and an open probe") << "+2.15400000E+01,OL,+9.9E+37" << 3 << true << 0;
    QTest::newRow("a field too many") << "21.54,22.05,23.1" << 2 << false << 0;
    QTest::newRow("a field too few") << "21.54" << 2 << false << 0;
    QTest::newRow("a field empty") << "21.54,,22.05" << 3 << false << 0;
    QTest::newRow("a field no number") << "21.54,--.--" << 2 << false << 0;
    QTest::newRow("a number with junk after it") << "21.5x" << 1 << false << 0;
    QTest::newRow("an empty reply") << "" << 1 << false << 0;
    QTest::newRow("parts unknown: each still a value") << "21.54,ERR" << -1 << false << 0;
    // A count or a line of noise met by a reading's question.
    QTest::newRow("a bare integer for one channel") << "7" << 1 << false << 0;
    QTest::newRow("a bare integer among values") << "21.54,7" << 2 << false << 0;
    // An exponent marks a reading even without a decimal point, and 2154E-2 is accepted.
    QTest::newRow("exponent form without a point") << "2154E-2" << 1 << true << 0;
    QTest::newRow("count") << "7" << -2 << true << 7;
    QTest::newRow("count with sign and blanks") << " +12 " << -2 << true << 12;
    // 1000000 is the largest count accepted, and 1000001 is refused.
    QTest::newRow("count of the whole memory") << "1000000" << -2 << true << 1000000;
    QTest::newRow("count beyond the memory") << "1000001" << -2 << false << 0;
    QTest::newRow("count beyond any integer") << "99999999999" << -2 << false << 0;
    QTest::newRow("negative count") << "-1" << -2 << false << 0;
    // Counts must be plain integers, optionally signed and padded; decimals and exponent forms are
    // refused.
    QTest::newRow("a reading taken for a count") << "21.54" << -2 << false << 0;
    QTest::newRow("a count in exponent form") << "1E3" << -2 << false << 0;
    QTest::newRow("an empty count") << "" << -2 << false << 0;
}

// A line of noise, a reply cut and finished by something else, or a reading
// that met the count's question on its way is no answer to the question.
void tst_Fluke1586AProtocol::readingsAndCountsTheInstrumentSends()
{
    QFETCH(QString, reply);
    QFETCH(int, parts);
    QFETCH(bool, taken);
    QFETCH(int, count);
    if (parts >= -1) {
        QCOMPARE(Fluke1586AProtocol::isReading(reply, parts), taken);
        return;
    }
    // Preset to -5 so that a refused count is shown to leave the output unchanged.
    int got = -5;
    QCOMPARE(Fluke1586AProtocol::pointCount(reply, got), taken);
    QCOMPARE(got, taken ? count : -5);
}

void tst_Fluke1586AProtocol::channelList_data()
{
    // count is the requested channel total, with 0 for all. modules is a comma list of per-slot
    // flags, where slot k gives channels k01 onward.
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("modules");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("last");
    QTest::addColumn<int>("size");
    // 16 channels over two installed modules give 10 per module, so the list holds 20 entries; 30
    // give 20 per module.
    QTest::newRow("16 on modules 1 and 3") << 16 << "1,0,1" << QStringList{"101", "301"} << QStringList{"110", "310"} << 20;
    QTest::newRow("30 on modules 1 and 3") << 30 << "1,0,1" << QStringList{"101", "301"} << QStringList{"120", "320"} << 40;
    QTest::newRow("all, default modules") << 0 << "" << QStringList{"101", "201"} << QStringList{"122", "222"} << 44;
    QTest::newRow("44 is 22 per module") << 44 << "1,1" << QStringList{"101", "201"} << QStringList{"122", "222"} << 44;
    // A request above 44 falls back to the full 22 per module, here on module 2 alone.
    QTest::newRow("too many falls back to 22") << 45 << "0,1" << QStringList{"201"} << QStringList{"222"} << 22;
}

void tst_Fluke1586AProtocol::channelList()
{
    QFETCH(int, count);
    QFETCH(QString, modules);
    QFETCH(QStringList, first);
    QFETCH(QStringList, last);
    QFETCH(int, size);
    const QStringList list = Fluke1586ACapabilities::channels(count, modules);
    QCOMPARE(list.size(), size);
    // Assumes every module block holds the same number of channels, in module order, and checks
    // each block's first and last entries.
    const int per = size / first.size();
    for (int m = 0; m < first.size(); ++m) {
        QCOMPARE(list.at(m * per), first.at(m));
        QCOMPARE(list.at(m * per + per - 1), last.at(m));
    }
}

void tst_Fluke1586AProtocol::channelCountAndTypes()
{
    // Each installed module counts 22 channels. An empty module text counts as two modules, like
    // the default in channelList.
    QCOMPARE(Fluke1586ACapabilities::channelCount("0,1,1"), 44);
    QCOMPARE(Fluke1586ACapabilities::channelCount("0,0,0"), 0);
    QCOMPARE(Fluke1586ACapabilities::channelCount(""), 44);
    // Channels 121 and up on a module offer only the two voltage types, while 120 offers all nine.
    QCOMPARE(Fluke1586ACapabilities::typesOnChannel(121), (QStringList{"直流电压", "交流电压"}));
    QCOMPARE(Fluke1586ACapabilities::typesOnChannel(322).size(), 2);
    QCOMPARE(Fluke1586ACapabilities::typesOnChannel(120).size(), 9);
    QCOMPARE(Fluke1586ACapabilities::units().size(), 14);
}

void tst_Fluke1586AProtocol::offeredLists_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("entries");
    // The unit list is the same for every argument, including a thermocouple and "All".
    const QStringList units{"℃", "℉", "%RH", "psi", "mbar", "bar", "Pa", "KPa", "MPa", "mV", "V", "Ω", "kΩ", "MΩ"};
    const QStringList voltage{"Auto", "100mV", "1V", "10V", "50V"};
    const QStringList current{"Auto", "100μA", "1mA", "10mA", "100mA"};
    QTest::newRow("scan rates") << "rates" << "" << QStringList{"快速", "中速", "慢速"};
    QTest::newRow("transports") << "comm" << "" << QStringList{"串口", "网络"};
    QTest::newRow("compensations") << "compensation" << "" << QStringList{"内部补偿", "外部补偿", "固定冷端"};
    QTest::newRow("units of a thermocouple") << "units" << "热电偶" << units;
    QTest::newRow("units of any text") << "units" << "All" << units;
    // Channel numbers arrive as text and are converted with toInt before the type query.
    QTest::newRow("types on 101") << "types" << "101"
                                  << QStringList{"热电偶", "热敏电阻", "铂电阻", "直流电压", "交流电压",
                                                 "电阻", "频率", "直流电流", "交流电流"};
    QTest::newRow("types on 221") << "types" << "221" << QStringList{"直流电压", "交流电压"};
    QTest::newRow("thermocouple ranges") << "ranges" << "热电偶"
                                         << QStringList{"K", "T", "R", "S", "J", "N", "E", "B", "C", "D", "G",
                                                        "L", "M", "U", "W", "POLY"};
    QTest::newRow("thermistor ranges") << "ranges" << "热敏电阻" << QStringList{"R(T)", "2.252kΩ", "5kΩ", "10kΩ"};
    QTest::newRow("platinum curves") << "ranges" << "铂电阻" << QStringList{"ITS90", "PT385", "PT392", "CVD"};
    QTest::newRow("DC voltage ranges") << "ranges" << "直流电压" << voltage;
    QTest::newRow("resistance ranges") << "ranges" << "电阻"
                                       << QStringList{"Auto", "100Ω", "1kΩ", "10kΩ", "100kΩ", "1MΩ", "10MΩ"};
    QTest::newRow("DC current ranges") << "ranges" << "直流电流" << current;
    QTest::newRow("AC current ranges") << "ranges" << "交流电流" << current;
    // An empty range list for AC voltage and frequency is why checkChannels refuses any range
    // given for them.
    QTest::newRow("AC voltage: no ranges") << "ranges" << "交流电压" << QStringList{};
    QTest::newRow("frequency: no ranges") << "ranges" << "频率" << QStringList{};
    QTest::newRow("thermocouple wiring") << "wires" << "热电偶" << QStringList{"二线制"};
    QTest::newRow("AC voltage wiring") << "wires" << "交流电压" << QStringList{"二线制"};
    QTest::newRow("thermistor wiring") << "wires" << "热敏电阻" << QStringList{"二线制", "四线制"};
    QTest::newRow("resistance wiring") << "wires" << "电阻" << QStringList{"二线制", "四线制"};
    QTest::newRow("platinum wiring") << "wires" << "铂电阻" << QStringList{"二线制", "三线制", "四线制"};
    QTest::newRow("current: no wiring") << "wires" << "直流电流" << QStringList{};
    QTest::newRow("frequency: no wiring") << "wires" << "频率" << QStringList{};
}

// The pages store these words and read channel settings back by them, so
// entries and order are fixed.
void tst_Fluke1586AProtocol::offeredLists()
{
    QFETCH(QString, list);
    QFETCH(QString, argument);
    QFETCH(QStringList, entries);
    Collection1586A driver;
    // The lists are asked through a Collection reference, as code holding only the base type would
    // ask them.
    Collection& c = driver;
    QStringList got;
    // An unknown list name leaves got empty, so such a row would only pass with empty entries.
    if (list == "rates")
        got = c.GetScanRateList();
    else if (list == "comm")
        got = c.GetCommList();
    else if (list == "compensation")
        got = c.GetCompensationList();
    else if (list == "units")
        got = c.GetUnitList(argument);
    else if (list == "types")
        got = c.GetTypeList(argument.toInt());
    else if (list == "ranges")
        got = c.GetRangeList(argument);
    else if (list == "wires")
        got = c.GetWireList(argument);
    QCOMPARE(got, entries);
}

void tst_Fluke1586AProtocol::coefficientFlags_data()
{
    QTest::addColumn<QString>("range");
    // One flag per coefficient field, in the same order as the array in with(), telling which
    // fields a range uses.
    QTest::addColumn<QList<bool>>("flags"); // A_C0, B_C1, C_C2, D_C3, R0_C4, A4_C5, B4_C6
    const bool y = true, n = false;
    // Rows for R(T) and the S and R thermocouples use the four leading fields, matching the
    // coefficients their commands send.
    for (const QString r : {"S", "R", "R(T)"})
        QTest::newRow(qPrintable(r)) << r << QList<bool>{y, y, y, y, n, n, n};
    for (const QString r : {"POLY", "ITS90"})
        QTest::newRow(qPrintable(r)) << r << QList<bool>{y, y, y, y, y, y, y};
    // CVD uses A_C0 to C_C2 and R0_C4, the fields its commands send.
    QTest::newRow("CVD") << "CVD" << QList<bool>{y, y, y, n, y, n, n};
    for (const QString r : {"PT385", "PT392"})
        QTest::newRow(qPrintable(r)) << r << QList<bool>{n, n, n, n, y, n, n};
    // Ranges taking no coefficients, including an empty range, get all seven flags false.
    for (const QString r : {"K", "2.252kΩ", "Auto", ""})
        QTest::newRow(qPrintable("other: '" + r + "'")) << r << QList<bool>{n, n, n, n, n, n, n};
}

void tst_Fluke1586AProtocol::coefficientFlags()
{
    QFETCH(QString, range);
    QFETCH(QList<bool>, flags);
    Collection1586A driver;
    QCOMPARE(static_cast<Collection&>(driver).GetCoefficientFlags(range), flags);
}

void tst_Fluke1586AProtocol::checkChannels_data()
{
    QTest::addColumn<QList<Collection::Channel>>("channels");
    QTest::addColumn<QString>("error");
    const QString pt = "铂电阻", tc = "热电偶", two = "二线制", three = "三线制", four = "四线制";
    // An empty list is refused with its own text before any per-channel check.
    QTest::newRow("empty") << QList<Collection::Channel>{} << "通道未设置！";
    // Only the voltage types are offered on 121, so a thermocouple there is a type error.
    QTest::newRow("thermocouple on a voltage-only channel")
        << QList<Collection::Channel>{channel("121", tc, "K", two, "℃")} << "通道121类型错误！";
    // AC voltage and frequency offer no ranges, so even "Auto" is a range error for them.
    QTest::newRow("AC voltage has no range")
        << QList<Collection::Channel>{channel("101", "交流电压", "Auto", two, "V")} << "通道101量程错误！";
    QTest::newRow("frequency has no range")
        << QList<Collection::Channel>{channel("101", "频率", "Auto", two, "V")} << "通道101量程错误！";
    // DC current offers no wiring, so any wiring word is refused.
    QTest::newRow("DC current has no wiring")
        << QList<Collection::Channel>{channel("102", "直流电流", "1mA", two, "mV")} << "通道102接线线制错误！";
    // A four-wire channel 101 also takes 111, and listing 111 separately is refused as occupied.
    QTest::newRow("four-wire 101 takes 111")
        << QList<Collection::Channel>{channel("101", pt, "PT385", four, "℃"), channel("111", tc, "K", two, "℃")}
        << "通道111已被占用！";
    // Three-wire platinum is refused on 112.
    QTest::newRow("three-wire on 112")
        << QList<Collection::Channel>{channel("112", pt, "PT385", three, "℃")} << "通道112不能被设置为三线制!";
    // Two different units on different modules pass.
    QTest::newRow("two units pass")
        << QList<Collection::Channel>{channel("105", pt, "PT385", four, "℃"), channel("201", "直流电压", "1V", two, "%RH")}
        << "";
    // A third distinct unit is refused, whatever the channel types.
    QTest::newRow("three units")
        << QList<Collection::Channel>{channel("101", tc, "K", two, "℃"), channel("102", tc, "K", two, "%RH"),
                                      channel("103", "直流电压", "1V", two, "mV")}
        << "单位不许超过2个！";
    // ℃ and ℉ together are refused, although they are only two units.
    QTest::newRow("℃ and ℉")
        << QList<Collection::Channel>{channel("101", tc, "K", two, "℃"), channel("102", tc, "K", two, "℉")}
        << "不能同时设置两个温度单位！";
}

void tst_Fluke1586AProtocol::checkChannels()
{
    QFETCH(QList<Collection::Channel>, channels);
    QFETCH(QString, error);
    // Preset so that success is shown to leave the error text untouched.
    QString text = "untouched";
    QCOMPARE(Fluke1586ACapabilities::checkChannels(channels, text), error.isEmpty());
    QCOMPARE(text, error.isEmpty() ? QString("untouched") : error);
}

void tst_Fluke1586AProtocol::logHeader_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<bool>>("flags");
    // The header fields are Record, Time, then one "CH n (unit)" title per channel.
    const QString h = "Record,Time,CH 101 (C),CH 102 (C),CH 103 (C)";
    // One flag per header field: Record and Time are false, and each channel column is true when
    // its number was asked for.
    QTest::newRow("two of three") << h << QStringList{"101", "103"} << true << QList<bool>{false, false, true, false, true};
    // A number without a column fails, while the flags for the columns found are still filled.
    QTest::newRow("one channel missing") << h << QStringList{"101", "104"} << false << QList<bool>{false, false, true, false, false};
    // Mapping stops at a malformed title and keeps the flags set before it, so the list ends at
    // three entries.
    QTest::newRow("short column title") << "Record,Time,CH 101 (C),CH 1,CH 103 (C)" << QStringList{"101"} << false
                                        << QList<bool>{false, false, true};
    // A header of only four fields is refused with an empty selection, as is one whose first field
    // is not Record.
    QTest::newRow("too few fields") << "Record,Time,CH 101 (C),CH 102 (C)" << QStringList{"101"} << false << QList<bool>{};
    QTest::newRow("no record field") << "Index,Time,CH 101 (C),CH 102 (C),CH 103 (C)" << QStringList{"101"} << false
                                     << QList<bool>{};
}

void tst_Fluke1586AProtocol::logHeader()
{
    QFETCH(QString, header);
    QFETCH(QStringList, numbers);
    QFETCH(bool, ok);
    QFETCH(QList<bool>, flags);
    // Preset so that mapHeader is shown to replace the selection rather than extend it.
    QList<bool> selection{true};
    QCOMPARE(Fluke1586ALogFormat::mapHeader(header, numbers, selection), ok);
    QCOMPARE(selection, flags);
}

void tst_Fluke1586AProtocol::logRecordSearch()
{
    QTemporaryDir dir;
    // Writes the lines joined by CR LF, with no line ending after the last one, and returns the
    // path; the open result is not checked.
    auto write = [&](const QString& name, const QStringList& lines) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(lines.join("\r\n").toUtf8());
        return f.fileName();
    };
    QStringList log{"Record,Time,CH 101 (C),CH 102 (C),CH 103 (C)"};
    // Record k+1 is stamped 10:00:0k.000 with values 2k.1, 2k.2 and 2k.3, since %2 is filled by k
    // in all four places.
    for (int k = 0; k < 10; ++k)
        log << QString("%1,2024-05-01 10:00:0%2.000,2%2.1,2%2.2,2%2.3").arg(k + 1).arg(k);
    const QString path = write("log.csv", log);
    const QList<Collection::Channel> channels{channel("101", "热电偶", "K", "二线制", "℃"),
                                              channel("103", "热电偶", "K", "二线制", "℃")};
    auto at = [](const QString& time) { return QDateTime::fromString("2024-05-01 " + time, "yyyy-MM-dd hh:mm:ss.zzz"); };

    Collection1586A driver;
    QStringList v;
    QVERIFY(driver.OpenCSV(path, channels));
    // 10:00:00.300 finds the first record. Only the columns for 101 and 103 are returned, in list
    // order.
    QVERIFY(driver.GetCSVData(at("10:00:00.300"), v));
    QCOMPARE(v, (QStringList{"20.1", "20.3"}));
    // The nearest record within the window wins, not the first one in it.
    QVERIFY(driver.GetCSVData(at("10:00:00.800"), v));
    QCOMPARE(v, (QStringList{"21.1", "21.3"}));
    QVERIFY(driver.GetCSVData(at("10:00:05.000"), v));
    QCOMPARE(v, (QStringList{"25.1", "25.3"}));
    // Records passed over are not found again ...
    QVERIFY(!driver.GetCSVData(at("10:00:02.000"), v));
    QVERIFY(v.isEmpty());
    // ... but a time that was not found does not cost the later ones.
    QVERIFY(driver.GetCSVData(at("10:00:09.000"), v));
    QCOMPARE(v, (QStringList{"29.1", "29.3"}));
    // The last record is at 10:00:09, 2000 ms before this time, which is outside the window.
    QVERIFY(!driver.GetCSVData(at("10:00:11.000"), v));
    QVERIFY(driver.CloseCSV());

    // A record time without milliseconds is not matched, even at the exact second.
    const QString noMillis = write("nomillis.csv", {log.first(), "1,2024-05-01 10:00:00,20.1,20.2,20.3"});
    QVERIFY(driver.OpenCSV(noMillis, channels));
    QVERIFY(!driver.GetCSVData(at("10:00:00.000"), v));
    QVERIFY(driver.CloseCSV());

    // An empty file and a missing path both fail to open, and CloseCSV still reports success
    // afterwards.
    QVERIFY(!driver.OpenCSV(write("empty.csv", {}), channels));
    QVERIFY(!driver.OpenCSV(dir.filePath("missing.csv"), channels));
    QVERIFY(driver.CloseCSV());
}

void tst_Fluke1586AProtocol::logTimeWindow_data()
{
    QTest::addColumn<int>("offsetMs");
    QTest::addColumn<bool>("found");
    QTest::newRow("1001 ms early") << -1001 << false;
    // The bounds are inclusive: exactly 1000 ms on either side of the 10:00:00.250 record is
    // found, while 1001 ms is not.
    QTest::newRow("1000 ms early") << -1000 << true;
    QTest::newRow("exact") << 0 << true;
    QTest::newRow("1000 ms late") << 1000 << true;
    QTest::newRow("1001 ms late") << 1001 << false;
}

// The window is 1000 ms either side, inclusive: one more millisecond would
// match a neighbouring record and shift a whole run by one sample.
void tst_Fluke1586AProtocol::logTimeWindow()
{
    QFETCH(int, offsetMs);
    QFETCH(bool, found);
    QTemporaryDir dir;
    QFile f(dir.filePath("log.csv"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Record,Time,CH 101 (C),CH 102 (C),CH 103 (C)\r\n1,2024-05-01 10:00:00.250,20.1,20.2,20.3\r\n");
    f.close();
    const QDateTime stamp = QDateTime::fromString("2024-05-01 10:00:00.250", "yyyy-MM-dd hh:mm:ss.zzz");

    Collection1586A driver;
    QVERIFY(driver.OpenCSV(f.fileName(), {channel("102", "热电偶", "K", "二线制", "℃")}));
    QStringList v;
    QCOMPARE(driver.GetCSVData(stamp.addMSecs(offsetMs), v), found);
    // Only channel 102 was asked for, so its value alone is returned; a miss must leave v empty.
    QCOMPARE(v, found ? QStringList{"20.2"} : QStringList{});
    QVERIFY(driver.CloseCSV());
}

void tst_Fluke1586AProtocol::logNearestRecord_data()
{
    QTest::addColumn<QList<int>>("stampsMs");   // records, from 10:00:00.000
    QTest::addColumn<QList<int>>("requestsMs"); // successive calls
    QTest::addColumn<QList<int>>("records");    // record handed out per call, -1 none
    QTest::newRow("one record a second")
        << QList<int>{0, 1000, 2000, 3000} << QList<int>{0, 1000, 2000, 3000} << QList<int>{0, 1, 2, 3};
    // The request at 3000 is 1000 ms from both the 2000 and 4000 records. The earlier one is
    // expected, and 4000 still gets its own record afterwards.
    QTest::newRow("a missing record shifts nothing after it")
        << QList<int>{0, 1000, 2000, 4000, 5000} << QList<int>{0, 1000, 2000, 3000, 4000, 5000}
        << QList<int>{0, 1, 2, 2, 3, 4};
    // Requests two seconds apart skip the records between them without shifting later matches.
    QTest::newRow("steps of two seconds over records of one")
        << QList<int>{0, 1000, 2000, 3000, 4000, 5000} << QList<int>{0, 2000, 4000} << QList<int>{0, 2, 4};
    // At request 0 the record at -600 is 600 ms away and the one at 400 is 400 ms away, so the
    // second record wins and every later match moves up by one.
    QTest::newRow("instrument clock 600 ms behind")
        << QList<int>{-600, 400, 1400, 2400} << QList<int>{0, 1000, 2000} << QList<int>{1, 2, 3};
    // At 3000 the nearest records are 2000 ms away, so nothing is found, and 5000 still gets its
    // record.
    QTest::newRow("a time in a gap wider than the window")
        << QList<int>{0, 1000, 5000, 6000} << QList<int>{0, 1000, 3000, 5000, 6000}
        << QList<int>{0, 1, -1, 2, 3};
}

// Each time gets the record nearest to it; a record may serve two times
// (a missing one's neighbour) but is never handed to a later time in the
// place of its own record.
void tst_Fluke1586AProtocol::logNearestRecord()
{
    QFETCH(QList<int>, stampsMs);
    QFETCH(QList<int>, requestsMs);
    QFETCH(QList<int>, records);
    const QDateTime base = QDateTime::fromString("2024-05-01 10:00:00.000", "yyyy-MM-dd hh:mm:ss.zzz");
    QStringList log{"Record,Time,CH 101 (C),CH 102 (C),CH 103 (C)"};
    // Channel 101's value is the record index, so the value returned names the record matched.
    // This file ends with a CR LF, unlike logRecordSearch's.
    for (int i = 0; i < stampsMs.size(); ++i)
        log << QString("%1,%2,%3,0,0")
                   .arg(i + 1)
                   .arg(base.addMSecs(stampsMs[i]).toString("yyyy-MM-dd hh:mm:ss.zzz"))
                   .arg(i);
    QTemporaryDir dir;
    QFile f(dir.filePath("log.csv"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write((log.join("\r\n") + "\r\n").toUtf8());
    f.close();

    Collection1586A driver;
    QVERIFY(driver.OpenCSV(f.fileName(), {channel("101", "热电偶", "K", "二线制", "℃")}));
    QList<int> got;
    for (int ms : requestsMs) {
        QStringList v;
        // A failed lookup is recorded as -1. On success the first value, the record index, is
        // recorded.
        got << (driver.GetCSVData(base.addMSecs(ms), v) ? v.value(0).toInt() : -1);
    }
    QCOMPARE(got, records);
    QVERIFY(driver.CloseCSV());
}

void tst_Fluke1586AProtocol::settingReadBack_data()
{
    QTest::addColumn<QString>("expected"); // as the driver sent it
    // When true, the expected text is a function as CONF? reports it, and the answer may append
    // its range after a comma.
    QTest::addColumn<bool>("function");    // a channel's function, followed by its range
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("shows");
    QTest::newRow("thermocouple type") << "K" << false << "K" << true;
    QTest::newRow("another thermocouple type") << "K" << false << "J" << false;
    // Long forms such as INTERNAL and CEL must match their short expected forms, while different
    // words must not.
    QTest::newRow("junction in long form") << "INT" << false << "INTERNAL" << true;
    QTest::newRow("another junction") << "INT" << false << "EXT" << false;
    QTest::newRow("unit in long form") << "C" << false << "CEL" << true;
    QTest::newRow("another unit") << "C" << false << "FAR" << false;
    // An expected ON matches 1 in plain or exponent form, and 0 does not.
    QTest::newRow("state as a number") << "ON" << false << "1" << true;
    QTest::newRow("state off") << "ON" << false << "0" << false;
    QTest::newRow("state in exponent form") << "ON" << false << "+1.00000000E+00" << true;
    QTest::newRow("state off in exponent form") << "ON" << false << "+0.00000000E+00" << false;
    QTest::newRow("state as a word") << "OFF" << false << "OFF" << true;
    // Numbers compare by value: 0.999 matches +9.99000000E-01, and 1e+02 matches 100.
    QTest::newRow("gain in exponent form") << "0.999" << false << "+9.99000000E-01" << true;
    QTest::newRow("another gain") << "0.999" << false << "+1.00000000E+00" << false;
    QTest::newRow("range sent in exponent form") << "1e+02" << false << "100" << true;
    QTest::newRow("no number for a number") << "100" << false << "ERR" << false;
    // Coefficient lists must match in count as well as in values.
    QTest::newRow("coefficients, one missing") << "1,2,3,4" << false << "+1.0E+00,+2.0E+00,+3.0E+00" << false;
    QTest::newRow("coefficients, one too many") << "1,2" << false << "1,2,3" << false;
    QTest::newRow("another curve") << "A385" << false << "A392" << false;
    // The quoted answer "TEMP TC,K" shows TEMP,TC: the space separates function from sensor, and
    // the range after the comma is ignored.
    QTest::newRow("function with its range") << "TEMP,TC" << true << "\"TEMP TC,K\"" << true;
    QTest::newRow("function in long form") << "TEMP,TC" << true << "TEMPERATURE TC" << true;
    QTest::newRow("another sensor") << "TEMP,TC" << true << "TEMP FRTD" << false;
    QTest::newRow("another function") << "TEMP,TC" << true << "VOLT" << false;
    QTest::newRow("AC volts in long form") << "VOLT:AC" << true << "VOLTAGE:AC" << true;
    // Plain VOLT must not match VOLT:AC, so a DC setting is not taken for an AC one.
    QTest::newRow("DC volts for AC") << "VOLT:AC" << true << "VOLT" << false;
}

// The instrument answers a setting in its own notation: the read-back
// tells a setting as sent from another, never one notation from another.
void tst_Fluke1586AProtocol::settingReadBack()
{
    QFETCH(QString, expected);
    QFETCH(bool, function);
    QFETCH(QString, answer);
    QFETCH(bool, shows);
    // The query text here is arbitrary; answerShows compares only the expected text and the
    // function flag with the answer.
    Fluke1586AProtocol::ReadBack readBack{QStringLiteral("X?\r\n"), expected, function};
    QCOMPARE(Fluke1586AProtocol::answerShows(readBack, answer), shows);
}

// The junction on channel 101, then the listed channel 101: what 101 is
// read back as is the listed channel's function, and the unit as last sent.
void tst_Fluke1586AProtocol::readBacksOfAChannelConfiguredTwice()
{
    Collection::Channel junction;
    QVERIFY(Fluke1586AProtocol::junctionChannel("铂电阻,PT385,四线制,,,,,100,,", junction));
    Collection::Channel listed = channel("101", "热电偶", "K", "二线制", "℉", Collection::NoScaling);
    listed.CompensationMode = "外部补偿";
    QStringList commands;
    QStringList sent;
    // sent is replaced by each call, so the two channels' commands are appended to commands one
    // after the other.
    QVERIFY(Fluke1586AProtocol::channelCommands(junction, sent));
    commands << sent;
    QVERIFY(Fluke1586AProtocol::channelCommands(listed, sent));
    commands << sent;
    QMap<QString, QString> asked;
    for (const Fluke1586AProtocol::ReadBack& check : Fluke1586AProtocol::readBacks(commands)) {
        // Each query, compared without its line ending, may be asked only once, even though 101
        // was configured twice.
        QVERIFY2(!asked.contains(check.query.trimmed()), qPrintable(check.query));
        asked.insert(check.query.trimmed(), check.expected);
    }
    QCOMPARE(asked.value("CONF? (@101)"), QString("TEMP,TC"));
    // The junction sent C and the listed channel F; the unit read back is the last one sent.
    QCOMPARE(asked.value("UNIT:TEMP?"), QString("F"));
    QCOMPARE(asked.value("TEMP:TC:RJUN:TYPE? (@101)"), QString("EXT"));
    QCOMPARE(asked.value("ROUT:CHAN:STAT? (@101)"), QString("ON"));
    // The listed channel sends no scaling: the junction's stays on.
    QCOMPARE(asked.value("CALC:SCAL:STAT? (@101)"), QString("ON"));
}

void tst_Fluke1586AProtocol::readBacksOfWhatTheResetLeft_data()
{
    QTest::addColumn<QList<Collection::Channel>>("channels");
    // The scaling states and the unit asked, with the answers expected.
    QTest::addColumn<QStringList>("asked");
    // tc has gain 2 and offset 5, so it sends scaling and, being in ℃, the unit line.
    const Collection::Channel tc = with(channel("101", "热电偶", "K", "二线制", "℃", 2.0f, 5.0f), "内部补偿");
    // pt measures platinum in Ω without scaling, so it sends neither a unit nor scaling, and both
    // are expected as the reset leaves them.
    Collection::Channel pt = channel("102", "铂电阻", "PT385", "四线制", "Ω", Collection::NoScaling);
    pt.R0_C4 = "100";
    const Collection::Channel volts = channel("103", "直流电压", "10V", "二线制", "V", Collection::NoScaling);
    QTest::newRow("scaled, unit sent") << QList<Collection::Channel>{tc}
                                       << QStringList{"UNIT:TEMP?=C", "CALC:SCAL:STAT? (@101)=ON"};
    QTest::newRow("unscaled temperature, no unit sent")
        << QList<Collection::Channel>{pt} << QStringList{"CALC:SCAL:STAT? (@102)=OFF", "UNIT:TEMP?=C"};
    // A unit for temperatures is nothing to volts.
    QTest::newRow("unscaled volts, no unit sent") << QList<Collection::Channel>{volts}
                                                  << QStringList{"CALC:SCAL:STAT? (@103)=OFF"};
    // The order of got follows readBacks, so here the unit check comes first because tc sent the
    // unit before any scaling state.
    QTest::newRow("each as sent") << QList<Collection::Channel>{tc, pt, volts}
                                  << QStringList{"UNIT:TEMP?=C", "CALC:SCAL:STAT? (@101)=ON",
                                                 "CALC:SCAL:STAT? (@102)=OFF", "CALC:SCAL:STAT? (@103)=OFF"};
}

// A run that sends no scaling for a channel, or no unit, relies on the
// reset before it: those settings are read back as the reset leaves them.
void tst_Fluke1586AProtocol::readBacksOfWhatTheResetLeft()
{
    QFETCH(QList<Collection::Channel>, channels);
    QFETCH(QStringList, asked);
    QStringList commands;
    for (const Collection::Channel& c : qAsConst(channels)) {
        QStringList sent;
        QVERIFY(Fluke1586AProtocol::channelCommands(c, sent));
        commands << sent;
    }
    QStringList got;
    for (const Fluke1586AProtocol::ReadBack& check : Fluke1586AProtocol::readBacks(commands)) {
        const QString query = check.query.trimmed();
        // Only scaling-state and unit checks are compared; every other read-back is left out of
        // this test.
        if (query.startsWith("CALC:SCAL:STAT?") || query.startsWith("UNIT:TEMP?"))
            got << query + "=" + check.expected;
    }
    QCOMPARE(got, asked);
}

// Runs the tests without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_Fluke1586AProtocol)
#include "tst_Fluke1586AProtocol.moc"
