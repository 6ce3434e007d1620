// Every change of a register, a report setting or an imported record is
// stored with its audit entry or not at all: with no room for the entry (a
// file-size limit at the database's size, or a full disk) the change is
// refused with the database's reason, nothing is said to be done and the
// database holds what it held; once there is room the same change goes in
// with its entry.
#include "AcquisitionDevice.h"
#include "CalibrationFixture.h"
#include "ChannelConfig.h"
#include "Layout.h"
#include "LayoutPicture.h"
#include "NoRoomForEntry.h"
#include "PriorCalibration.h"
#include "ReportSettings.h"
#include "ScriptedPrompt.h"
#include "SystemContext.h"
#include "TempCriteria.h"
#include "TestDatabase.h"
#include "ThermalField.h"
#include "Tool.h"
#include "VerificationReportSet.h"
#include "VerifyDevice.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The logged-in operator: init logs in as this user, and the final check requires the newest audit
// entry to carry this name.
const QString kOperator = QStringLiteral("记录员");
// Every refusal message must begin with this text, and once room is made no message may begin with
// it.
const QString kRefused = QStringLiteral("本次操作无法记录，未作任何修改！");

// If the widget is missing, qFatal stops the whole run instead of handing back a null pointer that
// a change lambda would then dereference.
template <typename T>
T* child(QWidget& page, const char* name)
{
    T* widget = page.findChild<T*>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// Every row of every table, the audit trail included, as text; entries that
// end in `except` left out.
QStringList contents(const QString& except = QString())
{
    // This is the snapshot taken before and after a refused change, so a row that differs in any
    // table, AuditLog included, fails the comparison. Tables come in name order and rows in the
    // order SQLite returns them.
    QStringList lines;
    QSqlQuery tables;
    if (!tables.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")))
        return {QStringLiteral("unreadable")};
    while (tables.next()) {
        const QString table = tables.value(0).toString();
        QSqlQuery rows;
        if (!rows.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table)))
            return {QStringLiteral("unreadable ") + table};
        while (rows.next()) {
            QStringList values;
            for (int c = 0; c < rows.record().count(); ++c)
                values << rows.value(c).toString();
            // Only AuditLog rows are filtered. QStringList::contains matches whole values, so a
            // row is dropped only when one of its columns equals except exactly. An empty except
            // keeps every row.
            if (except.isEmpty() || table != QLatin1String("AuditLog") || !values.contains(except))
                lines << table + QLatin1Char('|') + values.join(QLatin1Char('|'));
        }
    }
    return lines;
}

// The serial is fixed at VD-001 so that the expected entries and the stored checks find the
// record; only the note differs between the added record and the updated one.
Tool::Struct_VerifyDevice verifyDevice(const QString& note)
{
    Tool::Struct_VerifyDevice d;
    d.Number = 1;
    d.Name = QStringLiteral("温度验证仪");
    d.Mode = QStringLiteral("TV-1");
    d.SerialNumber = QStringLiteral("VD-001");
    d.Manufacturer = QStringLiteral("某仪器厂");
    d.Date = QStringLiteral("2030-01-01 00:00:00");
    d.Note = note;
    return d;
}

// The result of getSystemSet is not checked; text starts empty, so a read that fills nothing
// compares as an empty string.
QString settingOf(const char* key)
{
    QString text;
    Tool::getSystemSet(QLatin1String(key), text);
    return text;
}

}

class tst_AuditedRecords : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void refusedWithoutRoom_data();
    void refusedWithoutRoom();

