/*
 * Simulates a Fluke dry well on top of SimSource. The first space-separated word of a line,
 * uppercased, selects the command and the rest is its argument. Setpoint, control output and
 * readings go through m_thermal, each stamped with nowMs().
 */
#include "flukefield/SimFluke91XX.h"

SimFluke91XX::SimFluke91XX(const QString& model, bool readWithReadQuery)
    : SimSource(model),
      m_readQuery(readWithReadQuery ? QStringLiteral("READ?") : QStringLiteral("SOUR:SENS:DAT?"))
{
    m_thermal.setControl(false, nowMs());
}

void SimFluke91XX::command(const QString& line)
{
    const QString head = line.section(QLatin1Char(' '), 0, 0).toUpper();
    const QString arg = line.section(QLatin1Char(' '), 1);
    if (head == QLatin1String("*IDN?"))
        replyLine(QStringLiteral("FLUKE,%1,SIM0091,1.10").arg(model().section(QLatin1Char(' '), 1)));
    else if (head == QLatin1String("UNIT:TEMP"))
        setUnitLetter(arg);
    else if (head == QLatin1String("SOUR:SPO"))
        takeSetpoint(arg);
    else if (head == QLatin1String("SOUR:SPO?"))
        replyLine(number(m_thermal.setpoint(), 2));
    else if (head == QLatin1String("OUTP:STAT"))
        m_thermal.setControl(arg.trimmed() == QLatin1String("1"), nowMs());
    else if (head == m_readQuery)
        replyReading(number(m_thermal.reading(nowMs()), 3));
    else if (head == QLatin1String("SOUR:STAB:TEST?"))
        replyLine(m_thermal.stable(nowMs()) ? QStringLiteral("1") : QStringLiteral("0"));
    // Anything else (the serial line set-up included) has no reply.
}
