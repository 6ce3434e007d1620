/*
 * Drives the RMHB baths and dry blocks, whose replies start with a prefix such as "sn:", "set:" or
 * "st:". ask pairs one command with one prefixed reply and sorts the outcome into done, retry, or
 * a write failure that ends the operation at once. numberAfterColon then pulls out the value.
 * Commands are spaced by pauses, and the set point is read back until it matches the two-decimal
 * text sent and the link proves in step. "sn" is the confirm question for settling readings.
 */
#include "drywell/FieldRmhbTank.h"

#include "field/ReplyNumber.h"

namespace {
constexpr int Attempts = 3;
// The bath drops commands that follow each other closely.
constexpr int CommandPauseMs = 500;
// A new set point shows in the read-back only after a while.
constexpr int SetpointCheckMs = 1000;
} // namespace

FieldRmhbTank::FieldRmhbTank()
    : FieldRmhbTank(QStringLiteral("t\r\n"), QStringLiteral("t:"))
{
}

FieldRmhbTank::FieldRmhbTank(const QString& readQuery, const QString& readPrefix)
    : m_readQuery(readQuery), m_readPrefix(readPrefix)
{
}

FieldRmhbTank::Step FieldRmhbTank::ask(const QString& command, const QString& prefix, QString& reply)
{
    if (!WriteData(command))
        return Step::WriteFailed;
    if (!ReadData(reply))
        return Step::Retry;
    // The reply is trimmed before the prefix test, so surrounding blanks or line ends do not turn
    // a good answer into a retry.
    reply = reply.trimmed();
    return reply.startsWith(prefix) ? Step::Done : Step::Retry;
}

bool FieldRmhbTank::numberAfterColon(QString line, double& value)
{
    line.remove(QLatin1Char(' '));
    // Every "C" is removed wherever it stands: "t: 25.03 C" becomes "t:25.03", which yields 25.03.
    line.remove(QLatin1Char('C'));
    const int colon = line.indexOf(QLatin1Char(':'));
    return colon >= 0 && ReplyNumber::parse(line.mid(colon + 1), value);
}

bool FieldRmhbTank::GetIDN(QString& id, QString& error)
{
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        QString reply;
        switch (ask(QStringLiteral("sn\r\n"), QStringLiteral("sn:"), reply)) {
        case Step::WriteFailed:
            error = WriteFailedText;
            return false;
        case Step::Done:
            // The id is the text after the first colon of the "sn:" line.
            id = reply.mid(reply.indexOf(QLatin1Char(':')) + 1);
            return true;
        case Step::Retry:
            break;
        }
    }
    error = Field::tr("读设备标识超时！");
    return false;
}

bool FieldRmhbTank::SetUnit(QString unit, QString& error)
{
    // Nothing is read back here. Each of the two commands is written three times with a 500 ms
    // pause after each write, which makes six writes and 3 s in all. The unit goes out in lower
    // case, so "C" is sent as "u=c".
    const QStringList commands{QStringLiteral("lf=on\r\n"), QStringLiteral("u=") + unit.toLower() + QStringLiteral("\r\n")};
    for (const QString& command : commands) {
        for (int i = 0; i < Attempts; ++i) {
            if (!WriteData(command)) {
                error = WriteFailedText;
                return false;
            }
            Sleep(CommandPauseMs);
        }
    }
    return true;
}

bool FieldRmhbTank::SetTemperature(double setpoint, QString& error)
{
    const QString sent = SetpointText(setpoint);
    // Compared with what was sent: the bath holds the two-decimal value.
    const double expected = sent.toDouble();
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (!WriteData(QStringLiteral("s=") + sent + QStringLiteral("\r\n"))) {
            error = WriteFailedText;
            return false;
        }
        // Each send gets up to three read-backs 1 s apart, so a failing call makes at most nine
        // checks and waits about 9 s before the timeout error.
        for (int check = 0; check < Attempts; ++check) {
            Sleep(SetpointCheckMs);
            QString reply;
            const Step step = ask(QStringLiteral("s\r\n"), QStringLiteral("set:"), reply);
            if (step == Step::WriteFailed) {
                error = WriteFailedText;
                return false;
            }
            double readBack = 0;
            // A check passes only with the "set:" prefix, a value exactly equal to the sent text's
            // (60.004 is sent and expected as 60.00) and an in-step link.
            if (step == Step::Done && numberAfterColon(reply, readBack) && readBack == expected
                && answersInStep())
                return true;
        }
    }
    error = Field::tr("读恒温温度超时！");
    return false;
}

bool FieldRmhbTank::ReadTemperature(double& value, QString& error)
{
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        Sleep(CommandPauseMs);
        QString reply;
        const Step step = ask(m_readQuery, m_readPrefix, reply);
        if (step == Step::WriteFailed) {
            error = WriteFailedText;
            return false;
        }
        if (step == Step::Done && numberAfterColon(reply, value)) {
            holdReading();
            return true;
        }
    }
    error = Field::tr("读实时温度超时！");
    return false;
}

QString FieldRmhbTank::ConfirmQuestion() const
{
    // An "sn:" answer cannot pass for a "t:" or "r:" reading, so settling can tell the confirm
    // answer from a stray reading.
    return QStringLiteral("sn\r\n");
}

bool FieldRmhbTank::IsConfirmAnswer(const QString& line) const
{
    return line.trimmed().startsWith(QLatin1String("sn:"));
}

bool FieldRmhbTank::GetStability(bool& stable, double& value, int, double, QString& error)
{
    bool allStable = true;
    for (int poll = 0; poll < Attempts; ++poll) {
        bool answered = false;
        for (int attempt = 0; attempt < Attempts && !answered; ++attempt) {
            Sleep(CommandPauseMs);
            QString reply;
            const Step step = ask(QStringLiteral("st\r\n"), QStringLiteral("st:"), reply);
            if (step == Step::WriteFailed) {
                error = WriteFailedText;
                return false;
            }
            if (step == Step::Done) {
                answered = true;
                double flag = 0;
                // The source counts as stable only when all three "st:" answers read exactly 1.
                // Once one does not, later polls must still be answered but are no longer parsed.
                allStable = allStable && numberAfterColon(reply, flag) && flag == 1.0;
            }
        }
        // If any one poll goes unanswered after three attempts, the whole call fails.
        if (!answered) {
            error = Field::tr("读稳定状态数据超时！");
            return false;
        }
    }
    stable = allStable;
    return ReadTemperature(value, error);
}

bool FieldRmhbTank::StopControl(QString&)
{
    // Sends nothing and always succeeds.
    return true;
}
