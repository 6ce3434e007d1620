/*
 * Reads the coefficient and Mx+B lists of a channel-configuration INI file and refuses the whole
 * file at the first bad entry. The raw file is checked first for readability, size and NUL bytes.
 * QSettings then reads the group, and an empty list under any of the first four keys falls back to
 * B0 to B3.
 */
#include "ChannelConfigIni.h"

#include "common/NumberText.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>

#include <cmath>
#include <limits>

namespace {

bool onlyEmpty(const QStringList& list)
{
    for (const QString& entry : list)
        if (!entry.isEmpty())
            return false;
    return true;
}

bool isNumberEntry(const QString& entry)
{
    static const QRegularExpression blank(QStringLiteral("\\s"));
    // An empty entry passes; any other text must pass isPlainNumber and hold no whitespace at all.
    return entry.isEmpty() || (NumberText::isPlainNumber(entry) && !entry.contains(blank));
}

} // namespace

const QList<ChannelConfigIni::Key>& ChannelConfigIni::keys()
{
    static const QList<Key> list = {
        {"A_C0", 10}, {"B_C1", 11}, {"C_C2", 12}, {"D_C3", 13}, {"R0_C4", 14},
        {"A4_C5", 15}, {"B4_C6", 16}, {"MX_B_M", 7}, {"MX_B_B", 8},
    };
    return list;
}

bool ChannelConfigIni::inRange(const QString& entry)
{
    if (entry.isEmpty())
        return true;
    bool ok = false;
    const double v = entry.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    const double magnitude = std::fabs(v);
    // Zero passes; any other value must lie between the float's smallest normal and largest finite
    // magnitudes. So "1e39" and "1e-40" are refused while "-2.5" passes.
    return magnitude == 0
           || (magnitude <= std::numeric_limits<float>::max() && magnitude >= std::numeric_limits<float>::min());
}

ChannelConfigIni::Result ChannelConfigIni::read(const QString& path, QList<QStringList>& lists, QString& badKey)
{
    // QSettings reads a missing or unreadable file as an empty one.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        return Result::Unreadable;
    if (probe.size() > MaxFileBytes)
        return Result::TooLarge;
    // A NUL byte never stands in a text file; QSettings would read such a
    // file as one without keys.
    if (probe.readAll().contains('\0'))
        return Result::NoConfiguration;
    probe.close();

    QSettings file(path, QSettings::IniFormat);
    file.setIniCodec("UTF-8");
    const char* const fallback[] = {"B0", "B1", "B2", "B3"};
    bool anyKey = false;
    // Any one of the nine keys or the four fallback names is enough for the file to count as a
    // configuration.
    for (const Key& k : keys())
        anyKey = anyKey || file.contains(QStringLiteral("Standardizer/") + QLatin1String(k.name));
    for (const char* k : fallback)
        anyKey = anyKey || file.contains(QStringLiteral("Standardizer/") + QLatin1String(k));
    if (!anyKey)
        return Result::NoConfiguration;
    QList<QStringList> read;
    for (int i = 0; i < keys().size(); ++i) {
        const QString key = QLatin1String(keys().at(i).name);
        QStringList list = file.value(QStringLiteral("/Standardizer/") + key).toStringList();
        QString source = key;
        // "A_C0=" reads as one empty entry; it stands for no list as well.
        if (i < 4 && onlyEmpty(list)) {
            const QStringList replacement =
                file.value(QStringLiteral("/Standardizer/") + QLatin1String(fallback[i])).toStringList();
            // An absent or empty fallback leaves the empty list in place, and badKey then names
            // the key itself.
            if (!replacement.isEmpty()) {
                list = replacement;
                source = QLatin1String(fallback[i]);
            }
        }
        for (const QString& entry : list) {
            if (!isNumberEntry(entry)) {
                badKey = source;
                return Result::NotNumber;
            }
            if (!inRange(entry)) {
                badKey = source;
                return Result::OutOfRange;
            }
        }
        read.append(list);
    }
    // lists is written only after every entry of every key has passed, so a refused file leaves
    // the caller's lists untouched.
    lists = read;
    return Result::Read;
}
