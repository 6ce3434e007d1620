/*
 * Drives the RMQW dry wells with line commands over the Field base's blocking write and read
 * steps. Replies are stripped of blanks and line ends before parsing. A set point is sent, read
 * back and accepted only when the read-back equals the two-decimal text sent and the link proves
 * in step; only then is control output switched on. Each reading registers a ticket, and "*IDN?"
 * is the confirm question because its answer starts with the maker id, which no numeric reading
 * does.
 */
#include "drywell/FieldRmhbDry.h"

#include "field/ReplyNumber.h"

namespace {
constexpr int Attempts = 3;
// The dry well needs a pause between a set-point command and the next one.
constexpr int CommandPauseMs = 500;

QString bare(QString text)
{
    text.remove(QLatin1Char(' '));
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return text;
}
} // namespace

FieldRmhbDry::FieldRmhbDry()
    : FieldRmhbDry(QStringLiteral("t\r\n"))
{
}

FieldRmhbDry::FieldRmhbDry(const QString& readQuery)
    : m_readQuery(readQuery)
{
}

bool FieldRmhbDry::queryBare(const QString& command, QString& reply)
{
    if (!WriteData(command) || !ReadData(reply))
        return false;
    reply = bare(reply);
    return true;
}

bool FieldRmhbDry::GetIDN(QString& id, QString& error)
{
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        // A failed write ends the attempts at once, while a missing or foreign reply costs only
        // one attempt.
        if (!WriteData(QStringLiteral("*IDN?\r\n")))
            break;
        QString reply;
        if (!ReadData(reply))
            continue;
        if (reply.startsWith(MakerId())) {
            // Everything but the reply's last two characters is kept as the id.
            id = reply.left(reply.size() - 2);
            return true;
        }
    }
    error = FieldRmhbDry::tr("读设备标识超时！");
    return false;
}

bool FieldRmhbDry::SetUnit(QString unit, QString& error)
{
    if (!WriteData(QStringLiteral("u ") + unit + QStringLiteral("\r\n"))) {
        error = FieldRmhbDry::tr("设置设备温度单位失败！");
        return false;
    }
    return true;
}

bool FieldRmhbDry::SetTemperature(double setpoint, QString& error)
{
    const QString sent = SetpointText(setpoint);
    // The comparison uses what was sent, not the raw set point: 37.456 goes out as "37.46", so a
    // read-back of "37.46" parses to the same double and passes the exact comparison.
    const double expected = sent.toDouble();
    bool confirmed = false;
    for (int attempt = 0; attempt < Attempts && !confirmed; ++attempt) {
        if (!WriteData(QStringLiteral("s ") + sent + QStringLiteral("\r\n")))
            break;
        Sleep(CommandPauseMs);
        if (!WriteData(QStringLiteral("s\r\n")))
            break;
        QString reply;
        if (!ReadData(reply))
            continue;
        double readBack = 0;
        // A matching value is not enough; answersInStep must also prove it is the well's answer to
        // this exchange.
        confirmed = ReplyNumber::parse(bare(reply), readBack) && readBack == expected && answersInStep();
    }
    if (!confirmed) {
        error = FieldRmhbDry::tr("读恒温温度超时！");
        return false;
    }
    Sleep(CommandPauseMs);
    if (!WriteData(QStringLiteral("OUTP:STAT 1\r\n"))) {
        error = FieldRmhbDry::tr("设置稳定失败！");
        return false;
    }
    return true;
}

bool FieldRmhbDry::ReadTemperature(double& value, QString& error)
{
    QString reply;
    if (!queryBare(m_readQuery, reply) || !ReplyNumber::parse(reply, value)) {
        error = FieldRmhbDry::tr("读实时温度超时！");
        return false;
    }
    // Registers this answer as a handed-out reading for LastReadingTicket, ReadingInStep and
    // SettleReadings.
    holdReading();
    return true;
}

QString FieldRmhbDry::ConfirmQuestion() const
{
    return QStringLiteral("*IDN?\r\n");
}

bool FieldRmhbDry::IsConfirmAnswer(const QString& line) const
{
    return line.startsWith(MakerId());
}

bool FieldRmhbDry::GetStability(bool& stable, double& value, int, double, QString& error)
{
    QString reply;
    double flag = 0;
    // Read as a number: "0.0" is as unstable as "0", and a reply that is no
    // number is no answer rather than a stable source.
    if (!queryBare(QStringLiteral("SOUR1:STAB:TEST?\r\n"), reply) || !ReplyNumber::parse(reply, flag)) {
        error = FieldRmhbDry::tr("获取稳定状态失败！");
        return false;
    }
    // Window and threshold are ignored: the instrument's flag decides, and a fresh reading then
    // fills value and the ticket.
    stable = flag != 0;
    return ReadTemperature(value, error);
}

bool FieldRmhbDry::StopControl(QString& error)
{
    Sleep(CommandPauseMs);
    if (!WriteData(QStringLiteral("OUTP:STAT 0\r\n"))) {
        error = FieldRmhbDry::tr("设置稳定失败！");
        return false;
    }
    return true;
}
