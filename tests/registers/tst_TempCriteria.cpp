/*
 * Checks the temperature reference page: which reference types it offers, which controls each type
 * enables, how it loads and stores its settings, and how it tests the connection to a simulated
 * instrument. Each test sets up the shared context (connected instruments, field source and stored
 * reference), opens the page through the fixture, and closes it by resetting the pointer; closing
 * is when the settings go to the database and the context. With Bluetooth LE built in, init
 * installs a fake backend with no adapter, and cleanup removes it before it is freed. The last
 * three tests hand the page to fixture helpers covering all-or-nothing writes, a disk with no
 * room, and leaving during a test.
 */
#include "DevicePageFixture.h"
#include "NoPageLeft.h"
#include "TempCriteria.h"
#ifdef HM_WITH_BLE
#include "hm3950b/FakeBleBackend.h"
#include "hm3950b/Hm3950bSim.h"
#include "transport/ble/BleCentral.h"
#endif

#include <QLabel>
#include <QSqlQuery>

// The fixture base is instantiated for the TempCriteria page; unqualified helpers such as
// openPage, child, setting and m_context come from it.
class tst_TempCriteria : public QObject, public DevicePageFixture<TempCriteria>
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void typeList_data();
    void typeList();
    void typeChoice_data();
    void typeChoice();
    void storedTypeAndConnection_data();
    void storedTypeAndConnection();
    void leavingStoresTheSettings();
    void coefficientTexts_data();
    void coefficientTexts();
    void connectionTest_data();
    void connectionTest();
    void bluetoothNames();
    void keysAreWrittenAllOrNone_data();
    void keysAreWrittenAllOrNone();
    void typeChangeWithoutRoom_data();
    void typeChangeWithoutRoom();
    void leavingDuringATest();

private:
    // The item texts, in the box's order.
    static QStringList items(QComboBox* box);

#ifdef HM_WITH_BLE
    // Present only with Bluetooth LE; installed as BleCentral's backend for the length of one
    // test.
    std::unique_ptr<FakeBleBackend> m_ble;
#endif
};

namespace {
const char* const kCoefficients[] = {"lineEdit_R0", "lineEdit_A4", "lineEdit_B4", "lineEdit_A",
                                     "lineEdit_B",  "lineEdit_C",  "lineEdit_D"};
const char* const kKeys[] = {"Criteria_R0", "Criteria_A4", "Criteria_B4", "Criteria_A",
                             "Criteria_B",  "Criteria_C",  "Criteria_D"};

// Builds an acquisition device record whose serial is derived from the number; for example, 2
// gives S2.
Tool::Struct_AcquisitionDevice device(int number, const QString& model)
{
    Tool::Struct_AcquisitionDevice d;
    d.Number = number;
    d.Mode = model;
    d.SerialNumber = QStringLiteral("S%1").arg(number);
    return d;
}

// True when every named widget is enabled; an empty list gives true.
bool enabled(QWidget& page, const QStringList& names)
{
    bool all = true;
    for (const QString& name : names)
        all = all && page.findChild<QWidget*>(name)->isEnabled();
    return all;
}

// True when no named widget is enabled, so this is not the negation of enabled(): with one enabled
// widget and one disabled, both return false.
bool disabled(QWidget& page, const QStringList& names)
{
    bool none = true;
    for (const QString& name : names)
        none = none && !page.findChild<QWidget*>(name)->isEnabled();
    return none;
}

// The probe settings, which only some types enable.
const QStringList kProbe{"comboBox_Range", "comboBox_Wire", "lineEdit_R0", "lineEdit_A4", "lineEdit_B4",
                         "lineEdit_A",     "lineEdit_B",    "lineEdit_C",  "lineEdit_D"};
// The serial link settings and the test button.
const QStringList kConnection{"comboBox_Com", "comboBox_BaudRate", "pushButton_Test"};
}