private:
    // One kind of change: what stands before it, the change as the user
    // makes it, the entry it is recorded by, and whether it is in the
    // database.
    struct Change
    {
        // This runs right after the database reset and before the no-room setup. A QVERIFY inside
        // it returns only from the lambda, so the caller checks QTest::currentTestFailed
        // afterwards.
        std::function<void()> before;
        // This runs twice per row: first without room, where it must be refused, then after
        // makeRoom, where it must succeed. It is also handed to NoRoomForEntry.
        std::function<void()> make;
        // After the successful run, the newest audit line must be exactly type|entry.
        QString type;
        QString entry;
        // This reads the database, not the session.
        std::function<bool()> stored;
        // Where the session keeps the same change: it must agree with the
        // database.
        std::function<bool()> held;
        // The entry of the page's opening: no change, so stored wherever
        // there is room for it (a disk keeps the room of a journal).
        QString opening;
    };
    // The map is rebuilt on every call because the lambdas capture this; the data function uses
    // only its keys.
    QMap<QString, Change> changes();

    // Yes answers are queued before each delete so that any confirmation asked during it goes
    // ahead; messages() is what the test reads back.
    ScriptedPrompt m_prompt;
    SystemContext m_context;
    ReportSettings m_reportSettings;
};

void tst_AuditedRecords::init()
{
    m_prompt.clear();
    // Each row starts from a fresh context with kOperator logged in. The field model and standard
    // are set to values other than the RMQW-23 and FLUKE 1551 the changes pick, so held() after a
    // refusal really shows whether the session took the change.
    m_context = SystemContext();
    m_context.CurrentUser = TestDatabase::user(kOperator, QStringLiteral("pw"));
    m_context.FieldDevice.Mode = QStringLiteral("RMHB-11");
    m_context.CriteriaDevice.Type = QStringLiteral("FLUKE 1523");
    // This keeps one row's signature mode from carrying into the next.
    m_reportSettings = ReportSettings();
}

