// 7731B-VS and 7731B-HT drivers against their simulator, over TCP and a pty.
#include "UnstarvedWaits.h"
#include "common/Clock.h"
#include "common/Timing.h"
#include "core/SimServer.h"
#include "hm7731scpi/Collection7731B_HT.h"
#include "hm7731scpi/Collection7731B_VS.h"
#include "hm7731scpi/SimScpi7731.h"
#include "support/Channels.h"
#include "transport/ReceiveLimits.h"
#include "support/DebugCapture.h"
#include "support/SimLink.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTest>
#include <memory>
#include <thread>

namespace {
const QString TC = QStringLiteral("热电偶");
const QString PRESSURE = QStringLiteral("压力");
const QString PT = QStringLiteral("铂电阻");
const QString RH = QStringLiteral("湿度");
const QString TWO = QStringLiteral("二线制");
const QString FOUR = QStringLiteral("四线制");
const QString C = QStringLiteral("℃");
} // namespace

// One simulator and one driver of the same model, opened over the row's link.
struct Rig
{
    explicit Rig(bool vs)
        : sim(new SimScpi7731(vs ? SimScpi7731::vs() : SimScpi7731::ht()))
    {
        if (vs)
            driver = std::make_unique<Collection7731B_VS>();
        else
            driver = std::make_unique<Collection7731B_HT>();
    }
    // `answered`: the simulator acknowledges the panel lock, so the open
    // waits only for real events; a wait meant to run out stays fast.
    bool open(const QTemporaryDir& dir, bool answered = true)
    {
        QFETCH_GLOBAL(QString, link);
        l = openSimLink(sim, link, dir);
        if (l.mode.isEmpty())
            return false;
        if (!answered)
            return driver->Open(l.mode, l.address, l.parameter);
        return reopen();
    }
    // Opens the driver again on the link open() made, as a reconnect does.
    bool reopen()
    {
        AwaitRealEvent opening;
        return driver->Open(l.mode, l.address, l.parameter);
    }
    SimScpi7731* instrument() { return sim.as<SimScpi7731>(); }
    void faults(void (*set)(SimFaults&))
    {
        SimFaults f;
        set(f);
        sim.setFaults(f);
    }

    SimServer sim;
    SimLink l;
    std::unique_ptr<Collection7731Scpi> driver;
};

class tst_Collection7731Scpi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { addLinkRows(); }
    void init() { Clock::setInstance(&m_clock); }
    void cleanup() { Clock::setInstance(nullptr); }

    void openIdentifyClockClose_data();
    void openIdentifyClockClose();
    void setChannelSendsCommandsInOrder_data();
    void setChannelSendsCommandsInOrder();
    void scansAreConvertedByUnit();
    void scanWithOtherValueCountFails();
    void channelOffsetIsSent();
    void htScansAndLogging();
    void logFilesAreListedAndDownloadedLineByLine_data();
    void logFilesAreListedAndDownloadedLineByLine();
    void downloadTellsEndFromStall_data();
    void downloadTellsEndFromStall();
    void emptyLogListSendsNoNameQuery();
    void replyVariantsAreRead_data();
    void replyVariantsAreRead();
    void failures_data();
    void failures();
    void openProbeLosesItsChannelOnly();
    void openFailsAndClosesWhenPanelLockIsNotAcknowledged();
    void reconnectAfterACutReply_data();
    void reconnectAfterACutReply();
    void brokenAnswerEndsTheFetch();
    void scanHeldPastItsFetchIsNoReading();

private:
    FastClock m_clock{10};
    SystemClock m_real;
    QTemporaryDir m_dir;
};

void tst_Collection7731Scpi::openIdentifyClockClose_data()
{
    QTest::addColumn<bool>("vs");
    QTest::addColumn<QString>("idn");
    QTest::addColumn<QStringList>("closeCommands");
    QTest::addColumn<bool>("lockedAfterClose");
    QTest::newRow("7731B-VS") << true << "OV,7731B-VS,SIM0731V,1.00" << QStringList{"SYST:KLOC 0"} << false;
    QTest::newRow("7731B-HT: panel stays locked") << false << "OV,7731B-HT,SIM0731H,1.00" << QStringList{} << true;
}

