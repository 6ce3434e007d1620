// Online runs whose instrument is switched off and on mid-run, and the
// channel confirmation of every acquisition model.
#include "UnstarvedWaits.h"
#include <QtTest>

#include "ModalDriver.h"
#include "ParametersChart.h"
#include "ParametersOnLine.h"
#include "ParametersTemp.h"
#include "RunFixture.h"
#include "SerialAnswers.h"
#include "SampleTableModel.h"
#include "ScriptedPrompt.h"
#include "common/Clock.h"
#include "core/SimInstrument.h"
#include "core/SimRegistry.h"
#include "core/SimServer.h"
#include "field/SimLineInstrument.h"
#include "fluke1586a/Sim1586A.h"
#include "hm7731b/Sim7731B.h"
#include "hm7731scpi/SimScpi7731.h"
#include "hm7732b/Sim7732B.h"
#include "profile/SimProfile.h"

#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTcpServer>

#include <memory>

using namespace RunFixture;

namespace {
const QString kTime = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kFluke = QStringLiteral("Fluke 1586A");
constexpr double kReading = 121.0;
constexpr double kCorrection = 0.5;

// Every channel of the simulator reads `celsius`, whenever it is read.
void readConstant(SimInstrument* sim, double celsius)
{
    SimProfile::Cycle flat;
    flat.ambient = celsius;
    flat.hold = celsius;
    flat.spread = 0.0;
    flat.noise = 0.0;
    const auto profile = std::make_shared<SimProfile>(flat);
    if (auto* scpi = qobject_cast<SimScpi7731*>(sim))
        scpi->setProfile(profile);
    else if (auto* tc = qobject_cast<Sim7731B*>(sim))
        tc->setProfile(profile);
    else if (auto* b = qobject_cast<Sim7732B*>(sim))
        b->setProfile(profile);
    else if (auto* fluke = qobject_cast<Sim1586A*>(sim))
        fluke->setProfile(profile);
}

// Whether the model talks in lines of text: those answer as serial
// instruments do (SerialAnswers); the framed ones as fast as the link goes.
bool talksInLines(SimInstrument* instrument)
{
    return qobject_cast<SimLineInstrument*>(instrument) != nullptr;
}

std::unique_ptr<SimServer> simulator(const QString& model, quint16 port = 0, int answerMs = SerialAnswers::kDrawn)
{
    SimInstrument* instrument = createSimInstrument(model);
    if (!instrument)
        return nullptr;
    readConstant(instrument, kReading);
    if (talksInLines(instrument))
        instrument->setFaults(SerialAnswers::faults(answerMs));
    auto server = std::make_unique<SimServer>(instrument);
    if (!server->listenTcp(QHostAddress::LocalHost, port))
        return nullptr;
    return server;
}

// A port below the range the system hands out to outgoing connections, so
// that no connection of the run can take it while the simulator is down.
quint16 freePort()
{
    for (int i = 0; i < 100; ++i) {
        const auto port = quint16(20000 + QRandomGenerator::global()->bounded(12000));
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}

// hm-instrument-sim as a user runs it: a process of its own, killed and
// started again with fresh state on the same port.
class SimProcess
{
public:
    bool start(const QString& model, quint16 port, int answerMs)
    {
        QStringList arguments{"--model", model, "--tcp", QStringLiteral("127.0.0.1:%1").arg(port), "--history", "0"};
        const std::unique_ptr<SimInstrument> kind(createSimInstrument(model));
        if (talksInLines(kind.get()) && answerMs != SerialAnswers::kAtOnce)
            arguments << "--fault" << "serial";
        m_process.start(QStringLiteral(HM_SIM_EXE), arguments);
        if (!m_process.waitForStarted(10000))
            return false;
        lineUnstarved(m_process, 30000);
        return QString::fromUtf8(m_process.readLine()).trimmed() == QStringLiteral("tcp 127.0.0.1:%1").arg(port);
    }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
};
} // namespace

class tst_OnlineResume : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void resumesAfterAFreshRestart_data();
    void resumesAfterAFreshRestart();
    void resumesAfterTheSimulatorProcessRestarts_data();
    void resumesAfterTheSimulatorProcessRestarts();
    void reconnectionRefusedOrStopped_data();
    void reconnectionRefusedOrStopped();
    void everyModelConfirmsWhatItStores_data();
    void everyModelConfirmsWhatItStores();

private:
    static void addModelRows();
    // One channel of the row's model, corrected by kCorrection, for project 甲.
    void oneChannelRun(quint16 port, int interval);
    ParametersOnLine* start(const std::function<void()>& atConfirmation = nullptr);
    QPushButton* button(ParametersOnLine* dialog);
    QList<Tool::Struct_ParametersData> rows();
    void stopAndSave(ParametersOnLine* dialog);
    void runUntilEnd(ParametersOnLine* dialog);
    // The stored run: on the grid of its first sample, with one gap (the
    // outage, told once at the end) and the samples after it stamped by the
    // slot their read began in, not one interval after the last before it.
    void checkOneGapThenTrueStamps(ParametersOnLine* dialog, int interval, const QDateTime& resumed,
                                   const QDateTime& seen);

