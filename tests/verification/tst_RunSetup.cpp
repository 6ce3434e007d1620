/*
 * Qt Test suite that drives the run-setup dialogs (ParametersSet, ParametersMode,
 * ParametersChannel, ParametersTemp) through widgets found by object name and through their OK and
 * button slots. It checks the prompts that ScriptedPrompt records, the dialog result, and what
 * each dialog writes into the shared SystemContext. init runs before every test function and every
 * data row, and it resets the test database and the context, so each case seeds its own records
 * through the Tool helpers. The channel tests share twoCollectors, which builds a two-collector
 * run in which only the first collector has prior and posterior calibrations.
 */
#include <QtTest>

#include "ParametersChannel.h"
#include "ParametersMode.h"
#include "ParametersSet.h"
#include "ParametersTemp.h"
#include "RunFixture.h"
#include "ScriptedPrompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace RunFixture;

// Each private slot is a test function, and each `_data` slot feeds rows to the slot of the same
// name without the suffix.
class tst_RunSetup : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void projectChecks_data();
    void projectChecks();
    void projectTypeDefaultsAndReopen();
    void projectWithoutVerificationDevice();

    void collectorCheck_data();
    void collectorCheck();
    void runParameters_data();
    void runParameters();
    void sourcesNewestFirst();

    void channelStates();
    void selectAllAndBatch();
    void channelChecks_data();
    void channelChecks();
    void lastPressTrimsConfigurations();
    void sourceLeavingNoChannelSaysWhy_data();
    void sourceLeavingNoChannelSaysWhy();

    void confirmationRows();

private:
    // Finds a widget by object name. findChild returns null when no child has that name, so a
    // renamed widget makes the test dereference null rather than fail cleanly.
    template <typename T>
    T* child(QObject* parent, const char* name)
    {
        return parent->findChild<T*>(QString::fromLatin1(name));
    }

    // Records every message the dialogs show and hands out queued text answers (see `texts`) when
    // a dialog asks for input.
    ScriptedPrompt m_prompt;
    // Passed by pointer to each dialog, which reads its inputs from this context and writes its
    // results back into it.
    SystemContext m_context;
};

void tst_RunSetup::init()
{
    // QVERIFY aborts this test function if the database cannot be emptied, so no case runs on
    // stale records.
    QVERIFY(TestDatabase::reset());
    m_prompt.clear();
    // A fresh context keeps project slots and lists filled by one test from leaking into the next.
    m_context = SystemContext();
    m_context.CurrentUser.Name = QStringLiteral("操作员甲");
}

// ---- project settings ------------------------------------------------------

void tst_RunSetup::projectChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("remark");
    // Only indices 1 and 3 are used in the rows; index 3 lifts the Z > 0 rule, as the last row
    // shows.
    QTest::addColumn<int>("type");  // index of the type list
    QTest::addColumn<QString>("z");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<QStringList>("usedBy");  // "run", "prior", "posteriori"
    QTest::addColumn<QString>("message");     // empty: accepted

    // Thirty characters is the longest accepted name: this row passes and the 31-character row
    // below is refused.
    const QString thirty(30, QLatin1Char('a'));
    QTest::newRow("30 and 80 characters") << thirty << QString(80, QLatin1Char('r')) << 1 << "10" << 0 << "0"
                                          << QStringList() << "";
    QTest::newRow("31 characters") << thirty + "b" << "" << 1 << "10" << 0 << "0" << QStringList() << "项目名称超长！";
    QTest::newRow("81 characters of remark") << "p" << QString(81, QLatin1Char('r')) << 1 << "10" << 0 << "0"
                                             << QStringList() << "备注数据超长！";
    // With "run" in usedBy, a run-parameters record with the same name is stored before the dialog
    // opens.
    QTest::newRow("name of a stored run") << "灭菌柜A" << "" << 1 << "10" << 0 << "0" << QStringList{"run"}
                                          << "项目名称已存在！";
    // A name held by both a run and a prior calibration yields the stored-run message, so the run
    // check comes first.
    QTest::newRow("run named before a calibration") << "灭菌柜A" << "" << 1 << "10" << 0 << "0"
                                                    << QStringList{"prior", "run"} << "项目名称已存在！";
    // Held by both prior and posterior calibrations, the name is reported as a prior duplicate, so
    // prior is checked before posterior.
    QTest::newRow("name of a prior calibration") << "灭菌柜A" << "" << 1 << "10" << 0 << "0"
                                                 << QStringList{"prior", "posteriori"}
                                                 << "项目名称与验前项目名称重复！";
    QTest::newRow("name of a posterior calibration") << "灭菌柜A" << "" << 1 << "10" << 0 << "0"
                                                     << QStringList{"posteriori"} << "项目名称与验后项目名称重复！";
    // An apostrophe in the name must pass the duplicate lookups and be accepted.
    QTest::newRow("name with a quote") << "O'Brien柜" << "" << 1 << "10" << 0 << "0" << QStringList() << "";
    QTest::newRow("z of 0") << "p" << "" << 1 << "0" << 0 << "0" << QStringList() << "Z值必须大于0！";
    QTest::newRow("z not a number") << "p" << "" << 1 << "1.2.3" << 0 << "0" << QStringList()
                                    << "T0、Z值和计算值必须为数字！";
    // Mode index 3 needs a numeric threshold, so an empty one fails the number check; the next row
    // shows mode 0 does not read it.
    QTest::newRow("threshold mode without a threshold") << "p" << "" << 1 << "10" << 3 << "" << QStringList()
                                                        << "T0、Z值和计算值必须为数字！";
    QTest::newRow("whole cycle ignores the threshold") << "p" << "" << 1 << "10" << 0 << "" << QStringList() << "";
    // For type index 3, Z of 0 and T0 of 0 are accepted, unlike the "z of 0" row for type index 1.
    QTest::newRow("freeze drying with 0 and 0") << "p" << "" << 3 << "0" << 0 << "0" << QStringList() << "";
}