void tst_Collection7731Scpi::openIdentifyClockClose()
{
    QFETCH(bool, vs);
    QFETCH(QString, idn);
    QFETCH(QStringList, closeCommands);
    QFETCH(bool, lockedAfterClose);
    Rig rig(vs);
    QVERIFY(rig.open(m_dir));
    QVERIFY(rig.driver->IsOpen());
    QVERIFY(rig.instrument()->panelLocked());

    QString id;
    QVERIFY(rig.driver->GetIDN(id));
    QCOMPARE(id, idn);
    QVERIFY(rig.driver->SetTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))));
    QCOMPARE(rig.instrument()->clockText(), QString("2024,03,05,14,07,09"));

    rig.sim.clearRequests();
    QVERIFY(awaitingRealEvent([&] { return rig.driver->Close(); }));
    QVERIFY(!rig.driver->IsOpen());
    QTRY_COMPARE(rig.sim.requests(), closeCommands);
    QCOMPARE(rig.instrument()->panelLocked(), lockedAfterClose);
}

void tst_Collection7731Scpi::setChannelSendsCommandsInOrder_data()
{
    QTest::addColumn<bool>("vs");
    QTest::addColumn<QList<Collection::Channel>>("channels");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("commands");

    QTest::newRow("VS: type, scaling of scaled channels, voltage mode, enable")
        << true
        << QList<Collection::Channel>{channel("1", TC, "K", TWO, C), channel("3", TC, "K", TWO, "mV", 2.5f, 0.05f),
                                      channel("69", PRESSURE, "Auto", TWO, "KPa", Collection::NoScaling)}
        << true
        << QStringList{"*RST", "TEMP:TC:TYPE K", "CALC:SCAL:GAIN 1,2.5,(@1,3)", "CALC:SCAL:OFFS 0,0.05,(@1,3)",
                       "TEMP:TC:VOLT 0,1,0,(@1,3,69)", "ROUT:CHAN:STAT 1,1,1,(@1,3,69)"};
    QTest::newRow("VS: no scaling, first channel not a thermocouple")
        << true
        << QList<Collection::Channel>{channel("69", PRESSURE, "Auto", TWO, "Pa", Collection::NoScaling),
                                      channel("2", TC, "J", TWO, "V", Collection::NoScaling)}
        << true << QStringList{"*RST", "TEMP:TC:VOLT 0,1,(@69,2)", "ROUT:CHAN:STAT 1,1,(@69,2)"};
    QTest::newRow("VS: empty list fails after the reset")
        << true << QList<Collection::Channel>{} << false << QStringList{"*RST"};
    QTest::newRow("HT: reset and enable only, factors ignored")
        << false
        << QList<Collection::Channel>{channel("1", PT, "Auto", FOUR, C, 2.0f, 1.0f), channel("16", RH, "Auto", FOUR, "%RH")}
        << true << QStringList{"*RST", "ROUT:CHAN:STAT 1,1,(@1,16)"};
}

void tst_Collection7731Scpi::setChannelSendsCommandsInOrder()
{
    QFETCH(bool, vs);
    QFETCH(QList<Collection::Channel>, channels);
    QFETCH(bool, ok);
    QFETCH(QStringList, commands);
    Rig rig(vs);
    QVERIFY(rig.open(m_dir));
    rig.sim.clearRequests();
    QCOMPARE(rig.driver->SetChannel(QStringLiteral("默认"), channels), ok);
    QCOMPARE(rig.sim.requests(), commands);
    if (vs && ok && channels.first().Type == TC)
        QCOMPARE(rig.instrument()->gain(3), QString("2.5"));
}

