// Online runs against the instrument simulators on a fast clock.
#include "UnstarvedWaits.h"
#include <QtTest>

#include "ChartView.h"
#include "ExitHook.h"
#include "Fakes.h"
#include "ModalDriver.h"
#include "PacedClock.h"
#include "ParametersChart.h"
#include "ParametersOnLine.h"
#include "ParametersStatistics.h"
#include "ParametersTemp.h"
#include "MeasuringFluke.h"
#include "RunFixture.h"
#include "SerialAnswers.h"
#include "SampleTableModel.h"
#include "ScriptedPrompt.h"
#include "common/Clock.h"
#include "common/Timing.h"
#include "core/SimServer.h"
#include "fluke1586a/Sim1586A.h"
#include "hm7731scpi/SimScpi7731.h"
#include "hm7732b/Sim7732B.h"
#include "support/SimLink.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpSocket>
#include <QTranslator>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

using namespace RunFixture;

namespace {
const QString kTime = QStringLiteral("yyyy-MM-dd hh:mm:ss");

struct Instrument
{
    std::unique_ptr<SimServer> sim;
    SimLink link;
};
}

class tst_OnlineRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void clockDrivenSampleCount_data();
    void clockDrivenSampleCount();
    void offsetsInInstrumentOrOnDisplay();
    void triggerDrivenFluke();
    void offsetsOf7732BOnDisplayOnly();
    void outageSkipsSlotsOnTheGrid();
    void stampsAfterAnOutage_data();
    void stampsAfterAnOutage();
    void lateWakeUpsKeepTheirSlot_data();
    void lateWakeUpsKeepTheirSlot();
    void heldUpReadsTakeTheSlotTheirScanWasTakenIn_data();
    void heldUpReadsTakeTheSlotTheirScanWasTakenIn();
    void triggeredStampsAfterARestart_data();
    void triggeredStampsAfterARestart();
    void wallClockStepsMoveNoSlot_data();
    void wallClockStepsMoveNoSlot();
    void fullDiskToldOnceAndCounted();
    void instantStoredForAllProjectsOrNone();
    void endReportShownBeforeTheDialogCloses_data();
    void endReportShownBeforeTheDialogCloses();
    void openProbeLosesOneChannel();
    void stopDuringPause();
    void stopWithOrWithoutSaving_data();
    void stopWithOrWithoutSaving();
    void refusedDiscardKeepsTheRun_data();
    void refusedDiscardKeepsTheRun();
    void setUpFailures_data();
    void setUpFailures();
    void setUpFailureOutlastsALanguageSwitch_data();
    void setUpFailureOutlastsALanguageSwitch();
    void buttonAfterALanguageSwitch();
    void rejectedConfirmationStoresNothing();
    void failedStoreStartsNoAcquisition_data();
    void failedStoreStartsNoAcquisition();
    void confirmationShowsWhatIsStored();
    void tabsPerProject_data();
    void tabsPerProject();
    void leavingTheProgramEndsTheRunCleanly();
    void leavingTheProgramRecordsTheEnding();
    void leavingTakesInWhatTheWorkerQueued_data();
    void leavingTakesInWhatTheWorkerQueued();
    void discardDuringTheSetUpDeletesNothing();
    void leavingAsTheLastSampleGoesOutCompletesTheRun_data();
    void leavingAsTheLastSampleGoesOutCompletesTheRun();
    void clockedRunReachesItsEndTime_data();
    void clockedRunReachesItsEndTime();

private:
    Instrument vs(const QMap<int, double>& readings, const QString& kind = QStringLiteral("tcp"));
    Tool::Struct_AcquisitionDevice deviceAt(int number, const QString& model, const QString& configName,
                                            const SimLink& link, int interval = 10);
    // A run of the context's set-up; the confirmation answered yes or no.
    // `wire` connects to the dialog before its worker is started.
    ParametersOnLine* start(bool confirm = true, const std::function<void(ParametersOnLine*)>& wire = {});
    QPushButton* button(ParametersOnLine* dialog);
    QList<Tool::Struct_ParametersData> rows(const QString& name);
    void runUntilEnd(ParametersOnLine* dialog, int timeoutMs = 60000);
    // One 7731B-VS channel at 10 s for project 甲.
    void oneChannel(const SimLink& link);

    FastClock m_clock{20};
    ScriptedPrompt m_prompt;
    SystemContext m_context;
    QTemporaryDir m_dir;
    std::unique_ptr<ModalDriver<ParametersTemp>> m_confirm;
    // While a run sets its instruments up: see start().
    std::unique_ptr<AwaitRealEvent> m_settingUp;
};

void tst_OnlineRun::init()
{
    Clock::setInstance(&m_clock);
    // The instruments answer as serial ones do, timed on this clock: what
    // falls due within a sleep has come by its end, as on a real line.
    m_clock.setTimeAheadOfSleeps(true);
    m_clock.wakeLateAt(m_clock.now(), 0);  // none left over from a failed test
    m_clock.clearWallSteps();
    m_clock.setRealEventPolls(0);
    QVERIFY(TestDatabase::reset());
    m_prompt.clear();
    m_context = SystemContext();
    m_context.CurrentUser.Name = QStringLiteral("操作员甲");
    m_context.DataAccuracy = 2;
    m_context.SaveStart = false;
}

void tst_OnlineRun::cleanup()
{
    m_settingUp.reset();
    m_confirm.reset();
    Clock::setInstance(nullptr);
}

Instrument tst_OnlineRun::vs(const QMap<int, double>& readings, const QString& kind)
{
    Instrument instrument;
    instrument.sim = std::make_unique<SimServer>(new SimScpi7731(SimScpi7731::vs()));
    instrument.sim->setFaults(SerialAnswers::faults());
    for (auto it = readings.cbegin(); it != readings.cend(); ++it)
        instrument.sim->as<SimScpi7731>()->setReading(it.key(), it.value());
    instrument.link = openSimLink(*instrument.sim, kind, m_dir);
    return instrument;
}

Tool::Struct_AcquisitionDevice tst_OnlineRun::deviceAt(int number, const QString& model, const QString& configName,
                                                       const SimLink& link, int interval)
{
    Tool::Struct_AcquisitionDevice d = device(number, model, configName, interval);
    d.SignalMode = link.mode;
    d.IP_COM = link.address;
    d.Port_BaudRate = link.parameter;
    return d;
}

static Tool::Struct_ChannelConfig numbered(const QString& name, const QString& model, const QStringList& numbers,
                                           const QString& type = QStringLiteral("热电偶"),
                                           const QString& wire = QStringLiteral("二线制"))
{
    QStringList units;
    for (int i = 0; i < numbers.size(); ++i)
        units << QStringLiteral("℃");
    Tool::Struct_ChannelConfig c = config(name, model, units);
    c.ChannelNumber = numbers;
    c.ChannelLabel.clear();
    for (const QString& n : numbers)
        c.ChannelLabel << QStringLiteral("CH") + n;
    c.ChannelType = QStringList(QVector<QString>(numbers.size(), type).toList());
    c.ChannelRange = QStringList(QVector<QString>(numbers.size(), type == "热电偶" ? "K" : "Auto").toList());
    c.ChannelWire = QStringList(QVector<QString>(numbers.size(), wire).toList());
    return c;
}

static RunChannel runChannel(int device, int project, const QString& number, const QString& offset,
                             const QString& unit = QStringLiteral("℃"))
{
    RunChannel c;
    c.DeviceIndex = device;
    c.ProjectIndex = project;
    c.State = QStringLiteral("合格");
    c.Offset = offset;
    c.Number = QString::number(device + 1) + "-" + number;
    c.Label = QString::number(device + 1) + "-CH" + number;
    c.Unit = unit;
    return c;
}

ParametersOnLine* tst_OnlineRun::start(bool confirm, const std::function<void(ParametersOnLine*)>& wire)
{
    // The set-up opens each link and waits for the instrument's answers,
    // real events in other threads: on a loaded machine they may come later
    // than a wait twenty times shorter than the driver's lasts, and the run
    // would fail before it started. Until the readings are shown for
    // confirmation (or the run has ended without), they are awaited as such.
    m_settingUp = std::make_unique<AwaitRealEvent>(m_clock);
    m_confirm = std::make_unique<ModalDriver<ParametersTemp>>([this, confirm](ParametersTemp* dialog) {
        m_settingUp.reset();
        if (confirm)
            dialog->pt_OK_clicked();
        else
            dialog->close();
    });
    auto* dialog = new ParametersOnLine;
    if (wire)
        wire(dialog);
    dialog->SetSystemContext(&m_context);
    dialog->show();
    return dialog;
}

QPushButton* tst_OnlineRun::button(ParametersOnLine* dialog)
{
    return dialog->findChild<QPushButton*>(QStringLiteral("pushButton_OK"));
}

QList<Tool::Struct_ParametersData> tst_OnlineRun::rows(const QString& name)
{
    QList<Tool::Struct_ParametersData> data;
    Tool::getParametersData(data, name);
    return data;
}

void tst_OnlineRun::runUntilEnd(ParametersOnLine* dialog, int timeoutMs)
{
    QTRY_COMPARE_WITH_TIMEOUT(button(dialog)->text(), QCoreApplication::translate("ParametersOnLine", "结束"),
                              timeoutMs);
    m_settingUp.reset();
    QTRY_VERIFY(!dialog->isWorking());
    // The worker turns the button before it sends its end report (the
    // missing samples' audit entry among it), and a loaded or slowed machine
    // may show the button in between. The worker has ended: what it queued
    // is all posted, and is taken in here.
    QCoreApplication::sendPostedEvents(dialog, QEvent::MetaCall);
}

void tst_OnlineRun::oneChannel(const SimLink& link)
{
    m_context.DeviceList = {deviceAt(1, "7731B-VS", "cfg", link)};
    m_context.ConfigList = {numbered("cfg", "7731B-VS", {"1"})};
    m_context.ChannelList = {runChannel(0, 0, "1", "0")};
    m_context.ProjectList = {project("甲", "V-1")};
    m_context.CalibrationSource = QStringList{"空"};
}

namespace {
// Every time stamp the run's worker hands over, with its milliseconds (the
// database keeps whole seconds). Lives shorter than the list it fills, so
// that no late delivery reaches it.
struct StampLog
{
    StampLog(ParametersOnLine* dialog, QList<QDateTime>& stamps)
    {
        QObject::connect(dialog, &ParametersOnLine::DataHandle_signals, &receiver,
                         [&stamps](QDateTime time, QStringList) { stamps << time; }, Qt::QueuedConnection);
    }
    QObject receiver;
};
}

static void setPeriod(SystemContext& context, const QDateTime& start, int seconds)
{
    context.Start = start.toString(kTime);
    context.End = start.addSecs(seconds).toString(kTime);
}

// Far enough ahead that the run's set-up (connection, confirmation scan)
// is done before the first slot even on a loaded machine: a slot that has
// passed is a gap, so a late start would lose the first sample.
static QDateTime soon()
{
    const QDateTime now = Clock::instance().now();
    return QDateTime::fromString(now.addSecs(20).toString(kTime), kTime);
}

void tst_OnlineRun::clockDrivenSampleCount_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("answerMs");
    QTest::newRow("10:00:00 to 10:01:00") << 60 << 7 << SerialAnswers::kDrawn;
    QTest::newRow("10:00:00 to 10:01:05") << 65 << 8 << SerialAnswers::kDrawn;
    QTest::newRow("10:00:00 to 10:01:05, answered at once") << 65 << 8 << SerialAnswers::kAtOnce;
}