void tst_RunSetup::projectChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, remark);
    QFETCH(int, type);
    QFETCH(QString, z);
    QFETCH(int, mode);
    QFETCH(QString, threshold);
    QFETCH(QStringList, usedBy);
    QFETCH(QString, message);
    // Every row stores one verification device; without any device the dialog refuses with the
    // message checked in projectWithoutVerificationDevice.
    QVERIFY(Tool::addVerifyDevice(verifyDevice(QStringLiteral("灭菌柜"), QStringLiteral("V-1"))));
    if (usedBy.contains("run")) {
        Tool::Struct_Parameters run;
        run.Name = name;
        QVERIFY(Tool::addParameters(run));
    }
    if (usedBy.contains("prior"))
        QVERIFY(Tool::addCalibration("Prior", calibration(name, "cfg", "合格", "0.1")));
    if (usedBy.contains("posteriori"))
        QVERIFY(Tool::addCalibration("Posteriori", calibration(name, "cfg", "合格", "0.1")));

    ParametersSet dialog;
    // The second argument picks the project slot the dialog edits, here slot 1.
    dialog.SetSystemContext(&m_context, 1);
    RunFixture::type(child<QLineEdit>(&dialog, "lineEdit_Name"), name);
    RunFixture::type(child<QLineEdit>(&dialog, "lineEdit_Remarks"), remark);
    child<QComboBox>(&dialog, "comboBox_Type")->setCurrentIndex(type);
    child<QLineEdit>(&dialog, "lineEdit_Type_Z")->setText(z);
    child<QComboBox>(&dialog, "comboBox_Mode")->setCurrentIndex(mode);
    child<QLineEdit>(&dialog, "lineEdit_Mode")->setText(threshold);
    // Calls the OK slot directly instead of clicking, so the checks run synchronously.
    dialog.pt_OK_clicked();

    QCOMPARE(m_prompt.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(dialog.result(), message.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // Only slot 1 receives the name on success and nothing is written on refusal. The next line
    // shows slot 0 is never touched.
    QCOMPARE(m_context.ProjectSet[1].Name, message.isEmpty() ? name : QString());
    QVERIFY(m_context.ProjectSet[0].Name.isEmpty());
    if (message.isEmpty())
        QCOMPARE(m_context.ProjectSet[1].VerifySerialNumber, QStringLiteral("V-1"));
}

void tst_RunSetup::projectTypeDefaultsAndReopen()
{
    QVERIFY(Tool::addVerifyDevice(verifyDevice(QStringLiteral("柜1"), QStringLiteral("V-1"))));
    QVERIFY(Tool::addVerifyDevice(verifyDevice(QStringLiteral("柜2"), QStringLiteral("V-2"))));
    Tool::Struct_Layout layout;
    layout.Name = QStringLiteral("三层布点");
    QVERIFY(Tool::addLayout(layout));

    // Expected T0 and Z text per type index. The last row returns to index 1 after the others,
    // proving the defaults are applied again on each change and are not remembered.
    const struct
    {
        int index;
        const char* t0;
        const char* z;
    } defaults[] = {{1, "121", "10"}, {0, "170", "20"}, {2, "80", "10"}, {3, "0", "0"}, {1, "121", "10"}};
    ParametersSet dialog;
    dialog.SetSystemContext(&m_context, 0);
    auto* types = child<QComboBox>(&dialog, "comboBox_Type");
    auto* t0 = child<QLineEdit>(&dialog, "lineEdit_Type_T0");
    auto* z = child<QLineEdit>(&dialog, "lineEdit_Type_Z");
    for (const auto& row : defaults) {
        // Typing 99 before each switch shows that a type change replaces text the user entered.
        t0->setText(QStringLiteral("99"));  // typed values give way to the type's defaults
        types->setCurrentIndex(row.index);
        QCOMPARE(t0->text(), QString::fromLatin1(row.t0));
        QCOMPARE(z->text(), QString::fromLatin1(row.z));
    }
    // The threshold field follows the mode and keeps its text.
    auto* mode = child<QComboBox>(&dialog, "comboBox_Mode");
    auto* threshold = child<QLineEdit>(&dialog, "lineEdit_Mode");
    // The threshold field starts disabled in the initial mode.
    QVERIFY(!threshold->isEnabled());
    mode->setCurrentIndex(2);
    QVERIFY(threshold->isEnabled());
    threshold->setText(QStringLiteral("115"));
    // Going back to mode 0 disables the field but must not clear the 115 typed while it was
    // enabled.
    mode->setCurrentIndex(0);
    QVERIFY(!threshold->isEnabled());
    QCOMPARE(threshold->text(), QStringLiteral("115"));

    // A reopened slot shows what it holds, not the defaults of its type.
    ProjectRecord stored = project(QStringLiteral("巴氏项目"), QStringLiteral("V-2"), QStringLiteral("巴氏灭菌A0"));
    stored.T0 = QStringLiteral("75");
    stored.CalcMode = QStringLiteral("最低温度>xx");
    stored.CalcValue = QStringLiteral("70");
    // Writing the record straight into slot 2 stands for a project saved earlier through the
    // dialog.
    m_context.ProjectSet[2] = stored;
    ParametersSet reopened;
    reopened.SetSystemContext(&m_context, 2);
    // T0 shows the stored 75, not 80, the default of type index 2 seen in the table above.
    QCOMPARE(child<QLineEdit>(&reopened, "lineEdit_Type_T0")->text(), QStringLiteral("75"));
    QCOMPARE(child<QComboBox>(&reopened, "comboBox_Type")->currentIndex(), 2);
    QCOMPARE(child<QComboBox>(&reopened, "comboBox_Mode")->currentIndex(), 2);
    // The device combo lists entries as "name-serial" and selects the one whose serial the slot
    // holds.
    QCOMPARE(child<QComboBox>(&reopened, "comboBox_Device")->currentText(), QStringLiteral("柜2-V-2"));
    QCOMPARE(child<QComboBox>(&reopened, "comboBox_Layout")->currentText(), QStringLiteral("空"));
    // Accepting without edits must write back the stored mode text and T0 unchanged, with the
    // layout read from the combo.
    reopened.pt_OK_clicked();
    QCOMPARE(m_context.ProjectSet[2].LayoutName, QStringLiteral("空"));
    QCOMPARE(m_context.ProjectSet[2].CalcMode, QStringLiteral("最低温度>xx"));
    QCOMPARE(m_context.ProjectSet[2].T0, QStringLiteral("75"));

    // The first dialog, still on slot 0 and left on type index 1 by the loop, now selects the
    // stored layout.
    child<QComboBox>(&dialog, "comboBox_Layout")->setCurrentText(QStringLiteral("三层布点"));
    RunFixture::type(child<QLineEdit>(&dialog, "lineEdit_Name"), QStringLiteral("湿热项目"));
    dialog.pt_OK_clicked();
    QCOMPARE(m_context.ProjectSet[0].LayoutName, QStringLiteral("三层布点"));
    // Type index 1 is saved as its display text.
    QCOMPARE(m_context.ProjectSet[0].Type, QStringLiteral("湿热灭菌F0"));
}

void tst_RunSetup::projectWithoutVerificationDevice()
{
    // No device is stored in this test, so the check fails before any slot is written.
    ParametersSet dialog;
    dialog.SetSystemContext(&m_context, 0);
    RunFixture::type(child<QLineEdit>(&dialog, "lineEdit_Name"), QStringLiteral("p"));
    dialog.pt_OK_clicked();
    QCOMPARE(m_prompt.messages(), QStringList{"未设置验证设备信息！"});
    QVERIFY(m_context.ProjectSet[0].Name.isEmpty());
}

// ---- run parameters --------------------------------------------------------

void tst_RunSetup::collectorCheck_data()
{
    // One entry per collector box, with the calibration source chosen for that collector at the
    // same position.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<int>("verdict");
    using V = ParametersMode::Verdict;
    const QString none = QStringLiteral("空");
    // The enum is compared as int so that Qt Test can store it in a data column.
    QTest::newRow("none") << QStringList{""} << QStringList{""} << false << int(V::Missing);
    QTest::newRow("one with a source") << QStringList{"1_7731B-VS"} << QStringList{"cal"} << false << int(V::Ok);
    // The none text passed as the last argument of checkCollectors marks a collector without a
    // calibration source.
    QTest::newRow("one without a source") << QStringList{"1_7731B-VS"} << QStringList{none} << false
                                          << int(V::NoSource);
    // An empty source string gets the same verdict as the none text.
    QTest::newRow("empty source counts as none") << QStringList{"1_7731B-VS"} << QStringList{""} << false
                                                 << int(V::NoSource);
    // Collector 1 fails the offline check before the empty collector 2 is examined, so checks run
    // collector by collector.
    QTest::newRow("TC offline before collector 2 is looked at")
        << QStringList{"1_7731B-TC", ""} << QStringList{"cal", ""} << true << int(V::OfflineNotSupported);
    QTest::newRow("TC online") << QStringList{"1_7731B-TC"} << QStringList{"cal"} << false << int(V::Ok);
    // Here collector 1 passes offline and collector 2 is empty, so Missing is reported before any
    // offline test of collector 2.
    QTest::newRow("second missing before its offline test")
        << QStringList{"1_7731B-VS", ""} << QStringList{"cal", "cal"} << true << int(V::Missing);
    QTest::newRow("duplicate before offline") << QStringList{"1_7731B-TC", "1_7731B-TC"}
                                              << QStringList{"cal", "cal"} << false << int(V::Duplicate);
    QTest::newRow("second TC offline") << QStringList{"1_7731B-VS", "2_7731B-TC"} << QStringList{"cal", "cal"}
                                       << true << int(V::OfflineNotSupported);
    // Entries of different models in one run are refused.
    QTest::newRow("mixed models") << QStringList{"1_7731B-VS", "2_7732B"} << QStringList{"cal", "cal"} << false
                                  << int(V::MixedModels);
    // Both sources are missing, yet MixedModels wins, so the model check runs before the source
    // check.
    QTest::newRow("mixed before no source") << QStringList{"1_7731B-VS", "2_7732B"} << QStringList{none, none}
                                            << false << int(V::MixedModels);
    // Two collectors of one model pass the model check, and the missing second source is then
    // reported.
    QTest::newRow("two of one model") << QStringList{"1_7731B-VS", "3_7731B-VS"} << QStringList{"cal", none}
                                      << false << int(V::NoSource);
}

void tst_RunSetup::collectorCheck()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, sources);
    QFETCH(bool, offline);
    QFETCH(int, verdict);
    // The static check runs without a dialog or database. Its last argument is the text that means
    // "no source".
    QCOMPARE(int(ParametersMode::checkCollectors(entries, sources, offline, QStringLiteral("空"))), verdict);
}

