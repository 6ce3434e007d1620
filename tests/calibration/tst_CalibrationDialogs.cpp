/*
 * Drives the calibration set-up dialogs headlessly against a freshly reset test database and
 * checks what each one refuses, which message it raises and what it writes into the shared
 * SystemContext. Each test starts from init, which stores a four-channel configuration and
 * prepares m_context with it and a second connected device. The dialogs then read and write that
 * same context through SetSystemContext. Buttons are pressed through start, which gives either
 * acceptance or the first message the scripted prompt captured, so no test waits on a real message
 * box. The index dialog lives in m_index, so its destruction, and with it the storing of its
 * settings, happens at a point the test chooses.
 */
#include "CalibrationFixture.h"
#include "ChannelConfirm.h"
#include "ChannelSet.h"
#include "DIntValidator.h"
#include "Fonts.h"
#include "PosterioriIndex.h"
#include "PriorCalibration.h"
#include "CalibrationSampleModel.h"
#include "PriorIndex.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

using namespace CalibrationFixture;

class tst_CalibrationDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Fonts are installed once, before any dialog exists, so Chinese labels can be drawn; rendered
    // depends on it.
    void initTestCase() { Fonts::install(); }
    void init();
    void nameChecks_data();
    void nameChecks();
    void setPoints_data();
    void setPoints();
    void writesTheContext();
    void settingsPersist();
    void integerFieldsFixUp();
    void limits_data();
    void limits();
    void newestSourceFirst();
    void confirmBatches();
    void confirmRefusesNothingCalibratable();
    void channelSetChoice();
    void runDialogHeaders_data();
    void runDialogHeaders();
    void runDialogSaysWhyItCannotStart_data();
    void runDialogSaysWhyItCannotStart();
    void rendered();

private:
    // fill: a probe count as a user of the dialog would have typed once.
    PriorIndex* index(int mode, bool fill = true);
    // Writes texts into row 0 from column first onward. The cells must already hold items, because
    // setText is called on item() and no item is created here.
    void setCells(QTableWidget* table, const QStringList& texts, int first = 0);
    QString start(QDialog* dialog, const char* button = "pushButton_Start");

    // Collects the messages and boxes the dialogs raise. start clears it before each click, so
    // only that click's messages are read.
    ScriptedPrompt m_prompt;
    // Shared by every dialog under test: they read their choices from it, write accepted values
    // back, and the assertions read it afterwards.
    SystemContext m_context;
    Tool::Struct_ChannelConfig m_config;
    // Owns the current index dialog. Resetting it destroys the dialog, which is when its field
    // texts are stored as settings.
    std::unique_ptr<PriorIndex> m_index;
};

// Rebuilds all a test depends on: an empty database, no captured messages, no dialog, the stored
// configuration CFG and a context prepared with it plus a second device numbered 2.
void tst_CalibrationDialogs::init()
{
    QVERIFY(TestDatabase::reset());
    m_prompt.clear();
    m_index.reset();
    // The units decide calibratability. The %RH channel is the one ChannelConfirm marks invalid
    // and runDialogHeaders leaves out of the labels.
    m_config = config("CFG", {"℃", "%RH", "℃", "℃"});
    QVERIFY(Tool::addChannelConfig(m_config));
    m_context = SystemContext();
    prepare(m_context, m_config, QString());
    // writesTheContext expects that choosing this device, the second combo entry, sets
    // CalibrationDevice.ChannelConfig to OTHER.
    Tool::Struct_AcquisitionDevice second = device("OTHER");
    second.Number = 2;
    second.Mode = "7731B-HT";
    m_context.ConnectedDevices << second;
}

// The new dialog is built before the old one in m_index is destroyed. A test that needs the old
// dialog's settings stored before the next one loads them must reset m_index first, as
// settingsPersist does. Mode 1 is the post-verification mode (writesTheContext sees PosterioriMode
// true). fill types a probe count of 2 so the empty-count refusal is not hit.
PriorIndex* tst_CalibrationDialogs::index(int mode, bool fill)
{
    m_index.reset(new PriorIndex);
    m_index->SetSystemContext(&m_context, mode);
    if (fill)
        m_index->findChild<QLineEdit*>("lineEdit_ChannelNumber")->setText("2");
    return m_index.get();
}

