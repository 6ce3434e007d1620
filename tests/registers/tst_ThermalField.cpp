/*
 * Tests the thermal field source settings page through DevicePageFixture. Each test opens the
 * page, works its widgets, destroys the page, and then checks three things: the shared session
 * context in m_context.FieldDevice, the stored settings keys and the audit log. Each data-driven
 * test has a _data method that declares columns and rows, and a body that fetches them by the same
 * names. init runs before every test, so each one starts from a reset fixture with the RMHB-11
 * model. The connection tests drive a simulated instrument on a pseudo-terminal, optionally made
 * silent, and read back the requests it logged.
 */
#include "DevicePageFixture.h"
#include "NoPageLeft.h"
#include "ThermalField.h"

#include <QCheckBox>
#include <QSqlQuery>

// QTest runs each private slot as a test function and calls init before each one; the fixture base
// is templated on the page type under test.
class tst_ThermalField : public QObject, public DevicePageFixture<ThermalField>
{
    Q_OBJECT

private slots:
    void init();
    void manualSource();
    void familyRules_data();
    void familyRules();
    void shownAsStored_data();
    void shownAsStored();
    void leavingStoresTheSettings_data();
    void leavingStoresTheSettings();
    void connectionTest_data();
    void connectionTest();
    void keysAreWrittenAllOrNone_data();
    void keysAreWrittenAllOrNone();
    void typeChangeWithoutRoom_data();
    void typeChangeWithoutRoom();
    void leavingDuringATest();
};

namespace {
// These are the widgets expected to be disabled once the manual source is chosen. Each name is
// also passed to QVERIFY2 as the failure message, so a failing check reports which widget stayed
// enabled.
const char* const kSettings[] = {"comboBox_Com", "comboBox_BaudRate", "checkBox_SetTemp", "lineEdit_SetTemp",
                                 "comboBox_SetTemp", "lineEdit_IndexTemp", "lineEdit_IndexTime", "pushButton_Test"};
}

void tst_ThermalField::init()
{
    // Resetting first keeps state from a previous test out of this one; the model is then set so
    // every test opens the page on the same non-manual model.
    resetFixture();
    m_context.FieldDevice.Mode = QStringLiteral("RMHB-11");
}

// A manual source needs no test: it counts as connected when the page goes.
void tst_ThermalField::manualSource()
{
    // Opening the page alone writes exactly one audit line, the viewing entry.
    auto page = openPage();
    QCOMPARE(TestDatabase::auditLines(), QStringList{"温场设备|查看温场设备信息"});
    child<QComboBox>(*page, "comboBox_Mode")->setCurrentText(QStringLiteral("手动"));
    for (const char* name : kSettings)
        QVERIFY2(!page->findChild<QWidget*>(QLatin1String(name))->isEnabled(), name);
    QCOMPARE(child<QPushButton>(*page, "pushButton_Connect")->text(), QStringLiteral("已连接"));
    // Destroying the page is the leave step, and the assertions that follow check what it stored.
    page.reset();
    QVERIFY(m_context.FieldDevice.ConnectState);
    QCOMPARE(m_context.FieldDevice.Mode, QStringLiteral("手动"));
    QCOMPARE(setting("Field_Mode"), QStringLiteral("手动"));
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("温场设备|修改温场设备为：手动"));

    // Coming back to the page with the manual source stored.
    m_context.FieldDevice.ConnectState = false;
    // Reopening with ConnectState cleared shows that the page reports a stored manual source as
    // connected by itself, without a test.
    page = openPage();
    QCOMPARE(child<QPushButton>(*page, "pushButton_Connect")->text(), QStringLiteral("已连接"));
    QVERIFY(!child<QPushButton>(*page, "pushButton_Test")->isEnabled());
}

// RMHB and RMQW models keep the two stability criterion fields disabled, while both FLUKE models
// enable them; every row expects the set point field and the test button to be enabled.
void tst_ThermalField::familyRules_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("criterionEditable");
    QTest::newRow("RMHB-12") << "RMHB-12" << false;
    QTest::newRow("RMHB-15-R") << "RMHB-15-R" << false;
    QTest::newRow("RMQW-21") << "RMQW-21" << false;
    QTest::newRow("RMQW-23-R") << "RMQW-23-R" << false;
    QTest::newRow("FLUKE 914X") << "FLUKE 914X" << true;
    QTest::newRow("FLUKE 914X-P") << "FLUKE 914X-P" << true;
}

