#include "field/SimLineInstrument.h"

#include "common/Clock.h"

void SimLineInstrument::handleInput(QByteArray& buffer)
{
    for (;;) {
        int end = -1;
        for (int i = 0; i < buffer.size(); ++i) {
            if (buffer.at(i) == '\n' || buffer.at(i) == '\r') {
                end = i;
                break;
            }
        }
        if (end < 0)
            break;
        const QString line = QString::fromLatin1(buffer.left(end)).trimmed();
        buffer.remove(0, end + 1);
        if (line.isEmpty())
            continue;
        recordRequest(line);
        // A new line pushes out the echoes held back for the lines before it.
        m_out += m_heldEchoes;
        m_heldEchoes.clear();
        if (activeFaults().echo && !m_halfDuplex) {
            const QByteArray echo = line.toLatin1() + lineEnd();
            if (activeFaults().echoLate)
                m_heldEchoes = echo;
            else
                m_out += echo;
        }
        command(line);
    }
    // One piece for all that the lines answered, in order: the split and
    // delay faults then cut and hold a byte stream, as a serial line would,
    // and never reorder it.
    if (!m_out.isEmpty())
        reply(m_out);
    m_out.clear();
}

QByteArray SimLineInstrument::lineEnd() const
{
    return activeFaults().crOnly ? QByteArray("\r") : QByteArray("\r\n");
}

void SimLineInstrument::replyLine(const QString& text)
{
    replyLines({text});
}

void SimLineInstrument::replyLines(const QStringList& lines)
{
    // An echo held back goes out ahead of the reply to its own line.
    m_out += m_heldEchoes;
    m_heldEchoes.clear();
    for (const QString& line : lines)
        m_out += line.toUtf8() + lineEnd();
}

void SimLineInstrument::replyLineCut(const QString& head, const QString& tail, int pauseMs)
{
    m_out += m_heldEchoes;
    m_heldEchoes.clear();
    m_out += head.toUtf8();
    reply(m_out);
    m_out.clear();
    replyAfter(tail.toUtf8() + lineEnd(), pauseMs);
}

void SimLineInstrument::replyReading(const QString& text)
{
    if (activeFaults().overload)
        replyLine(QStringLiteral("OL"));
    else if (activeFaults().nonNumeric)
        replyLine(QStringLiteral("--.--"));
    else
        replyLine(text);
}

qint64 SimLineInstrument::nowMs()
{
    return Clock::instance().monotonicMs();
}