void tst_TempCriteria::init()
{
    resetFixture();
#ifdef HM_WITH_BLE
    m_ble = std::make_unique<FakeBleBackend>();
    // With the adapter missing, ORVEL 3950B is left out of the type list unless a row turns the
    // adapter on.
    m_ble->setAdapter(BleBackend::Adapter::Missing);
    BleCentral::setBackend(m_ble.get());
#endif
}

void tst_TempCriteria::cleanup()
{
#ifdef HM_WITH_BLE
    // The backend is unset before the fake is destroyed, so BleCentral never holds a pointer to a
    // freed object.
    BleCentral::setBackend(nullptr);
    m_ble.reset();
#endif
}

QStringList tst_TempCriteria::items(QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

void tst_TempCriteria::typeList_data()
{
    QTest::addColumn<QStringList>("connected");
    QTest::addColumn<QString>("source");  // empty: no source connected
    QTest::addColumn<bool>("bluetooth");
    QTest::addColumn<QStringList>("head");
    // The list is built in this order: CH001 when a Fluke 1586A is connected; the field source's
    // model when one is connected and it is not 手动; these six fixed references; ORVEL 3950B when
    // the adapter is on; and 手动 last. For example, "1586A and source" gives nine items.
    const QStringList refs{"OV 582C", "FLUKE 1551", "FLUKE 1552", "FLUKE 1523", "FLUKE 1524-1", "FLUKE 1524-2"};
    QTest::newRow("nothing connected") << QStringList() << QString() << false << refs + QStringList{"手动"};
    QTest::newRow("a 7731B-VS is no channel reference")
        << QStringList{"7731B-VS"} << QString() << false << refs + QStringList{"手动"};
    QTest::newRow("1586A") << QStringList{"7731B-VS", "Fluke 1586A"} << QString() << false
                           << QStringList{"CH001"} + refs + QStringList{"手动"};
    QTest::newRow("source") << QStringList() << "RMHB-11" << false << QStringList{"RMHB-11"} + refs + QStringList{"手动"};
    QTest::newRow("1586A and source") << QStringList{"Fluke 1586A"} << "RMHB-11" << false
                                      << QStringList{"CH001", "RMHB-11"} + refs + QStringList{"手动"};
    QTest::newRow("manual source is no reference") << QStringList() << "手动" << false << refs + QStringList{"手动"};
#ifdef HM_WITH_BLE
    QTest::newRow("Bluetooth adapter") << QStringList() << QString() << true
                                       << refs + QStringList{"ORVEL 3950B", "手动"};
#endif
}

void tst_TempCriteria::typeList()
{
    QFETCH(QStringList, connected);
    QFETCH(QString, source);
    QFETCH(bool, bluetooth);
    QFETCH(QStringList, head);
    for (int i = 0; i < connected.size(); ++i)
        m_context.ConnectedDevices << device(i + 1, connected.at(i));
    m_context.FieldDevice.Mode = source;
    // The source counts as connected whenever a model is given, so an empty string is the only way
    // to leave it out.
    m_context.FieldDevice.ConnectState = !source.isEmpty();
#ifdef HM_WITH_BLE
    if (bluetooth)
        m_ble->setAdapter(BleBackend::Adapter::On);
#else
    Q_UNUSED(bluetooth)
#endif
    auto page = openPage();
    QCOMPARE(items(child<QComboBox>(*page, "comboBox_Type")), head);
    // Opening the page writes exactly one audit line, the view entry.
    QCOMPARE(TestDatabase::auditLines(), QStringList{"温度标准|查看温度标准信息"});
}

void tst_TempCriteria::typeChoice_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("instrumentConnected");
    QTest::addColumn<bool>("probe");
    QTest::addColumn<bool>("connection");
    QTest::addColumn<QString>("indicator");
    QTest::addColumn<QStringList>("ranges");
    QTest::addColumn<QStringList>("wires");
    const QStringList all{"ITS90", "PT385", "PT392", "CVD"};
    const QStringList wires{"二线制", "三线制", "四线制"};
    // CH001 enables only the probe settings, with all four ranges and three wirings, and shows
    // connected. 手动 and the source's own reading enable neither group, offer only ITS90 and
    // four-wire, and show connected. OV 582C enables both groups and 1523 only the link; both show
    // not connected until tested.
    QTest::newRow("CH001 with a connected instrument")
        << "CH001" << true << true << false << "已连接" << all << wires;
    QTest::newRow("manual") << "手动" << false << false << false << "已连接" << QStringList{"ITS90"}
                            << QStringList{"四线制"};
    QTest::newRow("the source's own reading") << "RMQW-22" << false << false << false << "已连接"
                                              << QStringList{"ITS90"} << QStringList{"四线制"};
    QTest::newRow("582C takes probe settings") << "OV 582C" << false << true << true << "未连接"
                                               << QStringList{"ITS90"} << QStringList{"四线制"};
    QTest::newRow("1523") << "FLUKE 1523" << false << false << true << "未连接" << QStringList{"ITS90"}
                          << QStringList{"四线制"};
}