void tst_Collection7731Scpi::scansAreConvertedByUnit()
{
    Rig rig(true);
    QVERIFY(rig.open(m_dir));
    QVERIFY(rig.driver->SetChannel("默认", {channel("1", TC, "K", TWO, C, Collection::NoScaling),
                                            channel("2", TC, "K", TWO, "V", Collection::NoScaling),
                                            channel("69", PRESSURE, "Auto", TWO, "Pa", Collection::NoScaling)}));
    rig.instrument()->setReading(1, 23.4);
    rig.instrument()->setReading(2, 1500);  // mV on the wire
    rig.instrument()->setReading(69, 1.2);  // kPa on the wire
    const QStringList expected = {"23.400000", "1.500000", "1200.000000"};

    QStringList values;
    QVERIFY(rig.driver->ReadScan(values));
    QCOMPARE(values, expected);

    // Trigger leaves the reply for FetchData, so instruments measure together.
    values.clear();
    QVERIFY(rig.driver->Trigger());
    QVERIFY(rig.driver->FetchData(values));
    QCOMPARE(values, expected);
    QCOMPARE(rig.sim.requests().mid(rig.sim.requests().size() - 2), (QStringList{"DATA?", "DATA:OFFS?"}));
}

void tst_Collection7731Scpi::scanWithOtherValueCountFails()
{
    Rig rig(true);
    QVERIFY(rig.open(m_dir));
    QVERIFY(rig.driver->SetChannel("默认", {channel("1", TC, "K", TWO, C), channel("2", TC, "K", TWO, C)}));
    // The instrument loses a channel behind the driver's back.
    QString reply;
    QVERIFY(rig.driver->WriteData("ROUT:CHAN:STAT 1,(@1)\r\n"));
    QVERIFY(rig.driver->ReadData(reply));
    QStringList values = {"stale"};
    QVERIFY(!rig.driver->ReadScan(values));
    QVERIFY(values.isEmpty());
    values = QStringList{"stale"};
    QVERIFY(rig.driver->Trigger());
    QVERIFY(!rig.driver->FetchData(values));
    QVERIFY(values.isEmpty());
}

void tst_Collection7731Scpi::channelOffsetIsSent()
{
    Rig rig(true);
    QVERIFY(rig.open(m_dir));
    rig.sim.clearRequests();
    QVERIFY(rig.driver->SetChannelOffset("12", 0.25));
    QCOMPARE(rig.sim.requests(), QStringList{"CALC:SCAL:TEMP 0.25,(@12)"});
    QCOMPARE(rig.instrument()->temperatureOffset(12), QString("0.25"));

    Rig ht(false);
    QVERIFY(ht.open(m_dir));
    ht.sim.clearRequests();
    QVERIFY(ht.driver->SetChannelOffset("12", 0.25));
    QVERIFY(ht.sim.requests().isEmpty());
}

void tst_Collection7731Scpi::htScansAndLogging()
{
    Rig rig(false);
    QVERIFY(rig.open(m_dir));
    QVERIFY(rig.driver->SetChannel("默认", {channel("3", PT, "Auto", FOUR, C), channel("17", RH, "Auto", FOUR, "%RH")}));
    rig.instrument()->setReading(3, 121.125);
    rig.instrument()->setReading(17, 45.5);
    QStringList values;
    QVERIFY(rig.driver->ReadScan(values));
    QCOMPARE(values, (QStringList{"121.125000", "45.500000"}));
    QVERIFY(rig.driver->Trigger());
    QVERIFY(rig.driver->FetchData(values));
    QCOMPARE(values, (QStringList{"121.125000", "45.500000"}));
    QVERIFY(rig.driver->SetAutoLog(true));
    QVERIFY(rig.instrument()->autoLog());
}

void tst_Collection7731Scpi::logFilesAreListedAndDownloadedLineByLine_data()
{
    QTest::addColumn<bool>("vs");
    QTest::newRow("7731B-VS") << true;
    QTest::newRow("7731B-HT") << false;
}

