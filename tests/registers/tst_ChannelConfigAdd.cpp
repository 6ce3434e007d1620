/*
 * Tests the channel table editor against a real driver from CreateCollectionDevice for each model.
 * open() builds a header-only record and passes it with the driver to SetChannelConfig, which
 * fills the default rows. choose and typeInto act like a user by calling the cell slots directly:
 * a double click opens a widget in the cell, and a click on the index cell commits it and closes
 * it. Messages and file choices go through ScriptedPrompt, and saves are read back from
 * TestDatabase. The batch dialog is driven both through the editor and on its own.
 */
#include "ChannelConfigAdd.h"
#include "ChannelConfigBatch.h"
#include "DatabaseFile.h"
#include "ModalDriver.h"
#include "RegistersFixture.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "collection/CreateCollectionDevice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <memory>

// The channel table editor: default rows per model, cell editors fed by the
// driver, ticking and batch setting, INI import and the checks of a save.
class tst_ChannelConfigAdd : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void defaultRows_data();
    void defaultRows();
    void editorLists_data();
    void editorLists();
    void labelFollowsChannel();
    void typeChangeResetsRange();
    void saveOrder_data();
    void saveOrder();
    void saveChecks_data();
    void saveChecks();
    void saveStoresTheRows();
    void saveCommitsOpenEditor();
    void batch_data();
    void batch();
    void batchFlags_data();
    void batchFlags();
    void import_data();
    void import();

private:
    // Replaces any earlier dialog and driver. The dialog is dropped before the driver is replaced,
    // so it never outlives the pointer it was given. By default the record has internal
    // compensation and only module 1, and count becomes the row count.
    ChannelConfigAdd* open(const QString& model, int count, const QString& compensation = QStringLiteral("内部补偿"),
                           const QString& value = QString(), const QString& module = QStringLiteral("1,0,0,0,0,0"));
    QTableWidget* table() const
    {
        return m_dialog->findChild<QTableWidget*>(QStringLiteral("tableWidget_List"));
    }
    // The tick box sits inside a container widget in column 0, so it is found as a child of that
    // cell widget.
    QCheckBox* box(int row) const { return table()->cellWidget(row, 0)->findChild<QCheckBox*>(); }
    // Opens the cell's combo editor, chooses text and commits by clicking elsewhere.
    void choose(int row, int column, const QString& text);
    void typeInto(int row, int column, const QString& text);

    // Members are destroyed in reverse order of declaration, so m_dialog goes before m_device, the
    // driver it points to.
    ScriptedPrompt m_prompt;
    std::unique_ptr<Collection> m_device;
    std::unique_ptr<ChannelConfigAdd> m_dialog;
};

namespace {
using C = ChannelConfigAdd;
const QString kName = QStringLiteral("新配置");
} // namespace

void tst_ChannelConfigAdd::init()
{
    QVERIFY(TestDatabase::reset());
    m_prompt.clear();
    // The dialog is reset before the driver for the same reason as in open().
    m_dialog.reset();
    m_device.reset();
}

ChannelConfigAdd* tst_ChannelConfigAdd::open(const QString& model, int count, const QString& compensation,
                                             const QString& value, const QString& module)
{
    m_dialog.reset();
    m_device.reset(CreateCollectionDevice(model));
    Tool::Struct_ChannelConfig c;
    c.Name = kName;
    c.Mode = model;
    c.Module = module;
    c.Number = count;
    c.CompensationMode = compensation;
    c.CompensationValue = value;
    m_dialog.reset(new ChannelConfigAdd);
    m_dialog->SetChannelConfig(m_device.get(), c);
    return m_dialog.get();
}

void tst_ChannelConfigAdd::choose(int row, int column, const QString& text)
{
    // A failed QVERIFY inside this helper returns from the helper only. The test is still marked
    // failed, but the caller goes on running.
    m_dialog->tw_cellDoubleClicked(row, column);
    auto* combo = qobject_cast<QComboBox*>(table()->cellWidget(row, column));
    QVERIFY(combo);
    QVERIFY2(combo->findText(text) >= 0, qPrintable(text));
    combo->setCurrentText(text);
    // A click on the index cell of the same row commits the chosen text; the check after it
    // expects the combo to be removed from the cell.
    m_dialog->tw_cellClicked(row, C::ColIndex);
    QVERIFY(!table()->cellWidget(row, column));
}

