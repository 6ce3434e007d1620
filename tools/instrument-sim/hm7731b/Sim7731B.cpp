/*
 * Simulates the 16-channel 7731B-TC behind hex frames. onRequest decodes each frame's function
 * code, register and count. Reads are answered from the stored readings or a shared profile.
 * Writes (speed, type, clock, factors) are stored for the getters, which take the same mutex as
 * the setters. makeLog builds a sample log file without needing an instance.
 */
#include "hm7731b/Sim7731B.h"

#include "core/SimLogCheck.h"
#include "hexframe/SimFrame.h"
#include "profile/SimProfile.h"

#include <QMutexLocker>

Sim7731B::Sim7731B(quint8 address)
    : SimFramedInstrument(true, address),
      m_celsius(16), m_millivolt(16), m_factors(16)
{
    // Each slot gets a different default so a read shows which one answered: slot 0 reads 25.00
    // and 1.000, slot 4 reads 26.00 and 1.500.
    for (int i = 0; i < 16; ++i) {
        m_celsius[i] = 25.0f + i * 0.25f;
        m_millivolt[i] = 1.0f + i * 0.125f;
    }
}

void Sim7731B::setReading(int index, float celsius, float millivolt)
{
    QMutexLocker lock(&mutex());
    m_celsius[index] = celsius;
    m_millivolt[index] = millivolt;
}

void Sim7731B::setProfile(std::shared_ptr<SimProfile> profile)
{
    QMutexLocker lock(&mutex());
    m_cycle = std::move(profile);
}

QString Sim7731B::clockHex() const { QMutexLocker l(&mutex()); return m_clock; }
QString Sim7731B::speedCode() const { QMutexLocker l(&mutex()); return m_speed; }
QString Sim7731B::typeCode() const { QMutexLocker l(&mutex()); return m_type; }
QString Sim7731B::factors(int index) const { QMutexLocker l(&mutex()); return m_factors.value(index); }

QString Sim7731B::onRequest(const QString& frame)
{
    // In the hex text, characters 2–3 carry the function code, 4–7 the register and 8–11 the
    // register count.
    const QString function = frame.mid(2, 2);
    const int reg = frame.mid(4, 4).toInt(nullptr, 16);
    const int count = frame.mid(8, 4).toInt(nullptr, 16);
    if (function == QLatin1String("03")) {
        if (reg == 0x0001)
            return QStringLiteral("0301") + SimFrame::hexByte(m_address);
        if (reg == 0x1000 && count == 5)
            return readReply(QString::fromLatin1(QByteArray("7731B00042").toHex()));
        // Each float takes two registers, so counts 2 to 32 read 1 to 16 slots from the first.
        // Count 6 returns slots 0–2, or profile channels 1–3 when a profile is set. Only
        // temperatures follow the profile.
        if ((reg == 0x0100 || reg == 0x0200) && count >= 2 && count <= 32 && count % 2 == 0) {
            QString data;
            for (int i = 0; i < count / 2; ++i) {
                const float v = reg == 0x0100 ? (m_cycle ? float(m_cycle->reading(i + 1)) : m_celsius[i])
                                              : m_millivolt[i];
                // An overloaded input reads as +inf, a broken conversion as NaN.
                data += activeFaults().nonNumeric ? QStringLiteral("ffffffff")
                        : activeFaults().overload ? QStringLiteral("0000807f")
                                                  : SimFrame::hexFloat(v);
            }
            return readReply(data);
        }
        // Any other read, such as an odd count or more than 32 registers, gets an empty reply.
        return QString();
    }
    if (function == QLatin1String("06")) {
        // The four hex digits after the register are stored as text, and the reply echoes
        // function, register and value.
        const QString value = frame.mid(8, 4);
        if (reg == 0x000E)
            m_speed = value;
        else if (reg == 0x000D)
            m_type = value;
        else
            return QString();
        return frame.mid(2, 10);
    }
    // "10": multiple registers; the instrument confirms with the whole request.
    const QString data = frame.mid(14, frame.size() - 18);
    // The clock frame names register 0x1010 on the wire.
    if (reg == 0x1010 && count == 3)
        m_clock = data;
    else if (reg >= 0x0010 && reg <= 0x002E && (reg - 0x0010) % 2 == 0 && count == 4)
        m_factors[(reg - 0x0010) / 2] = data;
    else
        return QString();
    // Echoes the request without its first two and last four characters.
    return frame.mid(2, frame.size() - 6);
}

// Channels are numbered from 101, so 103 heads its column CH03 and reads 20 + 3 + 0.1 per row:
// 23.20 in row 2. The trailing comma goes with the row text to withXorCheck.
QList<QByteArray> Sim7731B::makeLog(const QDateTime& start, int rows, const QList<int>& channels)
{
    QStringList header = {QStringLiteral("Time")};
    for (int ch : channels)
        header << QStringLiteral("CH%1").arg(ch - 100, 2, 10, QLatin1Char('0'));
    header << QStringLiteral("CS");
    QList<QByteArray> lines = {header.join(QLatin1Char(',')).toUtf8()};
    for (int r = 0; r < rows; ++r) {
        QStringList fields = {start.addSecs(r).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))};
        for (int ch : channels)
            fields << QString::number(20.0 + (ch - 100) + r * 0.1, 'f', 2);
        lines << SimLogCheck::withXorCheck((fields.join(QLatin1Char(',')) + QLatin1Char(',')).toUtf8(), true);
    }
    return lines;
}
