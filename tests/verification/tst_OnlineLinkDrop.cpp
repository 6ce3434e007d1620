// Online runs of Fluke 1586A instruments whose link drops mid-run (a cable
// pulled, a switch restarted) while the instruments go on scanning: every
// scan they took meanwhile is read into its slot once the link is back.
// Time passes as on the machine's own clock, also while a thread waits or
// is held up.
#include "UnstarvedWaits.h"
#include <QtTest>

#include "ModalDriver.h"
#include "PacedClock.h"
#include "ParametersOnLine.h"
#include "ParametersTemp.h"
#include "RunAcquisition.h"
#include "RunInstrumentSetUp.h"
#include "MeasuringFluke.h"
#include "RunFixture.h"
#include "ScriptedPrompt.h"
#include "TimerTrack.h"
#include "support/StrayReplyProxy.h"
#include "common/Clock.h"
#include "core/SimServer.h"
#include "fluke1586a/Collection1586A.h"
#include "fluke1586a/Sim1586A.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace RunFixture;

namespace {
const QString kTime = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kFluke = QStringLiteral("Fluke 1586A");
constexpr int kInterval = 1;
// Outages and broken replies run twice as fast as real time: a thread held
// up on a loaded machine still costs a run a small part of an interval.
constexpr int kPace = 2;

// What the simulator's "DATA?" answers, which the instrument's description
// leaves open: no step of the run may depend on it.
const QString kOldest = QStringLiteral("oldest kept");
const QString kNewest = QStringLiteral("newest kept");
const QString kTakenOff = QStringLiteral("oldest taken off");

void switchData(Sim1586A* sim, const QString& data)
{
    sim->setDataQuery(data == kNewest      ? Sim1586A::DataQuery::NewestKept
                      : data == kTakenOff ? Sim1586A::DataQuery::OldestTaken
                                          : Sim1586A::DataQuery::OldestKept);
}

// The timed scan of the simulator a stored reading of channel 101 came from.
int scanOf(const QString& value)
{
    return qRound((value.toDouble() - Sim1586A::channelValue(101, 0)) / 0.01);
}

// Every sample the run's worker hands over, with the milliseconds of its
// stamp (the database keeps whole seconds).
struct SampleLog
{
    explicit SampleLog(ParametersOnLine* dialog)
    {
        QObject::connect(dialog, &ParametersOnLine::DataHandle_signals, &receiver,
                         [this](QDateTime time, QStringList values) {
                             stamps << time;
                             rows << values;
                         });
    }
    QObject receiver;
    QList<QDateTime> stamps;
    QList<QStringList> rows;
};
} // namespace

class tst_OnlineLinkDrop : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void scansOfTheOutageKeepTheirSlots_data();
    void scansOfTheOutageKeepTheirSlots();
    void noiseAndBrokenRepliesStoreNoReading_data();
    void noiseAndBrokenRepliesStoreNoReading();
    void stopEndsTheRunWhereItCame_data();
    void stopEndsTheRunWhereItCame();
    void silentRightAfterTheStart_data();
    void silentRightAfterTheStart();
    void stopReadsWhatTheMemoryHolds_data();
    void stopReadsWhatTheMemoryHolds();

private:
    // One Fluke 1586A (`channels` of them from 101 on) over TCP or a pty for
    // project 甲, counting `scans` (0: until stopped) from two seconds on.
    bool oneFluke(SimServer& sim, bool pty, const QTemporaryDir& dir, int scans, const Clock& clock, int channels = 1);
    // `atConfirm` runs as the set-up readings are shown, before the start.
    ParametersOnLine* start(const std::function<void()>& atConfirm = {});
    QPushButton* button(ParametersOnLine* dialog);
    QList<Tool::Struct_ParametersData> rows();
    // Waits for `done`, resuming the run whenever it asks the user to.
    bool resumeUntil(ParametersOnLine* dialog, const std::function<bool()>& done, int timeoutMs);

    ScriptedPrompt m_prompt;
    SystemContext m_context;
    std::unique_ptr<ModalDriver<ParametersTemp>> m_confirm;
};

void tst_OnlineLinkDrop::init()
{
    QVERIFY(TestDatabase::reset());
    m_prompt.clear();
    m_context = SystemContext();
    m_context.CurrentUser.Name = QStringLiteral("操作员甲");
    m_context.DataAccuracy = 2;
}

void tst_OnlineLinkDrop::cleanup()
{
    m_confirm.reset();
    Clock::setInstance(nullptr);
}

ParametersOnLine* tst_OnlineLinkDrop::start(const std::function<void()>& atConfirm)
{
    m_confirm = std::make_unique<ModalDriver<ParametersTemp>>([atConfirm](ParametersTemp* dialog) {
        if (atConfirm)
            atConfirm();
        dialog->pt_OK_clicked();
    });
    auto* dialog = new ParametersOnLine;
    dialog->SetSystemContext(&m_context);
    dialog->show();
    return dialog;
}

QPushButton* tst_OnlineLinkDrop::button(ParametersOnLine* dialog)
{
    return dialog->findChild<QPushButton*>(QStringLiteral("pushButton_OK"));
}

QList<Tool::Struct_ParametersData> tst_OnlineLinkDrop::rows()
{
    QList<Tool::Struct_ParametersData> data;
    Tool::getParametersData(data, QStringLiteral("甲"));
    return data;
}

bool tst_OnlineLinkDrop::resumeUntil(ParametersOnLine* dialog, const std::function<bool()>& done, int timeoutMs)
{
    UnstarvedClock waited;
    while (!done()) {
        if (waited.elapsedMs() >= timeoutMs)
            return false;
        if (button(dialog)->text() == QStringLiteral("继续")) {
            m_prompt.choices.enqueue(QStringLiteral("继续"));
            dialog->pt_OK_clicked();
        }
        QTest::qWait(20);
    }
    return true;
}

