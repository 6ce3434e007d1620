// A Fluke 1586A that gets to its start late (busy, its process held just
// after the start was written): its timer runs from then, and the run can
// only tell that it ran by the time the instrument answered a later
// question. Against the simulator over loopback TCP, on a clock that runs on
// while threads wait, with the simulator's own record of when it took each
// scan.
#include "UnstarvedWaits.h"
#include <QtTest>

#include "ModalDriver.h"
#include "PacedClock.h"
#include "ParametersOnLine.h"
#include "ParametersTemp.h"
#include "RunFixture.h"
#include "RunInstrumentSetUp.h"
#include "RunTiming.h"
#include "SampleGrid.h"
#include "ScriptedPrompt.h"
#include "common/Clock.h"
#include "core/SimServer.h"
#include "fluke1586a/Collection1586A.h"
#include "fluke1586a/Sim1586A.h"

#include <QPushButton>

#include <memory>

using namespace RunFixture;

namespace {
const QString kFluke = QStringLiteral("Fluke 1586A");
const QString kTime = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// Twice as fast as real time: a thread held up on a loaded machine still
// costs a run a small part of an interval, and the instrument's hold, on the
// installed clock, keeps its length in the run's time.
constexpr int kPace = 2;

// The reading index of the simulator's scan that gave `values`.
int scanOf(const QStringList& values)
{
    return qRound((values.first().toDouble() - Sim1586A::channelValue(101, 0)) / 0.01);
}

// The scans a run stored, compared with when the simulator took them.
struct Verdict
{
    int early = 0;
    qint64 worstSlots = 0;
    qint64 worstMs = 0;
    QStringList lines;

    // A stamp is the end of the slot its scan is placed in: a scan taken at
    // or after it lies in a later slot.
    void add(int scan, const QDateTime& taken, const QDateTime& stamp, int interval)
    {
        const qint64 after = stamp.msecsTo(taken);
        lines << QStringLiteral("%1: taken %2, stamped %3")
                     .arg(scan)
                     .arg(taken.toString(QStringLiteral("ss.zzz")), stamp.toString(QStringLiteral("ss.zzz")));
        if (after < 0)
            return;
        ++early;
        worstSlots = std::max(worstSlots, after / (interval * 1000) + 1);
        worstMs = std::max(worstMs, after);
    }
    QString summary(int stored, int taken) const
    {
        return QStringLiteral("%1 early of %2 stored, worst %3 slot(s) (%4 ms); the instrument took %5: %6")
            .arg(early)
            .arg(stored)
            .arg(worstSlots)
            .arg(worstMs)
            .arg(taken)
            .arg(lines.join(QStringLiteral("; ")));
    }
};

// Timed scans the simulator took, from reading index `first` on.
int timedScans(Sim1586A* sim, int first)
{
    int n = 0;
    while (sim->takenAt(first + n).isValid())
        ++n;
    return n;
}

void addHeldRows()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("heldMs");
    for (int interval : {1, 2}) {
        for (int held : {0, 500, 1000, 1500, 2500, 4500})
            QTest::addRow("%d s, start held %d ms", interval, held) << interval << held;
    }
}
} // namespace

class tst_HeldStart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstStartStampsNoScanEarly_data();
    void firstStartStampsNoScanEarly();
    void restartStampsNoScanEarly_data();
    void restartStampsNoScanEarly();

private:
    PacedClock m_clock{kPace};
    ScriptedPrompt m_prompt;
    SystemContext m_context;
    std::unique_ptr<ModalDriver<ParametersTemp>> m_confirm;
};

void tst_HeldStart::init()
{
    // Time passes while a thread is held, as on the machine's own clock.
    Clock::setInstance(&m_clock);
    QVERIFY(TestDatabase::reset());
    m_prompt.clear();
    m_context = SystemContext();
    m_context.CurrentUser.Name = QStringLiteral("操作员甲");
    m_context.DataAccuracy = 4;
    m_context.SaveStart = false;
}

void tst_HeldStart::cleanup()
{
    m_confirm.reset();
    Clock::setInstance(nullptr);
}

void tst_HeldStart::firstStartStampsNoScanEarly_data()
{
    addHeldRows();
}