void tst_ChannelConfigAdd::typeInto(int row, int column, const QString& text)
{
    m_dialog->tw_cellDoubleClicked(row, column);
    auto* edit = qobject_cast<QLineEdit*>(table()->cellWidget(row, column));
    QVERIFY(edit);
    typeText(edit, text);
    // Commits by clicking the index cell of another row, row 1 for row 0 and row 0 otherwise, so a
    // one-row table only works for rows other than 0. Unlike choose, it does not check that the
    // editor closed.
    m_dialog->tw_cellClicked(row == 0 ? 1 : 0, C::ColIndex);
}

// Each row0 holds columns 1 to 16: index, number, label, type, range, wire, M, B and unit, then
// seven zero coefficients. Numbers start at 1 on 7731B-VS and 7731B-HT and at 101 on 7731B-TC and
// 7732B. On the Fluke model with a reference sensor they start at 102. With a four-wire reference
// they also skip 111, so twelve channels run 102 to 110 and then 112 to 114.
void tst_ChannelConfigAdd::defaultRows_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("referenceWire");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("row0");  // columns 1 to 16
    QTest::addColumn<bool>("boxEnabled");
    const QStringList zeros{"0", "0", "0", "0", "0", "0", "0"};
    QTest::newRow("7731B-VS") << "7731B-VS" << 3 << "" << QStringList{"1", "2", "3"}
                              << QStringList{"1", "1", "CH1", "热电偶", "B", "二线制", "1", "0", "℃"} + zeros
                              << false;
    QTest::newRow("7731B-TC") << "7731B-TC" << 2 << "" << QStringList{"101", "102"}
                              << QStringList{"1", "101", "CH101", "热电偶", "A", "二线制", "1", "0", "℃"} + zeros
                              << false;
    QTest::newRow("7732B") << "7732B" << 2 << "" << QStringList{"101", "102"}
                           << QStringList{"1", "101", "CH101", "铂电阻", "ITS90", "二线制", "1", "0", "℃"} + zeros
                           << true;
    QTest::newRow("7731B-HT") << "7731B-HT" << 2 << "" << QStringList{"1", "2"}
                              << QStringList{"1", "1", "CH1", "铂电阻", "Auto", "四线制", "1", "0", "℃"} + zeros
                              << false;
    QTest::newRow("four-wire reference sensor")
        << "Fluke 1586A" << 12 << "四线制"
        << QStringList{"102", "103", "104", "105", "106", "107", "108", "109", "110", "112", "113", "114"}
        << QStringList{"1", "102", "CH102", "热电偶", "K", "二线制", "1", "0", "℃"} + zeros << true;
    QTest::newRow("two-wire reference sensor")
        << "Fluke 1586A" << 3 << "二线制" << QStringList{"102", "103", "104"}
        << QStringList{"1", "102", "CH102", "热电偶", "K", "二线制", "1", "0", "℃"} + zeros << true;
}

void tst_ChannelConfigAdd::defaultRows()
{
    QFETCH(QString, model);
    QFETCH(int, count);
    QFETCH(QString, referenceWire);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, row0);
    QFETCH(bool, boxEnabled);
    // The third of the ten fields is the reference wire; the other fields are kept fixed across
    // these rows.
    const QString value = QStringLiteral("铂电阻,PT385,%1,0,0,0,0,100,0,0").arg(referenceWire);
    open(model, count, referenceWire.isEmpty() ? QStringLiteral("内部补偿") : QStringLiteral("外部补偿"),
         referenceWire.isEmpty() ? QString() : value);
    QCOMPARE(table()->rowCount(), count);
    QCOMPARE(columnTexts(table(), C::ColNumber), numbers);
    QCOMPARE(rowTexts(table(), 0, 1), row0);
    QCOMPARE(box(0)->isEnabled(), boxEnabled);
    QVERIFY(!box(0)->isChecked());
    // The index item carries no flag but ItemIsEditable, so it is neither enabled nor selectable.
    QCOMPARE(table()->item(0, C::ColIndex)->flags(), Qt::ItemFlags(Qt::ItemIsEditable));
    // Labels are edited through a line edit placed in the cell, as typeInto does, and not through
    // the table's own editor.
    QVERIFY(!(table()->item(0, C::ColLabel)->flags() & Qt::ItemIsEditable));
    // With a reference sensor, the number combo leaves out 101 and leaves out 111 only for a
    // four-wire reference. It opens on the cell's current number.
    if (!referenceWire.isEmpty()) {
        m_dialog->tw_cellDoubleClicked(0, C::ColNumber);
        auto* combo = qobject_cast<QComboBox*>(table()->cellWidget(0, C::ColNumber));
        QVERIFY(combo);
        QVERIFY(combo->findText(QStringLiteral("101")) < 0);
        QCOMPARE(combo->findText(QStringLiteral("111")) < 0, referenceWire == QStringLiteral("四线制"));
        QCOMPARE(combo->currentText(), QStringLiteral("102"));
    }
}