void tst_RunSetup::runParameters_data()
{
    QTest::addColumn<int>("mode");        // 0 online, 1 offline, 2 import
    QTest::addColumn<int>("seconds");     // end − start
    QTest::addColumn<int>("connected");   // instruments in ConnectedDevices (of 3 registered)
    QTest::addColumn<int>("collectors");
    QTest::addColumn<int>("projects");
    QTest::addColumn<QStringList>("projectSlots"); // "name/serial" per project slot
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("accepted");

    const QStringList two{"甲/V-1", "乙/V-2"};
    // Online, an end time before the start is accepted, so the time order is checked only offline
    // and on import. The notice about no source does not block acceptance.
    QTest::newRow("online: start after end") << 0 << -60 << 1 << 1 << 1 << two
                                             << QStringList{"未选择校准源，将保存原始数据！"} << true;
    // Offline, equal start and end are refused as well: the times must strictly increase.
    QTest::newRow("offline: start equals end") << 1 << 0 << 1 << 1 << 1 << two
                                               << QStringList{"开始采集时间大于结束采集时间！"} << false;
    QTest::newRow("import: start after end") << 2 << -1 << 0 << 1 << 1 << two
                                             << QStringList{"开始采集时间大于结束采集时间！"} << false;
    // Online lists only connected collectors, so with none connected the first box is empty and no
    // collector is chosen.
    QTest::newRow("online: none connected") << 0 << 60 << 0 << 1 << 1 << two << QStringList{"未选择采集器！"}
                                            << false;
    // Import lists all three registered collectors even with none connected. With two collectors,
    // a second notice says the first device's parameters are used.
    QTest::newRow("import lists every registered") << 2 << 60 << 0 << 2 << 2 << two
                                                   << QStringList{"未选择校准源，将保存原始数据！",
                                                                  "校准设备参数将以第一台设备为准！"}
                                                   << true;
    // Two projects are requested but only slot 0 is filled.
    QTest::newRow("project 2 not set") << 0 << 60 << 1 << 1 << 2 << QStringList{"甲/V-1"}
                                       << QStringList{"项目信息未设置！"} << false;
    // Slots 0 and 2 share the name 甲 and are refused even though all serials differ.
    QTest::newRow("same name") << 0 << 60 << 1 << 1 << 3 << QStringList{"甲/V-1", "乙/V-2", "甲/V-3"}
                               << QStringList{"项目名称相同！"} << false;
    QTest::newRow("same device") << 0 << 60 << 1 << 1 << 3 << QStringList{"甲/V-1", "乙/V-2", "丙/V-2"}
                                 << QStringList{"验证设备相同！"} << false;
    // All three collectors are connected and chosen. The third one names configuration "gone",
    // which was never stored, so the lookup fails for 3_7731B-VS.
    QTest::newRow("configuration gone") << 0 << 60 << 3 << 3 << 1 << two
                                        << QStringList{"采集器3_7731B-VS的通道配置不存在！"} << false;
}