void tst_CalibrationDialogs::setCells(QTableWidget* table, const QStringList& texts, int first)
{
    for (int i = 0; i < texts.size(); ++i)
        table->item(0, first + i)->setText(texts[i]);
}

// Clicks the button and gives the message it raised, or "accepted".
QString tst_CalibrationDialogs::start(QDialog* dialog, const char* button)
{
    m_prompt.clear();
    // Without this, a result left Accepted by an earlier click would read as acceptance of this
    // one.
    dialog->setResult(QDialog::Rejected);
    dialog->findChild<QPushButton*>(button)->click();
    if (dialog->result() == QDialog::Accepted)
        return "accepted";
    // value(0) gives an empty string when the click was neither accepted nor raised a message.
    return m_prompt.messages().value(0);
}

// Names are checked against both calibration tables whatever the mode: mode 0 still clashes with
// POST and mode 1 with PRE. The project table is checked first, since ALL clashes with the project
// and with calibrations yet gets the project message. Blanks are not trimmed and count as a name.
void tst_CalibrationDialogs::nameChecks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << 0 << "" << "请先输入项目名称!";
    QTest::newRow("blanks are a name") << 0 << "  " << "accepted";
    QTest::newRow("verification project first") << 0 << "ALL" << "项目名称与验证项目名称重复！";
    QTest::newRow("pre-verification calibration") << 1 << "PRE" << "项目名称与验前项目名称重复！";
    QTest::newRow("post-verification calibration") << 0 << "POST" << "项目名称与验后项目名称重复！";
    QTest::newRow("no source for a post-verification check") << 1 << "NEW" << "未找到前校准源!";
    QTest::newRow("a source of the configuration") << 1 << "WITH" << "accepted";
}

// Every seeded calibration uses configuration X, not CFG. In mode 1 no source therefore matches
// the prepared device until the last row adds SRC with m_config, so NEW passes the name checks and
// then fails on the missing source.
void tst_CalibrationDialogs::nameChecks()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    Tool::Struct_Parameters project;
    project.Name = "ALL";
    QVERIFY(Tool::addParameters(project));
    QVERIFY(Tool::addCalibration("Prior", prior("ALL", config("X", {"℃"}), {"合格"}, {"0"})));
    QVERIFY(Tool::addCalibration("Prior", prior("PRE", config("X", {"℃"}), {"合格"}, {"0"})));
    QVERIFY(Tool::addCalibration("Posteriori", prior("POST", config("X", {"℃"}), {"合格"}, {"0"})));
    QVERIFY(Tool::addCalibration("Posteriori", prior("ALL", config("X", {"℃"}), {"合格"}, {"0"})));
    if (QByteArray(QTest::currentDataTag()) == "a source of the configuration")
        QVERIFY(Tool::addCalibration("Prior", prior("SRC", m_config, {"合格"}, {"0"})));
    PriorIndex* d = index(mode);
    d->findChild<QLineEdit*>("lineEdit_Name")->setText(name);
    setCells(d->findChild<QTableWidget*>("tableWidget_CalibrationTemp"), {"100", "121", "134"});
    QTEST(start(d), "message");
    // Every refusal is raised as a warning box.
    if (!m_prompt.shown.isEmpty())
        QCOMPARE(m_prompt.shown.first().title, QStringLiteral("警告"));
}