void tst_ChannelConfigAdd::editorLists_data()
{
    QTest::addColumn<QString>("model");
    // The number column holds the count of entries in the number combo, then its first and last
    // entries.
    QTest::addColumn<QStringList>("numbers");  // count, first, last of the number combo
    QTest::addColumn<QStringList>("types");    // empty: no editor on the sensor columns
    QTest::newRow("7731B-VS") << "7731B-VS" << QStringList{"69", "1", "69"} << QStringList{"热电偶"};
    QTest::newRow("7731B-TC") << "7731B-TC" << QStringList{"16", "101", "116"} << QStringList();
    QTest::newRow("7732B") << "7732B" << QStringList{"26", "101", "126"}
                           << QStringList{"铂电阻", "热敏电阻", "热电偶", "直流电压", "电阻", "频率"};
    QTest::newRow("7731B-HT") << "7731B-HT" << QStringList{"19", "1", "19"} << QStringList{"铂电阻"};
}

void tst_ChannelConfigAdd::editorLists()
{
    QFETCH(QString, model);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, types);
    open(model, 2);
    // Row 0 is set to the first number. Row 1's combo still lists the model's full range, so
    // numbers used by other rows are still offered.
    choose(0, C::ColNumber, numbers.at(1));
    m_dialog->tw_cellDoubleClicked(1, C::ColNumber);
    auto* combo = qobject_cast<QComboBox*>(table()->cellWidget(1, C::ColNumber));
    QVERIFY(combo);
    QCOMPARE(QString::number(combo->count()), numbers.at(0));
    QCOMPARE(combo->itemText(combo->count() - 1), numbers.at(2));
    // A second double click while an editor is open opens nothing.
    m_dialog->tw_cellDoubleClicked(0, C::ColLabel);
    QVERIFY(!table()->cellWidget(0, C::ColLabel));
    m_dialog->tw_cellClicked(0, C::ColIndex);

    // An editor opens on the type, range, wire and unit columns only for models that have sensor
    // types. A click on row 1's index cell closes each editor before the next column.
    for (int column : {int(C::ColType), int(C::ColRange), int(C::ColWire), int(C::ColUnit)}) {
        m_dialog->tw_cellDoubleClicked(0, column);
        QWidget* editor = table()->cellWidget(0, column);
        QCOMPARE(editor != nullptr, !types.isEmpty());
        if (column == C::ColType && editor) {
            auto* typeCombo = qobject_cast<QComboBox*>(editor);
            QStringList items;
            for (int i = 0; i < typeCombo->count(); ++i)
                items << typeCombo->itemText(i);
            QCOMPARE(items, types);
        }
        m_dialog->tw_cellClicked(1, C::ColIndex);
    }
    // Columns 0 and 1 never open an editor.
    m_dialog->tw_cellDoubleClicked(0, C::ColIndex);
    QVERIFY(!table()->cellWidget(0, C::ColIndex));
}

void tst_ChannelConfigAdd::labelFollowsChannel()
{
    open(QStringLiteral("7732B"), 2);
    typeInto(0, C::ColLabel, QStringLiteral("炉膛中心"));
    QCOMPARE(cellText(table(), 0, C::ColLabel), QStringLiteral("炉膛中心"));
    // Choosing a number rewrites the label to "CH" plus that number and drops the label typed just
    // before.
    choose(0, C::ColNumber, QStringLiteral("105"));
    QCOMPARE(cellText(table(), 0, C::ColNumber), QStringLiteral("105"));
    QCOMPARE(cellText(table(), 0, C::ColLabel), QStringLiteral("CH105"));
}

void tst_ChannelConfigAdd::typeChangeResetsRange()
{
    open(QStringLiteral("7732B"), 2);
    choose(0, C::ColRange, QStringLiteral("PT100-385"));
    choose(0, C::ColWire, QStringLiteral("四线制"));
    typeInto(0, C::ColM, QStringLiteral("2"));
    // The type is re-chosen with the same text so that the next check can show the rest of the row
    // is left alone.
    choose(0, C::ColType, QStringLiteral("铂电阻"));  // the same type: nothing else changes
    QCOMPARE(rowTexts(table(), 0, C::ColType).mid(0, 4), (QStringList{"铂电阻", "PT100-385", "四线制", "2"}));
    choose(0, C::ColType, QStringLiteral("热电偶"));
    // A new type resets the range to the first range of that type, here "A". Wire and M keep their
    // edited values, and B and unit keep their defaults.
    QCOMPARE(rowTexts(table(), 0, C::ColType).mid(0, 6),
             (QStringList{"热电偶", "A", "四线制", "2", "0", "℃"}));
    // The range list now follows the new type.
    m_dialog->tw_cellDoubleClicked(0, C::ColRange);
    // The thermocouple range list on 7732B has 16 entries.
    QCOMPARE(qobject_cast<QComboBox*>(table()->cellWidget(0, C::ColRange))->count(), 16);
}

