/*
 * Tests the acquisition device register page. Each test stores channel configurations and device
 * records through Tool, builds the page with openPage() and drives its widgets and slots as a user
 * would. It then checks the messages captured by m_prompt, the stored rows, the audit lines and
 * the context's connected devices. Connection tests run the page against a SimServer that
 * simulates the chosen model over TCP or a pty. SimFaults limits how many requests the simulator
 * answers, or slows it, so that each step of a connection test can be made to fail.
 */
#include "UnstarvedWaits.h"
#include "AcquisitionDevice.h"
#include "DevicePageFixture.h"
#include "collection/CreateCollectionDevice.h"
#include "core/SimInstrument.h"
#include "hm7731scpi/SimScpi7731.h"

#include <QTableWidget>
#include <QTcpServer>

// QtTest runs the private slots in declaration order and calls init() before each one; a slot
// ending in _data supplies the rows for the slot of the same name, which runs once per row.
class tst_AcquisitionDevice : public QObject, public DevicePageFixture<AcquisitionDevice>
{
    Q_OBJECT

private slots:
    void init();
    void viewRightsAndAudit_data();
    void viewRightsAndAudit();
    void numbering_data();
    void numbering();
    void saveChecksInOrder_data();
    void saveChecksInOrder();
    void registeredSerialIsModified_data();
    void registeredSerialIsModified();
    void rowClickFillsTheForm_data();
    void rowClickFillsTheForm();
    void connectedDevices();
    void deletion();
    void testPasses_data();
    void testPasses();
    void testFailures_data();
    void testFailures();
    void incompleteConnectionIsRefused_data();
    void incompleteConnectionIsRefused();
    void pageStaysLiveAndKeepsItsDriver();
    void pageDestroyedMidTest();

private:
    // By default the device is a 7731B-VS reached over the network, which is what most tests want.
    static void storeDevice(int number, const QString& serial, const QString& model = QStringLiteral("7731B-VS"),
                            const QString& mode = QStringLiteral("网络"));
    static void storeConfig(const QString& model, const QString& name, int count);
    // In the tests below, column 0 of the acquisition list holds the number, column 1 the
    // connection state and column 3 the serial number.
    static QStringList column(AcquisitionDevice& page, int column);
    // The field index follows the order of the list built in the definition: 0 number, 1 model, 2
    // serial, 3 interval, 4 rate, 5 configuration, 6 communication mode, 7 address and 8 port or
    // baud rate.
    static QString stored(const QString& serial, int field);
    void fillForm(AcquisitionDevice& page, const QString& model, const QString& serial, const QString& interval,
                  const QString& config);
    void linkTo(AcquisitionDevice& page, SimServer& sim, const QString& link);
    // silentFrom is handed on unchanged to runConnectionTest; an empty function is the default.
    QString runTest(AcquisitionDevice& page, const std::function<bool()>& silentFrom = {});
};

namespace {
// The selection is cleared before the search, so an empty or unknown name leaves no configuration
// selected; saveChecksInOrder relies on this for its "no configuration" case.
void selectConfig(AcquisitionDevice& page, const QString& name)
{
    auto* table = child<QTableWidget>(page, "tableWidget_ChannelList");
    table->clearSelection();
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->text() == name)
            table->selectRow(row);
}

// The instrument on the network at address and port, typed in.
void networkLink(AcquisitionDevice& page, const QString& address, const QString& port)
{
    // The network mode is chosen first, because in that mode lineEdit_Com holds the address and
    // lineEdit_BaudRate holds the port, as rowClickFillsTheForm checks.
    child<QComboBox>(page, "comboBox_Communication")->setCurrentText(QStringLiteral("网络"));
    typeInto(child<QLineEdit>(page, "lineEdit_Com"), address);
    typeInto(child<QLineEdit>(page, "lineEdit_BaudRate"), port);
}

// Selects the row and then calls the double-click slot directly with column 0, so the form is
// filled without any mouse events.
void clickRow(AcquisitionDevice& page, int row)
{
    auto* table = child<QTableWidget>(page, "tableWidget_AcquisitionList");
    table->selectRow(row);
    page.tw_Acquisition_doubleClicked(row, 0);
}
}

void tst_AcquisitionDevice::init()
{
    resetFixture();
}

