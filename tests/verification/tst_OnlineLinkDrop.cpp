// Online runs of Fluke 1586A instruments whose link drops mid-run (a cable
// pulled, a switch restarted) while the instruments go on scanning: every
// scan they took meanwhile is read into its slot once the link is back.
// Real time, passing also while a thread waits or is held up.
#include "UnstarvedWaits.h"
#include <QtTest>

#include "ModalDriver.h"
#include "PacedClock.h"
#include "ParametersOnLine.h"
#include "ParametersTemp.h"
#include "RunFixture.h"
#include "ScriptedPrompt.h"
#include "common/Clock.h"
#include "core/SimServer.h"
#include "fluke1586a/Sim1586A.h"

#include <QPushButton>

#include <memory>
#include <vector>

using namespace RunFixture;

namespace {
const QString kTime = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kFluke = QStringLiteral("Fluke 1586A");
constexpr int kInterval = 1;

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

private:
    ParametersOnLine* start();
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

ParametersOnLine* tst_OnlineLinkDrop::start()
{
    m_confirm = std::make_unique<ModalDriver<ParametersTemp>>([](ParametersTemp* dialog) { dialog->pt_OK_clicked(); });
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
    QTest::addColumn<int>("outage");    // intervals the link is down
    QTest::addColumn<bool>("firstToo"); // with two instruments: both links drop, else the second's
    QTest::addColumn<bool>("finished"); // a counted run's instrument took its last scan while down
    QTest::newRow("counted, down 1 interval") << 1 << 12 << 1 << true << false;
    QTest::newRow("counted, down 3 intervals") << 1 << 14 << 3 << true << false;
    QTest::newRow("counted, down 8 intervals, finished meanwhile") << 1 << 9 << 8 << true << true;
    QTest::newRow("until stopped, down 1 interval") << 1 << 0 << 1 << true << false;
    QTest::newRow("until stopped, down 3 intervals") << 1 << 0 << 3 << true << false;
    QTest::newRow("until stopped, down 8 intervals") << 1 << 0 << 8 << true << false;
    QTest::newRow("two, counted, both down 3 intervals") << 2 << 14 << 3 << true << false;
    QTest::newRow("two, until stopped, the second down 8 intervals") << 2 << 0 << 8 << false << false;
}

// The link drops after the third sample and comes back some intervals
// later; the instruments kept their timers and memories. Every scan they
// took inside the run is stored, in the slot it was taken in (never an
// earlier one), nothing is reported missing, and the instruments are
// neither reset nor started again.
void tst_OnlineLinkDrop::scansOfTheOutageKeepTheirSlots()
{
    QFETCH(int, instruments);
    QFETCH(int, scans);
    QFETCH(int, outage);
    QFETCH(bool, firstToo);
    QFETCH(bool, finished);
    PacedClock clock(1);
    ScopedClock installed(&clock);
    std::vector<std::unique_ptr<SimServer>> sims;
    QList<RunChannel> channels;
    for (int i = 0; i < instruments; ++i) {
        sims.push_back(std::make_unique<SimServer>(new Sim1586A));
        QVERIFY(sims.back()->listenTcp());
        const QString name = QStringLiteral("cfg%1").arg(i);
        m_context.ConfigList << config(name, kFluke, {QStringLiteral("℃")});
        Tool::Struct_AcquisitionDevice d = device(i + 1, kFluke, name, kInterval);
        d.Port_BaudRate = QString::number(sims.back()->tcpPort());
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
    std::vector<SimServer*> dropped;
    for (int i = 0; i < instruments; ++i) {
        if (firstToo || i == instruments - 1)
            dropped.push_back(sims.at(i).get());
    }
    for (SimServer* sim : dropped)
        sim->setLinkDown(true);
    const qint64 downMs = clock.monotonicMs();
    const int before = log.rows.size();
    QTRY_VERIFY_WITH_TIMEOUT(clock.monotonicMs() >= downMs + outage * kInterval * 1000, 60000);
    for (SimServer* sim : dropped)
        sim->setLinkDown(false);
    if (finished)
        QVERIFY(!sims.front()->as<Sim1586A>()->running());
    else
        QVERIFY(sims.front()->as<Sim1586A>()->running());

    if (scans > 0) {
        QVERIFY(resumeUntil(dialog.get(), [&] { return button(dialog.get())->text() == QStringLiteral("结束"); },
                            120000));
    } else {
        // Past the outage's scans and a few more.
        QVERIFY(resumeUntil(dialog.get(), [&] { return log.rows.size() >= before + outage + 8; }, 120000));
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
    qInfo().noquote() << QTest::currentDataTag() << ":" << all;
    // Stored, each of them.
    QCOMPARE(rows().size(), log.rows.size());
    if (scans > 0)
        QCOMPARE(log.rows.size(), scans);
    for (int i = 0; i < instruments; ++i) {
        Sim1586A* sim = sims.at(i)->as<Sim1586A>();
        // The scans of one timer, read in order, none left out.
        const int first = scanOf(log.rows.first().at(i));
        int lag = -1;
        for (int row = 0; row < log.rows.size(); ++row) {
            const int scan = scanOf(log.rows.at(row).at(i));
            QVERIFY2(scan == first + row, qPrintable(QStringLiteral("instrument %1: %2").arg(i).arg(all)));
            const QDateTime taken = sim->takenAt(scan);
            QVERIFY2(taken.isValid(), qPrintable(all));
            const qint64 after = taken.msecsTo(log.stamps.at(row));
            const QString what = QStringLiteral("instrument %1, scan %2 taken %3: %4")
                                     .arg(i)
                                     .arg(scan)
                                     .arg(taken.toString(QStringLiteral("hh:mm:ss.zzz")), all);
            // Dated at the end of the interval it was taken in: never before
            // it was taken, and every one as far after it as the first.
            QVERIFY2(after >= 0, qPrintable(what));
            const int late = after <= 0 ? 0 : int((after - 1) / (kInterval * 1000));
            if (lag < 0)
                lag = late;
            QVERIFY2(late == lag && lag <= 1, qPrintable(what));
        }
        // From the first scan of the run's timer on.
        QVERIFY2(!sim->takenAt(first - 1).isValid(), qPrintable(all));
    }
    for (int row = 1; row < log.stamps.size(); ++row)
        QCOMPARE(log.stamps.at(row - 1).msecsTo(log.stamps.at(row)), qint64(kInterval * 1000));
    QCOMPARE(dialog->missedSamples(), 0);
    const QStringList audit = TestDatabase::auditLines();
    QVERIFY2(audit.filter(QStringLiteral("未采集到数据")).isEmpty(), qPrintable(audit.join('\n')));
    QVERIFY(m_prompt.messages().filter(QStringLiteral("不完整")).isEmpty());
    if (scans > 0)
        QVERIFY(audit.contains(QStringLiteral("数据验证|采集结束")));
    // Neither reset nor started again: their memories were never cleared.
    for (const std::unique_ptr<SimServer>& sim : sims) {
        QStringList got;
        for (const QString& request : sim->requests())
            got << request.trimmed();
        QCOMPARE(got.count(QStringLiteral("DATA:CLE")), 1);
        QCOMPARE(got.count(QStringLiteral("INIT")), 1);
    }
}

QTEST_MAIN(tst_OnlineLinkDrop)
#include "tst_OnlineLinkDrop.moc"
