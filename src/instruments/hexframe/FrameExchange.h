#pragma once

#include "hexframe/FrameReader.h"
#include "hexframe/HexFrame.h"

#include <QString>

class ToolCommHost;

// Request/reply of the register-frame instruments over a driver's transport:
// address + body + CRC out, one framed reply in, judged by its length. The
// retry counts differ per request and stay with the drivers.
class FrameExchange
{
public:
    FrameExchange(ToolCommHost& host, HexFrame::CrcOrder order, FrameReader::Style style)
        : m_host(host), m_order(order), m_style(style) {}

    enum class Outcome { SendFailed, NoReply, WrongLength, Accepted };

    // The instrument's address as 2 hex digits; empty until learnt.
    QString address;
    bool hasAddress() const { return !address.isEmpty(); }

    // Sends the bytes a hex text encodes (receive buffer emptied first).
    bool send(const QString& frameText);
    // One reply; `expectedDigits` 0 when the length is not known (FrameReader).
    bool read(QString& reply, int expectedDigits = 0);
    // address + body + CRC, then one reply of `expectedDigits` hex digits.
    // `expectedDigits` 0 means "as long as the request".
    Outcome request(const QString& body, int expectedDigits, QString& reply);
    // Up to `sends` requests until one is accepted; a failed send ends it.
    bool requestWithRetries(const QString& body, int expectedDigits, int sends, QString& reply);
    QString frame(const QString& body) const;

private:
    ToolCommHost& m_host;
    HexFrame::CrcOrder m_order;
    FrameReader::Style m_style;
};