    FastClock m_clock{20};
    ScriptedPrompt m_prompt;
    SystemContext m_context;
    std::unique_ptr<ModalDriver<ParametersTemp>> m_confirm;
    // While a run sets its instruments up: see start().
    std::unique_ptr<AwaitRealEvent> m_settingUp;
};

void tst_OnlineResume::init()
{
    Clock::setInstance(&m_clock);
    // The text instruments answer as serial ones do, timed on this clock:
    // what falls due within a sleep has come by its end, as on a real line.
    m_clock.setTimeAheadOfSleeps(true);
    QVERIFY(TestDatabase::reset());
    m_prompt.clear();
    m_context = SystemContext();
    m_context.CurrentUser.Name = QStringLiteral("操作员甲");
    m_context.DataAccuracy = 2;
}

void tst_OnlineResume::cleanup()
{
    m_settingUp.reset();
    m_confirm.reset();
    Clock::setInstance(nullptr);
}

void tst_OnlineResume::addModelRows()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("wire");
    // The 7731B-VS applies the correction itself; the others leave it to
    // the software.
    QTest::addColumn<bool>("correctsItself");
    // What the acquisition switches on before its first sample, logging on.
    QTest::addColumn<QStringList>("switchedOn");
    // The text models answer as serial instruments do; one row at once.
    QTest::addColumn<int>("answerMs");
    QTest::newRow("7731B-VS") << "7731B-VS" << "1" << "热电偶" << "K" << "二线制" << true
                              << QStringList{"DATA:LOG:AUTO 1"} << SerialAnswers::kDrawn;
    QTest::newRow("7731B-VS, answered at once") << "7731B-VS" << "1" << "热电偶" << "K" << "二线制" << true
                                                << QStringList{"DATA:LOG:AUTO 1"} << SerialAnswers::kAtOnce;
    QTest::newRow("7731B-HT") << "7731B-HT" << "3" << "铂电阻" << "Auto" << "四线制" << false
                              << QStringList{"DATA:LOG:AUTO 1"} << SerialAnswers::kDrawn;
    // "7731B-TC" is the model string of the 7731B family's driver.
    QTest::newRow("7731B-TC") << "7731B-TC" << "101" << "热电偶" << "K" << "二线制" << false << QStringList()
                              << SerialAnswers::kDrawn;
    QTest::newRow("7732B") << "7732B" << "101" << "热电偶" << "K" << "二线制" << false << QStringList()
                           << SerialAnswers::kDrawn;
    QTest::newRow("Fluke 1586A") << kFluke << "101" << "热电偶" << "K" << "二线制" << false
                                 << QStringList{"DATA:LOG:AUTO ON", "TRIG:SOUR TIM", "TRIG:TIM 2", "TRIG:COUN 0",
                                                "DATA:CLE", "INIT"}
                                 << SerialAnswers::kDrawn;
}

void tst_OnlineResume::oneChannelRun(quint16 port, int interval)
{
    QFETCH(QString, model);
    QFETCH(QString, number);
    QFETCH(QString, type);
    QFETCH(QString, range);
    QFETCH(QString, wire);
    Tool::Struct_ChannelConfig c = config(QStringLiteral("cfg"), model, {QStringLiteral("℃")});
    c.ChannelNumber = QStringList{number};
    c.ChannelLabel = QStringList{QStringLiteral("CH") + number};
    c.ChannelType = QStringList{type};
    c.ChannelRange = QStringList{range};
    c.ChannelWire = QStringList{wire};
    Tool::Struct_AcquisitionDevice d = device(1, model, c.Name, interval);
    d.Port_BaudRate = QString::number(port);
    RunChannel channel;
    channel.DeviceIndex = 0;
    channel.ProjectIndex = 0;
    channel.State = QStringLiteral("合格");
    channel.Offset = QString::number(kCorrection);
    channel.Number = QStringLiteral("1-") + number;
    channel.Label = QStringLiteral("1-CH") + number;
    channel.Unit = QStringLiteral("℃");
    m_context.DeviceList = {d};
    m_context.ConfigList = {c};
    m_context.ChannelList = {channel};
    m_context.ProjectList = {project(QStringLiteral("甲"), QStringLiteral("V-1"))};
    m_context.CalibrationSource = QStringList{QStringLiteral("验前1")};
}