void tst_OnlineLinkDrop::scansOfTheOutageKeepTheirSlots_data()
{
    QTest::addColumn<int>("instruments");
    QTest::addColumn<int>("scans");     // the run's count; 0 until stopped
    QTest::addColumn<int>("outage");    // intervals the link is down or silent
    QTest::addColumn<QString>("cut");   // where in the exchange the link goes, and how
    QTest::addColumn<bool>("firstToo"); // with two instruments: both links go, else the second's
    QTest::addColumn<bool>("pty");      // a serial line, else TCP
    QTest::addColumn<bool>("finished"); // a counted run's instrument took its last scan meanwhile
    QTest::addColumn<int>("startHeldMs"); // the instrument got to the run's start this much later
    QTest::addColumn<QString>("data"); // what the simulator's "DATA?" answers (kDataMeanings)
    // A counted run's count outlasts its outage and the reconnection's
    // waits on a silent link by some intervals: one that ended meanwhile
    // with scans held is set up again ("finished").
    // "answered": down as the last instrument answered a read ("DATA:READ?",
    // which takes the scan off its memory), before the count that proves
    // the answer its own: that scan is the one the outage may cost, its
    // slot reported;
    // "count": down as the instrument answered that it holds no scan (the
    // run asks again half a second later); "read": down as the instrument
    // takes the scan off for the read, its answer lost (the counts show it
    // gone: reported); "question": down there as well, and again for an
    // interval on the reconnection's TRIG:COUN?; "untaken": down as the
    // read goes out, before the instrument takes it (the scan stays in its
    // memory, the answer never comes: the run reads it again after the
    // reconnection). "read, then the other's": the first one's link goes as
    // in "read"; the second's goes the same way as the recovery reads past
    // its scan of the row lost, and comes back an outage later.
    // "silent…": the same places, the port still opening but nothing
    // answered ("silent" as "answered").
    QTest::newRow("counted, down 1 interval after a count") << 1 << 12 << 1 << "count" << true << false << false << 0 << kOldest;
    QTest::newRow("counted, down 1 interval") << 1 << 12 << 1 << "answered" << true << false << false << 0 << kOldest;
    QTest::newRow("counted, down 3 intervals") << 1 << 14 << 3 << "answered" << true << false << false << 0 << kOldest;
    QTest::newRow("counted, down 8 intervals, finished meanwhile") << 1 << 9 << 8 << "answered" << true << false << true << 0 << kOldest;
    QTest::newRow("until stopped, down 1 interval") << 1 << 0 << 1 << "answered" << true << false << false << 0 << kOldest;
    QTest::newRow("until stopped, down 3 intervals after a count") << 1 << 0 << 3 << "count" << true << false << false << 0 << kOldest;
    QTest::newRow("until stopped, down 8 intervals") << 1 << 0 << 8 << "answered" << true << false << false << 0 << kOldest;
    QTest::newRow("two, counted, both down 3 intervals") << 2 << 14 << 3 << "answered" << true << false << false << 0 << kOldest;
    QTest::newRow("two, until stopped, the second down 8 intervals") << 2 << 0 << 8 << "answered" << false << false << false << 0 << kOldest;
    QTest::newRow("counted, down 3 intervals and again on TRIG:COUN?")
        << 1 << 18 << 3 << "question" << true << false << false << 0 << kOldest;
    QTest::newRow("counted, down as a read takes its scan off, unanswered")
        << 1 << 14 << 3 << "read" << true << false << false << 0 << kOldest;
    QTest::newRow("two, until stopped, the second down as a read takes its scan off, unanswered")
        << 2 << 0 << 3 << "read" << false << false << false << 0 << kOldest;
    QTest::newRow("two, counted, both down as a read of the second's takes its scan off, unanswered")
        << 2 << 14 << 1 << "read" << true << false << false << 0 << kOldest;
    QTest::newRow("two, counted, the first down as a read takes its scan off, then the second in the recovery")
        << 2 << 22 << 2 << "read, then the other's" << true << false << false << 0 << kOldest;
    QTest::newRow("silent, counted, 3 intervals as a read takes its scan off, unanswered")
        << 1 << 22 << 3 << "silent read" << true << false << false << 0 << kOldest;
    QTest::newRow("silent pty, two, counted, both 3 intervals as a read of the second's takes its scan off, unanswered")
        << 2 << 22 << 3 << "silent read" << true << true << false << 0 << kOldest;
    QTest::newRow("counted, down 1 interval as a read goes out, before the instrument takes it")
        << 1 << 12 << 1 << "untaken" << true << false << false << 0 << kOldest;
    QTest::newRow("two, counted, both down 3 intervals as the second's read goes out, before it takes it")
        << 2 << 14 << 3 << "untaken" << true << false << false << 0 << kOldest;
    QTest::newRow("silent, counted, 1 interval") << 1 << 20 << 1 << "silent" << true << false << false << 0 << kOldest;
    QTest::newRow("silent, until stopped, 3 intervals") << 1 << 0 << 3 << "silent" << true << false << false << 0 << kOldest;
    QTest::newRow("silent, counted, 8 intervals") << 1 << 27 << 8 << "silent" << true << false << false << 0 << kOldest;
    QTest::newRow("silent, counted, 12 intervals") << 1 << 32 << 12 << "silent" << true << false << false << 0 << kOldest;
    QTest::newRow("silent, two, counted, the second 3 intervals") << 2 << 22 << 3 << "silent" << false << false << false << 0 << kOldest;
    QTest::newRow("silent, two, until stopped, both 8 intervals") << 2 << 0 << 8 << "silent" << true << false << false << 0 << kOldest;
    QTest::newRow("silent, counted, 3 intervals and again on TRIG:COUN?")
        << 1 << 24 << 3 << "silent question" << true << false << false << 0 << kOldest;
    QTest::newRow("silent, counted, 3 intervals as a read goes out, before the instrument takes it")
        << 1 << 22 << 3 << "silent untaken" << true << false << false << 0 << kOldest;
    QTest::newRow("silent pty, counted, 1 interval") << 1 << 20 << 1 << "silent" << true << true << false << 0 << kOldest;
    QTest::newRow("silent pty, until stopped, 8 intervals") << 1 << 0 << 8 << "silent" << true << true << false << 0 << kOldest;
    QTest::newRow("silent pty, two, until stopped, the second 12 intervals")
        << 2 << 0 << 12 << "silent" << false << true << false << 0 << kOldest;
    QTest::newRow("silent pty, two, counted, both 3 intervals") << 2 << 22 << 3 << "silent" << true << true << false << 0 << kOldest;
    QTest::newRow("counted, down 1 interval, the start held up 500 ms")
        << 1 << 12 << 1 << "answered" << true << false << false << 500 << kOldest;
    QTest::newRow("counted, down 3 intervals, the start held up 2,500 ms")
        << 1 << 14 << 3 << "answered" << true << false << false << 2500 << kOldest;
    QTest::newRow("silent pty, counted, 3 intervals, the start held up 2,500 ms")
        << 1 << 22 << 3 << "silent" << true << true << false << 2500 << kOldest;
    for (const QString data : {kNewest, kTakenOff}) {
        QTest::addRow("DATA? %s, counted, down 3 intervals", qPrintable(data))
            << 1 << 14 << 3 << "answered" << true << false << false << 0 << data;
        QTest::addRow("DATA? %s, silent pty, two, counted, both 3 intervals", qPrintable(data))
            << 2 << 22 << 3 << "silent" << true << true << false << 0 << data;
        QTest::addRow("DATA? %s, counted, down 1 interval as a read goes out, before the instrument takes it",
                      qPrintable(data))
            << 1 << 12 << 1 << "untaken" << true << false << false << 0 << data;
    }
}

