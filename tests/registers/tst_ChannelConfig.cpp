/*
 * Drives the channel-configuration page, its chooser and its new-configuration dialog, then checks
 * what they show, store and audit. Each test starts from a reset fixture and seeds the database
 * with Tool::addChannelConfig. It builds the page through page() and answers each modal dialog
 * with a ModalDriver callback that runs while the triggering slot is still on the stack, so a
 * driver must exist before the click it answers. Message boxes take their answers from the
 * fixture's scripted prompt queue, whose recorded texts are compared afterwards. Audit lines are
 * read back from TestDatabase.
 */
#include "ChannelConfig.h"
#include "ChannelConfigAdd.h"
#include "ChannelConfigNew.h"
#include "ChannelConfigOpen.h"
#include "DatabaseFile.h"
#include "ModalDriver.h"
#include "RegistersFixture.h"
#include "ScriptedPrompt.h"
#include "SystemContext.h"
#include "TestDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

// The channel-configuration page, its chooser and the new-configuration
// dialog's checks.
class tst_ChannelConfig : public QObject, public RegisterPageFixture<ChannelConfig>
{
    Q_OBJECT

private slots:
    void init();
    void rows_data();
    void rows();
    void rights_data();
    void rights();
    void openAudits();
    void deletion_data();
    void deletion();
    void deletingTwiceAuditsOnce();
    void chooserPicksByEitherCell_data();
    void chooserPicksByEitherCell();
    void newChecks_data();
    void newChecks();
    void newModelChangeRefills();
    void newCancelAfterRejectedEditor();

private:
    // Looks the list up by object name, so the same helper serves the page and the chooser; it
    // returns null if the widget has no child of that name.
    QTableWidget* table(QWidget* w) { return w->findChild<QTableWidget*>(QStringLiteral("tableWidget_List")); }
};

namespace {

// Builds a two-channel record in which each of the fifteen per-channel lists holds exactly two
// entries, matching Number; rows() trims one entry from each list to get a record that disagrees
// with its count.
Tool::Struct_ChannelConfig twoChannels()
{
    Tool::Struct_ChannelConfig c;
    c.Name = QStringLiteral("灭菌柜一号");
    c.Time = QStringLiteral("2026-01-02 03:04:05");
    c.Mode = QStringLiteral("7732B");
    // Six comma-separated flags for the six module check boxes; rows() expects "1,1,0,0,0,0" to
    // tick boxes 1 and 2 only.
    c.Module = QStringLiteral("1,1,0,0,0,0");
    c.Number = 2;
    c.ChannelNumber = QStringList{"101", "102"};
    c.ChannelLabel = QStringList{"CH101", "入口"};
    c.ChannelType = QStringList{"铂电阻", "热电偶"};
    c.ChannelRange = QStringList{"ITS90", "K"};
    c.ChannelWire = QStringList{"四线制", "二线制"};
    // The page shows MX_B_M and MX_B_B joined in one cell, so the second channel's "1.5" and
    // "-0.2" appear as "1.5_-0.2".
    c.MX_B_M = QStringList{"1", "1.5"};
    c.MX_B_B = QStringList{"0", "-0.2"};
    c.A_C0 = QStringList{"1.1", "0"};
    c.B_C1 = QStringList{"2.2", "0"};
    c.C_C2 = QStringList{"3.3", "0"};
    c.D_C3 = QStringList{"4.4", "0"};
    c.R0_C4 = QStringList{"100", "0"};
    c.A4_C5 = QStringList{"5.5", "0"};
    c.B4_C6 = QStringList{"6.6", "0"};
    c.ChannelUnit = QStringList{"℃", "℃"};
    c.CompensationMode = QStringLiteral("内部补偿");
    return c;
}

} // namespace

// Runs before every test function and every data row, so each one starts from a reset fixture with
// "操作员甲" as the current user; openAudits checks that name as the audit operator.
void tst_ChannelConfig::init()
{
    resetFixture(QStringLiteral("操作员甲"));
}