// Every stored device gets interval 30, rate "默认" and configuration "配置A"; rowClickFillsTheForm
// expects exactly these values back in the form.
void tst_AcquisitionDevice::storeDevice(int number, const QString& serial, const QString& model, const QString& mode)
{
    Tool::Struct_AcquisitionDevice d;
    d.Number = number;
    d.Mode = model;
    d.SerialNumber = serial;
    d.ScanInterval = 30;
    d.ScanRate = QStringLiteral("默认");
    d.ChannelConfig = QStringLiteral("配置A");
    d.SignalMode = mode;
    // The address and the port or baud rate depend on mode. The serial path is the one that the
    // "serial port absent now" row expects to see in the form.
    d.IP_COM = mode == QStringLiteral("网络") ? QStringLiteral("192.168.1.50") : QStringLiteral("/dev/ttySIM-gone");
    d.Port_BaudRate = mode == QStringLiteral("网络") ? QStringLiteral("4001") : QStringLiteral("19200");
    // QVERIFY returns only from this helper; the failure is still recorded, but the calling test
    // carries on.
    QVERIFY(Tool::addAcquisitionDevice(d));
}

// A configuration made of what the model's driver offers for its first
// channels, checked by the driver itself before it is stored.
void tst_AcquisitionDevice::storeConfig(const QString& model, const QString& name, int count)
{
    // The driver for the model supplies every choice below, so the configuration holds only values
    // that this model offers.
    std::unique_ptr<Collection> driver(CreateCollectionDevice(model));
    QVERIFY(driver);
    // Six modules, each set to "1", are passed to GetChannelList to obtain the numbers of the
    // first count channels.
    const QString modules = QStringLiteral("1,1,1,1,1,1");
    const QStringList numbers = driver->GetChannelList(count, modules);
    // Needed before the loop, which reads numbers.at(i) for every i below count.
    QVERIFY(numbers.size() >= count);
    Tool::Struct_ChannelConfig c;
    c.Name = name;
    c.Time = QStringLiteral("2026-01-02 03:04:05");
    c.Mode = model;
    c.Module = modules;
    c.Number = count;
    // value(0) takes the first offered option, or an empty string if the driver offers none.
    c.CompensationMode = driver->GetCompensationList().value(0);
    c.CompensationValue = QStringLiteral("0");
    QList<Collection::Channel> channels;
    // Each channel takes the first type for its number, then the first range, wiring and unit for
    // that type; the same values go into both the Channel list and the per-channel lists of c.
    for (int i = 0; i < count; ++i) {
        const QString type = driver->GetTypeList(numbers.at(i).toInt()).value(0);
        Collection::Channel ch;
        ch.Number = numbers.at(i);
        ch.Type = type;
        ch.Range = driver->GetRangeList(type).value(0);
        ch.Wire = driver->GetWireList(type).value(0);
        ch.Unit = driver->GetUnitList(type).value(0);
        channels << ch;
        c.ChannelNumber << ch.Number;
        c.ChannelLabel << QStringLiteral("T%1").arg(i + 1);
        c.ChannelType << ch.Type;
        c.ChannelRange << ch.Range;
        c.ChannelWire << ch.Wire;
        c.ChannelUnit << ch.Unit;
        c.MX_B_M << QStringLiteral("1");
        c.MX_B_B << QStringLiteral("0");
        // Each of the seven coefficient lists gets one "0" per channel, so that every per-channel
        // list in c ends with count entries.
        for (QStringList* list : {&c.A_C0, &c.B_C1, &c.C_C2, &c.D_C3, &c.R0_C4, &c.A4_C5, &c.B4_C6})
            *list << QStringLiteral("0");
    }
    QString error;
    // The driver checks the channels before anything is written; on failure the message names the
    // model together with the driver's error text.
    QVERIFY2(driver->CheckChannel(channels, error), qPrintable(model + ": " + error));
    QVERIFY(Tool::addChannelConfig(c));
}

QStringList tst_AcquisitionDevice::column(AcquisitionDevice& page, int column)
{
    auto* table = child<QTableWidget>(page, "tableWidget_AcquisitionList");
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, column)->text();
    return texts;
}

QString tst_AcquisitionDevice::stored(const QString& serial, int field)
{
    // Reads every stored device, since an empty filter is passed, and scans the rows for the
    // serial.
    QList<Tool::Struct_AcquisitionDevice> rows;
    Tool::getAcquisitionDevice(rows, QString());
    for (const Tool::Struct_AcquisitionDevice& d : rows) {
        if (d.SerialNumber != serial)
            continue;
        const QStringList fields{QString::number(d.Number), d.Mode,       d.SerialNumber,
                                 QString::number(d.ScanInterval), d.ScanRate, d.ChannelConfig,
                                 d.SignalMode,               d.IP_COM,     d.Port_BaudRate};
        return fields.at(field);
    }
    return QStringLiteral("<none>");
}