// The link goes after the third sample, at the point of the exchange the
// row names, and comes back some intervals later; the instruments kept
// their timers and memories. Every scan they took inside the run is stored,
// in the slot it was taken in (never an earlier one), but the one a read
// took off the memory whose answer the link cut before its proof: its slot
// is reported. The instruments are neither reset nor started again.
// A counted run's whole count held cannot be told from a full memory: the
// instruments are set up again after the run's end, the held scans a
// reported gap.
void tst_OnlineLinkDrop::scansOfTheOutageKeepTheirSlots()
{
    QFETCH(int, instruments);
    QFETCH(int, scans);
    QFETCH(int, outage);
    QFETCH(QString, cut);
    QFETCH(bool, firstToo);
    QFETCH(bool, pty);
    QFETCH(bool, finished);
    QFETCH(int, startHeldMs);
    QFETCH(QString, data);
    const bool silent = cut.startsWith(QLatin1String("silent"));
    const bool again = cut.endsWith(QLatin1String("question"));
    // (A finished run is set up again, and its held scans reported.)
    const bool untaken = cut.endsWith(QLatin1String("untaken"));
    const bool thenOther = cut.endsWith(QLatin1String("then the other's"));
    const bool takenOff = cut.endsWith(QLatin1String("read")) || again || untaken || thenOther;
    // The scans read whose answer the link cut before its proof: each such
    // row is reported (the second one's, read past after the first one's
    // row was lost, costs no other row).
    const int lost = cut == QLatin1String("count") || untaken ? 0 : 1;
    // A counted timer found with its whole count held may be one whose
    // memory stopped storing while another timer runs on: set up again.
    const bool setUpAgain = finished;
    PacedClock clock(kPace);
    ScopedClock installed(&clock);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::vector<std::unique_ptr<SimServer>> sims;
    QList<RunChannel> channels;
    for (int i = 0; i < instruments; ++i) {
        // Answers at once: the run reads on after an outage only once it has
        // seen a scan come between two answers of its count less than half
        // an interval apart, which answers of 100-450 ms at 1 s never allow
        // (it then sets up again); which scans keep their slots is this
        // test's point.
        sims.push_back(std::make_unique<SimServer>(
            MeasuringFluke::make(MeasuringFluke::kMeasureMsPerChannel, SerialAnswers::kAtOnce)));
        switchData(sims.back()->as<Sim1586A>(), data);
        if (startHeldMs > 0) {
            SimFaults held = sims.back()->instrument()->faults();
            held.holdStartMs = startHeldMs;
            sims.back()->instrument()->setFaults(held);
        }
        const QString name = QStringLiteral("cfg%1").arg(i);
        m_context.ConfigList << config(name, kFluke, {QStringLiteral("℃")});
        Tool::Struct_AcquisitionDevice d = device(i + 1, kFluke, name, kInterval);
        if (pty) {
            QVERIFY(sims.back()->openPty(dir.filePath(QStringLiteral("ttyFLUKE%1").arg(i))));
            d.SignalMode = QStringLiteral("串口");
            d.IP_COM = sims.back()->ptyPath();
            d.Port_BaudRate = QStringLiteral("9600");
        } else {
            QVERIFY(sims.back()->listenTcp());
            d.Port_BaudRate = QString::number(sims.back()->tcpPort());
        }
        m_context.DeviceList << d;
        RunChannel channel;
        channel.DeviceIndex = i;
        channel.State = QStringLiteral("合格");
        channel.Offset = QStringLiteral("0");
        channel.Number = QStringLiteral("%1-101").arg(i + 1);
        channel.Label = QStringLiteral("%1-CH101").arg(i + 1);
        channel.Unit = QStringLiteral("℃");
        m_context.ChannelList << channel;
        m_context.CalibrationSource << QStringLiteral("空");
    }
    m_context.ProjectList = {project(QStringLiteral("甲"), QStringLiteral("V-1"))};
    const QDateTime startAt = QDateTime::fromString(clock.now().addSecs(2).toString(kTime), kTime);
    m_context.Start = startAt.toString(kTime);
    m_context.End = startAt.addSecs(scans * kInterval).toString(kTime);

    std::unique_ptr<ParametersOnLine> dialog(start());
    SampleLog log(dialog.get());
    QTRY_VERIFY2_WITH_TIMEOUT(log.rows.size() >= 3, qPrintable(m_prompt.messages().join(QLatin1Char('\n'))), 60000);
    std::vector<SimInstrument*> hit;
    for (int i = 0; i < instruments; ++i) {
        if (thenOther ? i == 0 : (firstToo || i == instruments - 1))
            hit.push_back(sims.at(i)->instrument());
    }
    const auto restore = [&] {
        for (SimInstrument* sim : hit) {
            sim->setLinkDown(false);
            sim->setLinkSilent(false);
        }
    };
    // The last one's link goes at its point of the exchange, whenever the
    // run gets there, and the others' with it.
    SimInstrument::LinkCut at{QStringLiteral("DATA:READ?"), QString(), !takenOff, silent, {}};
    if (cut == QLatin1String("count"))
        at = {QStringLiteral("DATA:POIN?"), QStringLiteral("0"), true, false, {}};
    at.taken = !untaken;
    at.with = QList<SimInstrument*>(hit.cbegin(), hit.cend() - 1);
    hit.back()->cutLinkAt(at);
    QTRY_VERIFY_WITH_TIMEOUT(hit.back()->linkCut(), 60000);
    // The run reads nothing of the second one until the first one is back:
    // its next taking off is the one of the row the recovery completes.
    if (thenOther)
        sims.back()->instrument()->cutLinkAt({QStringLiteral("DATA:READ?"), QString(), false, false, {}});
    const qint64 downMs = clock.monotonicMs();
    const int before = log.rows.size();
    QTRY_VERIFY_WITH_TIMEOUT(clock.monotonicMs() >= downMs + outage * kInterval * 1000, 60000);
    if (again) {
        // Back for the reconnection's first questions only.
        hit.front()->cutLinkAt({QStringLiteral("TRIG:COUN?"), QString(), false, silent, {}});
        restore();
        QVERIFY(resumeUntil(dialog.get(), [&] { return hit.front()->linkCut(); }, 60000));
        const qint64 againMs = clock.monotonicMs();
        QTRY_VERIFY_WITH_TIMEOUT(clock.monotonicMs() >= againMs + kInterval * 1000, 60000);
    }
    if (thenOther) {
        restore();
        QVERIFY(resumeUntil(dialog.get(), [&] { return sims.back()->instrument()->linkCut(); }, 60000));
        const qint64 otherMs = clock.monotonicMs();
        QTRY_VERIFY_WITH_TIMEOUT(clock.monotonicMs() >= otherMs + outage * kInterval * 1000, 60000);
        hit = {sims.back()->instrument()};
    }
    restore();
    if (finished)
        QVERIFY(!sims.front()->as<Sim1586A>()->running());
    else
        // Its own timer still: on a slow machine a counted one may have
        // taken its last scan by now, which is no set-up.
        QCOMPARE(sims.front()->as<Sim1586A>()->timerStarts(), 1);

    if (scans > 0) {
        QVERIFY(resumeUntil(dialog.get(), [&] { return button(dialog.get())->text() == QStringLiteral("结束"); },
                            180000));
    } else {
        // Past the outage's scans and a few more.
        QVERIFY(resumeUntil(dialog.get(), [&] { return log.rows.size() >= before + outage + 8; }, 180000));
        m_prompt.choices.enqueue(QStringLiteral("保存"));
        dialog->pt_OK_clicked();
        QTRY_COMPARE_WITH_TIMEOUT(button(dialog.get())->text(), QStringLiteral("结束"), 60000);
    }
    QTRY_VERIFY(!dialog->isWorking());
    QCoreApplication::sendPostedEvents(dialog.get(), QEvent::MetaCall);

    QStringList told;
    for (int i = 0; i < log.rows.size(); ++i) {
        QStringList scanNumbers;
        for (const QString& value : log.rows.at(i))
            scanNumbers << QString::number(scanOf(value));
        told << log.stamps.at(i).toString(QStringLiteral("hh:mm:ss.zzz")) + " " + scanNumbers.join('/');
    }
    const QString all = told.join(QStringLiteral(", "));
    QStringList setUps;
    for (const std::unique_ptr<SimServer>& sim : sims)
        setUps << QString::number(sim->as<Sim1586A>()->timerStarts());
    qInfo().noquote() << QTest::currentDataTag() << ": timers started" << setUps.join('/') << ", missed"
                      << dialog->missedSamples() << ":" << all;
    // Stored, each of them.
    QCOMPARE(rows().size(), log.rows.size());
    // The timer each row's scans were taken on: the first, throughout.
    QVector<int> timerOf(log.rows.size(), 1);
    for (int i = 0; i < instruments; ++i) {
        Sim1586A* sim = sims.at(i)->as<Sim1586A>();
        int timer = 1;
        const int first = scanOf(log.rows.first().at(i));
        int lag = -1;
        for (int row = 0; row < log.rows.size(); ++row) {
            const int scan = scanOf(log.rows.at(row).at(i));
            if (i == 0)
                timerOf[row] = timer;
            else
                QVERIFY2(timerOf.at(row) == timer,
                         qPrintable(QStringLiteral("instrument %1, row %2: the row mixes timers: %3").arg(i).arg(row).arg(all)));
            // A row per scan, in the slot of its scan: a scan lost leaves
            // its slot to the gap.
            const qint64 slot = log.stamps.first().msecsTo(log.stamps.at(row)) / (kInterval * 1000);
            QVERIFY2(setUpAgain || scan == first + slot,
                     qPrintable(QStringLiteral("instrument %1, timer %2: %3").arg(i).arg(timer).arg(all)));
            QVERIFY2(!setUpAgain || scan == first + row,
                     qPrintable(QStringLiteral("instrument %1, timer %2: %3").arg(i).arg(timer).arg(all)));
            const QDateTime taken = sim->takenAt(scan, timer);
            QVERIFY2(taken.isValid(), qPrintable(QStringLiteral("instrument %1, timer %2, scan %3 never taken: %4")
                                                     .arg(i).arg(timer).arg(scan).arg(all)));
            const qint64 after = taken.msecsTo(log.stamps.at(row));
            const QString what = QStringLiteral("instrument %1, timer %2, scan %3 taken %4, stamped %5 ms after: %6")
                                     .arg(i)
                                     .arg(timer)
                                     .arg(scan)
                                     .arg(taken.toString(QStringLiteral("hh:mm:ss.zzz")))
                                     .arg(after)
                                     .arg(all);
            // Dated at the end of the interval it was taken in: never before
            // it was taken, and every one of a timer as far after it as its
            // first.
            QVERIFY2(after >= 0, qPrintable(what));
            const int late = after <= 0 ? 0 : int((after - 1) / (kInterval * 1000));
            if (lag < 0)
                lag = late;
            QVERIFY2(late == lag && (lag <= 1 || timer > 1), qPrintable(what));
        }
        // Set up again once the count ended: no scan of the new timer
        // falls inside the run.
        QCOMPARE(timer, 1);
        QCOMPARE(sim->timerStarts(), setUpAgain ? 2 : 1);
        // From the first scan of the run's timer on.
        QVERIFY2(!sim->takenAt(scanOf(log.rows.first().at(i)) - 1, 1).isValid(), qPrintable(all));
    }
    for (int row = 1; row < log.stamps.size(); ++row) {
        const qint64 step = log.stamps.at(row - 1).msecsTo(log.stamps.at(row));
        QVERIFY2(step >= kInterval * 1000, qPrintable(all));
    }
    const QStringList audit = TestDatabase::auditLines();
    if (scans > 0)
        QVERIFY(audit.contains(QStringLiteral("数据验证|采集结束")));
    QStringList got;
    for (const std::unique_ptr<SimServer>& sim : sims) {
        QStringList lines;
        for (const QString& request : sim->requests())
            lines << request.trimmed();
        got << lines.join(QLatin1Char(' '));
        // Never reset but for a set-up, and then each once again.
        QCOMPARE(lines.count(QStringLiteral("*RST")), setUpAgain ? 2 : 1);
        QCOMPARE(lines.count(QStringLiteral("DATA:CLE")), setUpAgain ? 2 : 1);
        QCOMPARE(lines.count(QStringLiteral("INIT")), setUpAgain ? 2 : 1);
        // The memory read by "DATA:READ?" alone.
        QCOMPARE(lines.count(QStringLiteral("DATA?")), 0);
    }
    if (setUpAgain) {
        // The scans held when the count ended: reported, every slot of the
        // run stored or reported.
        QVERIFY(dialog->missedSamples() > 0);
        QVERIFY2(!audit.filter(QStringLiteral("未采集到数据")).isEmpty(), qPrintable(audit.join('\n')));
        // A set-up whose start is answered past a slot's boundary dates its
        // scans from the answer and adds the one slot that takes.
        if (scans > 0) {
            const int runSlots = log.rows.size() + dialog->missedSamples();
            QVERIFY2(runSlots == scans || runSlots == scans + 1, qPrintable(all));
        }
        return;
    }
    if (scans > 0)
        QCOMPARE(log.rows.size(), scans - lost);
    QCOMPARE(dialog->missedSamples(), lost);
    QCOMPARE(audit.filter(QStringLiteral("未采集到数据")).isEmpty(), lost == 0);
    QCOMPARE(m_prompt.messages().filter(QStringLiteral("不完整")).isEmpty(), lost == 0);
}