void tst_OnlineRun::clockDrivenSampleCount()
{
    QFETCH(int, seconds);
    QFETCH(int, samples);
    QFETCH(int, answerMs);
    Instrument a = vs({{1, 121.0}, {2, 122.0}});
    a.sim->setFaults(SerialAnswers::faults(answerMs));
    QVERIFY(!a.link.mode.isEmpty());
    QVERIFY(Tool::addChannelConfig(numbered("cfgVS", "7731B-VS", {"1", "2"})));
    m_context.DeviceList = {deviceAt(1, "7731B-VS", "cfgVS", a.link)};
    m_context.ConfigList = {numbered("cfgVS", "7731B-VS", {"1", "2"})};
    m_context.ChannelList = {runChannel(0, 0, "1", "0.5"), runChannel(0, 0, "2", "0")};
    m_context.ProjectList = {project("甲", "V-1")};
    m_context.CalibrationSource = QStringList{"验前1"};
    const QDateTime startAt = soon();
    setPeriod(m_context, startAt, seconds);

    std::unique_ptr<ParametersOnLine> dialog(start());
    runUntilEnd(dialog.get());
    const QList<Tool::Struct_ParametersData> stored = rows("甲");
    QCOMPARE(stored.size(), samples);
    // Raw readings as the instrument delivers them: the 7731B-VS applied the
    // offset itself.
    QCOMPARE(stored.first().Values.size(), 2);
    QCOMPARE(stored.first().Values.at(0).toDouble(), 120.5);
    QCOMPARE(stored.first().Values.at(1).toDouble(), 122.0);
    QCOMPARE(a.sim->as<SimScpi7731>()->temperatureOffset(1).toDouble(), -0.5);
    for (int i = 1; i < stored.size(); ++i)
        QCOMPARE(stored.at(i - 1).Time.secsTo(stored.at(i).Time), 10);
    QVERIFY(stored.first().Time >= startAt);
    QVERIFY(stored.first().Time.secsTo(startAt.addSecs(seconds)) <= 10 * (samples - 1));
    // The display is not corrected again for a 7731B-VS.
    SampleTableModel* shown = dialog->chartPages().first()->dataModel();
    QTRY_COMPARE(shown->rowCount(), samples);
    QCOMPARE(shown->cell(0, 1), 120.5);
    const QStringList audit = TestDatabase::auditLines();
    QVERIFY(audit.contains("数据验证|在线数据验证开始：甲"));
    // The project is audited as made once its record is stored.
    QVERIFY(audit.contains("数据验证|新建数据验证项目：甲"));
    QVERIFY(audit.contains("数据验证|采集结束"));
    QVERIFY(!a.sim->as<SimScpi7731>()->panelLocked());

    const QDateTime last = stored.last().Time;
    dialog.reset();
    QList<Tool::Struct_Parameters> runs;
    QVERIFY(Tool::getParameters(runs, "甲"));
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.first().End, last.toString(kTime));
    QCOMPARE(runs.first().ChannelOffset, (QStringList{"0.5", "0"}));
    QCOMPARE(runs.first().CalibrationSource, QStringList{"验前1"});
}

void tst_OnlineRun::offsetsInInstrumentOrOnDisplay()
{
    // Two 7731B-VS correct inside themselves, each its own channels; a
    // 7731B-HT takes no offset, so the display subtracts it.
    Instrument a = vs({{1, 100.0}, {2, 100.0}});
    Instrument b = vs({{1, 110.0}, {3, 110.0}});
    QVERIFY(Tool::addChannelConfig(numbered("cfgA", "7731B-VS", {"1", "2"})));
    m_context.DeviceList = {deviceAt(1, "7731B-VS", "cfgA", a.link), deviceAt(2, "7731B-VS", "cfgB", b.link)};
    m_context.ConfigList = {numbered("cfgA", "7731B-VS", {"1", "2"}), numbered("cfgB", "7731B-VS", {"1", "3"})};
    m_context.ChannelList = {runChannel(0, 0, "1", "0.5"), runChannel(0, 0, "2", "0.25"),
                             runChannel(1, 0, "1", "-0.75"), runChannel(1, 0, "3", "1")};
    m_context.ProjectList = {project("甲", "V-1")};
    m_context.CalibrationSource = QStringList{"空", "空"};
    setPeriod(m_context, soon(), 20);
    std::unique_ptr<ParametersOnLine> dialog(start());
    runUntilEnd(dialog.get());
    QCOMPARE(a.sim->as<SimScpi7731>()->temperatureOffset(1).toDouble(), -0.5);
    QCOMPARE(a.sim->as<SimScpi7731>()->temperatureOffset(2).toDouble(), -0.25);
    QCOMPARE(b.sim->as<SimScpi7731>()->temperatureOffset(1).toDouble(), 0.75);
    QCOMPARE(b.sim->as<SimScpi7731>()->temperatureOffset(3).toDouble(), -1.0);
    const QList<Tool::Struct_ParametersData> stored = rows("甲");
    QVERIFY(!stored.isEmpty());
    QCOMPARE(stored.first().Values.size(), 4);
    QCOMPARE(stored.first().Values.at(2).toDouble(), 110.75);
    dialog.reset();

    Instrument ht;
    ht.sim = std::make_unique<SimServer>(new SimScpi7731(SimScpi7731::ht()));
    ht.sim->setFaults(SerialAnswers::faults());
    ht.sim->as<SimScpi7731>()->setReading(3, 121.0);
    ht.link = openSimLink(*ht.sim, "tcp", m_dir);
    QVERIFY(TestDatabase::reset());
    m_context.DeviceList = {deviceAt(1, "7731B-HT", "cfgH", ht.link)};
    m_context.ConfigList = {numbered("cfgH", "7731B-HT", {"3"}, "铂电阻", "四线制")};
    m_context.ChannelList = {runChannel(0, 0, "3", "0.5")};
    m_context.CalibrationSource = QStringList{"空"};
    setPeriod(m_context, soon(), 10);
    dialog.reset(start());
    runUntilEnd(dialog.get());
    QVERIFY(ht.sim->as<SimScpi7731>()->temperatureOffset(3).isEmpty()
            || ht.sim->as<SimScpi7731>()->temperatureOffset(3).toDouble() == 0.0);
    const QList<Tool::Struct_ParametersData> raw = rows("甲");
    QVERIFY(!raw.isEmpty());
    QCOMPARE(raw.first().Values.first().toDouble(), 121.0);
    QCOMPARE(dialog->chartPages().first()->dataModel()->cell(0, 1), 120.5);
}

void tst_OnlineRun::offsetsOf7732BOnDisplayOnly()
{
    Instrument b;
    b.sim = std::make_unique<SimServer>(new Sim7732B);
    b.sim->as<Sim7732B>()->setReading(101, 1.5f);
    b.link = openSimLink(*b.sim, "tcp", m_dir);
    QVERIFY(!b.link.mode.isEmpty());
    m_context.DeviceList = {deviceAt(1, "7732B", "cfgB", b.link)};
    m_context.ConfigList = {numbered("cfgB", "7732B", {"101"}, "直流电压", "二线制")};
    m_context.ConfigList[0].ChannelUnit = QStringList{"V"};
    m_context.ChannelList = {runChannel(0, 0, "101", "0.5", "V")};
    m_context.ProjectList = {project("甲", "V-1")};
    m_context.CalibrationSource = QStringList{"空"};
    setPeriod(m_context, soon(), 10);
    std::unique_ptr<ParametersOnLine> dialog(start());
    runUntilEnd(dialog.get());
    QCOMPARE(m_prompt.messages(), QStringList());
    const QList<Tool::Struct_ParametersData> stored = rows("甲");
    QVERIFY(!stored.isEmpty());
    const double raw = stored.first().Values.first().toDouble();
    QCOMPARE(raw, 1.5);
    QCOMPARE(dialog->chartPages().first()->dataModel()->cell(0, 1), 1.0);
}

void tst_OnlineRun::triggerDrivenFluke()
{
    Instrument f;
    f.sim = std::make_unique<SimServer>(MeasuringFluke::make());
    f.link = openSimLink(*f.sim, "pty", m_dir);
    QVERIFY(!f.link.mode.isEmpty());
    m_context.DeviceList = {deviceAt(1, "Fluke 1586A", "cfgF", f.link)};
    m_context.ConfigList = {numbered("cfgF", "Fluke 1586A", {"101", "102"})};
    m_context.ChannelList = {runChannel(0, 0, "101", "0"), runChannel(0, 0, "102", "0")};
    m_context.ProjectList = {project("甲", "V-1")};
    m_context.CalibrationSource = QStringList{"空"};
    setPeriod(m_context, soon(), 60);
    std::unique_ptr<ParametersOnLine> dialog(start());
    runUntilEnd(dialog.get(), 120000);
    const QList<Tool::Struct_ParametersData> stored = rows("甲");
    QCOMPARE(stored.size(), 6);
    for (int i = 1; i < stored.size(); ++i)
        QCOMPARE(stored.at(i - 1).Time.secsTo(stored.at(i).Time), 10);
    QCOMPARE(stored.first().Values.first().toDouble(), Sim1586A::channelValue(101, 1));
    QVERIFY(f.sim->requests().join('\n').contains("INIT"));
    dialog.reset();
    QVERIFY(!f.sim->as<Sim1586A>()->running());
}

void tst_OnlineRun::outageSkipsSlotsOnTheGrid()
{
    Instrument a = vs({{1, 121.0}});
    const quint16 port = a.sim->tcpPort();
    oneChannel(a.link);
    setPeriod(m_context, soon(), 0);  // until stopped
    std::unique_ptr<ParametersOnLine> dialog(start());
    QTRY_VERIFY_WITH_TIMEOUT(rows("甲").size() >= 2, 30000);

    // The instrument goes off; the silent reconnection fails at once and the
    // run asks for help. The outage is counted from the start of the
    // recovery, half a second before that question.
    QDateTime asked;
    m_prompt.onMessage = [&] {
        if (m_prompt.shown.last().text == QStringLiteral("通讯异常，请关闭设备重试！"))
            asked = Clock::instance().now();
    };
    a.sim.reset();
    QTRY_COMPARE_WITH_TIMEOUT(button(dialog.get())->text(), QStringLiteral("继续"), 60000);
    QVERIFY(asked.isValid());
    const QList<Tool::Struct_ParametersData> before = rows("甲");
    const QDateTime lastStamp = before.last().Time;
    QTRY_VERIFY_WITH_TIMEOUT(Clock::instance().now() >= asked.addSecs(94), 60000);
    SimServer again(new SimScpi7731(SimScpi7731::vs()));
    again.setFaults(SerialAnswers::faults());
    again.as<SimScpi7731>()->setReading(1, 122.0);
    QVERIFY(again.listenTcp(QHostAddress::LocalHost, port));
    {
        // Switched on again, the instrument scans the channel it had.
        QTcpSocket panel;
        panel.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(panel.waitForConnected(5000));
        panel.write("ROUT:CHAN:STAT 1,(@1)\r\n");
        QVERIFY(readyReadUnstarved(panel, 5000));
    }
    QTRY_COMPARE(again.as<SimScpi7731>()->enabledChannels(), QStringList{"1"});
    m_prompt.choices.enqueue(QStringLiteral("继续"));
    dialog->pt_OK_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(rows("甲").size() > before.size(), 30000);
    const Tool::Struct_ParametersData next = rows("甲").at(before.size());
    QCOMPARE(next.Values.first().toDouble(), 122.0);
    // The slots that passed during the outage stay a gap (the nine from the
    // failed read on); the read that proved the link again is the next
    // sample, on the grid in the slot in which it began.
    QVERIFY(lastStamp.secsTo(next.Time) >= 100);
    QCOMPARE(lastStamp.secsTo(next.Time) % 10, 0);
    const qint64 readAfter = next.Time.secsTo(again.as<SimScpi7731>()->scanTimes().first());
    QVERIFY2(readAfter >= 0 && readAfter <= 10, qPrintable(QString::number(readAfter)));
    QTRY_COMPARE(button(dialog.get())->text(), QStringLiteral("停止"));
    m_prompt.onMessage = nullptr;
    m_prompt.choices.enqueue(QStringLiteral("保存"));
    dialog->pt_OK_clicked();
    runUntilEnd(dialog.get());
    QVERIFY(!TestDatabase::auditLines().contains("数据验证|采集结束"));
}