void tst_RunSetup::runParameters()
{
    QFETCH(int, mode);
    QFETCH(int, seconds);
    QFETCH(int, connected);
    QFETCH(int, collectors);
    QFETCH(int, projects);
    QFETCH(QStringList, projectSlots);
    QFETCH(QStringList, messages);
    QFETCH(bool, accepted);
    // Only cfgA is stored, the configuration the first two registered collectors use.
    QVERIFY(Tool::addChannelConfig(config("cfgA", "7731B-VS", {"℃", "℃"})));
    const QList<Tool::Struct_AcquisitionDevice> registered = {
        device(1, "7731B-VS", "cfgA"), device(2, "7731B-VS", "cfgA"), device(3, "7731B-VS", "gone")};
    for (const auto& d : registered)
        QVERIFY(Tool::addAcquisitionDevice(d));
    // mid(0, connected) takes the first `connected` registered collectors, so with 1 only
    // collector 1 counts as connected.
    m_context.ConnectedDevices = registered.mid(0, connected);

    ParametersMode dialog;
    dialog.SetSystemContext(&m_context);
    // Slots are cleared on receipt of the context and filled by the project dialog.
    for (int i = 0; i < projectSlots.size(); ++i) {
        const QStringList parts = projectSlots.at(i).split('/');
        m_context.ProjectSet[i] = project(parts.at(0), parts.at(1));
    }
    child<QComboBox>(&dialog, "comboBox_Mode")->setCurrentIndex(mode);
    // The project and device combos are zero-based counts: index 0 means one project or one
    // collector.
    child<QComboBox>(&dialog, "comboBox_Project")->setCurrentIndex(projects - 1);
    child<QComboBox>(&dialog, "comboBox_Device")->setCurrentIndex(collectors - 1);
    const QList<QComboBox*> boxes = {child<QComboBox>(&dialog, "comboBox_Device1"),
                                     child<QComboBox>(&dialog, "comboBox_Device2"),
                                     child<QComboBox>(&dialog, "comboBox_Device3")};
    // Import fills the first box from all three registered collectors; the other modes fill it
    // from the connected ones only.
    QCOMPARE(boxes.at(0)->count(), mode == 2 ? 3 : connected);
    QCOMPARE(boxes.at(1)->isEnabled(), collectors >= 2);
    // Box k selects item k so chosen collectors differ. The count bound skips boxes with too few
    // items, as when none is connected.
    for (int k = 0; k < collectors && k < boxes.at(k)->count(); ++k)
        boxes.at(k)->setCurrentIndex(k);
    const QDateTime start(QDate(2026, 3, 1), QTime(10, 0, 0));
    child<QDateTimeEdit>(&dialog, "dateTimeEdit_Start")->setDateTime(start);
    child<QDateTimeEdit>(&dialog, "dateTimeEdit_End")->setDateTime(start.addSecs(seconds));
    // Cleared here so that SaveStart is expected to be false after a successful press.
    child<QCheckBox>(&dialog, "checkBox_SaveStart")->setChecked(false);

    dialog.pt_OK_clicked();
    QCOMPARE(m_prompt.messages(), messages);
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    // A refused press must not write the device list or the mode into the context.
    if (!accepted) {
        QVERIFY(m_context.DeviceList.isEmpty());
        QVERIFY(m_context.VerificationMode.isEmpty());
        return;
    }
    QCOMPARE(m_context.ProjectList.size(), projects);
    QCOMPARE(m_context.DeviceList.size(), collectors);
    QCOMPARE(m_context.ConfigList.size(), collectors);
    // No calibration is stored, so each chosen collector gets the none text: the list holds
    // `collectors` copies of 空.
    QCOMPARE(m_context.CalibrationSource, QStringList(QVector<QString>(collectors, "空").toList()));
    // The start time is stored as text in "yyyy-MM-dd HH:mm:ss" form.
    QCOMPARE(m_context.Start, QStringLiteral("2026-03-01 10:00:00"));
    QVERIFY(!m_context.SaveStart);
    QCOMPARE(m_context.VerificationMode, child<QComboBox>(&dialog, "comboBox_Mode")->currentText());
}

