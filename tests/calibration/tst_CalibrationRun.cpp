#include "UnstarvedWaits.h"
#include "CalibrationFixture.h"
#include "CalibrationWorker.h"
#include "ExitHook.h"
#include "Fakes.h"
#include "Fonts.h"
#include "PriorCalibration.h"
#include "PriorCalibrationReport.h"
#include "RunClock.h"
#include "CalibrationSampleModel.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "common/Clock.h"
#include "common/Timing.h"
#include "core/SimBlock.h"
#include "core/SimRegistry.h"
#include "core/SimServer.h"
#include "field/SimSource.h"
#include "flukeref/SimFlukeRef.h"
#include "hm7731scpi/SimScpi7731.h"
#include "support/StrayReplyProxy.h"

#include <QLineEdit>
#include <QProcess>
#include <QSet>
#include <QTableWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace CalibrationFixture;
// Captions of the buttons pressed, in order.
using Answers = QStringList;

namespace {
// Instruments answer as serial instruments do: 100-450 ms after the
// question, bytes at 9600 baud, on the test's clock.
SimFaults serialLine()
{
    SimFaults faults;
    faults.serialLine = true;
    return faults;
}

// Probe biases of the simulated 7731B-VS, channels 1 to 4.
const QMap<int, double> kBias{{1, 0.30}, {2, -0.20}, {3, 0.10}, {4, 0.0}};
const double kReferenceNoise = 0.004;
}

// Whole runs of the calibration dialog against a simulated source (pty),
// reference readout (pty) and 7731B-VS (TCP) that all follow one block.
class tst_CalibrationRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void runs_data();
    void runs();
    void stops_data();
    void stops();
    void postAfterPre();
    void manualSourceAndReference();
    void closingRefusedWhileRunning();
    void timingPinned();
    void storedRunExported();
    void leftRowsGoAudited_data();
    void leftRowsGoAudited();
    void clockStepAudited_data();
    void clockStepAudited();
    void strayLineNeverStored_data();
    void strayLineNeverStored();
    void heldAnswerNeverStored_data();
    void heldAnswerNeverStored();
    void abortDeletesWithItsEntry_data();
    void abortDeletesWithItsEntry();
    void sampleReadAgainAfterAReconnection_data();
    void sampleReadAgainAfterAReconnection();

private:
    void startInstruments();
    // `wire` connects to the dialog before its run starts.
    std::unique_ptr<PriorCalibration> startRun(const std::function<void(PriorCalibration&)>& wire = {});
    std::shared_ptr<bool> actAt(PriorCalibration& d, const QString& stage, const std::function<void()>& act);
    bool finished(PriorCalibration& d) const;
    QList<Tool::Struct_CalibrationData> rows(const QString& state) const;
    QStringList offsetRequests() const;
    Tool::Struct_Calibration stored(const QString& prefix) const;
    // The scans the acquisition simulator sent, in order, as values.
    QList<QList<double>> sentScans() const;
    // The index in `scans` of the scan a stored row holds, or -1.
    static int scanOf(const Tool::Struct_CalibrationData& row, const QList<QList<double>>& scans);

    RunClock m_clock;
    std::unique_ptr<ScopedClock> m_scoped;
    QTemporaryDir m_dir;
    SimBlock m_block;
    std::unique_ptr<SimServer> m_source, m_reference, m_acquisition;
    ScriptedPrompt m_prompt;
    SystemContext m_context;
    Tool::Struct_ChannelConfig m_config;
};

void tst_CalibrationRun::initTestCase()
{
    Fonts::install();
    m_scoped.reset(new ScopedClock(&m_clock));
}

void tst_CalibrationRun::init()
{
    QVERIFY(TestDatabase::reset());
    m_prompt.clear();
    m_config = config("VS4", {"℃", "℃", "℃", "℃"}, 1);
    QVERIFY(Tool::addChannelConfig(m_config));
    m_context = SystemContext();
    prepare(m_context, m_config, "RUN");
    m_context.ProbeNumber = 4;
    m_context.CalibrationDevice.ScanInterval = 2;
    startInstruments();
}

void tst_CalibrationRun::cleanup()
{
    m_clock.watch({});
    m_acquisition.reset();
    m_reference.reset();
    m_source.reset();
    m_block.setTemperature(25.0);
    m_clock.clearWallSteps();
}

void tst_CalibrationRun::startInstruments()
{
    m_source.reset(new SimServer(createSimInstrument("RMQW-21")));
    m_reference.reset(new SimServer(createSimInstrument("FLUKE 1523")));
    m_acquisition.reset(new SimServer(createSimInstrument("7731B-VS")));
    SimSource* source = m_source->as<SimSource>();
    SimThermal::Settings thermal;
    thermal.ratePerMinute = 300;
    thermal.holdMs = 4000;
    thermal.noise = 0.001;
    source->setThermal(thermal);
    source->placeAt(25.0);
    source->driveBlock(m_block);
    m_reference->as<SimFlukeRef>()->followBlock(&m_block, kReferenceNoise);
    m_acquisition->as<SimScpi7731>()->followBlock(&m_block, kBias);
    for (SimServer* sim : {m_source.get(), m_reference.get(), m_acquisition.get()})
        sim->setFaults(serialLine());
    static int link = 0;
    ++link;
    QVERIFY(m_source->openPty(m_dir.path() + QStringLiteral("/source%1").arg(link)));
    QVERIFY(m_reference->openPty(m_dir.path() + QStringLiteral("/reference%1").arg(link)));
    QVERIFY(m_acquisition->listenTcp());
    m_context.FieldDevice.COM = m_source->ptyPath();
    m_context.CriteriaDevice.COM = m_reference->ptyPath();
    m_context.CalibrationDevice.IP_COM = QStringLiteral("127.0.0.1");
    m_context.CalibrationDevice.Port_BaudRate = QString::number(m_acquisition->tcpPort());
    m_clock.watch({m_source.get(), m_reference.get(), m_acquisition.get()});
}

