// The Fluke 1586A driver against its simulator, over loopback TCP and a
// pseudo-terminal: identification, channel set-up, immediate and triggered
// scans, the reference channel, logging with log download and time matching.
#include "UnstarvedWaits.h"
#include "common/Clock.h"
#include "common/Timing.h"
#include "core/SimServer.h"
#include "criteria/CriteriaCollection.h"
#include "fluke1586a/Collection1586A.h"
#include "fluke1586a/Sim1586A.h"
#include "support/Channels.h"
#include "support/DebugCapture.h"
#include "transport/ReceiveLimits.h"
#include "support/SimLink.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <thread>

namespace {
const QString TC = "热电偶";

Collection::Channel thermocouple(const QString& number, const QString& mode = "内部补偿")
{
    Collection::Channel c = channel(number, TC, "K", "二线制", "℃");
    c.CompensationMode = mode;
    return c;
}

QStringList values(const QList<int>& channels, int scan)
{
    QStringList out;
    for (int c : channels)
        out << Sim1586A::valueText(c, scan);
    return out;
}
} // namespace

class tst_Collection1586A : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { addLinkRows(); }
    void initTestCase() { Clock::setInstance(&m_clock); }
    void cleanupTestCase() { Clock::setInstance(nullptr); }
    void init();
    void cleanup();

    void identificationAndClock();
    void setChannelSendsResetRateAndChannels();
    void immediateScans();
    void triggeredScansDrainTheMemory();
    void memoryReadTakesOffOnlyAProvedScan_data();
    void memoryReadTakesOffOnlyAProvedScan();
    void memoryReadStaysInStep_data();
    void memoryReadStaysInStep();
    void brokenScansAreFailedReads();
    void brokenAnswerEndsTheRead();
    void externalJunctionFollowsEveryConfiguration();
    void referenceChannelThroughCriteria();
    void logDownloadAndTimeMatching();
    void replyVariantsAndSlowScans();
    void failures();
    void scanStateSurvivesALinkDrop();
    void silentLinkOpensAndTellsNothing();
    void setUpReadsBackAsSet_data();
    void setUpReadsBackAsSet();

private:
    bool openDriver();
    Sim1586A* sim() const { return m_sim->as<Sim1586A>(); }
    int pointCount();

    FastClock m_clock{20};
    SystemClock m_real;
    QTemporaryDir m_dir;
    std::unique_ptr<SimServer> m_sim;
    std::unique_ptr<Collection1586A> m_driver;
    SimLink m_link;
};

void tst_Collection1586A::init()
{
    QFETCH_GLOBAL(QString, link);
    m_sim = std::make_unique<SimServer>(new Sim1586A);
    m_link = openSimLink(*m_sim, link, m_dir);
    QVERIFY(!m_link.mode.isEmpty());
    m_driver = std::make_unique<Collection1586A>();
    QVERIFY(openDriver());
}

void tst_Collection1586A::cleanup()
{
    if (m_driver)
        m_driver->Close();
    m_driver.reset();
    m_sim.reset();
}

bool tst_Collection1586A::openDriver()
{
    AwaitRealEvent opening(m_clock);
    return m_driver->Open(m_link.mode, m_link.address, m_link.parameter);
}

int tst_Collection1586A::pointCount()
{
    int n = -1;
    return m_driver->GetPointCount(n) ? n : -1;
}

void tst_Collection1586A::identificationAndClock()
{
    QString id;
    QVERIFY(m_driver->GetIDN(id));
    QCOMPARE(id, QString("FLUKE,1586A,SIM1586,1.00"));
    QVERIFY(m_driver->SetTime(QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0))));
    QTRY_COMPARE(m_sim->requests().mid(1), (QStringList{"SYST:DATE 2024,05,01", "SYST:TIME 10,00,00"}));
    QStringList names{"kept"};
    QVERIFY(m_driver->GetLogFiles(names));
    QCOMPARE(names, QStringList{"kept"});
}

void tst_Collection1586A::setChannelSendsResetRateAndChannels()
{
    Collection::Channel first = thermocouple("102", "外部补偿");
    first.CompensationValue = "铂电阻,PT385,四线制,,,,,100,,";
    QVERIFY(m_driver->SetChannel("中速", {first, channel("103", "电阻", "1kΩ", "四线制", "Ω")}));
    QTRY_COMPARE(m_sim->requests().value(m_sim->requests().size() - 1), QString("CALC:SCAL:OFFS 0,(@103)"));
    QCOMPARE(sim()->scanList(), (QList<int>{101, 102, 103}));
    const QStringList r = m_sim->requests();
    QCOMPARE(r.mid(0, 2), (QStringList{"*RST", "RATE MED"}));
    // The junction channel is configured before the listed channels.
    QCOMPARE(r.at(3), QString("ROUT:CHAN:STAT ON,(@101)"));
    QVERIFY(r.indexOf("TEMP:FRTD:A385:RZER 100,(@101)") < r.indexOf("ROUT:CHAN:STAT ON,(@102)"));
    QVERIFY(r.contains("TEMP:TC:RJUN:TYPE EXT,(@102)"));

    m_sim->clearRequests();
    QVERIFY(!m_driver->SetChannel("快速", {}));
    QTRY_COMPARE(m_sim->requests(), (QStringList{"*RST", "RATE FAST"}));
}