void tst_AcquisitionDevice::fillForm(AcquisitionDevice& page, const QString& model, const QString& serial,
                                     const QString& interval, const QString& config)
{
    child<QComboBox>(page, "comboBox_Mode")->setCurrentText(model);
    typeInto(child<QLineEdit>(page, "lineEdit_SerialNumber"), serial);
    typeInto(child<QLineEdit>(page, "lineEdit_Interval"), interval);
    selectConfig(page, config);
}

void tst_AcquisitionDevice::linkTo(AcquisitionDevice& page, SimServer& sim, const QString& link)
{
    // Any link other than "tcp" opens a pty; the "closed" case in testFailures never calls linkTo.
    if (link == QLatin1String("tcp")) {
        QVERIFY(sim.listenTcp());
        networkLink(page, QStringLiteral("127.0.0.1"), QString::number(sim.tcpPort()));
    } else {
        QVERIFY(sim.openPty(newPtyPath()));
        child<QComboBox>(page, "comboBox_Communication")->setCurrentText(QStringLiteral("串口"));
        // The simulator's pty is not among the listed ports: typed in.
        auto* port = child<QComboBox>(page, "comboBox_Com");
        port->setCurrentText(sim.ptyPath());
        child<QComboBox>(page, "comboBox_BaudRate")->setCurrentText(QStringLiteral("9600"));
    }
}

QString tst_AcquisitionDevice::runTest(AcquisitionDevice& page, const std::function<bool()>& silentFrom)
{
    // Cleared so that value(0) is the first message of this run; it is an empty string if nothing
    // was shown.
    m_prompt.clear();
    runConnectionTest(page, "comboBox_Mode", silentFrom);
    return m_prompt.messages().value(0);
}

void tst_AcquisitionDevice::viewRightsAndAudit_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("remove");
    // Each row sets one combination of the save and delete rights.
    QTest::newRow("both") << true << true;
    QTest::newRow("without save") << false << true;
    QTest::newRow("without delete") << true << false;
}

void tst_AcquisitionDevice::viewRightsAndAudit()
{
    QFETCH(bool, save);
    QFETCH(bool, remove);
    // The rights are set on the context before openPage(), so the new page reads them when it is
    // built.
    m_context.CurrentUser.SaveAcquisition = save;
    m_context.CurrentUser.DeleteAcquisition = remove;
    auto page = openPage();
    QCOMPARE(child<QPushButton>(*page, "pushButton_Save")->isEnabled(), save);
    QCOMPARE(child<QPushButton>(*page, "pushButton_Delete")->isEnabled(), remove);
    // Opening the page writes exactly one audit line, the view entry, and it is attributed to the
    // operator "操作员".
    QCOMPARE(TestDatabase::auditLines(), QStringList{"采集设备|查看采集设备信息"});
    QCOMPARE(TestDatabase::audit().first().Operator, QStringLiteral("操作员"));
}

void tst_AcquisitionDevice::numbering_data()
{
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<int>("deleteLast");  // rows deleted from the end before the save
    QTest::addColumn<int>("expected");
    // The new number is the last stored number plus one, not the first free one: {1, 7} gives 8,
    // and an empty register gives 1.
    QTest::newRow("empty register") << QList<int>{} << 0 << 1;
    QTest::newRow("after the last row") << QList<int>{1, 2} << 0 << 3;
    QTest::newRow("gap kept: last plus one") << QList<int>{1, 7} << 0 << 8;
    // Deleting row 3 from {1, 2, 3} leaves 2 as the last number, so the new device gets 3 again.
    QTest::newRow("last row deleted frees its number") << QList<int>{1, 2, 3} << 1 << 3;
}

void tst_AcquisitionDevice::numbering()
{
    QFETCH(QList<int>, numbers);
    QFETCH(int, deleteLast);
    QFETCH(int, expected);
    storeConfig(QStringLiteral("7731B-VS"), QStringLiteral("配置A"), 2);
    for (int n : numbers)
        storeDevice(n, QStringLiteral("S%1").arg(n));
    auto page = openPage();
    // Each pass clicks the current last row and queues a Yes for the delete confirmation before
    // calling the slot.
    for (int i = 0; i < deleteLast; ++i) {
        clickRow(*page, child<QTableWidget>(*page, "tableWidget_AcquisitionList")->rowCount() - 1);
        m_prompt.answers << QMessageBox::Yes;
        page->pt_Delete_clicked();
    }
    fillForm(*page, QStringLiteral("7731B-VS"), QStringLiteral("NEW"), QStringLiteral("10"), QStringLiteral("配置A"));
    // Cleared so that the confirmation messages from the deletions are not compared with the save
    // message.
    m_prompt.clear();
    page->pt_Save_clicked();
    QCOMPARE(m_prompt.messages(), QStringList{"数据保存成功！"});
    QCOMPARE(stored(QStringLiteral("NEW"), 0), QString::number(expected));
    // The saved device shows as the last row, with its serial in column 3.
    QCOMPARE(column(*page, 3).last(), QStringLiteral("NEW"));
}

