#include "hexframe/SimFramedInstrument.h"

#include <QMutexLocker>

SimFramedInstrument::SimFramedInstrument(HexFrame::CrcOrder order, quint8 address)
    : m_address(address), m_order(order)
{
}

quint8 SimFramedInstrument::address() const
{
    QMutexLocker lock(&mutex());
    return m_address;
}

void SimFramedInstrument::setAddress(quint8 address)
{
    QMutexLocker lock(&mutex());
    m_address = address;
}

QString SimFramedInstrument::readReply(const QString& dataHex)
{
    return QStringLiteral("03") + HexFrame::word(quint32(dataHex.size() / 2), 2) + dataHex;
}

void SimFramedInstrument::handleInput(QByteArray& buffer)
{
    while (buffer.size() >= 2) {
        const quint8 function = quint8(buffer.at(1));
        int length = 0;
        if (function == 0x03 || function == 0x06)
            length = 8;
        else if (function == 0x10 && buffer.size() >= 7)
            length = 9 + quint8(buffer.at(6));
        else if (function == 0x10)
            return; // wait for the byte count
        else {
            buffer.remove(0, 1); // noise: find the next frame start
            continue;
        }
        if (buffer.size() < length)
            return;
        const QString frame = HexFrame::toText(buffer.left(length));
        if (!HexFrame::crcMatches(frame, m_order)) {
            buffer.remove(0, 1);
            continue;
        }
        buffer.remove(0, length);
        recordRequest(frame);

        const bool addressQuery = frame.startsWith(QLatin1String("010300010001"));
        if (!addressQuery && quint8(frame.left(2).toUInt(nullptr, 16)) != m_address)
            continue;
        const QString body = onRequest(frame);
        if (body.isNull())
            continue;
        const quint8 from = activeFaults().wrongAddress ? quint8(m_address + 1) : m_address;
        QByteArray out = HexFrame::toBytes(HexFrame::withCrc(HexFrame::word(from, 2) + body, m_order));
        if (activeFaults().wrongCrc)
            out[out.size() - 1] = char(out.at(out.size() - 1) ^ 0x01);
        reply(out);
    }
}