void tst_Collection1586A::immediateScans()
{
    QVERIFY(m_driver->SetChannel("快速", {thermocouple("101"), thermocouple("105"), thermocouple("201")}));
    QStringList v;
    QVERIFY(m_driver->ReadScan(v));
    QCOMPARE(v, values({101, 105, 201}, 0));
    QVERIFY(m_driver->Trigger());
    QVERIFY(m_driver->FetchData(v));
    QCOMPARE(v, values({101, 105, 201}, 1));
    QVERIFY(m_driver->SetChannelOffset("101", 0.5));
    // Without the reference switched on no value is split off.
    QString reference = "stale";
    QVERIFY(m_driver->GetReferenceData(reference));
    QVERIFY(reference.isEmpty());
}

void tst_Collection1586A::triggeredScansDrainTheMemory()
{
    QVERIFY(m_driver->SetChannel("慢速", {thermocouple("101"), thermocouple("102")}));
    QVERIFY(m_driver->SetScan(2, 3));
    QVERIFY(m_driver->Start());
    // Polled every 500 ms of instrument time, as the online run does.
    QTRY_VERIFY_WITH_TIMEOUT((m_clock.sleepMs(500), pointCount() == 3), 10000);
    QTRY_VERIFY(!sim()->running());
    // What "DATA?" answers is the simulator's switch; the memory stays.
    QStringList buffered;
    QVERIFY(m_driver->ReadBuffer(buffered));
    QCOMPARE(buffered, values({101, 102}, 0));
    QCOMPARE(pointCount(), 3);
    sim()->setDataQuery(Sim1586A::DataQuery::NewestKept);
    QVERIFY(m_driver->ReadBuffer(buffered));
    QCOMPARE(buffered, values({101, 102}, 2));
    QCOMPARE(pointCount(), 3);
    for (int scan = 0; scan < 3; ++scan) {
        QStringList v;
        QVERIFY(m_driver->ReadMemory(v));
        QCOMPARE(v, values({101, 102}, scan));
        QCOMPARE(pointCount(), 2 - scan);
    }
    QStringList v;
    QVERIFY(!m_driver->ReadMemory(v));

    // DATA:CLE of a new set-up empties what an earlier run left behind.
    QVERIFY(m_driver->SetScan(1, 0));
    QVERIFY(m_driver->Start());
    QTRY_VERIFY_WITH_TIMEOUT((m_clock.sleepMs(500), pointCount() >= 2), 10000);
    QVERIFY(m_driver->Stop());
    QTRY_VERIFY(!sim()->running());
    QVERIFY(m_driver->SetScan(1, 0));
    QCOMPARE(pointCount(), 0);
}

void tst_Collection1586A::memoryReadTakesOffOnlyAProvedScan_data()
{
    QTest::addColumn<QString>("request"); // the link goes as the instrument gets it
    QTest::addColumn<bool>("answered");   // after answering it
    QTest::addColumn<bool>("taken");      // the instrument took it in (else lost on the way)
    QTest::addColumn<int>("gone");        // scans the memory lost by it
    QTest::newRow("the read lost on the way") << "DATA:READ?" << false << false << 0;
    QTest::newRow("the read unanswered") << "DATA:READ?" << false << true << 1;
    QTest::newRow("the scan answered, the count proving it not") << "DATA:READ?" << true << true << 1;
    QTest::newRow("the count proving it lost on the way") << "DATA:POIN?" << false << false << 1;
}