QMap<QString, tst_AuditedRecords::Change> tst_AuditedRecords::changes()
{
    QMap<QString, Change> all;
    all.insert(QStringLiteral("verification device added"),
               {[] {},
                [this] {
                    VerifyDevice page;
                    page.SetSystemContext(&m_context);
                    const Tool::Struct_VerifyDevice d = verifyDevice(QStringLiteral("新"));
                    child<QLineEdit>(page, "lineEdit_Name")->setText(d.Name);
                    child<QLineEdit>(page, "lineEdit_Model")->setText(d.Mode);
                    child<QLineEdit>(page, "lineEdit_Number")->setText(d.SerialNumber);
                    child<QLineEdit>(page, "lineEdit_Manufacturer")->setText(d.Manufacturer);
                    child<QLineEdit>(page, "lineEdit_Date")->setText(d.Date);
                    child<QLineEdit>(page, "lineEdit_Note")->setText(d.Note);
                    page.pt_Save_clicked();
                },
                QStringLiteral("验证设备"), QStringLiteral("添加验证设备：VD-001"),
                [] {
                    QList<Tool::Struct_VerifyDevice> found;
                    // Exactly one record is required, so a duplicate insert also fails stored().
                    return Tool::getVerifyDeviceSerial(found, QStringLiteral("VD-001")) && found.size() == 1;
                },
                {},
                QStringLiteral("查看验证设备信息")});
    all.insert(QStringLiteral("verification device updated"),
               {[] { QVERIFY(Tool::addVerifyDevice(verifyDevice(QStringLiteral("旧")))); },
                [this] {
                    VerifyDevice page;
                    page.SetSystemContext(&m_context);
                    // Row 0 is the record before() added, since the reset left the table empty.
                    child<QTableWidget>(page, "tableWidget")->selectRow(0);
                    page.tw_doubleClicked(0, 0);
                    child<QLineEdit>(page, "lineEdit_Note")->setText(QStringLiteral("改"));
                    page.pt_Save_clicked();
                },
                QStringLiteral("验证设备"), QStringLiteral("更新验证设备：VD-001"),
                [] {
                    QList<Tool::Struct_VerifyDevice> found;
                    return Tool::getVerifyDeviceSerial(found, QStringLiteral("VD-001")) && found.size() == 1
                           && found.first().Note == QStringLiteral("改");
                },
                {},
                QStringLiteral("查看验证设备信息")});
    all.insert(QStringLiteral("verification device deleted"),
               {[] { QVERIFY(Tool::addVerifyDevice(verifyDevice(QStringLiteral("旧")))); },
                [this] {
                    VerifyDevice page;
                    page.SetSystemContext(&m_context);
                    child<QLineEdit>(page, "lineEdit_Number")->setText(QStringLiteral("VD-001"));
                    // The Yes is queued before the click.
                    m_prompt.answers.enqueue(QMessageBox::Yes);
                    page.pt_Delete_clicked();
                },
                QStringLiteral("验证设备"), QStringLiteral("删除验证设备：VD-001"),
                [] {
                    QList<Tool::Struct_VerifyDevice> found;
                    return Tool::getVerifyDeviceSerial(found, QStringLiteral("VD-001")) && found.isEmpty();
                },
                {},
                QStringLiteral("查看验证设备信息")});
    all.insert(QStringLiteral("acquisition device deleted"),
               {[] {
                    // The device names configuration 配置1, which this row never stores.
                    Tool::Struct_AcquisitionDevice d;
                    d.Number = 1;
                    d.Mode = QStringLiteral("7731B-VS");
                    d.SerialNumber = QStringLiteral("AD-001");
                    d.ScanInterval = 10;
                    d.ChannelConfig = QStringLiteral("配置1");
                    QVERIFY(Tool::addAcquisitionDevice(d));
                },
                [this] {
                    AcquisitionDevice page;
                    page.SetSystemContext(&m_context);
                    child<QLineEdit>(page, "lineEdit_SerialNumber")->setText(QStringLiteral("AD-001"));
                    m_prompt.answers.enqueue(QMessageBox::Yes);
                    page.pt_Delete_clicked();
                },
                QStringLiteral("采集设备"), QStringLiteral("删除采集设备：AD-001"),
                [] {
                    QList<Tool::Struct_AcquisitionDevice> found;
                    // An empty filter lists every acquisition device, so stored() means none is
                    // left.
                    return Tool::getAcquisitionDevice(found, QString()) && found.isEmpty();
                },
                {},
                QStringLiteral("查看采集设备信息")});
    all.insert(QStringLiteral("channel configuration deleted"),
               {[] {
                    Tool::Struct_ChannelConfig c;
                    c.Name = QStringLiteral("配置1");
                    c.Time = QStringLiteral("2026-01-01 00:00:00");
                    c.Mode = QStringLiteral("7731B-VS");
                    c.Module = QStringLiteral("1,0,0,0,0,0");
                    c.Number = 1;
                    c.ChannelNumber = QStringList{QStringLiteral("101")};
                    QVERIFY(Tool::addChannelConfig(c));
                },
                [this] {
                    ChannelConfig page;
                    page.SetSystemContext(&m_context);
                    child<QLineEdit>(page, "lineEdit_Name")->setText(QStringLiteral("配置1"));
                    m_prompt.answers.enqueue(QMessageBox::Yes);
                    page.pt_Delete_clicked();
                },
                QStringLiteral("通道配置"), QStringLiteral("删除通道文件：配置1"),
                [] {
                    QList<Tool::Struct_ChannelConfig> found;
                    return Tool::getChannelConfig(found, QStringLiteral("配置1")) && found.isEmpty();
                }});
    all.insert(QStringLiteral("layout deleted"),
               {[] {
                    // The picture is 16×16 filled red, stored through LayoutPicture::fromImage.
                    // make names no layout, and stored() requires that no layout names remain at
                    // all.
                    QImage picture(16, 16, QImage::Format_RGB32);
                    picture.fill(Qt::red);
                    QVERIFY(Tool::addLayout({QStringLiteral("布点甲"), QStringLiteral("2026-01-01 00:00:00"),
                                             QStringLiteral("3"), LayoutPicture::fromImage(picture)}));
                },
                [this] {
                    Layout page;
                    page.SetSystemContext(&m_context);
                    m_prompt.answers.enqueue(QMessageBox::Yes);
                    page.pt_Delete_clicked();
                },
                QStringLiteral("布点图管理"), QStringLiteral("删除布点图：布点甲"),
                [] {
                    QStringList names;
                    return Tool::getLayoutNames(names) && names.isEmpty();
                }});
    // The page stores its settings as it goes.
    all.insert(QStringLiteral("thermal field model changed"),
               {[] {},
                [this] {
                    // The page is destroyed when the lambda ends. It holds &m_context, so held()
                    // checks the session's field model.
                    auto page = std::make_unique<ThermalField>();
                    page->SetSystemContext(&m_context);
                    child<QComboBox>(*page, "comboBox_Mode")->setCurrentText(QStringLiteral("RMQW-23"));
                },
                QStringLiteral("温场设备"), QStringLiteral("修改温场设备为：RMQW-23"),
                [] { return settingOf("Field_Mode") == QStringLiteral("RMQW-23"); },
                [this] { return m_context.FieldDevice.Mode == QStringLiteral("RMQW-23"); },
                QStringLiteral("查看温场设备信息")});
    // The report page loads the settings (a fresh database gets their rows)
    // before it offers the dialog.
    all.insert(QStringLiteral("temperature standard changed"),
               {[] {},
                [this] {
                    auto page = std::make_unique<TempCriteria>();
                    page->SetSystemContext(&m_context);
                    child<QComboBox>(*page, "comboBox_Type")->setCurrentText(QStringLiteral("FLUKE 1551"));
                },
                QStringLiteral("温度标准"), QStringLiteral("修改温度标准为：FLUKE 1551"),
                [] { return settingOf("Criteria_Type") == QStringLiteral("FLUKE 1551"); },
                [this] { return m_context.CriteriaDevice.Type == QStringLiteral("FLUKE 1551"); },
                QStringLiteral("查看温度标准信息")});
    all.insert(QStringLiteral("signature mode set"),
               {[this] {
                    // Loading first and checking that the mode is not already the target keeps
                    // stored() and held() from being true before any change.
                    loadReportSettings(m_reportSettings);
                    QVERIFY(m_reportSettings.AutographMode != QStringLiteral("电子签名"));
                },
                [this] {
                    VerificationReportSet dialog;
                    dialog.SetSystemContext(&m_context, &m_reportSettings, true);
                    dialog.pt_Mode_clicked(QStringLiteral("电子签名"));
                },
                QStringLiteral("报告管理"), QStringLiteral("设置签名方式：电子签名"),
                [] { return settingOf("ReportSet_AutographMode") == QStringLiteral("电子签名"); },
                [this] { return m_reportSettings.AutographMode == QStringLiteral("电子签名"); }});
    // A run that failed after it stored a window: its rows go with the
    // entry that says so, or stay.
    all.insert(QStringLiteral("interrupted calibration's rows deleted"),
               {[] {
                    // The configuration CAL has four ℃ channels. Three PriorData rows for RUN
                    // differ only in their seconds (00, 01, 02), which matches the 3 rows in the
                    // expected entry.
                    QVERIFY(Tool::addChannelConfig(CalibrationFixture::config(QStringLiteral("CAL"),
                                                                              {"℃", "℃", "℃", "℃"})));
                    for (int i = 0; i < 3; ++i)
                        QVERIFY(Tool::addCalibrationData(
                            QStringLiteral("Prior"),
                            {QStringLiteral("RUN"), QStringLiteral("0"), QStringLiteral("0"),
                             QStringLiteral("校准前指标"), QStringLiteral("2026-01-01 00:00:0%1").arg(i),
                             QStringLiteral("121.0"), QStringLiteral("121.1,121.2")}));
                },
                [this] {
                    // A copy is used so that m_context keeps its login. The configuration is
                    // passed with no units, so prepare sets no enables; all four are then set to
                    // true. The user is restored because prepare renames CurrentUser to Admin, and
                    // the audit must show kOperator.
                    SystemContext context = m_context;
                    CalibrationFixture::prepare(context, CalibrationFixture::config(QStringLiteral("CAL"), {}),
                                                QStringLiteral("RUN"));
                    context.CurrentUser = m_context.CurrentUser;
                    context.ChannelEnable = {true, true, true, true};
                    PriorCalibration dialog;
                    dialog.SetSystemContext(&context);
                    dialog.DeleteData_slots();
                },
                QStringLiteral("验前校准"), QStringLiteral("删除中断校准的采集数据：RUN（3行）"),
                [] {
                    // This counts every PriorData row, which are all RUN rows here.
                    QSqlQuery count;
                    return count.exec(QStringLiteral("SELECT count(*) FROM PriorData")) && count.next()
                           && count.value(0).toInt() == 0;
                },
                {},
                QStringLiteral("创建验前校准：RUN")});
    return all;
}