static void setPeriod(SystemContext& context, const QDateTime& start, int seconds)
{
    context.Start = start.toString(kTime);
    context.End = start.addSecs(seconds).toString(kTime);
}

// Far enough ahead that the set-up is done before the first slot.
static QDateTime soon()
{
    return QDateTime::fromString(Clock::instance().now().addSecs(20).toString(kTime), kTime);
}

ParametersOnLine* tst_OnlineResume::start(const std::function<void()>& atConfirmation)
{
    // The set-up opens each link and waits for the instrument's answers,
    // real events in other threads: on a loaded machine they may come later
    // than a wait twenty times shorter than the driver's lasts, and the run
    // would fail before it started. Until the readings are shown for
    // confirmation, they are awaited as such.
    m_settingUp = std::make_unique<AwaitRealEvent>(m_clock);
    m_confirm = std::make_unique<ModalDriver<ParametersTemp>>([this, atConfirmation](ParametersTemp* dialog) {
        m_settingUp.reset();
        if (atConfirmation)
            atConfirmation();
        dialog->pt_OK_clicked();
    });
    auto* dialog = new ParametersOnLine;
    dialog->SetSystemContext(&m_context);
    dialog->show();
    return dialog;
}

QPushButton* tst_OnlineResume::button(ParametersOnLine* dialog)
{
    return dialog->findChild<QPushButton*>(QStringLiteral("pushButton_OK"));
}

QList<Tool::Struct_ParametersData> tst_OnlineResume::rows()
{
    QList<Tool::Struct_ParametersData> data;
    Tool::getParametersData(data, QStringLiteral("甲"));
    return data;
}

void tst_OnlineResume::runUntilEnd(ParametersOnLine* dialog)
{
    QTRY_COMPARE_WITH_TIMEOUT(button(dialog)->text(), QStringLiteral("结束"), 60000);
    m_settingUp.reset();
    QTRY_VERIFY(!dialog->isWorking());
}

void tst_OnlineResume::stopAndSave(ParametersOnLine* dialog)
{
    m_prompt.choices.enqueue(QStringLiteral("保存"));
    dialog->pt_OK_clicked();
    runUntilEnd(dialog);
}

void tst_OnlineResume::checkOneGapThenTrueStamps(ParametersOnLine* dialog, int interval, const QDateTime& resumed,
                                                 const QDateTime& seen)
{
    QFETCH(QString, model);
    const QList<Tool::Struct_ParametersData> stored = rows();
    QStringList stamps;
    for (const Tool::Struct_ParametersData& row : stored)
        stamps << row.Time.toString(QStringLiteral("hh:mm:ss"));
    int gapAt = -1;
    int gaps = 0;
    for (int i = 1; i < stored.size(); ++i) {
        const qint64 step = stored.at(i - 1).Time.secsTo(stored.at(i).Time);
        QVERIFY2(step % interval == 0, qPrintable(stamps.join(QLatin1Char(' '))));
        if (step > interval) {
            ++gaps;
            gapAt = i;
        }
    }
    QVERIFY2(gaps == 1, qPrintable(stamps.join(QLatin1Char(' '))));
    QVERIFY(gapAt >= 2);
    const QDateTime lastBefore = stored.at(gapAt - 1).Time;
    const QDateTime firstAfter = stored.at(gapAt).Time;
    // Read after the user's "继续", in the slot in which that read began.
    QVERIFY2(firstAfter >= QDateTime::fromString(resumed.toString(kTime), kTime).addSecs(-interval),
             qPrintable(firstAfter.toString(kTime) + " resumed " + resumed.toString(kTime)));
    QVERIFY2(firstAfter <= seen, qPrintable(firstAfter.toString(kTime) + " seen " + seen.toString(kTime)));
    const int missing = int(lastBefore.secsTo(firstAfter) / interval - 1);
    QCOMPARE(dialog->missedSamples(), missing);
    const QString told = QStringLiteral("数据验证|采集数据不完整：")
                         + QStringLiteral("%1 至 %2 未采集到数据，缺%3个采样")
                               .arg(lastBefore.addSecs(interval).toString(kTime),
                                    firstAfter.addSecs(-interval).toString(kTime))
                               .arg(missing);
    const QStringList incomplete = TestDatabase::auditLines().filter(QStringLiteral("采集数据不完整"));
    QCOMPARE(incomplete, QStringList{told});
}