void tst_ChannelConfigAdd::saveOrder_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("message");
    // Numbers are compared as numbers: 9 then 10 is accepted, although as text "10" would sort
    // before "9".
    QTest::newRow("9 then 10") << QStringList{"9", "10"} << "添加成功！";
    QTest::newRow("2 after 10") << QStringList{"10", "2"} << "通道编号需要递增！";
    // The repeat check comes before the order check, so 10, 10, 2 reports the repeat and not the
    // order.
    QTest::newRow("repeat before order") << QStringList{"10", "10", "2"} << "通道编号不能重复！";
    QTest::newRow("one channel") << QStringList{"7"} << "添加成功！";
}

void tst_ChannelConfigAdd::saveOrder()
{
    QFETCH(QStringList, numbers);
    QFETCH(QString, message);
    // 7731B-VS is used because its number combo covers 1 to 69, so every number chosen here
    // exists.
    open(QStringLiteral("7731B-VS"), numbers.size());
    for (int row = 0; row < numbers.size(); ++row)
        choose(row, C::ColNumber, numbers.at(row));
    m_dialog->pt_Save_clicked();
    QCOMPARE(m_prompt.messages(), QStringList{message});
    QList<Tool::Struct_ChannelConfig> stored;
    QVERIFY(Tool::getChannelConfig(stored, kName));
    // Only a success stores the record and accepts the dialog; every rejection leaves nothing
    // stored and the dialog rejected.
    QCOMPARE(stored.size(), message == QStringLiteral("添加成功！") ? 1 : 0);
    QCOMPARE(m_dialog->result(), stored.isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted));
}

void tst_ChannelConfigAdd::saveChecks_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("message");
    // A lone minus or point is not a valid number. A coefficient the row's range uses may not be
    // empty, while an unused one such as D_C3 under the default range may. Exponent form is
    // accepted, and messages name the channel by its number.
    QTest::newRow("M of a lone minus") << "7732B" << 1 << int(C::ColM) << "-" << false << "通道102参数不是有效数字！";
    QTest::newRow("B of a lone point") << "7732B" << 0 << int(C::ColB) << "." << false << "通道101参数不是有效数字！";
    QTest::newRow("used coefficient empty") << "7732B" << 0 << int(C::ColA_C0) << "" << false
                                            << "通道101参数不是有效数字！";
    QTest::newRow("used coefficient minus") << "7732B" << 0 << int(C::ColR0_C4) << "-" << false
                                            << "通道101参数不是有效数字！";
    QTest::newRow("unused coefficient empty") << "7732B" << 0 << int(C::ColD_C3) << "" << false << "添加成功！";
    QTest::newRow("exponent") << "7732B" << 0 << int(C::ColA_C0) << "3.9083e-3" << false << "添加成功！";
    QTest::newRow("comma in label") << "7732B" << 1 << int(C::ColLabel) << "左,右" << false
                                    << "通道102标签不能含有逗号！";
    QTest::newRow("insert fails") << "7732B" << -1 << 0 << "" << false << "添加数据失败！";
    // The driver itself rejects channel 113 with a four-wire wire, and its message follows the
    // language in use.
    QTest::newRow("driver check") << "7732B" << 2 << int(C::ColNumber) << "113" << false << "113不能被设置为:四线制";
    QTest::newRow("driver check in English") << "7732B" << 2 << int(C::ColNumber) << "113" << true
                                             << "113 cannot be set to: 4-wire";
    // On 7731B-VS three different units over three rows exceed the limit of two.
    QTest::newRow("7731B-VS units") << "7731B-VS" << -2 << 0 << "" << false << "单位不许超过2个！";
}

void tst_ChannelConfigAdd::saveChecks()
{
    QFETCH(QString, model);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, english);
    QFETCH(QString, message);
    std::unique_ptr<EnglishTexts> texts(english ? new EnglishTexts : nullptr);
    open(model, 3);
    // Row 2 is set to four-wire on each 7732B row so the driver rows can move it to 113; every
    // other 7732B row must still pass the driver with that wire.
    if (model == QStringLiteral("7732B"))
        choose(2, C::ColWire, english ? QStringLiteral("4-wire") : QStringLiteral("四线制"));
    // Row -1: the save meets a closed database; row -2: one unit too many.
    if (row == -2) {
        for (int r = 0; r < 3; ++r)
            choose(r, C::ColUnit, QStringList{"℃", "mV", "V"}.at(r));
    } else if (row >= 0 && column == C::ColNumber) {
        choose(row, column, text);
    } else if (row >= 0) {
        // Text is written straight into the item, bypassing the cell editors, so only the save's
        // own checks judge it.
        table()->item(row, column)->setText(text);
    }
    withDatabaseClosed(row == -1, [&] { m_dialog->pt_Save_clicked(); });
    QCOMPARE(m_prompt.messages(), QStringList{message});
}