void tst_ThermalField::familyRules()
{
    QFETCH(QString, model);
    QFETCH(bool, criterionEditable);
    // Chosen on the page, and stored before the page is shown.
    auto page = openPage();
    child<QComboBox>(*page, "comboBox_Mode")->setCurrentText(model);
    QCOMPARE(child<QLineEdit>(*page, "lineEdit_IndexTemp")->isEnabled(), criterionEditable);
    QCOMPARE(child<QLineEdit>(*page, "lineEdit_IndexTime")->isEnabled(), criterionEditable);
    QVERIFY(child<QLineEdit>(*page, "lineEdit_SetTemp")->isEnabled());
    QVERIFY(child<QPushButton>(*page, "pushButton_Test")->isEnabled());
    // Closing and reopening proves that the choice was stored and is restored on the next visit,
    // along with the same enabled state.
    page.reset();
    page = openPage();
    QCOMPARE(child<QComboBox>(*page, "comboBox_Mode")->currentText(), model);
    QCOMPARE(child<QLineEdit>(*page, "lineEdit_IndexTemp")->isEnabled(), criterionEditable);
    QCOMPARE(child<QLineEdit>(*page, "lineEdit_IndexTime")->isEnabled(), criterionEditable);
}

// The set point is shown with at least two decimals and the band with at least one, while both are
// stored with three. For example, 121 shows as "121.00" and stores as "121.000", and 0.05 shows as
// "0.05" and stores as "0.050".
void tst_ThermalField::shownAsStored_data()
{
    QTest::addColumn<double>("setTemp");
    QTest::addColumn<double>("band");
    QTest::addColumn<QString>("setTempText");
    QTest::addColumn<QString>("bandText");
    QTest::addColumn<QString>("setTempStored");
    QTest::addColumn<QString>("bandStored");
    QTest::newRow("defaults") << 0.0 << 0.1 << "0.00" << "0.1" << "0.000" << "0.100";
    QTest::newRow("121 and 0.05") << 121.0 << 0.05 << "121.00" << "0.05" << "121.000" << "0.050";
    QTest::newRow("three decimals") << 121.125 << 0.125 << "121.125" << "0.125" << "121.125" << "0.125";
    QTest::newRow("below zero") << -40.5 << 1.0 << "-40.50" << "1.0" << "-40.500" << "1.000";
}

// What the page shows reads back as the same value, so a visit stores what
// was there.
void tst_ThermalField::shownAsStored()
{
    QFETCH(double, setTemp);
    QFETCH(double, band);
    QFETCH(QString, setTempText);
    QFETCH(QString, bandText);
    QFETCH(QString, setTempStored);
    QFETCH(QString, bandStored);
    // A FLUKE model is used so that lineEdit_IndexTemp is enabled, as familyRules shows.
    m_context.FieldDevice.Mode = QStringLiteral("FLUKE 914X");
    m_context.FieldDevice.SetTemp = setTemp;
    m_context.FieldDevice.StabilityAccuracy = band;
    auto page = openPage();
    QCOMPARE(child<QLineEdit>(*page, "lineEdit_SetTemp")->text(), setTempText);
    QCOMPARE(child<QLineEdit>(*page, "lineEdit_IndexTemp")->text(), bandText);
    page.reset();
    // Exact double comparisons after a visit with no edits mean the shown text parsed back to the
    // original value, with no rounding drift.
    QCOMPARE(m_context.FieldDevice.SetTemp, setTemp);
    QCOMPARE(m_context.FieldDevice.StabilityAccuracy, band);
    QCOMPARE(setting("Field_SetTemp"), setTempStored);
    QCOMPARE(setting("Field_StabilityAccuracy"), bandStored);
}

