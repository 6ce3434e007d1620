/*
 * Builds register frames from address, body and CRC and sends their bytes through the host. It
 * reads one reply through FrameReader, using the CRC order and style fixed at construction.
 */
#include "hexframe/FrameExchange.h"

#include "transport/ToolCommHost.h"

bool FrameExchange::send(const QString& frameText)
{
    return m_host.send(HexFrame::toBytes(frameText));
}

bool FrameExchange::read(QString& reply, int expectedDigits)
{
    return FrameReader::read(m_host, address, m_order, m_style, expectedDigits, reply);
}

QString FrameExchange::frame(const QString& body) const
{
    return HexFrame::withCrc(address + body, m_order);
}

FrameExchange::Outcome FrameExchange::request(const QString& body, int expectedDigits, QString& reply)
{
    const QString f = frame(body);
    if (!send(f))
        return Outcome::SendFailed;
    // With 0, the reply must be as long as the frame sent: a 16-digit request accepts only 16
    // digits.
    const int expected = expectedDigits > 0 ? expectedDigits : f.size();
    if (!read(reply, expected))
        return Outcome::NoReply;
    return reply.size() == expected ? Outcome::Accepted : Outcome::WrongLength;
}

bool FrameExchange::requestWithRetries(const QString& body, int expectedDigits, int sends, QString& reply)
{
    for (int i = 0; i < sends; ++i) {
        const Outcome o = request(body, expectedDigits, reply);
        if (o == Outcome::Accepted)
            return true;
        // No reply or a wrong length sends again. With sends at 0 or below nothing is sent.
        if (o == Outcome::SendFailed)
            return false;
    }
    return false;
}