void tst_TempCriteria::typeChoice()
{
    QFETCH(QString, type);
    QFETCH(bool, instrumentConnected);
    QFETCH(bool, probe);
    QFETCH(bool, connection);
    QFETCH(QString, indicator);
    QFETCH(QStringList, ranges);
    QFETCH(QStringList, wires);
    m_context.ConnectedDevices << device(1, QStringLiteral("Fluke 1586A"));
    // The field source is connected, so its model RMQW-22 is among the offered types.
    m_context.FieldDevice.Mode = QStringLiteral("RMQW-22");
    m_context.FieldDevice.ConnectState = true;
    m_context.CriteriaDevice.Type = QStringLiteral("FLUKE 1552");
    auto page = openPage();
    // The 1586A is present while the page builds its list, and stays connected only for the CH001
    // row.
    if (!instrumentConnected)
        m_context.ConnectedDevices.clear();
    child<QComboBox>(*page, "comboBox_Type")->setCurrentText(type);
    QVERIFY(probe ? enabled(*page, kProbe) : disabled(*page, kProbe));
    QVERIFY(connection ? enabled(*page, kConnection) : disabled(*page, kConnection));
    QCOMPARE(child<QPushButton>(*page, "pushButton_Connect")->text(), indicator);
    QCOMPARE(items(child<QComboBox>(*page, "comboBox_Range")), ranges);
    QCOMPARE(items(child<QComboBox>(*page, "comboBox_Wire")), wires);
}

void tst_TempCriteria::storedTypeAndConnection_data()
{
    QTest::addColumn<QString>("storedType");
    QTest::addColumn<bool>("storedConnected");
    QTest::addColumn<QString>("instrument");  // the one connected acquisition instrument, if any
    QTest::addColumn<bool>("sourceConnected");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("connected");
    // A stored type comes back only while it is still offered. CH001 shows connected whenever a
    // 1586A is, a source reading shows connected while the source is, 手动 always shows connected,
    // and the fixed references keep their stored state.
    QTest::newRow("CH001 with a 1586A") << "CH001" << false << "Fluke 1586A" << false << "CH001" << true;
    // CH001 is not offered without a 1586A: the first type is shown, and it
    // has not been tested.
    QTest::newRow("CH001 not offered") << "CH001" << true << "7731B-VS" << false << "OV 582C" << false;
    QTest::newRow("source reading, source connected") << "RMHB-13" << false << "" << true << "RMHB-13" << true;
    QTest::newRow("source reading, source gone") << "RMHB-13" << true << "" << false << "OV 582C" << false;
    QTest::newRow("manual") << "手动" << false << "" << false << "手动" << true;
    QTest::newRow("tested this run") << "FLUKE 1551" << true << "" << false << "FLUKE 1551" << true;
    QTest::newRow("not tested") << "FLUKE 1551" << false << "" << false << "FLUKE 1551" << false;
}