// The link goes in the middle of a read from the memory. A scan whose
// answer no count has proved is never handed out; the read took it off the
// memory once the instrument got the question, and the next read after a
// reconnection hands out the oldest one the memory still holds.
void tst_Collection1586A::memoryReadTakesOffOnlyAProvedScan()
{
    QFETCH(QString, request);
    QFETCH(bool, answered);
    QFETCH(bool, taken);
    QFETCH(int, gone);
    QVERIFY(m_driver->SetChannel("快速", {thermocouple("101")}));
    QVERIFY(m_driver->SetScan(1, 0));
    QVERIFY(m_driver->Start());
    QTRY_VERIFY_WITH_TIMEOUT((m_clock.sleepMs(500), pointCount() >= 3), 10000);
    QStringList first;
    QVERIFY(m_driver->ReadMemory(first));
    QCOMPARE(first, values({101}, 0));

    m_sim->instrument()->cutLinkAt({request, QString(), answered, false, {}, taken});
    QStringList v{"stale"};
    QVERIFY(!m_driver->ReadMemory(v));
    QVERIFY(m_sim->instrument()->linkCut());
    QCOMPARE(v, QStringList{"stale"});
    // Nothing gets through a link in doubt until it is opened again.
    QCOMPARE(pointCount(), -1);
    m_driver->Close();
    m_sim->setLinkDown(false);
    QVERIFY(openDriver());
    QStringList next;
    QVERIFY(m_driver->ReadMemory(next));
    QCOMPARE(next, values({101}, 1 + gone));
    QVERIFY(m_driver->Stop());
}


void tst_Collection1586A::memoryReadStaysInStep_data()
{
    QTest::addColumn<int>("at");          // the read's exchange: 1 DATA:READ?, 2 DATA:POIN?
    QTest::addColumn<QString>("stray");   // "earlier": its answer before with every digit 7; "scan":
                                          // the scan read, sent twice; "count": a count; empty: none
    QTest::addColumn<int>("strayAfterMs"); // -1: before the answer
    QTest::addColumn<int>("holdMs");      // the answer held this long, the next 300 ms after it
    for (int at = 1; at <= 2; ++at) {
        for (const QString stray : {"earlier", "scan", "count"}) {
            QTest::addRow("%d, %s before the answer", at, qPrintable(stray)) << at << stray << -1 << 0;
            QTest::addRow("%d, %s 30 ms after the answer", at, qPrintable(stray)) << at << stray << 30 << 0;
        }
        QTest::addRow("%d, held 1,600 ms behind a stray", at) << at << "earlier" << -1 << 1600;
        QTest::addRow("%d, held past the read's wait", at) << at << QString() << -1 << 6000;
    }
}

// A stray line or an answer held up at each exchange of a read from the
// memory, answers coming as a serial line gives them. Measured against what
// the instrument holds: a read that succeeds took off exactly the scan it
// hands out, and the count it hands on is what the memory then holds; one
// that fails took off that scan at most.
// No later read on that link, nor after a reconnection, hands out any scan
// but the oldest one held.
void tst_Collection1586A::memoryReadStaysInStep()
{
    QFETCH(int, at);
    QFETCH(QString, stray);
    QFETCH(int, strayAfterMs);
    QFETCH(int, holdMs);
    QVERIFY(m_driver->SetChannel("快速", {thermocouple("101")}));
    QVERIFY(m_driver->SetScan(1, 0));
    QVERIFY(m_driver->Start());
    QTRY_VERIFY_WITH_TIMEOUT((m_clock.sleepMs(500), pointCount() >= 6), 20000);
    // The memory changes by the reads alone.
    QVERIFY(m_driver->Stop());
    const int taken = sim()->memoryCount();
    const auto oldest = [&] { return taken - sim()->memoryCount(); };
    QStringList first;
    QVERIFY(m_driver->ReadMemory(first));
    QCOMPARE(first, values({101}, 0));

    SimFaults faults = SimFaults();
    faults.serialLine = true;
    faults.answerMinMs = 100;
    faults.answerMaxMs = 300;
    if (!stray.isEmpty()) {
        faults.strayAt = at;
        faults.strayAfterMs = strayAfterMs;
        if (stray == "scan")
            faults.strayText = Sim1586A::valueText(101, oldest());
        else if (stray == "count")
            faults.strayText = QString::number(sim()->memoryCount() + 3);
    }
    if (holdMs > 0) {
        faults.holdAnswerAt = at;
        faults.holdAnswerMs = holdMs;
        faults.heldNextMs = 300;
    }
    m_sim->setFaults(faults);
    const int scan = oldest();
    QStringList v{"stale"};
    const bool read = m_driver->ReadMemory(v);
    const int takenOff = oldest() - scan;
    const QString what = QStringLiteral("read %1, %2 taken off, handed out %3").arg(read).arg(takenOff).arg(v.join(','));
    if (read) {
        QVERIFY2(takenOff == 1 && v == values({101}, scan), qPrintable(what));
        int held = -1;
        qint64 sentMs = 0;
        qint64 answeredMs = 0;
        QVERIFY(m_driver->ReadMemoryCount(held, sentMs, answeredMs));
        // A line of a count's shape that came just before the count's answer
        // passed for it: the true answer, still owed, fails the next read.
        if (held != sim()->memoryCount()) {
            QVERIFY2(stray == "count" || (stray == "earlier" && at == 1), qPrintable(what));
            QStringList w;
            QVERIFY2(!m_driver->ReadMemory(w), qPrintable(what));
        }
    } else {
        QVERIFY2(v == QStringList{"stale"} && takenOff <= 1, qPrintable(what));
    }
    // Whatever was held or sent twice has come meanwhile.
    m_clock.sleepMs(9000);
    for (int i = 0; i < 3; ++i) {
        const int next = oldest();
        QStringList w;
        if (m_driver->ReadMemory(w)) {
            // The scan the memory gave up last: a read that failed before,
            // its question still on its way over a pty kept across the
            // reconnection, may have taken the one before.
            const int got = oldest() - 1;
            QCOMPARE(w, values({101}, got));
            QVERIFY(got == next || got == next + 1);
            continue;
        }
        QVERIFY(oldest() <= next + 2);
        m_driver->Close();
        QVERIFY(openDriver());
    }
}

