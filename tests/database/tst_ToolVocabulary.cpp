/*
 * Tests the vocabulary and formatting helpers of Tool. TranslateText and UntranslateText map
 * stored Chinese words to their shown form, and back, through whatever QTranslator the application
 * has installed, looked up in the "QObject" context. Tests that need a translation call install(),
 * which puts a TestTranslator built from a word table into QCoreApplication. cleanup() deletes it
 * after each test function, and deleting a QTranslator also takes it out of the application. Other
 * tests cover the mapping from unit to quantity, the choice of chart axes, number lists in both
 * directions, the fixed model lists and the order of serial port names.
 */
#include "Tool.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QtTest>

namespace {

// Stands in for a loaded translation file: only the context the stored
// words are looked up in is answered.
class TestTranslator : public QTranslator
{
public:
    // Takes the word table by value and moves it in, so each installed translator owns its own
    // copy.
    explicit TestTranslator(QHash<QString, QString> texts) : m_texts(std::move(texts)) {}

    // Any context but "QObject" gets a null string, and so does a source missing from the table,
    // so the application falls back to the untranslated text.
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        if (qstrcmp(context, "QObject") != 0)
            return QString();
        return m_texts.value(QString::fromUtf8(source));
    }

    // Reports that it has content, because the base class judges emptiness by a loaded translation
    // file, which this translator never has.
    bool isEmpty() const override { return false; }

private:
    QHash<QString, QString> m_texts;
};

// Two stored words share the shown form "Same", so the way back has to pick between them; the last
// two entries are the words UnitQuantity returns.
const QHash<QString, QString> English = {
    {"合格", "Pass"}, {"热电偶", "Thermocouple"}, {"锁定", "Same"}, {"稳定", "Same"}, {"温度", "Temperature"},
    {"其他", "Other"},
};

} // namespace

class tst_ToolVocabulary : public QObject
{
    Q_OBJECT

private slots:
    // Also called inside everyStoredWordInOrder to swap word tables in the middle of a test;
    // resetting the pointer keeps the later cleanup from deleting the translator a second time.
    void cleanup()
    {
        delete m_translator;
        m_translator = nullptr;
    }

    void words_data()
    {
        QTest::addColumn<bool>("translated");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no translation") << false << "合格" << "合格";
        QTest::newRow("translated") << true << "合格" << "Pass";
        // A word the translator does not know is shown as stored and comes back unchanged.
        QTest::newRow("word the file lacks") << true << "四线制" << "四线制";
        // Text that is not a vocabulary word passes both ways unchanged even with a translation
        // loaded; the leading blank shows that matching is on the whole string, with no trimming.
        QTest::newRow("not a word: curve") << true << "PT385" << "PT385";
        QTest::newRow("not a word: blank before") << true << " 合格" << " 合格";
        QTest::newRow("not a word: empty") << true << "" << "";
    }

    void words()
    {
        QFETCH(bool, translated);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        if (translated)
            install();
        // Each row is checked both ways, so shown text must also map back to the exact stored
        // text.
        QCOMPARE(Tool::TranslateText(stored), shown);
        QCOMPARE(Tool::UntranslateText(shown), stored);
    }