void tst_Collection7731Scpi::logFilesAreListedAndDownloadedLineByLine()
{
    QFETCH(bool, vs);
    Rig rig(vs);
    const SimScpi7731::Profile profile = vs ? SimScpi7731::vs() : SimScpi7731::ht();
    const QDateTime start(QDate(2024, 3, 5), QTime(12, 0, 0, 400));
    const auto a = SimScpi7731::makeLog(profile, "RUN_A", start, 3, {1, 2});
    const auto b = SimScpi7731::makeLog(profile, "RUN_B", start, 1, {1});
    rig.instrument()->setLogFiles({a, b});
    QVERIFY(rig.open(m_dir));

    QVERIFY(rig.driver->SetAutoLog(true));
    QVERIFY(rig.instrument()->autoLog());
    QVERIFY(rig.driver->SetAutoLog(false));
    QVERIFY(!rig.instrument()->autoLog());

    QStringList names = {"kept"};
    QVERIFY(rig.driver->GetLogFiles(names));
    QCOMPARE(names, (QStringList{"kept", "RUN_A", "RUN_B"}));

    // All lines arrive at once; each read hands back exactly one of them.
    QVERIFY(rig.driver->ReadLogFile("RUN_A"));
    QByteArray downloaded;
    for (const QByteArray& expected : a.lines) {
        QString line;
        QVERIFY(rig.driver->ReadData(line));
        QCOMPARE(line, QString::fromUtf8(expected));
        downloaded += line.toUtf8() + "\n";
    }
    QString extra;
    QVERIFY(!rig.driver->ReadData(extra));
    QVERIFY(rig.driver->ReadDataEnded());

    // What was downloaded reads back as the instrument logged it.
    const QString path = m_dir.filePath(vs ? "WiredData_vs.csv" : "WiredData_ht.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(downloaded);
    file.close();
    const QString type = vs ? TC : PT;
    const QString range = vs ? "K" : "Auto";
    const QString wire = vs ? TWO : FOUR;
    QVERIFY(rig.driver->OpenCSV(path, {channel("2", type, range, wire, C)}));
    QStringList values;
    QVERIFY(rig.driver->GetCSVData(start.addSecs(1), values));
    QCOMPARE(values, QStringList{"22.100"});
    QVERIFY(rig.driver->CloseCSV());
}

void tst_Collection7731Scpi::downloadTellsEndFromStall_data()
{
    QTest::addColumn<bool>("vs");
    QTest::addColumn<bool>("crOnly");
    QTest::addColumn<int>("cut");   // lines sent before the transfer stops; -1: whole file
    QTest::addColumn<int>("lines"); // lines ReadData hands back
    QTest::addColumn<bool>("ended");
    // makeLog with 4 rows: header + 4 rows (+ "Max" for the HT)
    QTest::newRow("VS whole file") << true << false << -1 << 5 << true;
    QTest::newRow("VS whole file, CR only") << true << true << -1 << 5 << true;
    QTest::newRow("HT whole file with Max row") << false << false << -1 << 6 << true;
    QTest::newRow("VS stalls after 3 lines") << true << false << 3 << 3 << false;
    QTest::newRow("HT stalls before the first line") << false << false << 0 << 0 << false;
}

void tst_Collection7731Scpi::downloadTellsEndFromStall()
{
    QFETCH(bool, vs);
    QFETCH(bool, crOnly);
    QFETCH(int, cut);
    QFETCH(int, lines);
    QFETCH(bool, ended);
    Rig rig(vs);
    const SimScpi7731::Profile profile = vs ? SimScpi7731::vs() : SimScpi7731::ht();
    const auto log = SimScpi7731::makeLog(profile, "RUN", QDateTime(QDate(2024, 3, 5), QTime(12, 0)), 4, {1, 2});
    rig.instrument()->setLogFiles({log});
    rig.instrument()->setTransferCut(cut);
    QVERIFY(rig.open(m_dir));
    SimFaults f;
    f.crOnly = crOnly;
    rig.sim.setFaults(f);

    QVERIFY(rig.driver->ReadLogFile("RUN"));
    QStringList got;
    QString line;
    while (rig.driver->ReadData(line))
        got << line;
    QCOMPARE(got.size(), lines);
    for (int i = 0; i < got.size(); ++i)
        QCOMPARE(got.at(i), QString::fromUtf8(log.lines.at(i)));
    QCOMPARE(rig.driver->ReadDataEnded(), ended);
}

void tst_Collection7731Scpi::emptyLogListSendsNoNameQuery()
{
    Rig rig(false);
    rig.instrument()->setLogFiles({});
    QVERIFY(rig.open(m_dir));
    rig.sim.clearRequests();
    QStringList names;
    QVERIFY(rig.driver->GetLogFiles(names));
    QVERIFY(names.isEmpty());
    QCOMPARE(rig.sim.requests(), QStringList{"MEM:LOG:NFIL?"});
}

void tst_Collection7731Scpi::replyVariantsAreRead_data()
{
    QTest::addColumn<int>("variant");
    QTest::newRow("split replies") << 0;
    QTest::newRow("echoed command lines") << 1;
    QTest::newRow("CR-only line ends") << 2;
    QTest::newRow("delayed replies") << 3;
}

void tst_Collection7731Scpi::replyVariantsAreRead()
{
    QFETCH(int, variant);
    Rig rig(true);
    SimFaults f;
    f.splitReplies = variant == 0;
    f.echo = variant == 1;
    f.crOnly = variant == 2;
    f.delayMs = variant == 3 ? 50 : 0;
    rig.sim.setFaults(f);
    QVERIFY(rig.open(m_dir));
    QVERIFY(rig.driver->SetChannel("默认", {channel("1", TC, "K", TWO, C, Collection::NoScaling)}));
    rig.instrument()->setReading(1, 55.69);
    QStringList values;
    QVERIFY(rig.driver->ReadScan(values));
    QCOMPARE(values, QStringList{"55.690000"});
    QString id;
    QVERIFY(rig.driver->GetIDN(id));
    QCOMPARE(id, QString("OV,7731B-VS,SIM0731V,1.00"));
}

void tst_Collection7731Scpi::failures_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("staysOpen");
    QTest::newRow("silence") << 0 << true;
    QTest::newRow("non-numeric reading") << 2 << true;
    QTest::newRow("dropped connection") << 3 << false;
}

