/*
 * Builds the SCPI text the driver sends to a Fluke 1586A and checks the replies, with no input or
 * output of its own. channelCommands first validates a Collection::Channel, then assembles heads
 * through typeHeads and its per-sensor helpers, and appends the channel address to each head.
 * readBacks parses those same command strings back into query and expected-answer pairs, and
 * answerShows compares one instrument answer against such a pair. splitReading, isReading,
 * pointCount and scanSettings check and unpack measurement and setting replies. The only shared
 * state is the function-local static tables, built once on first use.
 */
#include "fluke1586a/Fluke1586AProtocol.h"

#include "common/ReadingMark.h"
#include "field/ReplyNumber.h"
#include "fluke1586a/Fluke1586ACapabilities.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
const QString kEnd = QStringLiteral("\r\n");

// An unknown range gives an empty string, which typeHeads turns into no head rather than a command
// without its argument. For example, "VOLT:RANG" with "10V" gives "VOLT:RANG 10,", and with "Auto"
// gives "VOLT:RANG:AUTO ON,".
QString rangeHead(const QString& prefix, const QMap<QString, QString>& texts, const QString& range)
{
    const auto it = texts.find(range);
    return it == texts.end() ? QString() : prefix + it.value();
}

// Each value carries its own leading space or colon and its trailing comma, so the channel address
// can follow directly. The same table serves both DC and AC voltage.
const QMap<QString, QString>& voltageRanges()
{
    static const QMap<QString, QString> m{
        {QStringLiteral("100mV"), QStringLiteral(" 0.1,")}, {QStringLiteral("1V"), QStringLiteral(" 1,")},
        {QStringLiteral("10V"), QStringLiteral(" 10,")},    {QStringLiteral("50V"), QStringLiteral(" 50,")},
        {QStringLiteral("100V"), QStringLiteral(" 100,")},  {QStringLiteral("150V"), QStringLiteral(" 150,")},
        {QStringLiteral("Auto"), QStringLiteral(":AUTO ON,")}};
    return m;
}

const QMap<QString, QString>& currentRanges()
{
    static const QMap<QString, QString> m{
        {QStringLiteral("100μA"), QStringLiteral(" 1e-04,")}, {QStringLiteral("1mA"), QStringLiteral(" 1e-03,")},
        {QStringLiteral("10mA"), QStringLiteral(" 1e-02,")},  {QStringLiteral("100mA"), QStringLiteral(" 1e-01,")},
        {QStringLiteral("Auto"), QStringLiteral(":AUTO ON,")}};
    return m;
}

const QMap<QString, QString>& resistanceRanges()
{
    static const QMap<QString, QString> m{
        {QStringLiteral("100Ω"), QStringLiteral(" 1e+02,")},  {QStringLiteral("1kΩ"), QStringLiteral(" 1e+03,")},
        {QStringLiteral("10kΩ"), QStringLiteral(" 1e+04,")},  {QStringLiteral("100kΩ"), QStringLiteral(" 1e+05,")},
        {QStringLiteral("1MΩ"), QStringLiteral(" 1e+06,")},   {QStringLiteral("10MΩ"), QStringLiteral(" 1e+07,")},
        {QStringLiteral("Auto"), QStringLiteral(":AUTO ON,")}};
    return m;
}

// The order matches the flags from coefficientFlags and the POLY coefficient list. The index in
// coefficientsAreNumbers relies on it.
QStringList coefficientTexts(const Collection::Channel& c)
{
    return {c.A_C0, c.B_C1, c.C_C2, c.D_C3, c.R0_C4, c.A4_C5, c.B4_C6};
}

// The coefficients a range sends must be numbers; the others are not sent.
bool coefficientsAreNumbers(const Collection::Channel& c)
{
    // used.value(i) is false past the end of the flags, so coefficients beyond them are never
    // checked.
    const QList<bool> used = Fluke1586ACapabilities::coefficientFlags(c.Range);
    const QStringList texts = coefficientTexts(c);
    for (int i = 0; i < texts.size(); ++i) {
        if (used.value(i) && !ReplyNumber::isPlainNumber(texts.at(i)))
            return false;
    }
    return true;
}