std::unique_ptr<PriorCalibration> tst_CalibrationRun::startRun(const std::function<void(PriorCalibration&)>& wire)
{
    auto d = std::make_unique<PriorCalibration>();
    d->SetSystemContext(&m_context);
    d->show();
    if (wire)
        wire(*d);
    d->findChild<QPushButton*>("pushButton_StartUp")->click();
    return d;
}

// Runs `act` once, as the dialog takes in the run's reaching `stage`
// ("sampling": the first window's third row; otherwise a progress text):
// on the event, while the run is still there. A wait that looked for the
// stage would act after its next look, and a run passes the stability wait
// in a few tenths of a second. True once it ran.
std::shared_ptr<bool> tst_CalibrationRun::actAt(PriorCalibration& d, const QString& stage,
                                                const std::function<void()>& act)
{
    auto done = std::make_shared<bool>(false);
    const auto once = [done, act] {
        if (*done)
            return;
        *done = true;
        act();
    };
    // Queued: taken after the dialog's own handling of the event, never in
    // the middle of it.
    if (stage == QLatin1String("sampling")) {
        const CalibrationSampleModel* model = d.sampleModel();
        connect(model, &QAbstractItemModel::rowsInserted, &d, [model, once] {
            if (model->rowCount() >= 3)
                once();
        }, Qt::QueuedConnection);
    } else {
        connect(d.findChild<QLineEdit*>("lineEdit_Information"), &QLineEdit::textChanged, &d,
                [stage, once](const QString& text) {
                    if (text == stage)
                        once();
                }, Qt::QueuedConnection);
    }
    return done;
}

bool tst_CalibrationRun::finished(PriorCalibration& d) const
{
    return !d.isRunning();
}

QList<Tool::Struct_CalibrationData> tst_CalibrationRun::rows(const QString& state) const
{
    QList<Tool::Struct_CalibrationData> list;
    Tool::queryCalibrationData(list, QStringLiteral("select * from %1Data where Name = ? and State = ?")
                                         .arg(m_context.PosterioriMode ? "Posteriori" : "Prior"),
                               {m_context.CalibrationName, state});
    return list;
}

QStringList tst_CalibrationRun::offsetRequests() const
{
    return m_acquisition->requests().filter(QStringLiteral("CALC:SCAL:TEMP"));
}

Tool::Struct_Calibration tst_CalibrationRun::stored(const QString& prefix) const
{
    QList<Tool::Struct_Calibration> list;
    if (prefix == QLatin1String("Prior"))
        Tool::getPriorCalibration(list, m_context.CalibrationName);
    else
        Tool::getPosterioriCalibration(list, m_context.CalibrationName);
    return list.value(0);
}

void tst_CalibrationRun::runs_data()
{
    QTest::addColumn<QList<double>>("setPoints");
    QTest::addColumn<int>("perBatch");
    QTest::addColumn<double>("offsetIndex");
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("states");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("lastAudit");

    const QString change = "请更换下一批次探头，更换好后点击确定按钮继续！";
    QTest::newRow("one set point") << QList<double>{121} << 4 << 1.5 << Answers{} << "" << true
                                   << "合格,合格,合格,合格" << QStringList{} << "验前校准成功：RUN";
    QTest::newRow("one set point, answered at once") << QList<double>{121} << 4 << 1.5 << Answers{} << "at once"
                                                     << true << "合格,合格,合格,合格" << QStringList{}
                                                     << "验前校准成功：RUN";
    QTest::newRow("three set points, two batches")
        << QList<double>{100, 121, 134} << 2 << 1.5 << Answers{} << "" << true << "合格,合格,合格,合格"
        << QStringList{change, change, change} << "验前校准成功：RUN";
    QTest::newRow("redo, then ignore")
        << QList<double>{121} << 4 << 0.25 << Answers{"重新校准", "忽略继续"} << "" << true
        << "不合格:前偏差,合格,合格,合格" << QStringList{"CH1:偏差指标不合格，\n忽略继续,重新校准还是中断退出?",
                                                    "CH1:偏差指标不合格，\n忽略继续,重新校准还是中断退出?"}
        << "验前校准成功：RUN";
    QTest::newRow("abort in the judgement")
        << QList<double>{121} << 4 << 0.25 << Answers{"中断退出"} << "" << false << ""
        << QStringList{"CH1:偏差指标不合格，\n忽略继续,重新校准还是中断退出?"} << "校前指标不合格退出";
    const QString setFailed = "设置温场温度失败，请检查温场设备！";
    QTest::newRow("source refuses its set point")
        << QList<double>{121} << 4 << 1.5 << Answers{} << "source" << false << ""
        << QStringList{setFailed, setFailed, setFailed, "温场连接失败,请退出查看原因!"}
        << "异常终止：" + setFailed;
    const QString readFailed = "获取标准温度失败，请检查设备！";
    QTest::newRow("reference silent through its three prompts")
        << QList<double>{121} << 4 << 1.5 << Answers{} << "reference" << false << ""
        << QStringList{readFailed, readFailed, readFailed, "温度标准打开失败,请重试!"} << "异常终止：" + readFailed;
    // The reference answers 0.8 s late twice while the corrected probes are
    // sampled: well within the driver's reply wait (5 s), so no prompt, and
    // within the scan interval, so the samples keep their spacing.
    QTest::newRow("reference answers late") << QList<double>{121} << 4 << 1.5 << Answers{} << "late" << true
                                            << "合格,合格,合格,合格" << QStringList{} << "验前校准成功：RUN";
    // Each refusal gives the database's words.
    const QStringList refused{"添加数据失败!\n数据库报告：refused"};
    QTest::newRow("record store fails")
        << QList<double>{121} << 4 << 1.5 << Answers{} << "record" << false << "" << refused << "开始校准：RUN";
    QTest::newRow("row store fails")
        << QList<double>{121} << 4 << 1.5 << Answers{} << "rows" << false << "" << refused << "开始校准：RUN";
    // The window stored before the failed row goes with its own entry.
    QTest::newRow("row after the correction fails")
        << QList<double>{121} << 4 << 1.5 << Answers{} << "after rows" << false << "" << refused
        << "删除中断校准的采集数据：RUN（31行）";
}