void tst_OnlineLinkDrop::noiseAndBrokenRepliesStoreNoReading_data()
{
    QTest::addColumn<QString>("fault"); // "noise": bare integer lines while the link is silent;
                                        // "stray ...": an earlier reply sent again around one
                                        // DATA:READ? answer; else the reading fault of one
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("pty");
    // Every fault over TCP; over a serial line those whose bytes cross it
    // differently (a line cut in two, lines of noise, a longer line).
    for (const int channels : {1, 2}) {
        QTest::addRow("TCP, %d channel(s), noise while silent", channels) << "noise" << channels << false;
        QTest::addRow("TCP, %d channel(s), cut, finished by CR LF", channels) << "cut crlf" << channels << false;
        QTest::addRow("TCP, %d channel(s), cut, finished by a digit", channels) << "cut digit" << channels << false;
        QTest::addRow("TCP, %d channel(s), cut, finished by another scan's tail", channels)
            << "cut tail" << channels << false;
    }
    QTest::newRow("TCP, a field too many") << "more" << 2 << false;
    QTest::newRow("TCP, a field too few") << "fewer" << 2 << false;
    QTest::newRow("TCP, a field no number") << "text" << 2 << false;
    QTest::newRow("pty, 1 channel, noise while silent") << "noise" << 1 << true;
    QTest::newRow("pty, 1 channel, cut, finished by CR LF") << "cut crlf" << 1 << true;
    QTest::newRow("pty, 1 channel, cut, finished by a digit") << "cut digit" << 1 << true;
    QTest::newRow("pty, 2 channels, cut, finished by another scan's tail") << "cut tail" << 2 << true;
    QTest::newRow("pty, a field too many") << "more" << 2 << true;
    // An earlier reply sent again just after the question, so that it comes
    // before the answer, or right after the answer.
    QTest::newRow("TCP, 1 channel, a count line 0 before the answer") << "stray count before" << 1 << false;
    QTest::newRow("pty, 1 channel, a count line 0 before the answer") << "stray count before" << 1 << true;
    for (const int channels : {1, 3}) {
        QTest::addRow("TCP, %d channel(s), the scan before's line before the answer", channels)
            << "stray scan before" << channels << false;
        QTest::addRow("pty, %d channel(s), the scan before's line before the answer", channels)
            << "stray scan before" << channels << true;
    }
    QTest::newRow("TCP, 1 channel, the scan before's line right after the answer") << "stray scan after" << 1 << false;
    QTest::newRow("pty, 3 channels, the scan before's line right after the answer") << "stray scan after" << 3 << true;
}