void tst_RunSetup::sourcesNewestFirst()
{
    QVERIFY(Tool::addChannelConfig(config("cfgA", "7731B-VS", {"℃"})));
    // Two cfgA calibrations are added oldest first, plus one for cfgB that must not appear for a
    // cfgA collector.
    QVERIFY(Tool::addCalibration("Prior", calibration("旧校准", "cfgA", "合格", "0.1")));
    QVERIFY(Tool::addCalibration("Prior", calibration("新校准", "cfgA", "合格", "0.2")));
    QVERIFY(Tool::addCalibration("Prior", calibration("别的", "cfgB", "合格", "0.2")));
    m_context.ConnectedDevices = {device(1, "7731B-VS", "cfgA")};
    m_context.ProjectSet[0] = project("甲", "V-1");
    ParametersMode dialog;
    dialog.SetSystemContext(&m_context);
    // Receiving the context cleared the slot filled just above.
    QVERIFY(m_context.ProjectSet[0].Name.isEmpty());
    auto* sources = child<QComboBox>(&dialog, "comboBox_Source1");
    // Two cfgA sources, newest first, then the none entry last.
    QCOMPARE(sources->count(), 3);
    QCOMPARE(sources->itemText(0), QStringLiteral("新校准"));
    QCOMPARE(sources->itemText(1), QStringLiteral("旧校准"));
    QCOMPARE(sources->itemText(2), QStringLiteral("空"));
}