// With English texts, the type is chosen by its English name, but the record stores the Chinese
// word. Cells left alone keep their defaults, the time stamp follows the stored format, and saving
// from the editor writes no audit line.
void tst_ChannelConfigAdd::saveStoresTheRows()
{
    EnglishTexts english;
    open(QStringLiteral("7732B"), 2, QStringLiteral("固定冷端"), QStringLiteral("23.5"));
    choose(1, C::ColType, QStringLiteral("Thermocouple"));
    choose(1, C::ColRange, QStringLiteral("K"));
    typeInto(1, C::ColLabel, QStringLiteral("出口"));
    typeInto(1, C::ColM, QStringLiteral("1.25"));
    typeInto(1, C::ColB, QStringLiteral("-0.5"));
    m_dialog->pt_Save_clicked();
    QCOMPARE(m_prompt.messages(), QStringList{"Added successfully!"});
    QList<Tool::Struct_ChannelConfig> stored;
    QVERIFY(Tool::getChannelConfig(stored, kName));
    QCOMPARE(stored.size(), 1);
    const Tool::Struct_ChannelConfig& c = stored.first();
    QCOMPARE(c.Mode, QStringLiteral("7732B"));
    QCOMPARE(c.Number, 2);
    QCOMPARE(c.ChannelNumber, (QStringList{"101", "102"}));
    QCOMPARE(c.ChannelLabel, (QStringList{"CH101", "出口"}));
    QCOMPARE(c.ChannelType, (QStringList{"铂电阻", "热电偶"}));
    QCOMPARE(c.ChannelRange, (QStringList{"ITS90", "K"}));
    QCOMPARE(c.ChannelWire, (QStringList{"二线制", "二线制"}));
    QCOMPARE(c.MX_B_M, (QStringList{"1", "1.25"}));
    QCOMPARE(c.MX_B_B, (QStringList{"0", "-0.5"}));
    QCOMPARE(c.ChannelUnit, (QStringList{"℃", "℃"}));
    QCOMPARE(c.B4_C6, (QStringList{"0", "0"}));
    QCOMPARE(c.CompensationMode, QStringLiteral("固定冷端"));
    QCOMPARE(c.CompensationValue, QStringLiteral("23.5"));
    QVERIFY(QDateTime::fromString(c.Time, QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid());
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QVERIFY(TestDatabase::audit().isEmpty());

    // BuildChannelList turns the stored strings into per-channel values: M and B become floats,
    // and each channel carries the record's compensation value.
    const QList<Collection::Channel> channels = ChannelConfigAdd::BuildChannelList(c);
    QCOMPARE(channels.size(), 2);
    QCOMPARE(channels.at(1).MX_B_M, 1.25f);
    QCOMPARE(channels.at(1).MX_B_B, -0.5f);
    QCOMPARE(channels.at(1).CompensationValue, QStringLiteral("23.5"));
}

// The user sees the editor's text when he saves; that text is stored.
void tst_ChannelConfigAdd::saveCommitsOpenEditor()
{
    // The label editor is still open when Save is pressed.
    open(QStringLiteral("7731B-HT"), 1);
    m_dialog->tw_cellDoubleClicked(0, C::ColLabel);
    typeText(qobject_cast<QLineEdit*>(table()->cellWidget(0, C::ColLabel)), QStringLiteral("冷点"));
    m_dialog->pt_Save_clicked();
    QCOMPARE(m_prompt.messages(), QStringList{"添加成功！"});
    QList<Tool::Struct_ChannelConfig> stored;
    QVERIFY(Tool::getChannelConfig(stored, kName));
    QCOMPARE(stored.value(0).ChannelLabel, QStringList{"冷点"});
}

void tst_ChannelConfigAdd::batch_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QList<int>>("ticks");  // -1: the "全选" button
    QTest::addColumn<QStringList>("edits");  // A_C0, B_C1, C_C2 of the batch dialog
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QStringList>("message");
    QTest::addColumn<QStringList>("row0");  // columns 4 .. 12 after the batch
    QTest::addColumn<QStringList>("row1");
    // Each expected row holds columns 4 to 12: type, range, wire, M, B, unit, A_C0, B_C1 and C_C2.
    // The batch callback sets M to 2, B to 0.5, and the unit to Ω where it is offered and ℃
    // otherwise.
    const QStringList untouched{"铂电阻", "ITS90", "二线制", "1", "0", "℃", "1.5", "2.5", "3.5"};
    QTest::newRow("nothing ticked") << "7732B" << QList<int>{} << QStringList{} << true
                                    << QStringList{"请先选择通道！"} << untouched << untouched;
    QTest::newRow("cancelled") << "7732B" << QList<int>{1} << QStringList{"9", "9", "9"} << false << QStringList{}
                               << untouched << untouched;
    // A "0" leaves A_C0 at its seeded 1.5. An empty entry clears B_C1, and -4.5 replaces C_C2. Row
    // 0 was not ticked, so it is untouched.
    QTest::newRow("zero keeps, empty empties")
        << "7732B" << QList<int>{1} << QStringList{"0", "", "-4.5"} << true << QStringList{} << untouched
        << QStringList{"铂电阻", "ITS90", "二线制", "2", "0.5", "Ω", "1.5", "", "-4.5"};
    // The 7731B-HT tick boxes are disabled, so the 全选 button ticks both rows. After the batch both
    // rows show 湿度, Auto and four-wire.
    QTest::newRow("all rows of a 7731B by the button")
        << "7731B-HT" << QList<int>{-1} << QStringList{"7", "0", "0"} << true << QStringList{}
        << QStringList{"湿度", "Auto", "四线制", "2", "0.5", "℃", "7", "2.5", "3.5"}
        << QStringList{"湿度", "Auto", "四线制", "2", "0.5", "℃", "7", "2.5", "3.5"};
}

