/*
 * Holds the fixed choices offered for the instrument's settings and checks a channel list against
 * them: scan rates, transports, compensations, units and measurement types, then wiring and ranges
 * per type and coefficient flags per range. A channel number is its module times 100 plus the
 * channel's place, and the modules come from a comma list of flags. checkChannels first matches
 * every channel's type, range and wiring against these lists, then checks shared sense lines and
 * the units. It stops at the first fault and returns a translated message.
 */
#include "fluke1586a/Fluke1586ACapabilities.h"

#include <QCoreApplication>
#include <QSet>

namespace {
// Looks texts up under the context "Fluke1586ACapabilities", so their translations must be filed
// under that name.
QString tr(const char* text)
{
    return QCoreApplication::translate("Fluke1586ACapabilities", text);
}

const QStringList kTwoWire{QStringLiteral("二线制")};
const QStringList kTwoFourWire{QStringLiteral("二线制"), QStringLiteral("四线制")};
const QStringList kAnyWire{QStringLiteral("二线制"), QStringLiteral("三线制"), QStringLiteral("四线制")};

// Module numbers from the module flags; an empty text stands for modules 1 and 2.
QList<int> modulesOf(const QString& flags)
{
    if (flags.isEmpty())
        return {1, 2};
    QList<int> modules;
    const QStringList parts = flags.split(QLatin1Char(','));
    for (int i = 0; i < parts.size(); ++i) {
        // The flag at place i marks module i + 1, and only an exact "1" counts: "1,0,1" gives
        // modules 1 and 3, and "0,0" gives none.
        if (parts.at(i) == QLatin1String("1"))
            modules << i + 1;
    }
    return modules;
}
} // namespace

QStringList Fluke1586ACapabilities::scanRates()
{
    return {QStringLiteral("快速"), QStringLiteral("中速"), QStringLiteral("慢速")};
}

QStringList Fluke1586ACapabilities::transports()
{
    return {QStringLiteral("串口"), QStringLiteral("网络")};
}

QStringList Fluke1586ACapabilities::compensations()
{
    return {QStringLiteral("内部补偿"), QStringLiteral("外部补偿"), QStringLiteral("固定冷端")};
}

QStringList Fluke1586ACapabilities::units()
{
    return {QStringLiteral("℃"),   QStringLiteral("℉"),   QStringLiteral("%RH"), QStringLiteral("psi"),
            QStringLiteral("mbar"), QStringLiteral("bar"), QStringLiteral("Pa"),  QStringLiteral("KPa"),
            QStringLiteral("MPa"),  QStringLiteral("mV"),  QStringLiteral("V"),   QStringLiteral("Ω"),
            QStringLiteral("kΩ"),   QStringLiteral("MΩ")};
}

QStringList Fluke1586ACapabilities::types()
{
    return {QStringLiteral("热电偶"),   QStringLiteral("热敏电阻"), QStringLiteral("铂电阻"),
            QStringLiteral("直流电压"), QStringLiteral("交流电压"), QStringLiteral("电阻"),
            QStringLiteral("频率"),     QStringLiteral("直流电流"), QStringLiteral("交流电流")};
}

QList<bool> Fluke1586ACapabilities::coefficientFlags(const QString& range)
{
    // Seven flags, one per coefficient place; any range not named here, an empty text included,
    // enables none of them.
    if (range == QLatin1String("S") || range == QLatin1String("R") || range == QLatin1String("R(T)"))
        return {true, true, true, true, false, false, false};
    if (range == QLatin1String("POLY") || range == QLatin1String("ITS90"))
        return {true, true, true, true, true, true, true};
    if (range == QLatin1String("CVD"))
        return {true, true, true, false, true, false, false};
    if (range == QLatin1String("PT385") || range == QLatin1String("PT392"))
        return {false, false, false, false, true, false, false};
    return {false, false, false, false, false, false, false};
}

QStringList Fluke1586ACapabilities::wires(const QString& type)
{
    if (type == QStringLiteral("热电偶") || type == QStringLiteral("直流电压") || type == QStringLiteral("交流电压"))
        return kTwoWire;
    if (type == QStringLiteral("热敏电阻") || type == QStringLiteral("电阻"))
        return kTwoFourWire;
    if (type == QStringLiteral("铂电阻"))
        return kAnyWire;
    return {};
}

QStringList Fluke1586ACapabilities::typesOnChannel(int channel)
{
    // Channels 21 and 22 of modules 1 to 3 take voltage only; every other number, including 0 from
    // a text that is no number, gets all types.
    static const QSet<int> voltageOnly{121, 122, 221, 222, 321, 322};
    if (voltageOnly.contains(channel))
        return {QStringLiteral("直流电压"), QStringLiteral("交流电压")};
    return types();
}

