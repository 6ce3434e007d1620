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
    m_emptyLine = false;
    // Looks before each of the 500 sleeps and once after the last, so the
    // whole wait stays 500 x 10 ms while a line that is already there costs
    // no sleep at all.
    for (int poll = 0;; ++poll) {
        LineCut cut;
        while (comm->TakeLine(m_skipLeadingLf, cut)) {
            m_skipLeadingLf = cut.endedWithBareCr;
            const QString text = QString::fromUtf8(cut.line);
            if (!m_lastCommand.isEmpty() && text.trimmed() == m_lastCommand) {
                m_lastCommand.clear();
                continue;
            }
            if (text.isEmpty()) {
                m_emptyLine = true;
                return false;
            }
            reply = text;
            return true;
        }
        if (poll == Timing::LinePolls)
            break;
        clock.sleepMs(Timing::LinePollMs);
    }
    qCDebug(lcInstruments).noquote() << QStringLiteral("读取失败：") + QString::fromUtf8(comm->GetData());
    comm->ClearData();
    return false;
}