// A scan answer with a part too many or too few (the junction's counted) or
// one that is no value is no scan: the read fails and hands out nothing;
// the read took that scan off the memory, and the next read gives the one
// after it whole.
void tst_Collection1586A::brokenScansAreFailedReads()
{
    Collection::Channel first = thermocouple("102", "外部补偿");
    first.CompensationValue = "铂电阻,PT385,四线制,,,,,100,,";
    QVERIFY(m_driver->SetChannel("快速", {first, thermocouple("103", "外部补偿")}));
    QVERIFY(m_driver->SetScan(1, 0));
    QVERIFY(m_driver->Start());
    for (const QString fault : {"more", "fewer", "text"}) {
        QTRY_VERIFY_WITH_TIMEOUT((m_clock.sleepMs(500), pointCount() >= 2), 10000);
        SimFaults faults;
        faults.readingFault = fault;
        faults.readingFaults = sim()->faultedScans().size() + 1;
        m_sim->setFaults(faults);
        QStringList v{"stale"};
        QVERIFY2(!m_driver->ReadMemory(v), qPrintable(fault));
        QCOMPARE(v, QStringList{"stale"});
        QCOMPARE(sim()->faultedScans().size(), faults.readingFaults);
        QStringList next;
        QVERIFY(m_driver->ReadMemory(next));
        QCOMPARE(next, values({102, 103}, sim()->faultedScans().last() + 1));
    }
    QVERIFY(m_driver->Stop());
}

// A triggered scan's answer stops after its first bytes for longer than a
// line may stop, then goes on: the read refuses it, and that line was the
// answer. It fails then, not after waiting the whole time of the reads a
// slow scan is allowed (40 of them). On the real clock: the pause is one of
// the wire.
void tst_Collection1586A::brokenAnswerEndsTheRead()
{
    QVERIFY(m_driver->SetChannel("快速", {thermocouple("102")}));
    Clock::setInstance(&m_real);
    const auto fastAgain = qScopeGuard([this] { Clock::setInstance(&m_clock); });
    SimFaults cut;
    cut.holdAfter = 3;
    m_sim->setFaults(cut);
    QLoggingCategory::setFilterRules(QStringLiteral("hm.instruments.wire.debug=true"));
    DebugCapture log;
    QVERIFY(m_driver->Trigger());
    // The head is in before the pause is timed.
    QTRY_VERIFY(log.contains(QStringLiteral("rx")));
    QLoggingCategory::setFilterRules(QString());
    const int pauseMs = 2 * ReceiveLimits::MaxLineStallMs;
    std::thread rest([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        sim()->releaseHeld();
    });
    QElapsedTimer read;
    read.start();
    QStringList v{"stale"};
    const bool got = m_driver->FetchData(v);
    const qint64 tookMs = read.elapsed();
    rest.join();
    QVERIFY(!got);
    QCOMPARE(v, QStringList{"stale"});
    QVERIFY(log.contains(QStringLiteral("line that stopped and went on refused")));
    // Before, it ended only after 39 more whole reads.
    QVERIFY2(tookMs < qint64(Timing::LinePolls) * Timing::LinePollMs,
             qPrintable(QStringLiteral("the read took %1 ms").arg(tookMs)));
}