void tst_CalibrationRun::runs()
{
    QFETCH(QList<double>, setPoints);
    QFETCH(int, perBatch);
    QFETCH(double, offsetIndex);
    QFETCH(Answers, answers);
    QFETCH(QString, fault);
    QFETCH(bool, stored);
    QFETCH(QString, states);
    QFETCH(QStringList, messages);
    m_context.CalibrationTemp = setPoints;
    m_context.ProbeNumber = perBatch;
    m_context.Offset = offsetIndex;
    for (const QString& answer : answers)
        m_prompt.choices.enqueue(answer);
    if (fault == "at once")
        for (SimServer* sim : {m_source.get(), m_reference.get(), m_acquisition.get()})
            sim->setFaults(SimFaults());
    if (fault == "source")
        m_source->as<SimSource>()->setRefuseSetpoints(true);
    if (fault == "reference") {
        SimFaults silent;
        silent.silent = true;
        m_reference->setFaults(silent);
    }
    if (fault == "record")
        QVERIFY(failInserts("PriorCalibration"));
    // The log keeps what the database said.
    if (fault == "rows") {
        QVERIFY(failInserts("PriorData"));
        QTest::ignoreMessage(QtDebugMsg, "验前采集数据保存失败； \"refused\"");
    }
    if (fault == "after rows") {
        QSqlQuery refuse;
        QVERIFY(refuse.exec(QStringLiteral("CREATE TRIGGER fail_after BEFORE INSERT ON PriorData WHEN NEW.State = "
                                           "'校准后指标' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        QTest::ignoreMessage(QtDebugMsg, "验后采集数据保存失败； \"refused\"");
    }

    int asked = 0;
    std::shared_ptr<bool> madeLate;
    auto d = startRun([&](PriorCalibration& dialog) {
        if (fault == "late")
            madeLate = actAt(dialog, QStringLiteral("验后数据采集中..."), [&] {
                asked = m_reference->requests().size();
                SimFaults late = serialLine();
                late.answerMinMs = late.answerMaxMs = 800;
                m_reference->setFaults(late);
            });
    });
    if (fault == "late") {
        QTRY_VERIFY_WITH_TIMEOUT(*madeLate, 120000);
        QTRY_VERIFY_WITH_TIMEOUT(m_reference->requests().size() >= asked + 2 || finished(*d), 60000);
        m_reference->setFaults(serialLine());
    }
    QTRY_VERIFY_WITH_TIMEOUT(finished(*d), 300000);
    d->grab().save(QString::fromUtf8(QTest::currentDataTag()) + ".png");
    QCOMPARE(m_prompt.messages(), messages);
    // A late reading arrives within its own query's wait: the readout is
    // never asked the other way.
    if (fault == "late")
        QCOMPARE(m_reference->requests().filter(QStringLiteral("FETC?")), QStringList());
    QTEST(TestDatabase::auditLines().last().section('|', 1), "lastAudit");
    QVERIFY(!d->findChild<QPushButton*>("pushButton_StartUp")->isEnabled());
    QCOMPARE(d->findChild<QPushButton*>("pushButton_StartUp")->text(), QStringLiteral("启动"));

    // The instrument starts from no correction, before any channel is set up.
    const QStringList requests = m_acquisition->requests();
    QStringList zeros;
    for (const QString& n : m_config.ChannelNumber)
        zeros << QStringLiteral("CALC:SCAL:TEMP 0,(@%1)").arg(n);
    QCOMPARE(offsetRequests().mid(0, 4), zeros);
    const int firstSetUp = requests.indexOf(QStringLiteral("*RST"));
    QVERIFY(firstSetUp < 0 || requests.indexOf(zeros.last()) < firstSetUp);
    const QStringList written = offsetRequests().mid(4);

    const Tool::Struct_Calibration record = this->stored("Prior");
    const int n0 = 1 * 60 / 2 + 1;
    const int combos = setPoints.size() * ((4 + perBatch - 1) / perBatch);
    if (!stored) {
        QVERIFY(record.Name.isEmpty());
        // A result that cannot be stored takes none of its measured rows
        // with it.
        const int measured = fault == "record" ? n0 * combos : 0;
        QCOMPARE(rows("校准前指标").size(), measured);
        QCOMPARE(rows("校准后指标").size(), measured);
        QCOMPARE(written, QStringList());
        return;
    }
    QCOMPARE(record.ChannelState, states);
    // Created, started, stored: the success entry only after the record.
    QStringList entries = TestDatabase::auditLines().filter(QRegularExpression("^验前校准\\|(创建|开始|验前校准成功)"));
    QCOMPARE(entries, (QStringList{"验前校准|创建验前校准：RUN", "验前校准|开始校准：RUN", "验前校准|验前校准成功：RUN"}));
    const QList<Tool::Struct_CalibrationData> before = rows("校准前指标");
    const QList<Tool::Struct_CalibrationData> after = rows("校准后指标");
    QCOMPARE(before.size(), n0 * combos);
    QCOMPARE(after.size(), n0 * combos);
    // Samples of one window lie T seconds apart by the injected clock.
    for (int i = 1; i < n0; ++i) {
        const QDateTime a = QDateTime::fromString(after[i - 1].Time, "yyyy-MM-dd hh:mm:ss");
        const QDateTime b = QDateTime::fromString(after[i].Time, "yyyy-MM-dd hh:mm:ss");
        QCOMPARE(a.secsTo(b), 2);
    }
    // Each correction is the probe's bias, give or take the reference noise.
    const QStringList offsets = record.ChannelOffset.split(',');
    QCOMPARE(offsets.size(), 4);
    for (int i = 0; i < 4; ++i)
        QVERIFY2(qAbs(offsets[i].toDouble() - kBias.value(i + 1)) <= kReferenceNoise + 0.0005, qPrintable(offsets[i]));
    // Written only after the record, and as the stored texts say.
    QStringList expected;
    for (int i = 0; i < 4; ++i)
        expected << QStringLiteral("CALC:SCAL:TEMP %1,(@%2)").arg(QString::number(-offsets[i].toDouble() + 0.0, 'g', 6)).arg(i + 1);
    QCOMPARE(written, expected);
    // The source got each set point once.
    for (double t : setPoints)
        QCOMPARE(m_source->requests().filter(QRegularExpression(QStringLiteral("^s %1$").arg(t, 0, 'f', 2))).size(), 1);
}

void tst_CalibrationRun::stops_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("leaving");  // the program is left from the lock screen instead of the stop button
    QTest::addColumn<QString>("audit");
    QTest::newRow("during the stability wait") << "温场稳定判断中..." << false << "验前校准|手动终止校准";
    QTest::newRow("while sampling") << "sampling" << false << "验前校准|手动终止校准";
    QTest::newRow("leaving during the stability wait") << "温场稳定判断中..." << true << "验前校准|退出程序，终止校准";
    QTest::newRow("leaving while sampling") << "sampling" << true << "验前校准|退出程序，终止校准";
}

// Stopped by its button, or by leaving the program while it runs, a
// calibration ends the same way: no record and no rows of it stay, the
// instrument's corrections are put back and the source stops controlling.
void tst_CalibrationRun::stops()
{
    QFETCH(QString, when);
    QFETCH(bool, leaving);
    QFETCH(QString, audit);
    std::unique_ptr<FakeExitHook> exit;
    if (leaving)
        exit = std::make_unique<FakeExitHook>();
    bool controlOn = false;
    bool finishedAtExit = false;
    std::shared_ptr<bool> stopped;
    auto d = startRun([&](PriorCalibration& dialog) {
        stopped = actAt(dialog, when, [&, run = &dialog] {
            controlOn = m_source->as<SimSource>()->controlOn();
            if (leaving) {
                ExitHook::exitProgram(0);
                finishedAtExit = finished(*run);
            } else {
                run->findChild<QPushButton*>("pushButton_StartUp")->click();
            }
        });
    });
    QTRY_VERIFY_WITH_TIMEOUT(*stopped, 60000);
    QVERIFY(controlOn);
    if (leaving) {
        QCOMPARE(exit->codes, QList<int>{0});
        // Stopped before the program would have ended, without an event loop.
        QVERIFY(finishedAtExit);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(finished(*d), 60000);
    }
    QCOMPARE(m_prompt.messages(), QStringList());
    QVERIFY(stored("Prior").Name.isEmpty());
    QCOMPARE(rows("校准前指标").size(), 0);
    QVERIFY(TestDatabase::auditLines().contains(audit));
    // Nothing was stored yet, so nothing was deleted.
    QCOMPARE(TestDatabase::auditLines().filter(QStringLiteral("删除")), QStringList());
    QCOMPARE(offsetRequests().size(), 4);
    QTRY_VERIFY(!m_source->as<SimSource>()->controlOn());
}

// A post-verification check on a stored calibration: the instrument is
// zeroed, the prior corrections are applied by the program, and a probe
// whose bias equals its prior correction passes.
void tst_CalibrationRun::postAfterPre()
{
    Tool::Struct_Calibration pre = prior("PRE", m_config, {"合格", "合格", "合格", "合格"},
                                         {"0.3000", "-0.2000", "0.0000", "0.0000"});
    QVERIFY(Tool::addCalibration("Prior", pre));
    m_context.PosterioriMode = true;
    m_context.CalibrationName = "POST";
    m_context.PriorName = "PRE";
    m_context.CalibrationTemp = {121, 134};
    m_context.PosterioriOffsetList = {0.05, 0.05};
    m_context.ChannelEnable = {true, true, true, true};
    auto d = startRun();
    QTRY_VERIFY_WITH_TIMEOUT(finished(*d), 300000);
    QCOMPARE(m_prompt.messages(), QStringList());
    const Tool::Struct_Calibration record = stored("Posteriori");
    // Probe 3 has a bias of 0.10 that its prior correction does not know.
    QCOMPARE(record.ChannelState, QStringLiteral("合格,合格,不合格:后偏差,合格"));
    QCOMPARE(record.ChannelOffset, pre.ChannelOffset);
    QCOMPARE(record.PosterioriOffset, QStringLiteral("0.05,0.05,"));
    QCOMPARE(record.PriorName, QStringLiteral("PRE"));
    QCOMPARE(offsetRequests(),
             (QStringList{"CALC:SCAL:TEMP 0,(@1)", "CALC:SCAL:TEMP 0,(@2)", "CALC:SCAL:TEMP 0,(@3)", "CALC:SCAL:TEMP 0,(@4)",
                          "CALC:SCAL:TEMP -0.3,(@1)", "CALC:SCAL:TEMP 0.2,(@2)", "CALC:SCAL:TEMP 0,(@3)",
                          "CALC:SCAL:TEMP 0,(@4)"}));
    // The table shows after-rows corrected by the prior corrections.
    const QStringList newest = d->sampleModel()->rowTexts(0);
    QVERIFY2(qAbs(newest[3].toDouble() - newest[2].toDouble()) <= 0.02, qPrintable(newest.join(' ')));
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("验后校准|验后校准成功：POST"));
}