void tst_OnlineResume::resumesAfterAFreshRestart_data()
{
    addModelRows();
}

// Switched off and on, the instrument has forgotten its channels,
// corrections and logging (a 7731B-VS then scans nothing); "继续" sets it up
// as the run did and the run goes on.
void tst_OnlineResume::resumesAfterAFreshRestart()
{
    QFETCH(QString, model);
    QFETCH(int, answerMs);
    QFETCH(bool, correctsItself);
    QFETCH(QStringList, switchedOn);
    const int interval = 2;
    std::unique_ptr<SimServer> sim = simulator(model, 0, answerMs);
    QVERIFY(sim);
    const quint16 port = sim->tcpPort();
    oneChannelRun(port, interval);
    m_context.SaveStart = true;
    setPeriod(m_context, soon(), 0); // until stopped
    // What the instrument received up to the confirmation: the run's set-up
    // and then the confirmation scan (the Fluke's followed by the count
    // that shows it was the scan's answer).
    QStringList setUp;
    std::unique_ptr<ParametersOnLine> dialog(start([&] { setUp = sim->requests(); }));
    QTRY_VERIFY_WITH_TIMEOUT(rows().size() >= 2, 30000);
    QVERIFY(setUp.size() >= 3);
    setUp.removeLast();
    if (model == kFluke)
        setUp.removeLast();

    sim.reset();
    QTRY_COMPARE_WITH_TIMEOUT(button(dialog.get())->text(), QStringLiteral("继续"), 60000);
    const QDateTime paused = Clock::instance().now();
    QTRY_VERIFY_WITH_TIMEOUT(Clock::instance().now() >= paused.addSecs(20), 60000);
    // Back on, in the state of a fresh instrument.
    std::unique_ptr<SimServer> again = simulator(model, port, answerMs);
    QVERIFY(again);
    const int before = rows().size();
    const QDateTime resumed = Clock::instance().now();
    // The instrument is back: setting it up again and reading from it must
    // succeed however late its answers come on a loaded machine.
    std::unique_ptr<AwaitRealEvent> settingUpAgain = std::make_unique<AwaitRealEvent>(m_clock);
    m_prompt.choices.enqueue(QStringLiteral("继续"));
    dialog->pt_OK_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(rows().size() >= before + 3, 60000);
    settingUpAgain.reset();
    const QDateTime seen = Clock::instance().now();
    stopAndSave(dialog.get());

    // The fresh instrument got the run's set-up again, exactly, and then
    // what the acquisition switches on, before anything was read from it.
    QStringList got;
    for (const QString& request : again->requests())
        got << request.trimmed();
    // An instrument that scans on its own timer is first asked whether it
    // still runs the run's scans; back at its defaults, it does not.
    if (model == kFluke) {
        const QStringList asked{"TRIG:SOUR?", "TRIG:TIM?", "TRIG:COUN?", "DATA:POIN?"};
        QCOMPARE(got.mid(0, asked.size()), asked);
        got = got.mid(asked.size());
    }
    QCOMPARE(got.mid(0, setUp.size()), setUp);
    QCOMPARE(got.mid(setUp.size(), switchedOn.size()), switchedOn);
    // Its readings are stored as before the outage: corrected inside the
    // instrument by a 7731B-VS, raw from the others.
    const double expected = correctsItself ? kReading - kCorrection : kReading;
    const QList<Tool::Struct_ParametersData> stored = rows();
    QCOMPARE(stored.last().Values.size(), 1);
    QCOMPARE(stored.last().Values.first().toDouble(), expected);
    QCOMPARE(stored.first().Values.first().toDouble(), expected);
    checkOneGapThenTrueStamps(dialog.get(), interval, resumed, seen);
}

void tst_OnlineResume::resumesAfterTheSimulatorProcessRestarts_data()
{
    addModelRows();
}