void tst_ChannelConfig::rows_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("shortLists");
    QTest::addColumn<QStringList>("row0");
    QTest::addColumn<QStringList>("row1");
    // Cells in page order are index, number, label, type, range, wire, the joined M_B value, unit,
    // then the seven coefficients from A_C0 to B4_C6.
    QTest::newRow("stored words in Chinese")
        << false << false
        << QStringList{"1", "101", "CH101", "铂电阻", "ITS90", "四线制", "1_0", "℃", "1.1", "2.2", "3.3", "4.4",
                       "100", "5.5", "6.6"}
        << QStringList{"2", "102", "入口", "热电偶", "K", "二线制", "1.5_-0.2", "℃", "0", "0", "0", "0", "0", "0", "0"};
    // Only the stored sensor-type and wire words change with English texts; names, labels, ranges
    // and units are shown as stored.
    QTest::newRow("stored words translated")
        << true << false
        << QStringList{"1", "101", "CH101", "Platinum RTD", "ITS90", "4-wire", "1_0", "℃", "1.1", "2.2", "3.3",
                       "4.4", "100", "5.5", "6.6"}
        << QStringList{"2", "102", "入口", "Thermocouple", "K", "2-wire", "1.5_-0.2", "℃", "0", "0", "0", "0", "0",
                       "0", "0"};
    // After trimming, the second channel has no entries, yet the index cell still reads "2"
    // because the rows follow Number. Its other cells are empty and the joined M_B cell is a lone
    // underscore.
    QTest::newRow("short lists show empty cells")
        << false << true
        << QStringList{"1", "101", "CH101", "铂电阻", "ITS90", "四线制", "1_0", "℃", "1.1", "2.2", "3.3", "4.4",
                       "100", "5.5", "6.6"}
        << QStringList{"2", "", "", "", "", "", "_", "", "", "", "", "", "", "", ""};
}