QStringList Fluke1586ACapabilities::ranges(const QString& type)
{
    if (type == QStringLiteral("热电偶"))
        return {QStringLiteral("K"), QStringLiteral("T"), QStringLiteral("R"), QStringLiteral("S"),
                QStringLiteral("J"), QStringLiteral("N"), QStringLiteral("E"), QStringLiteral("B"),
                QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("G"), QStringLiteral("L"),
                QStringLiteral("M"), QStringLiteral("U"), QStringLiteral("W"), QStringLiteral("POLY")};
    if (type == QStringLiteral("热敏电阻"))
        return {QStringLiteral("R(T)"), QStringLiteral("2.252kΩ"), QStringLiteral("5kΩ"), QStringLiteral("10kΩ")};
    if (type == QStringLiteral("铂电阻"))
        return {QStringLiteral("ITS90"), QStringLiteral("PT385"), QStringLiteral("PT392"), QStringLiteral("CVD")};
    if (type == QStringLiteral("直流电压"))
        return {QStringLiteral("Auto"), QStringLiteral("100mV"), QStringLiteral("1V"), QStringLiteral("10V"),
                QStringLiteral("50V")};
    if (type == QStringLiteral("电阻"))
        return {QStringLiteral("Auto"),  QStringLiteral("100Ω"), QStringLiteral("1kΩ"),  QStringLiteral("10kΩ"),
                QStringLiteral("100kΩ"), QStringLiteral("1MΩ"),  QStringLiteral("10MΩ")};
    if (type == QStringLiteral("直流电流") || type == QStringLiteral("交流电流"))
        return {QStringLiteral("Auto"), QStringLiteral("100μA"), QStringLiteral("1mA"), QStringLiteral("10mA"),
                QStringLiteral("100mA")};
    return {};
}

QStringList Fluke1586ACapabilities::channels(int count, const QString& modules)
{
    const QList<int> mods = modulesOf(modules);
    const int m = mods.size();
    // With two modules, a count of 15 lies within 10 × 2 and lists 101–110 and 201–210, while 30
    // lies within 20 × 2 and lists 20 per module. A count of 0, a negative count or one above 40
    // lists all 22. With no module flagged the list is empty whatever the count.
    int perModule = 22;
    if (count > 0 && count <= 10 * m)
        perModule = 10;
    else if (count > 10 * m && count <= 20 * m)
        perModule = 20;
    QStringList list;
    for (int module : mods) {
        for (int c = 1; c <= perModule; ++c)
            list << QString::number(module * 100 + c);
    }
    return list;
}

int Fluke1586ACapabilities::channelCount(const QString& modules)
{
    // Always 22 per module, whichever shorter list channels() chose for a given count.
    return 22 * modulesOf(modules).size();
}

bool Fluke1586ACapabilities::checkChannels(const QList<Collection::Channel>& channels, QString& error)
{
    if (channels.isEmpty()) {
        error = tr("通道未设置！");
        return false;
    }
    const QString prefix = tr("通道");
    for (const Collection::Channel& c : channels) {
        if (!typesOnChannel(c.Number.toInt()).contains(c.Type)) {
            error = prefix + c.Number + tr("类型错误！");
            return false;
        }
        if (!ranges(c.Type).contains(c.Range)) {
            error = prefix + c.Number + tr("量程错误！");
            return false;
        }
        if (!wires(c.Type).contains(c.Wire)) {
            error = prefix + c.Number + tr("接线线制错误！");
            return false;
        }
    }
    QSet<QString> numbers;
    for (const Collection::Channel& c : channels)
        numbers.insert(QString::number(c.Number.toInt()));
    for (const Collection::Channel& c : channels) {
        if (c.Wire == QStringLiteral("二线制"))
            continue;
        const int n = c.Number.toInt();
        const int k = n % 100;
        // A three- or four-wire channel 1 to 10 of a module takes the sense
        // lines of channel k + 10 of the same module.
        if (k <= 10 && numbers.contains(QString::number(n + 10))) {
            error = prefix + QString::number(n + 10) + tr("已被占用！");
            return false;
        }
        // Channels 21 and 22 fall outside both tests; the refusal names the wiring translated
        // under the "QObject" context.
        if (k >= 11 && k <= 20) {
            error = prefix + c.Number + tr("不能被设置为")
                + QCoreApplication::translate("QObject", c.Wire.toUtf8().constData()) + QLatin1Char('!');
            return false;
        }
    }
    // Units are counted as distinct texts: at most two may appear, and ℃ with ℉ is refused even
    // when they are the only two.
    QStringList distinct;
    for (const Collection::Channel& c : channels) {
        if (!distinct.contains(c.Unit))
            distinct << c.Unit;
    }
    if (distinct.size() > 2) {
        error = tr("单位不许超过2个！");
        return false;
    }
    if (distinct.contains(QStringLiteral("℃")) && distinct.contains(QStringLiteral("℉"))) {
        error = tr("不能同时设置两个温度单位！");
        return false;
    }
    return true;
}