void tst_TempCriteria::storedTypeAndConnection()
{
    QFETCH(QString, storedType);
    QFETCH(bool, storedConnected);
    QFETCH(QString, instrument);
    QFETCH(bool, sourceConnected);
    QFETCH(QString, shown);
    QFETCH(bool, connected);
    if (!instrument.isEmpty())
        m_context.ConnectedDevices << device(1, instrument);
    // The source model is the same in every row; only its connection changes.
    m_context.FieldDevice.Mode = QStringLiteral("RMHB-13");
    m_context.FieldDevice.ConnectState = sourceConnected;
    m_context.CriteriaDevice.Type = storedType;
    m_context.CriteriaDevice.ConnectState = storedConnected;
    auto page = openPage();
    QCOMPARE(child<QComboBox>(*page, "comboBox_Type")->currentText(), shown);
    QCOMPARE(child<QPushButton>(*page, "pushButton_Connect")->text(), connected ? "已连接" : "未连接");
    // Closing the page writes the shown type and state back into the context, which is checked
    // next.
    page.reset();
    QCOMPARE(m_context.CriteriaDevice.Type, shown);
    QCOMPARE(m_context.CriteriaDevice.ConnectState, connected);
}

// Leaving rewrites the twelve keys and the context; a changed type is
// audited first. The serial number and state stay out of the database.
void tst_TempCriteria::leavingStoresTheSettings()
{
    m_context.CriteriaDevice.Type = QStringLiteral("FLUKE 1523");
    m_context.CriteriaDevice.SerialNumber = QStringLiteral("SN-9");
    m_context.CriteriaDevice.Range = QStringLiteral("ITS90");
    m_context.CriteriaDevice.Wire = QStringLiteral("四线制");
    m_context.CriteriaDevice.COM = QStringLiteral("/dev/ttySIM-gone");
    m_context.CriteriaDevice.BaudRate = 2400;
    m_context.CriteriaDevice.A = 0.0039083;
    m_context.CriteriaDevice.R0 = 100.0;
    auto page = openPage();
    // A port that does not exist is still shown as stored.
    QCOMPARE(child<QComboBox>(*page, "comboBox_Com")->currentText(), QStringLiteral("/dev/ttySIM-gone"));
    QCOMPARE(child<QLineEdit>(*page, "lineEdit_A")->text(), QStringLiteral("0.0039083"));
    child<QComboBox>(*page, "comboBox_Type")->setCurrentText(QStringLiteral("FLUKE 1524-1"));
    child<QComboBox>(*page, "comboBox_Com")->setCurrentText(QStringLiteral("/dev/ttySIM-new"));
    child<QComboBox>(*page, "comboBox_BaudRate")->setCurrentText(QStringLiteral("19200"));
    page.reset();

    QCOMPARE(TestDatabase::auditLines(),
             (QStringList{"温度标准|查看温度标准信息", "温度标准|修改温度标准为：FLUKE 1524-1"}));
    // Coefficients not set in the context are stored as 0.000000 and R0 as 100.000000, but A keeps
    // all seven decimals of 0.0039083; the type, port and baud rate are the changed values.
    const QStringList expected{"FLUKE 1524-1", "/dev/ttySIM-new", "19200", "ITS90", "四线制", "100.000000",
                               "0.000000",     "0.000000",         "0.0039083", "0.000000", "0.000000", "0.000000"};
    const char* const keys[] = {"Criteria_Type", "Criteria_COM", "Criteria_BaudRate", "Criteria_Range",
                                "Criteria_Wire", "Criteria_R0",  "Criteria_A4",       "Criteria_B4",
                                "Criteria_A",    "Criteria_B",   "Criteria_C",        "Criteria_D"};
    for (int i = 0; i < 12; ++i)
        QCOMPARE(setting(keys[i]), expected.at(i));
    QCOMPARE(m_context.CriteriaDevice.Type, QStringLiteral("FLUKE 1524-1"));
    QCOMPARE(m_context.CriteriaDevice.BaudRate, 19200);
    QCOMPARE(m_context.CriteriaDevice.R0, 100.0);
    QCOMPARE(m_context.CriteriaDevice.SerialNumber, QStringLiteral("SN-9"));
    // Changing the type leaves the reference not connected.
    QVERIFY(!m_context.CriteriaDevice.ConnectState);
}