void tst_ChannelConfig::rows()
{
    QFETCH(bool, english);
    QFETCH(bool, shortLists);
    QFETCH(QStringList, row0);
    QFETCH(QStringList, row1);
    Tool::Struct_ChannelConfig stored = twoChannels();
    if (shortLists) {
        // A record written elsewhere with fewer entries than its count.
        for (QStringList* list : {&stored.ChannelNumber, &stored.ChannelLabel, &stored.ChannelType,
                                  &stored.ChannelRange, &stored.ChannelWire, &stored.MX_B_M, &stored.MX_B_B,
                                  &stored.A_C0, &stored.B_C1, &stored.C_C2, &stored.D_C3, &stored.R0_C4,
                                  &stored.A4_C5, &stored.B4_C6, &stored.ChannelUnit})
            list->removeLast();
    }
    QVERIFY(Tool::addChannelConfig(stored));
    // The english rows hold an EnglishTexts for the rest of the test, which is what switches the
    // page to translated words; the other rows hold a null pointer.
    std::unique_ptr<EnglishTexts> texts(english ? new EnglishTexts : nullptr);
    ChannelConfig* p = page();
    // The chooser opens modally inside pt_Open_clicked, so the driver is set up first. A double
    // click on row 0 picks the only stored configuration.
    ModalDriver<ChannelConfigOpen> chooser([](ChannelConfigOpen* dialog) {
        auto* list = dialog->findChild<QTableWidget*>(QStringLiteral("tableWidget_List"));
        doubleClickCell(list, 0, 0);
    });
    p->pt_Open_clicked();
    // A count of 1 shows that the chooser opened once and was answered once.
    QCOMPARE(chooser.handled(), 1);
    QCOMPARE(p->findChild<QLineEdit*>(QStringLiteral("lineEdit_Name"))->text(), stored.Name);
    QCOMPARE(p->findChild<QLineEdit*>(QStringLiteral("lineEdit_Number"))->text(), QStringLiteral("2"));
    QCOMPARE(p->findChild<QLineEdit*>(QStringLiteral("lineEdit_Mode"))->text(), QStringLiteral("7732B"));
    QList<bool> ticked;
    for (int k = 1; k <= 6; ++k)
        ticked << p->findChild<QCheckBox*>(QStringLiteral("checkBox_Module%1").arg(k))->isChecked();
    QCOMPARE(ticked, (QList<bool>{true, true, false, false, false, false}));
    QTableWidget* list = table(p);
    QCOMPARE(list->rowCount(), 2);
    QCOMPARE(rowTexts(list, 0), row0);
    QCOMPARE(rowTexts(list, 1), row1);
    // The page's list is read-only; configurations are edited elsewhere.
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void tst_ChannelConfig::rights_data()
{
    QTest::addColumn<bool>("add");
    QTest::addColumn<bool>("remove");
    QTest::newRow("both") << true << true;
    QTest::newRow("without AddChannel") << false << true;
    QTest::newRow("without DeleteChannel") << true << false;
    QTest::newRow("neither") << false << false;
}

// Rights are set on the context before page() builds the page, so New follows AddChannel and
// Delete follows DeleteChannel in all four combinations. Open stays enabled in every row, and
// building the page writes no audit line.
void tst_ChannelConfig::rights()
{
    QFETCH(bool, add);
    QFETCH(bool, remove);
    m_context.CurrentUser.AddChannel = add;
    m_context.CurrentUser.DeleteChannel = remove;
    ChannelConfig* p = page();
    QCOMPARE(p->findChild<QPushButton*>(QStringLiteral("pushButton_New"))->isEnabled(), add);
    QCOMPARE(p->findChild<QPushButton*>(QStringLiteral("pushButton_Delete"))->isEnabled(), remove);
    QVERIFY(p->findChild<QPushButton*>(QStringLiteral("pushButton_Open"))->isEnabled());
    QCOMPARE(TestDatabase::audit().size(), 0);
}

void tst_ChannelConfig::openAudits()
{
    QVERIFY(Tool::addChannelConfig(twoChannels()));
    ChannelConfig* p = page();
    {
        // With the second argument set to true, this one driver answers the chooser on both opens
        // inside this scope.
        ModalDriver<ChannelConfigOpen> chooser(
            [](ChannelConfigOpen* dialog) {
                doubleClickCell(dialog->findChild<QTableWidget*>(QStringLiteral("tableWidget_List")), 0, 0);
            },
            true);
        p->pt_Open_clicked();
        p->pt_Open_clicked();
    }
    // Each successful open adds one view line that names the opened configuration.
    QCOMPARE(TestDatabase::auditLines(),
             (QStringList{"通道配置|查看通道文件：灭菌柜一号", "通道配置|查看通道文件：灭菌柜一号"}));
    QCOMPARE(TestDatabase::audit().first().Operator, QStringLiteral("操作员甲"));

    // Closing the chooser shows nothing new and audits nothing.
    ModalDriver<ChannelConfigOpen> closer([](ChannelConfigOpen* dialog) { dialog->reject(); });
    // A rejected chooser leaves the audit at the two earlier lines.
    p->pt_Open_clicked();
    QCOMPARE(TestDatabase::audit().size(), 2);
}

void tst_ChannelConfig::deletion_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("deleted");
    // In "nothing shown" no configuration is opened, so Delete warns instead of asking and the
    // queued Yes is never used. In "database gone" the Yes is given but the removal fails, and a
    // second message follows the question.
    QTest::newRow("nothing shown") << false << int(QMessageBox::Yes) << false
                                   << QStringList{"请先选择需要删除的文件!"} << false;
    QTest::newRow("answered no") << true << int(QMessageBox::No) << false
                                 << QStringList{"灭菌柜一号:是否删除?"} << false;
    QTest::newRow("answered yes") << true << int(QMessageBox::Yes) << false
                                  << QStringList{"灭菌柜一号:是否删除?"} << true;
    QTest::newRow("database gone") << true << int(QMessageBox::Yes) << true
                                   << QStringList{"灭菌柜一号:是否删除?", "删除文件失败!"} << false;
}