// A run of 14 scans at 1 s whose link, after the third sample, brings what
// no instrument sent for the question asked: lines of noise while it is
// silent for four intervals, or one scan's answer cut and finished by
// something else, or with a field too many, too few or no number, or an
// earlier reply sent again before or after a scan's answer (a late reply, a
// line sent twice): then the scan of that answer is no reading; it is read
// again where the memory still holds it, else reported missing. No row
// holds a reading the instrument did not take as it took it, every slot of
// the run is stored or reported missing, and no row sits in a slot before
// its scan (a read count ahead of the instrument's would put every later
// one a slot late, and one behind it early).
void tst_OnlineLinkDrop::noiseAndBrokenRepliesStoreNoReading()
{
    QFETCH(QString, fault);
    QFETCH(int, channels);
    QFETCH(bool, pty);
    constexpr int kScans = 14;
    PacedClock clock(kPace);
    ScopedClock installed(&clock);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SimServer server(MeasuringFluke::make());
    Sim1586A* sim = server.as<Sim1586A>();
    // Stray lines come through a proxy on the run's link.
    const bool stray = fault.startsWith(QLatin1String("stray"));
    std::unique_ptr<SimServer> proxy;
    if (stray) {
        QVERIFY(server.listenTcp());
        proxy = std::make_unique<SimServer>(new StrayReplyProxy(server.tcpPort()));
    }
    QVERIFY(oneFluke(stray ? *proxy : server, pty, dir, kScans, clock, channels));

    std::unique_ptr<ParametersOnLine> dialog(start());
    SampleLog log(dialog.get());
    QTRY_VERIFY2_WITH_TIMEOUT(log.rows.size() >= 3, qPrintable(m_prompt.messages().join(QLatin1Char('\n'))), 60000);
    SimFaults faults = SerialAnswers::faults();
    if (fault == QLatin1String("noise")) {
        faults.noiseWhileSilent = QStringList{QStringLiteral("7"), QStringLiteral("2"), QStringLiteral("3")};
        // One every 300 ms of the run's time (the simulator's is real).
        faults.noiseEveryMs = 300 / kPace;
        server.setFaults(faults);
        // Silent as the instrument answers a count, the run's next question
        // being one that noise can answer.
        sim->cutLinkAt({QStringLiteral("DATA:POIN?"), QString(), true, true, {}});
        QTRY_VERIFY_WITH_TIMEOUT(sim->linkCut(), 60000);
        const qint64 silentMs = clock.monotonicMs();
        QTRY_VERIFY_WITH_TIMEOUT(clock.monotonicMs() >= silentMs + 4 * kInterval * 1000, 60000);
        sim->setLinkSilent(false);
    } else if (stray) {
        StrayReplyProxy* strays = proxy->as<StrayReplyProxy>();
        const bool count = fault.contains(QLatin1String("count"));
        strays->arm({QStringLiteral("DATA:READ?"), 0, count ? QStringLiteral("DATA:POIN?") : QString(),
                     count ? QStringLiteral("0") : QString(), fault.endsWith(QLatin1String("after"))});
        QTRY_COMPARE_WITH_TIMEOUT(strays->sent().size(), 1, 60000);
    } else {
        // A cut answer goes on 1.5 s later in real time, the time the reader
        // measures a stall in: past the 0.5 s a line may stop for, and at
        // this pace still within the read's wait (5 s of the run's time,
        // 2.5 s real).
        faults.readingFault = fault;
        faults.readingFaults = 1;
        server.setFaults(faults);
        QTRY_VERIFY_WITH_TIMEOUT(sim->faultedScans().size() == 1, 60000);
    }
    QVERIFY(resumeUntil(dialog.get(), [&] { return button(dialog.get())->text() == QStringLiteral("结束"); }, 180000));
    QTRY_VERIFY(!dialog->isWorking());
    QCoreApplication::sendPostedEvents(dialog.get(), QEvent::MetaCall);

    QStringList told;
    for (int i = 0; i < log.rows.size(); ++i)
        told << log.stamps.at(i).toString(QStringLiteral("hh:mm:ss.zzz")) + " " + log.rows.at(i).join('/');
    const QString all = QStringLiteral("timers %1, missed %2, faulted %3: %4")
                            .arg(sim->timerStarts())
                            .arg(dialog->missedSamples())
                            .arg(QString::number(sim->faultedScans().value(0, -1)), told.join(QStringLiteral(", ")));
    qInfo().noquote() << QTest::currentDataTag() << all;
    QCOMPARE(rows().size(), log.rows.size());
    // Each row a scan of the instrument's as it took it, on the timer it
    // belongs to: a set-up starts the numbering again at 0.
    int timer = 1;
    int previous = -1;
    for (int row = 0; row < log.rows.size(); ++row) {
        const QStringList& values = log.rows.at(row);
        QCOMPARE(values.size(), channels);
        const int scan = scanOf(values.first());
        if (scan <= previous)
            ++timer;
        previous = scan;
        QVERIFY2(timer <= sim->timerStarts(), qPrintable(all));
        for (int c = 0; c < channels; ++c)
            QVERIFY2(values.at(c) == Sim1586A::valueText(101 + c, scan),
                     qPrintable(QStringLiteral("row %1 is no scan the instrument took: %2").arg(row).arg(all)));
        const QDateTime taken = sim->takenAt(scan, timer);
        QVERIFY2(taken.isValid(), qPrintable(QStringLiteral("row %1: scan %2 never taken: %3").arg(row).arg(scan).arg(all)));
        QVERIFY2(taken.msecsTo(log.stamps.at(row)) >= 0,
                 qPrintable(QStringLiteral("row %1 stamped before its scan: %2").arg(row).arg(all)));
        // On the run's first timer: one set up again dates its scans from
        // the answer to its start, later by as much as that took.
        QVERIFY2(timer > 1 || taken.msecsTo(log.stamps.at(row)) <= 2 * kInterval * 1000,
                 qPrintable(QStringLiteral("row %1 stamped slots after its scan: %2").arg(row).arg(all)));
    }
    // Every slot stored or reported; a set-up whose start is answered past
    // a slot's boundary adds the one slot that takes.
    const int runSlots = log.rows.size() + dialog->missedSamples();
    QVERIFY2(runSlots == kScans || (sim->timerStarts() > 1 && runSlots == kScans + 1), qPrintable(all));
    if (dialog->missedSamples() > 0)
        QVERIFY2(!TestDatabase::auditLines().filter(QStringLiteral("未采集到数据")).isEmpty(), qPrintable(all));
    QVERIFY(TestDatabase::auditLines().contains(QStringLiteral("数据验证|采集结束")));
}