// As a lab user tries it: the simulator runs as its own process on the
// system clock, is killed mid-run and started again on the same port.
void tst_OnlineResume::resumesAfterTheSimulatorProcessRestarts()
{
    QFETCH(QString, model);
    QFETCH(int, answerMs);
    Clock::setInstance(nullptr);
    const int interval = 2;
    const quint16 port = freePort();
    QVERIFY(port != 0);
    SimProcess first;
    QVERIFY(first.start(model, port, answerMs));
    oneChannelRun(port, interval);
    setPeriod(m_context, QDateTime::fromString(QDateTime::currentDateTime().toString(kTime), kTime), 0);
    std::unique_ptr<ParametersOnLine> dialog(start());
    QTRY_VERIFY_WITH_TIMEOUT(rows().size() >= 2, 30000);

    first.kill();
    QTRY_COMPARE_WITH_TIMEOUT(button(dialog.get())->text(), QStringLiteral("继续"), 60000);
    SimProcess second;
    QVERIFY(second.start(model, port, answerMs));
    const int before = rows().size();
    const QDateTime resumed = QDateTime::currentDateTime();
    m_prompt.choices.enqueue(QStringLiteral("继续"));
    dialog->pt_OK_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(rows().size() >= before + 2, 30000);
    const QDateTime seen = QDateTime::currentDateTime();
    stopAndSave(dialog.get());
    checkOneGapThenTrueStamps(dialog.get(), interval, resumed, seen);
}

void tst_OnlineResume::reconnectionRefusedOrStopped_data()
{
    QTest::addColumn<bool>("stop"); // the user stops while the run reconnects
    QTest::newRow("second instrument missing: the user is asked") << false;
    QTest::newRow("stopped while the instruments are set up again") << true;
}