void tst_OnlineRun::stampsAfterAnOutage_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("setByMs");  // the PC's clock set while the run waits for the user
    // Connected but mute: every read waits out its three 5-s attempts.
    QTest::newRow("silent instrument") << "silent" << 0;
    // Switched off and on again: the port refuses until it is back.
    QTest::newRow("stop and restart") << "restart" << 0;
    QTest::newRow("stop and restart, clock set back 30 s meanwhile") << "restart" << -30000;
    QTest::newRow("stop and restart, clock set ahead 30 s meanwhile") << "restart" << 30000;
}

void tst_OnlineRun::stampsAfterAnOutage()
{
    QFETCH(QString, fault);
    QFETCH(int, setByMs);
    const int interval = 2;
    Instrument a = vs({{1, 121.0}});
    const quint16 port = a.sim->tcpPort();
    m_context.DeviceList = {deviceAt(1, "7731B-VS", "cfg", a.link, interval)};
    m_context.ConfigList = {numbered("cfg", "7731B-VS", {"1"})};
    m_context.ChannelList = {runChannel(0, 0, "1", "0")};
    m_context.ProjectList = {project("甲", "V-1")};
    m_context.CalibrationSource = QStringList{"空"};
    setPeriod(m_context, soon(), 0);  // until stopped
    // Until the instrument fails, a reply late on a loaded machine is waited
    // for as long as it really takes: the rows before the outage wait for
    // the replies, not for a time that runs twenty times faster.
    m_clock.setRealEventPolls(Timing::LinePollMs);
    std::unique_ptr<ParametersOnLine> dialog(start());
    QTRY_VERIFY_WITH_TIMEOUT(rows("甲").size() >= 3, 30000);

    // Every scan any simulator answered, by the clock both sides share.
    QList<QDateTime> answered;
    std::unique_ptr<SimServer> again;
    SimFaults silent;
    silent.silent = true;
    // The failing reads then run out at the fast pace.
    m_clock.setRealEventPolls(0);
    if (fault == "silent") {
        a.sim->setFaults(silent);
    } else {
        answered += a.sim->as<SimScpi7731>()->scanTimes();
        a.sim.reset();
    }
    QTRY_COMPARE_WITH_TIMEOUT(button(dialog.get())->text(), QStringLiteral("继续"), 60000);
    const qint64 pausedMs = m_clock.monotonicMs();
    m_clock.stepWall(setByMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_clock.monotonicMs() >= pausedMs + 20000, 60000);
    SimServer* live = a.sim.get();
    if (fault == "silent") {
        a.sim->setFaults(SerialAnswers::faults());
    } else {
        again = std::make_unique<SimServer>(new SimScpi7731(SimScpi7731::vs()));
        again->setFaults(SerialAnswers::faults());
        again->as<SimScpi7731>()->setReading(1, 121.0);
        QVERIFY(again->listenTcp(QHostAddress::LocalHost, port));
        // Switched on again, the instrument scans the channel it had.
        QTcpSocket panel;
        panel.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(panel.waitForConnected(5000));
        panel.write("ROUT:CHAN:STAT 1,(@1)\r\n");
        QVERIFY(readyReadUnstarved(panel, 5000));
        live = again.get();
    }
    const int before = rows("甲").size();
    // Read on the wall clock as set; the run's stamps go on from its start.
    const QDateTime resumed = Clock::instance().now().addMSecs(-setByMs);
    m_clock.setRealEventPolls(Timing::LinePollMs);
    m_prompt.choices.enqueue(QStringLiteral("继续"));
    dialog->pt_OK_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(rows("甲").size() >= before + 5, 60000);
    m_prompt.choices.enqueue(QStringLiteral("保存"));
    dialog->pt_OK_clicked();
    runUntilEnd(dialog.get());
    // A restarted simulator answered only after the clock was set.
    for (const QDateTime& at : live->as<SimScpi7731>()->scanTimes())
        answered << at.addMSecs(-setByMs);

    // Each stored stamp is the start of the interval in which a scan the
    // instrument answered began, in order (the stored second cut off).
    const QList<Tool::Struct_ParametersData> stored = rows("甲");
    int scan = 0;
    for (const Tool::Struct_ParametersData& row : stored) {
        while (scan < answered.size() && answered.at(scan) < row.Time.addSecs(-1))
            ++scan;
        QVERIFY2(scan < answered.size(), qPrintable(row.Time.toString(kTime)));
        QVERIFY2(answered.at(scan) < row.Time.addSecs(interval + 1),
                 qPrintable(row.Time.toString(kTime) + " read " + answered.at(scan).toString("hh:mm:ss.zzz")));
        ++scan;
    }
    // On the grid, one gap: from the last sample before the outage to the
    // first after the resumption, which was read after it.
    int gapAt = -1;
    for (int i = 1; i < stored.size(); ++i) {
        const qint64 step = stored.at(i - 1).Time.secsTo(stored.at(i).Time);
        QCOMPARE(step % interval, 0);
        if (step > interval) {
            QCOMPARE(gapAt, -1);
            gapAt = i;
        }
    }
    QVERIFY(gapAt >= 3);
    const QDateTime lastBefore = stored.at(gapAt - 1).Time;
    const QDateTime firstAfter = stored.at(gapAt).Time;
    QVERIFY(firstAfter > resumed.addSecs(-interval));
    QVERIFY(lastBefore.secsTo(firstAfter) >= 20);
    const int missing = int(lastBefore.secsTo(firstAfter) / interval - 1);
    QCOMPARE(dialog->missedSamples(), missing);
    const QString line = QStringLiteral("%1 至 %2 未采集到数据，缺%3个采样")
                             .arg(lastBefore.addSecs(interval).toString(kTime),
                                  firstAfter.addSecs(-interval).toString(kTime))
                             .arg(missing);
    QVERIFY2(TestDatabase::auditLines().contains("数据验证|采集数据不完整：" + line),
             qPrintable(TestDatabase::auditLines().join('\n')));
    const QString message = QStringLiteral("本次采集数据不完整：\n") + line;
    QVERIFY2(m_prompt.messages().contains(message), qPrintable(m_prompt.messages().join('\n')));
    QCOMPARE(TestDatabase::auditLines().filter(QStringLiteral("系统时钟")).size(), setByMs != 0 ? 1 : 0);

    if (fault == "silent") {
        // The end-of-run message as the lab sees it (kept as a picture).
        QMessageBox box(QMessageBox::Warning, QStringLiteral("警告"), message, QMessageBox::Ok, dialog.get());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label && label->text().contains(line));
        QVERIFY(box.grab().toImage().save(QStringLiteral("end-of-run-after-outage.png")));
    }
}

void tst_OnlineRun::lateWakeUpsKeepTheirSlot_data()
{
    QTest::addColumn<double>("late");  // in intervals
    QTest::addColumn<int>("gaps");
    QTest::newRow("on time") << 0.0 << 0;
    QTest::newRow("half an interval late") << 0.5 << 0;
    QTest::newRow("one and a half intervals late") << 1.5 << 1;
}

// A busy machine: the wake-up for the fourth slot comes late. The clock's
// time passes meanwhile, as on the machine's own clock.
void tst_OnlineRun::lateWakeUpsKeepTheirSlot()
{
    QFETCH(double, late);
    QFETCH(int, gaps);
    const int interval = 10;
    Instrument a = vs({{1, 121.0}});
    oneChannel(a.link);
    setPeriod(m_context, soon(), 60);  // 7 slots
    QList<QDateTime> stamps;
    bool armed = false;  // the worker's alone
    QObject arming;      // outlives the dialog and its worker
    std::unique_ptr<ParametersOnLine> dialog(start());
    // Armed by the worker itself as it sends the first sample, whose stamp is
    // the grid's origin: the wait for the fourth slot's due time is the one
    // that wakes late, to the millisecond.
    QObject::connect(dialog.get(), &ParametersOnLine::DataHandle_signals, &arming,
                     [&](QDateTime time, QStringList) {
                         if (std::exchange(armed, true))
                             return;
                         m_clock.wakeLateAt(time.addSecs(3 * interval), int(late * interval * 1000));
                     },
                     Qt::DirectConnection);
    StampLog log(dialog.get(), stamps);
    runUntilEnd(dialog.get());
    const QList<Tool::Struct_ParametersData> stored = rows("甲");
    QCOMPARE(stored.size(), 7 - gaps);
    QCOMPARE(dialog->missedSamples(), gaps);
    QTRY_COMPARE(stamps.size(), stored.size());
    for (int i = 1; i < stamps.size(); ++i) {
        const qint64 step = stamps.at(i - 1).msecsTo(stamps.at(i));
        QCOMPARE(step % (interval * 1000), 0);
        QCOMPARE(step > interval * 1000, gaps > 0 && i == 3);
    }
    // Each stamp is the start of the interval in which its read began (the
    // instrument is asked for its scan as the read begins).
    const QList<QDateTime> asked = a.sim->as<SimScpi7731>()->scanTimes();
    auto readIn = [&](const QDateTime& stamp, int fromMs) {
        return std::any_of(asked.cbegin(), asked.cend(), [&](const QDateTime& at) {
            return stamp.addMSecs(fromMs) <= at && at < stamp.addSecs(interval);
        });
    };
    for (const QDateTime& stamp : qAsConst(stamps))
        QVERIFY2(readIn(stamp, 0), qPrintable(stamp.toString("hh:mm:ss.zzz")));
    // The wake-up did come late: one read began half an interval or more
    // into the slot it kept.
    if (late > 0)
        QVERIFY(std::any_of(stamps.cbegin(), stamps.cend(),
                            [&](const QDateTime& stamp) { return readIn(stamp, interval * 500); }));
    const QStringList audit = TestDatabase::auditLines();
    if (gaps == 0) {
        QVERIFY(!audit.join('\n').contains("采集数据不完整"));
        QVERIFY(!m_prompt.messages().join('\n').contains("采集数据不完整"));
    } else {
        const QString slot = stamps.at(2).addSecs(interval).toString(kTime);
        const QString line = QStringLiteral("%1 至 %1 未采集到数据，缺1个采样").arg(slot);
        QVERIFY2(audit.contains("数据验证|采集数据不完整：" + line), qPrintable(audit.join('\n')));
        QVERIFY(m_prompt.messages().contains(QStringLiteral("本次采集数据不完整：\n") + line));
    }
}

void tst_OnlineRun::heldUpReadsTakeTheSlotTheirScanWasTakenIn_data()
{
    QTest::addColumn<double>("held");  // in intervals past the fourth slot's due time
    QTest::newRow("held a quarter of an interval: its own slot") << 0.25;
    // The trigger reaches the instrument well into the next slot.
    QTest::newRow("held one and a half intervals") << 1.5;
}