void tst_CalibrationDialogs::setPoints_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<double>>("setPoints");
    QTest::newRow("heating sorts up") << "升温" << QStringList{"100", "50", "150"} << "accepted" << QList<double>{50, 100, 150};
    QTest::newRow("cooling sorts down") << "降温" << QStringList{"100", "50", "150"} << "accepted" << QList<double>{150, 100, 50};
    QTest::newRow("fresh zeros are equal") << "升温" << QStringList{} << "校准温度不能相同!" << QList<double>{};
    QTest::newRow("equal with two decimals") << "升温" << QStringList{"100.001", "50", "100.004"} << "校准温度不能相同!"
                                              << QList<double>{};
    QTest::newRow("sent with two decimals") << "升温" << QStringList{"100.126", "50", "99"} << "accepted"
                                             << QList<double>{50, 99, 100.13};
    QTest::newRow("no number counts 0") << "升温" << QStringList{"abc", "50", "99"} << "accepted" << QList<double>{0, 50, 99};
    QTest::newRow("infinite") << "升温" << QStringList{"inf", "50", "99"} << "校准温度无效!" << QList<double>{};
}

void tst_CalibrationDialogs::setPoints()
{
    QFETCH(QString, order);
    QFETCH(QStringList, cells);
    PriorIndex* d = index(0);
    d->findChild<QLineEdit*>("lineEdit_Name")->setText("P");
    d->findChild<QComboBox*>("comboBox_Order")->setCurrentText(order);
    setCells(d->findChild<QTableWidget*>("tableWidget_CalibrationTemp"), cells);
    QTEST(start(d), "message");
    QTEST(m_context.CalibrationTemp, "setPoints");
}

// Checks every field the dialog copies into the context on acceptance, in mode 1. SRC is stored
// only after the dialog was built and is still found, so the source lookup runs when Start is
// clicked. It matches because its configuration is OTHER, the one of the device chosen at index 1.
void tst_CalibrationDialogs::writesTheContext()
{
    PriorIndex* d = index(1);
    QVERIFY(Tool::addCalibration("Prior", prior("SRC", config("OTHER", {"℃"}), {"合格"}, {"0"})));
    const auto set = [d](const char* field, const QString& text) { d->findChild<QLineEdit*>(field)->setText(text); };
    set("lineEdit_Name", "CTX");
    // Entries read as the device number, an underscore and its mode.
    d->findChild<QComboBox*>("comboBox_AcquisitionDevice")->setCurrentIndex(1);
    QCOMPARE(d->findChild<QComboBox*>("comboBox_AcquisitionDevice")->currentText(), QStringLiteral("2_7731B-HT"));
    set("lineEdit_ChannelNumber", "4");
    set("lineEdit_Delay", "7");
    d->findChild<QCheckBox*>("checkBox_Cooling")->setChecked(true);
    set("lineEdit_Cooling", "30.5");
    set("lineEdit_StabilityTemp", "0.1");
    set("lineEdit_StabilityTime", "9");
    set("lineEdit_Criteria", "0.03");
    set("lineEdit_Offset", "1.2");
    set("lineEdit_PosterioriOffset", "0.4");
    set("lineEdit_CalibrationTime", "11");
    setCells(d->findChild<QTableWidget*>("tableWidget_CalibrationTemp"), {"10", "20", "30"});
    QCOMPARE(start(d), QStringLiteral("accepted"));
    QCOMPARE(m_context.PosterioriMode, true);
    QCOMPARE(m_context.CalibrationName, QStringLiteral("CTX"));
    QCOMPARE(m_context.CalibrationDevice.ChannelConfig, QStringLiteral("OTHER"));
    // Left untouched, the order combo keeps the heating choice.
    QCOMPARE(m_context.Order, QStringLiteral("升温"));
    QCOMPARE(m_context.ProbeNumber, 4);
    QCOMPARE(m_context.Delay, 7);
    QCOMPARE(m_context.CoolingState, true);
    QCOMPARE(m_context.Cooling, 30.5);
    QCOMPARE(m_context.StabilityTemp, 0.1);
    QCOMPARE(m_context.StabilityTime, 9);
    QCOMPARE(m_context.CriteriaStability, 0.03);
    QCOMPARE(m_context.Offset, 1.2);
    QCOMPARE(m_context.PosterioriOffset, 0.4);
    QCOMPARE(m_context.CalibrationTime, 11);
}