void tst_ChannelConfig::deletion()
{
    QFETCH(bool, shown);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(QStringList, messages);
    QFETCH(bool, deleted);
    QVERIFY(Tool::addChannelConfig(twoChannels()));
    ChannelConfig* p = page();
    if (shown) {
        ModalDriver<ChannelConfigOpen> chooser([](ChannelConfigOpen* dialog) {
            doubleClickCell(dialog->findChild<QTableWidget*>(QStringLiteral("tableWidget_List")), 0, 0);
        });
        p->pt_Open_clicked();
    }
    const QStringList before = TestDatabase::auditLines();
    // The answer is kept as an int in the data table and cast back to a StandardButton for the
    // prompt queue.
    m_prompt.answers.enqueue(QMessageBox::StandardButton(answer));
    // The database is closed around the delete only in the "database gone" row.
    withDatabaseClosed(closed, [&] { p->pt_Delete_clicked(); });
    QCOMPARE(m_prompt.messages(), messages);
    QList<Tool::Struct_ChannelConfig> left;
    // An empty name reads back the stored configurations without filtering by name, so the list is
    // empty exactly when the one seeded record was removed.
    QVERIFY(Tool::getChannelConfig(left, QString()));
    QCOMPARE(left.isEmpty(), deleted);
    // The list empties after a successful delete and stays empty when nothing was opened. It keeps
    // its two rows when the answer was No or the removal failed.
    QCOMPARE(table(p)->rowCount(), deleted || !shown ? 0 : 2);
    // Only a successful delete adds a line; the view line from the earlier open is already in
    // before.
    QStringList expected = before;
    if (deleted)
        expected << QStringLiteral("通道配置|删除通道文件：灭菌柜一号");
    QCOMPARE(TestDatabase::auditLines(), expected);
}

// The name field still holds the deleted name after the first delete, so the second delete asks
// again. That Yes then fails at the database, which leaves exactly one delete line in the audit.
void tst_ChannelConfig::deletingTwiceAuditsOnce()
{
    QVERIFY(Tool::addChannelConfig(twoChannels()));
    ChannelConfig* p = page();
    ModalDriver<ChannelConfigOpen> chooser([](ChannelConfigOpen* dialog) {
        doubleClickCell(dialog->findChild<QTableWidget*>(QStringLiteral("tableWidget_List")), 0, 0);
    });
    p->pt_Open_clicked();
    const QStringList before = TestDatabase::auditLines();
    m_prompt.answers << QMessageBox::Yes << QMessageBox::Yes;
    p->pt_Delete_clicked();
    p->pt_Delete_clicked();  // the name still shows the deleted configuration
    QCOMPARE(m_prompt.messages(),
             (QStringList{"灭菌柜一号:是否删除?", "灭菌柜一号:是否删除?", "删除文件失败!"}));
    QCOMPARE(TestDatabase::auditLines(), before + QStringList{"通道配置|删除通道文件：灭菌柜一号"});
}

void tst_ChannelConfig::chooserPicksByEitherCell_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("picked");
    // Both cells of a row pick that row's name, so a double click on the time cell returns the
    // name as well.
    QTest::newRow("name cell") << 1 << 0 << "第二";
    QTest::newRow("time cell") << 1 << 1 << "第二";
    QTest::newRow("first row time") << 0 << 1 << "灭菌柜一号";
}

void tst_ChannelConfig::chooserPicksByEitherCell()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, picked);
    // The second record reuses twoChannels with a new name and time, and the chooser is expected
    // to list both in the order they were added.
    Tool::Struct_ChannelConfig second = twoChannels();
    QVERIFY(Tool::addChannelConfig(second));
    second.Name = QStringLiteral("第二");
    second.Time = QStringLiteral("2026-02-03 04:05:06");
    QVERIFY(Tool::addChannelConfig(second));
    // The chooser fills its list when it is constructed, before show(), which the column checks
    // just below rely on.
    ChannelConfigOpen chooser;
    QTableWidget* list = table(&chooser);
    QCOMPARE(columnTexts(list, 0), (QStringList{"灭菌柜一号", "第二"}));
    QCOMPARE(columnTexts(list, 1), (QStringList{"2026-01-02 03:04:05", "2026-02-03 04:05:06"}));
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    // The chooser runs without exec() here, so its result and FileName are read directly after the
    // double click, with no driver involved.
    doubleClickCell(list, row, column);
    QCOMPARE(chooser.result(), int(QDialog::Accepted));
    QCOMPARE(chooser.FileName, picked);
}