void tst_CalibrationRun::manualSourceAndReference()
{
    m_context.FieldDevice.Mode = "手动";
    m_context.CriteriaDevice.Type = "手动";
    m_block.setTemperature(121.0);
    auto d = std::make_unique<PriorCalibration>();
    d->SetSystemContext(&m_context);
    auto* reference = d->findChild<QLineEdit*>("lineEdit_CriteriaTemp");
    auto* stable = d->findChild<QPushButton*>("pushButton_Stability");
    QVERIFY(reference->isEnabled());
    QVERIFY(!stable->isEnabled());
    d->show();
    d->findChild<QPushButton*>("pushButton_StartUp")->click();
    QTRY_VERIFY_WITH_TIMEOUT(stable->isEnabled(), 60000);
    QCOMPARE(reference->text(), QStringLiteral("121.000"));
    stable->click();
    QTRY_VERIFY_WITH_TIMEOUT(finished(*d), 300000);
    const QStringList offsets = stored("Prior").ChannelOffset.split(',');
    QCOMPARE(offsets, (QStringList{"0.3000", "-0.2000", "0.1000", "0.0000"}));
    QCOMPARE(m_source->requests(), QStringList());
    QCOMPARE(m_reference->requests(), QStringList());
}

void tst_CalibrationRun::closingRefusedWhileRunning()
{
    auto d = startRun();
    QTRY_VERIFY_WITH_TIMEOUT(d->sampleModel()->rowCount() >= 1, 60000);
    d->close();
    QTest::keyClick(d.get(), Qt::Key_Escape);
    QVERIFY(d->isVisible());
    QCOMPARE(m_prompt.messages(), (QStringList{"正在校准中，请先结束！", "正在校准中，请先结束！"}));
    d->findChild<QPushButton*>("pushButton_StartUp")->click();
    QTRY_VERIFY_WITH_TIMEOUT(finished(*d), 60000);
    d->close();
    QVERIFY(!d->isVisible());
}