// A busy machine: the trigger of the fourth slot's read reaches the
// instrument late (here the instrument's thread is held up while the
// trigger is on its way). Time passes meanwhile, as on the machine's own
// clock. No sample is dated in a slot before the one in which the
// instrument took its scan.
void tst_OnlineRun::heldUpReadsTakeTheSlotTheirScanWasTakenIn()
{
    QFETCH(double, held);
    const int interval = 2;
    PacedClock paced(5);
    Clock::setInstance(&paced);
    Instrument a = vs({{1, 121.0}});
    QVERIFY(!a.link.mode.isEmpty());
    m_context.DeviceList = {deviceAt(1, "7731B-VS", "cfg", a.link, interval)};
    m_context.ConfigList = {numbered("cfg", "7731B-VS", {"1"})};
    m_context.ChannelList = {runChannel(0, 0, "1", "0")};
    m_context.ProjectList = {project("甲", "V-1")};
    m_context.CalibrationSource = QStringList{"空"};
    const int slotCount = 11;
    // On this clock the set-up takes its real time: a start only a few
    // seconds ahead is passed before a loaded machine has set the run up,
    // and the run then starts late with fewer slots.
    const QDateTime startAt = soon();
    setPeriod(m_context, startAt, (slotCount - 1) * interval);
    QList<QDateTime> stamps;
    int sent = 0;    // the worker's alone
    QObject holding; // outlives the dialog and its worker
    QDateTime waitingFrom;  // the worker's alone until it has ended
    std::unique_ptr<ParametersOnLine> dialog(start());
    QObject::connect(dialog.get(), &ParametersOnLine::Information_signals, &holding,
                     [&](QString text) {
                         if (text == QStringLiteral("开始等待中...") && !waitingFrom.isValid())
                             waitingFrom = paced.now();
                     },
                     Qt::DirectConnection);
    // Armed by the worker as it sends the third sample: nothing is asked of
    // the instrument until the fourth slot is due, and its answer to that
    // read waits until the hold ends.
    QObject::connect(dialog.get(), &ParametersOnLine::DataHandle_signals, &holding,
                     [&](QDateTime time, QStringList) {
                         if (++sent != 3)
                             return;
                         const qint64 until = paced.msAt(time) + qint64((1 + held) * interval * 1000);
                         QMetaObject::invokeMethod(a.sim->instrument(), [&paced, until] { paced.holdUntil(until); },
                                                   Qt::QueuedConnection);
                     },
                     Qt::DirectConnection);
    StampLog log(dialog.get(), stamps);
    runUntilEnd(dialog.get());
    // The run was set up and waiting before its start, so it started on time.
    QVERIFY2(waitingFrom.isValid() && waitingFrom < startAt,
             qPrintable(waitingFrom.toString("hh:mm:ss.zzz") + " for " + startAt.toString(kTime)));
    const QList<Tool::Struct_ParametersData> stored = rows("甲");
    QTRY_COMPARE(stamps.size(), stored.size());
    QCOMPARE(stored.size() + dialog->missedSamples(), slotCount);
    // The first scan the simulator took was the set-up's, for the
    // confirmation; then one per sample, in order.
    const QList<QDateTime> taken = a.sim->as<SimScpi7731>()->scanTimes().mid(1);
    QCOMPARE(taken.size(), stamps.size());
    QStringList all;
    for (int i = 0; i < stamps.size(); ++i)
        all << stamps.at(i).toString("ss.zzz") + "/" + taken.at(i).toString("ss.zzz");
    for (int i = 0; i < stamps.size(); ++i) {
        const qint64 after = stamps.at(i).msecsTo(taken.at(i));
        // Never in a slot before the scan's; one later at most, when the
        // answer came only after the slot's end.
        QVERIFY2(after < interval * 1000 && after > -interval * 1000, qPrintable(all.join(' ')));
    }
    const qint64 heldAfter = stamps.at(3).msecsTo(taken.at(3));
    if (held < 1) {
        QCOMPARE(dialog->missedSamples(), 0);
        QVERIFY2(heldAfter >= qint64(held * interval * 1000), qPrintable(all.join(' ')));
    } else {
        // The slot it was due in passed without a scan: a gap.
        QVERIFY2(dialog->missedSamples() >= 1, qPrintable(all.join(' ')));
        QVERIFY2(stamps.first().msecsTo(stamps.at(3)) >= 4 * interval * 1000, qPrintable(all.join(' ')));
    }
    dialog.reset();
    Clock::setInstance(&m_clock);
}

// Waits until the run's clock stands `phaseMs` into an interval of the grid
// from `originMs` (monotonic). While the run waits for the user, its clock
// moves in steps of 100 ms, so a window of 100 ms holds one of them.
static bool reachPhase(qint64 originMs, int interval, int phaseMs)
{
    UnstarvedClock real;
    // The clock reads every thread's counts: asked every hundredth poll.
    for (int poll = 1; poll % 100 != 0 || real.elapsedMs() < 60000; ++poll) {
        const qint64 into = (Clock::instance().monotonicMs() - originMs) % (qint64(interval) * 1000);
        if (into >= phaseMs && into < phaseMs + 100)
            return true;
        QThread::usleep(200);
    }
    return false;
}

void tst_OnlineRun::triggeredStampsAfterARestart_data()
{
    // Where in its interval the user resumes; the reconnection starts the
    // instrument's timer a few hundred ms later.
    QTest::addColumn<int>("resumeMs");
    QTest::addColumn<int>("setByMs");  // the PC's clock set while the run waits for the user
    QTest::newRow("timer restarted early in its interval") << 500 << 0;
    // The first poll after the restart finds the scan only after the next
    // interval began.
    QTest::newRow("timer restarted late in its interval, scan found in the next") << 9450 << 0;
    QTest::newRow("clock set back 30 s during the outage") << 500 << -30000;
    QTest::newRow("clock set ahead 25 s during the outage") << 9450 << 25000;
}

// A Fluke 1586A falls silent and is switched off and on; its scans resume
// on its own timer. The scans lost meanwhile are one gap, and every later
// sample is dated by when the instrument took it.
void tst_OnlineRun::triggeredStampsAfterARestart()
{
    QFETCH(int, resumeMs);
    QFETCH(int, setByMs);
    const int interval = 10;
    Instrument f;
    f.sim = std::make_unique<SimServer>(MeasuringFluke::make());
    f.link = openSimLink(*f.sim, "tcp", m_dir);
    QVERIFY(!f.link.mode.isEmpty());
    const quint16 port = f.sim->tcpPort();
    m_context.DeviceList = {deviceAt(1, "Fluke 1586A", "cfgF", f.link, interval)};
    m_context.ConfigList = {numbered("cfgF", "Fluke 1586A", {"101"})};
    m_context.ChannelList = {runChannel(0, 0, "101", "0")};
    m_context.ProjectList = {project("甲", "V-1")};
    m_context.CalibrationSource = QStringList{"空"};
    setPeriod(m_context, soon(), 0);  // until stopped
    QList<QDateTime> stamps;
    // Until the instrument fails, a reply late on a loaded machine is waited
    // for as long as it really takes: the rows before the outage wait for
    // the replies, not for a time that runs twenty times faster.
    m_clock.setRealEventPolls(Timing::LinePollMs);
    std::unique_ptr<ParametersOnLine> dialog(start());
    StampLog log(dialog.get(), stamps);
    QTRY_VERIFY_WITH_TIMEOUT(rows("甲").size() >= 3, 30000);

    SimFaults silent;
    silent.silent = true;
    // The failing reads then run out at the fast pace.
    m_clock.setRealEventPolls(0);
    f.sim->setFaults(silent);
    QTRY_COMPARE_WITH_TIMEOUT(button(dialog.get())->text(), QStringLiteral("继续"), 60000);
    f.sim.reset();
    const qint64 pausedMs = m_clock.monotonicMs();
    m_clock.stepWall(setByMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_clock.monotonicMs() >= pausedMs + 40000, 60000);
    // Switched on again, fresh: the run sets it up and starts its scan anew
    // once the user resumes, so its memory holds no scan from before.
    SimServer again(MeasuringFluke::make());
    QVERIFY(again.listenTcp(QHostAddress::LocalHost, port));
    QTRY_VERIFY_WITH_TIMEOUT(m_clock.monotonicMs() >= pausedMs + 50000, 60000);
    const int before = rows("甲").size();
    // The grid: the first scan is dated one interval after the start, named
    // by the wall clock before it was set.
    QVERIFY(!stamps.isEmpty());
    const QDateTime origin = stamps.first().addSecs(-interval);
    QVERIFY(reachPhase(m_clock.wallAt(0).msecsTo(origin), interval, resumeMs));
    m_clock.setRealEventPolls(Timing::LinePollMs);
    m_prompt.choices.enqueue(QStringLiteral("继续"));
    dialog->pt_OK_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(rows("甲").size() >= before + 5, 60000);
    m_prompt.choices.enqueue(QStringLiteral("保存"));
    dialog->pt_OK_clicked();
    runUntilEnd(dialog.get());

    const QList<Tool::Struct_ParametersData> stored = rows("甲");
    QTRY_COMPARE(stamps.size(), stored.size());
    QStringList shown;
    // In ms: a stamp off the grid is off by a few.
    for (const QDateTime& stamp : qAsConst(stamps))
        shown << stamp.toString("hh:mm:ss.zzz");
    const QString all = shown.join(' ');
    int gapAt = -1;
    for (int i = 1; i < stamps.size(); ++i) {
        const qint64 step = stamps.at(i - 1).msecsTo(stamps.at(i));
        QVERIFY2(step % (interval * 1000) == 0, qPrintable(all));
        if (step > interval * 1000) {
            QVERIFY2(gapAt == -1, qPrintable(all));
            gapAt = i;
        }
    }
    QVERIFY2(gapAt == before, qPrintable(all));
    // Each sample is dated at the end of the interval in which the restarted
    // instrument took its scan, never before it was taken. The run knows
    // its timer runs only once the instrument has answered after the start:
    // a start late in its interval may be answered in the next, and then
    // that timer's scans are all dated one interval later.
    qint64 late = -1;
    for (int i = gapAt; i < stored.size(); ++i) {
        const int k = qRound((stored.at(i).Values.first().toDouble() - Sim1586A::channelValue(101, 0)) / 0.01);
        // The simulator dates its scans by the wall clock, set by then.
        const QDateTime taken = again.as<Sim1586A>()->takenAt(k).addMSecs(-setByMs);
        QVERIFY2(taken.isValid(), qPrintable(QString::number(k)));
        const qint64 into = origin.msecsTo(taken);
        const QDateTime due = origin.addSecs((into / (interval * 1000) + 1) * interval);
        const QString what = stamps.at(i).toString("hh:mm:ss.zzz") + " scan " + QString::number(k) + " taken "
                             + taken.toString("hh:mm:ss.zzz") + ": " + all;
        QVERIFY2(stamps.at(i) >= taken, qPrintable(what));
        if (late < 0) {
            late = stamps.at(i) != due ? 1 : 0;
            // The answer comes within a read's wait of the start.
            QVERIFY2(late == 0 || into % (interval * 1000) >= interval * 500, qPrintable(what));
        }
        QVERIFY2(stamps.at(i) == due.addSecs(late * interval), qPrintable(what));
    }
    const QDateTime lastBefore = stored.at(gapAt - 1).Time;
    const QDateTime firstAfter = stored.at(gapAt).Time;
    const int missing = int(lastBefore.secsTo(firstAfter) / interval - 1);
    QVERIFY(missing >= 40 / interval);
    QCOMPARE(dialog->missedSamples(), missing);
    const QString line = QStringLiteral("%1 至 %2 未采集到数据，缺%3个采样")
                             .arg(lastBefore.addSecs(interval).toString(kTime),
                                  firstAfter.addSecs(-interval).toString(kTime))
                             .arg(missing);
    QVERIFY2(TestDatabase::auditLines().contains("数据验证|采集数据不完整：" + line),
             qPrintable(TestDatabase::auditLines().join('\n')));
    QVERIFY(m_prompt.messages().contains(QStringLiteral("本次采集数据不完整：\n") + line));
    // The clock set during the outage is told once and moved no slot.
    QCOMPARE(TestDatabase::auditLines().filter(QStringLiteral("系统时钟")).size(), setByMs != 0 ? 1 : 0);
}