void tst_Collection7731Scpi::failures()
{
    QFETCH(int, fault);
    QFETCH(bool, staysOpen);
    Rig rig(true);
    QVERIFY(rig.open(m_dir));
    QVERIFY(rig.driver->SetChannel("默认", {channel("1", TC, "K", TWO, C), channel("2", TC, "K", TWO, C)}));
    SimFaults f;
    f.silent = fault == 0;
    f.nonNumeric = fault == 2;
    f.dropConnection = fault == 3;
    rig.sim.setFaults(f);

    DebugCapture log;
    QStringList values = {"stale"};
    QVERIFY(!rig.driver->ReadScan(values));
    QVERIFY(values.isEmpty() || values == QStringList{"stale"});
    if (fault == 0)
        QVERIFY(log.contains(QStringLiteral("读取失败：")));
    QTRY_COMPARE(rig.driver->IsOpen(), staysOpen);
    if (!staysOpen) {
        QString id;
        QVERIFY(!rig.driver->GetIDN(id)); // fails at the send, without waiting
    }
}

void tst_Collection7731Scpi::openProbeLosesItsChannelOnly()
{
    Rig rig(true);
    QVERIFY(rig.open(m_dir));
    QVERIFY(rig.driver->SetChannel("默认", {channel("1", TC, "K", TWO, C), channel("2", TC, "K", TWO, C)}));
    rig.sim.as<SimScpi7731>()->setReading(2, 121.5);
    SimFaults f;
    f.overload = true; // the first enabled channel reads "OL"
    rig.sim.setFaults(f);
    QStringList values;
    QVERIFY(rig.driver->ReadScan(values));
    QCOMPARE(values, (QStringList{"OL", "121.500000"}));
    values.clear();
    QVERIFY(rig.driver->Trigger());
    QVERIFY(rig.driver->FetchData(values));
    QCOMPARE(values, (QStringList{"OL", "121.500000"}));
}