// First use loads empty settings, which refuse a batch of no probes; the
// texts are stored when the dialog goes, half-typed ones included.
void tst_CalibrationDialogs::settingsPersist()
{
    // fill is false, so the field shows only what the settings hold, which is nothing on a fresh
    // database.
    PriorIndex* d = index(0, false);
    QCOMPARE(d->findChild<QLineEdit*>("lineEdit_ChannelNumber")->text(), QString());
    d->findChild<QLineEdit*>("lineEdit_Name")->setText("S");
    setCells(d->findChild<QTableWidget*>("tableWidget_CalibrationTemp"), {"1", "2", "3"});
    QCOMPARE(start(d), QStringLiteral("单次探头个数必须大于0!"));
    d->findChild<QLineEdit*>("lineEdit_ChannelNumber")->setText("5");
    // Half-typed text such as 1. is stored as it stands, not as a number.
    d->findChild<QLineEdit*>("lineEdit_Offset")->setText("1.");
    // Destroying the dialog here stores its texts. Going through index() instead would build the
    // next dialog, and load settings, before this one is gone.
    m_index.reset();
    QString stored;
    QVERIFY(Tool::getSystemSet("Prior_ChannelNumber", stored));
    QCOMPARE(stored, QStringLiteral("5"));
    QVERIFY(Tool::getSystemSet("Prior_Offset", stored));
    QCOMPARE(stored, QStringLiteral("1."));
    d = index(0, false);
    QCOMPARE(d->findChild<QLineEdit*>("lineEdit_ChannelNumber")->text(), QStringLiteral("5"));
}

// The probe-count field resizes the temperature table when Return is pressed. Its validator turns
// an out-of-range or empty entry into the low end of its range.
void tst_CalibrationDialogs::integerFieldsFixUp()
{
    PriorIndex* d = index(0);
    // Shown so the field can take focus and receive the key event.
    d->show();
    QLineEdit* count = d->findChild<QLineEdit*>("lineEdit_CalibrationNumber");
    QTableWidget* table = d->findChild<QTableWidget*>("tableWidget_CalibrationTemp");
    QCOMPARE(table->columnCount(), 3);
    QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("温度点3"));
    count->setFocus();
    count->setText("5");
    QTest::keyClick(count, Qt::Key_Return);
    QCOMPARE(table->columnCount(), 5);
    // Columns added by the resize start at 0.
    QCOMPARE(table->item(0, 4)->text(), QStringLiteral("0"));
    count->setText("0");
    QTest::keyClick(count, Qt::Key_Return);
    // 0 is below the minimum of 1, so it becomes 1 and the table shrinks to one column.
    QCOMPARE(count->text(), QStringLiteral("1"));
    QCOMPARE(table->columnCount(), 1);

    DIntValidator validator(1, 100, nullptr);
    QString text;
    validator.fixup(text);
    QCOMPARE(text, QStringLiteral("1"));
    int pos = 0;
    text = "101";
    QVERIFY(validator.validate(text, pos) != QValidator::Acceptable);
}

// Limits are read from column 1 on, and each is appended to PosterioriOffsetList before the next
// is checked. A refusal therefore leaves the earlier ones in the context: 0.3 stays when -0.1 is
// refused. 0,3 uses a comma and reads 0, so it is refused at once, and inf is refused like a
// non-positive value.
void tst_CalibrationDialogs::limits_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<double>>("limits");
    QTest::newRow("untouched") << QStringList{} << "设置参数必须大于0!" << QList<double>{};
    QTest::newRow("refused at the second") << QStringList{"0.3", "-0.1", "0.2"} << "设置参数必须大于0!" << QList<double>{0.3};
    QTest::newRow("comma reads 0") << QStringList{"0,3", "0.1", "0.2"} << "设置参数必须大于0!" << QList<double>{};
    QTest::newRow("infinite") << QStringList{"0.1", "inf", "0.2"} << "设置参数必须大于0!" << QList<double>{0.1};
    QTest::newRow("accepted in column order") << QStringList{"0.001", "0.1", "0.2"} << "accepted"
                                               << QList<double>{0.001, 0.1, 0.2};
}

