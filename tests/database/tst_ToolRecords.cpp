/*
 * Runs each record type of Tool through a database that DatabaseFixture opens fresh before every
 * test, and pins what the calls report. It covers the rows read back field for field, which keys
 * are accepted and which refused, and the lines written on success and on failure. It also checks
 * which column each field is stored in. lines() exposes the fixture's captured lines, which tests
 * clear or compare. Helpers build records full of quotes, non-ASCII text and empty entries, then
 * flatten them into string lists, so a failed comparison shows the field that differs.
 */
#include "DatabaseFixture.h"
#include "RunValues.h"
#include "Tool.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <cstring>
#include <functional>

using Action = std::function<bool()>;
// Registers the std::function type so a QTest column can hold an action to run, which lets one
// test slot run many different Tool calls.
Q_DECLARE_METATYPE(Action)

namespace {

// Flattens a record into strings in a fixed order, so QCOMPARE prints the differing field rather
// than only failing.
QStringList fields(const Tool::Struct_AcquisitionDevice& d)
{
    return {QString::number(d.Number), d.Mode, d.SerialNumber, QString::number(d.ScanInterval), d.ScanRate,
            d.ChannelConfig, d.SignalMode, d.IP_COM, d.Port_BaudRate};
}

QStringList fields(const Tool::Struct_VerifyDevice& d)
{
    return {QString::number(d.Number), d.Name, d.Mode, d.SerialNumber, d.Manufacturer, d.Date, d.Note};
}

// Each list becomes count:entries joined by '|', so an empty list ("0:") and a list of one empty
// entry ("1:") stay distinct.
QStringList fields(const Tool::Struct_ChannelConfig& c)
{
    QStringList out{c.Name, c.Time, c.Mode, c.Module, QString::number(c.Number)};
    for (const QStringList& l : {c.ChannelNumber, c.ChannelLabel, c.ChannelType, c.ChannelRange, c.ChannelWire,
                                 c.MX_B_M, c.MX_B_B, c.A_C0, c.B_C1, c.C_C2, c.D_C3, c.R0_C4, c.A4_C5, c.B4_C6,
                                 c.ChannelUnit})
        out << QString::number(l.size()) + ':' + l.join('|');
    return out << c.CompensationMode << c.CompensationValue;
}

// The lists are written in three groups, with ScanInterval and ScanRate between them; the order
// only has to match on both sides of each comparison.
QStringList fields(const Tool::Struct_Parameters& p)
{
    QStringList out{p.Name, p.Remarks, p.Operator, p.Time, p.VerifySerialNumber, p.Type, p.T0, p.Z, p.CalcMode,
                    p.CalcValue, p.Start, p.End, p.LayoutName};
    for (const QStringList& l : {p.DeviceNumber, p.DeviceMode, p.DeviceSerialNumber})
        out << QString::number(l.size()) + ':' + l.join('|');
    out << p.ScanInterval << p.ScanRate;
    for (const QStringList& l : {p.SignalMode, p.IP_COM, p.Port_BaudRate, p.ChannelConfig, p.CalibrationSource,
                                 p.ChannelNumber, p.ChannelLabel, p.ChannelUnit, p.ChannelState, p.ChannelOffset})
        out << QString::number(l.size()) + ':' + l.join('|');
    return out;
}

// The text goes into ChannelConfig, and callers also reuse it as a serial number to test awkward
// keys.
Tool::Struct_AcquisitionDevice device(int number, const QString& serial, const QString& text = QStringLiteral("x"))
{
    return {number, "7731B-VS", serial, 5, "快速", text, "网络", "192.168.0.7", "502"};
}

Tool::Struct_VerifyDevice verifyDevice(int number, const QString& name, const QString& serial)
{
    return {number, name, "M-1", serial, "厂家 O'Hara", "2030-01-01 00:00:00", "备注'"};
}

// Builds a configuration with one channel per label. Channel numbers count up from 101, so three
// labels give 101, 102 and 103.
Tool::Struct_ChannelConfig config(const QString& name, const QString& model, const QStringList& labels)
{
    Tool::Struct_ChannelConfig c;
    c.Name = name;
    c.Time = "2026-01-02 03:04:05";
    c.Mode = model;
    c.Module = "1,0,0,0,0,0";
    c.Number = labels.size();
    QStringList numbers;
    for (int i = 0; i < labels.size(); ++i)
        numbers << QString::number(101 + i);
    c.ChannelNumber = numbers;
    c.ChannelLabel = labels;
    // Every other per-channel list gets v0, v1 and so on, one entry per label, so all lists have
    // the same length.
    for (QStringList* l : {&c.ChannelType, &c.ChannelRange, &c.ChannelWire, &c.MX_B_M, &c.MX_B_B, &c.A_C0, &c.B_C1,
                           &c.C_C2, &c.D_C3, &c.R0_C4, &c.A4_C5, &c.B4_C6, &c.ChannelUnit})
        for (int i = 0; i < labels.size(); ++i)
            *l << QStringLiteral("v%1").arg(i);
    // Only the first unit becomes ℃; the rest keep their v-entries, so three labels give ℃, v1,
    // v2.
    c.ChannelUnit = QStringList(QStringLiteral("℃")).mid(0, 1) + c.ChannelUnit.mid(1);
    c.CompensationMode = "外部补偿";
    // CompensationValue is one text field, not a list, so its commas are written and read back as
    // they are; only list entries are refused for commas.
    c.CompensationValue = "热电偶,K,二线制,1,2,3,4,5,6,7";
    return c;
}

Tool::Struct_Calibration calibration(const QString& name, const QString& configName, const QString& priorName)
{
    Tool::Struct_Calibration c;
    c.Name = name;
    c.Operator = "操作员'A";
    // The trailing blank and the trailing comma must come back unchanged.
    c.CalibrationTemp = "100.00 121.00 ";
    c.PosterioriOffset = "0.50,0.50,";
    c.PriorName = priorName;
    c.ConfigName = configName;
    c.ChannelState = "合格,不合格:后偏差,无效";
    c.ChannelOffset = "0.1000,-0.2000,0.0000";
    return c;
}

// The lists have different lengths (two or three entries) and include empty entries, so reading
// back must keep each list's own length.
Tool::Struct_Parameters project(const QString& name)
{
    Tool::Struct_Parameters p;
    p.Name = name;
    p.Remarks = "it's 湿热";
    p.Type = "湿热灭菌F0";
    p.Start = "2026-01-01 08:00:00";
    p.End = "2026-01-01 09:00:00";
    p.LayoutName = "空";
    p.DeviceNumber = QStringList{"1", "2"};
    p.DeviceMode = QStringList{"7731B-VS", "7732B"};
    p.ChannelNumber = QStringList{"1-101", "2-102", ""};
    p.ChannelUnit = QStringList{"℃", "℃", "%RH"};
    p.ChannelOffset = QStringList{"0.1", "", "-0.2"};
    // Chained assignment gives all six lists the same two entries.
    p.DeviceSerialNumber = p.SignalMode = p.IP_COM = p.Port_BaudRate = p.ChannelConfig = p.CalibrationSource =
        QStringList{"a", "b"};
    p.ChannelLabel = p.ChannelState = QStringList{"x", "合格", "未校准"};
    return p;
}

// The lines captured by the fixture since the last clear; tests compare them to what a call should
// have logged.
QStringList& lines()
{
    return DatabaseFixture::lines();
}

// Closes the default connection without opening it again (second argument false), so every
// statement after this fails.
void closeConnection()
{
    QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).close();
}