void tst_ChannelConfigAdd::batch()
{
    QFETCH(QString, model);
    QFETCH(QList<int>, ticks);
    QFETCH(QStringList, edits);
    QFETCH(bool, confirm);
    QFETCH(QStringList, message);
    QFETCH(QStringList, row0);
    QFETCH(QStringList, row1);
    open(model, 2);
    // Seeds the three coefficient cells with 1.5, 2.5 and 3.5 so that the batch's effect on each
    // one can be seen.
    for (int row = 0; row < 2; ++row)
        for (int column = C::ColA_C0; column <= C::ColC_C2; ++column)
            table()->item(row, column)->setText(QString::number(column - C::ColA_C0 + 1.5));
    for (int tick : ticks) {
        if (tick < 0) {
            QVERIFY(!box(0)->isEnabled());
            m_dialog->findChild<QPushButton*>(QStringLiteral("pushButton_All"))->click();
        } else {
            box(tick)->setChecked(true);
        }
    }
    // The callback captures edits by reference and runs while pt_Batch_clicked holds the dialog
    // open. When nothing is ticked, a warning is shown in its place and the driver is never
    // called.
    ModalDriver<ChannelConfigBatch> batch([&](ChannelConfigBatch* dialog) {
        const char* names[] = {"lineEdit_A_C0", "lineEdit_B_C1", "lineEdit_C_C2"};
        for (int i = 0; i < edits.size(); ++i)
            dialog->findChild<QLineEdit*>(QLatin1String(names[i]))->setText(edits.at(i));
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_MX_B_M"))->setText(QStringLiteral("2"));
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_MX_B_B"))->setText(QStringLiteral("0.5"));
        auto* unit = dialog->findChild<QComboBox*>(QStringLiteral("comboBox_Unit"));
        unit->setCurrentText(unit->findText(QStringLiteral("Ω")) >= 0 ? QStringLiteral("Ω") : QStringLiteral("℃"));
        dialog->findChild<QPushButton*>(confirm ? QStringLiteral("pushButton_OK") : QStringLiteral("pushButton_Cancel"))
            ->click();
    });
    m_dialog->pt_Batch_clicked();
    QCOMPARE(m_prompt.messages(), message);
    QCOMPARE(batch.handled(), ticks.isEmpty() ? 0 : 1);
    QCOMPARE(rowTexts(table(), 0, C::ColType).mid(0, 9), row0);
    QCOMPARE(rowTexts(table(), 1, C::ColType).mid(0, 9), row1);
}

void tst_ChannelConfigAdd::batchFlags_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("range");
    // With the default 铂电阻 and ITS90 choice only D_C3 is disabled. The PT100-385 curve leaves only
    // R0_C4, R(T) enables A_C0 to D_C3, and K enables none.
    QTest::addColumn<QList<bool>>("enabled");  // A_C0 .. B4_C6
    QTest::newRow("first type, first range") << "" << "" << QList<bool>{true, true, true, false, true, true, true};
    QTest::newRow("RTD curve") << "铂电阻" << "PT100-385" << QList<bool>{false, false, false, false, true, false, false};
    QTest::newRow("thermistor R(T)") << "热敏电阻" << "R(T)" << QList<bool>{true, true, true, true, false, false, false};
    QTest::newRow("no coefficients") << "热电偶" << "K" << QList<bool>{false, false, false, false, false, false, false};
}