void tst_OnlineRun::wallClockStepsMoveNoSlot_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("setByMs");
    QTest::addColumn<bool>("onBoundary");  // else just after the third sample
    QTest::addColumn<bool>("told");
    const QString clocked = QStringLiteral("7731B-VS");
    const QString triggered = QStringLiteral("Fluke 1586A");
    QTest::newRow("clocked, back 8 s: less than an interval") << clocked << -8000 << false << true;
    QTest::newRow("clocked, back 30 s: more than an interval") << clocked << -30000 << false << true;
    QTest::newRow("clocked, ahead 8 s") << clocked << 8000 << false << true;
    QTest::newRow("clocked, ahead 30 s") << clocked << 30000 << false << true;
    QTest::newRow("clocked, ahead 1.5 s: too little to tell") << clocked << 1500 << false << false;
    QTest::newRow("clocked, back 30 s on a slot's boundary") << clocked << -30000 << true << true;
    QTest::newRow("clocked, ahead 10 s on a slot's boundary") << clocked << 10000 << true << true;
    QTest::newRow("clocked, back further than the run has lasted") << clocked << -3600000 << false << true;
    QTest::newRow("triggered, back 30 s") << triggered << -30000 << false << true;
    QTest::newRow("triggered, ahead 30 s") << triggered << 30000 << false << true;
}

// The PC's clock is set mid-run (NTP correcting it, or somebody): the run
// samples every slot once, at its time, records no gap and lasts its
// length; the audit trail says once by how much the clock was set.
void tst_OnlineRun::wallClockStepsMoveNoSlot()
{
    QFETCH(QString, model);
    QFETCH(int, setByMs);
    QFETCH(bool, onBoundary);
    QFETCH(bool, told);
    const int interval = 10;
    const bool clocked = model != QLatin1String("Fluke 1586A");
    Instrument instrument;
    if (clocked) {
        instrument = vs({{1, 121.0}});
        oneChannel(instrument.link);
    } else {
        instrument.sim = std::make_unique<SimServer>(MeasuringFluke::make());
        instrument.link = openSimLink(*instrument.sim, "tcp", m_dir);
        m_context.DeviceList = {deviceAt(1, model, "cfgF", instrument.link, interval)};
        m_context.ConfigList = {numbered("cfgF", model, {"101"})};
        m_context.ChannelList = {runChannel(0, 0, "101", "0")};
        m_context.ProjectList = {project("甲", "V-1")};
        m_context.CalibrationSource = QStringList{"空"};
    }
    QVERIFY(!instrument.link.mode.isEmpty());
    // A link or a reply late on a loaded machine costs the run its real
    // lateness only, not twenty times that: the set-up must not give up on
    // the instrument, and each read is bounded below. Once the set-up is
    // done, the waits for a slot (in steps of 100 ms) go at the fast pace.
    m_clock.setRealEventPolls(Timing::LinePollMs, Timing::OpenPollMs);
    // Sooner than soon(): the wait for the start (in steps of 10 ms) also
    // goes at real pace, and a set-up that takes longer only starts the
    // run later.
    setPeriod(m_context, QDateTime::fromString(Clock::instance().now().addSecs(5).toString(kTime), kTime), 60);
    const int slotCount = clocked ? 7 : 6;
    // Kept by the worker as it sends each sample; read once it has ended.
    QMutex mutex;
    QList<qint64> sentAtMs;
    qint64 originMs = 0;
    QList<QDateTime> stamps;
    QObject watching;  // outlives the dialog and its worker
    // Connected before the set-up's worker starts: it may send its readings
    // before start() has returned.
    std::unique_ptr<ParametersOnLine> dialog(start(true, [&](ParametersOnLine* starting) {
        QObject::connect(starting, &ParametersOnLine::SetDialog_signals, &watching,
                         [this](QStringList) { m_clock.setRealEventPolls(Timing::LinePollMs); }, Qt::DirectConnection);
    }));
    QObject::connect(dialog.get(), &ParametersOnLine::DataHandle_signals, &watching,
                     [&, clocked, interval, setByMs, onBoundary](QDateTime time, QStringList) {
                         QMutexLocker lock(&mutex);
                         sentAtMs << m_clock.monotonicMs();
                         if (sentAtMs.size() == 1) {
                             // The clock was not set yet: the stamp names the
                             // grid's origin on the wall clock as it ran.
                             originMs = m_clock.wallAt(0).msecsTo(time) - (clocked ? 0 : interval * 1000);
                             if (onBoundary)
                                 m_clock.stepWallAt(originMs + 3 * interval * 1000, setByMs);
                         } else if (sentAtMs.size() == 3 && !onBoundary) {
                             m_clock.stepWall(setByMs);
                         }
                     },
                     Qt::DirectConnection);
    StampLog log(dialog.get(), stamps);
    runUntilEnd(dialog.get(), 120000);

    const QList<Tool::Struct_ParametersData> stored = rows("甲");
    QCOMPARE(stored.size(), slotCount);
    QCOMPARE(dialog->missedSamples(), 0);
    QTRY_COMPARE(stamps.size(), slotCount);
    for (int i = 0; i < slotCount; ++i)
        QCOMPARE(stamps.at(i), stamps.first().addSecs(qint64(i) * interval));
    if (clocked) {
        // Each slot read as it began on the run's own time, the last one as
        // the requested minute ended: neither idle while the clock was set
        // back nor early once it was set ahead.
        QMutexLocker lock(&mutex);
        QCOMPARE(sentAtMs.size(), slotCount);
        for (int i = 0; i < slotCount; ++i) {
            const qint64 late = sentAtMs.at(i) - (originMs + qint64(i) * interval * 1000);
            QVERIFY2(late >= 0 && late < interval * 500, qPrintable(QStringLiteral("slot %1: %2 ms").arg(i).arg(late)));
        }
    }
    const QString line = QStringLiteral("数据验证|采集期间系统时钟被调%1%2秒，采样时间仍按采集开始时间加采样间隔计：甲")
                             .arg(setByMs > 0 ? QStringLiteral("快") : QStringLiteral("慢"))
                             .arg(QString::number(std::abs(setByMs) / 1000.0, 'f', 1));
    const QStringList audit = TestDatabase::auditLines();
    QCOMPARE(audit.filter(QStringLiteral("系统时钟")), told ? QStringList{line} : QStringList());
    QVERIFY(audit.contains("数据验证|采集结束"));
    QVERIFY(!audit.join('\n').contains("采集数据不完整"));
}