void tst_CalibrationRun::timingPinned()
{
    QCOMPARE(CalibrationWorker::FirstStabilityPauseMs, 5000);
    QCOMPARE(CalibrationWorker::StabilityPollMs, 2000);
    QCOMPARE(CalibrationWorker::DelayPollMs, 500);
    QCOMPARE(CalibrationWorker::ReopenPauseMs, 500);
    QCOMPARE(CalibrationWorker::SamplePollMs, 1);
    QCOMPARE(CalibrationWorker::SettleSpareMs, 50);
    QCOMPARE(CalibrationWorker::JudgePollMs, 1000);
    QCOMPARE(CalibrationWorker::MessagePollMs, 100);
    QCOMPARE(CalibrationWorker::SavePollMs, 10);
    QCOMPARE(CalibrationWorker::Attempts, 3);
}

// What a run stores reads back through its report: set points, verdicts
// and corrections as stored.
void tst_CalibrationRun::storedRunExported()
{
    m_context.CalibrationTemp = {121, 134};
    m_context.ProbeNumber = 2;
    m_context.ChannelEnable = {true, true, false, true};
    auto d = startRun();
    QTRY_VERIFY_WITH_TIMEOUT(finished(*d), 300000);
    const Tool::Struct_Calibration record = stored("Prior");
    QCOMPARE(record.ChannelState, QStringLiteral("合格,合格,无效,合格"));
    m_prompt.clear();

    m_context.CurrentUser = TestDatabase::add(TestDatabase::user("Admin", "pw"));
    PriorCalibrationReport page;
    page.SetSystemContext(&m_context);
    page.tw_cellDoubleClicked(0, 0);
    m_prompt.files.enqueue(QDir::current().filePath("run.pdf"));
    page.findChild<QPushButton*>("pushButton_Export")->click();
    QCOMPARE(m_prompt.messages(), QStringList{"报表生成成功!"});
    QProcess text;
    text.start("pdftotext", {"-layout", "run.pdf", "-"});
    QVERIFY(finishUnstarved(text));
    const QString pdf = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY(pdf.contains("A点温度：121.00℃") && pdf.contains("B点温度：134.00℃"));
    QVERIFY(pdf.contains("A点温度：121℃") && pdf.contains("B点温度：134℃"));
    QVERIFY(!pdf.contains("P3"));  // not calibrated
    QCOMPARE(pdf.count("合格"), 3);
    // The summary's corrected deviations stay within the reference noise.
    const QStringList offsets = record.ChannelOffset.split(',');
    QCOMPARE(offsets[2], QStringLiteral("0.0000"));
    const QRegularExpression summary(QStringLiteral("A点温度\\s+121\\.00((\\s+-?\\d+\\.\\d+){3})"));
    const QRegularExpressionMatch m = summary.match(pdf);
    QVERIFY2(m.hasMatch(), qPrintable(pdf.right(1500)));
    for (const QString& value : m.captured(1).split(' ', Qt::SkipEmptyParts))
        QVERIFY2(qAbs(value.toDouble()) <= kReferenceNoise + 0.011, qPrintable(value));
}

void tst_CalibrationRun::leftRowsGoAudited_data()
{
    QTest::addColumn<bool>("auditRefused");
    QTest::newRow("removed, audited") << false;
    QTest::newRow("audit entry refused") << true;
}

