/*
 * Maps stored words, kept in Chinese, to their displayed form through QCoreApplication::translate
 * in the QObject context, and maps them back by scanning the same vocabulary. It also supplies
 * fixed model lists, the quantity each unit measures, and the units a chart's axes show. It lists
 * serial ports and converts lists of numbers to and from text. Nothing is cached: each call scans
 * or builds its result anew.
 */
#include "StoredWords.h"

#include <QCoreApplication>
#include <QSerialPortInfo>

#include <algorithm>
#include <utility>

namespace {

// Stored words in vocabulary order: when two share a displayed form, the
// earlier one wins the way back.
const char* const Vocabulary[] = {
    QT_TRANSLATE_NOOP("QObject", "空"),         QT_TRANSLATE_NOOP("QObject", "自动"),
    QT_TRANSLATE_NOOP("QObject", "标准"),       QT_TRANSLATE_NOOP("QObject", "其他"),
    QT_TRANSLATE_NOOP("QObject", "全部手签"),   QT_TRANSLATE_NOOP("QObject", "首尾手签"),
    QT_TRANSLATE_NOOP("QObject", "电子签名"),   QT_TRANSLATE_NOOP("QObject", "正常"),
    QT_TRANSLATE_NOOP("QObject", "锁定"),       QT_TRANSLATE_NOOP("QObject", "管理员"),
    QT_TRANSLATE_NOOP("QObject", "主管"),       QT_TRANSLATE_NOOP("QObject", "操作员"),
    QT_TRANSLATE_NOOP("QObject", "稳定"),       QT_TRANSLATE_NOOP("QObject", "前偏差"),
    QT_TRANSLATE_NOOP("QObject", "后偏差"),     QT_TRANSLATE_NOOP("QObject", "手动"),
    QT_TRANSLATE_NOOP("QObject", "无效"),       QT_TRANSLATE_NOOP("QObject", "合格"),
    QT_TRANSLATE_NOOP("QObject", "不合格"),     QT_TRANSLATE_NOOP("QObject", "未校准"),
    QT_TRANSLATE_NOOP("QObject", "干热灭菌FH"), QT_TRANSLATE_NOOP("QObject", "湿热灭菌F0"),
    QT_TRANSLATE_NOOP("QObject", "巴氏灭菌A0"), QT_TRANSLATE_NOOP("QObject", "冻干验证"),
    QT_TRANSLATE_NOOP("QObject", "整个验证周期"), QT_TRANSLATE_NOOP("QObject", "最高温度>xx"),
    QT_TRANSLATE_NOOP("QObject", "最低温度>xx"), QT_TRANSLATE_NOOP("QObject", "平均温度>xx"),
    QT_TRANSLATE_NOOP("QObject", "串口"),       QT_TRANSLATE_NOOP("QObject", "网络"),
    QT_TRANSLATE_NOOP("QObject", "蓝牙"),       QT_TRANSLATE_NOOP("QObject", "快速"),
    QT_TRANSLATE_NOOP("QObject", "中速"),       QT_TRANSLATE_NOOP("QObject", "慢速"),
    QT_TRANSLATE_NOOP("QObject", "默认"),       QT_TRANSLATE_NOOP("QObject", "铂电阻"),
    QT_TRANSLATE_NOOP("QObject", "热电偶"),     QT_TRANSLATE_NOOP("QObject", "热敏电阻"),
    QT_TRANSLATE_NOOP("QObject", "直流电压"),   QT_TRANSLATE_NOOP("QObject", "交流电压"),
    QT_TRANSLATE_NOOP("QObject", "直流电流"),   QT_TRANSLATE_NOOP("QObject", "交流电流"),
    QT_TRANSLATE_NOOP("QObject", "电阻"),       QT_TRANSLATE_NOOP("QObject", "频率"),
    QT_TRANSLATE_NOOP("QObject", "湿度"),       QT_TRANSLATE_NOOP("QObject", "压力"),
    QT_TRANSLATE_NOOP("QObject", "内部补偿"),   QT_TRANSLATE_NOOP("QObject", "外部补偿"),
    QT_TRANSLATE_NOOP("QObject", "固定冷端"),   QT_TRANSLATE_NOOP("QObject", "二线制"),
    QT_TRANSLATE_NOOP("QObject", "三线制"),     QT_TRANSLATE_NOOP("QObject", "四线制"),
};
// Adding or removing a word breaks the build until this count is changed to match.
static_assert(sizeof Vocabulary / sizeof Vocabulary[0] == 52, "52 stored words");

// When no translation is loaded, translate returns the word itself, so both directions become the
// identity.
QString displayed(const char* word)
{
    return QCoreApplication::translate("QObject", word);
}

bool isTemperatureUnit(const QString& unit)
{
    return unit == QStringLiteral("℃") || unit == QStringLiteral("℉");
}

} // namespace

QString StoredWords::TranslateText(const QString& word)
{
    // A linear scan comparing against the UTF-8 source text. A word that is not in the vocabulary
    // is returned unchanged.
    for (const char* stored : Vocabulary) {
        if (word == QString::fromUtf8(stored))
            return displayed(stored);
    }
    return word;
}

QString StoredWords::UntranslateText(const QString& text)
{
    // Compares against the current translation, so the result depends on the loaded language. The
    // first word in vocabulary order whose displayed form matches is returned.
    for (const char* stored : Vocabulary) {
        if (text == displayed(stored))
            return QString::fromUtf8(stored);
    }
    return text;
}

