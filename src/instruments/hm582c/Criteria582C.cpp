/*
 * Talks to the 582C through a FrameExchange built for length-framed replies with the CRC low byte
 * first. Open learns the instrument's address from its handshake reply, and each later request
 * needs that address. Each request names the exact reply length it expects: 6 digits of address,
 * function and count, then the data, then 4 CRC digits.
 */
#include "hm582c/Criteria582C.h"

#include "hexframe/HexFrame.h"
#include "transport/ToolCommHost.h"

namespace {
const char* const kOpenBody = "010300010001"; // sent whole, address 01
constexpr int kOpenReplyDigits = 14;
// 30 digits is 6 + 20 data digits (10 bytes of identification text) + 4. The 26-digit reply holds
// one double, and the 106-digit reply holds six.
constexpr int kIdnReplyDigits = 30;
constexpr int kTemperatureReplyDigits = 26;
constexpr int kProbeReplyDigits = 106;
constexpr int kAttempts = 3;
using Outcome = FrameExchange::Outcome;
} // namespace

Criteria582C::Criteria582C()
    : m_host(std::make_unique<ToolCommHost>(this)),
      m_link(*m_host, HexFrame::CrcOrder::LowFirst, FrameReader::Style::ByLength)
{
}

Criteria582C::~Criteria582C() = default;

QString Criteria582C::Crc16(QString hexText)
{
    return HexFrame::crcText(hexText, HexFrame::CrcOrder::LowFirst);
}

QString Criteria582C::DoubleToHex(double value)
{
    return HexFrame::doubleToHex(value);
}

double Criteria582C::HexToDouble(QString text)
{
    return HexFrame::hexToDouble(text);
}

bool Criteria582C::IsOpen() const
{
    return m_host->isOpen();
}

bool Criteria582C::Open(QString port, int baud)
{
    if (IsOpen())
        return false;
    if (!m_host->openWait(QStringLiteral("串口"), port, baud))
        return false;
    QString reply;
    if (!m_link.send(HexFrame::withCrc(QString::fromLatin1(kOpenBody), HexFrame::CrcOrder::LowFirst))
        || !m_link.read(reply, kOpenReplyDigits)) {
        // Only asks the host to close, without waiting, and reports failure.
        m_host->requestClose();
        return false;
    }
    // The address is taken only from a reply of exactly 14 digits. Otherwise no address is learnt,
    // and the requests below fail.
    if (reply.size() == kOpenReplyDigits)
        m_link.address = reply.mid(6, 2);
    // Reports the port's state after the handshake rather than a fixed true.
    return IsOpen();
}

bool Criteria582C::Close()
{
    return m_host->closeWait();
}

bool Criteria582C::ReadData(QString& reply)
{
    return m_link.read(reply);
}

bool Criteria582C::WriteData(QString command)
{
    return m_link.send(command);
}

bool Criteria582C::GetIDN(QString& id, QString& error)
{
    QString reply;
    // Without a learnt address the request would be malformed.
    if (m_link.hasAddress() && m_link.request(QStringLiteral("0300110005"), kIdnReplyDigits, reply) == Outcome::Accepted) {
        QByteArray bytes = HexFrame::toBytes(reply.mid(6, 20));
        // NUL padding in the 10 bytes is dropped before the text is built.
        bytes.replace('\0', QByteArray());
        id = QString::fromLatin1(bytes);
        return true;
    }
    error = tr("读数据超时！");
    return false;
}

bool Criteria582C::ReadTemperature(double& value, QString& error)
{
    if (m_link.hasAddress()) {
        for (int i = 0; i < kAttempts; ++i) {
            QString reply;
            if (m_link.request(QStringLiteral("0300190004"), kTemperatureReplyDigits, reply) != Outcome::Accepted)
                continue;
            const double v = HexToDouble(reply.mid(6, 16));
            if (!qIsFinite(v)) // an open or overloaded probe
                continue;
            // Rounds to 10 decimals through text; for example, 20.123456789012 becomes
            // 20.123456789.
            value = QString::number(v, 'f', 10).toDouble();
            return true;
        }
    }
    error = tr("读数据超时！");
    return false;
}

bool Criteria582C::SetProbe(QString, QString, double A, double B, double C, double, double R0, double A4,
                            double B4)
{
    if (!m_link.hasAddress())
        return false;
    // D and the range and wire arguments are not sent. The body carries six doubles, each lowest
    // byte first, in the order R0, A, B, C, A4, B4.
    const QString body = QStringLiteral("100099001830") + DoubleToHex(R0) + DoubleToHex(A) + DoubleToHex(B)
                         + DoubleToHex(C) + DoubleToHex(A4) + DoubleToHex(B4);
    QString reply;
    return m_link.requestWithRetries(body, kProbeReplyDigits, kAttempts, reply);
}

QStringList Criteria582C::GetUnitList(QString type)
{
    // The resistance type leaves out ℃, and every other type gets the full list.
    if (type == QStringLiteral("电阻"))
        return {QStringLiteral("Ω"), QStringLiteral("kΩ"), QStringLiteral("MΩ")};
    return UnitList;
}

QStringList Criteria582C::GetTypeList()
{
    return {QStringLiteral("铂电阻"), QStringLiteral("热敏电阻"), QStringLiteral("电阻")};
}

QStringList Criteria582C::GetRangeList(QString type)
{
    return type == QStringLiteral("热敏电阻") ? ThermistorRangeList : AutoRangeList;
}