void tst_Collection1586A::externalJunctionFollowsEveryConfiguration()
{
    Collection::Channel first = thermocouple("102", "外部补偿");
    first.CompensationValue = "铂电阻,PT385,四线制,,,,,100,,";
    QVERIFY(m_driver->SetChannel("快速", {first, thermocouple("103", "外部补偿")}));
    QStringList v;
    QVERIFY(m_driver->ReadScan(v));
    QCOMPARE(v, values({102, 103}, 0));

    // Without the junction the first value is a channel again.
    QVERIFY(m_driver->SetChannel("快速", {thermocouple("102")}));
    QVERIFY(m_driver->ReadScan(v));
    QCOMPARE(v, values({102}, 0));

    // A junction description that lacks fields is refused before any channel.
    first.CompensationValue = "铂电阻,PT385,四线制,100";
    m_sim->clearRequests();
    QVERIFY(!m_driver->SetChannel("快速", {first}));
    QTRY_COMPARE(m_sim->requests(), (QStringList{"*RST", "RATE FAST"}));
}

void tst_Collection1586A::referenceChannelThroughCriteria()
{
    QVERIFY(m_driver->SetChannel("快速", {thermocouple("101"), thermocouple("102")}));
    CriteriaCollection reference(m_driver.get());
    QCOMPARE(reference.GetSourceMode(), 10);
    QVERIFY(reference.Open(QString(), 0));
    QVERIFY(reference.SetProbe("ITS90", "四线制", 0.0039083, -5.775e-07, -4.183e-12, 0, 25.5, -1.5e-05, 2e-06));
    QTRY_VERIFY(m_sim->requests().contains("CALC:SCAL:OFFS 0,(@001)"));
    QVERIFY(m_sim->requests().contains("TEMP:FRTD:SPRT:COEF:HIGH 0.0039083,-5.775e-07,-4.183e-12,0,(@001)"));
    QVERIFY(m_sim->requests().contains("TEMP:FRTD:SPRT:RTPW 25.5,(@001)"));
    QVERIFY(m_sim->requests().contains("TEMP:FRTD:SPRT:COEF:LOW -1.5e-05,2e-06,(@001)"));
    QCOMPARE(sim()->scanList(), (QList<int>{1, 101, 102}));

    double t = -1;
    QString error = "untouched";
    // No scan yet: no reference temperature, not a reading of 0.
    QVERIFY(!reference.ReadTemperature(t, error));
    QCOMPARE(error, QString("untouched"));

    QStringList v;
    QVERIFY(m_driver->ReadScan(v));
    QCOMPARE(v, values({101, 102}, 0));
    QVERIFY(reference.ReadTemperature(t, error));
    QCOMPARE(t, Sim1586A::valueText(1, 0).toDouble());

    // A missed scan leaves no reference: the last one is not passed off as new.
    SimFaults silent;
    silent.silent = true;
    m_sim->setFaults(silent);
    QVERIFY(!m_driver->ReadMemory(v));
    QVERIFY(!reference.ReadTemperature(t, error));
    QCOMPARE(error, QString("untouched"));
    m_sim->setFaults(SimFaults());

    QString id;
    QVERIFY(reference.GetIDN(id, error));
    QCOMPARE(id, QString("FLUKE,1586A,SIM1586,1.00"));
}

void tst_Collection1586A::logDownloadAndTimeMatching()
{
    QVERIFY(m_driver->SetTime(QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0))));
    QVERIFY(m_driver->SetChannel("快速", {thermocouple("101"), thermocouple("102"), thermocouple("103")}));
    QVERIFY(m_driver->SetAutoLog(true));
    QVERIFY(m_driver->SetScan(1, 4));
    QVERIFY(m_driver->Start());
    QTRY_VERIFY_WITH_TIMEOUT((m_clock.sleepMs(500), pointCount() == 4), 10000);

    QStringList names{"kept"};
    QVERIFY(m_driver->GetLogFiles(names));
    QCOMPARE(names, (QStringList{"kept", "LOG001"}));

    QVERIFY(m_driver->ReadLogFile("LOG001"));
    QStringList lines;
    QString line;
    while (m_driver->ReadData(line))
        lines << line;
    QVERIFY(m_driver->ReadDataEnded()); // the empty line, not a time-out
    QCOMPARE(lines, sim()->logLines("LOG001"));
    QCOMPARE(lines.size(), 5);

    const QString path = m_dir.filePath("WiredData_0.csv");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Text));
    out.write((lines.join("\n") + "\n").toUtf8());
    out.close();

    QVERIFY(m_driver->OpenCSV(path, {thermocouple("103"), thermocouple("101")}));
    const QString format = "yyyy-MM-dd hh:mm:ss.zzz";
    // Each record is found from a time up to 1000 ms away, either side,
    // while no other record is nearer to it.
    const int offsets[] = {-1000, 499, 0, 1000};
    for (int scan = 0; scan < 4; ++scan) {
        const QDateTime stamp = QDateTime::fromString(lines.at(scan + 1).section(',', 1, 1), format);
        QVERIFY(stamp.isValid());
        QStringList v;
        QVERIFY(m_driver->GetCSVData(stamp.addMSecs(offsets[scan]), v));
        QCOMPARE(v, values({101, 103}, scan)); // column order, not channel order
    }
    QStringList v{"stale"};
    QVERIFY(!m_driver->GetCSVData(QDateTime::currentDateTime(), v));
    QVERIFY(v.isEmpty());
    QVERIFY(m_driver->CloseCSV());
}