void tst_OnlineRun::fullDiskToldOnceAndCounted()
{
    Instrument a = vs({{1, 121.0}});
    // Slots long enough that a loaded machine reads each in time: a missed
    // sample is not what this counts.
    m_context.DeviceList = {deviceAt(1, "7731B-VS", "cfg", a.link, 5)};
    m_context.ConfigList = {numbered("cfg", "7731B-VS", {"1"})};
    m_context.ChannelList = {runChannel(0, 0, "1", "0")};
    m_context.ProjectList = {project("甲", "V-1")};
    m_context.CalibrationSource = QStringList{"空"};
    setPeriod(m_context, soon(), 100);  // 21 samples, 5 s apart
    std::unique_ptr<ParametersOnLine> dialog(start());
    QTRY_VERIFY_WITH_TIMEOUT(rows("甲").size() >= 3, 30000);
    // The disk fills up: every further insert fails as a full disk's would.
    QSqlQuery full;
    QVERIFY(full.exec(QStringLiteral("CREATE TRIGGER full BEFORE INSERT ON ParametersData "
                                     "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));
    // The log keeps what the database said.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^sample of every project at \\S+ \\S+ not stored: database or disk is full$")));
    runUntilEnd(dialog.get());
    const int kept = rows("甲").size();
    QVERIFY(kept < 21);
    // Told once, plainly, at the first failure; the run went on counting.
    const QString told = QStringLiteral("采样数据无法保存（磁盘已满或数据库不可写）！采集继续进行，请尽快释放磁盘空间；"
                                        "未保存的采样在采集结束时列出。");
    QCOMPARE(m_prompt.messages().count(told), 1);
    QCOMPARE(dialog->lostSamples(), 21 - kept);
    auto* info = dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Information"));
    QVERIFY(info->styleSheet().contains(QStringLiteral("255, 0, 0")));
    const QString lost = QStringLiteral("%1个采样未能保存").arg(21 - kept);
    QVERIFY2(m_prompt.messages().contains(QStringLiteral("本次采集数据不完整：\n") + lost),
             qPrintable(m_prompt.messages().join('\n')));
    QVERIFY(TestDatabase::auditLines().contains("数据验证|采集数据不完整：" + lost));
    QCOMPARE(dialog->missedSamples(), 0);
}

void tst_OnlineRun::instantStoredForAllProjectsOrNone()
{
    Instrument a = vs({{1, 121.0}, {2, 122.0}});
    m_context.DeviceList = {deviceAt(1, "7731B-VS", "cfg", a.link)};
    m_context.ConfigList = {numbered("cfg", "7731B-VS", {"1", "2"})};
    m_context.ChannelList = {runChannel(0, 0, "1", "0"), runChannel(0, 1, "2", "0")};
    m_context.ProjectList = {project("甲", "V-1"), project("乙", "V-2")};
    m_context.CalibrationSource = QStringList{"空"};
    setPeriod(m_context, soon(), 20);  // 3 samples, 10 s apart
    // Only the second project's rows are refused, as a failing write of the
    // instant's one transaction would be.
    QSqlQuery refuse;
    QVERIFY(refuse.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ParametersData WHEN NEW.Name = '乙' "
                                       "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));
    std::unique_ptr<ParametersOnLine> dialog(start());
    runUntilEnd(dialog.get());
    // No instant is half stored: the first project's rows went with the
    // second's.
    QCOMPARE(rows("甲").size(), 0);
    QCOMPARE(rows("乙").size(), 0);
    QCOMPARE(dialog->lostSamples(), 3);
    QVERIFY(TestDatabase::auditLines().contains("数据验证|采集数据不完整：3个采样未能保存"));
    // Both projects' runs stand, with the whole live display.
    QList<Tool::Struct_Parameters> runs;
    QVERIFY(Tool::getParameters(runs, QString()));
    QCOMPARE(runs.size(), 2);
    QTRY_COMPARE(dialog->chartPages().at(1)->dataModel()->rowCount(), 3);
}

// The button turns to 结束 as the worker's phase arrives; the end report
// (what the run is missing) follows it. A user who ends the dialog at once
// still sees that report before it closes.
void tst_OnlineRun::endReportShownBeforeTheDialogCloses_data()
{
    QTest::addColumn<bool>("byButton");  // 结束, or the window closed
    QTest::newRow("结束 clicked as it appears") << true;
    QTest::newRow("window closed as 结束 appears") << false;
}

void tst_OnlineRun::endReportShownBeforeTheDialogCloses()
{
    QFETCH(bool, byButton);
    Instrument a = vs({{1, 121.0}});
    oneChannel(a.link);
    setPeriod(m_context, soon(), 20);  // 3 samples, 10 s apart
    QSqlQuery refuse;
    QVERIFY(refuse.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ParametersData "
                                       "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));
    // The worker is held once it has told its end, until the user acts: the
    // button shows 结束 while the end report is not yet on its way.
    QSemaphore acted;
    QObject holding;  // outlives the dialog and its worker
    std::unique_ptr<ParametersOnLine> dialog(start(true, [&](ParametersOnLine* d) {
        QObject::connect(d, &ParametersOnLine::Phase_signals, &holding,
                         [&acted](ParametersOnLine::Phase phase) {
                             if (phase == ParametersOnLine::Phase::Ended)
                                 acted.tryAcquire(1, 60000);
                         },
                         Qt::DirectConnection);
    }));
    QTRY_COMPARE_WITH_TIMEOUT(button(dialog.get())->text(), QCoreApplication::translate("ParametersOnLine", "结束"),
                              60000);
    QVERIFY(dialog->isVisible());
    acted.release();
    if (byButton)
        button(dialog.get())->click();
    else
        dialog->reject();
    QVERIFY(!dialog->isVisible());
    QVERIFY(!dialog->isWorking());
    const QString report = QStringLiteral("本次采集数据不完整：\n3个采样未能保存");
    QVERIFY2(m_prompt.messages().contains(report), qPrintable(m_prompt.messages().join(" | ")));
    QVERIFY(TestDatabase::auditLines().contains("数据验证|采集数据不完整：3个采样未能保存"));
    QCOMPARE(TestDatabase::auditLines().filter("采集数据不完整").size(), 1);
    dialog.reset();
    QCOMPARE(m_prompt.messages().count(report), 1);
    QCOMPARE(TestDatabase::auditLines().filter("采集数据不完整").size(), 1);
}

void tst_OnlineRun::openProbeLosesOneChannel()
{
    // Channel 1's probe is open from the start; channel 2 reads on.
    Instrument a = vs({{1, 121.0}, {2, 123.0}});
    SimFaults open = SerialAnswers::faults();
    open.overload = true;
    a.sim->setFaults(open);
    m_context.DeviceList = {deviceAt(1, "7731B-VS", "cfg", a.link)};
    m_context.ConfigList = {numbered("cfg", "7731B-VS", {"1", "2"})};
    m_context.ChannelList = {runChannel(0, 0, "1", "0"), runChannel(0, 0, "2", "0")};
    m_context.ProjectList = {project("甲", "V-1")};
    m_context.CalibrationSource = QStringList{"空"};
    setPeriod(m_context, soon(), 20);
    std::unique_ptr<ParametersOnLine> dialog(start());
    // The live page names the open channel while the run goes on.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Information"))->text(),
                              QStringLiteral("通道开路或超量程：1-CH1"), 30000);
    runUntilEnd(dialog.get());
    QCOMPARE(m_prompt.messages(), QStringList());
    const QList<Tool::Struct_ParametersData> stored = rows("甲");
    QCOMPARE(stored.size(), 3);
    for (const Tool::Struct_ParametersData& row : stored)
        QCOMPARE(row.Values, (QStringList{"OL", "123.000000"}));
    // The live table shows the mark, the statistics and F leave it out.
    SampleTableModel* shown = dialog->chartPages().first()->dataModel();
    QTRY_COMPARE(shown->rowCount(), 3);
    QCOMPARE(shown->text(0, 1), QStringLiteral("OL"));
    QCOMPARE(shown->text(0, 2), QStringLiteral("123.00"));
    SampleTableModel* statistics = dialog->statisticsPages().first()->statisticsModel();
    QCOMPARE(statistics->text(0, 1), QStringLiteral("123.00"));   // largest
    QCOMPARE(statistics->text(0, 2), QStringLiteral("1-CH2"));    // its channel
    QCOMPARE(statistics->text(0, 3), QStringLiteral("123.00"));   // smallest
    QCOMPARE(statistics->text(0, 5), QStringLiteral("123.00"));   // mean
    QCOMPARE(statistics->text(0, 9), QStringLiteral("0.00"));     // deviation
    // F0 at 123 ℃, T0 121, z 10, 10-s samples: 10^0.2 / 6 = 0.2642 per sample.
    SampleTableModel* f = dialog->statisticsPages().first()->fValueModel();
    QCOMPARE(f->text(2, 1), QStringLiteral("OL"));
    QCOMPARE(f->text(2, 2), QStringLiteral("0.79"));
}

void tst_OnlineRun::stopDuringPause()
{
    Instrument a = vs({{1, 121.0}});
    oneChannel(a.link);
    setPeriod(m_context, soon(), 600);
    std::unique_ptr<ParametersOnLine> dialog(start());
    QTRY_VERIFY_WITH_TIMEOUT(rows("甲").size() >= 1, 30000);
    SimFaults silent;
    silent.silent = true;
    a.sim->setFaults(silent);
    QTRY_COMPARE_WITH_TIMEOUT(button(dialog.get())->text(), QStringLiteral("继续"), 60000);
    // At least two whole intervals after the last sample's pass before the
    // stop: they are the gap, reported as at the end of a run.
    const QDateTime last = rows("甲").last().Time;
    QTRY_VERIFY_WITH_TIMEOUT(Clock::instance().now() >= last.addSecs(31), 60000);
    m_prompt.clear();
    m_prompt.choices << QStringLiteral("终止") << QStringLiteral("保存");
    const QDateTime stopped = Clock::instance().now();
    dialog->pt_OK_clicked();
    runUntilEnd(dialog.get());
    const int missed = dialog->missedSamples();
    QVERIFY2(missed >= 2 && last.addSecs(10 * (missed + 1)) <= stopped && stopped < last.addSecs(10 * (missed + 2) + 1),
             qPrintable(QString::number(missed)));
    const QString line = QStringLiteral("%1 至 %2 未采集到数据，缺%3个采样")
                             .arg(last.addSecs(10).toString(kTime), last.addSecs(10 * missed).toString(kTime))
                             .arg(missed);
    QCOMPARE(m_prompt.messages(),
             (QStringList{"是否终止项目？", "是否保存采集数据？", QStringLiteral("本次采集数据不完整：\n") + line}));
    const QStringList audit = TestDatabase::auditLines();
    QVERIFY(audit.contains("数据验证|采集数据不完整：" + line));
    QVERIFY(audit.contains("数据验证|在线数据验证手动终止"));
    QVERIFY(!audit.contains("数据验证|采集结束"));
    QVERIFY(!audit.contains("数据验证|通讯异常，采集终止"));
}

void tst_OnlineRun::stopWithOrWithoutSaving_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("kept");
    QTest::newRow("保存") << "保存" << true;
    QTest::newRow("不保存") << "不保存" << false;
}

void tst_OnlineRun::stopWithOrWithoutSaving()
{
    QFETCH(QString, answer);
    QFETCH(bool, kept);
    Instrument a = vs({{1, 121.0}});
    oneChannel(a.link);
    setPeriod(m_context, soon(), -5);  // no end: until stopped
    std::unique_ptr<ParametersOnLine> dialog(start());
    QTRY_VERIFY_WITH_TIMEOUT(rows("甲").size() >= 3, 30000);

    // "取消" changes nothing; closing is refused while the run goes on.
    m_prompt.choices.enqueue(QStringLiteral("取消"));
    dialog->pt_OK_clicked();
    dialog->reject();
    QVERIFY(dialog->isVisible());
    QVERIFY(m_prompt.messages().contains("正在采集中，请先结束！"));
    QCOMPARE(button(dialog.get())->text(), QStringLiteral("停止"));

    m_prompt.choices.enqueue(answer);
    dialog->pt_OK_clicked();
    runUntilEnd(dialog.get());
    QCOMPARE(dialog->findChild<QLineEdit*>("lineEdit_Information")->text(), QStringLiteral("提前终止采集。"));
    QCOMPARE(!rows("甲").isEmpty(), kept);
    QList<Tool::Struct_Parameters> runs;
    QVERIFY(Tool::getParameters(runs, "甲"));
    QCOMPARE(runs.size(), kept ? 1 : 0);
    const QStringList audit = TestDatabase::auditLines();
    QVERIFY(audit.contains("数据验证|在线数据验证手动终止"));
    QCOMPARE(audit.contains("数据验证|在线验证数据获取失败：甲"), !kept);
    QVERIFY(!audit.contains("数据验证|采集结束"));
    dialog->pt_OK_clicked();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
}

void tst_OnlineRun::refusedDiscardKeepsTheRun_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("samples refused") << "ParametersData";
    QTest::newRow("run record refused") << "Parameters";
}

// "不保存" whose deletion does not commit: the user is told, the run stays
// stored and ends as such, and the trail says what happened.
void tst_OnlineRun::refusedDiscardKeepsTheRun()
{
    QFETCH(QString, table);
    Instrument a = vs({{1, 121.0}});
    oneChannel(a.link);
    setPeriod(m_context, soon(), 0);  // until stopped
    std::unique_ptr<ParametersOnLine> dialog(start());
    QTRY_VERIFY_WITH_TIMEOUT(rows("甲").size() >= 2, 30000);
    QSqlQuery refuse;
    QVERIFY(refuse.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON %1 "
                                       "BEGIN SELECT RAISE(ABORT, 'database is locked'); END")
                            .arg(table)));
    m_prompt.choices.enqueue(QStringLiteral("不保存"));
    dialog->pt_OK_clicked();
    runUntilEnd(dialog.get());
    QVERIFY2(m_prompt.messages().contains("采集数据删除失败，数据已保留！"), qPrintable(m_prompt.messages().join('\n')));
    const QStringList audit = TestDatabase::auditLines();
    QVERIFY(audit.contains("数据验证|在线验证数据删除失败：甲"));
    QVERIFY(!audit.contains("数据验证|在线验证数据获取失败：甲"));
    QVERIFY(audit.contains("数据验证|在线数据验证手动终止"));
    // Samples still on their way are stored with the run.
    QCoreApplication::processEvents();
    const QList<Tool::Struct_ParametersData> kept = rows("甲");
    QVERIFY(kept.size() >= 2);
    QTRY_COMPARE(dialog->chartPages().first()->dataModel()->rowCount(), kept.size());
    QCOMPARE(rows("甲").size(), kept.size());
    dialog.reset();
    QList<Tool::Struct_Parameters> runs;
    QVERIFY(Tool::getParameters(runs, "甲"));
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.first().End, kept.last().Time.toString(kTime));
}

void tst_OnlineRun::setUpFailures_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<int>("extraChannels");
    QTest::addColumn<QString>("message");
    QTest::newRow("model the factory does not know") << "7799X" << true << 0 << "设备连接失败,请退出重试！";
    QTest::newRow("nothing listens") << "7731B-VS" << false << 0 << "设备连接失败,请退出重试！";
    QTest::newRow("readings not one per channel") << "7731B-VS" << true << 1 << "获取通道数据失败,请退出重试!";
}

void tst_OnlineRun::setUpFailures()
{
    QFETCH(QString, model);
    QFETCH(bool, reachable);
    QFETCH(int, extraChannels);
    QFETCH(QString, message);
    Instrument a = vs({{1, 121.0}});
    SimLink link = a.link;
    if (!reachable) {
        a.sim.reset();  // the port closes
    }
    m_context.DeviceList = {deviceAt(1, model, "cfg", link)};
    m_context.ConfigList = {numbered("cfg", model, {"1"})};
    m_context.ChannelList = {runChannel(0, 0, "1", "0")};
    for (int i = 0; i < extraChannels; ++i)
        m_context.ChannelList << runChannel(0, 0, "1", "0");
    m_context.ProjectList = {project("甲", "V-1")};
    m_context.CalibrationSource = QStringList{"空"};
    setPeriod(m_context, soon(), 60);
    std::unique_ptr<ParametersOnLine> dialog(start());
    runUntilEnd(dialog.get());
    QCOMPARE(m_prompt.messages(), QStringList{message});
    QCOMPARE(m_confirm->handled(), 0);
    QList<Tool::Struct_Parameters> runs;
    QVERIFY(Tool::getParameters(runs, QString()));
    QVERIFY(runs.isEmpty());
}

void tst_OnlineRun::setUpFailureOutlastsALanguageSwitch_data()
{
    QTest::addColumn<bool>("englishFirst");
    QTest::newRow("中文 to English") << false;
    QTest::newRow("English to 中文") << true;
}

