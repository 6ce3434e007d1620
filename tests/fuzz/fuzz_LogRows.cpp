// Log rows and headers as the 7731B-VS/-HT readers take them: check digits,
// time stamps, header mapping and scan values, on any bytes.
#include "hm7731scpi/ScpiProtocol.h"
#include "logfile/LogLine.h"

#include <QStringList>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    LogLine::checkOk(bytes, LogLine::Case::Lower);
    LogLine::checkOk(bytes, LogLine::Case::Upper);
    const QString text = QString::fromUtf8(bytes);
    const QStringList fields = text.split(QLatin1Char(','));
    LogLine::stamp(fields.value(1), true);
    LogLine::stamp(fields.value(1), false);
    QList<bool> flags;
    ScpiProtocol::mapHeaderVs(fields, {QStringLiteral("1"), QStringLiteral("2")}, flags);
    ScpiProtocol::mapHeaderHt(fields, {QStringLiteral("1"), QStringLiteral("16")}, flags);
    QStringList values;
    QStringList units;
    for (int i = 0; i < fields.size(); ++i)
        units << (i % 2 ? QStringLiteral("V") : QStringLiteral("℃"));
    ScpiProtocol::scanValues(text, units, values);
    return 0;
}
