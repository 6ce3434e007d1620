/*
 * handleInput splits the byte stream into request frames and drops whatever is not a valid frame.
 * It then filters by address, asks the subclass's onRequest for the reply body, wraps the body
 * with address and CRC, and applies the wrongAddress and wrongCrc faults. address() and
 * setAddress() read and set m_address under the instance mutex.
 */
#include "hexframe/SimFramedInstrument.h"

#include "hexframe/SimFrame.h"

#include <QMutexLocker>

SimFramedInstrument::SimFramedInstrument(bool highFirst, quint8 address)
    : m_address(address), m_highFirst(highFirst)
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
    // The byte count is half the hex length, so 16 hex digits of data give "0308" followed by the
    // data.
    return QStringLiteral("03") + SimFrame::hexByte(quint8(dataHex.size() / 2)) + dataHex;
}

void SimFramedInstrument::handleInput(QByteArray& buffer)
{
    // The loop lets several frames that arrive in one chunk all be answered; two bytes are needed
    // to see the function code.
    while (buffer.size() >= 2) {
        const quint8 function = quint8(buffer.at(1));
        int length = 0;
        if (function == 0x03 || function == 0x06)
            length = 8;
        else if (function == 0x10 && buffer.size() >= 7)
            length = 9 + quint8(buffer.at(6));
        else if (function == 0x10)
            return; // wait for the byte count
        // An unknown function, or a complete frame with a bad CRC, discards the whole buffer,
        // including any frames queued behind it.
        if (length == 0 || (buffer.size() >= length && !SimFrame::crcOk(buffer.left(length), m_highFirst))) {
            // No frame the instrument knows: it ignores the lot until the
            // line falls silent.
            recordRequest(QString::fromLatin1(buffer.toHex()));
            buffer.clear();
            return;
        }
        // A known frame that is still short of its length stays buffered until more input arrives.
        if (buffer.size() < length)
            return;
        const QByteArray bytes = buffer.left(length);
        buffer.remove(0, length);
        const QString frame = QString::fromLatin1(bytes.toHex());
        recordRequest(frame);

        const bool addressQuery = bytes.startsWith(QByteArray::fromHex("010300010001"));
        // Frames for other addresses are recorded but get no reply.
        if (!addressQuery && quint8(bytes.at(0)) != m_address)
            continue;
        const QString body = onRequest(frame);
        if (body.isNull())
            continue;
        // This fault sends the reply from the next address, wrapping 255 to 0; the CRC is computed
        // afterwards, so it still matches.
        const quint8 from = activeFaults().wrongAddress ? quint8(m_address + 1) : m_address;
        QByteArray out = SimFrame::withCrc(QByteArray(1, char(from)) + QByteArray::fromHex(body.toLatin1()), m_highFirst);
        // Flipping the lowest bit of the last byte breaks the CRC whichever byte order is in use.
        if (activeFaults().wrongCrc)
            out[out.size() - 1] = char(out.at(out.size() - 1) ^ 0x01);
        reply(out);
    }
}