// Rows follow the order of the checks: empty name, comma, taken name, zero or empty count, no
// module, then the channel maximum. The taken name is reported even with a count of 0, so the name
// is checked first. The maxima are: 7732B accepts 26 and rejects 27, 7731B-TC rejects 17, and
// 7731B-VS accepts 69. On the Fluke model, a four-wire reference rejects 21 and 20, while a
// two-wire reference accepts 21.
void tst_ChannelConfig::newChecks_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("module1");
    QTest::addColumn<QString>("referenceWire");  // empty: no external compensation
    QTest::addColumn<QString>("message");        // empty: the channel editor opens
    QTest::newRow("empty name") << "7732B" << "" << "5" << true << "" << "请先输入文件名称!";
    QTest::newRow("comma in name") << "7732B" << "甲,乙" << "5" << true << "" << "文件名称不能含有逗号!";
    QTest::newRow("taken name before count") << "7732B" << "灭菌柜一号" << "0" << true << ""
                                             << "通道名称已存在!";
    QTest::newRow("count 0") << "7732B" << "新配置" << "0" << true << "" << "通道数不能为0!";
    QTest::newRow("count empty") << "7732B" << "新配置" << "" << true << "" << "通道数不能为0!";
    QTest::newRow("no module") << "7732B" << "新配置" << "5" << false << "" << "模块配置不能为空!";
    QTest::newRow("7732B full") << "7732B" << "新配置" << "26" << true << "" << "";
    QTest::newRow("7732B over") << "7732B" << "新配置" << "27" << true << "" << "超过最大通道数!";
    QTest::newRow("7731B-TC over") << "7731B-TC" << "新配置" << "17" << true << "" << "超过最大通道数!";
    QTest::newRow("7731B-VS full") << "7731B-VS" << "新配置" << "69" << true << "" << "";
    QTest::newRow("four-wire reference takes two") << "Fluke 1586A" << "新配置" << "21" << true << "四线制"
                                                   << "超过最大通道数!";
    QTest::newRow("two-wire reference takes one") << "Fluke 1586A" << "新配置" << "21" << true << "二线制" << "";
    QTest::newRow("list cannot fill the count") << "Fluke 1586A" << "新配置" << "20" << true << "四线制"
                                                << "超过最大通道数!";
}