void tst_TempCriteria::coefficientTexts_data()
{
    QTest::addColumn<double>("previous");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<double>("value");
    // Stored texts use six decimals, so 100 becomes 100.000000, unless that would lose digits:
    // 0.00390802 keeps all eight decimals, and -5.775e-7 is written in exponent form as
    // -5.775e-07. A text with no number, such as - or an empty field, keeps the previous value.
    QTest::newRow("zero") << 1.5 << "0" << "0.000000" << 0.0;
    QTest::newRow("hundred") << 0.0 << "100" << "100.000000" << 100.0;
    QTest::newRow("six decimals") << 0.0 << "0.003908" << "0.003908" << 0.003908;
    QTest::newRow("negative six decimals") << 0.0 << "-0.000001" << "-0.000001" << -0.000001;
    QTest::newRow("CVD B with exponent") << 0.0 << "-5.775e-7" << "-5.775e-07" << -5.775e-7;
    QTest::newRow("more than six decimals") << 0.0 << "0.00390802" << "0.00390802" << 0.00390802;
    QTest::newRow("no number keeps the previous value") << 2.25 << "-" << "2.250000" << 2.25;
    QTest::newRow("empty keeps the previous value") << 2.25 << "" << "2.250000" << 2.25;
}

void tst_TempCriteria::coefficientTexts()
{
    QFETCH(double, previous);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(double, value);
    // CH001 with a connected 1586A enables the probe fields, lineEdit_B among them.
    m_context.CriteriaDevice.Type = QStringLiteral("CH001");
    m_context.ConnectedDevices << device(1, QStringLiteral("Fluke 1586A"));
    m_context.CriteriaDevice.B = previous;
    auto page = openPage();
    typeInto(child<QLineEdit>(*page, "lineEdit_B"), typed);
    // The field shows the typed text as it was entered; the stored form appears only after
    // leaving, below.
    QCOMPARE(child<QLineEdit>(*page, "lineEdit_B")->text(), typed);
    page.reset();
    QCOMPARE(setting("Criteria_B"), stored);
    QCOMPARE(m_context.CriteriaDevice.B, value);

    // Shown again as stored, so a visit changes nothing.
    page = openPage();
    QCOMPARE(child<QLineEdit>(*page, "lineEdit_B")->text(), stored);
    page.reset();
    QCOMPARE(setting("Criteria_B"), stored);
}

void tst_TempCriteria::connectionTest_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("sim");
    QTest::addColumn<QString>("fault");  // "", "silent", "missing port"
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("serial");
    // serial is the identification expected in the context after a successful test. KEEP marks a
    // failure, where the serial set before the page opened must stay unchanged.
    QTest::newRow("582C passes") << "OV 582C" << "582C" << "" << "提示" << "测试成功!" << "582C000321";
    QTest::newRow("1523 passes") << "FLUKE 1523" << "FLUKE 1523" << "" << "提示" << "测试成功!"
                                 << "FLUKE,1523,SIM1523,2.00";
    QTest::newRow("1551 passes") << "FLUKE 1551" << "FLUKE 1551" << "" << "提示" << "测试成功!"
                                 << "FLUKE,1551,SIM1551,2.00";
    // A missing port or a silent 582C fails at connecting, while a 582C that stops after one
    // answer, or a silent 1523, ends in a read timeout.
    QTest::newRow("582C port missing") << "OV 582C" << "582C" << "missing port" << "警告" << "连接失败!" << "KEEP";
    QTest::newRow("582C silent") << "OV 582C" << "582C" << "silent" << "警告" << "连接失败!" << "KEEP";
    QTest::newRow("582C stops before the identification") << "OV 582C" << "582C" << "answer=1" << "警告"
                                                           << "读数据超时！" << "KEEP";
    QTest::newRow("1523 silent") << "FLUKE 1523" << "FLUKE 1523" << "silent" << "警告" << "读数据超时！" << "KEEP";
}