void tst_AcquisitionDevice::saveChecksInOrder_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");
    // Each row passes the checks before its own and fails a later one, which shows their order.
    // "interval 0" has a configuration, so the interval is checked before the configuration; "no
    // configuration" has an empty port, so the configuration is checked before the connection.
    QTest::newRow("no serial, nothing else") << "" << "" << "" << "" << "请先输入序列号！";
    QTest::newRow("empty interval") << "S1" << "" << "" << "4001" << "采集间隔必须大于0！";
    QTest::newRow("interval 0") << "S1" << "0" << "配置A" << "4001" << "采集间隔必须大于0！";
    QTest::newRow("no configuration") << "S1" << "30" << "" << "" << "请先选择配置文件！";
    // 70000 does not fit in the TCP port range of 0 to 65535, so the connection check refuses it.
    QTest::newRow("TCP port above 65535") << "S1" << "30" << "配置A" << "70000" << "连接信息错误！";
    QTest::newRow("TCP port empty") << "S1" << "30" << "配置A" << "" << "连接信息错误！";
}

void tst_AcquisitionDevice::saveChecksInOrder()
{
    QFETCH(QString, serial);
    QFETCH(QString, interval);
    QFETCH(QString, config);
    QFETCH(QString, port);
    QFETCH(QString, message);
    storeConfig(QStringLiteral("7731B-VS"), QStringLiteral("配置A"), 2);
    auto page = openPage();
    // The network mode and the port are set before the form is filled, so that only the serial,
    // interval and configuration differ between rows.
    child<QComboBox>(*page, "comboBox_Communication")->setCurrentText(QStringLiteral("网络"));
    typeInto(child<QLineEdit>(*page, "lineEdit_BaudRate"), port);
    fillForm(*page, QStringLiteral("7731B-VS"), serial, interval, config);
    page->pt_Save_clicked();
    QCOMPARE(m_prompt.messages(), QStringList{message});
    // Rejected input is reported under the title "警告".
    QCOMPARE(m_prompt.shown.first().title, QStringLiteral("警告"));
    // The list stays empty and the audit holds only the view entry, so nothing was saved or
    // logged.
    QCOMPARE(column(*page, 0), QStringList());
    QCOMPARE(TestDatabase::audit().size(), 1);
}

void tst_AcquisitionDevice::registeredSerialIsModified_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QStringList>("audit");
    // The interval stays at the stored 30, so no interval line is logged; the configuration
    // changes from "配置A" to "配置B", so its line is logged in every row.
    QTest::newRow("speed only") << "30" << "中速"
                                << QStringList{"采集设备|修改扫描速率为:中速", "采集设备|修改S7通道：配置B"};
    QTest::newRow("interval and speed")
        << "60" << "快速"
        << QStringList{"采集设备|修改扫描间隔为:60", "采集设备|修改扫描速率为:快速", "采集设备|修改S7通道：配置B"};
    QTest::newRow("neither") << "30" << "默认" << QStringList{"采集设备|修改S7通道：配置B"};
}

// The stored number and model stay although the form shows another model.
void tst_AcquisitionDevice::registeredSerialIsModified()
{
    QFETCH(QString, interval);
    QFETCH(QString, rate);
    QFETCH(QStringList, audit);
    // The configuration belongs to the 7732B, while device S7 is stored as a 7731B-VS numbered 7.
    storeConfig(QStringLiteral("7732B"), QStringLiteral("配置B"), 2);
    storeDevice(7, QStringLiteral("S7"));
    auto page = openPage();
    fillForm(*page, QStringLiteral("7732B"), QStringLiteral("S7"), interval, QStringLiteral("配置B"));
    auto* rates = child<QComboBox>(*page, "comboBox_Rate");
    if (rates->findText(rate) < 0)
        rates->addItem(rate);  // "默认" is not a 7732B speed; kept as the stored one
    rates->setCurrentText(rate);
    networkLink(*page, QStringLiteral("10.0.0.9"), QStringLiteral("502"));
    page->pt_Save_clicked();
    QCOMPARE(m_prompt.messages(), QStringList{"数据保存成功！"});
    // A save for a serial already in the register updates that row and keeps its number and model,
    // even though the form shows another model.
    QCOMPARE(stored(QStringLiteral("S7"), 0), QStringLiteral("7"));
    QCOMPARE(stored(QStringLiteral("S7"), 1), QStringLiteral("7731B-VS"));
    QCOMPARE(stored(QStringLiteral("S7"), 3), interval);
    QCOMPARE(stored(QStringLiteral("S7"), 4), rate);
    QCOMPARE(stored(QStringLiteral("S7"), 5), QStringLiteral("配置B"));
    QCOMPARE(stored(QStringLiteral("S7"), 7), QStringLiteral("10.0.0.9"));
    QCOMPARE(stored(QStringLiteral("S7"), 8), QStringLiteral("502"));
    QCOMPARE(column(*page, 0), QStringList{"7"});
    // mid(1) skips the view entry written when the page was opened.
    QCOMPARE(TestDatabase::auditLines().mid(1), audit);
}