// The audit column holds the lines logged after the opening viewing line. The model change is
// always logged, and a tick line appears only when wasOn differs from tick. In the third row, "-"
// and "." parse as no number, so the set point and band keep the context values 37.5 and 0.3,
// stored as "37.500" and "0.300".
void tst_ThermalField::leavingStoresTheSettings_data()
{
    QTest::addColumn<bool>("wasOn");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("setTemp");
    QTest::addColumn<QString>("band");
    QTest::addColumn<QStringList>("audit");
    QTest::addColumn<QStringList>("keys");  // the eight keys in order
    QTest::newRow("untick, 121")
        << true << false << "121" << "0.2"
        << QStringList{"温场设备|修改温场设备为：FLUKE 914X", "温场设备|取消温度设定点功能"}
        << QStringList{"FLUKE 914X", "/dev/ttySIM-src", "4800", "false", "121.000", "℉", "0.200", "7"};
    QTest::newRow("tick, negative set point")
        << false << true << "-20.5" << "0.05"
        << QStringList{"温场设备|修改温场设备为：FLUKE 914X", "温场设备|启用温度设定点功能"}
        << QStringList{"FLUKE 914X", "/dev/ttySIM-src", "4800", "true", "-20.500", "℉", "0.050", "7"};
    QTest::newRow("no numbers keep the previous values")
        << true << true << "-" << "."
        << QStringList{"温场设备|修改温场设备为：FLUKE 914X"}
        << QStringList{"FLUKE 914X", "/dev/ttySIM-src", "4800", "true", "37.500", "℉", "0.300", "7"};
}

void tst_ThermalField::leavingStoresTheSettings()
{
    QFETCH(bool, wasOn);
    QFETCH(bool, tick);
    QFETCH(QString, setTemp);
    QFETCH(QString, band);
    QFETCH(QStringList, audit);
    QFETCH(QStringList, keys);
    // These values are set before opening so the page loads them; SerialNumber is seeded to check
    // that leaving keeps it.
    m_context.FieldDevice.TempState = wasOn;
    m_context.FieldDevice.SetTemp = 37.5;
    m_context.FieldDevice.StabilityAccuracy = 0.3;
    m_context.FieldDevice.SerialNumber = QStringLiteral("SRC-1");
    auto page = openPage();
    child<QComboBox>(*page, "comboBox_Mode")->setCurrentText(QStringLiteral("FLUKE 914X"));
    child<QComboBox>(*page, "comboBox_Com")->setCurrentText(QStringLiteral("/dev/ttySIM-src"));
    child<QComboBox>(*page, "comboBox_BaudRate")->setCurrentText(QStringLiteral("4800"));
    child<QCheckBox>(*page, "checkBox_SetTemp")->setChecked(tick);
    typeInto(child<QLineEdit>(*page, "lineEdit_SetTemp"), setTemp);
    // Checking the text right away confirms that the field accepted partial inputs such as "-"
    // exactly as typed.
    QCOMPARE(child<QLineEdit>(*page, "lineEdit_SetTemp")->text(), setTemp);
    child<QComboBox>(*page, "comboBox_SetTemp")->setCurrentText(QStringLiteral("℉"));
    typeInto(child<QLineEdit>(*page, "lineEdit_IndexTemp"), band);
    typeInto(child<QLineEdit>(*page, "lineEdit_IndexTime"), QStringLiteral("7"));
    page.reset();

    // mid(1) skips the viewing line written when the page opened.
    QCOMPARE(TestDatabase::auditLines().mid(1), audit);
    const char* const names[] = {"Field_Mode",    "Field_COM",      "Field_BaudRate",          "Field_TempState",
                                 "Field_SetTemp", "Field_TempUnit", "Field_StabilityAccuracy", "Field_StabilityTime"};
    // The loop runs over the eight names above, paired by index with the eight expected values in
    // the keys column.
    for (int i = 0; i < 8; ++i)
        QCOMPARE(setting(names[i]), keys.at(i));
    const FieldConnection& f = m_context.FieldDevice;
    QCOMPARE(f.Mode, QStringLiteral("FLUKE 914X"));
    QCOMPARE(f.TempState, tick);
    // The double is formatted to three decimals so it compares with the stored text; for example,
    // -20.5 becomes "-20.500".
    QCOMPARE(QString::number(f.SetTemp, 'f', 3), keys.at(4));
    QCOMPARE(f.TempUnit, QStringLiteral("℉"));
    QCOMPARE(f.StabilityTime, 7);
    // Saving new settings leaves the source unconnected but keeps the previously known serial
    // number.
    QVERIFY(!f.ConnectState);
    QCOMPARE(f.SerialNumber, QStringLiteral("SRC-1"));
}