// Rows an earlier run left under the session's name would enter the
// corrections: the start removes them and says so in the same transaction;
// when it cannot say so, nothing is removed and the run does not start.
void tst_CalibrationRun::leftRowsGoAudited()
{
    QFETCH(bool, auditRefused);
    for (int i = 0; i < 3; ++i)
        QVERIFY(Tool::addCalibrationData(QStringLiteral("Prior"),
                                         {QStringLiteral("RUN"), QStringLiteral("0"), QStringLiteral("0"),
                                          QStringLiteral("校准前指标"), QStringLiteral("2026-01-01 00:00:0%1").arg(i),
                                          QStringLiteral("25.0"), QStringLiteral("25.1,25.2,25.3,25.4")}));
    QSqlQuery sql;
    if (auditRefused)
        QVERIFY(sql.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON AuditLog WHEN NEW.Content LIKE "
                                        "'删除遗留%' BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    auto d = startRun();
    const QStringList audit = TestDatabase::auditLines();
    if (auditRefused) {
        // Refused as not recorded, with the database's words.
        QCOMPARE(m_prompt.messages().size(), 1);
        QVERIFY2(m_prompt.messages().first().startsWith(QStringLiteral("本次操作无法记录，未作任何修改！"))
                     && m_prompt.messages().first().contains(QStringLiteral("disk full")),
                 qPrintable(m_prompt.messages().first()));
        QVERIFY(finished(*d));
        QCOMPARE(d->findChild<QPushButton*>("pushButton_StartUp")->text(), QStringLiteral("启动"));
        QCOMPARE(rowCount(QStringLiteral("PriorData"), QStringLiteral("RUN")), 3);
        QVERIFY(!audit.join(QLatin1Char('\n')).contains(QStringLiteral("开始校准")));
        return;
    }
    QCOMPARE(m_prompt.messages(), QStringList());
    QCOMPARE(rowCount(QStringLiteral("PriorData"), QStringLiteral("RUN")), 0);
    QCOMPARE(audit.mid(audit.size() - 2),
             (QStringList{"验前校准|删除遗留校准数据：RUN（3行）", "验前校准|开始校准：RUN"}));
    d->findChild<QPushButton*>("pushButton_StartUp")->click();
    QTRY_VERIFY_WITH_TIMEOUT(finished(*d), 60000);
}

void tst_CalibrationRun::clockStepAudited_data()
{
    QTest::addColumn<QString>("when");  // "sampling" (the first window), or the progress text waited for
    QTest::addColumn<int>("setByMs");
    QTest::newRow("not set") << "sampling" << 0;
    QTest::newRow("set ahead 30 s while sampling") << "sampling" << 30000;
    QTest::newRow("set back 30 s while sampling") << "sampling" << -30000;
    QTest::newRow("set back 30 s while the source settles") << "温场稳定判断中..." << -30000;
}

// Samples keep the PC's time, so a step of its clock goes into the stored
// stamps as it is; the audit says why, once per step, naming the calibration.
void tst_CalibrationRun::clockStepAudited()
{
    QFETCH(QString, when);
    QFETCH(int, setByMs);
    std::shared_ptr<bool> stepped;
    auto d = startRun([&](PriorCalibration& dialog) {
        stepped = actAt(dialog, when, [&] { m_clock.stepWall(setByMs); });
    });
    QTRY_VERIFY_WITH_TIMEOUT(*stepped, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(finished(*d), 300000);
    QCOMPARE(m_prompt.messages(), QStringList());

    const QStringList audit = TestDatabase::auditLines();
    QVERIFY(audit.contains(QStringLiteral("验前校准|验前校准成功：RUN")));
    const QString line = QStringLiteral("验前校准|校准期间系统时钟被调%1%2秒，此后的采样时间按调整后的系统时钟计：RUN")
                             .arg(setByMs > 0 ? QStringLiteral("快") : QStringLiteral("慢"))
                             .arg(QString::number(std::abs(setByMs) / 1000.0, 'f', 1));
    QCOMPARE(audit.filter(QStringLiteral("系统时钟")), setByMs != 0 ? QStringList{line} : QStringList());

    // Within a window the stamps lie 2 s apart on the PC's clock, but for
    // the one pair across a step taken while sampling.
    QList<qint64> steps;
    for (const char* state : {"校准前指标", "校准后指标"}) {
        const QList<Tool::Struct_CalibrationData> window = rows(QString::fromUtf8(state));
        QCOMPARE(window.size(), 1 * 60 / 2 + 1);
        for (int i = 1; i < window.size(); ++i) {
            const QDateTime a = QDateTime::fromString(window[i - 1].Time, "yyyy-MM-dd hh:mm:ss");
            const QDateTime b = QDateTime::fromString(window[i].Time, "yyyy-MM-dd hh:mm:ss");
            if (a.secsTo(b) != 2)
                steps << a.secsTo(b);
        }
    }
    const bool inWindow = when == "sampling" && setByMs != 0;
    QCOMPARE(steps, inWindow ? QList<qint64>{2 + setByMs / 1000} : QList<qint64>{});
}

void tst_CalibrationRun::strayLineNeverStored_data()
{
    QTest::addColumn<bool>("afterAnswer");  // the stray follows an answer instead of coming before it
    QTest::addColumn<int>("answerMs");      // the instrument's answer time
    QTest::newRow("before the answer, answered at once") << false << 0;
    QTest::newRow("before the answer, answered after 300 ms") << false << 300;
    QTest::newRow("after an answer, answered at once") << true << 0;
    QTest::newRow("after an answer, answered after 300 ms") << true << 300;
}

// A line the instrument sent for an earlier question comes again in the
// middle of a window (a late reply, a line sent twice). Each stored row must
// be the scan the instrument sent for its own slot's question, as its
// simulator recorded them: never a scan twice, never one answered before
// the slot began; and the windows still get all their samples.
void tst_CalibrationRun::strayLineNeverStored()
{
    QFETCH(bool, afterAnswer);
    QFETCH(int, answerMs);
    const int T = m_context.CalibrationDevice.ScanInterval;
    // Probes that never read the same twice, so each scan tells which
    // question it answered.
    m_acquisition->as<SimScpi7731>()->setProbeNoise({{1, 0.02}, {2, 0.02}, {3, 0.02}, {4, 0.02}});
    SimFaults slow;
    slow.delayMs = answerMs;
    m_acquisition->setFaults(slow);
    SimServer proxy(new StrayReplyProxy(m_acquisition->tcpPort()));
    QVERIFY(proxy.listenTcp());
    m_context.CalibrationDevice.Port_BaudRate = QString::number(proxy.tcpPort());
    m_clock.watch({m_source.get(), m_reference.get(), &proxy});
    StrayReplyProxy::Stray stray;
    stray.at = QStringLiteral("DATA?");
    stray.letPass = 5;
    stray.afterAnswer = afterAnswer;
    proxy.as<StrayReplyProxy>()->arm(stray);

    auto d = startRun();
    QTRY_VERIFY_WITH_TIMEOUT(finished(*d), 300000);
    m_clock.watch({m_source.get(), m_reference.get(), m_acquisition.get()});
    QCOMPARE(proxy.as<StrayReplyProxy>()->sent().size(), 1);
    // Noticed, and handled as a failed read.
    const QStringList messages = m_prompt.messages();
    QVERIFY2(!messages.isEmpty() && messages.filter(QStringLiteral("获取采集数据失败，请检查采集设备！")) == messages,
             qPrintable(messages.join('\n')));
    QVERIFY(!stored("Prior").Name.isEmpty());

    // The scans the simulator sent, and when it answered each.
    const QList<QList<double>> scans = sentScans();
    const QList<QDateTime> answered = m_acquisition->as<SimScpi7731>()->scanTimes();
    QCOMPARE(scans.size(), answered.size());
    QSet<int> used;
    for (const char* state : {"校准前指标", "校准后指标"}) {
        const QList<Tool::Struct_CalibrationData> window = rows(QString::fromUtf8(state));
        QCOMPARE(window.size(), 1 * 60 / T + 1);
        for (const Tool::Struct_CalibrationData& row : window) {
            const QDateTime slot = QDateTime::fromString(row.Time, "yyyy-MM-dd hh:mm:ss");
            const int found = scanOf(row, scans);
            QVERIFY2(found >= 0, qPrintable("not sent: " + row.Time + ' ' + row.Values));
            QVERIFY2(!used.contains(found), qPrintable("stored twice: " + row.Time + ' ' + row.Values));
            used.insert(found);
            // Asked within the row's own slot (stamps keep whole seconds).
            const qint64 after = slot.msecsTo(answered[found]);
            QVERIFY2(after >= 0 && after < (T + 1) * 1000,
                     qPrintable(QStringLiteral("%1 %2 answered %3 ms after its slot began")
                                    .arg(row.Time, row.Values).arg(after)));
        }
    }
}

void tst_CalibrationRun::heldAnswerNeverStored_data()
{
    QTest::addColumn<int>("interval");  // of the samples, seconds
    QTest::addColumn<int>("answerMs");  // the collector's and the readout's answer time; -1: 100-450 ms
    QTest::addColumn<int>("heldMs");    // from the question to its answer, a stray line right after the question
    QTest::addColumn<int>("nextGapMs"); // the answers owed meanwhile, each this long after the one before; -1: nextMs
    QTest::addColumn<int>("nextMs");    // with nextGapMs -1: the later answers this long after their questions
    // At 2 s a slot has room to ask the links at once; at 1 s with answers
    // after 450 ms it has none, and the samples wait.
    QTest::newRow("2 s, held 1600 ms, next 400 ms after it") << 2 << -1 << 1600 << 400 << 0;
    QTest::newRow("1 s, answers after 450 ms, held 1600 ms, next 400 ms after it") << 1 << 450 << 1600 << 400 << 0;
    QTest::newRow("1 s, answers after 450 ms, held 1300 ms, next after 1100 ms") << 1 << 450 << 1300 << -1 << 1100;
}

// While sampling, one question to the acquisition instrument brings a stray
// line (a scan, every digit made 7) right after it, and its own answer is
// held up past the next question, which it then passes for. Every stored
// row is a scan the simulator sent, none twice, and the windows still get
// all their samples.
void tst_CalibrationRun::heldAnswerNeverStored()
{
    QFETCH(int, interval);
    QFETCH(int, answerMs);
    QFETCH(int, heldMs);
    QFETCH(int, nextGapMs);
    QFETCH(int, nextMs);
    m_context.CalibrationDevice.ScanInterval = interval;
    m_acquisition->as<SimScpi7731>()->setProbeNoise({{1, 0.02}, {2, 0.02}, {3, 0.02}, {4, 0.02}});
    SimFaults serial = serialLine();
    if (answerMs >= 0)
        serial.answerMinMs = serial.answerMaxMs = answerMs;
    m_acquisition->setFaults(serial);
    m_reference->setFaults(serial);
    SimFaults held = serial;
    held.strayAt = 2;
    held.strayText = QStringLiteral("77.777,77.777,77.777,77.777");
    held.holdAnswerAt = 2;
    held.holdAnswerMs = heldMs;
    held.heldNextMs = nextGapMs;
    if (nextGapMs < 0)
        held.answerMinMs = held.answerMaxMs = nextMs;
    std::shared_ptr<bool> armed;
    auto d = startRun([&](PriorCalibration& dialog) {
        armed = actAt(dialog, QStringLiteral("sampling"), [&] { m_acquisition->setFaults(held); });
    });
    QTRY_VERIFY_WITH_TIMEOUT(finished(*d), 300000);
    QVERIFY(*armed);
    QCOMPARE(m_acquisition->instrument()->strays().size(), 1);
    QVERIFY(!stored("Prior").Name.isEmpty());

    const QList<QList<double>> scans = sentScans();
    QSet<int> used;
    for (const char* state : {"校准前指标", "校准后指标"}) {
        const QList<Tool::Struct_CalibrationData> window = rows(QString::fromUtf8(state));
        QCOMPARE(window.size(), 1 * 60 / interval + 1);
        for (const Tool::Struct_CalibrationData& row : window) {
            const int found = scanOf(row, scans);
            QVERIFY2(found >= 0, qPrintable("not sent: " + row.Time + ' ' + row.Values));
            QVERIFY2(!used.contains(found), qPrintable("stored twice: " + row.Time + ' ' + row.Values));
            used.insert(found);
        }
    }
}

QList<QList<double>> tst_CalibrationRun::sentScans() const
{
    QList<QList<double>> scans;
    for (const QString& hex : m_acquisition->replies()) {
        const QStringList parts = QString::fromLatin1(QByteArray::fromHex(hex.toLatin1())).trimmed().split(',');
        QList<double> values;
        for (const QString& part : parts) {
            bool number = false;
            values << part.toDouble(&number);
            if (!number)
                break;
        }
        if (values.size() == 4 && parts.size() == 4)
            scans << values;
    }
    return scans;
}

int tst_CalibrationRun::scanOf(const Tool::Struct_CalibrationData& row, const QList<QList<double>>& scans)
{
    const QList<double> values = Tool::TextListToDouble(row.Values.split(','));
    for (int i = 0; i < scans.size(); ++i) {
        bool same = values.size() == 4;
        for (int c = 0; c < 4 && same; ++c)
            same = qAbs(values[c] - scans[i][c]) < 0.0005;
        if (same)
            return i;
    }
    return -1;
}

void tst_CalibrationRun::sampleReadAgainAfterAReconnection_data()
{
    QTest::addColumn<QString>("link"); // the link that falls silent once while the first window samples
    QTest::addColumn<QString>("message");
    QTest::newRow("the reference's") << "reference" << "获取标准温度失败，请检查设备！";
    QTest::newRow("the acquisition instrument's") << "acquisition" << "获取采集数据失败，请检查采集设备！";
}

// A link opened anew after its prompt (which may stand for minutes): the
// sample taken then is one moment's, a scan and a reference both read after
// the prompt, and dated no earlier than its scan was asked.
void tst_CalibrationRun::sampleReadAgainAfterAReconnection()
{
    QFETCH(QString, link);
    QFETCH(QString, message);
    SimServer* silentOnce = link == QLatin1String("reference") ? m_reference.get() : m_acquisition.get();
    // Probes that never read the same twice, so each stored row tells which
    // scan it holds.
    m_acquisition->as<SimScpi7731>()->setProbeNoise({{1, 0.02}, {2, 0.02}, {3, 0.02}, {4, 0.02}});
    int scansAtPrompt = -1;
    int rowsAtPrompt = -1;
    QDateTime promptAt;
    const CalibrationSampleModel* model = nullptr;
    m_prompt.onMessage = [&] {
        if (scansAtPrompt >= 0)
            return;
        scansAtPrompt = m_acquisition->as<SimScpi7731>()->scanTimes().size();
        rowsAtPrompt = model ? model->rowCount() : -1;
        promptAt = Clock::instance().now();
        silentOnce->setFaults(serialLine());
    };
    auto d = startRun([&](PriorCalibration& dialog) {
        model = dialog.sampleModel();
        actAt(dialog, QStringLiteral("sampling"), [silentOnce] {
            SimFaults silent;
            silent.silent = true;
            silentOnce->setFaults(silent);
        });
    });
    QTRY_VERIFY_WITH_TIMEOUT(finished(*d), 300000);
    m_prompt.onMessage = nullptr;
    QCOMPARE(m_prompt.messages(), QStringList{message});
    QVERIFY(!stored("Prior").Name.isEmpty());
    QVERIFY(rowsAtPrompt >= 3);

    const QList<Tool::Struct_CalibrationData> window = rows("校准前指标");
    QVERIFY(window.size() > rowsAtPrompt);
    const Tool::Struct_CalibrationData& after = window.at(rowsAtPrompt);
    const int scan = scanOf(after, sentScans());
    QVERIFY2(scan >= scansAtPrompt, qPrintable(QStringLiteral("the row after the prompt holds scan %1 of the %2 sent "
                                                              "before it")
                                                   .arg(scan)
                                                   .arg(scansAtPrompt)));
    // Dated when its read began: after the prompt, not at the slot before.
    QVERIFY2(QDateTime::fromString(after.Time, "yyyy-MM-dd hh:mm:ss") >= promptAt.addMSecs(-999),
             qPrintable(after.Time + " before the prompt at " + promptAt.toString(Qt::ISODateWithMs)));
}

void tst_CalibrationRun::abortDeletesWithItsEntry_data()
{
    QTest::addColumn<bool>("byStop");        // the stop button while sampling, else "中断退出" at a judgement
    QTest::addColumn<bool>("entryRefused");  // the audit entry of the deletion cannot be stored
    QTest::newRow("aborted at a judgement") << false << false;
    QTest::newRow("stopped while sampling") << true << false;
    QTest::newRow("aborted at a judgement, entry refused") << false << true;
    QTest::newRow("stopped while sampling, entry refused") << true << true;
}

// A calibration ended before its result, after it stored the first set
// point's windows (31 rows before and 31 after the correction): the rows go
// with the entry that counts them, in one transaction; where the entry
// cannot be stored every row stays and the operator is told.
void tst_CalibrationRun::abortDeletesWithItsEntry()
{
    QFETCH(bool, byStop);
    QFETCH(bool, entryRefused);
    m_context.CalibrationTemp = {121, 134};
    m_context.Offset = 0.25;  // probe 1 (bias 0.30) fails each window
    const QString judged = "CH1:偏差指标不合格，\n忽略继续,重新校准还是中断退出?";
    m_prompt.choices.enqueue("忽略继续");
    if (!byStop)
        m_prompt.choices.enqueue("中断退出");
    QSqlQuery sql;
    if (entryRefused)
        QVERIFY(sql.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON AuditLog WHEN NEW.Content LIKE "
                                        "'删除中断%' BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    const int kept = 2 * (1 * 60 / 2 + 1);
    auto stopped = std::make_shared<bool>(false);
    auto d = startRun([&](PriorCalibration& dialog) {
        if (!byStop)
            return;
        // Three rows into the second set point's window, which stores
        // nothing before its judgement.
        const CalibrationSampleModel* model = dialog.sampleModel();
        connect(model, &QAbstractItemModel::rowsInserted, &dialog, [model, stopped, run = &dialog, kept] {
            if (*stopped || model->rowCount() < kept + 3)
                return;
            *stopped = true;
            run->findChild<QPushButton*>("pushButton_StartUp")->click();
        }, Qt::QueuedConnection);
    });
    QTRY_VERIFY_WITH_TIMEOUT(finished(*d), 300000);
    QCOMPARE(*stopped, byStop);
    QVERIFY(stored("Prior").Name.isEmpty());
    QStringList messages = m_prompt.messages();
    const QStringList audit = TestDatabase::auditLines();
    const QString deleted = QStringLiteral("验前校准|删除中断校准的采集数据：RUN（%1行）").arg(kept);
    if (entryRefused) {
        QVERIFY(!messages.isEmpty());
        const QString refusal = messages.takeLast();
        QVERIFY2(refusal.startsWith(QStringLiteral("本次操作无法记录，未作任何修改！")) && refusal.contains("disk full"),
                 qPrintable(refusal));
        QCOMPARE(rowCount(QStringLiteral("PriorData"), QStringLiteral("RUN")), kept);
        QCOMPARE(audit.filter(QStringLiteral("删除")), QStringList());
    } else {
        QCOMPARE(rowCount(QStringLiteral("PriorData"), QStringLiteral("RUN")), 0);
        QCOMPARE(audit.filter(QStringLiteral("删除")), QStringList{deleted});
    }
    QCOMPARE(messages, byStop ? QStringList{judged} : (QStringList{judged, judged}));
    QVERIFY(audit.contains(byStop ? QStringLiteral("验前校准|手动终止校准") : QStringLiteral("验前校准|校前指标不合格退出")));
}

QTEST_MAIN(tst_CalibrationRun)
#include "tst_CalibrationRun.moc"