void tst_AcquisitionDevice::rowClickFillsTheForm_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("parameter");
    QTest::newRow("network") << "网络" << "192.168.1.50" << "4001";
    QTest::newRow("serial port absent now") << "串口" << "/dev/ttySIM-gone" << "19200";
}

void tst_AcquisitionDevice::rowClickFillsTheForm()
{
    QFETCH(QString, mode);
    QFETCH(QString, address);
    QFETCH(QString, parameter);
    // Two configurations are stored and the device uses the second, 配置A, so the check below shows
    // that the row click selects the device's configuration and not simply the first row.
    storeConfig(QStringLiteral("7731B-HT"), QStringLiteral("配置0"), 1);
    storeConfig(QStringLiteral("7731B-HT"), QStringLiteral("配置A"), 1);
    storeDevice(3, QStringLiteral("HT-3"), QStringLiteral("7731B-HT"), mode);
    auto page = openPage();
    clickRow(*page, 0);
    QCOMPARE(child<QComboBox>(*page, "comboBox_Mode")->currentText(), QStringLiteral("7731B-HT"));
    QCOMPARE(child<QLineEdit>(*page, "lineEdit_SerialNumber")->text(), QStringLiteral("HT-3"));
    QCOMPARE(child<QLineEdit>(*page, "lineEdit_Interval")->text(), QStringLiteral("30"));
    QCOMPARE(child<QComboBox>(*page, "comboBox_Rate")->currentText(), QStringLiteral("默认"));
    QCOMPARE(child<QComboBox>(*page, "comboBox_Communication")->currentText(), mode);
    const bool network = mode == QStringLiteral("网络");
    // Only the controls for the row's communication mode are visible: the line edit for the
    // network mode, and the port and baud rate combo boxes for the serial mode.
    QCOMPARE(child<QLineEdit>(*page, "lineEdit_Com")->isVisible(), network);
    QCOMPARE(child<QComboBox>(*page, "comboBox_Com")->isVisible(), !network);
    QCOMPARE(child<QComboBox>(*page, "comboBox_BaudRate")->isVisible(), !network);
    if (network) {
        QCOMPARE(child<QLineEdit>(*page, "lineEdit_Com")->text(), address);
        QCOMPARE(child<QLineEdit>(*page, "lineEdit_BaudRate")->text(), parameter);
    } else {
        QCOMPARE(child<QComboBox>(*page, "comboBox_Com")->currentText(), address);
        QCOMPARE(child<QComboBox>(*page, "comboBox_BaudRate")->currentText(), parameter);
    }
    const QList<QTableWidgetItem*> selected = child<QTableWidget>(*page, "tableWidget_ChannelList")->selectedItems();
    QVERIFY(!selected.isEmpty());
    QCOMPARE(selected.first()->text(), QStringLiteral("配置A"));
    // No entry of the context's ConnectedDevices matches this device, so the indicator reads
    // "未连接".
    QCOMPARE(child<QPushButton>(*page, "pushButton_Connect")->text(), QStringLiteral("未连接"));
}

