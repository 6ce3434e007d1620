#include "hexframe/FrameReader.h"

#include "common/Clock.h"
#include "common/InstrumentLog.h"
#include "common/Timing.h"
#include "hexframe/ReplyCheck.h"
#include "transport/ReceiveLimits.h"
#include "transport/ToolComm.h"
#include "transport/ToolCommHost.h"

namespace FrameReader {

namespace {
bool handBack(ToolComm* comm, const QString& text, QString& reply)
{
    comm->ClearData();
    reply = text;
    return true;
}

// A whole frame that is shorter than the reply expected and stayed alone in
// the buffer until the time ran out: the instrument answered with another
// length, which the caller refuses (and may send again).
bool shorterFrame(const QString& text, const QString& address, HexFrame::CrcOrder order, int expectedDigits)
{
    return expectedDigits > 0 && text.size() >= 6 && text.size() < expectedDigits
           && (address.isEmpty() || text.startsWith(address, Qt::CaseInsensitive))
           && HexFrame::crcMatches(text, order);
}
} // namespace

bool read(ToolCommHost& host, const QString& address, HexFrame::CrcOrder order, Style style,
          int expectedDigits, QString& reply)
{
    ToolComm* comm = host.comm();
    Clock& clock = Clock::instance();
    QString text;
    QString matchedBefore; // length unknown: the text whose CRC matched at the last poll
    bool timedOut = true;
    for (int poll = 0; poll < Timing::FramePolls; ++poll) {
        clock.sleepMs(Timing::FramePollMs);
        const QByteArray bytes = comm->GetData();
        // No frame is that long: a device that keeps sending is refused
        // instead of being turned into ever longer hex text at each poll.
        if (bytes.size() > ReceiveLimits::MaxFrameBytes || comm->TakeOverflow()) {
            qCWarning(lcInstruments) << "reply longer than" << ReceiveLimits::MaxFrameBytes << "bytes refused";
            comm->ClearData();
            return false;
        }
        text = HexFrame::toText(bytes);
        const ReplyCheck::Verdict v = style == Style::ByCrc
                                          ? ReplyCheck::byCrc(text, address, order, expectedDigits)
                                          : ReplyCheck::byLength(text, address);
        if (v == ReplyCheck::Verdict::Incomplete)
            continue;
        if (v == ReplyCheck::Verdict::Accept) {
            // Without a length to wait for, a match may still be the prefix
            // of a longer reply: it counts once a poll brought nothing more.
            const bool mayGrow = style == Style::ByCrc && expectedDigits <= 0 && text != matchedBefore
                                 && poll + 1 < Timing::FramePolls;
            if (mayGrow) {
                matchedBefore = text;
                continue;
            }
            return handBack(comm, text, reply);
        }
        if (v == ReplyCheck::Verdict::BadCrc) {
            comm->ClearData();
            qCDebug(lcInstruments).noquote() << QStringLiteral("Crc失败：") + text;
            return false;
        }
        timedOut = false;
        break;
    }
    if (timedOut && style == Style::ByCrc && shorterFrame(text, address, order, expectedDigits))
        return handBack(comm, text, reply);
    qCDebug(lcInstruments).noquote() << QStringLiteral("读取失败：")
                                            + HexFrame::toText(ReceiveLimits::logHead(comm->GetData()));
    comm->ClearData();
    return false;
}

} // namespace FrameReader
