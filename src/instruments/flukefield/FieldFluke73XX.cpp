/*
 * Drives Fluke 73xx baths over a short text line protocol through Field's WriteData and ReadData.
 * Identification asks "sn" and, if the bath stays silent, falls back to the "*ver" line. Set-up
 * writes half duplex, line feed and the unit. A set point is written, read back and compared with
 * the text sent, over up to three tries. Stability is judged here: each GetStability reading
 * passes through JudgeStability into RecentReadings, which persists between calls and is cleared
 * whenever a full window proves stable.
 */
#include "flukefield/FieldFluke73XX.h"

#include "field/ReplyNumber.h"

#include <algorithm>

namespace {
// Tries per exchange for GetIDN and SetTemperature; a failed write ends either at once.
constexpr int Attempts = 3;
}

FieldFluke73XX::FieldFluke73XX() = default;

bool FieldFluke73XX::GetIDN(QString& id, QString& error)
{
    // A reply without the "sn:" prefix is asked again, but only silence switches to the version
    // line, so three wrong answers fail with no fallback.
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (!WriteData(QStringLiteral("sn\r\n"))) {
            error = Field::tr("写数据失败！");
            return false;
        }
        QString reply;
        if (!ReadData(reply))
            return identifyByVersion(id, error);
        const QString line = reply.trimmed();
        if (line.startsWith(QLatin1String("sn:"))) {
            // For example "sn: A1B2" gives the id "A1B2".
            id = line.mid(3).trimmed();
            return true;
        }
    }
    error = Field::tr("返回值错误！");
    return false;
}

bool FieldFluke73XX::identifyByVersion(QString& id, QString& error)
{
    // Some firmware does not know "sn" and stays silent; its version line
    // ("ver.7341,2.03") then names the bath.
    if (!WriteData(QStringLiteral("*ver\r\n"))) {
        error = Field::tr("写数据失败！");
        return false;
    }
    QString reply;
    if (!ReadData(reply)) {
        error = Field::tr("读数据超时！");
        return false;
    }
    const QString line = reply.trimmed();
    if (!line.startsWith(QLatin1String("ver."), Qt::CaseInsensitive)) {
        error = Field::tr("返回值错误！");
        return false;
    }
    // The whole trimmed line, such as "ver.7341,2.03", becomes the id.
    id = line;
    return true;
}

bool FieldFluke73XX::SetUnit(QString unit, QString& error)
{
    // Half duplex first: a bath in full duplex echoes every line it
    // receives. A bath that does not know "du" ignores it, and the line
    // reader skips echoes anyway.
    const QStringList commands{QStringLiteral("du=h\r\n"), QStringLiteral("lf=on\r\n"),
                               QStringLiteral("u=") + unit.toLower() + QStringLiteral("\r\n")};
    // No reply is read. The commands are only written, in order, and the first failed write stops
    // the rest.
    for (const QString& command : commands) {
        if (!WriteData(command)) {
            error = Field::tr("写数据失败！");
            return false;
        }
    }
    return true;
}

bool FieldFluke73XX::SetTemperature(double setpoint, QString& error)
{
    const QString sent = SetpointText(setpoint);
    // The read-back is compared with the sent text parsed back, not with setpoint, so rounding in
    // SetpointText cannot spoil an exact match.
    const double expected = sent.toDouble();
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        // Each try writes the set point and then asks for it with "s"; both writes must succeed.
        if (!WriteData(QStringLiteral("s=") + sent + QStringLiteral("\r\n")) || !WriteData(QStringLiteral("s\r\n"))) {
            error = Field::tr("写数据失败！");
            return false;
        }
        QString reply;
        if (!ReadData(reply)) {
            error = Field::tr("读数据超时！");
            return false;
        }
        // "set: 37.50 C" and "set:37.5" both confirm 37.50.
        double readBack = 0;
        // Needs an exact numeric match plus answersInStep(); otherwise the whole write and
        // read-back is repeated.
        if (ReplyNumber::parseAfter(reply, QStringLiteral("set:"), readBack) && readBack == expected
            && answersInStep())
            return true;
    }
    error = Field::tr("设定温度未被确认！");
    return false;
}

bool FieldFluke73XX::ReadTemperature(double& value, QString& error)
{
    if (!WriteData(QStringLiteral("t\r\n"))) {
        error = Field::tr("写数据失败！");
        return false;
    }
    QString reply;
    if (!ReadData(reply)) {
        error = Field::tr("读数据超时！");
        return false;
    }
    if (!ReplyNumber::parseAfter(reply, QStringLiteral("t:"), value)) {
        error = Field::tr("返回值错误！");
        return false;
    }
    // holdReading runs only after a reading has parsed.
    holdReading();
    return true;
}

QString FieldFluke73XX::ConfirmQuestion() const
{
    // Every firmware knows its version line; not all know "sn".
    return QStringLiteral("*ver\r\n");
}

// Compared after trimming and case-insensitively, so "VER.7341,2.03" also counts.
bool FieldFluke73XX::IsConfirmAnswer(const QString& line) const
{
    return line.trimmed().startsWith(QLatin1String("ver."), Qt::CaseInsensitive);
}

void FieldFluke73XX::JudgeStability(QList<double>& recent, double reading, int window, double threshold, bool& stable)
{
    recent.append(reading);
    // Until window+1 readings are held no judgement is made, and stable keeps its old value.
    if (recent.size() <= window)
        return;
    while (recent.size() > window)
        recent.removeFirst();
    // Reached only when window is zero or negative, which trims the list to nothing.
    if (recent.isEmpty())
        return;
    // With window 3 and threshold 0.02, the readings 25.00, 25.01, 25.02, 25.01 keep {25.01,
    // 25.02, 25.01}. The spread is 0.01, so the window is stable and the list is cleared.
    const auto range = std::minmax_element(recent.cbegin(), recent.cend());
    const double spread = *range.second - *range.first;
    // The test is strict: a spread equal to threshold is not stable.
    stable = threshold > spread;
    if (stable)
        recent.clear();
}

bool FieldFluke73XX::GetStability(bool& stable, double& value, int window, double threshold, QString& error)
{
    double reading = 0;
    if (!ReadTemperature(reading, error))
        return false;
    value = reading;
    JudgeStability(RecentReadings, reading, window, threshold, stable);
    return true;
}

bool FieldFluke73XX::StopControl(QString&)
{
    // Sends nothing and always reports success.
    return true;
}