// A serial of "KEEP" marks a row whose test should fail and leave the seeded serial untouched. An
// empty unitRequest or setRequest skips that request check. Each model family has its own request
// syntax, for example "u=c" for RMHB-11 and "UNIT:TEMP C" for FLUKE 914X.
void tst_ThermalField::connectionTest_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("setPoint");
    QTest::addColumn<QString>("fault");  // "", "silent", "missing port"
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("unitRequest");
    QTest::addColumn<QString>("setRequest");  // the set point request for 121
    QTest::newRow("RMHB-11 ℃ with set point") << "RMHB-11" << "℃" << true << "" << "测试成功!" << "SIM11"
                                              << "u=c" << "s=121.00";
    QTest::newRow("RMHB-11 ℉ without set point") << "RMHB-11" << "℉" << false << "" << "测试成功!" << "SIM11"
                                                 << "u=f" << "s=121.00";
    QTest::newRow("RMQW-22 ℉ with set point") << "RMQW-22" << "℉" << true << "" << "测试成功!"
                                              << "ORVEL-ELEC,RMQW-22,SIM0021,V1" << "u F" << "s 121.00";
    QTest::newRow("FLUKE 914X ℃ with set point") << "FLUKE 914X" << "℃" << true << "" << "测试成功!"
                                                 << "FLUKE,914X,SIM0091,1.10" << "UNIT:TEMP C" << "SOUR:SPO 121.00";
    QTest::newRow("FLUKE 914X ℉ without set point") << "FLUKE 914X" << "℉" << false << "" << "测试成功!"
                                                    << "FLUKE,914X,SIM0091,1.10" << "UNIT:TEMP F" << "SOUR:SPO 121.00";
    QTest::newRow("port missing") << "RMHB-11" << "℃" << false << "missing port" << "连接失败!" << "KEEP"
                                  << "" << "";
    QTest::newRow("RMQW silent") << "RMQW-22" << "℃" << false << "silent" << "读设备标识超时！" << "KEEP"
                                 << "u C" << "";
    QTest::newRow("914X silent") << "FLUKE 914X" << "℃" << false << "silent" << "读数据超时！" << "KEEP"
                                 << "UNIT:TEMP C" << "";
}

void tst_ThermalField::connectionTest()
{
    QFETCH(QString, model);
    QFETCH(QString, unit);
    QFETCH(bool, setPoint);
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(QString, serial);
    QFETCH(QString, unitRequest);
    QFETCH(QString, setRequest);
    SimServer server(createSimInstrument(model));
    // The simulated instrument for the row's model listens on a fresh pty path, and opening it
    // must succeed before the page can connect.
    QVERIFY(server.openPty(newPtyPath()));
    SimFaults faults;
    // Only the silent fault goes to the simulator. The missing-port row instead points the page at
    // a path in m_dir that was never created.
    faults.silent = fault == QLatin1String("silent");
    server.setFaults(faults);

    m_context.FieldDevice.SerialNumber = QStringLiteral("KEEP");
    auto page = openPage();
    choose(*page, "comboBox_Mode", model,
           fault == QLatin1String("missing port") ? m_dir.filePath(QStringLiteral("none")) : server.ptyPath());
    child<QComboBox>(*page, "comboBox_SetTemp")->setCurrentText(unit);
    child<QCheckBox>(*page, "checkBox_SetTemp")->setChecked(setPoint);
    typeInto(child<QLineEdit>(*page, "lineEdit_SetTemp"), QStringLiteral("121"));
    // Recording the audit size first lets the check below compare only the lines written by the
    // test run.
    const int auditBefore = TestDatabase::audit().size();
    std::unique_ptr<AwaitRealEvent> realEvents;
    // An AwaitRealEvent on m_clock is created only for rows without a fault.
    if (fault.isEmpty())
        realEvents = std::make_unique<AwaitRealEvent>(m_clock);
    // A silent source is still opened as in the field.
    std::function<bool()> silentFrom;
    // For silent rows, this returns true once the server has logged any request; for other rows it
    // stays an empty std::function.
    if (fault == QLatin1String("silent"))
        silentFrom = [&server] { return !server.requests().isEmpty(); };

    runConnectionTest(*page, "comboBox_Mode", silentFrom);
    // Any serial other than "KEEP" means the row expects the test to pass, which also chooses the
    // dialog title below.
    const bool passed = serial != "KEEP";
    checkOutcome(*page, "comboBox_Mode", passed ? "提示" : "警告", message, serial, passed);
    QCOMPARE(TestDatabase::auditLines().mid(auditBefore), QStringList{"温场设备|测试温场设备连接"});
    // What the source was told, from its own request log.
    const QStringList seen = server.requests();
    if (!unitRequest.isEmpty())
        QVERIFY2(seen.contains(unitRequest), qPrintable(seen.join(" | ")));
    if (!setRequest.isEmpty()) {
        QCOMPARE(seen.contains(setRequest), setPoint);
        // chopped(6) removes the trailing "121.00" and leaves the command head, so "SOUR:SPO
        // 121.00" gives "SOUR:SPO " and "s=121.00" gives "s=". The head count must be exactly one
        // with a set point and zero without, which rules out a set point sent with any other
        // value.
        const QString head = setRequest.chopped(6);
        QCOMPARE(std::count_if(seen.begin(), seen.end(), [&](const QString& r) { return r.startsWith(head); }),
                 setPoint ? 1 : 0);
    }
    page.reset();
    // After leaving, the connected state follows the test outcome.
    QCOMPARE(m_context.FieldDevice.ConnectState, passed);
}