// The type head comes first. S and R add four coefficients, and POLY adds all seven. Channel "001"
// stops before any reference-junction head. For example, range "K" on "002" with internal
// compensation gives "TEMP:TC:TYPE K," then "TEMP:TC:RJUN:TYPE INT,".
QStringList thermocoupleHeads(const Collection::Channel& c)
{
    QStringList heads{QStringLiteral("TEMP:TC:TYPE ") + c.Range + QLatin1Char(',')};
    if (c.Range == QLatin1String("S") || c.Range == QLatin1String("R"))
        heads << QStringLiteral("TEMP:TC:%1:COEF %2,%3,%4,%5,").arg(c.Range, c.A_C0, c.B_C1, c.C_C2, c.D_C3);
    else if (c.Range == QLatin1String("POLY"))
        heads << QStringLiteral("TEMP:TC:POLY:COEF ") + coefficientTexts(c).join(QLatin1Char(',')) + QLatin1Char(',');
    if (c.Number == QLatin1String("001"))
        return heads;
    if (c.CompensationMode == QStringLiteral("内部补偿"))
        heads << QStringLiteral("TEMP:TC:RJUN:TYPE INT,");
    else if (c.CompensationMode == QStringLiteral("外部补偿"))
        heads << QStringLiteral("TEMP:TC:RJUN:TYPE EXT,");
    else if (c.CompensationMode == QStringLiteral("固定冷端"))
        heads << QStringLiteral("TEMP:TC:RJUN:TYPE FIX,") << QStringLiteral("TEMP:TC:RJUN ") + c.CompensationValue + QLatin1Char(',');
    return heads;
}

QStringList thermistorHeads(const Collection::Channel& c)
{
    // channelCommands refuses a wiring that Fluke1586ACapabilities::wires does not list before any
    // head is built. A range outside the four cases gives no heads, so only the switch-on and
    // scaling are sent.
    QString p;
    if (c.Wire == QStringLiteral("二线制"))
        p = QStringLiteral("TEMP:THER:");
    else if (c.Wire == QStringLiteral("四线制"))
        p = QStringLiteral("TEMP:FTH:");
    if (c.Range == QStringLiteral("2.252kΩ"))
        return {p + QStringLiteral("TYPE R2K2,")};
    if (c.Range == QStringLiteral("5kΩ"))
        return {p + QStringLiteral("TYPE R5K,")};
    if (c.Range == QStringLiteral("10kΩ"))
        return {p + QStringLiteral("TYPE R10K,")};
    if (c.Range == QStringLiteral("R(T)"))
        return {p + QStringLiteral("TYPE RPOL,"),
                p + QStringLiteral("RPOL:COEF %1,%2,%3,%4,").arg(c.A_C0, c.B_C1, c.C_C2, c.D_C3)};
    return {};
}