// ---- channel selection -----------------------------------------------------

namespace {
// Two collectors of 3 channels; collector 1 calibrated before and after.
void twoCollectors(SystemContext& context, const QStringList& units2 = {"℃", "℃", "℃"})
{
    // Each collector has three ℃ channels by default; units2 lets a test change the units of
    // collector 2 only.
    context.DeviceList = {device(1, "7731B-VS", "cfgA"), device(2, "7731B-VS", "cfgB")};
    context.ConfigList = {config("cfgA", "7731B-VS", {"℃", "℃", "℃"}), config("cfgB", "7731B-VS", units2)};
    // Collector 1 uses prior calibration 验前1, and collector 2 has no source.
    context.CalibrationSource = QStringList{QStringLiteral("验前1"), QStringLiteral("空")};
    context.ProjectList = {project("甲", "V-1"), project("乙", "V-2")};
    QVERIFY(Tool::addCalibration("Prior", calibration("验前1", "cfgA", "合格,合格,合格", "0.1,0.2,0.3")));
    // The posterior record links to 验前1. Its states are passed, failed and invalid, and its
    // offsets differ from the prior ones.
    QVERIFY(Tool::addCalibration("Posteriori", calibration("验后1", "cfgA", "合格,不合格:后偏差,无效",
                                                          "0.15,0.25,0.35", "验前1")));
}
}

void tst_RunSetup::channelStates()
{
    twoCollectors(m_context);
    ParametersChannel dialog;
    dialog.SetSystemContext(&m_context);
    auto* table = child<QTableWidget>(&dialog, "tableWidget_List");
    // Three channels per collector give six rows: rows 0–2 are collector 1 and rows 3–5 are
    // collector 2.
    QCOMPARE(table->rowCount(), 6);
    // Collector 1 rows show the posterior states. Collector 2 has no source, so all of its rows
    // show 未校准.
    const QStringList states{"合格", "不合格", "无效", "未校准", "未校准", "未校准"};
    for (int row = 0; row < 6; ++row) {
        QCOMPARE(table->item(row, 3)->text(), states.at(row));
        // Only the failed row is locked. The invalid row 2 and the uncalibrated rows stay
        // selectable.
        QCOMPARE(dialog.checkBox(row)->isEnabled(), row != 1);
        QCOMPARE(table->item(row, 1)->text(), row < 3 ? QStringLiteral("1_7731B-VS") : QStringLiteral("2_7731B-VS"));
    }
    for (int row : {0, 2, 5})
        dialog.checkBox(row)->setChecked(true);
    // Row 5, channel 103 of collector 2, is assigned to the second project.
    dialog.projectBox(5)->setCurrentIndex(1);
    dialog.pt_OK_clicked();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QList<RunChannel>& run = m_context.ChannelList;
    QCOMPARE(run.size(), 3);
    // Channel numbers and labels get the collector number as a prefix, as in 1-101 and 1-CH101.
    QCOMPARE(run.at(0).Number, QStringLiteral("1-101"));
    QCOMPARE(run.at(0).Label, QStringLiteral("1-CH101"));
    // The offset comes from the posterior calibration (0.15), not the prior one (0.1).
    QCOMPARE(run.at(0).Offset, QStringLiteral("0.15"));
    QCOMPARE(run.at(1).Offset, QStringLiteral("0.35"));
    QCOMPARE(run.at(1).State, QStringLiteral("无效"));
    QCOMPARE(run.at(2).Number, QStringLiteral("2-103"));
    // A channel without a source gets offset 0.0.
    QCOMPARE(run.at(2).Offset, QStringLiteral("0.0"));
    QCOMPARE(run.at(2).DeviceIndex, 1);
    QCOMPARE(run.at(2).ProjectIndex, 1);
    // Collector 1's configuration is trimmed to the checked channels 101 and 103.
    QCOMPARE(m_context.ConfigList.at(0).ChannelNumber, (QStringList{"101", "103"}));
    // Number counts the channels kept: collector 2 keeps only channel 103, so it is 1.
    QCOMPARE(m_context.ConfigList.at(1).Number, 1);
    // Nothing is stored yet, so no project is audited as made: the run
    // that stores the projects writes those entries.
    QVERIFY(TestDatabase::auditLines().isEmpty());
}

