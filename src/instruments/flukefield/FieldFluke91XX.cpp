/*
 * Drives SCPI-speaking Fluke dry wells, with every query going through query(), which writes one
 * command and reads one line. The temperature query is fixed per object by the constructor, and
 * the -P subclass differs only there. A set point is written and read back over up to three tries.
 * The output is switched on only after a matching read-back, and StopControl switches it off.
 * Stability comes from the instrument's own test, not from the readings.
 */
#include "flukefield/FieldFluke91XX.h"

#include "field/ReplyNumber.h"

namespace {
// Each attempt writes the set point and reads it back.
constexpr int SetpointAttempts = 3;
}

FieldFluke91XX::FieldFluke91XX()
    : FieldFluke91XX(QStringLiteral("SOUR:SENS:DAT?\r\n"))
{
}

FieldFluke91XX::FieldFluke91XX(const QString& readQuery)
    : m_readQuery(readQuery)
{
}

bool FieldFluke91XX::query(const QString& command, QString& reply, QString& error)
{
    if (!WriteData(command)) {
        error = Field::tr("写数据失败！");
        return false;
    }
    if (!ReadData(reply)) {
        error = Field::tr("读数据超时！");
        return false;
    }
    return true;
}

bool FieldFluke91XX::GetIDN(QString& id, QString& error)
{
    QString reply;
    if (!query(QStringLiteral("*IDN?\r\n"), reply, error))
        return false;
    id = reply;
    return true;
}

bool FieldFluke91XX::SetUnit(QString unit, QString& error)
{
    if (!WriteData(QStringLiteral("SYST:COMM:SER:LIN 1\r\n"))
        || !WriteData(QStringLiteral("UNIT:TEMP ") + unit + QStringLiteral("\r\n"))) {
        error = Field::tr("写数据失败！");
        return false;
    }
    return true;
}

bool FieldFluke91XX::SetTemperature(double setpoint, QString& error)
{
    const QString sent = SetpointText(setpoint);
    // The source holds what was sent (two decimals), so that is what its
    // read-back is compared with.
    const double expected = sent.toDouble();
    for (int attempt = 0; attempt < SetpointAttempts; ++attempt) {
        if (!WriteData(QStringLiteral("SOUR:SPO ") + sent + QStringLiteral("\r\n"))) {
            error = Field::tr("写数据失败！");
            return false;
        }
        QString reply;
        if (!query(QStringLiteral("SOUR:SPO?\r\n"), reply, error))
            return false;
        double readBack = 0;
        // A parse failure, a mismatch or a failed answersInStep() writes the set point again. A
        // write failure or a read timeout returns at once.
        if (!ReplyNumber::parse(reply, readBack) || readBack != expected || !answersInStep())
            continue;
        if (!WriteData(QStringLiteral("OUTP:STAT 1\r\n"))) {
            error = Field::tr("写数据失败！");
            return false;
        }
        return true;
    }
    error = Field::tr("设定温度未被确认！");
    return false;
}

bool FieldFluke91XX::ReadTemperature(double& value, QString& error)
{
    QString reply;
    if (!query(m_readQuery, reply, error))
        return false;
    if (!ReplyNumber::parse(reply, value)) {
        error = Field::tr("返回值错误！");
        return false;
    }
    holdReading();
    return true;
}

QString FieldFluke91XX::ConfirmQuestion() const
{
    return QStringLiteral("*IDN?\r\n");
}

bool FieldFluke91XX::IsConfirmAnswer(const QString& line) const
{
    return ReplyNumber::isIdentity(line);
}

bool FieldFluke91XX::GetStability(bool& stable, double& value, int, double, QString& error)
{
    QString reply;
    if (!query(QStringLiteral("SOUR:STAB:TEST?\r\n"), reply, error))
        return false;
    // Only the exact reply "1" counts as stable; window and threshold are ignored.
    stable = reply.trimmed() == QLatin1String("1");
    // stable is already set even if this temperature read then fails.
    return ReadTemperature(value, error);
}

bool FieldFluke91XX::StopControl(QString& error)
{
    if (!WriteData(QStringLiteral("OUTP:STAT 0\r\n"))) {
        error = Field::tr("写数据失败！");
        return false;
    }
    return true;
}
