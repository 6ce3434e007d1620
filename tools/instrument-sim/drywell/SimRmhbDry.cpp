/*
 * Answers one dry-well command line. The first space-separated word picks the action and the rest
 * is its argument; an unknown word gets no reply.
 */
#include "drywell/SimRmhbDry.h"

#include <QMutexLocker>

SimRmhbDry::SimRmhbDry(const QString& model, bool readWithReadQuery)
    : SimSource(model),
      m_readQuery(readWithReadQuery ? QStringLiteral("READ?") : QStringLiteral("t")),
      m_identity(QStringLiteral("ORVEL-ELEC,%1,SIM0021,V1.0").arg(model))
{
    m_thermal.setControl(false, nowMs());
}

void SimRmhbDry::setIdentity(const QString& text)
{
    // Locked so that a test thread's change does not race the simulator's thread reading
    // m_identity.
    QMutexLocker lock(&mutex());
    m_identity = text;
}

void SimRmhbDry::command(const QString& line)
{
    const QString head = line.section(QLatin1Char(' '), 0, 0);
    const QString arg = line.section(QLatin1Char(' '), 1);
    // Only an argument tells setting "s" from querying it, so that test comes first. "OUTP:STAT 1"
    // turns control on; any other argument turns it off.
    if (head == QLatin1String("*IDN?"))
        replyLine(m_identity);
    else if (head == QLatin1String("u"))
        setUnitLetter(arg);
    else if (head == QLatin1String("s") && !arg.isEmpty())
        takeSetpoint(arg);
    else if (head == QLatin1String("s"))
        replyLine(number(m_thermal.setpoint(), 2));
    else if (head == m_readQuery)
        replyReading(number(m_thermal.reading(nowMs()), 3));
    else if (head == QLatin1String("SOUR1:STAB:TEST?"))
        replyReading(m_thermal.stable(nowMs()) ? QStringLiteral("1") : QStringLiteral("0"));
    else if (head == QLatin1String("OUTP:STAT"))
        m_thermal.setControl(arg.trimmed() == QLatin1String("1"), nowMs());
}