void tst_Collection1586A::replyVariantsAndSlowScans()
{
    SimFaults f;
    f.echo = true;
    f.crOnly = true;
    f.splitReplies = true;
    m_sim->setFaults(f);
    QString id;
    QVERIFY(m_driver->GetIDN(id));
    QCOMPARE(id, QString("FLUKE,1586A,SIM1586,1.00"));
    QVERIFY(m_driver->SetChannel("快速", {thermocouple("101")}));
    QStringList v;
    QVERIFY(m_driver->ReadScan(v));
    QCOMPARE(v, values({101}, 0));

    // A scan that takes longer than one reply wait is still collected.
    f = SimFaults();
    f.delayMs = 400;
    m_sim->setFaults(f);
    QVERIFY(m_driver->ReadScan(v));
    QCOMPARE(v, values({101}, 1));
}

void tst_Collection1586A::failures()
{
    SimFaults f;
    f.nonNumeric = true;
    m_sim->setFaults(f);
    int n = 7;
    QVERIFY(!m_driver->GetPointCount(n));
    QCOMPARE(n, 7);
    QStringList files;
    QVERIFY(!m_driver->GetLogFiles(files));
    QVERIFY(files.isEmpty());

    f = SimFaults();
    f.silent = true;
    m_sim->setFaults(f);
    QString id = "untouched";
    QVERIFY(!m_driver->GetIDN(id));
    QCOMPARE(id, QString("untouched"));
    QStringList names;
    QVERIFY(!m_driver->GetLogFiles(names));

    // A silent instrument gets 40 reply waits of 5 s before a scan fails.
    {
        FastClock fast(1000);
        Clock::setInstance(&fast);
        auto restore = qScopeGuard([this] { Clock::setInstance(&m_clock); });
        QStringList v;
        QVERIFY(!m_driver->ReadScan(v));
        QVERIFY(fast.monotonicMs() >= 40 * 5000);
        QVERIFY(fast.monotonicMs() < 41 * 5000);
    }

    m_sim->setFaults(SimFaults());
    QVERIFY(m_driver->GetIDN(id));
    QVERIFY(awaitingRealEvent([&] { return m_driver->Close(); }));
    QStringList v;
    QVERIFY(!m_driver->ReadScan(v));
    QVERIFY(!m_driver->SetChannel("快速", {thermocouple("101")}));
    QVERIFY(!m_driver->SetScan(1, 1));
    QVERIFY(!m_driver->Start());
    QVERIFY(!m_driver->GetPointCount(n));
    QVERIFY(!m_driver->SetReferenceChannel("PT385", "四线制", "", "", "", "", "100", "", ""));
}

// The settings and memory of timed scans read back: defaults after a reset,
// the run's after its set-up, and still the run's, with the scans taken
// meanwhile, once a dropped link is back.
void tst_Collection1586A::scanStateSurvivesALinkDrop()
{
    QVERIFY(m_driver->SetChannel("快速", {thermocouple("101")}));
    Collection::ScanState state;
    QVERIFY(m_driver->GetScanState(state));
    QCOMPARE(state.timer, false);
    QCOMPARE(state.held, 0);
    QVERIFY(m_driver->SetScan(2, 0));
    QVERIFY(m_driver->Start());
    QTRY_VERIFY_WITH_TIMEOUT((m_clock.sleepMs(500), pointCount() >= 1), 10000);
    QVERIFY(m_driver->GetScanState(state));
    QCOMPARE(state.timer, true);
    QCOMPARE(state.intervalSeconds, 2);
    QCOMPARE(state.count, 0);
    const int before = state.held;
    QVERIFY(before >= 1);

    m_sim->setLinkDown(true);
    // Nothing reaches the instrument: no answer, and no scan taken out.
    Collection::ScanState none;
    QVERIFY(!m_driver->GetScanState(none));
    m_clock.sleepMs(10000);
    m_driver->Close();
    m_sim->setLinkDown(false);
    QVERIFY(openDriver());
    QVERIFY(m_driver->GetScanState(state));
    QCOMPARE(state.timer, true);
    QCOMPARE(state.intervalSeconds, 2);
    QCOMPARE(state.held, sim()->memoryCount());
    QVERIFY(state.held >= before + 5);
    QStringList v;
    // The first scan of the timer, taken before the link dropped.
    QVERIFY(m_driver->ReadMemory(v));
    QCOMPARE(v, values({101}, 0));
}