void tst_TempCriteria::connectionTest()
{
    QFETCH(QString, type);
    QFETCH(QString, sim);
    QFETCH(QString, fault);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, serial);
    // A simulated instrument served on a new pseudo-terminal; its path is offered as the port
    // below.
    SimServer server(createSimInstrument(sim));
    QVERIFY(server.openPty(newPtyPath()));
    SimFaults faults;
    faults.silent = fault == QLatin1String("silent");
    if (fault.startsWith(QLatin1String("answer=")))
        faults.answerLimit = fault.mid(7).toInt();
    server.setFaults(faults);

    m_context.CriteriaDevice.SerialNumber = QStringLiteral("KEEP");
    auto page = openPage();
    choose(*page, "comboBox_Type", type,
           fault == QLatin1String("missing port") ? m_dir.filePath(QStringLiteral("none")) : server.ptyPath());
    // Counts the audit lines before the test, so only the lines it adds are compared.
    const int auditBefore = TestDatabase::audit().size();
    std::unique_ptr<AwaitRealEvent> realEvents;
    if (fault.isEmpty())
        realEvents = std::make_unique<AwaitRealEvent>(m_clock);
    // The link is still opened, and the answers given are still awaited, as
    // in the field.
    std::function<bool()> silentFrom;
    if (faults.silent || faults.answerLimit >= 0) {
        // Silence begins once more requests have arrived than were answered: with answer=1 the
        // predicate turns true at the second request, and with silent at the first. A negative
        // answerLimit sets no limit and no predicate.
        const int answered = faults.silent ? 0 : faults.answerLimit;
        silentFrom = [&server, answered] { return server.requests().size() > answered; };
    }

    runConnectionTest(*page, "comboBox_Type", silentFrom);
    // Any serial other than KEEP marks the rows where the test succeeds and a connection is
    // expected.
    checkOutcome(*page, "comboBox_Type", title, message, serial, serial != "KEEP");
    // Each test run, passed or failed, writes exactly one audit line.
    QCOMPARE(TestDatabase::auditLines().mid(auditBefore), QStringList{"温度标准|测试温度标准连接"});
    page.reset();
    // The serial number reaches the context, not the database.
    QCOMPARE(m_context.CriteriaDevice.SerialNumber, serial);
    // Only a successful test leaves the reference connected.
    QCOMPARE(m_context.CriteriaDevice.ConnectState, serial != "KEEP");
}