// The curve table turns the range into the instrument's curve word. R0 goes out as RZER for PT385,
// PT392 and CVD, and as RTPW for ITS90, which also sends high and low coefficient sets. For
// example, four-wire PT385 with R0 "100" gives "TEMP:FRTD:TYPE A385," and "TEMP:FRTD:A385:RZER
// 100,".
QStringList platinumHeads(const Collection::Channel& c)
{
    QString p;
    if (c.Wire == QStringLiteral("二线制"))
        p = QStringLiteral("TEMP:RTD:");
    else if (c.Wire == QStringLiteral("三线制"))
        p = QStringLiteral("TEMP:TRTD:");
    else if (c.Wire == QStringLiteral("四线制"))
        p = QStringLiteral("TEMP:FRTD:");
    static const QMap<QString, QString> curves{{QStringLiteral("PT385"), QStringLiteral("A385")},
                                               {QStringLiteral("PT392"), QStringLiteral("A392")},
                                               {QStringLiteral("CVD"), QStringLiteral("ABC")},
                                               {QStringLiteral("ITS90"), QStringLiteral("SPRT")}};
    const QString w = curves.value(c.Range);
    QStringList heads{p + QStringLiteral("TYPE ") + w + QLatin1Char(',')};
    if (c.Range == QLatin1String("PT385") || c.Range == QLatin1String("PT392") || c.Range == QLatin1String("CVD"))
        heads << p + w + QStringLiteral(":RZER ") + c.R0_C4 + QLatin1Char(',');
    if (c.Range == QLatin1String("CVD"))
        heads << p + w + QStringLiteral(":COEF %1,%2,%3,").arg(c.A_C0, c.B_C1, c.C_C2);
    if (c.Range == QLatin1String("ITS90")) {
        heads << p + w + QStringLiteral(":RTPW ") + c.R0_C4 + QLatin1Char(',');
        heads << p + w + QStringLiteral(":COEF:HIGH %1,%2,%3,%4,").arg(c.A_C0, c.B_C1, c.C_C2, c.D_C3);
        heads << p + w + QStringLiteral(":COEF:LOW %1,%2,").arg(c.A4_C5, c.B4_C6);
    }
    return heads;
}

// Temperature types may return several heads. Every other type returns at most one, and an unknown
// type or range returns an empty list. Frequency sends CONF:FREQ with no argument, which readBacks
// treats as choosing the function by its head alone.
QStringList typeHeads(const Collection::Channel& c)
{
    const QString& t = c.Type;
    if (t == QStringLiteral("热电偶"))
        return thermocoupleHeads(c);
    if (t == QStringLiteral("热敏电阻"))
        return thermistorHeads(c);
    if (t == QStringLiteral("铂电阻"))
        return platinumHeads(c);
    QString head;
    if (t == QStringLiteral("直流电压"))
        head = rangeHead(QStringLiteral("VOLT:RANG"), voltageRanges(), c.Range);
    else if (t == QStringLiteral("交流电压"))
        head = rangeHead(QStringLiteral("VOLT:AC:RANG"), voltageRanges(), c.Range);
    else if (t == QStringLiteral("直流电流"))
        head = rangeHead(QStringLiteral("CURR:RANG"), currentRanges(), c.Range);
    else if (t == QStringLiteral("交流电流"))
        head = rangeHead(QStringLiteral("CURR:AC:RANG"), currentRanges(), c.Range);
    else if (t == QStringLiteral("电阻"))
        head = rangeHead(c.Wire == QStringLiteral("四线制") ? QStringLiteral("FRES:RANG") : QStringLiteral("RES:RANG"),
                         resistanceRanges(), c.Range);
    else if (t == QStringLiteral("频率"))
        head = QStringLiteral("CONF:FREQ");
    return head.isEmpty() ? QStringList() : QStringList{head};
}
} // namespace

QString Fluke1586AProtocol::rateCommand(const QString& speed)
{
    static const QMap<QString, QString> words{{QStringLiteral("快速"), QStringLiteral("FAST")},
                                              {QStringLiteral("中速"), QStringLiteral("MED")},
                                              {QStringLiteral("慢速"), QStringLiteral("SLOW")}};
    return QStringLiteral("RATE ") + words.value(speed) + kEnd;
}

// Two commands: the date as year,month,day and the time as hour,minute,second, all zero-padded.
QStringList Fluke1586AProtocol::clockCommands(const QDateTime& time)
{
    return {QStringLiteral("SYST:DATE ") + time.toString(QStringLiteral("yyyy,MM,dd")) + kEnd,
            QStringLiteral("SYST:TIME ") + time.toString(QStringLiteral("hh,mm,ss")) + kEnd};
}