// The missing key is the first, a middle or the last of the eight, so a failure is checked at
// every position in the write order.
void tst_ThermalField::keysAreWrittenAllOrNone_data()
{
    QTest::addColumn<QString>("missing");
    QTest::newRow("the model, written first") << "Field_Mode";
    QTest::newRow("the set point half-way") << "Field_SetTemp";
    QTest::newRow("the last key") << "Field_StabilityTime";
}

// A key that cannot be written leaves every key as it was; the context
// follows the page.
void tst_ThermalField::keysAreWrittenAllOrNone()
{
    QFETCH(QString, missing);
    const QString before = m_context.FieldDevice.Mode;
    // The page is left after switching to RMQW-23 while the named key cannot be written; the list
    // gives all eight keys the helper should find unchanged.
    leaveWithAKeyMissing("comboBox_Mode", QStringLiteral("RMQW-23"), missing,
                         {"Field_Mode", "Field_COM", "Field_BaudRate", "Field_TempState", "Field_SetTemp",
                          "Field_TempUnit", "Field_StabilityAccuracy", "Field_StabilityTime"});
    // The session goes by what is stored.
    QCOMPARE(m_context.FieldDevice.Mode, before);
}

void tst_ThermalField::typeChangeWithoutRoom_data()
{
    QTest::addColumn<QString>("kind");
    // Each kind from NoPageLeft::kinds() becomes a row, with its text used as the row tag.
    for (const QString& kind : NoPageLeft::kinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

// A change the disk has no page for is refused with the database's reason;
// the session and the page opened next show what is stored.
void tst_ThermalField::typeChangeWithoutRoom()
{
    QFETCH(QString, kind);
    changeModelWithoutRoom(kind, "comboBox_Mode", "Field_Mode", QStringLiteral("FLUKE 914X"), QStringLiteral("RMQW-23"),
                           m_context.FieldDevice.Mode);
}

void tst_ThermalField::leavingDuringATest()
{
    // If the helper already failed, returning here keeps the later checks from adding failures on
    // top of the first one.
    leaveDuringSilentTest("comboBox_Mode", QStringLiteral("FLUKE 914X"));
    if (QTest::currentTestFailed())
        return;
    // The chosen model is still stored, but a test that was cut short does not count as connected.
    QCOMPARE(m_context.FieldDevice.Mode, QStringLiteral("FLUKE 914X"));
    QVERIFY(!m_context.FieldDevice.ConnectState);
}

// QTEST_MAIN supplies main. The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(tst_ThermalField)
#include "tst_ThermalField.moc"