// Record fields named as the columns they belong in. Each is filled with its
// own name, so a row read back column by column shows which field went
// where; the column names and their order are pinned by the schema test.
#define NAMED(Record, field) std::make_pair(&Record::field, QStringLiteral(#field))

// Writes each field's own name into it. A list field gets a one-entry list, so it is stored as the
// bare name, just like a text field.
template <typename Record, typename Field, size_t N>
void fillWithNames(Record& record, const std::pair<Field Record::*, QString> (&fields)[N])
{
    for (const auto& [field, name] : fields) {
        if constexpr (std::is_same_v<Field, QStringList>)
            record.*field = QStringList{name};
        else
            record.*field = name;
    }
}

// All 43 fields are text, so each stored column should read back as its own name.
Tool::Struct_Calibration namedCalibration()
{
    using C = Tool::Struct_Calibration;
    const std::pair<QString C::*, QString> fields[] = {
        NAMED(C, Name), NAMED(C, Operator), NAMED(C, Time), NAMED(C, Number), NAMED(C, Mode),
        NAMED(C, SerialNumber), NAMED(C, ScanInterval), NAMED(C, ScanRate), NAMED(C, SignalMode), NAMED(C, IP_COM),
        NAMED(C, Port_BaudRate), NAMED(C, FieldMode), NAMED(C, FieldSerialNumber), NAMED(C, FieldCOM),
        NAMED(C, FieldBaudRate), NAMED(C, CriteriaType), NAMED(C, CriteriaSerialNumber), NAMED(C, CriteriaCOM),
        NAMED(C, CriteriaBaudRate), NAMED(C, CriteriaRange), NAMED(C, CriteriaWire), NAMED(C, CriteriaA),
        NAMED(C, CriteriaB), NAMED(C, CriteriaC), NAMED(C, CriteriaD), NAMED(C, CriteriaR0), NAMED(C, CriteriaA4),
        NAMED(C, CriteriaB4), NAMED(C, ProbeNumber), NAMED(C, CalibrationTemp), NAMED(C, Delay),
        NAMED(C, StabilityTemp), NAMED(C, StabilityTime), NAMED(C, CriteriaStability), NAMED(C, Offset),
        NAMED(C, PosterioriOffset), NAMED(C, CalibrationTime), NAMED(C, PriorName), NAMED(C, ConfigName),
        NAMED(C, ChannelNumber), NAMED(C, ChannelLabel), NAMED(C, ChannelState), NAMED(C, ChannelOffset)};
    C c;
    // Fields not named in the table stay default-constructed, so a missing entry would show up as
    // an empty column.
    fillWithNames(c, fields);
    return c;
}

Tool::Struct_CalibrationData namedCalibrationData()
{
    using D = Tool::Struct_CalibrationData;
    const std::pair<QString D::*, QString> fields[] = {NAMED(D, Name), NAMED(D, Number), NAMED(D, Batch),
                                                       NAMED(D, State), NAMED(D, Time), NAMED(D, CriteriaTemp),
                                                       NAMED(D, Values)};
    D d;
    fillWithNames(d, fields);
    return d;
}

Tool::Struct_Parameters namedParameters()
{
    using P = Tool::Struct_Parameters;
    const std::pair<QString P::*, QString> texts[] = {
        NAMED(P, Name), NAMED(P, Remarks), NAMED(P, Operator), NAMED(P, Time), NAMED(P, VerifySerialNumber),
        NAMED(P, Type), NAMED(P, T0), NAMED(P, Z), NAMED(P, CalcMode), NAMED(P, CalcValue), NAMED(P, Start),
        NAMED(P, End), NAMED(P, LayoutName), NAMED(P, ScanInterval), NAMED(P, ScanRate)};
    const std::pair<QStringList P::*, QString> lists[] = {
        NAMED(P, DeviceNumber), NAMED(P, DeviceMode), NAMED(P, DeviceSerialNumber), NAMED(P, SignalMode),
        NAMED(P, IP_COM), NAMED(P, Port_BaudRate), NAMED(P, ChannelConfig), NAMED(P, CalibrationSource),
        NAMED(P, ChannelNumber), NAMED(P, ChannelLabel), NAMED(P, ChannelUnit), NAMED(P, ChannelState),
        NAMED(P, ChannelOffset)};
    // Texts and lists are filled separately because the member-pointer arrays differ in field
    // type.
    P p;
    fillWithNames(p, texts);
    fillWithNames(p, lists);
    return p;
}

Tool::Struct_ChannelConfig namedChannelConfig()
{
    using K = Tool::Struct_ChannelConfig;
    const std::pair<QString K::*, QString> texts[] = {NAMED(K, Name), NAMED(K, Time), NAMED(K, Mode),
                                                      NAMED(K, Module), NAMED(K, CompensationMode),
                                                      NAMED(K, CompensationValue)};
    const std::pair<QStringList K::*, QString> lists[] = {
        NAMED(K, ChannelNumber), NAMED(K, ChannelLabel), NAMED(K, ChannelType), NAMED(K, ChannelRange),
        NAMED(K, ChannelWire), NAMED(K, MX_B_M), NAMED(K, MX_B_B), NAMED(K, A_C0), NAMED(K, B_C1), NAMED(K, C_C2),
        NAMED(K, D_C3), NAMED(K, R0_C4), NAMED(K, A4_C5), NAMED(K, B4_C6), NAMED(K, ChannelUnit)};
    K k;
    fillWithNames(k, texts);
    fillWithNames(k, lists);
    // Number is an int and cannot hold its name; its column is therefore expected to read 7.
    k.Number = 7;
    return k;
}

#undef NAMED

} // namespace

class tst_ToolRecords : public QObject
{
    Q_OBJECT

private slots:
    // The template is built and line capture set up once; init() then opens a fresh database for
    // each test.
    void initTestCase()
    {
        DatabaseFixture::createTemplate();
        DatabaseFixture::captureLines();
    }
    // A fresh database per test keeps rows from one test out of the counts of the next.
    void init() { DatabaseFixture::openFresh(); }
    void cleanupTestCase() { DatabaseFile::close(); }