void tst_Collection7731Scpi::openFailsAndClosesWhenPanelLockIsNotAcknowledged()
{
    Rig rig(false);
    SimFaults f;
    f.silent = true;
    rig.sim.setFaults(f);
    // The link's opening is a real event, awaited as one; the lock's reply,
    // which never comes, runs out fast. The lock reaches the simulator when
    // its thread gets to read it.
    m_clock.setRealEventPolls(Timing::OpenPollMs);
    const bool opened = rig.open(m_dir, false);
    m_clock.setRealEventPolls(0);
    QVERIFY(!opened);
    QTRY_VERIFY(!rig.driver->IsOpen());
    QTRY_COMPARE(rig.sim.requests(), QStringList{"SYST:KLOC 1"});
}

void tst_Collection7731Scpi::reconnectAfterACutReply_data()
{
    QTest::addColumn<bool>("dropped"); // the link dropped at the close; else the instrument is silent
    QTest::newRow("the instrument fell silent") << false;
    QTest::newRow("the link dropped") << true;
}

// A scan whose reply stops after its first bytes (the link dies mid-reply),
// then what a run does to recover: it closes what is still open and opens
// the instrument again, which locks the panel in its first exchange. That
// exchange's reply is its own, not the rest of the cut line.
void tst_Collection7731Scpi::reconnectAfterACutReply()
{
    QFETCH(bool, dropped);
    Rig rig(true);
    QVERIFY(rig.open(m_dir));
    QVERIFY(rig.driver->SetChannel("默认", {channel("1", TC, "K", TWO, C, Collection::NoScaling)}));
    rig.instrument()->setReading(1, 23.4);
    SimFaults cut;
    cut.holdAfter = 3;
    rig.sim.setFaults(cut);
    {
        // The wire log tells when the head of the reply is in, so the read
        // surely ends with it buffered.
        QLoggingCategory::setFilterRules(QStringLiteral("hm.instruments.wire.debug=true"));
        DebugCapture log;
        QVERIFY(rig.driver->WriteData("DATA?\r\n"));
        QTRY_VERIFY(log.contains(QStringLiteral("rx")));
        QString reply;
        QVERIFY(!rig.driver->ReadData(reply));
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(log.contains(QStringLiteral("读取失败：23.")));
    }

    SimFaults dead;
    dead.silent = !dropped;
    dead.dropConnection = dropped;
    rig.sim.setFaults(dead);
    if (rig.driver->IsOpen())
        rig.driver->Close();
    QVERIFY(!rig.driver->IsOpen());
    rig.sim.setFaults(SimFaults());
    rig.sim.clearRequests();
    QVERIFY(rig.reopen());
    QVERIFY(rig.instrument()->panelLocked());
    QStringList values;
    QVERIFY(awaitingRealEvent([&] { return rig.driver->ReadScan(values); }));
    QCOMPARE(values, QStringList{"23.400000"});
    QCOMPARE(rig.sim.requests(), (QStringList{"SYST:KLOC 1", "DATA?"}));
}

// A scan's answer stops after its first bytes for longer than a line may
// stop, then goes on: the fetch refuses it, and that line was the answer.
// It fails then, not after waiting two more reads' whole time for another
// that cannot come (ten seconds of a run's slots lost before the run could
// reconnect). On the real clock: the pause is one of the wire.
void tst_Collection7731Scpi::brokenAnswerEndsTheFetch()
{
    Rig rig(true);
    QVERIFY(rig.open(m_dir));
    QVERIFY(rig.driver->SetChannel("默认", {channel("1", TC, "K", TWO, C, Collection::NoScaling)}));
    rig.instrument()->setReading(1, 23.4);
    Clock::setInstance(&m_real);
    SimFaults cut;
    cut.holdAfter = 3;
    rig.sim.setFaults(cut);
    QLoggingCategory::setFilterRules(QStringLiteral("hm.instruments.wire.debug=true"));
    DebugCapture log;
    QVERIFY(rig.driver->Trigger());
    // The head is in before the pause is timed.
    QTRY_VERIFY(log.contains(QStringLiteral("rx")));
    QLoggingCategory::setFilterRules(QString());
    const int pauseMs = 2 * ReceiveLimits::MaxLineStallMs;
    std::thread rest([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        rig.instrument()->releaseHeld();
    });
    QElapsedTimer fetch;
    fetch.start();
    QStringList values;
    const bool read = rig.driver->FetchData(values);
    const qint64 tookMs = fetch.elapsed();
    rest.join();
    QVERIFY(!read);
    QVERIFY(log.contains(QStringLiteral("line that stopped and went on refused")));
    // Before, it ended only after two more whole reads.
    QVERIFY2(tookMs < qint64(Timing::LinePolls) * Timing::LinePollMs,
             qPrintable(QStringLiteral("the fetch took %1 ms").arg(tookMs)));
}

