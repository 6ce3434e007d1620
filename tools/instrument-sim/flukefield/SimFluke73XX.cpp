#include "flukefield/SimFluke73XX.h"

SimFluke73XX::SimFluke73XX(const QString& model)
    : SimSource(model)
{
    m_unitInReplies = true;
}

void SimFluke73XX::command(const QString& line)
{
    const QString head = line.section(QLatin1Char('='), 0, 0).trimmed().toLower();
    const QString arg = line.section(QLatin1Char('='), 1);
    if (head == QLatin1String("sn"))
        replyLine(QStringLiteral("sn: SIM73%1").arg(model().right(2)));
    else if (head == QLatin1String("u") && line.contains(QLatin1Char('=')))
        setUnitLetter(arg);
    else if (head == QLatin1String("s") && line.contains(QLatin1Char('=')))
        takeSetpoint(arg);
    else if (head == QLatin1String("s"))
        replyLine(QStringLiteral("set: ") + number(m_thermal.setpoint(), 2));
    else if (head == QLatin1String("t"))
        replyReading(QStringLiteral("t: ") + number(m_thermal.reading(nowMs()), 3));
}