// The header follows CalibrationTemp as stored in the context, two decimals and ℃ after a label
// column whose row-0 cell names the row. The stored source SRC of m_config becomes PriorName.
void tst_CalibrationDialogs::limits()
{
    QFETCH(QStringList, cells);
    QVERIFY(Tool::addCalibration("Prior", prior("SRC", m_config, {"合格"}, {"0"})));
    m_context.CalibrationTemp = {150, 100, 50};
    PosterioriIndex d;
    d.SetSystemContext(&m_context);
    auto* table = d.findChild<QTableWidget*>("tableWidget_CalibrationTemp");
    QStringList headers;
    for (int c = 0; c < table->columnCount(); ++c)
        headers << table->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList{"温度点", "150.00℃", "100.00℃", "50.00℃"}));
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("探头偏差指标"));
    setCells(table, cells, 1);
    QTEST(start(&d), "message");
    QTEST(m_context.PosterioriOffsetList, "limits");
    QCOMPARE(m_context.PriorName, QStringLiteral("SRC"));
}

// Only sources of the device's configuration are listed, newest first, and the newest is
// preselected. ELSEWHERE, of configuration X, is left out.
void tst_CalibrationDialogs::newestSourceFirst()
{
    for (const char* name : {"A", "B", "C"})
        QVERIFY(Tool::addCalibration("Prior", prior(name, m_config, {"合格"}, {"0"})));
    QVERIFY(Tool::addCalibration("Prior", prior("ELSEWHERE", config("X", {"℃"}), {"合格"}, {"0"})));
    PosterioriIndex d;
    d.SetSystemContext(&m_context);
    auto* names = d.findChild<QComboBox*>("comboBox_Name");
    QStringList listed;
    for (int i = 0; i < names->count(); ++i)
        listed << names->itemText(i);
    QCOMPARE(listed, (QStringList{"C", "B", "A"}));
    QCOMPARE(names->currentText(), QStringLiteral("C"));

    // Without any source the dialog refuses instead of reading every record.
    m_context.CalibrationDevice.ChannelConfig = "NONE";
    PosterioriIndex empty;
    empty.SetSystemContext(&m_context);
    // A valid limit is entered, so the missing source is the only cause of refusal left.
    setCells(empty.findChild<QTableWidget*>("tableWidget_CalibrationTemp"), {"0.1"}, 1);
    QCOMPARE(start(&empty), QStringLiteral("未找到前校准源!"));
}

// With two probes per batch, the calibratable channels 1 and 3 fill batch 1 and channel 4 starts
// batch 2. The humidity channel 2 is marked invalid and takes no place in any batch. ChannelEnable
// on OK mirrors the calibratable rows.
void tst_CalibrationDialogs::confirmBatches()
{
    m_context.ProbeNumber = 2;
    ChannelConfirm d;
    d.SetSystemContext(&m_context);
    auto* table = d.findChild<QTableWidget*>("tableWidget_List");
    QStringList batches, states;
    for (int r = 0; r < table->rowCount(); ++r) {
        batches << table->item(r, 2)->text();
        states << table->item(r, 3)->text();
    }
    QCOMPARE(batches, (QStringList{"批次1", "无效", "批次1", "批次2"}));
    QCOMPARE(states, (QStringList{"可校准", "不可校准", "可校准", "可校准"}));
    // A Celsius channel is shown with the probe-type word, not its unit.
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("热电偶"));
    QCOMPARE(start(&d, "pushButton_OK"), QStringLiteral("accepted"));
    QCOMPARE(m_context.ChannelEnable, (QList<bool>{true, false, true, true}));
}

