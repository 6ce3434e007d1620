/*
 * Implements the BLE rules. A characteristic's role comes from its exact property bits, and a UUID
 * is cut down to its short hex id. The two serial services are recognised by that id. Labels get
 * an id suffix, and labels are escaped into collision-free INI keys.
 */
#include "transport/ble/BleRules.h"

namespace BleRules {

Role roleOf(int properties)
{
    // Property bits are compared exactly, not as a mask, so 0x10 | 0x04 gives None.
    if (properties == Notify)
        return Role::Notify;
    if (properties == (Write | WriteNoResponse))
        return Role::Write;
    return Role::None;
}

QString shortId(const QUuid& uuid)
{
    return QString::number(uuid.data1, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

bool isSerialService(const QUuid& uuid)
{
    const QString id = shortId(uuid);
    return id == QLatin1String("FFE0") || id == QLatin1String("FFE5");
}

QString labelWithId(const QString& name, const QString& id)
{
    return name + QStringLiteral(" [") + id + QLatin1Char(']');
}

QString iniKey(const QString& label)
{
    QString key;
    key.reserve(label.size());
    for (QChar c : label) {
        // '%' is escaped as well so escaped and literal text never meet: "a/" becomes "a%2F" while
        // a name "a%2F" becomes "a%252F".
        if (c == QLatin1Char('%'))
            key += QLatin1String("%25");
        else if (c == QLatin1Char('/'))
            key += QLatin1String("%2F");
        else if (c == QLatin1Char('\\'))
            key += QLatin1String("%5C");
        else
            key += c;
    }
    return key;
}

} // namespace BleRules
