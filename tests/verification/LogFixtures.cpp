/*
 * Builds instrument log files as bytes in five model layouts and writes them to disk. log() writes
 * a header chosen by model and channel list, then one line per row stamped `step` seconds after
 * `start`, carrying each channel's reading from value() and a tail that depends on the model. That
 * tail is check digits from checkDigits() for VS (lower case) and TC/B7732 (upper case), a
 * constant ",0" for HT, and nothing for F1586A. HT logs also end with a Max line. write() returns
 * an empty string on failure.
 */
#include "LogFixtures.h"

#include <QFile>

namespace LogFixtures {

QString value(int device, int channel, int row)
{
    // Channels are folded modulo 100, so 101 and 1 read alike, and rows repeat every 400. For
    // example, device 2, channel 105, row 3 gives 100 + 20 + 5 + 0.75 = 125.75.
    return QString::number(100 + device * 10 + (channel % 100) + (row % 400) * 0.25);
}

QByteArray checkDigits(const QByteArray& bytes, bool upper)
{
    // Each operand is an unsigned char, so the XOR never leaves the low eight bits and two hex
    // digits always cover it.
    unsigned x = 0;
    for (char c : bytes)
        x ^= static_cast<unsigned char>(c);
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // High nibble first: x = 0xA3 gives "a3", or "A3" with upper.
    return QByteArray(1, digits[(x >> 4) & 0xF]) + digits[x & 0xF];
}

QByteArray log(const LogContents& s, bool crlf)
{
    const QByteArray eol = crlf ? "\r\n" : "\n";
    QByteArray out;
    QByteArray header;
    // There is no default, so each Model needs its own case here and in the switches below.
    switch (s.model) {
    case Model::VS:
    case Model::HT:
    case Model::F1586A:
        header = "Record,Time";
        break;
    case Model::TC:
    case Model::B7732:
        header = "Time";
        break;
    }
    for (int ch : s.channels) {
        switch (s.model) {
        case Model::VS: header += ",CH" + QByteArray::number(ch) + "(C)"; break;
        // HT channels from 16 up are labelled %RH, those below in ℃.
        case Model::HT: header += ",CH" + QByteArray::number(ch) + (ch >= 16 ? "(%RH)" : "(℃)"); break;
        case Model::TC:
        // These models count channels from 101 and print them minus 100 in two digits: 105 becomes
        // "CH05", 112 becomes "CH12".
        case Model::B7732: header += ",CH" + QByteArray::number(ch - 100).rightJustified(2, '0'); break;
        case Model::F1586A: header += ",CH " + QByteArray::number(ch) + " (C)"; break;
        }
    }
    if (s.model == Model::VS)
        header += ",Check(X)";
    else if (s.model == Model::HT)
        header += ",Max";
    else if (s.model == Model::TC || s.model == Model::B7732)
        header += ",CS";
    out += header + eol;

    for (int r = 0; r < s.rows; ++r) {
        // The qint64 cast keeps r * step from overflowing int on long logs.
        const QDateTime t = s.start.addSecs(qint64(r) * s.step);
        QByteArray line;
        switch (s.model) {
        case Model::VS:
            line = QByteArray::number(r + 1) + ',' + t.toString("yyyy-MM-dd hh:mm:ss.zzz").toLatin1();
            break;
        case Model::HT: line = QByteArray::number(r + 1) + ',' + t.toString("yyyy-MM-dd hh:mm:ss").toLatin1(); break;
        case Model::F1586A:
            line = QByteArray::number(r + 1) + ',' + t.toString("yyyy-MM-dd hh:mm:ss.zzz").toLatin1();
            break;
        case Model::TC:
        case Model::B7732: line = t.toString("yyyy-MM-dd hh:mm:ss").toLatin1(); break;
        }
        for (int ch : s.channels)
            line += ',' + value(s.device, ch, r).toLatin1();
        switch (s.model) {
        // The comma goes on before checkDigits, so the check covers the whole line including that
        // trailing comma.
        case Model::VS: line += ','; line += checkDigits(line, false); break;
        case Model::TC:
        case Model::B7732: line += ','; line += checkDigits(line, true); break;
        case Model::HT: line += ",0"; break;
        case Model::F1586A: break;
        }
        out += line + eol;
    }
    if (s.model == Model::HT) {
        // "Max," followed by ",value" per channel leaves an empty second field under Time. The
        // readings are those of the last row.
        QByteArray max = "Max,";
        for (int ch : s.channels)
            max += ',' + value(s.device, ch, s.rows - 1).toLatin1();
        out += max + ",0" + eol;
    }
    return out;
}

QString write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write counts as failure, like a failed open.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

} // namespace LogFixtures