// Both %RH and ℉ count as not calibratable, so OK is refused. ChannelEnable is still written, one
// false per channel.
void tst_CalibrationDialogs::confirmRefusesNothingCalibratable()
{
    QVERIFY(Tool::addChannelConfig(config("HUMID", {"%RH", "℉"})));
    m_context.CalibrationDevice.ChannelConfig = "HUMID";
    ChannelConfirm d;
    d.SetSystemContext(&m_context);
    QCOMPARE(start(&d, "pushButton_OK"), QStringLiteral("未选择通道！"));
    QCOMPARE(m_context.ChannelEnable, (QList<bool>{false, false}));
}

// Rows come from the verdicts stored with the source named by PriorName, and a channel whose
// verdict failed gets a disabled box. Select-all checks only enabled boxes and flips its label,
// and a second click clears them. OK with nothing checked is refused.
void tst_CalibrationDialogs::channelSetChoice()
{
    const Tool::Struct_ChannelConfig three = config("THREE", {"℃", "℃", "℃"});
    QVERIFY(Tool::addChannelConfig(three));
    QVERIFY(Tool::addCalibration("Prior", prior("SRC", three, {"合格", "不合格:稳定", "合格"}, {"0", "0", "0"})));
    m_context.PriorName = "SRC";
    ChannelSet d;
    d.SetSystemContext(&m_context);
    auto* table = d.findChild<QTableWidget*>("tableWidget_List");
    // Each check box sits inside a container widget in column 0, so it is found with findChild
    // rather than by casting cellWidget.
    const auto box = [table](int r) { return table->cellWidget(r, 0)->findChild<QCheckBox*>(); };
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE((QList<bool>{box(0)->isEnabled(), box(1)->isEnabled(), box(2)->isEnabled()}),
             (QList<bool>{true, false, true}));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("热电偶"));  // stored word
    QCOMPARE(table->item(1, 3)->text(), QStringLiteral("不合格:稳定"));
    QCOMPARE(start(&d, "pushButton_OK"), QStringLiteral("未选择通道！"));
    auto* all = d.findChild<QPushButton*>("pushButton_All");
    all->click();
    QCOMPARE(all->text(), QStringLiteral("取消全选"));
    QVERIFY(box(0)->isChecked() && box(2)->isChecked() && !box(1)->isChecked());
    all->click();
    QVERIFY(!box(0)->isChecked() && !box(2)->isChecked());
    box(0)->setChecked(true);
    QCOMPARE(start(&d, "pushButton_OK"), QStringLiteral("accepted"));
    QCOMPARE(m_context.ChannelEnable, (QList<bool>{true, false, false}));
}

// The sample table has three fixed columns, then one per probe of a batch. With 4 per batch all
// three calibratable channels fit in one batch and are headed by their labels, P2 being the
// humidity channel left out. With 2 per batch the columns are numbered 1 and 2 instead.
void tst_CalibrationDialogs::runDialogHeaders_data()
{
    QTest::addColumn<int>("perBatch");
    QTest::addColumn<QStringList>("headers");
    QTest::newRow("one batch: its labels") << 4 << QStringList{"采集时间", "批次", "标准温度", "P1", "P3", "P4"};
    QTest::newRow("two batches: numbered") << 2 << QStringList{"采集时间", "批次", "标准温度", "通道1", "通道2"};
}

void tst_CalibrationDialogs::runDialogHeaders()
{
    QFETCH(int, perBatch);
    m_context.ProbeNumber = perBatch;
    m_context.CalibrationName = "HEAD";
    PriorCalibration d;
    d.SetSystemContext(&m_context);
    QStringList headers;
    for (int c = 0; c < d.sampleModel()->columnCount(); ++c)
        headers << d.sampleModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QTEST(headers, "headers");
    QVERIFY(d.findChild<QPushButton*>("pushButton_StartUp")->isEnabled());
    // Building the run dialog writes one audit line naming the calibration.
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("验前校准|创建验前校准：HEAD"));
    QVERIFY(d.findChild<QTextEdit*>("textEdit")->toPlainText().contains("A4/C5:5.500000"));
}