// The language changes after the set-up worker has failed and reported, but
// before its report reaches the dialog: the run still ends there, with no
// confirmation and no acquisition (a model without a driver would have none
// to read from).
void tst_OnlineRun::setUpFailureOutlastsALanguageSwitch()
{
    QFETCH(bool, englishFirst);
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(HM_BINARY_DIR "/src/app/ovhm_en.qm")));
    if (englishFirst)
        QCoreApplication::installTranslator(&english);
    m_context.DeviceList = {device(1, "7799X", "cfg")};
    m_context.ConfigList = {numbered("cfg", "7799X", {"1"})};
    m_context.ChannelList = {runChannel(0, 0, "1", "0")};
    m_context.ProjectList = {project("甲", "V-1")};
    m_context.CalibrationSource = QStringList{"空"};
    setPeriod(m_context, soon(), 60);
    std::unique_ptr<ParametersOnLine> dialog(start());
    // Waits without handling events, so the worker's reports stay queued.
    UnstarvedClock waited;
    while (dialog->isWorking() && waited.elapsedMs() < 30000)
        QThread::msleep(5);
    QVERIFY(!dialog->isWorking());
    if (englishFirst)
        QCoreApplication::removeTranslator(&english);
    else
        QCoreApplication::installTranslator(&english);
    runUntilEnd(dialog.get());
    // Past the run's first slot on its clock, so an acquisition started by
    // mistake would have read by now.
    for (int s = 0; s < 30; ++s) {
        Clock::instance().sleepMs(1000);
        QCoreApplication::processEvents();
    }
    QVERIFY(!dialog->isWorking());
    QCOMPARE(m_confirm->handled(), 0);
    QCOMPARE(m_prompt.messages().size(), 1);
    QList<Tool::Struct_Parameters> runs;
    QVERIFY(Tool::getParameters(runs, QString()));
    QVERIFY(runs.isEmpty());
    dialog->pt_OK_clicked();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
}

// Switched to English while sampling, the button still stops the run.
void tst_OnlineRun::buttonAfterALanguageSwitch()
{
    Instrument a = vs({{1, 121.0}});
    oneChannel(a.link);
    setPeriod(m_context, soon(), 0);  // until stopped
    std::unique_ptr<ParametersOnLine> dialog(start());
    QTRY_VERIFY_WITH_TIMEOUT(rows("甲").size() >= 2, 30000);
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(HM_BINARY_DIR "/src/app/ovhm_en.qm")));
    QCoreApplication::installTranslator(&english);
    dialog->reject();
    QVERIFY(dialog->isVisible());
    m_prompt.clear();
    m_prompt.choices.enqueue(QCoreApplication::translate("ParametersOnLine", "保存"));
    dialog->pt_OK_clicked();
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown.first().kind, QStringLiteral("choose"));
    runUntilEnd(dialog.get());
    QVERIFY(!rows("甲").isEmpty());
    QVERIFY(TestDatabase::auditLines().contains(QCoreApplication::translate("ParametersOnLine", "数据验证") + "|"
                                                + QCoreApplication::translate("ParametersOnLine", "在线数据验证手动终止")));
}

void tst_OnlineRun::rejectedConfirmationStoresNothing()
{
    Instrument a = vs({{1, 121.0}});
    oneChannel(a.link);
    setPeriod(m_context, soon(), 60);
    std::unique_ptr<ParametersOnLine> dialog(start(false));
    runUntilEnd(dialog.get());
    QCOMPARE(m_confirm->handled(), 1);
    QCOMPARE(m_prompt.messages(), QStringList{"通道验证失败，请退出！"});
    dialog.reset();
    QList<Tool::Struct_Parameters> runs;
    QVERIFY(Tool::getParameters(runs, QString()));
    QVERIFY(runs.isEmpty());
    QVERIFY(TestDatabase::auditLines().isEmpty());
}

void tst_OnlineRun::failedStoreStartsNoAcquisition_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("header rows refused") << "DROP TABLE Parameters" << "数据保存失败！\n数据库报告：no such table: Parameters";
    // The audit entry that records the start commits with the header rows;
    // a start it cannot record is refused with the database's words.
    QTest::newRow("start entry refused")
        << "CREATE TRIGGER refuse_audit BEFORE INSERT ON AuditLog BEGIN SELECT RAISE(ABORT, 'disk full'); END"
        << "本次操作无法记录，未作任何修改！\n数据库报告：disk full";
}

void tst_OnlineRun::failedStoreStartsNoAcquisition()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    Instrument a = vs({{1, 121.0}});
    m_context.DeviceList = {deviceAt(1, "7731B-VS", "cfg", a.link)};
    m_context.ConfigList = {numbered("cfg", "7731B-VS", {"1"})};
    m_context.ChannelList = {runChannel(0, 0, "1", "0")};
    m_context.ProjectList = {project("甲", "V-1")};
    setPeriod(m_context, soon(), 60);
    QSqlQuery query;
    QVERIFY(query.exec(fault));
    std::unique_ptr<ParametersOnLine> dialog(start());
    runUntilEnd(dialog.get());
    QCOMPARE(m_prompt.messages(), QStringList{message});
    QVERIFY(rows("甲").isEmpty());
    QList<Tool::Struct_Parameters> runs;
    Tool::getParameters(runs, QString());
    QVERIFY(runs.isEmpty());
    QVERIFY(TestDatabase::auditLines().isEmpty());
}

// The channel check shows the readings with the run's corrections already
// in the instrument: the values confirmed are the values stored.
void tst_OnlineRun::confirmationShowsWhatIsStored()
{
    Instrument a = vs({{1, 121.0}, {2, 122.0}});
    m_context.DeviceList = {deviceAt(1, "7731B-VS", "cfg", a.link)};
    m_context.ConfigList = {numbered("cfg", "7731B-VS", {"1", "2"})};
    m_context.ChannelList = {runChannel(0, 0, "1", "0.5"), runChannel(0, 0, "2", "-0.25")};
    m_context.ProjectList = {project("甲", "V-1")};
    m_context.CalibrationSource = QStringList{"验前1"};
    setPeriod(m_context, soon(), 20);
    QStringList confirmed;
    m_settingUp = std::make_unique<AwaitRealEvent>(m_clock);
    m_confirm = std::make_unique<ModalDriver<ParametersTemp>>([this, &confirmed](ParametersTemp* dialog) {
        m_settingUp.reset();
        auto* table = dialog->findChild<QTableWidget*>();
        for (int row = 0; row < table->rowCount(); ++row)
            confirmed << table->item(row, 1)->text();
        dialog->pt_OK_clicked();
    });
    std::unique_ptr<ParametersOnLine> dialog(new ParametersOnLine);
    dialog->SetSystemContext(&m_context);
    dialog->show();
    runUntilEnd(dialog.get());
    QCOMPARE(confirmed, (QStringList{"120.50℃", "122.25℃"}));
    const QList<Tool::Struct_ParametersData> stored = rows("甲");
    QVERIFY(!stored.isEmpty());
    QCOMPARE(stored.first().Values.size(), 2);
    QCOMPARE(stored.first().Values.at(0).toDouble(), 120.5);
    QCOMPARE(stored.first().Values.at(1).toDouble(), 122.25);
}

void tst_OnlineRun::tabsPerProject_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("tabs");
    QTest::newRow("中文") << "zh"
                        << QStringList{"项目1结果", "项目1统计", "项目2结果", "项目2统计", "项目3结果", "项目3统计"};
    QTest::newRow("English") << "en"
                             << QStringList{"Project 1 results", "Project 1 statistics", "Project 2 results",
                                            "Project 2 statistics", "Project 3 results", "Project 3 statistics"};
}

void tst_OnlineRun::tabsPerProject()
{
    QFETCH(QString, language);
    QFETCH(QStringList, tabs);
    QTranslator english;
    if (language == "en") {
        QVERIFY(english.load(QStringLiteral(HM_BINARY_DIR "/src/app/ovhm_en.qm")));
        QCoreApplication::installTranslator(&english);
    }
    m_context.DeviceList = {device(1, "7799X", "cfg")};
    m_context.ConfigList = {numbered("cfg", "7799X", {"1", "2", "3"})};
    m_context.ChannelList = {runChannel(0, 0, "1", "0"), runChannel(0, 1, "2", "0"), runChannel(0, 2, "3", "0")};
    m_context.ProjectList = {project("甲", "V-1"), project("乙", "V-2"), project("丙", "V-3")};
    setPeriod(m_context, soon(), 60);
    std::unique_ptr<ParametersOnLine> dialog(start());
    auto* tabWidget = dialog->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    QStringList names;
    for (int i = 0; i < tabWidget->count(); ++i)
        names << tabWidget->tabText(i);
    QCOMPARE(names, tabs);
    // The language stays for the whole run (the translator leaves with the
    // test): the dialog reads its own button text back.
    runUntilEnd(dialog.get());
}

void tst_OnlineRun::leavingTheProgramEndsTheRunCleanly()
{
    Instrument a = vs({{1, 121.0}});
    oneChannel(a.link);
    setPeriod(m_context, soon(), 0);
    std::unique_ptr<ParametersOnLine> dialog(start());
    QTRY_VERIFY_WITH_TIMEOUT(rows("甲").size() >= 2, 30000);
    QVERIFY(a.sim->as<SimScpi7731>()->panelLocked());
    FakeExitHook exit;
    // As the lock screen does when the user leaves the program there.
    ExitHook::exitProgram(0);
    QCOMPARE(exit.codes, QList<int>{0});
    QVERIFY(!dialog->isWorking());
    QTRY_VERIFY(!a.sim->as<SimScpi7731>()->panelLocked());
    QList<Tool::Struct_Parameters> runs;
    QVERIFY(Tool::getParameters(runs, "甲"));
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.first().End, rows("甲").last().Time.toString(kTime));
}

