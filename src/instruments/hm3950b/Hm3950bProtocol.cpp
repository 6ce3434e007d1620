/*
 * Builds the two commands with their XOR check byte, and cuts measurement frames out of the
 * receive buffer. Whole frames are consumed and any partial one is left for the next call.
 */
#include "hm3950b/Hm3950bProtocol.h"

#include <QtEndian>
#include <QtNumeric>
#include <cstring>

namespace Hm3950bProtocol {

namespace {
const char kHeader[] = "\x17\x05";
}

QString XorCheckSum(const QString& hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex.left(16).toLatin1());
    quint8 check = 0;
    for (char b : bytes)
        check ^= quint8(b);
    // For "04050200" the check is 04^05^02^00 = 03, which gives "0405020003".
    return hex + QString::number(check, 16).rightJustified(2, QLatin1Char('0'));
}

QString ProbeFrame()
{
    return XorCheckSum(QStringLiteral("04050200"));
}

QString ClosingFrame()
{
    return XorCheckSum(QStringLiteral("04050101"));
}

QList<double> TakeReadings(QByteArray& buffer)
{
    QList<double> readings;
    const QByteArray header = QByteArray::fromRawData(kHeader, 2);
    for (;;) {
        const int start = buffer.indexOf(header);
        if (start < 0) {
            // Keep a trailing 17: it may be the first half of the next header.
            buffer = buffer.endsWith('\x17') ? QByteArray(1, '\x17') : QByteArray();
            return readings;
        }
        // Bytes before the header are dropped here, even when the frame that follows is not yet
        // whole.
        buffer.remove(0, start);
        if (buffer.size() < MeasurementLength)
            return readings;
        const quint32 bits = qFromBigEndian<quint32>(buffer.constData() + TemperatureOffset);
        float celsius;
        std::memcpy(&celsius, &bits, sizeof celsius);
        // A frame that carries no finite number is no temperature.
        if (qIsFinite(celsius))
            readings << double(celsius);
        // A frame with a non-finite value is still consumed, so the loop moves past it.
        buffer.remove(0, MeasurementLength);
    }
}

} // namespace Hm3950bProtocol