QStringList StoredWords::TranslateList(const QStringList& words)
{
    QStringList texts;
    texts.reserve(words.size());
    for (const QString& word : words)
        texts << TranslateText(word);
    return texts;
}

QStringList StoredWords::CollectionModels()
{
    // Fixed lists built on every call. In CriteriaModels and FieldModels the last entry is a
    // stored word from Vocabulary, so TranslateText gives its displayed form.
    return {QStringLiteral("7731B-VS"), QStringLiteral("7731B-TC"), QStringLiteral("7732B"), QStringLiteral("7731B-HT")};
}

QStringList StoredWords::CriteriaModels()
{
    return {QStringLiteral("OV 582C"),     QStringLiteral("FLUKE 1551"),   QStringLiteral("FLUKE 1552"),
            QStringLiteral("FLUKE 1523"),  QStringLiteral("FLUKE 1524-1"), QStringLiteral("FLUKE 1524-2"),
            QStringLiteral("ORVEL 3950B"), QStringLiteral("手动")};
}

QStringList StoredWords::FieldModels()
{
    return {QStringLiteral("RMHB-11"),    QStringLiteral("RMHB-12"),    QStringLiteral("RMHB-13"),
            QStringLiteral("RMHB-14"),    QStringLiteral("RMHB-15"),    QStringLiteral("RMHB-11-R"),
            QStringLiteral("RMHB-12-R"),  QStringLiteral("RMHB-13-R"),  QStringLiteral("RMHB-14-R"),
            QStringLiteral("RMHB-15-R"),  QStringLiteral("RMQW-21"),    QStringLiteral("RMQW-22"),
            QStringLiteral("RMQW-23"),    QStringLiteral("RMQW-21-R"),  QStringLiteral("RMQW-22-R"),
            QStringLiteral("RMQW-23-R"),  QStringLiteral("FLUKE 914X"), QStringLiteral("FLUKE 914X-P"),
            QStringLiteral("手动")};
}

QString StoredWords::UnitQuantity(const QString& unit)
{
    // Several units share one quantity. Matching is exact and case-sensitive, so kpa finds no
    // entry although KPa does.
    static const std::pair<const char*, const char*> Quantities[] = {
        {"℃", QT_TRANSLATE_NOOP("QObject", "温度")},   {"℉", QT_TRANSLATE_NOOP("QObject", "温度")},
        {"%RH", QT_TRANSLATE_NOOP("QObject", "湿度")}, {"psi", QT_TRANSLATE_NOOP("QObject", "压力")},
        {"mbar", QT_TRANSLATE_NOOP("QObject", "压力")}, {"bar", QT_TRANSLATE_NOOP("QObject", "压力")},
        {"Pa", QT_TRANSLATE_NOOP("QObject", "压力")},  {"KPa", QT_TRANSLATE_NOOP("QObject", "压力")},
        {"MPa", QT_TRANSLATE_NOOP("QObject", "压力")}, {"mV", QT_TRANSLATE_NOOP("QObject", "电压")},
        {"V", QT_TRANSLATE_NOOP("QObject", "电压")},   {"Ω", QT_TRANSLATE_NOOP("QObject", "电阻")},
        {"kΩ", QT_TRANSLATE_NOOP("QObject", "电阻")},  {"MΩ", QT_TRANSLATE_NOOP("QObject", "电阻")},
        {"μA", QT_TRANSLATE_NOOP("QObject", "电流")},  {"mA", QT_TRANSLATE_NOOP("QObject", "电流")},
        {"A", QT_TRANSLATE_NOOP("QObject", "电流")},
    };
    for (const auto& [known, quantity] : Quantities) {
        if (unit == QString::fromUtf8(known))
            return displayed(quantity);
    }
    // Any unit not in the table, the empty one included, gives the displayed form of the stored
    // word for other.
    return displayed(QT_TRANSLATE_NOOP("QObject", "其他"));
}

QStringList StoredWords::ChartUnits(const QStringList& units)
{
    // Keeps the first appearance of each unit, in order.
    QStringList distinct;
    for (const QString& unit : units) {
        if (!distinct.contains(unit))
            distinct << unit;
    }
    // Always at least two entries, so index 0 and index 1 can be read. For example {℃, ℃} gives
    // {℃, ""}.
    if (distinct.isEmpty())
        return {QString(), QString()};
    if (distinct.size() == 1)
        return {distinct.first(), QString()};
    // Only a pair with a non-temperature unit first is swapped: {%RH, ℃} becomes {℃, %RH}. The
    // pair {℃, ℉} and lists of three or more keep their order of first appearance.
    if (distinct.size() == 2 && !isTemperatureUnit(distinct.at(0)) && isTemperatureUnit(distinct.at(1)))
        distinct.swapItemsAt(0, 1);
    return distinct;
}

QStringList StoredWords::SerialPortNames()
{
    QStringList names;
    // On Linux a port is named by its device path, the form the transport
    // opens and the simulators print.
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        names << port.systemLocation();
    // By character code, so COM10 sorts before COM2.
    std::sort(names.begin(), names.end());
    return names;
}

QStringList StoredWords::DoubleListToText(int decimals, const QList<double>& values)
{
    QStringList texts;
    texts.reserve(values.size());
    for (double value : values)
        texts << QString::number(value, 'f', decimals);
    return texts;
}

QList<double> StoredWords::TextListToDouble(const QStringList& texts)
{
    QList<double> values;
    values.reserve(texts.size());
    for (const QString& text : texts)
        values << text.toDouble();
    return values;
}