// A counted run of eight scans at 1 s (six at 2 s) whose instrument gets to
// its start late: every scan is stored, none in a slot before the one the
// instrument took it in, and the run ends by itself after the last.
void tst_HeldStart::firstStartStampsNoScanEarly()
{
    QFETCH(int, interval);
    QFETCH(int, heldMs);
    const int scans = interval == 1 ? 8 : 6;
    SimServer sim(new Sim1586A);
    QVERIFY(sim.listenTcp());
    Sim1586A* fluke = sim.as<Sim1586A>();
    SimFaults held;
    held.holdStartMs = heldMs;
    sim.setFaults(held);

    Tool::Struct_ChannelConfig c = config(QStringLiteral("cfg"), kFluke, {QStringLiteral("℃")});
    Tool::Struct_AcquisitionDevice d = device(1, kFluke, c.Name, interval);
    d.Port_BaudRate = QString::number(sim.tcpPort());
    RunChannel channel;
    channel.DeviceIndex = 0;
    channel.ProjectIndex = 0;
    channel.State = QStringLiteral("合格");
    channel.Offset = QStringLiteral("0");
    channel.Number = QStringLiteral("1-101");
    channel.Label = QStringLiteral("1-CH101");
    channel.Unit = QStringLiteral("℃");
    m_context.DeviceList = {d};
    m_context.ConfigList = {c};
    m_context.ChannelList = {channel};
    m_context.ProjectList = {project(QStringLiteral("甲"), QStringLiteral("V-1"))};
    m_context.CalibrationSource = QStringList{QStringLiteral("空")};
    // From the second just passed: the run starts as soon as it is set up.
    const QDateTime from = QDateTime::fromString(m_clock.now().toString(kTime), kTime);
    m_context.Start = from.toString(kTime);
    m_context.End = from.addSecs(scans * interval).toString(kTime);

    m_confirm = std::make_unique<ModalDriver<ParametersTemp>>([](ParametersTemp* dialog) { dialog->pt_OK_clicked(); });
    std::unique_ptr<ParametersOnLine> dialog(new ParametersOnLine);
    QList<QPair<QDateTime, QStringList>> samples;
    QObject receiver;
    QObject::connect(dialog.get(), &ParametersOnLine::DataHandle_signals, &receiver,
                     [&samples](QDateTime time, QStringList values) { samples.append({time, values}); },
                     Qt::QueuedConnection);
    dialog->SetSystemContext(&m_context);
    dialog->show();
    QPushButton* button = dialog->findChild<QPushButton*>(QStringLiteral("pushButton_OK"));
    QVERIFY(button);
    // However long a loaded machine takes, the run ends by itself.
    QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("结束"), (scans * interval + 120) * 1000);
    QTRY_VERIFY(!dialog->isWorking());
    QCoreApplication::sendPostedEvents(dialog.get(), QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);

    QVERIFY(!samples.isEmpty());
    const int first = scanOf(samples.first().second);
    const int taken = timedScans(fluke, first);
    Verdict verdict;
    for (int i = 0; i < samples.size(); ++i) {
        const int scan = scanOf(samples.at(i).second);
        QCOMPARE(scan, first + i);
        const QDateTime at = fluke->takenAt(scan);
        QVERIFY2(at.isValid(), qPrintable(QString::number(scan)));
        verdict.add(scan, at, samples.at(i).first, interval);
    }
    const QString what = verdict.summary(samples.size(), taken);
    qInfo().noquote() << what;
    // The first scan it stored is the first the instrument took on its timer.
    QVERIFY2(!fluke->takenAt(first - 1).isValid(), qPrintable(what));
    QVERIFY2(verdict.early == 0, qPrintable(what));
    QCOMPARE(taken, scans);
    QCOMPARE(samples.size(), taken);
    QList<Tool::Struct_ParametersData> stored;
    Tool::getParametersData(stored, QStringLiteral("甲"));
    QCOMPARE(stored.size(), taken);
    QCOMPARE(dialog->missedSamples(), 0);
    QVERIFY(TestDatabase::auditLines().contains(QStringLiteral("数据验证|采集结束")));
}

void tst_HeldStart::restartStampsNoScanEarly_data()
{
    addHeldRows();
}

