/*
 * Answers bath and dry-block command lines of the form "name" or "name=value". The name is matched
 * case-insensitively, and unknown names get no reply.
 */
#include "drywell/SimRmhbTank.h"

#include <QMutexLocker>

SimRmhbTank::SimRmhbTank(const QString& model, bool readWithR)
    : SimSource(model), m_readQuery(readWithR ? QStringLiteral("r") : QStringLiteral("t"))
{
    m_unitInReplies = true;
}

void SimRmhbTank::scriptStability(const QStringList& replies)
{
    // Locked so that a script set from the test thread does not race the simulator's thread
    // consuming it.
    QMutexLocker lock(&mutex());
    m_stabilityScript = replies;
}

void SimRmhbTank::command(const QString& line)
{
    // Example: " S = 37.5" gives head "s", arg " 37.5" and assigns true, so the setpoint is set
    // rather than queried.
    const QString head = line.section(QLatin1Char('='), 0, 0).trimmed().toLower();
    const QString arg = line.section(QLatin1Char('='), 1);
    const bool assigns = line.contains(QLatin1Char('='));
    // With model() "RMHB-11", mid(5) gives "11" and the reply is "sn:SIM11"; for "RMHB-11-R" it is
    // "sn:SIM11-R".
    if (head == QLatin1String("sn"))
        replyLine(QStringLiteral("sn:SIM%1").arg(model().mid(5)));
    else if (head == QLatin1String("u") && assigns)
        setUnitLetter(arg);
    else if (head == QLatin1String("s") && assigns)
        takeSetpoint(arg);
    else if (head == QLatin1String("s"))
        replyLine(QStringLiteral("set: ") + number(m_thermal.setpoint(), 2));
    else if (head == m_readQuery)
        replyReading(m_readQuery + QStringLiteral(": ") + number(m_thermal.reading(nowMs()), 2));
    else if (head == QLatin1String("st") && !m_stabilityScript.isEmpty())
        replyLine(m_stabilityScript.takeFirst());
    else if (head == QLatin1String("st"))
        replyLine(m_thermal.stable(nowMs()) ? QStringLiteral("st:1") : QStringLiteral("st:0"));
}
