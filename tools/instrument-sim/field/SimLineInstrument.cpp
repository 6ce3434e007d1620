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
            return;
        const QString line = QString::fromLatin1(buffer.left(end)).trimmed();
        buffer.remove(0, end + 1);
        if (line.isEmpty())
            continue;
        recordRequest(line);
        m_current = line;
        command(line);
    }
}

void SimLineInstrument::replyLine(const QString& text)
{
    replyLines({text});
}

void SimLineInstrument::replyLines(const QStringList& lines)
{
    const QByteArray end = activeFaults().crOnly ? QByteArray("\r") : QByteArray("\r\n");
    QByteArray bytes;
    // The echo goes out with the reply, so it cannot arrive after the
    // driver's next command.
    if (activeFaults().echo)
        bytes += m_current.toLatin1() + end;
    for (const QString& line : lines)
        bytes += line.toUtf8() + end;
    reply(bytes);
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
