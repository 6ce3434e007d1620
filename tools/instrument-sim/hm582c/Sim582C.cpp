/*
 * Simulates the 582C on top of SimFramedInstrument, with the CRC low byte first. onRequest reads
 * the function code, register and count out of the hex frame. It answers the address query, an
 * identification read, the temperature read and one probe-data write. The temperature comes from a
 * followed block if one is set, else from the profile's channel 1, else from the set value.
 */
#include "hm582c/Sim582C.h"

#include "core/SimBlock.h"
#include "hexframe/SimFrame.h"
#include "profile/SimProfile.h"

#include <QMutexLocker>

Sim582C::Sim582C(quint8 address)
    : SimFramedInstrument(false, address)
{
}

void Sim582C::setTemperature(double celsius) { QMutexLocker l(&mutex()); m_temperature = celsius; }
void Sim582C::setProfile(std::shared_ptr<SimProfile> profile)
{
    QMutexLocker lock(&mutex());
    m_cycle = std::move(profile);
}

void Sim582C::followBlock(const SimBlock* block, double noise)
{
    QMutexLocker lock(&mutex());
    m_block = block;
    m_blockNoise = noise;
}

QString Sim582C::probeData() const { QMutexLocker l(&mutex()); return m_probe; }

QString Sim582C::onRequest(const QString& frame)
{
    const QString function = frame.mid(2, 2);
    // Hex digits 4 to 7 are the register and 8 to 11 the count; in a multiple write the byte count
    // follows at 12 and the data starts at 14.
    const int reg = frame.mid(4, 4).toInt(nullptr, 16);
    const int count = frame.mid(8, 4).toInt(nullptr, 16);
    if (function == QLatin1String("03")) {
        // The 582C answers the address query with its address in the high byte.
        if (reg == 0x0001)
            return QStringLiteral("0302") + SimFrame::hexByte(m_address) + QStringLiteral("00");
        if (reg == 0x0011 && count == 5)
            return readReply(QString::fromLatin1(QByteArray("582C000321").toHex()));
        if (reg == 0x0019 && count == 4) {
            if (activeFaults().nonNumeric)
                return readReply(QStringLiteral("ffffffffffffffff"));
            if (activeFaults().overload) // an open probe reads as +inf
                return readReply(QStringLiteral("000000000000f07f"));
            // The four registers hold the eight bytes of a double, lowest byte first.
            return readReply(SimFrame::hexDouble(m_block   ? m_block->reading(m_blockNoise)
                                                 : m_cycle ? m_cycle->reading(1)
                                                           : m_temperature));
        }
        // Other reads, and every single write (06), get no reply.
        return QString();
    }
    if (function == QLatin1String("10") && reg == 0x0099 && count == 0x18) {
        // The 96 hex digits are the 48 data bytes of the 0x18 registers; they are kept for
        // probeData() and returned in the reply after "10" and the byte count 0x30.
        m_probe = frame.mid(14, 96);
        return QStringLiteral("1030") + m_probe;
    }
    return QString();
}