// Sets the trigger source to the timer, then the interval in seconds and the scan count, and
// finally clears the stored data.
QStringList Fluke1586AProtocol::scanSetupCommands(int intervalSeconds, int count)
{
    return {QStringLiteral("TRIG:SOUR TIM") + kEnd, QStringLiteral("TRIG:TIM %1").arg(intervalSeconds) + kEnd,
            QStringLiteral("TRIG:COUN %1").arg(count) + kEnd, QStringLiteral("DATA:CLE") + kEnd};
}

QString Fluke1586AProtocol::autoLogCommand(bool on)
{
    return QStringLiteral("DATA:LOG:AUTO ") + (on ? QStringLiteral("ON") : QStringLiteral("OFF")) + kEnd;
}

QString Fluke1586AProtocol::logCountQuery()
{
    return QStringLiteral("MEM:LOG:NFIL?") + kEnd;
}

QString Fluke1586AProtocol::logNameQuery(int index)
{
    return QStringLiteral("MEM:LOG:NAME? %1").arg(index) + kEnd;
}

QString Fluke1586AProtocol::logReadCommand(const QString& name)
{
    return QStringLiteral("MEM:LOG:READ? \"") + name + QLatin1Char('"') + kEnd;
}

bool Fluke1586AProtocol::channelCommands(const Collection::Channel& c, QStringList& commands)
{
    commands.clear();
    // Every check runs before anything is appended, so a refused channel leaves commands empty.
    if (!coefficientsAreNumbers(c))
        return false;
    // A wiring the type does not know would leave the command without its
    // prefix; such a channel is not sent at all.
    const bool wired = c.Type == QStringLiteral("热敏电阻") || c.Type == QStringLiteral("铂电阻")
                       || c.Type == QStringLiteral("电阻");
    if (wired && !Fluke1586ACapabilities::wires(c.Type).contains(c.Wire))
        return false;
    if (c.Type == QStringLiteral("铂电阻") && !Fluke1586ACapabilities::ranges(c.Type).contains(c.Range))
        return false;
    // Channel "001" sends no junction head (see thermocoupleHeads), so its compensation value is
    // not checked.
    if (c.Type == QStringLiteral("热电偶") && c.Number != QLatin1String("001")
        && c.CompensationMode == QStringLiteral("固定冷端") && !ReplyNumber::isPlainNumber(c.CompensationValue))
        return false;

    // Any unit text other than these two symbols sends no UNIT:TEMP command. readBacks then
    // expects Celsius wherever temperatures are measured.
    if (c.Unit == QStringLiteral("℉"))
        commands << QStringLiteral("UNIT:TEMP F") + kEnd;
    else if (c.Unit == QStringLiteral("℃"))
        commands << QStringLiteral("UNIT:TEMP C") + kEnd;

    // The switch-on head always comes first. readBacks relies on it to restart its tracking of the
    // channel's function.
    QStringList heads{QStringLiteral("ROUT:CHAN:STAT ON,")};
    heads << typeHeads(c);
    // The marker of a channel without scaling is no gain to send.
    if (c.MX_B_M != Collection::NoScaling)
        heads << QStringLiteral("CALC:SCAL:STAT ON,")
              << QStringLiteral("CALC:SCAL:GAIN ") + scaleNumber(c.MX_B_M) + QLatin1Char(',')
              << QStringLiteral("CALC:SCAL:OFFS ") + scaleNumber(c.MX_B_B) + QLatin1Char(',');
    // Every head ends with a comma, so a line reads, for example, "ROUT:CHAN:STAT ON,(@102)"
    // followed by CR LF.
    for (const QString& head : qAsConst(heads))
        commands << head + QStringLiteral("(@") + c.Number + QLatin1Char(')') + kEnd;
    return true;
}