void tst_TempCriteria::bluetoothNames()
{
#ifndef HM_WITH_BLE
    QSKIP("built without Bluetooth LE");
#else
    m_ble->setAdapter(BleBackend::Adapter::On);
    m_ble->addPeer(Hm3950bSim::peer(QStringLiteral("3950B-01"), QStringLiteral("AA:00:00:00:00:01")));
    m_ble->addPeer(Hm3950bSim::peer(QStringLiteral("温度计"), QStringLiteral("AA:00:00:00:00:02")));
    auto page = openPage();
    // Scans made while the page opens are excluded from the count; only the scans caused below
    // matter.
    const int scans = m_ble->scanCount();
    child<QComboBox>(*page, "comboBox_Type")->setCurrentText(QStringLiteral("ORVEL 3950B"));
    QCOMPARE(child<QLabel>(*page, "label_Com")->text(), QStringLiteral("蓝牙名："));
    // Choosing the Bluetooth type relabels the port field and scans once, listing every name
    // found, not only those starting with 3950B.
    QCOMPARE(m_ble->scanCount(), scans + 1);
    QCOMPARE(items(child<QComboBox>(*page, "comboBox_Com")), (QStringList{"3950B-01", "温度计"}));

    m_ble->addPeer(Hm3950bSim::peer(QStringLiteral("3950B-02"), QStringLiteral("AA:00:00:00:00:03")));
    child<QPushButton>(*page, "pushButton_Refresh")->click();
    // Refresh scans again and picks up the device added after the first scan.
    QCOMPARE(m_ble->scanCount(), scans + 2);
    QVERIFY(items(child<QComboBox>(*page, "comboBox_Com")).contains(QStringLiteral("3950B-02")));

    child<QComboBox>(*page, "comboBox_Type")->setCurrentText(QStringLiteral("FLUKE 1523"));
    QCOMPARE(child<QLabel>(*page, "label_Com")->text(), QStringLiteral("端口号："));
    QVERIFY(!items(child<QComboBox>(*page, "comboBox_Com")).contains(QStringLiteral("3950B-01")));
    // Going back to a serial type lists ports again without another scan.
    QCOMPARE(m_ble->scanCount(), scans + 2);
#endif
}

void tst_TempCriteria::keysAreWrittenAllOrNone_data()
{
    QTest::addColumn<QString>("missing");
    // The missing key is the first, a middle one, and the last of the twelve written, so a failure
    // at each point of the write is covered.
    QTest::newRow("the type, written first") << "Criteria_Type";
    QTest::newRow("a coefficient half-way") << "Criteria_R0";
    QTest::newRow("the last coefficient") << "Criteria_D";
}

// A key that cannot be written leaves every key as it was: a new type never
// stands beside the old type's coefficients. The context follows the page.
void tst_TempCriteria::keysAreWrittenAllOrNone()
{
    // FLUKE 1523 is stored, and the page tries to leave with FLUKE 1551.
    QFETCH(QString, missing);
    m_context.CriteriaDevice.Type = QStringLiteral("FLUKE 1523");
    leaveWithAKeyMissing("comboBox_Type", QStringLiteral("FLUKE 1551"), missing,
                         {"Criteria_Type", "Criteria_COM", "Criteria_BaudRate", "Criteria_Range", "Criteria_Wire",
                          "Criteria_R0", "Criteria_A4", "Criteria_B4", "Criteria_A", "Criteria_B", "Criteria_C",
                          "Criteria_D"});
    // The session goes by what is stored.
    QCOMPARE(m_context.CriteriaDevice.Type, QStringLiteral("FLUKE 1523"));
}

void tst_TempCriteria::typeChangeWithoutRoom_data()
{
    QTest::addColumn<QString>("kind");
    // One row for each kind that NoPageLeft::kinds lists.
    for (const QString& kind : NoPageLeft::kinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

// A change the disk has no page for is refused with the database's reason;
// the session and the page opened next show what is stored.
void tst_TempCriteria::typeChangeWithoutRoom()
{
    QFETCH(QString, kind);
    changeModelWithoutRoom(kind, "comboBox_Type", "Criteria_Type", QStringLiteral("FLUKE 1523"), QStringLiteral("FLUKE 1551"),
                           m_context.CriteriaDevice.Type);
}

// Leaving while the reference does not answer waits for the worker; the
// reference is then not connected.
void tst_TempCriteria::leavingDuringATest()
{
    leaveDuringSilentTest("comboBox_Type", QStringLiteral("FLUKE 1523"));
    // The helper's own failures return only from the helper, so this keeps the checks below from
    // running after a failure.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_context.CriteriaDevice.Type, QStringLiteral("FLUKE 1523"));
    QVERIFY(!m_context.CriteriaDevice.ConnectState);
}

QTEST_MAIN(tst_TempCriteria)
#include "tst_TempCriteria.moc"