// The instrument is set up again mid-run (it had been switched off and on):
// the restart goes out half a second into a free slot and is told the scans
// the run's slots still hold. However late it gets to that start, every
// scan it takes inside the run is stored, none in a slot before the one it
// was taken in, none thrown away, and the run ends after the last.
void tst_HeldStart::restartStampsNoScanEarly()
{
    QFETCH(int, interval);
    QFETCH(int, heldMs);
    const int slotCount = 8;
    SimServer sim(new Sim1586A);
    QVERIFY(sim.listenTcp());
    Sim1586A* fluke = sim.as<Sim1586A>();
    SimFaults held;
    held.holdStartMs = heldMs;
    sim.setFaults(held);
    Collection1586A driver;

    RunInstrumentSetUp::Run run;
    Tool::Struct_AcquisitionDevice d = device(1, kFluke, QStringLiteral("cfg"), interval);
    d.Port_BaudRate = QString::number(sim.tcpPort());
    run.devices << d;
    run.configs << config(d.ChannelConfig, kFluke, {QStringLiteral("℃")});
    RunChannel channel;
    channel.DeviceIndex = 0;
    channel.Offset = QStringLiteral("0");
    channel.Number = QStringLiteral("1-101");
    run.channels << channel;
    run.start = m_clock.now();
    run.end = run.start.addSecs(slotCount * interval);
    const RunInstrumentSetUp setUp(run);

    // Slots 0 and 1 hold their samples; slot 2 began half a second ago.
    RunTiming timing;
    const qint64 originMs = m_clock.monotonicMs() - 2 * interval * 1000 - 500;
    timing.begin(RunTiming::Moment{m_clock.wallAt(originMs), originMs}, interval, slotCount,
                 SampleGrid::Stamp::IntervalEnd);
    const SampleGrid& grid = timing.grid();
    timing.timerStarted({originMs, originMs});
    QDateTime stamp;
    QVERIFY(timing.placeScan(stamp));
    QVERIFY(timing.placeScan(stamp));

    std::atomic<bool> stop{false};
    RunTiming::TimerStart restarted;
    QVERIFY(setUp.reopen({&driver}, stop, &grid, &restarted));
    timing.timerStarted(restarted);
    const QDateTime end = m_clock.wallAt(grid.begins(slotCount));

    Verdict verdict;
    QList<int> read;
    int refused = 0;
    while (!timing.scansEnded()) {
        QStringList values;
        QCOMPARE(RunTiming::awaitScan(&driver, interval, stop, {}, values), RunTiming::Scan::Read);
        const int scan = scanOf(values);
        if (!timing.placeScan(stamp)) {
            ++refused;
            break;
        }
        read << scan;
        verdict.add(scan, fluke->takenAt(scan), stamp, interval);
    }
    // Whatever the instrument still takes.
    m_clock.holdUntil(grid.begins(grid.count()) + heldMs + 2 * interval * 1000);
    fluke->memoryCount();
    QVERIFY(!fluke->running());
    QVERIFY(!read.isEmpty());
    const int first = read.first();
    const int taken = timedScans(fluke, first);
    int inside = 0;
    while (inside < taken && fluke->takenAt(first + inside) < end)
        ++inside;
    const QString what = verdict.summary(read.size(), taken)
                         + QStringLiteral("; %1 taken inside the run (to %2), %3 refused, told %4")
                               .arg(inside)
                               .arg(end.toString(QStringLiteral("ss.zzz")))
                               .arg(refused)
                               .arg(sim.requests().filter(QStringLiteral("TRIG:COUN")).join(' ').trimmed());
    qInfo().noquote() << what;
    QVERIFY2(!fluke->takenAt(first - 1).isValid(), qPrintable(what));
    for (int i = 0; i < read.size(); ++i)
        QCOMPARE(read.at(i), first + i);
    QVERIFY2(verdict.early == 0, qPrintable(what));
    // The restart went out in slot 2 and was told the six scans left.
    QCOMPARE(taken, slotCount - 2);
    QVERIFY2(read.size() == taken, qPrintable(what));
}

QTEST_MAIN(tst_HeldStart)
#include "tst_HeldStart.moc"