// A scan asked with the confirming question is held up past the fetch's
// three reads, its identity behind it. They come after the next scan is
// asked, made exactly like that one's answers: the scan taken for the
// earlier question is never kept as the later one's.
void tst_Collection7731Scpi::scanHeldPastItsFetchIsNoReading()
{
    Rig rig(true);
    QVERIFY(rig.open(m_dir));
    QVERIFY(rig.driver->SetChannel("默认", {channel("1", TC, "K", TWO, C, Collection::NoScaling)}));
    SimFaults serial;
    serial.serialLine = true;
    serial.answerMinMs = serial.answerMaxMs = 100;
    rig.sim.setFaults(serial);
    rig.instrument()->setReading(1, 23.5);
    QStringList values;
    // The link's identity is two answers alike: the first read's waits for
    // the second's, which proves both.
    QVERIFY(rig.driver->TriggerAndConfirm());
    QVERIFY(awaitingRealEvent([&] { return rig.driver->FetchData(values); }));
    const quint64 first = rig.driver->LastReadingTicket();
    QCOMPARE(int(rig.driver->ReadingInStep(first)), int(ReadingStep::Pending));
    QVERIFY(rig.driver->TriggerAndConfirm());
    QVERIFY(awaitingRealEvent([&] { return rig.driver->FetchData(values); }));
    QCOMPARE(int(rig.driver->ReadingInStep(first)), int(ReadingStep::Confirmed));
    QCOMPARE(int(rig.driver->ReadingInStep(rig.driver->LastReadingTicket())), int(ReadingStep::Confirmed));

    SimFaults held = serial;
    held.holdAnswerAt = 1;
    held.holdAnswerMs = 3 * Timing::LinePolls * Timing::LinePollMs + 1000;
    held.heldNextMs = 100;
    rig.sim.setFaults(held);
    rig.instrument()->setReading(1, 31.5);
    QVERIFY(rig.driver->TriggerAndConfirm());
    QVERIFY(!rig.driver->FetchData(values));
    rig.instrument()->setReading(1, 45.5);
    QVERIFY(rig.driver->TriggerAndConfirm());
    values.clear();
    const bool read = awaitingRealEvent([&] { return rig.driver->FetchData(values); });
    if (read && rig.driver->ReadingInStep(rig.driver->LastReadingTicket()) == ReadingStep::Confirmed) {
        QCOMPARE(values.size(), 1);
        QCOMPARE(values.first().toDouble(), 45.5);
    }
    // In step again once the answers owed have come: a fetch that finds
    // them waiting fails, and takes its own identity with its scan, so the
    // next one is not in doubt too. A scan is proved and kept.
    rig.sim.setFaults(serial);
    rig.instrument()->setReading(1, 52.5);
    // The clock moves on at once; the simulator's thread is given real time
    // to send what fell due.
    m_clock.sleepMs(1000);
    QTest::qWait(50);
    const auto fetch = [&] {
        values.clear();
        return rig.driver->TriggerAndConfirm()
               && awaitingRealEvent([&] { return rig.driver->FetchData(values); });
    };
    bool fetched = false;
    for (int attempt = 0; attempt < 3 && !fetched; ++attempt) {
        fetched = fetch();
        m_clock.sleepMs(1000);
        QTest::qWait(50);
    }
    QVERIFY(fetched);
    QCOMPARE(int(rig.driver->ReadingInStep(rig.driver->LastReadingTicket())), int(ReadingStep::Confirmed));
    QCOMPARE(values.first().toDouble(), 52.5);
}

QTEST_GUILESS_MAIN(tst_Collection7731Scpi)
#include "tst_Collection7731Scpi.moc"