    void acquisitionDeviceRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "cfg-1";
        QTest::newRow("quotes") << "O'Neil's \"cfg\"";
        QTest::newRow("chinese") << "通道配置 ℃";
        QTest::newRow("empty") << "";
    }

    // The second device's serial is the row's text, so deleting by that text must remove only it,
    // even when the text is empty.
    void acquisitionDeviceRoundTrip()
    {
        QFETCH(QString, text);
        const auto first = device(1, "A-1", text);
        const auto second = device(3, text, text);
        QVERIFY(Tool::addAcquisitionDevice(first));
        QVERIFY(Tool::addAcquisitionDevice(second));
        QList<Tool::Struct_AcquisitionDevice> read;
        QVERIFY(Tool::getAcquisitionDevice(read, QString()));
        QCOMPARE(read.size(), 2);
        QCOMPARE(fields(read.at(0)), fields(first));
        QCOMPARE(fields(read.at(1)), fields(second));

        // modifyAcquisitionDevice finds the row by SerialNumber; the Number and Mode changed here
        // are expected not to be written.
        auto changed = second;
        changed.Number = 9;
        changed.Mode = "7732B";
        changed.ScanInterval = 60;
        changed.IP_COM = "/dev/ttyUSB0";
        QVERIFY(Tool::modifyAcquisitionDevice(changed));
        // A non-empty key is matched against Number, so "3" finds the second device.
        QVERIFY(Tool::getAcquisitionDevice(read, "3"));
        QCOMPARE(read.size(), 1);
        // Restores the two fields the update leaves alone, so the comparison expects only the
        // other changes to be stored.
        changed.Number = 3;
        changed.Mode = "7731B-VS";
        QCOMPARE(fields(read.at(0)), fields(changed));

        QVERIFY(Tool::deleteAcquisitionDevice(text));
        QVERIFY(Tool::getAcquisitionDevice(read, QString()));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.at(0).SerialNumber, QStringLiteral("A-1"));
    }

    void acquisitionDeviceKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("serials");
        QTest::newRow("number") << "3" << true << QStringList{"B"};
        QTest::newRow("negative") << "-2" << true << QStringList{"C"};
        QTest::newRow("no match") << "7" << true << QStringList{};
        QTest::newRow("letters") << "3a" << false << QStringList{"kept"};
        QTest::newRow("injection") << "3 or 1=1" << false << QStringList{"kept"};
        QTest::newRow("decimal") << "1.5" << false << QStringList{"kept"};
        QTest::newRow("blank") << " 3" << false << QStringList{"kept"};
        QTest::newRow("trailing newline") << "3\n" << false << QStringList{"kept"};
        QTest::newRow("leading zero") << "03" << true << QStringList{"B"};
        QTest::newRow("beyond 64 bits") << "123456789012345678901" << true << QStringList{};
    }

    // The key must be an optional minus sign followed by digits only, leading zeros allowed.
    // Anything else returns false, logs the failure line and leaves the list as it was. A number
    // beyond 64 bits is still accepted and simply matches nothing.
    void acquisitionDeviceKey()
    {
        QFETCH(QString, key);
        QFETCH(bool, ok);
        QFETCH(QStringList, serials);
        for (const auto& d : {device(1, "A"), device(3, "B"), device(-2, "C")})
            QVERIFY(Tool::addAcquisitionDevice(d));
        // Cleared after the setup inserts, so only the read's own line is compared.
        lines().clear();
        // The list starts with one record, so a failed read can be seen to keep it and a
        // successful one to replace it.
        QList<Tool::Struct_AcquisitionDevice> read{device(0, "kept")};
        QCOMPARE(Tool::getAcquisitionDevice(read, key), ok);
        QStringList found;
        for (const auto& d : read)
            found << d.SerialNumber;
        QCOMPARE(found, serials);
        QCOMPARE(lines(), ok ? QStringList() : QStringList{"查询AcquisitionDevice失败！"});
    }

    // Serial numbers are not unique; both update and delete act on every row with the serial.
    void duplicateSerialNumbersAreChangedAndRemovedTogether()
    {
        QVERIFY(Tool::addAcquisitionDevice(device(1, "S")));
        QVERIFY(Tool::addAcquisitionDevice(device(2, "S")));
        auto changed = device(1, "S");
        changed.ScanRate = "慢速";
        QVERIFY(Tool::modifyAcquisitionDevice(changed));
        QList<Tool::Struct_AcquisitionDevice> read;
        QVERIFY(Tool::getAcquisitionDevice(read, QString()));
        QCOMPARE(read.size(), 2);
        QCOMPARE(read.at(0).ScanRate, QStringLiteral("慢速"));
        QCOMPARE(read.at(1).ScanRate, QStringLiteral("慢速"));
        QVERIFY(Tool::deleteAcquisitionDevice("S"));
        QVERIFY(Tool::getAcquisitionDevice(read, QString()));
        QVERIFY(read.isEmpty());
    }

    // getVerifyDevice matches by Name. With an empty key, getVerifyDeviceSerial finds only the
    // device whose serial is empty, not every device.
    void verifyDevices()
    {
        const auto a = verifyDevice(1, "灭菌柜 'A'", "SN-1");
        const auto b = verifyDevice(2, "Oven", "");
        QVERIFY(Tool::addVerifyDevice(a));
        QVERIFY(Tool::addVerifyDevice(b));
        QList<Tool::Struct_VerifyDevice> read;
        QVERIFY(Tool::getVerifyDevice(read, a.Name));
        QCOMPARE(read.size(), 1);
        QCOMPARE(fields(read.at(0)), fields(a));

        QVERIFY(Tool::getVerifyDeviceSerial(read, QString()));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.at(0).Name, QStringLiteral("Oven"));

        // The update is keyed by serial; Name, Mode and Note change, but Number keeps its stored
        // 1.
        auto changed = verifyDevice(8, "新名", "SN-1");
        changed.Mode = "M-2";
        changed.Note = "";
        QVERIFY(Tool::modifyVerifyDevice(changed));
        QVERIFY(Tool::getVerifyDeviceSerial(read, "SN-1"));
        changed.Number = 1;
        QCOMPARE(fields(read.at(0)), fields(changed));

        QVERIFY(Tool::deleteVerifyDevice("SN-1"));
        // After the delete only the second device is left, and an empty key returns every stored
        // device.
        QVERIFY(Tool::getVerifyDevice(read, QString()));
        QCOMPARE(read.size(), 1);
    }

    void channelConfigLists_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("three channels") << QStringList{"入口", "", "O'Brien"};
        QTest::newRow("one empty label") << QStringList{""};
        QTest::newRow("one channel") << QStringList{"T1"};
    }

    // A second configuration of another model checks that both the name filter and the model
    // filter exclude it.
    void channelConfigLists()
    {
        QFETCH(QStringList, labels);
        const auto c = config("cfg '1'", "7731B-TC", labels);
        QVERIFY(Tool::addChannelConfig(c));
        QVERIFY(Tool::addChannelConfig(config("other", "7732B", {"x"})));
        QList<Tool::Struct_ChannelConfig> read;
        QVERIFY(Tool::getChannelConfig(read, c.Name));
        QCOMPARE(read.size(), 1);
        QCOMPARE(fields(read.at(0)), fields(c));
        QVERIFY(Tool::getChannelConfigMode(read, "7731B-TC"));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.at(0).Name, c.Name);
    }

    // An all-empty configuration reads back each list as one empty entry and Number as 0.
    // getChannelConfigMode with an empty model finds only the configuration whose model is empty.
    void channelConfigEmptyListsAndEmptyModel()
    {
        Tool::Struct_ChannelConfig empty;
        empty.Name = "empty";
        QVERIFY(Tool::addChannelConfig(empty));
        QVERIFY(Tool::addChannelConfig(config("made", "7731B-VS", {"a"})));
        QList<Tool::Struct_ChannelConfig> read;
        QVERIFY(Tool::getChannelConfigMode(read, QString()));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.at(0).ChannelLabel, QStringList{QString()});
        QCOMPARE(read.at(0).Number, 0);
        QVERIFY(Tool::deleteChannelConfig("empty"));
        // An empty name returns every configuration left, which is only the one still stored.
        QVERIFY(Tool::getChannelConfig(read, QString()));
        QCOMPARE(read.size(), 1);
    }

    // Lists are stored joined by commas, so an entry holding a comma would read back split. Each
    // writer is expected to refuse it, write no row, and log one line naming the table.
    void listEntryWithCommaIsRefused_data()
    {
        QTest::addColumn<Action>("add");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("line");
        auto c = config("c", "7731B-VS", {"a,b"});
        QTest::newRow("ChannelConfig") << Action([c] { return Tool::addChannelConfig(c); }) << "ChannelConfig"
                                       << "列表项含有\",\"，拒绝写入： ChannelConfig";
        auto p = project("p");
        // Only the middle offset holds a comma; the refusal must still cover the whole record.
        p.ChannelOffset[1] = "1,5";
        QTest::newRow("Parameters") << Action([p] { return Tool::addParameters(p); }) << "Parameters"
                                    << "列表项含有\",\"，拒绝写入： Parameters";
        // Name, time, then the values list; the second value holds the comma.
        Tool::Struct_ParametersData d{"p", QDateTime::currentDateTime(), {"1", "2,5"}};
        QTest::newRow("ParametersData") << Action([d] { return Tool::addParametersData(d); }) << "ParametersData"
                                        << "列表项含有\",\"，拒绝写入： ParametersData";
        // The prepared writer must refuse the comma just as the one-off call does.
        QTest::newRow("ParametersData, prepared once")
            << Action([d] { return Tool::ParametersDataWriter().add(d); }) << "ParametersData"
            << "列表项含有\",\"，拒绝写入： ParametersData";
    }

    void listEntryWithCommaIsRefused()
    {
        QFETCH(Action, add);
        QFETCH(QString, table);
        QFETCH(QString, line);
        QVERIFY(!add());
        QCOMPARE(lines(), QStringList{line});
        QSqlQuery query(QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false));
        // A count of zero shows the refusal came before any part of the row was written.
        QVERIFY(query.exec("SELECT count(*) FROM " + table) && query.next());
        QCOMPARE(query.value(0).toInt(), 0);
    }

    // The image of 400,000 characters must come back whole. A second layout with the same name is
    // refused. Deleting a name never stored still returns true. Layout calls log no line, on
    // success or failure.
    void layouts()
    {
        const Tool::Struct_Layout big{"图 'A'", "2026-01-01 00:00:00", "12", QString(400000, QChar('Q')) + "=="};
        QVERIFY(Tool::addLayout(big));
        QVERIFY(!Tool::addLayout({big.Name, "later", "0", "other"}));
        QList<Tool::Struct_Layout> read;
        QVERIFY(Tool::getLayout(read, big.Name));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.at(0).Time, big.Time);
        QCOMPARE(read.at(0).Image, big.Image);
        QVERIFY(Tool::deleteLayout(big.Name));
        QVERIFY(Tool::deleteLayout("never stored"));
        QVERIFY(Tool::getLayout(read, QString()));
        QVERIFY(read.isEmpty());
        QCOMPARE(lines(), QStringList());
    }

    // The prefix picks the table: Prior and Posteriori are accepted, while any other prefix,
    // including one carrying SQL or an empty one, is refused.
    void calibrationTables()
    {
        QVERIFY(Tool::addCalibration("Prior", calibration("P1", "cfg", "")));
        QVERIFY(Tool::addCalibration("Prior", calibration("P2", "", "")));
        QVERIFY(Tool::addCalibration("Posteriori", calibration("Q1", "cfg", "P1")));
        QVERIFY(Tool::addCalibration("Posteriori", calibration("Q2", "cfg", "P1")));
        QVERIFY(!Tool::addCalibration("Prior; --", calibration("X", "", "")));
        QVERIFY(!Tool::addCalibration("", calibration("X", "", "")));

        QList<Tool::Struct_Calibration> read;
        QVERIFY(Tool::getPriorCalibration(read, QString()));
        QCOMPARE(read.size(), 2);
        QCOMPARE(read.at(0).CalibrationTemp, QStringLiteral("100.00 121.00 "));
        QCOMPARE(read.at(0).PosterioriOffset, QStringLiteral("0.50,0.50,"));
        QCOMPARE(read.at(0).Operator, QStringLiteral("操作员'A"));
        QCOMPARE(read.at(0).PriorName, QString(""));
        // Q1 exists only in the posteriori table, so the prior read finds nothing.
        QVERIFY(Tool::getPriorCalibration(read, "Q1"));
        QVERIFY(read.isEmpty());
        // An empty config name matches only P2, whose ConfigName is empty.
        QVERIFY(Tool::getPriorCalibrationConfigName(read, QString()));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.at(0).Name, QStringLiteral("P2"));
        QVERIFY(Tool::getPosterioriCalibration(read, "Q2"));
        QCOMPARE(read.size(), 1);
        // Both posteriori records refer to P1, and they come back in the order they were added.
        QVERIFY(Tool::getPosterioriCalibrationPriorName(read, "P1"));
        QCOMPARE(read.size(), 2);
        QCOMPARE(read.at(1).Name, QStringLiteral("Q2"));
        // The LIKE pattern is bound as a value, so %1 matches names ending in 1: only Q1.
        QVERIFY(Tool::queryCalibration(read, "select * from PosterioriCalibration where Name like ?", {"%1"}));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.at(0).ChannelState, QStringLiteral("合格,不合格:后偏差,无效"));
    }

    // Four prior rows (two states times two batches) and one posteriori row. Deleting the data
    // leaves the calibration record itself, which only deletePriorCalibration removes.
    void calibrationData()
    {
        QVERIFY(Tool::addCalibration("Prior", calibration("P1", "cfg", "")));
        for (const char* state : {"校准前指标", "校准后指标"})
            for (int batch = 0; batch < 2; ++batch)
                QVERIFY(Tool::addCalibrationData("Prior", {"P1", "0", QString::number(batch), state,
                                                           "2026-01-01 10:00:00", "100.000000", "99.9,100.1,"}));
        QVERIFY(Tool::addCalibrationData("Posteriori", {"P1", "0", "0", "校准前指标", "t", "1", "1"}));
        QVERIFY(!Tool::addCalibrationData("Other", {"P1", "0", "0", "s", "t", "1", "1"}));

        QList<Tool::Struct_CalibrationData> read;
        // The bound values fill only the ? marks, while the literal state in the query text is
        // kept as written.
        QVERIFY(Tool::queryCalibrationData(read, "select * from PriorData WHERE Name = ? AND Number = ? AND Batch = ? "
                                                 "AND State = '校准后指标'", {"P1", "0", "1"}));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.at(0).Values, QStringLiteral("99.9,100.1,"));
        QVERIFY(Tool::queryCalibrationData(read, "select * from PosterioriData where Name = ?", {"P1"}));
        QCOMPARE(read.size(), 1);

        QVERIFY(Tool::deleteCalibrationData("Prior", "P1"));
        QVERIFY(Tool::queryCalibrationData(read, "select * from PriorData"));
        QVERIFY(read.isEmpty());
        QList<Tool::Struct_Calibration> records;
        QVERIFY(Tool::getPriorCalibration(records, "P1"));
        QCOMPARE(records.size(), 1);
        QVERIFY(Tool::deletePriorCalibration("P1"));
        QVERIFY(Tool::getPriorCalibration(records, "P1"));
        QVERIFY(records.isEmpty());
    }

    // Parameters names are not unique: the second add of the same name succeeds, and the time
    // update then changes both rows. The % pattern with a quote is bound as a value, so the quote
    // needs no escaping.
    void parameters()
    {
        const auto a = project("项目'A");
        QVERIFY(Tool::addParameters(a));
        QVERIFY(Tool::addParameters(project("B")));
        QList<Tool::Struct_Parameters> read;
        QVERIFY(Tool::getParameters(read, a.Name));
        QCOMPARE(read.size(), 1);
        QCOMPARE(fields(read.at(0)), fields(a));
        QCOMPARE(read.at(0).ChannelNumber, (QStringList{"1-101", "2-102", ""}));

        // Lists left empty read back as one empty entry, not as empty lists.
        Tool::Struct_Parameters empty;
        empty.Name = "empty";
        QVERIFY(Tool::addParameters(empty));
        QVERIFY(Tool::getParameters(read, "empty"));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.at(0).DeviceNumber, QStringList{QString()});
        QCOMPARE(read.at(0).ChannelOffset, QStringList{QString()});
        QVERIFY(Tool::deleteParameters("empty"));

        QVERIFY(Tool::addParameters(project("项目'A")));
        QVERIFY(Tool::UpdataParametersEndTime(a.Name, "2026-02-02 00:00:00", "2026-02-03 00:00:00"));
        QVERIFY(Tool::queryParameters(read, "select * from Parameters where Name like ?", {"%'A"}));
        QCOMPARE(read.size(), 2);
        for (auto p : read) {
            QCOMPARE(p.Start, QStringLiteral("2026-02-02 00:00:00"));
            QCOMPARE(p.End, QStringLiteral("2026-02-03 00:00:00"));
            p.Start = a.Start;
            p.End = a.End;
            QCOMPARE(fields(p), fields(a));
        }
        QVERIFY(Tool::getParameters(read, QString()));
        QCOMPARE(read.size(), 3);
        // Row 1 is B, added before the update, so its start time is untouched.
        QCOMPARE(read.at(1).Start, a.Start);
    }

    // The milliseconds are dropped: the time is stored as text to the second, and an empty values
    // list reads back as one empty entry. Rows whose time is not a valid time, or a day that does
    // not exist, read back with an invalid time but keep their values.
    void parametersData()
    {
        const QDateTime at(QDate(2026, 3, 4), QTime(10, 0, 0, 750));
        QVERIFY(Tool::addParametersData({"P", at, {"121.1", "", "-0.5"}}));
        QVERIFY(Tool::addParametersData({"P", at.addSecs(1), {}}));
        // Data for another name; it must survive deleting P and is the one row left at the end.
        QVERIFY(Tool::addParametersData({"Q", at, {"1"}}));
        {
            // One statement for many rows: each row keeps its own values.
            Tool::ParametersDataWriter writer;
            QVERIFY(writer.add({"W", at, {"1.5", "x'y"}}));
            QVERIFY(writer.add({"W", at.addSecs(1), {""}}));
        }
        // The writer's rows are read only after it has gone out of scope.
        QList<Tool::Struct_ParametersData> written;
        QVERIFY(Tool::getParametersData(written, "W"));
        QCOMPARE(written.size(), 2);
        QCOMPARE(written.at(0).Values, (QStringList{"1.5", "x'y"}));
        QCOMPARE(written.at(1).Time, QDateTime(QDate(2026, 3, 4), QTime(10, 0, 1)));
        QCOMPARE(written.at(1).Values, QStringList{QString()});
        QVERIFY(Tool::deleteParametersData("W"));
        QSqlQuery query(QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false));
        QVERIFY(query.exec("INSERT INTO ParametersData VALUES ('P', 'not a time', '7')"));
        QVERIFY(query.exec("INSERT INTO ParametersData VALUES ('P', '2026-02-30 10:00:00', '7')"));

        QList<Tool::Struct_ParametersData> read;
        QVERIFY(Tool::getParametersData(read, "P"));
        QCOMPARE(read.size(), 4);
        QCOMPARE(read.at(0).Time, QDateTime(QDate(2026, 3, 4), QTime(10, 0, 0)));
        QCOMPARE(read.at(1).Time, QDateTime(QDate(2026, 3, 4), QTime(10, 0, 1)));
        QVERIFY(!read.at(3).Time.isValid());
        QCOMPARE(read.at(0).Values, (QStringList{"121.1", "", "-0.5"}));
        QCOMPARE(read.at(1).Values, QStringList{QString()});
        QVERIFY(!read.at(2).Time.isValid());
        QVERIFY(query.exec("SELECT Time FROM ParametersData LIMIT 1") && query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("2026-03-04 10:00:00"));

        // Deleting the project record leaves its data rows; only deleteParametersData removes
        // them.
        QVERIFY(Tool::addParameters(project("P")));
        QVERIFY(Tool::deleteParameters("P"));
        QVERIFY(Tool::getParametersData(read, "P"));
        QCOMPARE(read.size(), 4);
        QVERIFY(Tool::deleteParametersData("P"));
        QVERIFY(Tool::getParametersData(read, QString()));
        QCOMPARE(read.size(), 1);
    }

    // The numbers of a run are the texts' numbers: row for row, entry for
    // entry, bit for bit, in the same order and with the same times.
    void parametersValues()
    {
        const QDateTime at(QDate(2026, 3, 4), QTime(10, 0, 0));
        QVERIFY(Tool::addParametersData({"P", at, {"121.456", "", "OL", " OL ", "ol", "abc", "-0", "1e3"}}));
        QVERIFY(Tool::addParametersData({"Q", at, {"7"}}));
        QVERIFY(Tool::addParametersData({"P", at.addSecs(1), {"nan", "12.5 ", "0.1"}}));
        QVERIFY(Tool::addParametersData({"P", at.addSecs(2), {}}));
        QSqlQuery query(QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false));
        QVERIFY(query.exec("INSERT INTO ParametersData VALUES ('P', 'not a time', '5,OL')"));

        QList<Tool::Struct_ParametersData> texts;
        QVERIFY(Tool::getParametersData(texts, "P"));
        RunValues numbers;
        QVERIFY(Tool::getParametersValues(numbers, "P"));
        QCOMPARE(numbers.size(), 4);
        QCOMPARE(numbers.size(), texts.size());
        for (int r = 0; r < texts.size(); ++r) {
            QCOMPARE(numbers.time(r), texts.at(r).Time);
            QCOMPARE(numbers.width(r), texts.at(r).Values.size());
            for (int i = 0; i < numbers.width(r); ++i) {
                const QString& entry = texts.at(r).Values.at(i);
                const double expected = entry.trimmed() == "OL" ? RunValues::mark() : entry.toDouble();
                QVERIFY2(std::memcmp(&expected, numbers.values(r) + i, sizeof expected) == 0, qPrintable(entry));
            }
        }
        QCOMPARE(numbers.values(0)[0], 121.456);
        QVERIFY(RunValues::isMark(numbers.values(0)[3]));
        QCOMPARE(numbers.values(0)[7], 1000.0);
        QVERIFY(!numbers.time(3).isValid());
        QVERIFY(RunValues::isMark(numbers.values(3)[1]));

        // Every run when no name is given; an unknown name reads nothing.
        QVERIFY(Tool::getParametersValues(numbers, QString()));
        QCOMPARE(numbers.size(), 5);
        // An unknown name is not a failure: the call returns true and leaves the values empty.
        QVERIFY(Tool::getParametersValues(numbers, "R"));
        QVERIFY(numbers.isEmpty());
    }

    // A run too large to hold as one block is refused whole, not cut short
    // and not left to fail the allocation.
    void parametersValuesLimit_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("read");
        // Three rows of "1,2,3,4" (7 characters): the last row may bring up
        // to 8 values onto 8 already read.
        QTest::newRow("room for the worst row") << qint64(16) << true;
        QTest::newRow("one value short") << qint64(15) << false;
        QTest::newRow("count times width over it") << qint64(11) << false;
        QTest::newRow("first row alone over it") << qint64(7) << false;
    }

    // Each row "1,2,3,4" holds four values, so three rows need twelve. tooLarge starts true so the
    // test sees the call reset it on success; on refusal nothing is read.
    void parametersValuesLimit()
    {
        QFETCH(qint64, limit);
        QFETCH(bool, read);
        const QDateTime at(QDate(2026, 3, 4), QTime(10, 0, 0));
        for (int s = 0; s < 3; ++s)
            QVERIFY(Tool::addParametersData({"P", at.addSecs(s), {"1", "2", "3", "4"}}));
        RunValues numbers;
        bool tooLarge = true;
        QCOMPARE(Tool::getParametersValues(numbers, "P", &tooLarge, limit), read);
        QCOMPARE(tooLarge, !read);
        QCOMPARE(numbers.size(), read ? 3 : 0);
    }

    // The lines auditors read: the statement in the form it was always
    // shown, with quotes doubled, after it ran.
    void successLines_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("addAcquisitionDevice")
            << Action([] { return Tool::addAcquisitionDevice(device(3, "S'1", "c")); })
            << QStringList{"添加采集设备： \"insert into AcquisitionDevice values ( '3','7731B-VS','S''1','5','快速','c',"
                           "'网络','192.168.0.7','502')\""};
        QTest::newRow("modifyAcquisitionDevice")
            << Action([] { return Tool::modifyAcquisitionDevice(device(3, "none", "c")); })
            << QStringList{"修改采集设备： \"UPDATE AcquisitionDevice SET ScanInterval = '5', ScanRate = '快速', "
                           "ChannelConfig = 'c', SignalMode = '网络', IP_COM = '192.168.0.7', Port_BaudRate = '502' "
                           "WHERE SerialNumber = 'none'\""};
        QTest::newRow("deleteAcquisitionDevice") << Action([] { return Tool::deleteAcquisitionDevice("it's"); })
                                                 << QStringList{"删除采集设备： \"delete from AcquisitionDevice where "
                                                                "SerialNumber = 'it''s'\""};
        QTest::newRow("addVerifyDevice")
            << Action([] { return Tool::addVerifyDevice(verifyDevice(2, "柜", "S")); })
            << QStringList{"添加验证设备： \"insert into VerifyDevice values ( '2','柜','M-1','S','厂家 O''Hara',"
                           "'2030-01-01 00:00:00','备注''')\""};
        QTest::newRow("modifyVerifyDevice")
            << Action([] { return Tool::modifyVerifyDevice(verifyDevice(2, "柜", "S")); })
            << QStringList{"修改验证设备： \"UPDATE VerifyDevice SET Name = '柜', Mode = 'M-1', Manufacturer = "
                           "'厂家 O''Hara', Date = '2030-01-01 00:00:00', Note = '备注''' WHERE SerialNumber = 'S'\""};
        QTest::newRow("deleteVerifyDevice") << Action([] { return Tool::deleteVerifyDevice("S"); })
                                            << QStringList{"删除验证设备： \"delete from VerifyDevice where SerialNumber = 'S'\""};
        QTest::newRow("addChannelConfig")
            << Action([] { return Tool::addChannelConfig(config("c", "7732B", {"a"})); })
            << QStringList{"添加通道配置： \"insert into ChannelConfig values ( 'c','2026-01-02 03:04:05','7732B',"
                           "'1,0,0,0,0,0','1','101','a','v0','v0','v0','v0','v0','v0','v0','v0','v0','v0','v0','v0',"
                           "'℃','外部补偿','热电偶,K,二线制,1,2,3,4,5,6,7')\""};
        QTest::newRow("deleteChannelConfig") << Action([] { return Tool::deleteChannelConfig("c"); })
                                             << QStringList{"删除通道配置： \"delete from ChannelConfig where Name = 'c'\""};
        QTest::newRow("addLayout") << Action([] { return Tool::addLayout({"l", "", "", ""}); }) << QStringList{};
        QTest::newRow("deleteLayout") << Action([] { return Tool::deleteLayout("l"); }) << QStringList{};
        // 43 columns: the name and then 42 empty texts.
        QTest::newRow("addCalibration")
            << Action([] {
                   Tool::Struct_Calibration c;
                   c.Name = "n'";
                   return Tool::addCalibration("Posteriori", c);
               })
            << QStringList{"添加校准信息： \"insert into PosterioriCalibration values ( 'n'''" + QString(",''").repeated(42)
                           + ")\""};
        QTest::newRow("addCalibrationData")
            << Action([] { return Tool::addCalibrationData("Prior", {"n", "0", "0", "s", "t", "1", "1"}); })
            << QStringList{};
        QTest::newRow("deletePriorCalibration")
            << Action([] { return Tool::deletePriorCalibration("n"); })
            << QStringList{"删除验前信息： \"delete from PriorCalibration where Name = 'n'\""};
        QTest::newRow("deletePosterioriCalibration")
            << Action([] { return Tool::deletePosterioriCalibration("n"); })
            << QStringList{"删除验后信息： \"delete from PosterioriCalibration where Name = 'n'\""};
        QTest::newRow("deleteCalibrationData")
            << Action([] { return Tool::deleteCalibrationData("Posteriori", "n"); })
            << QStringList{"删除校准数据： \"delete from PosterioriData where Name = 'n'\""};
        // 28 columns. Empty lists are written as '', and the two units are joined by a comma into
        // the 26th column.
        QTest::newRow("addParameters")
            << Action([] {
                   Tool::Struct_Parameters p;
                   p.Name = "p";
                   p.ChannelUnit = QStringList{"℃", "%RH"};
                   return Tool::addParameters(p);
               })
            << QStringList{"添加验证信息： \"insert into Parameters values ( 'p'" + QString(",''").repeated(24)
                           + ",'℃,%RH','',''" + ")\""};
        QTest::newRow("addParametersData")
            << Action([] { return Tool::addParametersData({"p", QDateTime::currentDateTime(), {"1"}}); })
            << QStringList{};
        QTest::newRow("UpdataParametersEndTime")
            << Action([] { return Tool::UpdataParametersEndTime("p", "s", "e"); })
            << QStringList{"修改采集信息： \"UPDATE Parameters SET Start = 's', End = 'e' WHERE Name = 'p'\""};
        QTest::newRow("deleteParameters") << Action([] { return Tool::deleteParameters("p"); })
                                          << QStringList{"删除验证信息： \"delete from Parameters where Name = 'p'\""};
        QTest::newRow("deleteParametersData")
            << Action([] { return Tool::deleteParametersData("p"); })
            << QStringList{"删除验证数据： \"delete from ParametersData where Name = 'p'\""};
    }

    void successLines()
    {
        QFETCH(Action, action);
        QFETCH(QStringList, expected);
        QVERIFY(action());
        QCOMPARE(lines(), expected);
    }

    // With the connection closed every statement fails: writers say nothing,
    // readers write their line and leave the caller's list as it was.
    void closedConnection_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("line");
        auto keep = [](auto& list) { return list.size() == 1; };
        QTest::newRow("addAcquisitionDevice") << Action([] { return Tool::addAcquisitionDevice(device(1, "s")); }) << "";
        QTest::newRow("modifyAcquisitionDevice") << Action([] { return Tool::modifyAcquisitionDevice(device(1, "s")); }) << "";
        QTest::newRow("deleteAcquisitionDevice") << Action([] { return Tool::deleteAcquisitionDevice("s"); }) << "";
        QTest::newRow("addVerifyDevice") << Action([] { return Tool::addVerifyDevice({}); }) << "";
        QTest::newRow("modifyVerifyDevice") << Action([] { return Tool::modifyVerifyDevice({}); }) << "";
        QTest::newRow("deleteVerifyDevice") << Action([] { return Tool::deleteVerifyDevice("s"); }) << "";
        QTest::newRow("addChannelConfig") << Action([] { return Tool::addChannelConfig({}); }) << "";
        QTest::newRow("deleteChannelConfig") << Action([] { return Tool::deleteChannelConfig("c"); }) << "";
        QTest::newRow("addLayout") << Action([] { return Tool::addLayout({}); }) << "";
        QTest::newRow("deleteLayout") << Action([] { return Tool::deleteLayout("l"); }) << "";
        QTest::newRow("addCalibration") << Action([] { return Tool::addCalibration("Prior", {}); }) << "";
        QTest::newRow("addCalibrationData") << Action([] { return Tool::addCalibrationData("Prior", {}); }) << "";
        QTest::newRow("deletePriorCalibration") << Action([] { return Tool::deletePriorCalibration("n"); }) << "";
        QTest::newRow("deletePosterioriCalibration") << Action([] { return Tool::deletePosterioriCalibration("n"); }) << "";
        QTest::newRow("deleteCalibrationData") << Action([] { return Tool::deleteCalibrationData("Prior", "n"); }) << "";
        QTest::newRow("addParameters") << Action([] { return Tool::addParameters({}); }) << "";
        QTest::newRow("addParametersData") << Action([] { return Tool::addParametersData({}); }) << "";
        QTest::newRow("UpdataParametersEndTime") << Action([] { return Tool::UpdataParametersEndTime("p", "", ""); }) << "";
        QTest::newRow("deleteParameters") << Action([] { return Tool::deleteParameters("p"); }) << "";
        QTest::newRow("deleteParametersData") << Action([] { return Tool::deleteParametersData("p"); }) << "";

        // [=] copies keep into each action, since the lambdas run after this function has
        // returned.
        QTest::newRow("getAcquisitionDevice") << Action([=] {
            QList<Tool::Struct_AcquisitionDevice> l{{}};
            return Tool::getAcquisitionDevice(l, "") || !keep(l);
        }) << "查询AcquisitionDevice失败！";
        QTest::newRow("getVerifyDevice") << Action([=] {
            QList<Tool::Struct_VerifyDevice> l{{}};
            return Tool::getVerifyDevice(l, "") || !keep(l);
        }) << "查询VerifyDevice失败！";
        QTest::newRow("getVerifyDeviceSerial") << Action([=] {
            QList<Tool::Struct_VerifyDevice> l{{}};
            return Tool::getVerifyDeviceSerial(l, "") || !keep(l);
        }) << "查询VerifyDevice失败！";
        QTest::newRow("getChannelConfig") << Action([=] {
            QList<Tool::Struct_ChannelConfig> l{{}};
            return Tool::getChannelConfig(l, "") || !keep(l);
        }) << "查询ChannelConfig失败！";
        QTest::newRow("getChannelConfigMode") << Action([=] {
            QList<Tool::Struct_ChannelConfig> l{{}};
            return Tool::getChannelConfigMode(l, "") || !keep(l);
        }) << "查询ChannelConfig失败！";
        QTest::newRow("getLayout") << Action([=] {
            QList<Tool::Struct_Layout> l{{}};
            return Tool::getLayout(l, "") || !keep(l);
        }) << "查询Layout失败！";
        QTest::newRow("getPriorCalibration") << Action([=] {
            QList<Tool::Struct_Calibration> l{{}};
            return Tool::getPriorCalibration(l, "") || !keep(l);
        }) << "查询PriorCalibration失败！";
        QTest::newRow("getPriorCalibrationConfigName") << Action([=] {
            QList<Tool::Struct_Calibration> l{{}};
            return Tool::getPriorCalibrationConfigName(l, "") || !keep(l);
        }) << "查询PriorCalibration失败！";
        QTest::newRow("getPosterioriCalibration") << Action([=] {
            QList<Tool::Struct_Calibration> l{{}};
            return Tool::getPosterioriCalibration(l, "") || !keep(l);
        }) << "查询PosterioriCalibration失败！";
        QTest::newRow("getPosterioriCalibrationPriorName") << Action([=] {
            QList<Tool::Struct_Calibration> l{{}};
            return Tool::getPosterioriCalibrationPriorName(l, "") || !keep(l);
        }) << "查询PosterioriCalibration失败！";
        QTest::newRow("queryCalibration") << Action([=] {
            QList<Tool::Struct_Calibration> l{{}};
            return Tool::queryCalibration(l, "select * from PosterioriCalibration") || !keep(l);
        }) << "查询PriorCalibration失败！";
        QTest::newRow("queryCalibrationData") << Action([=] {
            QList<Tool::Struct_CalibrationData> l{{}};
            return Tool::queryCalibrationData(l, "select * from PriorData") || !keep(l);
        }) << "查询CalibrationData失败！";
        QTest::newRow("getParameters") << Action([=] {
            QList<Tool::Struct_Parameters> l{{}};
            return Tool::getParameters(l, "") || !keep(l);
        }) << "查询Parameters失败！";
        QTest::newRow("queryParameters") << Action([=] {
            QList<Tool::Struct_Parameters> l{{}};
            return Tool::queryParameters(l, "select * from Parameters") || !keep(l);
        }) << "查询Parameters失败！";
        QTest::newRow("getParametersData") << Action([=] {
            QList<Tool::Struct_ParametersData> l{{}};
            return Tool::getParametersData(l, "") || !keep(l);
        }) << "查询ParametersData失败！";
        QTest::newRow("getParametersValues") << Action([=] {
            // One row is appended so a failed read can be seen to keep it.
            RunValues l;
            l.append(QDateTime(), QStringLiteral("1"));
            return Tool::getParametersValues(l, "P") || !keep(l);
        }) << "查询ParametersData失败！";
    }

    void closedConnection()
    {
        QFETCH(Action, action);
        QFETCH(QString, line);
        // The connection is closed for this row only; init() opens a fresh database before the
        // next row.
        closeConnection();
        QVERIFY(!action());
        QCOMPARE(lines(), line.isEmpty() ? QStringList() : QStringList{line});
    }

    // Rows are written by position: every field must land in the column of
    // its name, or other programs and free queries read the wrong value.
    void fieldsLandInTheirColumns_data()
    {
        QTest::addColumn<Action>("add");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("numbers"); // int fields, written as "7"
        QTest::newRow("PriorCalibration") << Action([] { return Tool::addCalibration("Prior", namedCalibration()); })
                                          << "PriorCalibration" << QStringList{};
        QTest::newRow("PosterioriCalibration")
            << Action([] { return Tool::addCalibration("Posteriori", namedCalibration()); })
            << "PosterioriCalibration" << QStringList{};
        QTest::newRow("PriorData") << Action([] { return Tool::addCalibrationData("Prior", namedCalibrationData()); })
                                   << "PriorData" << QStringList{};
        QTest::newRow("PosterioriData")
            << Action([] { return Tool::addCalibrationData("Posteriori", namedCalibrationData()); })
            << "PosterioriData" << QStringList{};
        QTest::newRow("Parameters") << Action([] { return Tool::addParameters(namedParameters()); }) << "Parameters"
                                    << QStringList{};
        QTest::newRow("ChannelConfig") << Action([] { return Tool::addChannelConfig(namedChannelConfig()); })
                                       << "ChannelConfig" << QStringList{"Number"};
        QTest::newRow("AcquisitionDevice") << Action([] {
            return Tool::addAcquisitionDevice({7, "Mode", "SerialNumber", 7, "ScanRate", "ChannelConfig",
                                               "SignalMode", "IP_COM", "Port_BaudRate"});
        }) << "AcquisitionDevice" << QStringList{"Number", "ScanInterval"};
        QTest::newRow("VerifyDevice") << Action([] {
            return Tool::addVerifyDevice({7, "Name", "Mode", "SerialNumber", "Manufacturer", "Date", "Note"});
        }) << "VerifyDevice" << QStringList{"Number"};
    }

    void fieldsLandInTheirColumns()
    {
        QFETCH(Action, add);
        QFETCH(QString, table);
        QFETCH(QStringList, numbers);
        QVERIFY(add());
        QSqlQuery query(QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false));
        // Column 1 of each table_info row is the column's name.
        QVERIFY(query.exec("PRAGMA table_info(" + table + ")"));
        QStringList expected;
        while (query.next()) {
            const QString column = query.value(1).toString();
            expected << (numbers.contains(column) ? QStringLiteral("7") : column);
        }
        // An unknown table yields no table_info rows, which would make both lists empty and the
        // comparison pass; more than two columns shows the table was found.
        QVERIFY(expected.size() > 2);
        QVERIFY(query.exec("SELECT * FROM " + table) && query.next());
        QStringList stored;
        for (int i = 0; i < expected.size(); ++i)
            stored << query.value(i).toString();
        QCOMPARE(stored, expected);
    }

    // A failed read leaves the caller's list as it was, while a successful read with no match
    // empties it.
    void readerOfAMissingTableKeepsTheList()
    {
        QList<Tool::Struct_Parameters> list{project("kept")};
        QVERIFY(!Tool::queryParameters(list, "select * from NoSuchTable"));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0).Name, QStringLiteral("kept"));
        QVERIFY(Tool::queryParameters(list, "select * from Parameters where Name = ?", {"none"}));
        QVERIFY(list.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_ToolRecords)
#include "tst_ToolRecords.moc"