// A link that opens and carries nothing (a serial cable out, a converter
// whose other side is gone): no question is answered and no request reaches
// the instrument, which goes on scanning into its memory; once the link
// carries again, it holds every scan it took.
void tst_Collection1586A::silentLinkOpensAndTellsNothing()
{
    QVERIFY(m_driver->SetChannel("快速", {thermocouple("101")}));
    QVERIFY(m_driver->SetScan(2, 0));
    QVERIFY(m_driver->Start());
    QTRY_VERIFY_WITH_TIMEOUT((m_clock.sleepMs(500), pointCount() >= 1), 10000);
    const int before = sim()->memoryCount();

    m_sim->setLinkSilent(true);
    m_driver->Close();
    QVERIFY(openDriver());
    Collection::ScanState none;
    QVERIFY(!m_driver->GetScanState(none));
    QStringList v;
    QVERIFY(!m_driver->ReadMemory(v));
    QVERIFY(m_driver->WriteData(QStringLiteral("*RST\r\n")));
    m_clock.sleepMs(10000);
    QVERIFY(sim()->running());
    QVERIFY(sim()->memoryCount() >= before + 5);

    m_sim->setLinkSilent(false);
    Collection::ScanState state;
    QVERIFY(m_driver->GetScanState(state));
    QCOMPARE(state.timer, true);
    QCOMPARE(state.intervalSeconds, 2);
    QCOMPARE(state.held, sim()->memoryCount());
    QVERIFY(m_driver->ReadMemory(v));
    QCOMPARE(v, values({101}, 0));
}

void tst_Collection1586A::setUpReadsBackAsSet_data()
{
    // Sent by another hand after the driver set the channels up.
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<QString>("units");  // of channels 101, 102 and 103, joined by blanks
    QTest::addColumn<bool>("silent");    // the link carries nothing while the set-up is read back
    QTest::addColumn<int>("check");      // Collection::SetUpCheck
    QTest::addColumn<bool>("logging");   // the instrument's automatic logging as the set-up sent it
    const int holds = int(Collection::SetUpCheck::Holds);
    const int differs = int(Collection::SetUpCheck::Differs);
    const QString sent = "℃ ℃ V";
    QTest::newRow("as set") << QStringList() << sent << false << holds << false;
    QTest::newRow("reset") << QStringList{"*RST"} << sent << false << differs << false;
    QTest::newRow("channel 104 in place of 101")
        << QStringList{"ROUT:CHAN:STAT OFF,(@101)", "ROUT:CHAN:STAT ON,(@104)", "TEMP:TC:TYPE K,(@104)"} << sent
        << false << differs << false;
    QTest::newRow("channel 110 added") << QStringList{"ROUT:CHAN:STAT ON,(@110)"} << sent << false << differs << false;
    QTest::newRow("channel 122 added") << QStringList{"ROUT:CHAN:STAT ON,(@122)"} << sent << false << differs << false;
    QTest::newRow("front channel added") << QStringList{"ROUT:CHAN:STAT ON,(@001)"} << sent << false << differs
                                         << false;
    QTest::newRow("thermocouple J in place of K") << QStringList{"TEMP:TC:TYPE J,(@101)"} << sent << false << differs
                                                  << false;
    // Its thermocouple type still reads K.
    QTest::newRow("platinum in place of the thermocouple") << QStringList{"TEMP:FRTD:TYPE A385,(@101)"} << sent
                                                           << false << differs << false;
    QTest::newRow("external junction in place of internal") << QStringList{"TEMP:TC:RJUN:TYPE EXT,(@101)"} << sent
                                                            << false << differs << false;
    QTest::newRow("three wires in place of four") << QStringList{"TEMP:TRTD:TYPE A385,(@102)"} << sent << false
                                                  << differs << false;
    QTest::newRow("another R0") << QStringList{"TEMP:FRTD:A385:RZER 1000,(@102)"} << sent << false << differs << false;
    QTest::newRow("℉ in place of ℃") << QStringList{"UNIT:TEMP F"} << sent << false << differs << false;
    QTest::newRow("another gain") << QStringList{"CALC:SCAL:GAIN 1,(@101)"} << sent << false << differs << false;
    QTest::newRow("scaling off") << QStringList{"CALC:SCAL:STAT OFF,(@101)"} << sent << false << differs << false;
    QTest::newRow("another voltage range") << QStringList{"VOLT:RANG 1,(@103)"} << sent << false << differs << false;
    QTest::newRow("another rate") << QStringList{"RATE FAST"} << sent << false << differs << false;
    QTest::newRow("the same sent again") << QStringList{"TEMP:TC:TYPE K,(@101)", "UNIT:TEMP C"} << sent << false
                                         << holds << false;
    // What the run leaves to the reset: scaling off where it sends none,
    // and the unit of temperatures where it sends none.
    QTest::newRow("scaling on, gain 2, offset 5, at the platinum sent without")
        << QStringList{"CALC:SCAL:STAT ON,(@102)", "CALC:SCAL:GAIN 2,(@102)", "CALC:SCAL:OFFS 5,(@102)"} << sent
        << false << differs << false;
    QTest::newRow("scaling on at the voltage sent without") << QStringList{"CALC:SCAL:STAT ON,(@103)"} << sent
                                                             << false << differs << false;
    // Factors are nothing while scaling stays off.
    QTest::newRow("gain 2, offset 5, scaling left off")
        << QStringList{"CALC:SCAL:GAIN 2,(@102)", "CALC:SCAL:OFFS 5,(@102)"} << sent << false << holds << false;
    const QString unsent = "Ω Ω V";
    QTest::newRow("as set, no unit sent") << QStringList() << unsent << false << holds << false;
    QTest::newRow("℉ where no unit was sent") << QStringList{"UNIT:TEMP F"} << unsent << false << differs << false;
    QTest::newRow("link silent") << QStringList() << sent << true << int(Collection::SetUpCheck::NoAnswer) << false;
    // Scans the instrument logs itself leave the run's readings as they are,
    // yet it is no longer as the run set it.
    QTest::newRow("automatic logging turned on") << QStringList{"DATA:LOG:AUTO ON"} << sent << false << differs
                                                 << false;
    QTest::newRow("automatic logging turned off") << QStringList{"DATA:LOG:AUTO OFF"} << sent << false << differs
                                                  << true;
    QTest::newRow("as set, logging on") << QStringList() << sent << false << holds << true;
}