// A save while the indicator shows connected puts the record into the run's
// connected instruments, replacing an entry of the same number.
void tst_AcquisitionDevice::connectedDevices()
{
    storeConfig(QStringLiteral("7731B-VS"), QStringLiteral("配置A"), 2);
    storeDevice(1, QStringLiteral("S1"));
    storeDevice(2, QStringLiteral("S2"));
    // The entry holds only a number, a serial and interval 5; the save below must replace it with
    // the full record from the form.
    Tool::Struct_AcquisitionDevice old;
    old.Number = 2;
    old.SerialNumber = QStringLiteral("S2");
    old.ScanInterval = 5;
    m_context.ConnectedDevices << old;
    auto page = openPage();
    // Only row 2 shows as connected, matching the entry for number 2 in ConnectedDevices.
    QCOMPARE(column(*page, 1), (QStringList{"未连接", "已连接"}));

    clickRow(*page, 1);
    auto* indicator = child<QPushButton>(*page, "pushButton_Connect");
    QCOMPARE(indicator->text(), QStringLiteral("已连接"));
    typeInto(child<QLineEdit>(*page, "lineEdit_Interval"), QStringLiteral("45"));
    page->pt_Save_clicked();
    // The list still holds one entry, now carrying the form's interval of 45 and the stored model,
    // so the old entry was replaced rather than added to.
    QCOMPARE(m_context.ConnectedDevices.size(), 1);
    QCOMPARE(m_context.ConnectedDevices.first().ScanInterval, 45);
    QCOMPARE(m_context.ConnectedDevices.first().Mode, QStringLiteral("7731B-VS"));
    // After the save, the indicator reads not connected.
    QCOMPARE(indicator->text(), QStringLiteral("未连接"));

    // Not connected: a save changes nothing in the list.
    clickRow(*page, 0);
    QCOMPARE(indicator->text(), QStringLiteral("未连接"));
    page->pt_Save_clicked();
    QCOMPARE(m_context.ConnectedDevices.size(), 1);
    // Saving device 1 leaves column 1 as it was, and row 2 still shows as connected.
    QCOMPARE(column(*page, 1), (QStringList{"未连接", "已连接"}));

    // A rebuilt page shows the state again.
    page = openPage();
    QCOMPARE(column(*page, 1), (QStringList{"未连接", "已连接"}));
}

void tst_AcquisitionDevice::deletion()
{
    storeConfig(QStringLiteral("7731B-VS"), QStringLiteral("配置A"), 2);
    storeDevice(1, QStringLiteral("S1"));
    storeDevice(2, QStringLiteral("S2"));
    Tool::Struct_AcquisitionDevice connected;
    connected.Number = 2;
    connected.SerialNumber = QStringLiteral("S2");
    m_context.ConnectedDevices << connected;
    auto page = openPage();
    // No row is selected yet, so the slot only asks for a selection.
    page->pt_Delete_clicked();
    QCOMPARE(m_prompt.messages(), QStringList{"请先选择需要删除的文件！"});

    clickRow(*page, 1);
    m_prompt.clear();
    // The answers are used in order: the first confirmation is refused with No and the second is
    // accepted with Yes.
    m_prompt.answers << QMessageBox::No << QMessageBox::Yes;
    page->pt_Delete_clicked();
    QCOMPARE(column(*page, 3), (QStringList{"S1", "S2"}));
    page->pt_Delete_clicked();
    QCOMPARE(m_prompt.messages(), (QStringList{"S2:是否删除?", "S2:是否删除?"}));
    QCOMPARE(column(*page, 3), QStringList{"S1"});
    // Deleting S2 also removes its entry from the context's connected devices.
    QVERIFY(m_context.ConnectedDevices.isEmpty());
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("采集设备|删除采集设备：S2"));
    // The form still holds S2, and the next block relies on this.
    QCOMPARE(child<QLineEdit>(*page, "lineEdit_SerialNumber")->text(), QStringLiteral("S2"));

    // The name still shows S2: a second deletion removes nothing and is a
    // failure, not a second entry.
    const QStringList audited = TestDatabase::auditLines();
    m_prompt.clear();
    m_prompt.answers << QMessageBox::Yes;
    page->pt_Delete_clicked();
    QCOMPARE(m_prompt.messages(), (QStringList{"S2:是否删除?", "删除数据失败！"}));
    QCOMPARE(column(*page, 3), QStringList{"S1"});
    QCOMPARE(TestDatabase::auditLines(), audited);
}

void tst_AcquisitionDevice::testPasses_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("id");
    // id is the text that the simulator of each model reports; a passing test must put it into the
    // serial number field.
    const struct
    {
        const char* model;
        const char* id;
    } models[] = {{"7731B-VS", "OV,7731B-VS,SIM0731V,1.00"},
                  {"7731B-TC", "7731B00042"},
                  {"7732B", "7732B00077"},
                  {"7731B-HT", "OV,7731B-HT,SIM0731H,1.00"}};
    // Four models, two links and two configuration states give sixteen rows.
    for (const auto& m : models)
        for (const char* link : {"tcp", "pty"})
            for (bool configured : {true, false})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2%3").arg(m.model, link,
                                                                      configured ? "" : " without configuration")))
                    << m.model << link << configured << m.id;
}