bool tst_OnlineLinkDrop::oneFluke(SimServer& sim, bool pty, const QTemporaryDir& dir, int scans, const Clock& clock,
                                  int channels)
{
    QStringList units;
    for (int c = 0; c < channels; ++c)
        units << QStringLiteral("℃");
    m_context.ConfigList = {config(QStringLiteral("cfg0"), kFluke, units)};
    Tool::Struct_AcquisitionDevice d = device(1, kFluke, QStringLiteral("cfg0"), kInterval);
    if (pty) {
        if (!sim.openPty(dir.filePath(QStringLiteral("ttyFLUKE"))))
            return false;
        d.SignalMode = QStringLiteral("串口");
        d.IP_COM = sim.ptyPath();
        d.Port_BaudRate = QStringLiteral("9600");
    } else {
        if (!sim.listenTcp())
            return false;
        d.Port_BaudRate = QString::number(sim.tcpPort());
    }
    m_context.DeviceList = {d};
    m_context.ChannelList.clear();
    m_context.CalibrationSource.clear();
    for (int c = 0; c < channels; ++c) {
        RunChannel channel;
        channel.DeviceIndex = 0;
        channel.State = QStringLiteral("合格");
        channel.Offset = QStringLiteral("0");
        channel.Number = QStringLiteral("1-%1").arg(101 + c);
        channel.Label = QStringLiteral("1-CH%1").arg(101 + c);
        channel.Unit = QStringLiteral("℃");
        m_context.ChannelList << channel;
        m_context.CalibrationSource << QStringLiteral("空");
    }
    m_context.ProjectList = {project(QStringLiteral("甲"), QStringLiteral("V-1"))};
    const QDateTime startAt = QDateTime::fromString(clock.now().addSecs(2).toString(kTime), kTime);
    m_context.Start = startAt.toString(kTime);
    m_context.End = startAt.addSecs(scans * kInterval).toString(kTime);
    return true;
}

void tst_OnlineLinkDrop::stopEndsTheRunWhereItCame_data()
{
    QTest::addColumn<QString>("during"); // "catch-up", "outage" or "reconnection"
    QTest::addColumn<int>("read");       // catch-up: scans read after the outage before the stop
    QTest::addColumn<bool>("pty");
    QTest::addColumn<bool>("takingOff"); // the link goes as a read takes its scan off, unanswered
    QTest::addColumn<QString>("data");   // what the simulator's "DATA?" answers
    QTest::newRow("catch-up, stopped after 1 scan") << "catch-up" << 1 << false << false << kOldest;
    QTest::newRow("catch-up, stopped after 4 scans") << "catch-up" << 4 << false << false << kOldest;
    QTest::newRow("catch-up, stopped after 7 scans") << "catch-up" << 7 << false << false << kOldest;
    QTest::newRow("pty, catch-up, stopped after 4 scans") << "catch-up" << 4 << true << false << kOldest;
    QTest::newRow("outage, stopped while the run waits for 继续") << "outage" << 0 << false << false << kOldest;
    QTest::newRow("pty, outage, stopped while the run waits for 继续") << "outage" << 0 << true << false << kOldest;
    QTest::newRow("reconnection, stopped while it waits for an answer") << "reconnection" << 0 << false << false << kOldest;
    QTest::newRow("pty, reconnection, stopped while it waits for an answer") << "reconnection" << 0 << true << false << kOldest;
    QTest::newRow("taking off, outage, stopped while the run waits for 继续") << "outage" << 0 << false << true << kOldest;
    QTest::newRow("taking off, catch-up, stopped after 1 scan") << "catch-up" << 1 << false << true << kOldest;
    for (const QString data : {kNewest, kTakenOff}) {
        QTest::addRow("DATA? %s, catch-up, stopped after 4 scans", qPrintable(data))
            << "catch-up" << 4 << false << false << data;
        QTest::addRow("DATA? %s, pty, outage, stopped while the run waits for 继续", qPrintable(data))
            << "outage" << 0 << true << false << data;
    }
}