// Leaving the program while a run with a gap and unstored samples goes on
// records its ending as the stop button would, and that it was left.
void tst_OnlineRun::leavingTheProgramRecordsTheEnding()
{
    const int interval = 10;
    Instrument a = vs({{1, 121.0}});
    oneChannel(a.link);
    const QDateTime startAt = soon();
    setPeriod(m_context, startAt, 0);  // until stopped
    // The third slot passes while the machine is busy; from the fourth
    // sample on the disk is full.
    m_clock.wakeLateAt(startAt.addSecs(2 * interval), 15000);
    QSqlQuery full;
    QVERIFY(full.exec(QStringLiteral("CREATE TRIGGER full BEFORE INSERT ON ParametersData "
                                     "WHEN (SELECT count(*) FROM ParametersData) >= 3 "
                                     "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));
    std::unique_ptr<ParametersOnLine> dialog(start());
    QTRY_VERIFY_WITH_TIMEOUT(dialog->lostSamples() >= 1 && dialog->missedSamples() == 1, 60000);
    m_prompt.clear();
    FakeExitHook exit;
    ExitHook::exitProgram(0);
    QCOMPARE(exit.codes, QList<int>{0});
    QVERIFY(!dialog->isWorking());
    const QList<Tool::Struct_ParametersData> stored = rows("甲");
    QCOMPARE(stored.size(), 3);
    const QString gap = stored.at(1).Time.addSecs(interval).toString(kTime);
    const QString entry = QStringLiteral("数据验证|采集数据不完整：%1 至 %1 未采集到数据，缺1个采样；%2个采样未能保存")
                              .arg(gap)
                              .arg(dialog->lostSamples());
    QStringList audit = TestDatabase::auditLines();
    QVERIFY2(audit.contains(entry), qPrintable(audit.join('\n')));
    QVERIFY(audit.contains("数据验证|在线数据验证因退出程序终止"));
    QVERIFY(!audit.contains("数据验证|在线数据验证手动终止"));
    // Nothing is asked while the program goes; the worker's own end report,
    // still queued, records nothing twice.
    QTest::qWait(200);
    QCOMPARE(m_prompt.messages(), QStringList());
    audit = TestDatabase::auditLines();
    QCOMPARE(audit.filter("采集数据不完整").size(), 1);
    QCOMPARE(audit.filter("在线数据验证因退出程序终止").size(), 1);
}

namespace {
// Every sample the run's worker sends, counted in the worker's own thread as
// it is sent, whether or not the dialog has taken it in yet.
struct SentLog
{
    void watch(ParametersOnLine* dialog)
    {
        QObject::connect(dialog, &ParametersOnLine::DataHandle_signals, &receiver,
                         [this](QDateTime time, QStringList) {
                             QMutexLocker lock(&mutex);
                             ++count;
                             last = time;
                         },
                         Qt::DirectConnection);
    }
    int sent()
    {
        QMutexLocker lock(&mutex);
        return count;
    }
    QDateTime lastSent()
    {
        QMutexLocker lock(&mutex);
        return last;
    }
    QMutex mutex;
    int count = 0;
    QDateTime last;
    QObject receiver;
};

// Waits without taking in any event: whatever the worker sends meanwhile
// stays queued for the dialog.
template <class Condition>
bool waitWithoutEvents(Condition condition, int timeoutMs = 60000)
{
    UnstarvedClock timer;
    while (!condition()) {
        if (timer.elapsedMs() >= timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}
}

// The program is left (the lock screen's third wrong password) while the
// worker's samples and end report wait in the queue: each sample it read is
// stored or counted lost, and a run that reached its end is recorded as
// completed. Nothing is asked on the way out.
void tst_OnlineRun::leavingTakesInWhatTheWorkerQueued_data()
{
    QTest::addColumn<bool>("toTheEnd");  // the worker ends the run before the program is left
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("a sample queued mid-run") << false << false;
    QTest::newRow("the run's own ending queued") << true << false;
    QTest::newRow("a sample queued that cannot be stored") << false << true;
}

void tst_OnlineRun::leavingTakesInWhatTheWorkerQueued()
{
    QFETCH(bool, toTheEnd);
    QFETCH(bool, diskFull);
    // Slots long enough that a loaded machine reads each in time: a missed
    // sample is not what this is about.
    const int interval = 5;
    Instrument a = vs({{1, 121.0}});
    m_context.DeviceList = {deviceAt(1, "7731B-VS", "cfg", a.link, interval)};
    m_context.ConfigList = {numbered("cfg", "7731B-VS", {"1"})};
    m_context.ChannelList = {runChannel(0, 0, "1", "0")};
    m_context.ProjectList = {project("甲", "V-1")};
    m_context.CalibrationSource = QStringList{"空"};
    setPeriod(m_context, soon(), toTheEnd ? 10 * interval : 0);  // eleven samples, or until stopped
    SentLog log;  // outlives the dialog and its worker
    std::unique_ptr<ParametersOnLine> dialog(start());
    log.watch(dialog.get());
    // Stored once confirmed; the acquisition worker is started in the same
    // call. From here on no event is taken in: the whole acquisition queues.
    QList<Tool::Struct_Parameters> runs;
    QTRY_VERIFY_WITH_TIMEOUT(Tool::getParameters(runs, "甲") && runs.size() == 1, 30000);
    QVERIFY(dialog->isWorking());
    if (diskFull) {
        QSqlQuery full;
        QVERIFY(full.exec(QStringLiteral("CREATE TRIGGER full BEFORE INSERT ON ParametersData "
                                         "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));
    }
    if (toTheEnd)
        QVERIFY(waitWithoutEvents([&] { return !dialog->isWorking(); }));
    else
        QVERIFY(waitWithoutEvents([&] { return log.sent() >= 3; }));
    // At least one sample waits in the queue.
    QVERIFY(rows("甲").size() < log.sent());
    m_prompt.clear();
    FakeExitHook exit;
    ExitHook::exitProgram(0);
    QCOMPARE(exit.codes, QList<int>{0});
    QVERIFY(!dialog->isWorking());

    const int sent = log.sent();
    const QList<Tool::Struct_ParametersData> stored = rows("甲");
    const int lost = dialog->lostSamples();
    QCOMPARE(stored.size() + lost, sent);
    QCOMPARE(lost > 0, diskFull);
    QCOMPARE(dialog->missedSamples(), 0);
    QVERIFY(Tool::getParameters(runs, "甲"));
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.first().End, log.lastSent().toString(kTime));
    QCOMPARE(m_prompt.messages(), QStringList());
    const QStringList audit = TestDatabase::auditLines();
    QCOMPARE(audit.contains("数据验证|采集结束"), toTheEnd);
    QCOMPARE(audit.contains("数据验证|在线数据验证因退出程序终止"), !toTheEnd);
    const QStringList incomplete = audit.filter("采集数据不完整");
    if (diskFull)
        QCOMPARE(incomplete, QStringList{QStringLiteral("数据验证|采集数据不完整：%1个采样未能保存").arg(lost)});
    else
        QCOMPARE(incomplete, QStringList());
    // Nothing is left in the queue to be recorded twice.
    QTest::qWait(200);
    QCOMPARE(m_prompt.messages(), QStringList());
    QCOMPARE(TestDatabase::auditLines(), audit);
    QCOMPARE(rows("甲").size(), stored.size());
}

// "不保存" before the set-up has reported: nothing of the run was stored, so
// nothing is deleted and no deletion is recorded; the run goes no further.
void tst_OnlineRun::discardDuringTheSetUpDeletesNothing()
{
    Instrument a = vs({{1, 121.0}});
    oneChannel(a.link);
    setPeriod(m_context, soon(), 60);
    std::unique_ptr<ParametersOnLine> dialog(start());
    // No event has been taken in yet: the set-up's report is still to come.
    m_prompt.choices.enqueue(QStringLiteral("不保存"));
    dialog->pt_OK_clicked();
    runUntilEnd(dialog.get());
    QCOMPARE(m_confirm->handled(), 0);
    QCOMPARE(m_prompt.messages(), QStringList{"是否保存采集数据？"});
    dialog.reset();
    QList<Tool::Struct_Parameters> runs;
    QVERIFY(Tool::getParameters(runs, QString()));
    QVERIFY(runs.isEmpty());
    QCOMPARE(TestDatabase::auditLines(), QStringList{"数据验证|在线数据验证手动终止"});
}

void tst_OnlineRun::leavingAsTheLastSampleGoesOutCompletesTheRun_data()
{
    QTest::addColumn<QString>("model");
    QTest::newRow("read on the run's clock") << "7731B-VS";
    QTest::newRow("scanned on the instrument's timer") << "Fluke 1586A";
}

// The program is left while the run's last sample is on its way out: every
// slot was passed, so the run is recorded as completed, not as cut off by
// the exit.
void tst_OnlineRun::leavingAsTheLastSampleGoesOutCompletesTheRun()
{
    QFETCH(QString, model);
    const bool fluke = model.startsWith("Fluke");
    const int interval = 2;
    Instrument a;
    if (fluke) {
        a.sim = std::make_unique<SimServer>(MeasuringFluke::make());
        a.link = openSimLink(*a.sim, "tcp", m_dir);
    } else {
        a = vs({{1, 121.0}});
    }
    QVERIFY(!a.link.mode.isEmpty());
    const QString number = fluke ? "101" : "1";
    m_context.DeviceList = {deviceAt(1, model, "cfg", a.link, interval)};
    m_context.ConfigList = {numbered("cfg", model, {number})};
    m_context.ChannelList = {runChannel(0, 0, number, "0")};
    m_context.ProjectList = {project("甲", "V-1")};
    m_context.CalibrationSource = QStringList{"空"};
    const QDateTime from = soon();
    setPeriod(m_context, from, 8);
    // The last sample is stamped at the end (a few ms either side); the one
    // before it an interval earlier.
    const QDateTime lastFrom = from.addSecs(8).addMSecs(-500);
    std::atomic<bool> atLast{false};
    std::atomic<bool> stoppedWhileHeld{false};
    QObject holding;  // outlives the dialog and its worker
    std::unique_ptr<ParametersOnLine> dialog(start());
    // The worker is held as it sends the last sample, until the exit has
    // stopped the run (the exit stops it first of all, then waits for the
    // worker).
    ParametersOnLine* run = dialog.get();
    QObject::connect(dialog.get(), &ParametersOnLine::DataHandle_signals, &holding,
                     [&, run](QDateTime time, QStringList) {
                         if (time < lastFrom)
                             return;
                         atLast = true;
                         stoppedWhileHeld = waitWithoutEvents([run] { return run->isStopping(); }, 120000);
                     },
                     Qt::DirectConnection);
    QTRY_VERIFY_WITH_TIMEOUT(atLast, 60000);
    m_prompt.clear();
    FakeExitHook exit;
    ExitHook::exitProgram(0);
    QVERIFY(stoppedWhileHeld);
    QCOMPARE(exit.codes, QList<int>{0});
    QVERIFY(!dialog->isWorking());
    QCOMPARE(dialog->missedSamples(), 0);
    QCOMPARE(m_prompt.messages(), QStringList());
    const QStringList audit = TestDatabase::auditLines();
    const QString all = audit.join('\n');
    QVERIFY2(audit.contains("数据验证|采集结束"), qPrintable(all));
    QVERIFY2(!all.contains("在线数据验证因退出程序终止"), qPrintable(all));
    QVERIFY2(!all.contains("采集数据不完整"), qPrintable(all));
}

void tst_OnlineRun::clockedRunReachesItsEndTime_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("samples");
    QTest::newRow("10:00:00 to 10:01:01 at 10 s") << 61 << 10 << 8;
    QTest::newRow("10:00:00 to 10:00:10 at 1 s") << 10 << 1 << 11;
}

// The run really starts a few ms after its requested second, once that has
// passed; its last sample is still taken at or after the requested end.
void tst_OnlineRun::clockedRunReachesItsEndTime()
{
    QFETCH(int, seconds);
    QFETCH(int, interval);
    QFETCH(int, samples);
    Instrument a = vs({{1, 121.0}});
    QVERIFY(!a.link.mode.isEmpty());
    m_context.DeviceList = {deviceAt(1, "7731B-VS", "cfg", a.link, interval)};
    m_context.ConfigList = {numbered("cfg", "7731B-VS", {"1"})};
    m_context.ChannelList = {runChannel(0, 0, "1", "0")};
    m_context.ProjectList = {project("甲", "V-1")};
    m_context.CalibrationSource = QStringList{"空"};
    const QDateTime from = soon();
    const QDateTime end = from.addSecs(seconds);
    setPeriod(m_context, from, seconds);
    // A reply late on a loaded machine is waited for as long as it really
    // takes, not for a time that runs twenty times faster: no slot is lost.
    m_clock.setRealEventPolls(Timing::LinePollMs);
    QList<QDateTime> stamps;
    std::unique_ptr<ParametersOnLine> dialog(start());
    StampLog log(dialog.get(), stamps);
    runUntilEnd(dialog.get());
    const QList<Tool::Struct_ParametersData> stored = rows("甲");
    QTRY_COMPARE(stamps.size(), stored.size());
    QStringList all;
    for (const QDateTime& stamp : qAsConst(stamps))
        all << stamp.toString("hh:mm:ss.zzz");
    QVERIFY2(!stamps.isEmpty() && stamps.first() > from, qPrintable(all.join(' ')));
    QVERIFY2(stamps.last() >= end, qPrintable(all.join(' ') + " end " + end.toString("hh:mm:ss")));
    QVERIFY(stored.last().Time >= end);
    QCOMPARE(stored.size(), samples);
    QCOMPARE(dialog->missedSamples(), 0);
    QVERIFY(TestDatabase::auditLines().contains("数据验证|采集结束"));
}

QTEST_MAIN(tst_OnlineRun)
#include "tst_OnlineRun.moc"
