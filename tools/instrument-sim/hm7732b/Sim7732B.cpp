/*
 * Simulates the 26-channel 7732B behind hex frames. onRequest decodes each frame's function code,
 * register and count. Reads return identity, the point count or the readings picked by the channel
 * mask. Writes store the mask, scan time, clock, speed, run state, channel words and other
 * register data for the getters to report. makeLog builds a sample log without an instance.
 */
#include "hm7732b/Sim7732B.h"

#include "core/SimLogCheck.h"
#include "hexframe/SimFrame.h"
#include "profile/SimProfile.h"

#include <QMutexLocker>

Sim7732B::Sim7732B(quint8 address)
    : SimFramedInstrument(false, address), m_values(26)
{
    // Channels are numbered 101 to 126 and stored from slot 0, so channel 105 starts at 22.0.
    for (int i = 0; i < 26; ++i)
        m_values[i] = 20.0f + i * 0.5f;
}

void Sim7732B::setReading(int number, float value) { QMutexLocker l(&mutex()); m_values[number - 101] = value; }
void Sim7732B::setProfile(std::shared_ptr<SimProfile> profile)
{
    QMutexLocker lock(&mutex());
    m_cycle = std::move(profile);
}

void Sim7732B::setPointCount(quint32 count) { QMutexLocker l(&mutex()); m_points = count; }
bool Sim7732B::running() const { QMutexLocker l(&mutex()); return m_running; }
QString Sim7732B::speedCode() const { QMutexLocker l(&mutex()); return m_speed; }
QString Sim7732B::clockHex() const { QMutexLocker l(&mutex()); return m_clock; }
QString Sim7732B::scanHex() const { QMutexLocker l(&mutex()); return m_scan; }
quint16 Sim7732B::channelWord(int number) const { QMutexLocker l(&mutex()); return m_words.value(number); }
QString Sim7732B::registerData(int reg) const { QMutexLocker l(&mutex()); return m_data.value(reg); }
quint64 Sim7732B::mask() const { QMutexLocker l(&mutex()); return m_mask; }

QString Sim7732B::readings() const
{
    QString data;
    // Bit i of the mask selects slot i, which is channel 101 + i, so mask 0x5 reports 101 and 103
    // in that order. A profile is read as channel i + 1.
    for (int i = 0; i < 26; ++i)
        if (m_mask & (quint64(1) << i))
            // An overloaded input reads as +inf, a broken conversion as NaN.
            data += activeFaults().nonNumeric ? QStringLiteral("ffffffff")
                    : activeFaults().overload ? QStringLiteral("0000807f")
                                              : SimFrame::hexFloat(m_cycle ? float(m_cycle->reading(i + 1)) : m_values[i]);
    return readReply(data);
}

QString Sim7732B::onRequest(const QString& frame)
{
    const QString function = frame.mid(2, 2);
    const int reg = frame.mid(4, 4).toInt(nullptr, 16);
    const int count = frame.mid(8, 4).toInt(nullptr, 16);
    if (function == QLatin1String("03")) {
        if (reg == 0x0001)
            return QStringLiteral("0301") + SimFrame::hexByte(m_address);
        if (reg == 0x1000 && count == 5)
            return readReply(QString::fromLatin1(QByteArray("7732B00077").toHex()));
        // The point count goes out as a 32-bit value in hex.
        if (reg == 0x101B && count == 2)
            return readReply(SimFrame::hexUInt32(m_points));
        if (reg == 0x0100)
            return readings();
        return QString();
    }
    if (function == QLatin1String("06")) {
        const quint16 value = quint16(frame.mid(8, 4).toUInt(nullptr, 16));
        if (reg == 0x1018) {
            // Any value other than 1 stops the run; the reply is fixed.
            m_running = value == 1;
            return QStringLiteral("061018");
        }
        // This write is answered with the readings, like a read of 0x0100.
        if (reg == 0x101A)
            return readings();
        if (reg == 0x000E) {
            m_speed = frame.mid(8, 4);
            return frame.mid(2, 10);
        }
        if (reg >= 0x1020 && reg <= 0x1039) {
            // Registers 0x1020 to 0x1039 (4128 to 4153) map to numbers 101 to 126, which
            // channelWord() reads. The reply is the function and register followed by 00.
            m_words[reg - 4027] = value;
            return frame.mid(2, 6) + QStringLiteral("00");
        }
        return QString();
    }
    // Skips the 14 characters before the data and drops the last four.
    const QString data = frame.mid(14, frame.size() - 18);
    if (reg == 0x1017) {
        // The mask arrives as hex text and is parsed as one 64-bit number; the reply is fixed.
        m_mask = data.toULongLong(nullptr, 16);
        return QStringLiteral("10101700040800000000");
    }
    if (reg == 0x1019) {
        // The instrument confirms the scan time by echoing its four bytes.
        m_scan = data;
        return QStringLiteral("1004") + data;
    }
    if (reg == 0x1010) // the clock frame names register 0x1010 on the wire
        m_clock = data;
    else if (reg == 0x01F0 || (reg >= 0x0010 && reg < 0x0010 + 2 * 26))
        m_data[reg] = data;
    else
        return QString();
    // Echoes the request without its first two and last four characters.
    return frame.mid(2, frame.size() - 6);
}

QList<QByteArray> Sim7732B::makeLog(const QDateTime& start, int rows, const QList<int>& numbers)
{
    QStringList header = {QStringLiteral("Time")};
    for (int n : numbers)
        header << QStringLiteral("CH%1").arg(n - 100, 2, 10, QLatin1Char('0'));
    header << QStringLiteral("CS");
    QList<QByteArray> lines = {header.join(QLatin1Char(',')).toUtf8()};
    for (int r = 0; r < rows; ++r) {
        QStringList fields = {start.addSecs(r).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))};
        for (int n : numbers)
            fields << QString::number(0.001 * (n - 100) + r * 0.0001, 'g', 6);
        lines << SimLogCheck::withXorCheck((fields.join(QLatin1Char(',')) + QLatin1Char(',')).toUtf8(), true);
    }
    return lines;
}