void tst_ChannelConfigAdd::batchFlags()
{
    QFETCH(QString, type);
    QFETCH(QString, range);
    QFETCH(QList<bool>, enabled);
    std::unique_ptr<Collection> device(CreateCollectionDevice(QStringLiteral("7732B")));
    ChannelConfigBatch dialog;
    dialog.SetDevice(device.get());
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("comboBox_Type"));
    auto* ranges = dialog.findChild<QComboBox*>(QStringLiteral("comboBox_Range"));
    QCOMPARE(types->currentText(), QStringLiteral("铂电阻"));
    // The 7732B batch dialog offers 14 units.
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("comboBox_Unit"))->count(), 14);
    if (!type.isEmpty()) {
        types->setCurrentText(type);
        ranges->setCurrentText(range);
    }
    QCOMPARE(ranges->currentText(), range.isEmpty() ? QStringLiteral("ITS90") : range);
    const char* names[] = {"lineEdit_A_C0", "lineEdit_B_C1", "lineEdit_C_C2", "lineEdit_D_C3",
                           "lineEdit_R0_C4", "lineEdit_A4_C5", "lineEdit_B4_C6"};
    QList<bool> states;
    for (const char* name : names)
        states << dialog.findChild<QLineEdit*>(QLatin1String(name))->isEnabled();
    QCOMPARE(states, enabled);
    // Disabled fields are returned as they stand.
    dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_D_C3"))->setText(QStringLiteral("8"));
    // BatchValues has 13 entries. Indexes 3 to 5 hold M, B and unit with their defaults, and 6 to
    // 12 hold the seven coefficients in field order. So index 9 is D_C3, kept at 8 although
    // disabled, and index 6 is A_C0, which starts empty.
    dialog.pt_OK_clicked();
    QCOMPARE(dialog.BatchValues.size(), 13);
    QCOMPARE(dialog.BatchValues.mid(3, 3), (QStringList{"1", "0", "℃"}));
    QCOMPARE(dialog.BatchValues.at(9), QStringLiteral("8"));
    QCOMPARE(dialog.BatchValues.at(6), QString());
}