// A timer started again from another connection may scan other channels,
// sensors or units with the run's interval and count; only the set-up read
// back from the instrument tells. Every setting the driver sent is asked by
// its own query form and read in the instrument's notation (numbers in
// exponent form, states as 1 and 0), and so is every setting the run leaves
// to the reset before it; every other channel of the front input and of the
// run's module reads back off. No scan is asked: what "DATA?" answers is
// not the instrument's to tell.
void tst_Collection1586A::setUpReadsBackAsSet()
{
    QFETCH(QStringList, changed);
    QFETCH(QString, units);
    QFETCH(bool, silent);
    QFETCH(int, check);
    QFETCH(bool, logging);
    const QStringList unit = units.split(' ');
    Collection::Channel tc = channel("101", TC, "K", "二线制", unit.at(0), 0.999f, -0.05f);
    tc.CompensationMode = "内部补偿";
    Collection::Channel pt = channel("102", "铂电阻", "PT385", "四线制", unit.at(1), Collection::NoScaling);
    pt.R0_C4 = "100";
    const Collection::Channel volts = channel("103", "直流电压", "10V", "二线制", unit.at(2), Collection::NoScaling);
    const QList<Collection::Channel> channels{tc, pt, volts};
    QVERIFY(m_driver->SetChannel("中速", channels));
    QVERIFY(m_driver->SetAutoLog(logging));
    // At the instrument's own keys, once it has taken the set-up (it
    // answers in order).
    QString id;
    QVERIFY(m_driver->GetIDN(id));
    for (const QString& command : changed)
        sim()->atPanel(command);
    // A scan in the memory shows the scan list as the instrument has it.
    QVERIFY(m_driver->SetScan(1, 0));
    QVERIFY(m_driver->Start());
    QTRY_VERIFY_WITH_TIMEOUT((m_clock.sleepMs(500), pointCount() >= 1), 10000);
    m_sim->setLinkSilent(silent);
    m_sim->clearRequests();
    QCOMPARE(int(m_driver->CheckSetUp("中速", channels, sim()->memoryCount())), check);
    if (silent)
        return;
    // Only questions: nothing set, and no scan taken out of the memory.
    const QStringList asked = m_sim->requests();
    QVERIFY(!asked.isEmpty());
    for (const QString& request : asked) {
        QVERIFY2(request.section(' ', 0, 0).trimmed().endsWith('?'), qPrintable(request));
        QVERIFY2(!request.startsWith("DATA?") && !request.startsWith("DATA:READ?"), qPrintable(request));
    }
}

QTEST_GUILESS_MAIN(tst_Collection1586A)
#include "tst_Collection1586A.moc"
