#include "transport/TextLineReader.h"

#include "common/Clock.h"
#include "common/InstrumentLog.h"
#include "common/Timing.h"
#include "transport/LineFraming.h"
#include "transport/ToolComm.h"
#include "transport/ToolCommHost.h"

bool TextLineReader::readLine(QString& reply)
{
    ToolComm* comm = m_host.comm();
    Clock& clock = Clock::instance();
    m_timedOut = false;
    // A line already buffered (the rest of a log arriving at once) is taken
    // at once; only a line still on its way costs polls.
    for (int poll = 0; poll <= Timing::LinePolls; ++poll) {
        if (poll > 0)
            clock.sleepMs(Timing::LinePollMs);
        for (;;) {
            // Look at the front of the buffer only, widening the window until
            // it holds a line end or the whole buffer.
            LineCut cut;
            for (int window = 4096;; window *= 2) {
                const QByteArray front = comm->PeekData(window);
                cut = cutLine(front, m_skipLeadingLf);
                if (cut.complete || front.size() < window)
                    break;
            }
            if (!cut.complete)
                break;
            comm->TakeData(cut.consumed);
            m_skipLeadingLf = cut.endedWithBareCr;
            const QString text = QString::fromUtf8(cut.line);
            if (!m_lastCommand.isEmpty() && text.trimmed() == m_lastCommand) {
                m_lastCommand.clear();
                continue;
            }
            if (text.isEmpty())
                return false;
            reply = text;
            return true;
        }
    }
    qCDebug(lcInstruments).noquote() << QStringLiteral("读取失败：") + QString::fromUtf8(comm->GetData());
    comm->ClearData();
    m_timedOut = true;
    return false;
}