void tst_RunSetup::selectAllAndBatch()
{
    twoCollectors(m_context);
    ParametersChannel dialog;
    dialog.SetSystemContext(&m_context);
    auto* all = child<QPushButton>(&dialog, "pushButton_All");
    // Select all checks every enabled row, so row 1, the failed channel, stays unchecked, and the
    // button text switches to 取消全选.
    dialog.pt_All_clicked();
    QCOMPARE(all->text(), QStringLiteral("取消全选"));
    for (int row = 0; row < 6; ++row)
        QCOMPARE(dialog.checkBox(row)->isChecked(), row != 1);
    // The second press unchecks every row and restores the 全选 text.
    dialog.pt_All_clicked();
    QCOMPARE(all->text(), QStringLiteral("全选"));
    for (int row = 0; row < 6; ++row)
        QVERIFY(!dialog.checkBox(row)->isChecked());

    // Batch assignment works on selected table rows, so with none selected it only prompts.
    dialog.pt_Batch_clicked();
    QCOMPARE(m_prompt.messages(), QStringList{"请先选择通道！"});
    auto* table = child<QTableWidget>(&dialog, "tableWidget_List");
    // Multi-selection keeps row 3 selected when row 4 is selected.
    table->setSelectionMode(QAbstractItemView::MultiSelection);
    table->selectRow(3);
    table->selectRow(4);
    // An empty queued answer acts as a cancelled input, so row 3 keeps project index 0.
    m_prompt.texts.enqueue(QString());  // cancelled
    dialog.pt_Batch_clicked();
    QCOMPARE(dialog.projectBox(3)->currentIndex(), 0);
    // The answer names the project, and rows 3 and 4 take it while the unselected row 5 keeps 甲.
    m_prompt.texts.enqueue(QStringLiteral("乙"));
    dialog.pt_Batch_clicked();
    QCOMPARE(dialog.projectBox(3)->currentText(), QStringLiteral("乙"));
    QCOMPARE(dialog.projectBox(4)->currentText(), QStringLiteral("乙"));
    QCOMPARE(dialog.projectBox(5)->currentText(), QStringLiteral("甲"));

    // One project: nothing to assign in batches.
    m_context.ProjectList = {project("甲", "V-1")};
    ParametersChannel single;
    single.SetSystemContext(&m_context);
    QVERIFY(!child<QPushButton>(&single, "pushButton_Batch")->isEnabled());
}

void tst_RunSetup::channelChecks_data()
{
    QTest::addColumn<QStringList>("units2");
    QTest::addColumn<QList<int>>("rows");       // checked rows
    QTest::addColumn<QList<int>>("projectOf");  // project index per checked row
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing chosen") << QStringList{"℃", "℃", "℃"} << QList<int>{} << QList<int>{} << "未选择通道！";
    // Rows 0 and 3 both go to project index 0, leaving the second project empty. Messages number
    // projects from 1.
    QTest::newRow("second project empty") << QStringList{"℃", "℃", "℃"} << QList<int>{0, 3} << QList<int>{0, 0}
                                          << "项目2:未选择通道！";
    // Project 1 gets ℃ (row 0), %RH (row 4) and KPa (row 5), which is three unit kinds; row 3 goes
    // to project 2.
    QTest::newRow("three units") << QStringList{"℃", "%RH", "KPa"} << QList<int>{0, 4, 5, 3}
                                 << QList<int>{0, 0, 0, 1} << "项目1:通道单位最多为两类！";
    // Without row 5, project 1 has only ℃ and %RH and is accepted.
    QTest::newRow("two units pass") << QStringList{"℃", "%RH", "KPa"} << QList<int>{0, 4, 3}
                                    << QList<int>{0, 0, 1} << "";
}

void tst_RunSetup::channelChecks()
{
    QFETCH(QStringList, units2);
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, projectOf);
    QFETCH(QString, message);
    twoCollectors(m_context, units2);
    ParametersChannel dialog;
    dialog.SetSystemContext(&m_context);
    for (int i = 0; i < rows.size(); ++i) {
        dialog.checkBox(rows.at(i))->setChecked(true);
        dialog.projectBox(rows.at(i))->setCurrentIndex(projectOf.at(i));
    }
    dialog.pt_OK_clicked();
    QCOMPARE(m_prompt.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(dialog.result() == QDialog::Accepted, message.isEmpty());
    // No press writes an audit entry: the projects are audited when stored.
    QVERIFY(TestDatabase::auditLines().isEmpty());
}

void tst_RunSetup::sourceLeavingNoChannelSaysWhy_data()
{
    QTest::addColumn<int>("instruments");
    QTest::newRow("one instrument") << 1;
    QTest::newRow("the other instrument without a source") << 2;
}