// Fields 0 to 2 are type, range and wiring, and fields 3 to 9 are the seven coefficients in the
// Channel's order. The fields are not trimmed, so blanks after commas stay in the values. The
// channel is reset first, so nothing from its earlier content survives.
bool Fluke1586AProtocol::junctionChannel(const QString& compensationValue, Collection::Channel& junction)
{
    const QStringList t = compensationValue.split(QLatin1Char(','));
    if (t.size() != 10)
        return false;
    junction = Collection::Channel();
    junction.Number = QStringLiteral("101");
    junction.Type = t.at(0);
    junction.Range = t.at(1);
    junction.Wire = t.at(2);
    junction.Unit = QStringLiteral("℃");
    junction.CompensationMode = QStringLiteral("外部补偿");
    junction.CompensationValue = QStringLiteral("0");
    junction.A_C0 = t.at(3);
    junction.B_C1 = t.at(4);
    junction.C_C2 = t.at(5);
    junction.D_C3 = t.at(6);
    junction.R0_C4 = t.at(7);
    junction.A4_C5 = t.at(8);
    junction.B4_C6 = t.at(9);
    return true;
}

// coefficients.value gives an empty string past the end. channelCommands refuses such a channel
// only when its range uses a missing coefficient.
Collection::Channel Fluke1586AProtocol::referenceChannel(const QString& range, const QString& wire,
                                                         const QStringList& coefficients)
{
    Collection::Channel c;
    c.Number = QStringLiteral("001");
    c.Type = QStringLiteral("铂电阻");
    c.Range = range;
    c.Wire = wire;
    c.Unit = QStringLiteral("℃");
    c.CompensationMode = QStringLiteral("内部补偿");
    c.CompensationValue = QStringLiteral("0");
    c.A_C0 = coefficients.value(0);
    c.B_C1 = coefficients.value(1);
    c.C_C2 = coefficients.value(2);
    c.D_C3 = coefficients.value(3);
    c.R0_C4 = coefficients.value(4);
    c.A4_C5 = coefficients.value(5);
    c.B4_C6 = coefficients.value(6);
    c.MX_B_M = 1.0f;
    c.MX_B_B = 0.0f;
    return c;
}

QString Fluke1586AProtocol::scaleNumber(double value)
{
    // For example, 1.5 gives "1.5" and 0.0000123456789 gives "1.23457e-05". answerShows allows a
    // relative 1e-6 to match this precision.
    return QString::number(value, 'g', 6);
}

QStringList Fluke1586AProtocol::splitReading(const QString& reply, bool reference, bool junction,
                                             QString* referenceValue)
{
    // The reference part is stored before it is removed, so the junction is always the part after
    // it. For example, "21.5,0.3,9.9E37" with both flags sets referenceValue to "21.5", drops
    // "0.3", and keeps one part. That part becomes ReadingMark::text() if ReadingMark::isOverload
    // accepts it.
    QStringList parts = reply.split(QLatin1Char(','));
    if (reference && !parts.isEmpty()) {
        if (referenceValue)
            *referenceValue = parts.first();
        parts.removeFirst();
    }
    if (junction && !parts.isEmpty())
        parts.removeFirst();
    // The instrument reports an open or overloaded input as 9.9E37: stored as
    // that number it would pass for a temperature.
    for (QString& part : parts) {
        if (ReadingMark::isOverload(part))
            part = ReadingMark::text();
    }
    return parts;
}

// A negative parts skips the count check. For example, "1.25,+3E-2" passes with parts 2, and "5"
// fails even with parts 1. An empty reply splits into one empty part.
bool Fluke1586AProtocol::isReading(const QString& reply, int parts)
{
    const QStringList split = reply.split(QLatin1Char(','));
    if (parts >= 0 && split.size() != parts)
        return false;
    // A measured value always carries its decimals or an exponent; a bare
    // integer is a count (the answer to the question that proves a reading,
    // sent again late) or noise, and would pass for a one-channel scan.
    return std::all_of(split.cbegin(), split.cend(), [](const QString& part) {
        const QString value = part.trimmed();
        // isOverload sees the untrimmed part, while the number test uses the trimmed one.
        return ReadingMark::isOverload(part)
               || (ReplyNumber::isPlainNumber(value)
                   && (value.contains(QLatin1Char('.')) || value.contains(QLatin1Char('e'), Qt::CaseInsensitive)));
    });
}