// Each row breaks one precondition of the run: a scan interval below one second, a configuration
// name that is not stored, one enable flag more than the configuration has channels, or a manual
// field device with this reference type.
void tst_CalibrationDialogs::runDialogSaysWhyItCannotStart_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::newRow("scan interval") << "interval" << "扫描间隔必须不小于1秒!";
    QTest::newRow("configuration") << "config" << "未找到通道配置!";
    QTest::newRow("channel flags") << "enable" << "通道选择与通道配置不符!";
    QTest::newRow("no source for the reference") << "reference" << "温度标准不可用!";
}

void tst_CalibrationDialogs::runDialogSaysWhyItCannotStart()
{
    QFETCH(QString, what);
    if (what == "interval") m_context.CalibrationDevice.ScanInterval = 0;
    if (what == "config") m_context.CalibrationDevice.ChannelConfig = "NONE";
    if (what == "enable") m_context.ChannelEnable << true;
    if (what == "reference") {
        m_context.FieldDevice.Mode = "手动";
        m_context.CriteriaDevice.Type = "RMQW-21";
    }
    PriorCalibration d;
    d.SetSystemContext(&m_context);
    QTEST(d.findChild<QLineEdit*>("lineEdit_Information")->text(), "reason");
    auto* start = d.findChild<QPushButton*>("pushButton_StartUp");
    QVERIFY(!start->isEnabled());
    // Calling the slot directly goes around the disabled button, and the run must still not start.
    d.pt_StartUp_clicked();
    QVERIFY(!d.isRunning());
}

// Each dialog drawn with its form, into the working directory to be looked at.
void tst_CalibrationDialogs::rendered()
{
    // The source holds one verdict of each kind, so ChannelSet shows enabled, invalid and failed
    // rows.
    QVERIFY(Tool::addCalibration("Prior", prior("SRC", m_config, {"合格", "无效", "合格", "不合格:稳定"}, {"0", "0", "0", "0"})));
    m_context.PriorName = "SRC";
    m_context.CalibrationName = "RENDER";
    m_context.CalibrationTemp = {100, 121, 134};
    PriorIndex* index = this->index(0);
    PosterioriIndex limits;
    limits.SetSystemContext(&m_context);
    ChannelConfirm confirm;
    confirm.SetSystemContext(&m_context);
    ChannelSet channels;
    channels.SetSystemContext(&m_context);
    PriorCalibration run;
    run.SetSystemContext(&m_context);
    // Each dialog with a button whose Chinese label it must draw.
    const QList<QPair<QWidget*, const char*>> dialogs{{index, "pushButton_Start"}, {&limits, "pushButton_Start"},
                                                      {&confirm, "pushButton_OK"}, {&channels, "pushButton_All"},
                                                      {&run, "pushButton_StartUp"}};
    // Counts pixels inside region, edges included, whose grey level is below 100.
    auto darkPixels = [](const QImage& image, const QRect& region) {
        int n = 0;
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x)
                n += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        return n;
    };
    for (const auto& dialog : dialogs) {
        dialog.first->show();
        auto* button = dialog.first->findChild<QPushButton*>(QLatin1String(dialog.second));
        QVERIFY2(button && button->isVisible(), dialog.second);
        // The button's rectangle in the dialog's coordinates, matching the grab of the whole
        // dialog.
        const QRect region(button->mapTo(dialog.first, QPoint(0, 0)), button->size());
        const QString text = button->text();
        const int withText = darkPixels(dialog.first->grab().toImage(), region);
        // A second grab with the label removed keeps frame and background, so the difference
        // counts only the text's pixels. The label is restored afterwards.
        button->setText(QString());
        const int without = darkPixels(dialog.first->grab().toImage(), region);
        button->setText(text);
        // Two CJK glyphs at the form's point size darken well over 20 pixels.
        QVERIFY2(withText - without > 20, qPrintable(QStringLiteral("%1 %2: %3 against %4")
                                                         .arg(dialog.second, text).arg(withText).arg(without)));
    }
}

QTEST_MAIN(tst_CalibrationDialogs)
#include "tst_CalibrationDialogs.moc"