    void wayBack_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::newRow("translated word") << "Thermocouple" << "热电偶";
        // Both words show as "Same"; 锁定 comes before 稳定 in the vocabulary (index 8 against 12 in
        // everyStoredWordInOrder), so it wins.
        QTest::newRow("shared form: earlier word wins") << "Same" << "锁定";
        QTest::newRow("no word's form") << "Other text" << "Other text";
        // A stored word given as shown text while English is loaded is returned unchanged rather
        // than rejected.
        QTest::newRow("Chinese word while English is loaded") << "合格" << "合格";
    }

    void wayBack()
    {
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        install();
        QCOMPARE(Tool::UntranslateText(shown), stored);
    }

    // The first call has no translator and returns the list as stored; the same call after
    // install() translates, so no earlier result is reused.
    void translationLoadedLaterCountsAtOnce()
    {
        const QStringList stored{"合格", "热电偶", "PT385"};
        QCOMPARE(Tool::TranslateList(stored), stored);
        install();
        QCOMPARE(Tool::TranslateList(stored), (QStringList{"Pass", "Thermocouple", "PT385"}));
        QCOMPARE(Tool::TranslateList({}), QStringList());
    }

    void modelLists()
    {
        // The order is compared exactly, as well as the contents.
        QCOMPARE(Tool::CollectionModels(), (QStringList{"7731B-VS", "7731B-TC", "7732B", "7731B-HT"}));
        QCOMPARE(Tool::CriteriaModels(), (QStringList{"OV 582C", "FLUKE 1551", "FLUKE 1552", "FLUKE 1523",
                                                      "FLUKE 1524-1", "FLUKE 1524-2", "ORVEL 3950B", "手动"}));
        QCOMPARE(Tool::FieldModels(),
                 (QStringList{"RMHB-11", "RMHB-12", "RMHB-13", "RMHB-14", "RMHB-15", "RMHB-11-R", "RMHB-12-R",
                              "RMHB-13-R", "RMHB-14-R", "RMHB-15-R", "RMQW-21", "RMQW-22", "RMQW-23", "RMQW-21-R",
                              "RMQW-22-R", "RMQW-23-R", "FLUKE 914X", "FLUKE 914X-P", "手动"}));
    }

    // A word missing from the vocabulary or misspelt there would be stored
    // or shown untranslated without anyone noticing; its position decides
    // which word wins when two share a displayed form.
    void everyStoredWordInOrder()
    {
        const QStringList words{
            "空", "自动", "标准", "其他", "全部手签", "首尾手签", "电子签名", "正常", "锁定", "管理员", "主管",
            "操作员", "稳定", "前偏差", "后偏差", "手动", "无效", "合格", "不合格", "未校准", "干热灭菌FH",
            "湿热灭菌F0", "巴氏灭菌A0", "冻干验证", "整个验证周期", "最高温度>xx", "最低温度>xx", "平均温度>xx",
            "串口", "网络", "蓝牙", "快速", "中速", "慢速", "默认", "铂电阻", "热电偶", "热敏电阻", "直流电压",
            "交流电压", "直流电流", "交流电流", "电阻", "频率", "湿度", "压力", "内部补偿", "外部补偿", "固定冷端",
            "二线制", "三线制", "四线制"};
        // The count guards the list itself: 52 words give the shown forms "W0" to "W51", for
        // example 自动 at index 1 is shown as "W1".
        QCOMPARE(words.size(), 52);
        QHash<QString, QString> numbered;
        for (int i = 0; i < words.size(); ++i)
            numbered.insert(words.at(i), QStringLiteral("W%1").arg(i));
        // Not stored words, although a translation file may carry them.
        numbered.insert("温度", "Temperature");
        numbered.insert("校准前指标", "Before");
        install(numbered);
        for (int i = 0; i < words.size(); ++i) {
            // Each word has its own shown form, so a word that is missing or misspelt in the
            // vocabulary fails here by name.
            QCOMPARE(Tool::TranslateText(words.at(i)), QStringLiteral("W%1").arg(i));
            QCOMPARE(Tool::UntranslateText(QStringLiteral("W%1").arg(i)), words.at(i));
        }
        // These entries are in the translator but not in the vocabulary, so TranslateText leaves
        // them untranslated and UntranslateText does not map "Before" back.
        QCOMPARE(Tool::TranslateText("温度"), QStringLiteral("温度"));
        QCOMPARE(Tool::TranslateText("校准前指标"), QStringLiteral("校准前指标"));
        QCOMPARE(Tool::UntranslateText("Before"), QStringLiteral("Before"));

        cleanup();
        QHash<QString, QString> same;
        for (const QString& word : words)
            same.insert(word, "Same");
        install(same);
        // Every word now shares one shown form; the way back gives the first word of the
        // vocabulary, the one at index 0.
        QCOMPARE(Tool::UntranslateText("Same"), QStringLiteral("空"));
    }

    // Matching is exact: "KPa" is a pressure but "kPa" falls to 其他, only the Greek mu makes
    // microampere a current, and an empty unit is 其他 too.
    void unitQuantity_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("quantity");
        QTest::newRow("celsius") << "℃" << "温度";
        QTest::newRow("fahrenheit") << "℉" << "温度";
        QTest::newRow("humidity") << "%RH" << "湿度";
        QTest::newRow("KPa") << "KPa" << "压力";
        QTest::newRow("kPa, small k") << "kPa" << "其他";
        QTest::newRow("psi") << "psi" << "压力";
        QTest::newRow("V") << "V" << "电压";
        QTest::newRow("kilo-ohm") << "kΩ" << "电阻";
        QTest::newRow("microampere, Greek mu") << QString::fromUtf8("\xce\xbc" "A") << "电流";
        QTest::newRow("microampere, micro sign") << QString::fromUtf8("\xc2\xb5" "A") << "其他";
        QTest::newRow("empty") << "" << "其他";
    }

    void unitQuantity()
    {
        QFETCH(QString, unit);
        QFETCH(QString, quantity);
        QCOMPARE(Tool::UnitQuantity(unit), quantity);
    }

    // The quantity word goes through the translation: ℃ gives 温度, shown as "Temperature"; an
    // unknown unit gives 其他, shown as "Other".
    void unitQuantityIsShownTranslated()
    {
        install();
        QCOMPARE(Tool::UnitQuantity("℃"), QStringLiteral("Temperature"));
        QCOMPARE(Tool::UnitQuantity("furlong"), QStringLiteral("Other"));
    }

    // Repeats collapse and the result has at least two entries, padded with empty strings; with
    // two units a temperature (℃ or ℉) goes first, e.g. {"%RH","℃","%RH"} gives {"℃","%RH"}, while
    // three units keep their order.
    void chartUnits_data()
    {
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QStringList>("axes");
        QTest::newRow("none") << QStringList{} << QStringList{"", ""};
        QTest::newRow("one, repeated") << QStringList{"℃", "℃", "℃"} << QStringList{"℃", ""};
        QTest::newRow("temperature second") << QStringList{"%RH", "℃", "%RH"} << QStringList{"℃", "%RH"};
        QTest::newRow("temperature first") << QStringList{"℃", "%RH"} << QStringList{"℃", "%RH"};
        QTest::newRow("fahrenheit second") << QStringList{"kPa", "℉"} << QStringList{"℉", "kPa"};
        QTest::newRow("neither") << QStringList{"V", "mA"} << QStringList{"V", "mA"};
        QTest::newRow("three") << QStringList{"V", "mA", "℃"} << QStringList{"V", "mA", "℃"};
    }

    void chartUnits()
    {
        QFETCH(QStringList, units);
        QFETCH(QStringList, axes);
        QCOMPARE(Tool::ChartUnits(units), axes);
    }

    void numberLists_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QStringList>("texts");
        // 121.125 is rounded to "121.13" at two decimals, and 1234567 at zero decimals has no
        // group separators.
        QTest::newRow("two decimals") << 2 << QList<double>{3, -0.5, 121.125} << QStringList{"3.00", "-0.50", "121.13"};
        QTest::newRow("none") << 0 << QList<double>{12, 1234567} << QStringList{"12", "1234567"};
        QTest::newRow("empty") << 4 << QList<double>{} << QStringList{};
    }

    void numberLists()
    {
        QFETCH(int, decimals);
        QFETCH(QList<double>, values);
        QFETCH(QStringList, texts);
        QCOMPARE(Tool::DoubleListToText(decimals, values), texts);
    }

    void textToNumbers()
    {
        // Unparsable entries become 0 rather than being dropped, so positions line up; "1,5" gives
        // 0 because only a dot is taken as the decimal point, while "-2e3" gives -2000.
        QCOMPARE(Tool::TextListToDouble({"1.5", "abc", "", "-2e3", "1,5"}), (QList<double>{1.5, 0, 0, -2000, 0}));
    }

    void serialPortsAreSortedByCharacterCode()
    {
        const QStringList names = Tool::SerialPortNames();
        QStringList sorted = names;
        // std::sort on QString compares UTF-16 code units, the character-code order the test
        // expects.
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
    }

private:
    // Each call allocates a new translator and installs it; cleanup() deletes the one last stored
    // in m_translator.
    void install(const QHash<QString, QString>& texts = English)
    {
        m_translator = new TestTranslator(texts);
        QCoreApplication::installTranslator(m_translator);
    }

    TestTranslator* m_translator = nullptr;
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, which installTranslator and translation lookups
// need.
QTEST_GUILESS_MAIN(tst_ToolVocabulary)
#include "tst_ToolVocabulary.moc"