void tst_ChannelConfigAdd::import_data()
{
    QTest::addColumn<QByteArray>("file");  // empty: no file chosen; "-": an unreadable path
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("message");
    QTest::addColumn<QStringList>("a");  // column A/B0 after the import
    QTest::addColumn<QStringList>("d");  // column D/B3
    QTest::addColumn<QStringList>("m");  // column Mx+B(M)
    QTest::addColumn<QStringList>("b4"); // column B4/C6
    const QStringList three0{"0", "0", "0"};
    const QStringList three1{"1", "1", "1"};
    // Values are read from the [Standardizer] group as comma-separated lists. Extra entries are
    // ignored, and missing ones leave the column's defaults in place: 0 for coefficients and 1 for
    // M.
    QTest::newRow("normal") << QByteArray("[Standardizer]\nA_C0=1.1, 2.2, 3.3\nD_C3=4, 5, 6\nMX_B_M=1.5, 1.6, 1.7\n"
                                          "B4_C6=-1e-3, 2E+2, .5\n")
                            << 3 << QStringList{} << QStringList{"1.1", "2.2", "3.3"} << QStringList{"4", "5", "6"}
                            << QStringList{"1.5", "1.6", "1.7"} << QStringList{"-1e-3", "2E+2", ".5"};
    QTest::newRow("more entries than rows") << QByteArray("[Standardizer]\nA_C0=1, 2, 3, 4, 5\n") << 3 << QStringList{}
                                            << QStringList{"1", "2", "3"} << three0 << three1 << three0;
    QTest::newRow("fewer entries than rows") << QByteArray("[Standardizer]\nA_C0=7, 8\nMX_B_B=0.1\n") << 3
                                             << QStringList{} << QStringList{"7", "8", "0"} << three0 << three1
                                             << three0;
    QTest::newRow("single values") << QByteArray("[Standardizer]\nA_C0=9\nMX_B_M=2\nB4_C6=3\n") << 3
                                   << QStringList{} << QStringList{"9", "0", "0"} << three0
                                   << QStringList{"2", "1", "1"} << QStringList{"3", "0", "0"};
    // B0 and B3 fill A and D when A_C0 and D_C3 are absent, empty or invalid.
    QTest::newRow("only B0 to B3") << QByteArray("[Standardizer]\nB0=1, 2, 3\nB3=4, 5, 6\n") << 3 << QStringList{}
                                   << QStringList{"1", "2", "3"} << QStringList{"4", "5", "6"} << three1 << three0;
    QTest::newRow("empty A_C0 takes B0") << QByteArray("[Standardizer]\nA_C0=\nB0=5, 6\nD_C3=@Invalid()\nB3=7\n")
                                         << 3 << QStringList{} << QStringList{"5", "6", "0"}
                                         << QStringList{"7", "0", "0"} << three1 << three0;
    // Any entry that is not a plain number rejects the whole file with a message naming its key.
    // This covers a quoted comma, an escaped line break, a leading blank, a trailing tab or text.
    // Then no column changes, including keys that were valid.
    QTest::newRow("quoted comma") << QByteArray("[Standardizer]\nA_C0=1, 2\nD_C3=\"1,5\", 2\n") << 3
                                  << QStringList{"参数文件中D_C3的值不是有效数字！"} << three0 << three0 << three1
                                  << three0;
    QTest::newRow("line break in a value") << QByteArray("[Standardizer]\nMX_B_M=\"1\\r\\n:SYST:KLOC 0\", 2\n") << 3
                                           << QStringList{"参数文件中MX_B_M的值不是有效数字！"} << three0 << three0
                                           << three1 << three0;
    QTest::newRow("line break after a number") << QByteArray("[Standardizer]\nA_C0=1, 2\nD_C3=\"1.5\\r\\n\"\n") << 3
                                               << QStringList{"参数文件中D_C3的值不是有效数字！"} << three0 << three0
                                               << three1 << three0;
    QTest::newRow("leading blank") << QByteArray("[Standardizer]\nA_C0=1, 2\nD_C3=\" 1.5\", 2\n") << 3
                                   << QStringList{"参数文件中D_C3的值不是有效数字！"} << three0 << three0 << three1
                                   << three0;
    QTest::newRow("trailing tab") << QByteArray("[Standardizer]\nA_C0=1, 2\nD_C3=2, \"1.5\\t\"\n") << 3
                                  << QStringList{"参数文件中D_C3的值不是有效数字！"} << three0 << three0 << three1
                                  << three0;
    QTest::newRow("text in a fallback") << QByteArray("[Standardizer]\nB0=1, abc\n") << 3
                                        << QStringList{"参数文件中B0的值不是有效数字！"} << three0 << three0 << three1
                                        << three0;
    // A file without the group changes nothing and shows no message.
    QTest::newRow("no group") << QByteArray("[Other]\nA_C0=1, 2\n") << 3 << QStringList{} << three0 << three0
                              << three1 << three0;
    QTest::newRow("unreadable file") << QByteArray("-") << 3 << QStringList{"读取文件失败！"} << three0 << three0
                                     << three1 << three0;
    QTest::newRow("cancelled") << QByteArray() << 3 << QStringList{} << three0 << three0 << three1 << three0;
}

void tst_ChannelConfigAdd::import()
{
    QFETCH(QByteArray, file);
    QFETCH(int, rows);
    QFETCH(QStringList, message);
    QFETCH(QStringList, a);
    QFETCH(QStringList, d);
    QFETCH(QStringList, m);
    QFETCH(QStringList, b4);
    open(QStringLiteral("7732B"), rows);
    // "-" queues a path that cannot be read. An empty file queues no path, which the prompt treats
    // as a cancelled chooser.
    if (file == "-") {
        m_prompt.files.enqueue(QStringLiteral("missing/none.ini"));
    } else if (!file.isEmpty()) {
        writeFile(QStringLiteral("coefficients.ini"), file);
        m_prompt.files.enqueue(QStringLiteral("coefficients.ini"));
    }
    m_dialog->pt_Import_clicked();
    // The file chooser, titled 打开文件, is shown in every row, including the cancelled one.
    QCOMPARE(m_prompt.shown.value(0).title, QStringLiteral("打开文件"));
    QCOMPARE(m_prompt.messages(), message);
    QCOMPARE(columnTexts(table(), C::ColA_C0), a);
    QCOMPARE(columnTexts(table(), C::ColD_C3), d);
    QCOMPARE(columnTexts(table(), C::ColM), m);
    QCOMPARE(columnTexts(table(), C::ColB4_C6), b4);
}

// Supplies main for this test class; the moc include is needed because the Q_OBJECT class is
// declared in this source file.
QTEST_MAIN(tst_ChannelConfigAdd)
#include "tst_ChannelConfigAdd.moc"