void tst_ChannelConfig::newChecks()
{
    QFETCH(QString, model);
    QFETCH(QString, name);
    QFETCH(QString, count);
    QFETCH(bool, module1);
    QFETCH(QString, referenceWire);
    QFETCH(QString, message);
    QVERIFY(Tool::addChannelConfig(twoChannels()));
    ChannelConfigNew dialog;
    auto* mode = dialog.findChild<QComboBox*>(QStringLiteral("comboBox_Mode"));
    // The model list offered by the dialog comes from Tool::CollectionModels and does not contain
    // the Fluke model.
    QCOMPARE(Tool::CollectionModels(), (QStringList{"7731B-VS", "7731B-TC", "7732B", "7731B-HT"}));
    // The scanner is not offered; it is put in to reach its external compensation.
    if (mode->findText(model) < 0)
        mode->addItem(model);
    mode->setCurrentText(model);
    typeText(dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Name")), name);
    auto* number = dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Number"));
    // The field is cleared first so that keyClicks replaces any default count instead of appending
    // to it.
    number->clear();
    QTest::keyClicks(number, count);
    dialog.findChild<QCheckBox*>(QStringLiteral("checkBox_Module1"))->setChecked(module1);
    if (!referenceWire.isEmpty()) {
        auto* way = dialog.findChild<QComboBox*>(QStringLiteral("comboBox_Way"));
        // QComboBox::setCurrentText does not emit textActivated, so the signal is emitted by hand
        // to run the dialog's response to a user choice; the wire combo is enabled only after
        // that.
        way->setCurrentText(QStringLiteral("外部补偿"));
        emit way->textActivated(way->currentText());
        QVERIFY(dialog.findChild<QComboBox*>(QStringLiteral("comboBox_Wire"))->isEnabled());
        auto* type = dialog.findChild<QComboBox*>(QStringLiteral("comboBox_Type"));
        type->setCurrentText(QStringLiteral("铂电阻"));
        emit type->textActivated(type->currentText());
        dialog.findChild<QComboBox*>(QStringLiteral("comboBox_Wire"))->setCurrentText(referenceWire);
        // With a reference sensor chosen, the compensation value is a ten-field comma list, the
        // same shape as the value defaultRows hands to the editor.
        QCOMPARE(dialog.BuildRecord().CompensationValue.split(QLatin1Char(',')).size(), 10);
    }
    // Reaching the editor means every check passed. The editor is rejected, so the new dialog is
    // still not accepted and has no FileName in every row.
    ModalDriver<ChannelConfigAdd> editor([](ChannelConfigAdd* d) { d->reject(); });
    dialog.pt_Next_clicked();
    QCOMPARE(m_prompt.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(editor.handled(), message.isEmpty() ? 1 : 0);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.FileName.isEmpty());
}

void tst_ChannelConfig::newModelChangeRefills()
{
    ChannelConfigNew dialog;
    auto* mode = dialog.findChild<QComboBox*>(QStringLiteral("comboBox_Mode"));
    auto* way = dialog.findChild<QComboBox*>(QStringLiteral("comboBox_Way"));
    auto* temp = dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Temp"));
    auto* range = dialog.findChild<QComboBox*>(QStringLiteral("comboBox_Range"));
    // By default the dialog shows 7731B-VS with one compensation way, a disabled temperature field
    // and a number field of at most two characters.
    QCOMPARE(mode->currentText(), QStringLiteral("7731B-VS"));
    QCOMPARE(way->count(), 1);
    QVERIFY(!temp->isEnabled());
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Number"))->maxLength(), 2);

    // Switching to 7732B offers two ways. Picking the second, which BuildRecord reports as 固定冷端,
    // enables the temperature field, and its text becomes CompensationValue.
    mode->setCurrentText(QStringLiteral("7732B"));
    QCOMPARE(way->count(), 2);
    way->setCurrentIndex(1);
    emit way->textActivated(way->currentText());
    QVERIFY(temp->isEnabled());
    QCOMPARE(range->itemText(0), QStringLiteral("2.252kΩ"));  // 热敏电阻 is the first sensor type
    typeText(temp, QStringLiteral("23.5"));
    QCOMPARE(dialog.BuildRecord().CompensationMode, QStringLiteral("固定冷端"));
    QCOMPARE(dialog.BuildRecord().CompensationValue, QStringLiteral("23.5"));
    // Module 1 is ticked by default and no other module is.
    QCOMPARE(dialog.BuildRecord().Module, QStringLiteral("1,0,0,0,0,0"));

    // The Fluke model offers three ways and an enabled module 2. Going back to 7732B disables
    // module 2 and clears its tick.
    mode->addItem(QStringLiteral("Fluke 1586A"));
    mode->setCurrentText(QStringLiteral("Fluke 1586A"));
    auto* module2 = dialog.findChild<QCheckBox*>(QStringLiteral("checkBox_Module2"));
    QVERIFY(module2->isEnabled());
    module2->setChecked(true);
    QCOMPARE(way->count(), 3);
    // A model change keeps the enabled states of the compensation widgets.
    QVERIFY(temp->isEnabled());
    mode->setCurrentText(QStringLiteral("7732B"));
    QVERIFY(!module2->isEnabled());
    QVERIFY(!module2->isChecked());
}

void tst_ChannelConfig::newCancelAfterRejectedEditor()
{
    ChannelConfig* p = page();
    ModalDriver<ChannelConfigNew> fill([](ChannelConfigNew* dialog) {
        typeText(dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Name")), QStringLiteral("新配置"));
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Number")), QStringLiteral("3"));
        // The deferred call runs once the new dialog's event loop is running. Next then opens the
        // editor modally, the editor driver cancels it, and Cancel closes the new dialog after
        // that.
        QTimer::singleShot(0, dialog, [dialog] {
            dialog->findChild<QPushButton*>(QStringLiteral("pushButton_Next"))->click();
            dialog->findChild<QPushButton*>(QStringLiteral("pushButton_Cancel"))->click();
        });
    });
    ModalDriver<ChannelConfigAdd> editor(
        [](ChannelConfigAdd* d) { d->findChild<QPushButton*>(QStringLiteral("pushButton_Cancel"))->click(); });
    p->pt_New_clicked();
    QCOMPARE(fill.handled(), 1);
    QCOMPARE(editor.handled(), 1);
    // A cancelled editor stores nothing and writes no audit line, and the page does not load a
    // name.
    QList<Tool::Struct_ChannelConfig> stored;
    QVERIFY(Tool::getChannelConfig(stored, QString()));
    QVERIFY(stored.isEmpty());
    QVERIFY(TestDatabase::audit().isEmpty());
    QVERIFY(p->findChild<QLineEdit*>(QStringLiteral("lineEdit_Name"))->text().isEmpty());
}

// QTEST_MAIN supplies main and the application object; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_ChannelConfig)
#include "tst_ChannelConfig.moc"