bool Fluke1586AProtocol::pointCount(const QString& reply, int& count)
{
    // The reply is trimmed before the sign is stripped, so " +1234 " gives 1234. "+ 12" still
    // fails on its blank, and "-3" or "1e3" fail the digit test.
    QString digits = reply.trimmed();
    if (digits.startsWith(QLatin1Char('+')))
        digits.remove(0, 1);
    // Seven digits hold every count up to MemoryScans and keep the
    // conversion clear of any overflow.
    if (digits.isEmpty() || digits.size() > 7
        || !std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return false;
    const int n = digits.toInt();
    if (n > MemoryScans)
        return false;
    count = n;
    return true;
}

bool Fluke1586AProtocol::isIdentity(const QString& reply)
{
    // A substring test, so the maker and model may sit anywhere in the reply, with other fields
    // around them.
    return reply.contains(QLatin1String("FLUKE,1586A"));
}

QStringList Fluke1586AProtocol::scanSettingQueries()
{
    return {QStringLiteral("TRIG:SOUR?") + kEnd, QStringLiteral("TRIG:TIM?") + kEnd, QStringLiteral("TRIG:COUN?") + kEnd};
}

bool Fluke1586AProtocol::scanSettings(const QStringList& replies, Collection::ScanState& state)
{
    if (replies.size() != 3)
        return false;
    // A source is a mnemonic: a short or long form (TIM, TIMER, IMM, BUS).
    const QString source = replies.at(0).trimmed().toUpper();
    if (source.isEmpty() || !std::all_of(source.cbegin(), source.cend(), [](QChar c) { return c.isLetter(); }))
        return false;
    double interval = 0;
    double count = 0;
    if (!ReplyNumber::parse(replies.at(1), interval) || !ReplyNumber::parse(replies.at(2), count))
        return false;
    if (interval < 0 || count < 0)
        return false;
    // Any source beginning with TIM counts as the timer, in short or long form; IMM or BUS leave
    // it false.
    state.timer = source.startsWith(QLatin1String("TIM"));
    // An interval that is no whole number of seconds is none a run sets.
    const double seconds = std::round(interval);
    // For example, 10.0000001 lies within 1e-6 of 10 and gives 10. 2.5 gives -1: still a valid
    // answer, but not an interval a run sets.
    state.intervalSeconds = std::abs(interval - seconds) < 1e-6 && seconds <= INT_MAX ? int(seconds) : -1;
    // A count at or above 9.9e37 is the instrument's infinity and becomes 0. Unlike the interval,
    // a fractional or oversized finite count makes the whole answer invalid.
    if (count >= 9.9e37) {
        state.count = 0;
    } else {
        const double whole = std::round(count);
        if (std::abs(count - whole) >= 1e-6 || whole > INT_MAX)
            return false;
        state.count = int(whole);
    }
    return true;
}

namespace {
// The function a channel's sensor command chooses, as the function query
// answers it, by the command's head: the longest prefix decides.
QString functionOf(const QString& head)
{
    // The list is scanned in order and the first match wins, so each longer prefix must stay above
    // any shorter one it begins with. For example, "VOLT:AC:RANG" must meet "VOLT:AC:" before
    // "VOLT:". "FRES:RANG" never starts with "RES:", so that pair's order does not matter.
    static const QList<QPair<QString, QString>> functions{
        {QStringLiteral("TEMP:TC:"), QStringLiteral("TEMP,TC")},
        {QStringLiteral("TEMP:THER:"), QStringLiteral("TEMP,THER")},
        {QStringLiteral("TEMP:FTH:"), QStringLiteral("TEMP,FTH")},
        {QStringLiteral("TEMP:RTD:"), QStringLiteral("TEMP,RTD")},
        {QStringLiteral("TEMP:TRTD:"), QStringLiteral("TEMP,TRTD")},
        {QStringLiteral("TEMP:FRTD:"), QStringLiteral("TEMP,FRTD")},
        {QStringLiteral("VOLT:AC:"), QStringLiteral("VOLT:AC")},
        {QStringLiteral("VOLT:"), QStringLiteral("VOLT")},
        {QStringLiteral("CURR:AC:"), QStringLiteral("CURR:AC")},
        {QStringLiteral("CURR:"), QStringLiteral("CURR")},
        {QStringLiteral("FRES:"), QStringLiteral("FRES")},
        {QStringLiteral("RES:"), QStringLiteral("RES")},
        {QStringLiteral("CONF:FREQ"), QStringLiteral("FREQ")},
    };
    for (const auto& f : functions) {
        if (head.startsWith(f.first))
            return f.second;
    }
    return QString();
}

// A word in short form ("TIM", "VOLT:AC") is answered in short or long form
// ("TIMER", "VOLTAGE:AC"), each level of the header on its own.
bool sameWord(const QString& expected, const QString& answer)
{
    // States come as numbers, temperature units in their long form too.
    static const QHash<QString, QString> aliases{{QStringLiteral("1"), QStringLiteral("ON")},
                                                 {QStringLiteral("0"), QStringLiteral("OFF")},
                                                 {QStringLiteral("CEL"), QStringLiteral("C")},
                                                 {QStringLiteral("FAR"), QStringLiteral("F")}};
    // Aliases apply only to a whole upper-cased word. For example, "1" and "ON" both become "ON",
    // while parts of a header are never aliased.
    const auto state = [](const QString& w) { return aliases.value(w, w); };
    const QString e = state(expected.toUpper());
    const QString a = state(answer.toUpper());
    if (e == a)
        return true;
    const QStringList ep = e.split(QLatin1Char(':'));
    const QStringList ap = a.split(QLatin1Char(':'));
    if (ep.size() != ap.size())
        return false;
    for (int i = 0; i < ep.size(); ++i) {
        // Only the answer may be the longer form: "VOLT:AC" matches "VOLTAGE:AC", but "TIMER" does
        // not match "TIM". A level shorter than three letters must match exactly.
        if (ep.at(i) != ap.at(i) && !(ep.at(i).size() >= 3 && ap.at(i).startsWith(ep.at(i))))
            return false;
    }
    return true;
}
} // namespace

QList<Fluke1586AProtocol::ReadBack> Fluke1586AProtocol::readBacks(const QStringList& commands)
{
    QList<ReadBack> checks;
    QHash<QString, int> asked; // query -> index in checks
    // A query asked again replaces its earlier check in place. Each query therefore appears once,
    // at the position of its first use, with the expectation of its last.
    const auto add = [&](const ReadBack& check) {
        const auto it = asked.constFind(check.query);
        if (it != asked.cend()) {
            checks[it.value()] = check;
        } else {
            asked.insert(check.query, checks.size());
            checks << check;
        }
    };
    QStringList on;               // channels switched on, in order
    QHash<QString, QString> function; // channel -> its function as last chosen
    QSet<QString> scaled;         // channels whose scaling state was sent
    bool unitSent = false;
    for (const QString& command : commands) {
        QString line = command.trimmed();
        QString channel;
        // The channel keeps its "(@" and ")" and is reused verbatim in the queries. For example,
        // "TEMP:TC:TYPE K,(@102)" yields head "TEMP:TC:TYPE", args "K" and channel "(@102)".
        const int at = line.indexOf(QLatin1String("(@"));
        if (at >= 0) {
            channel = line.mid(at);
            line = line.left(at);
            if (line.endsWith(QLatin1Char(',')))
                line.chop(1);
        }
        const int space = line.indexOf(QLatin1Char(' '));
        const QString head = space < 0 ? line : line.left(space);
        const QString args = space < 0 ? QString() : line.mid(space + 1).trimmed();
        if (head == QLatin1String("CALC:SCAL:STAT"))
            scaled.insert(channel);
        unitSent = unitSent || head == QLatin1String("UNIT:TEMP");
        if (head == QLatin1String("ROUT:CHAN:STAT") && !channel.isEmpty()) {
            if (!on.contains(channel))
                on << channel;
            // The sensor commands that follow choose its function anew.
            function.remove(channel);
        } else if (!channel.isEmpty() && !function.contains(channel)) {
            const QString chosen = functionOf(head);
            if (!chosen.isEmpty())
                function.insert(channel, chosen);
        }
        if (args.isEmpty())
            continue; // a function chosen by its head alone
        // args stays one string, commas included, and answerShows splits it. For example,
        // "ROUT:CHAN:STAT ON,(@102)" asks "ROUT:CHAN:STAT? (@102)" and expects "ON".
        add({head + QLatin1Char('?') + (channel.isEmpty() ? QString() : QLatin1Char(' ') + channel) + kEnd, args, false});
    }
    bool temperature = false;
    for (const QString& channel : qAsConst(on)) {
        if (function.contains(channel))
            add({QStringLiteral("CONF? ") + channel + kEnd, function.value(channel), true});
        temperature = temperature || function.value(channel).startsWith(QLatin1String("TEMP"));
    }
    // What the reset before the commands left and they rely on: a channel
    // sent without scaling reads unscaled only while its scaling stays off
    // (its factors count for nothing then), and temperatures come in Celsius
    // where no unit was sent. Either turned at the instrument's keys would
    // pass its values off as the run's.
    for (const QString& channel : qAsConst(on)) {
        if (!scaled.contains(channel))
            add({QStringLiteral("CALC:SCAL:STAT? ") + channel + kEnd, QStringLiteral("OFF"), false});
    }
    if (temperature && !unitSent)
        add({QStringLiteral("UNIT:TEMP?") + kEnd, QStringLiteral("C"), false});
    return checks;
}

bool Fluke1586AProtocol::answerShows(const ReadBack& readBack, const QString& answer)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    QString text = answer.trimmed();
    // Surrounding double quotes are removed before splitting.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2).trimmed();
    const QStringList expected = readBack.expected.split(QLatin1Char(','));
    // The answer splits at commas and blanks together, but the expectation splits at commas only.
    // A header word such as "VOLT:AC" therefore stays one part on both sides.
    const QStringList got = text.split(separators, Qt::SkipEmptyParts);
    // Only a leading check may have extra parts; every other check needs the counts to match
    // exactly.
    if (readBack.leading ? got.size() < expected.size() : got.size() != expected.size())
        return false;
    for (int i = 0; i < expected.size(); ++i) {
        const QString e = expected.at(i).trimmed();
        if (ReplyNumber::isPlainNumber(e)) {
            // Stored in the instrument's own precision: 6 significant
            // digits are what the driver sends of a factor.
            double want = 0;
            double have = 0;
            if (!ReplyNumber::parse(e, want) || !ReplyNumber::parse(got.at(i), have))
                return false;
            // For example, want 2.5 allows a difference of 1e-12 + 2.5e-6, so "+2.50000E+00"
            // passes and 2.50001 fails. The 1e-12 term keeps a zero expectation comparable.
            if (std::abs(want - have) > 1e-12 + 1e-6 * std::abs(want))
                return false;
        } else if (e == QLatin1String("ON") || e == QLatin1String("OFF")) {
            // A state may come as a number in any notation.
            double state = 0;
            // A numeric answer must be exactly 1 for ON or 0 for OFF. A non-numeric one goes
            // through sameWord, which accepts the words themselves.
            if (ReplyNumber::parse(got.at(i), state) ? state != (e == QLatin1String("ON") ? 1.0 : 0.0)
                                                     : !sameWord(e, got.at(i)))
                return false;
        } else if (!sameWord(e, got.at(i))) {
            return false;
        }
    }
    return true;
}