// A run until stopped loses its link (a network link goes down, a serial
// line falls silent) for kOutage intervals while the instrument goes on
// scanning; the user stops it after 继续, while the run reads the scans the
// instrument kept, or before, while it waits for the user or reconnects.
// The run ends where the stop came, as a run ends at its end: every scan
// the instrument took up to the stop is stored where the link carries, and
// reported as the gap where it does not; none taken after the stop is
// stored, none stamped before it was taken. The scan whose read the link
// cut before its proof (its answer come or not) was taken off the memory:
// its slot is reported. After 继续 the button tells that the run
// reconnects, and it stops the run.
void tst_OnlineLinkDrop::stopEndsTheRunWhereItCame()
{
    QFETCH(QString, during);
    QFETCH(int, read);
    QFETCH(bool, pty);
    QFETCH(bool, takingOff);
    QFETCH(QString, data);
    constexpr int kOutage = 10;
    PacedClock clock(1);
    ScopedClock installed(&clock);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Answers at once, for the catch-up after the outage: see
    // scansOfTheOutageKeepTheirSlots.
    SimServer sim(MeasuringFluke::make(MeasuringFluke::kMeasureMsPerChannel, SerialAnswers::kAtOnce));
    QVERIFY(oneFluke(sim, pty, dir, 0, clock));
    Sim1586A* fluke = sim.as<Sim1586A>();
    switchData(fluke, data);
    std::unique_ptr<ParametersOnLine> dialog(start());
    SampleLog log(dialog.get());
    QLineEdit* info = dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Information"));
    QVERIFY(info);
    QTRY_VERIFY2_WITH_TIMEOUT(log.rows.size() >= 3, qPrintable(m_prompt.messages().join(QLatin1Char('\n'))), 60000);
    fluke->cutLinkAt({QStringLiteral("DATA:READ?"), QString(), !takingOff, pty, {}});
    QTRY_VERIFY_WITH_TIMEOUT(fluke->linkCut(), 60000);
    const qint64 downMs = clock.monotonicMs();
    QTRY_COMPARE_WITH_TIMEOUT(button(dialog.get())->text(), QStringLiteral("继续"), 60000);
    QCOMPARE(info->text(), QStringLiteral("通讯中断，等待继续..."));
    // The run's samples up to the outage, the last read before it not: its
    // answer was never proved.
    const int before = log.rows.size();
    QTRY_VERIFY_WITH_TIMEOUT(clock.monotonicMs() >= downMs + kOutage * kInterval * 1000, 60000);

    if (during != QLatin1String("outage")) {
        if (during == QLatin1String("reconnection")) {
            // Back for the reconnection's first questions only.
            fluke->cutLinkAt({QStringLiteral("TRIG:COUN?"), QString(), false, true, {}});
        } else {
            // It takes its time to answer, as a real one does: the run reads
            // the scans it kept a few a second, and the stop comes while
            // some are left.
            SimFaults slow = fluke->faults();
            slow.delayMs = 100;
            fluke->setFaults(slow);
        }
        fluke->setLinkDown(false);
        fluke->setLinkSilent(false);
        m_prompt.choices.enqueue(QStringLiteral("继续"));
        dialog->pt_OK_clicked();
        // Told at once, before the run has tried anything: it reconnects,
        // and the button stops it.
        QCOMPARE(button(dialog.get())->text(), QStringLiteral("停止"));
        QVERIFY(button(dialog.get())->isEnabled());
        QCOMPARE(info->text(), QStringLiteral("通讯中断，正在重新连接..."));
        if (during == QLatin1String("reconnection")) {
            QTRY_VERIFY_WITH_TIMEOUT(fluke->linkCut(), 60000);
            QCOMPARE(button(dialog.get())->text(), QStringLiteral("停止"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(log.rows.size() >= before + read, 60000);
            QCOMPARE(info->text(), QStringLiteral("采集中..."));
        }
    }
    const int asked = m_prompt.shown.size();
    const int readAtStop = log.rows.size();
    if (during == QLatin1String("outage"))
        m_prompt.choices.enqueue(QStringLiteral("终止"));
    m_prompt.choices.enqueue(QStringLiteral("保存"));
    const QDateTime stopFrom = clock.now();
    dialog->pt_OK_clicked();
    const QDateTime stopTo = clock.now();
    QVERIFY(m_prompt.shown.size() > asked);
    QCOMPARE(m_prompt.shown.at(asked).text,
             during == QLatin1String("outage") ? QStringLiteral("是否终止项目？") : QStringLiteral("是否保存采集数据？"));
    QTRY_COMPARE_WITH_TIMEOUT(button(dialog.get())->text(), QStringLiteral("结束"), 60000);
    QTRY_VERIFY(!dialog->isWorking());
    QCoreApplication::sendPostedEvents(dialog.get(), QEvent::MetaCall);

    // Scans of the one timer, from the run's first, in order. Those it took
    // while nobody asked are taken in now, each at its own time.
    fluke->memoryCount();
    QCOMPARE(fluke->timerStarts(), 1);
    QCOMPARE(rows().size(), log.rows.size());
    const int first = scanOf(log.rows.first().first());
    QStringList told;
    qint64 latestMs = 0;
    for (int i = 0; i < log.rows.size(); ++i) {
        const int scan = scanOf(log.rows.at(i).first());
        const QDateTime taken = fluke->takenAt(scan);
        told << QStringLiteral("%1 taken %2 stamped %3")
                    .arg(scan)
                    .arg(taken.toString(QStringLiteral("hh:mm:ss.zzz")),
                         log.stamps.at(i).toString(QStringLiteral("hh:mm:ss.zzz")));
        // In the slot of its scan: the scan the outage cut before its proof
        // leaves its slot to the gap.
        const qint64 slot = log.stamps.first().msecsTo(log.stamps.at(i)) / (kInterval * 1000);
        QVERIFY2(scan == first + slot && taken.isValid() && taken <= log.stamps.at(i),
                 qPrintable(told.join(", ")));
        latestMs = std::max(latestMs, taken.msecsTo(log.stamps.at(i)));
    }
    // The scans kept through the outage, read before the stop, are dated
    // as the beat places them, not at the answer that showed them all.
    QVERIFY2(latestMs <= MeasuringFluke::kMeasureMsPerChannel + kInterval * 1000 + kInterval * 250
                             + 2 * TimerTrack::unseenHoldUpMs(kInterval * 1000),
             qPrintable(QStringLiteral("stamped up to %1 ms after the taking: %2").arg(latestMs).arg(told.join(", "))));
    // The instrument's scans up to a moment, counted from the run's first.
    const auto takenBy = [&](const QDateTime& moment) {
        int n = 0;
        while (fluke->takenAt(first + n).isValid() && fluke->takenAt(first + n) <= moment)
            ++n;
        return n;
    };
    // A scan taken within half an interval before the stop may have come
    // after it as far as the run can tell: it is not the run's.
    const int surely = takenBy(stopFrom.addMSecs(-kInterval * 500));
    const int atMost = takenBy(stopTo);
    const int stored = log.rows.size();
    const int missed = dialog->missedSamples();
    const QString what = QStringLiteral("%1 stored, %2 missed, the instrument took %3 to %4 by the stop: %5")
                             .arg(stored)
                             .arg(missed)
                             .arg(surely)
                             .arg(atMost)
                             .arg(told.join(QStringLiteral(", ")));
    qInfo().noquote() << QTest::currentDataTag() << ":" << what;
    QVERIFY2(stored + missed >= surely && stored + missed <= atMost, qPrintable(what));
    const QStringList audit = TestDatabase::auditLines();
    QVERIFY(audit.contains(QStringLiteral("数据验证|在线数据验证手动终止")));
    QVERIFY(!audit.contains(QStringLiteral("数据验证|采集结束")));
    const QStringList incomplete = audit.filter(QStringLiteral("采集数据不完整"));
    if (during == QLatin1String("catch-up")) {
        // Stopped with scans of the outage still in its memory. Reported:
        // the scan the outage cut before its proof, and at most a scan
        // taken so near the stop that the run cannot tell on which side of
        // it.
        QVERIFY2(surely > readAtStop + 1, qPrintable(what));
        QVERIFY2(missed == 1 || (missed == 2 && surely < atMost), qPrintable(what));
        // One entry tells every gap.
        QCOMPARE(incomplete.size(), missed > 0 ? 1 : 0);
        return;
    }
    // Nothing read since the link went: the scans taken up to the stop are
    // the gap, from the slot after the last stored on.
    QCOMPARE(stored, before);
    QVERIFY(missed > 0);
    const QDateTime last = log.stamps.last();
    const QString line = QStringLiteral("%1 至 %2 未采集到数据，缺%3个采样")
                             .arg(last.addSecs(kInterval).toString(kTime),
                                  last.addSecs(qint64(missed) * kInterval).toString(kTime))
                             .arg(missed);
    QCOMPARE(incomplete, QStringList{QStringLiteral("数据验证|采集数据不完整：") + line});
    QVERIFY(m_prompt.messages().contains(QStringLiteral("本次采集数据不完整：\n") + line));
}

void tst_OnlineLinkDrop::silentRightAfterTheStart_data()
{
    QTest::addColumn<bool>("pty");
    QTest::newRow("TCP") << false;
    QTest::newRow("pty") << true;
}

// The link falls silent right after the instrument took the start: the run
// cannot tell that it scans, and gives up; the instrument's timer runs on.
// The user is told that it may be scanning, and the stored record ends
// with its time and the entry that says why.
void tst_OnlineLinkDrop::silentRightAfterTheStart()
{
    QFETCH(bool, pty);
    PacedClock clock(1);
    ScopedClock installed(&clock);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SimServer sim(MeasuringFluke::make());
    QVERIFY(oneFluke(sim, pty, dir, 60, clock));
    Sim1586A* fluke = sim.as<Sim1586A>();
    // The first count asked after the set-up readings follows the start at
    // once: the instrument took the start, and nothing it answers after it
    // comes back.
    std::unique_ptr<ParametersOnLine> dialog(
        start([fluke] { fluke->cutLinkAt({QStringLiteral("DATA:POIN?"), QString(), false, true, {}}); }));
    QTRY_COMPARE_WITH_TIMEOUT(button(dialog.get())->text(), QStringLiteral("结束"), 60000);
    QTRY_VERIFY(!dialog->isWorking());
    QCoreApplication::sendPostedEvents(dialog.get(), QEvent::MetaCall);
    QVERIFY(fluke->linkCut());
    QVERIFY(fluke->running());
    const QDateTime gaveUp = clock.now();
    dialog.reset();
    QVERIFY(rows().isEmpty());
    QList<Tool::Struct_Parameters> runs;
    QVERIFY(Tool::getParameters(runs, QStringLiteral("甲")));
    QCOMPARE(runs.size(), 1);
    const QStringList ends = TestDatabase::auditLines().filter(QStringLiteral("终止"));
    qInfo().noquote() << QTest::currentDataTag() << ": told" << m_prompt.messages() << ", entries" << ends
                      << ", record from" << runs.first().Start << "to" << runs.first().End;
    const QString message = QStringLiteral("开始扫描失败!仪器可能正在扫描，请在仪器上停止扫描。");
    QCOMPARE(m_prompt.messages(), QStringList{message});
    QCOMPARE(ends, QStringList{QStringLiteral("数据验证|在线数据验证终止：") + message});
    const QDateTime start = QDateTime::fromString(runs.first().Start, kTime);
    const QDateTime end = QDateTime::fromString(runs.first().End, kTime);
    QVERIFY(start.isValid());
    QVERIFY(end.isValid());
    QVERIFY(start <= end && end <= gaveUp);
}


void tst_OnlineLinkDrop::stopReadsWhatTheMemoryHolds_data()
{
    // When the stop comes, in ms after the timer took its first scan.
    QTest::addColumn<int>("stopMs");
    QTest::addColumn<QString>("data"); // what the simulator's "DATA?" answers
    for (int at : {7037, 7163, 7290, 7412, 7537, 7668, 7791, 7924})
        QTest::addRow("stopped at +%d ms", at) << at << kOldest;
    for (const QString data : {kNewest, kTakenOff}) {
        for (int at : {7037, 7412, 7791})
            QTest::addRow("DATA? %s, stopped at +%d ms", qPrintable(data), at) << at << data;
    }
}

// A run of timed scans at 1 s over a serial line (answers after 200 ms, 2 ms
// a byte, 50 ms to measure a scan) stopped between its seventh and eighth
// second: its scans are those the timer took by the stop. Every scan stored
// is one of those, in order, stamped no earlier than its taking; every one
// taken before the stop that the memory still held is stored or its slot
// reported, none left out in silence; and a slot is reported only for a
// scan taken by the stop, or so soon after it that the timer's start,
// known to within its answer, cannot tell.
void tst_OnlineLinkDrop::stopReadsWhatTheMemoryHolds()
{
    QFETCH(int, stopMs);
    QFETCH(QString, data);
    constexpr int kSeconds = 12;
    constexpr qint64 kSoonAfterStopMs = 250;
    PacedClock clock(kPace);
    ScopedClock installed(&clock);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SimServer server(MeasuringFluke::make(MeasuringFluke::kMeasureMsPerChannel, 200));
    SimFaults faults = SerialAnswers::faults(200);
    faults.byteUs = 2000;
    server.setFaults(faults);
    QVERIFY(server.openPty(dir.filePath(QStringLiteral("ttyFLUKE"))));
    Sim1586A* sim = server.as<Sim1586A>();
    switchData(sim, data);
    RunInstrumentSetUp::Run asked = untilStopped(kFluke, 0, kInterval);
    asked.devices.first().SignalMode = QStringLiteral("串口");
    asked.devices.first().IP_COM = server.ptyPath();
    asked.devices.first().Port_BaudRate = QStringLiteral("9600");
    asked.start = clock.now();
    asked.end = asked.start.addSecs(kSeconds);
    const RunInstrumentSetUp setUp(asked);
    Collection1586A driver;
    QCOMPARE(setUp.prepare(&driver, 0), RunInstrumentSetUp::Step::Done);
    RunAcquisition::Settings settings;
    settings.devices = {&driver};
    settings.setUp = &setUp;
    settings.interval = kInterval;
    settings.start = asked.start;
    settings.end = asked.end;
    settings.names = QStringList{QStringLiteral("run")};
    RunAcquisition acquisition(settings);
    std::mutex lock;
    QList<int> scans;
    QList<QDateTime> stamps;
    connect(&acquisition, &RunAcquisition::sample, &acquisition,
            [&](const QDateTime& time, const QStringList& values) {
                std::lock_guard<std::mutex> held(lock);
                scans << scanOf(values.first());
                stamps << time;
            },
            Qt::DirectConnection);
    std::thread worker([&] { acquisition.run(); });
    QTRY_VERIFY_WITH_TIMEOUT(sim->takenAt(0, 1).isValid(), 30000);
    const qint64 stopAt = clock.msAt(sim->takenAt(0, 1)) + stopMs;
    clock.holdUntil(stopAt);
    acquisition.stop(clock.monotonicMs());
    const qint64 stoppedMs = clock.monotonicMs();
    worker.join();
    QVERIFY(!acquisition.completed());

    // Taken by the stop, and how long before it each was; and those taken
    // so soon after it that no count can tell them from one taken before
    // (the timer's start is known only to within its answer).
    clock.holdUntil(stoppedMs + 2 * kInterval * 1000);
    sim->memoryCount();
    QList<qint64> before;
    int soonAfter = 0;
    for (int scan = 0; sim->takenAt(scan, 1).isValid(); ++scan) {
        const qint64 taken = clock.msAt(sim->takenAt(scan, 1));
        if (taken <= stoppedMs)
            before << stoppedMs - taken;
        else if (taken <= stoppedMs + kSoonAfterStopMs)
            ++soonAfter;
    }
    const SampleGrid& grid = acquisition.timing().grid();
    const int missed = int(grid.missed());
    QStringList told;
    for (int i = 0; i < scans.size(); ++i)
        told << QStringLiteral("%1 +%2").arg(scans.at(i)).arg(sim->takenAt(scans.at(i), 1).msecsTo(stamps.at(i)));
    // Left out in silence: taken by the stop, neither stored nor reported.
    int silent = 0;
    qint64 silentMs = -1;
    for (int scan = scans.size() + missed; scan < before.size(); ++scan) {
        ++silent;
        silentMs = std::max(silentMs, before.at(scan));
    }
    const QString what = QStringLiteral("stop at +%1 ms: %2 taken by it, %3 stored, %4 reported, %5 left out in "
                                        "silence (taken up to %6 ms before the stop); stored %7")
                             .arg(stopMs)
                             .arg(before.size())
                             .arg(scans.size())
                             .arg(missed)
                             .arg(silent)
                             .arg(silentMs)
                             .arg(told.join(QStringLiteral(", ")));
    qInfo().noquote() << what;
    for (int i = 0; i < scans.size(); ++i) {
        QCOMPARE(scans.at(i), i);
        QVERIFY2(i < before.size(), qPrintable(what));
        QVERIFY2(sim->takenAt(i, 1) <= stamps.at(i), qPrintable(what));
    }
    QVERIFY2(silent == 0, qPrintable(what));
    // Reported: taken by the stop, or so soon after it.
    QVERIFY2(scans.size() + missed <= before.size() + soonAfter, qPrintable(what));
    QCOMPARE(sim->timerStarts(), 1);
    QVERIFY(!server.requests().contains(QStringLiteral("DATA?")));
}

QTEST_MAIN(tst_OnlineLinkDrop)
#include "tst_OnlineLinkDrop.moc"