// A calibration source under which every channel of its instrument failed
// leaves nothing to choose there: the refusal says why and what to do.
void tst_RunSetup::sourceLeavingNoChannelSaysWhy()
{
    QFETCH(int, instruments);
    twoCollectors(m_context);
    // A second prior source of cfgA under which all three channels failed.
    QVERIFY(Tool::addCalibration("Prior", calibration("验前2", "cfgA", "不合格:偏差,不合格:偏差,不合格:稳定性",
                                                      "0.1,0.2,0.3")));
    // Collector 1 uses the all-failed source, so rows 0–2 are locked.
    m_context.CalibrationSource = QStringList{QStringLiteral("验前2"), QStringLiteral("空")};
    // With one instrument nothing is selectable at all. With two, collector 2's rows stay
    // selectable but none is checked, and the reason is still given.
    if (instruments == 1) {
        m_context.DeviceList.removeLast();
        m_context.ConfigList.removeLast();
        m_context.CalibrationSource.removeLast();
    }
    ParametersChannel dialog;
    dialog.SetSystemContext(&m_context);
    for (int row = 0; row < 3; ++row)
        QVERIFY(!dialog.checkBox(row)->isEnabled());
    dialog.pt_OK_clicked();
    // The refusal combines the generic "no channel" text with the name of the source and what to
    // choose instead.
    QCOMPARE(m_prompt.messages(),
             QStringList{"未选择通道！\n校准源验前2中该设备的通道都不合格，没有可以选择的通道。请返回上一步，"
                         "为该设备选择其他校准源，或选择“空”（不使用校准修正）。"});
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void tst_RunSetup::lastPressTrimsConfigurations()
{
    twoCollectors(m_context);
    ParametersChannel dialog;
    dialog.SetSystemContext(&m_context);
    dialog.checkBox(0)->setChecked(true);
    dialog.checkBox(2)->setChecked(true);
    dialog.pt_OK_clicked();  // project 2 has nothing
    QCOMPARE(m_prompt.messages(), QStringList{"项目2:未选择通道！"});
    // A second press on the same dialog: only the final selection may shape the configurations.
    dialog.checkBox(0)->setChecked(false);
    dialog.checkBox(3)->setChecked(true);
    dialog.checkBox(4)->setChecked(true);
    dialog.projectBox(4)->setCurrentIndex(1);
    dialog.pt_OK_clicked();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Collector 1 keeps only channel 103; channel 101, checked at the first press, is gone.
    QCOMPARE(m_context.ConfigList.at(0).ChannelNumber, QStringList{"103"});
    QCOMPARE(m_context.ConfigList.at(0).ChannelLabel, QStringList{"CH103"});
    // The unit and B4_C6 lists shrink in step with the channel list.
    QCOMPARE(m_context.ConfigList.at(0).ChannelUnit.size(), 1);
    QCOMPARE(m_context.ConfigList.at(0).B4_C6.size(), 1);
    QCOMPARE(m_context.ConfigList.at(0).Number, 1);
    // Rows 3 and 4 are channels 101 and 102 of collector 2, so its Number is 2.
    QCOMPARE(m_context.ConfigList.at(1).ChannelNumber, (QStringList{"101", "102"}));
    QCOMPARE(m_context.ConfigList.at(1).Number, 2);
    QCOMPARE(m_context.ChannelList.size(), 3);
}

// ---- confirmation ----------------------------------------------------------

void tst_RunSetup::confirmationRows()
{
    RunChannel a, b, c;
    a.Label = QStringLiteral("1-CH101");
    a.Unit = QStringLiteral("℃");
    b.Label = QStringLiteral("1-CH102");
    b.Unit = QStringLiteral("%RH");
    c.Label = QStringLiteral("1-CH103");
    c.Unit = QStringLiteral("℃");
    m_context.ChannelList = {a, b, c};
    ParametersTemp dialog;
    // One reading per channel, in ChannelList order. Values are shown with two decimals and the
    // unit, and the non-numeric "OL" shows 0.00.
    dialog.SetSystemContext(&m_context, {"25.314", "OL", "121"});
    QCOMPARE(dialog.table()->rowCount(), 3);
    QCOMPARE(dialog.table()->item(0, 0)->text(), QStringLiteral("1-CH101"));
    QCOMPARE(dialog.table()->item(0, 1)->text(), QStringLiteral("25.31℃"));
    QCOMPARE(dialog.table()->item(1, 1)->text(), QStringLiteral("0.00%RH"));
    QCOMPARE(dialog.table()->item(2, 1)->text(), QStringLiteral("121.00℃"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("通道确认"));

    // The dialog must be shown and exposed before Escape reaches it; QDialog rejects on Escape.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    ParametersTemp confirmed;
    confirmed.SetSystemContext(&m_context, {"1", "2", "3"});
    // Clicking the OK button accepts the dialog without it being shown.
    confirmed.findChild<QPushButton*>(QStringLiteral("pushButton_OK"))->click();
    QCOMPARE(confirmed.result(), int(QDialog::Accepted));
}

// QTEST_MAIN builds the application object that the widgets need and runs every private slot in
// declaration order.
QTEST_MAIN(tst_RunSetup)
#include "tst_RunSetup.moc"
