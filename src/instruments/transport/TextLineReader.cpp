#include "transport/TextLineReader.h"

#include "common/Clock.h"
#include "common/InstrumentLog.h"
#include "common/Timing.h"
#include "transport/LineFraming.h"
#include "transport/ToolComm.h"
#include "transport/ToolCommHost.h"

#include <limits>

bool TextLineReader::writeCommand(const QString& command)
{
    m_echoes.sent(command);
    dropBuffer();
    return m_host.send(command.toLatin1());
}

void TextLineReader::dropBuffer()
{
    const QByteArray dropped = m_host.comm()->TakeData(std::numeric_limits<int>::max());
    if (dropped.isEmpty())
        return;
    const char last = dropped.back();
    m_skipLeadingLf = last == '\r';
    // The buffer was emptied in the middle of a line (an echo or a late reply
    // still arriving). The rest of it, when it comes, would read as a line of
    // its own, and "56" cut off "23.456" is no reply to anything sent later.
    m_dropRest = last != '\r' && last != '\n';
}

bool TextLineReader::readLine(QString& reply)
{
    ToolComm* comm = m_host.comm();
    Clock& clock = Clock::instance();
    m_emptyLine = false;
    // Looks before each of the 500 sleeps and once after the last, so the
    // whole wait stays 500 x 10 ms while a line that is already there costs
    // no sleep at all.
    for (int poll = 0;; ++poll) {
        LineCut cut;
        while (comm->TakeLine(m_skipLeadingLf, cut)) {
            m_skipLeadingLf = cut.endedWithBareCr;
            if (m_dropRest) {
                m_dropRest = false;
                continue;
            }
            const QString text = QString::fromUtf8(cut.line);
            if (m_echoes.isEcho(text))
                continue;
            if (text.isEmpty()) {
                m_emptyLine = true;
                return false;
            }
            m_echoes.clear();
            reply = text;
            return true;
        }
        if (poll == Timing::LinePolls)
            break;
        clock.sleepMs(Timing::LinePollMs);
    }
    qCDebug(lcInstruments).noquote() << QStringLiteral("读取失败：") + QString::fromUtf8(comm->GetData());
    dropBuffer();
    return false;
}