// Two Fluke 1586A; the second goes away. The reconnection asks the first
// whether it still runs the run's scans, then fails on the second (or finds
// the run stopped): nothing is set up or started on half the instruments
// and no scan is stored. The user is asked, and once the second is back,
// switched off and on, both are set up and started again and the run goes
// on; a stop ends the run with what was stored before.
void tst_OnlineResume::reconnectionRefusedOrStopped()
{
    QFETCH(bool, stop);
    const auto got = [](const std::unique_ptr<SimServer>& sim, const QString& line) {
        for (const QString& request : sim->requests()) {
            if (request.trimmed() == line)
                return true;
        }
        return false;
    };
    const int interval = 2;
    std::unique_ptr<SimServer> first = simulator(kFluke);
    std::unique_ptr<SimServer> second = simulator(kFluke);
    QVERIFY(first && second);
    const quint16 secondPort = second->tcpPort();
    QList<Tool::Struct_AcquisitionDevice> devices;
    QList<Tool::Struct_ChannelConfig> configs;
    QList<RunChannel> channels;
    for (int i = 0; i < 2; ++i) {
        const QString name = QStringLiteral("cfg%1").arg(i);
        configs << config(name, kFluke, {QStringLiteral("℃")});
        Tool::Struct_AcquisitionDevice d = device(i + 1, kFluke, name, interval);
        d.Port_BaudRate = QString::number((i == 0 ? first : second)->tcpPort());
        devices << d;
        RunChannel channel;
        channel.DeviceIndex = i;
        channel.State = QStringLiteral("合格");
        channel.Offset = QStringLiteral("0");
        channel.Number = QStringLiteral("%1-101").arg(i + 1);
        channel.Label = QStringLiteral("%1-CH101").arg(i + 1);
        channel.Unit = QStringLiteral("℃");
        channels << channel;
    }
    m_context.DeviceList = devices;
    m_context.ConfigList = configs;
    m_context.ChannelList = channels;
    m_context.ProjectList = {project(QStringLiteral("甲"), QStringLiteral("V-1"))};
    m_context.CalibrationSource = QStringList{QStringLiteral("空"), QStringLiteral("空")};
    setPeriod(m_context, soon(), 0);
    std::unique_ptr<ParametersOnLine> dialog(start());
    QTRY_VERIFY_WITH_TIMEOUT(rows().size() >= 2, 30000);

    first->clearRequests();
    second.reset();
    if (stop) {
        // The first instrument has been asked; the second is being opened.
        QTRY_VERIFY_WITH_TIMEOUT(got(first, QStringLiteral("TRIG:SOUR?")), 60000);
        const int stored = rows().size();
        QCOMPARE(button(dialog.get())->text(), QStringLiteral("停止"));
        m_prompt.choices.enqueue(QStringLiteral("保存"));
        dialog->pt_OK_clicked();
        runUntilEnd(dialog.get());
        // Ended before the user was asked for help.
        QVERIFY(!m_prompt.messages().contains(QStringLiteral("通讯异常，请关机重试！")));
        QCOMPARE(rows().size(), stored);
        QVERIFY(!got(first, QStringLiteral("INIT")));
        const QStringList audit = TestDatabase::auditLines();
        QVERIFY(audit.contains(QStringLiteral("数据验证|在线数据验证手动终止")));
        QVERIFY(!audit.contains(QStringLiteral("数据验证|采集结束")));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(button(dialog.get())->text(), QStringLiteral("继续"), 60000);
    QVERIFY(m_prompt.messages().contains(QStringLiteral("通讯异常，请关机重试！")));
    const int stored = rows().size();
    // Asked, but neither set up again nor started while the second is missing.
    QVERIFY(got(first, QStringLiteral("TRIG:SOUR?")));
    QVERIFY(!got(first, QStringLiteral("DATA:CLE")));
    QVERIFY(!got(first, QStringLiteral("INIT")));
    std::unique_ptr<SimServer> back = simulator(kFluke, secondPort);
    QVERIFY(back);
    // Both are there: setting them up again must succeed however late their
    // answers come on a loaded machine.
    std::unique_ptr<AwaitRealEvent> settingUpAgain = std::make_unique<AwaitRealEvent>(m_clock);
    m_prompt.choices.enqueue(QStringLiteral("继续"));
    dialog->pt_OK_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(rows().size() >= stored + 2, 60000);
    settingUpAgain.reset();
    QVERIFY(got(first, QStringLiteral("INIT")));
    QVERIFY(got(back, QStringLiteral("INIT")));
    stopAndSave(dialog.get());
    QCOMPARE(rows().last().Values, (QStringList{QString::number(kReading, 'f', 4), QString::number(kReading, 'f', 4)}));
}

void tst_OnlineResume::everyModelConfirmsWhatItStores_data()
{
    addModelRows();
}

// The confirmation shows each reading as the run records it: corrected,
// whether the instrument or the software applies the correction.
void tst_OnlineResume::everyModelConfirmsWhatItStores()
{
    QFETCH(QString, model);
    QFETCH(int, answerMs);
    QFETCH(bool, correctsItself);
    const int interval = 10;
    std::unique_ptr<SimServer> sim = simulator(model, 0, answerMs);
    QVERIFY(sim);
    oneChannelRun(sim->tcpPort(), interval);
    setPeriod(m_context, soon(), interval);
    QString confirmed;
    m_settingUp = std::make_unique<AwaitRealEvent>(m_clock);
    m_confirm = std::make_unique<ModalDriver<ParametersTemp>>([this, &confirmed](ParametersTemp* dialog) {
        m_settingUp.reset();
        confirmed = dialog->table()->item(0, 1)->text();
        dialog->pt_OK_clicked();
    });
    std::unique_ptr<ParametersOnLine> dialog(new ParametersOnLine);
    dialog->SetSystemContext(&m_context);
    dialog->show();
    runUntilEnd(dialog.get());
    QCOMPARE(m_prompt.messages(), QStringList());

    // The first stored sample as the record gives it: the raw reading and,
    // unless the instrument corrected it, the run's correction taken off.
    const QList<Tool::Struct_ParametersData> stored = rows();
    QVERIFY(!stored.isEmpty());
    QList<Tool::Struct_Parameters> runs;
    QVERIFY(Tool::getParameters(runs, QStringLiteral("甲")));
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.first().ChannelOffset, QStringList{"0.5"});
    const double raw = stored.first().Values.first().toDouble();
    QCOMPARE(raw, correctsItself ? kReading - kCorrection : kReading);
    const double recorded = raw - (correctsItself ? 0.0 : runs.first().ChannelOffset.first().toDouble());
    QCOMPARE(confirmed, QString::number(recorded, 'f', 2) + QStringLiteral("℃"));
    QCOMPARE(confirmed, QStringLiteral("120.50℃"));
    // And as the run shows it.
    QTRY_VERIFY(dialog->chartPages().first()->dataModel()->rowCount() >= 1);
    QCOMPARE(dialog->chartPages().first()->dataModel()->cell(0, 1), recorded);
}

QTEST_MAIN(tst_OnlineResume)
#include "tst_OnlineResume.moc"