void tst_AcquisitionDevice::testPasses()
{
    QFETCH(QString, model);
    QFETCH(QString, link);
    QFETCH(bool, configured);
    QFETCH(QString, id);
    storeConfig(model, QStringLiteral("配置A"), 2);
    SimServer sim(createSimInstrument(model));
    auto page = openPage();
    // The serial is left empty so that only the test can fill it; without configuration no row is
    // selected.
    fillForm(*page, model, QString(), QStringLiteral("30"), configured ? QStringLiteral("配置A") : QString());
    linkTo(*page, sim, link);
    // Counted after the page has opened, so only the lines written by the test are compared.
    const int auditBefore = TestDatabase::audit().size();
    AwaitRealEvent realEvents(m_clock);
    QCOMPARE(runTest(*page), QStringLiteral("设备测试成功！"));
    QCOMPARE(m_prompt.shown.first().title, QStringLiteral("提示"));
    QCOMPARE(child<QLineEdit>(*page, "lineEdit_SerialNumber")->text(), id);
    QCOMPARE(child<QPushButton>(*page, "pushButton_Connect")->text(), QStringLiteral("已连接"));
    QCOMPARE(TestDatabase::auditLines().mid(auditBefore), QStringList{"采集设备|测试采集设备通讯连接"});
    // A connection test by itself never adds the device to the context's connected devices; only a
    // save does that.
    QVERIFY(m_context.ConnectedDevices.isEmpty());
    // Only the 7731B-VS and 7731B-HT simulators are checked for enabled channels: channels "1" and
    // "2" from the two-channel configuration, or none when no configuration is selected.
    if (model == QLatin1String("7731B-VS") || model == QLatin1String("7731B-HT")) {
        QStringList expected;
        if (configured)
            expected << QStringLiteral("1") << QStringLiteral("2");
        QCOMPARE(sim.as<SimScpi7731>()->enabledChannels(), expected);
    }
}

void tst_AcquisitionDevice::testFailures_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("answered");  // requests answered before the instrument falls silent
    QTest::addColumn<QString>("message");
    const struct
    {
        int answered;
        const char* message;
    } steps[] = {{0, "设备连接失败！"},
                 {1, "获取序列号失败！"},
                 {2, "同步设备时间失败！"},
                 {3, "通道设置失败,请退出重试!"}};
    // Each model gets four TCP rows and one pty row; with the two rows below, the table has 22
    // rows.
    for (const char* model : {"7731B-VS", "7731B-TC", "7732B", "7731B-HT"}) {
        for (const auto& step : steps)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(model, step.message)))
                << model << "tcp" << step.answered << step.message;
        QTest::newRow(qPrintable(QStringLiteral("%1 pty 获取序列号失败！").arg(model)))
            << model << "pty" << 1 << "获取序列号失败！";
    }
    // Only the 7732B is given its scan interval; it is its last request.
    QTest::newRow("7732B 采集间隔设置失败") << "7732B" << "tcp" << 12 << "采集间隔设置失败,请退出重试!";
    // "closed" uses no simulator link; the port is picked so that no server listens on it.
    QTest::newRow("nothing listens") << "7731B-VS" << "closed" << 0 << "设备连接失败！";
}

// Every failing step ends the test with its text under "提示"; the
// indicator stays not connected and the serial number as it was.
void tst_AcquisitionDevice::testFailures()
{
    QFETCH(QString, model);
    QFETCH(QString, link);
    QFETCH(int, answered);
    QFETCH(QString, message);
    storeConfig(model, QStringLiteral("配置A"), 2);
    SimServer sim(createSimInstrument(model));
    SimFaults faults;
    // The simulator answers only the first answered requests and stays silent after them.
    faults.answerLimit = answered;
    sim.setFaults(faults);
    auto page = openPage();
    fillForm(*page, model, QStringLiteral("KEEP"), QStringLiteral("30"), QStringLiteral("配置A"));
    std::function<bool()> silentFrom;
    if (link == QLatin1String("closed")) {
        // Listening on a free local port and closing it at once yields a port number with no
        // server behind it.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        networkLink(*page, QStringLiteral("127.0.0.1"), QString::number(port));
    } else {
        linkTo(*page, sim, link);
        // The steps before the failing one pass as they would in the field.
        silentFrom = [&sim, answered] { return sim.requests().size() > answered; };
    }
    QCOMPARE(runTest(*page, silentFrom), message);
    QCOMPARE(m_prompt.shown.first().title, QStringLiteral("提示"));
    // A failure leaves the serial field untouched, so the "KEEP" typed in by fillForm remains.
    QCOMPARE(child<QLineEdit>(*page, "lineEdit_SerialNumber")->text(), QStringLiteral("KEEP"));
    QCOMPARE(child<QPushButton>(*page, "pushButton_Connect")->text(), QStringLiteral("未连接"));
    // The model combo box is enabled again after a failed test.
    QVERIFY(child<QComboBox>(*page, "comboBox_Mode")->isEnabled());
    // Proves that the failing request was actually sent, so the message comes from the intended
    // step.
    if (link != QLatin1String("closed"))
        QVERIFY(sim.requests().size() > answered);
}