void tst_AuditedRecords::refusedWithoutRoom_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("room");
    // Keys come out of a QMap in sorted order, so rows appear alphabetically by change, each
    // crossed with every room kind.
    for (const QString& change : changes().keys())
        for (const QString& room : NoRoomForEntry::kinds())
            QTest::addRow("%s, %s", qPrintable(change), qPrintable(room)) << change << room;
}

void tst_AuditedRecords::refusedWithoutRoom()
{
    QFETCH(QString, change);
    QFETCH(QString, room);
    // Building a new map makes the lambdas capture this object as it is now.
    const Change c = changes().value(change);
    // Each row starts from an empty database before before() runs.
    QVERIFY(TestDatabase::reset());
    c.before();
    // This ends the row if before() failed inside its lambda.
    if (QTest::currentTestFailed())
        return;
    // The context and settings are saved so they can be put back after NoRoomForEntry has been
    // constructed.
    const SystemContext context = m_context;
    const ReportSettings settings = m_reportSettings;
    // It receives the room kind, the expected operator, type and entry, and the change itself.
    NoRoomForEntry noRoom(room, {kOperator, c.type, c.entry}, c.make);
    // A room kind that cannot be set up here reports why, and the row is skipped with that text.
    if (!noRoom.unavailable().isEmpty())
        QSKIP(qPrintable(noRoom.unavailable()));
    QVERIFY(noRoom.ready());
    // What the measuring of the journal did is no part of the test.
    m_context = context;
    m_reportSettings = settings;
    m_prompt.clear();

    // The opening entry is left out because it may or may not be stored depending on the room
    // kind.
    const QStringList held = contents(c.opening);
    c.make();
    const QStringList messages = m_prompt.messages();
    QVERIFY2(messages.size() >= 1, qPrintable(messages.join(QLatin1Char('\n'))));
    // The last message must be the refusal: the fixed prefix, the label before the database's
    // report, and noRoom.reason().
    const QString refusal = messages.last();
    QVERIFY2(refusal.startsWith(kRefused) && refusal.contains(QStringLiteral("数据库报告："))
                 && refusal.contains(noRoom.reason()),
             qPrintable(messages.join(QLatin1Char('\n'))));
    // Any message containing 成功 fails the row, even if a refusal follows it.
    for (const QString& message : messages)
        QVERIFY2(!message.contains(QStringLiteral("成功")), qPrintable(message));
    // Apart from the opening entry, every table must hold exactly what it held before.
    QCOMPARE(contents(c.opening), held);
    QVERIFY(!c.stored());
    QVERIFY(!c.held || !c.held());

    // With room made, the same change is tried again in the same session.
    QVERIFY(noRoom.makeRoom());
    m_prompt.clear();
    c.make();
    for (const QString& message : m_prompt.messages())
        QVERIFY2(!message.startsWith(kRefused), qPrintable(message));
    QVERIFY(c.stored());
    QVERIFY(!c.held || c.held());
    // The change's own entry must be the newest line, after any opening entry the page wrote.
    QCOMPARE(TestDatabase::auditLines().last(), c.type + QLatin1Char('|') + c.entry);
    // The entry must carry the logged-in operator, not the Admin that prepare sets.
    QCOMPARE(TestDatabase::audit().last().Operator, kOperator);
}

QTEST_MAIN(tst_AuditedRecords)
#include "tst_AuditedRecords.moc"
