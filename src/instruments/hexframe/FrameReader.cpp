#include "hexframe/FrameReader.h"

#include "common/Clock.h"
#include "common/InstrumentLog.h"
#include "common/Timing.h"
#include "hexframe/ReplyCheck.h"
#include "transport/ToolComm.h"
#include "transport/ToolCommHost.h"

namespace FrameReader {

bool read(ToolCommHost& host, const QString& address, HexFrame::CrcOrder order, Style style,
          QString& reply)
{
    ToolComm* comm = host.comm();
    Clock& clock = Clock::instance();
    for (int poll = 0; poll < Timing::FramePolls; ++poll) {
        clock.sleepMs(Timing::FramePollMs);
        const QString text = HexFrame::toText(comm->GetData());
        const ReplyCheck::Verdict v = style == Style::ByCrc ? ReplyCheck::byCrc(text, address, order)
                                                            : ReplyCheck::byLength(text, address);
        if (v == ReplyCheck::Verdict::Incomplete)
            continue;
        if (v == ReplyCheck::Verdict::Accept) {
            comm->ClearData();
            reply = text;
            return true;
        }
        if (v == ReplyCheck::Verdict::BadCrc) {
            comm->ClearData();
            qCDebug(lcInstruments).noquote() << QStringLiteral("Crc失败：") + text;
            return false;
        }
        break;
    }
    qCDebug(lcInstruments).noquote() << QStringLiteral("读取失败：") + HexFrame::toText(comm->GetData());
    comm->ClearData();
    return false;
}

} // namespace FrameReader