void tst_AcquisitionDevice::incompleteConnectionIsRefused_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("parameter");
    QTest::newRow("serial without a port") << "串口" << "" << "9600";
    QTest::newRow("network without address") << "网络" << "" << "4001";
    QTest::newRow("network without port") << "网络" << "127.0.0.1" << "";
    QTest::newRow("TCP port 70000") << "网络" << "127.0.0.1" << "70000";
    // 65536 is the first value above the largest TCP port.
    QTest::newRow("TCP port 65536") << "网络" << "127.0.0.1" << "65536";
}

void tst_AcquisitionDevice::incompleteConnectionIsRefused()
{
    QFETCH(QString, mode);
    QFETCH(QString, address);
    QFETCH(QString, parameter);
    auto page = openPage();
    if (mode == QStringLiteral("网络")) {
        networkLink(*page, address, parameter);
    } else {
        child<QComboBox>(*page, "comboBox_Communication")->setCurrentText(mode);
        child<QComboBox>(*page, "comboBox_Com")->setCurrentText(address);
    }
    // The real button is clicked, so the check runs through the same path a user takes.
    child<QPushButton>(*page, "pushButton_Test")->click();
    QCOMPARE(m_prompt.messages(), QStringList{"连接信息错误！"});
    QCOMPARE(m_prompt.shown.first().title, QStringLiteral("警告"));
    // The refusal happens before any test starts: the page is idle, the model can still be
    // changed, and no test line joins the view entry in the audit.
    QVERIFY(page->IsTestIdle());
    QVERIFY(child<QComboBox>(*page, "comboBox_Mode")->isEnabled());
    QCOMPARE(TestDatabase::audit().size(), 1);
}

// The worker blocks on the instrument, not the page: queued events run
// meanwhile, and the choices that would replace the driver are refused.
void tst_AcquisitionDevice::pageStaysLiveAndKeepsItsDriver()
{
    storeConfig(QStringLiteral("7731B-VS"), QStringLiteral("配置A"), 2);
    // A stored 7732B row gives the test something to click while the test is running, and again
    // afterwards.
    storeDevice(1, QStringLiteral("OTHER"), QStringLiteral("7732B"));
    SimServer sim(createSimInstrument(QStringLiteral("7731B-VS")));
    SimFaults faults;
    // The delay keeps the test running long enough for the timer and the row click below.
    faults.delayMs = 300;
    sim.setFaults(faults);
    auto page = openPage();
    fillForm(*page, QStringLiteral("7731B-VS"), QString(), QStringLiteral("30"), QStringLiteral("配置A"));
    linkTo(*page, sim, QStringLiteral("tcp"));
    AwaitRealEvent realEvents(m_clock);

    bool ranDuringTest = false;
    // Fires 20 ms after the start; if it finds the test still running, queued events were
    // delivered while the worker waited.
    QTimer::singleShot(20, page.get(), [&] { ranDuringTest = !page->IsTestIdle(); });
    child<QPushButton>(*page, "pushButton_Test")->click();
    QVERIFY(!page->IsTestIdle());
    QVERIFY(!child<QComboBox>(*page, "comboBox_Mode")->isEnabled());
    // Clicking a row during the test does not change the model, so the driver in use stays in
    // place.
    clickRow(*page, 0);
    QCOMPARE(child<QComboBox>(*page, "comboBox_Mode")->currentText(), QStringLiteral("7731B-VS"));
    QTRY_VERIFY(ranDuringTest);

    // Allows up to 60 s, because every answer from the simulator is delayed.
    QTRY_VERIFY_WITH_TIMEOUT(page->IsTestIdle(), 60000);
    QCOMPARE(m_prompt.messages(), QStringList{"设备测试成功！"});
    QCOMPARE(child<QLineEdit>(*page, "lineEdit_SerialNumber")->text(), QStringLiteral("OV,7731B-VS,SIM0731V,1.00"));
    clickRow(*page, 0);
    // Once the page is idle, the same click loads the row's 7732B model into the form.
    QCOMPARE(child<QComboBox>(*page, "comboBox_Mode")->currentText(), QStringLiteral("7732B"));
}

// Leaving while the instrument does not answer waits for the worker.
void tst_AcquisitionDevice::pageDestroyedMidTest()
{
    // The lambda links the page to the simulator over a pty; leaveDuringSilentTest handles the
    // rest with the 7732B model and the given combo box name.
    leaveDuringSilentTest("comboBox_Mode", QStringLiteral("7732B"), [this](AcquisitionDevice& page, SimServer& sim) {
        linkTo(page, sim, QStringLiteral("pty"));
    });
}

// QTEST_MAIN creates the application and runs the test slots; the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_AcquisitionDevice)
#include "tst_AcquisitionDevice.moc"
