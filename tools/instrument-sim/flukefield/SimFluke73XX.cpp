/*
 * Simulates the Fluke bath command set on top of SimSource. command splits each line at the first
 * '=' into a lowercased head and argument, then either sends one reply or changes one setting. The
 * three setters switch off commands that a firmware variant lacks; they take the instance mutex,
 * and command reads the flags they set.
 */
#include "flukefield/SimFluke73XX.h"

#include <QMutexLocker>

SimFluke73XX::SimFluke73XX(const QString& model)
    : SimSource(model)
{
    m_unitInReplies = true;
}

void SimFluke73XX::setKnowsDuplex(bool on)
{
    QMutexLocker lock(&mutex());
    m_knowsDuplex = on;
}

void SimFluke73XX::setKnowsSerialNumber(bool on)
{
    QMutexLocker lock(&mutex());
    m_knowsSerialNumber = on;
}

void SimFluke73XX::setKnowsVersion(bool on)
{
    QMutexLocker lock(&mutex());
    m_knowsVersion = on;
}

QString SimFluke73XX::versionLine() const
{
    // The second space-separated word of the model fills in the number, so "Fluke 7320" gives
    // "ver.7320,2.03".
    return QStringLiteral("ver.%1,2.03").arg(model().section(QLatin1Char(' '), 1));
}

void SimFluke73XX::command(const QString& line)
{
    // Without '=' the whole line is the head and arg is empty; arg keeps everything after the
    // first '=', so "s=1=2" passes "1=2".
    const QString head = line.section(QLatin1Char('='), 0, 0).trimmed().toLower();
    const QString arg = line.section(QLatin1Char('='), 1).trimmed().toLower();
    const bool assigns = line.contains(QLatin1Char('='));
    // A known command whose variant flag is off falls through every branch and gets no reply, as
    // does any line that matches nothing. "sn" on "Fluke 7320" replies "sn: SIM7320". The
    // assignment branch of "s" must stay before its query branch.
    if (head == QLatin1String("sn") && m_knowsSerialNumber)
        replyLine(QStringLiteral("sn: SIM73%1").arg(model().right(2)));
    else if (head == QLatin1String("*ver") && m_knowsVersion)
        replyLine(versionLine());
    else if (head == QLatin1String("du") && assigns && m_knowsDuplex && (arg == QLatin1String("h") || arg == QLatin1String("f")))
        setHalfDuplex(arg == QLatin1String("h"));
    else if (head == QLatin1String("u") && assigns)
        setUnitLetter(arg);
    else if (head == QLatin1String("s") && assigns)
        takeSetpoint(arg);
    else if (head == QLatin1String("s"))
        replyLine(QStringLiteral("set: ") + number(m_thermal.setpoint(), 2));
    else if (head == QLatin1String("t"))
        replyReading(QStringLiteral("t: ") + number(m_thermal.reading(nowMs()), 3));
}
