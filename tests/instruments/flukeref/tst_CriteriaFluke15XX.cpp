// The Fluke reference readouts against their simulators on a pseudo-terminal
// (they are serial instruments): every model through the factory, the forms
// in which readouts give a reading, echoed command lines, readouts that know
// only "FETC?", "OL", replies that are no reading, silence and a closed port.
#include "UnstarvedWaits.h"
#include "common/Clock.h"
#include "common/Timing.h"
#include "core/SimRegistry.h"
#include "core/SimServer.h"
#include "criteria/CreateCriteriaDevice.h"
#include "flukeref/CriteriaFluke15XX.h"
#include "flukeref/SimFlukeRef.h"
#include "support/DebugCapture.h"

#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

Q_DECLARE_METATYPE(SimFlukeRef::Form)

namespace {
struct Readout
{
    const char* type;
    int channel;
    bool readsWithRead; // "READ? n" first, "FETC? n" when that is silent
};
const Readout kReadouts[] = {
    {"FLUKE 1523", 1, true}, {"FLUKE 1524-1", 1, true}, {"FLUKE 1524-2", 2, true},
    {"FLUKE 1551", 1, false}, {"FLUKE 1552", 1, false},
};
} // namespace

class tst_CriteriaFluke15XX : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Clock::setInstance(&m_clock); }
    void cleanupTestCase() { Clock::setInstance(nullptr); }
    void init();
    void cleanup();

    void everyModel_data();
    void everyModel();
    void parseReading_data();
    void parseReading();
    void replyForms_data();
    void replyForms();
    void fetchKeptForTheConnection();
    void fetchConfirmed_data();
    void fetchConfirmed();
    void readFailures_data();
    void readFailures();

private:
    void start(const QString& type);
    SimFlukeRef* sim() const { return m_sim->as<SimFlukeRef>(); }

    FastClock m_clock{20};
    QTemporaryDir m_dir;
    std::unique_ptr<SimServer> m_sim;
    std::unique_ptr<Criteria> m_driver;
    int m_links = 0;
};

void tst_CriteriaFluke15XX::init()
{
    m_sim.reset();
    m_driver.reset();
}

void tst_CriteriaFluke15XX::cleanup()
{
    m_clock.setRealEventWhen(nullptr);
    if (m_driver)
        m_driver->Close();
    m_driver.reset();
    m_sim.reset();
}

void tst_CriteriaFluke15XX::start(const QString& type)
{
    m_sim = std::make_unique<SimServer>(createSimInstrument(type));
    QVERIFY(m_sim->openPty(m_dir.filePath(QString("ttyREF%1").arg(++m_links))));
    m_driver.reset(CreateCriteriaDevice(type));
    QVERIFY(m_driver);
    AwaitRealEvent opening(m_clock);
    QVERIFY(m_driver->Open(m_sim->ptyPath(), 9600));
}

void tst_CriteriaFluke15XX::everyModel_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QStringList>("probe");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("id");
    const QStringList both{"CAL:DEV:AUTO OFF", "UNIT:TEMP C"}, unit{"UNIT:TEMP C"};
    QTest::newRow("1523") << "FLUKE 1523" << 1 << both << "READ? 1" << "FLUKE,1523,SIM1523,2.00";
    QTest::newRow("1524 channel 1") << "FLUKE 1524-1" << 1 << both << "READ? 1" << "FLUKE,1524,SIM1524,2.00";
    QTest::newRow("1524 channel 2") << "FLUKE 1524-2" << 2 << unit << "READ? 2" << "FLUKE,1524,SIM1524,2.00";
    QTest::newRow("1551") << "FLUKE 1551" << 1 << unit << "FETC?" << "FLUKE,1551,SIM1551,2.00";
    QTest::newRow("1552") << "FLUKE 1552" << 1 << unit << "FETC?" << "FLUKE,1552,SIM1552,2.00";
}

void tst_CriteriaFluke15XX::everyModel()
{
    QFETCH(QString, type);
    QFETCH(int, channel);
    QFETCH(QStringList, probe);
    QFETCH(QString, read);
    QFETCH(QString, id);
    start(type);
    // A readout that is open already is not opened again.
    QVERIFY(!m_driver->Open(m_sim->ptyPath(), 9600));

    QString got, error;
    QVERIFY(awaitingRealEvent([&] { return m_driver->GetIDN(got, error); }));
    QCOMPARE(got, id);

    m_sim->clearRequests();
    QVERIFY(m_driver->SetProbe("ITS90", "四线制", 1, 2, 3, 4, 25.5, 6, 7));
    QTRY_COMPARE(m_sim->requests(), probe);

    sim()->setTemperature(channel, 121.0345);
    m_sim->clearRequests();
    double t = 0;
    QVERIFY(awaitingRealEvent([&] { return m_driver->ReadTemperature(t, error); }));
    QCOMPARE(t, 121.0345);
    QCOMPARE(m_sim->requests(), QStringList{read});
    QVERIFY(awaitingRealEvent([&] { return m_driver->Close(); }));
}

void tst_CriteriaFluke15XX::parseReading_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("error");
    QTest::newRow("plain") << "21.1234" << true << 21.1234 << "";
    QTest::newRow("with unit") << " 21.1234 C" << true << 21.1234 << "";
    QTest::newRow("exponent") << "-3.85E+01" << true << -38.5 << "";
    QTest::newRow("labelled") << "t: 25.012 C" << true << 25.012 << "";
    QTest::newRow("labelled channel") << "T2:-0.0150℃" << true << -0.015 << "";
    QTest::newRow("stamped") << "30.4567,C,2,2026-03-05 14:07:09" << true << 30.4567 << "";
    QTest::newRow("stamped, unit word") << "30.4567, CEL ,1,2026-03-05 14:07:09" << true << 30.4567 << "";
    QTest::newRow("OL alone") << "OL" << false << 0.0 << "探头异常！";
    QTest::newRow("ends with OL") << "999.9 OL" << false << 0.0 << "探头异常！";
    QTest::newRow("labelled OL") << "t: OL" << false << 0.0 << "探头异常！";
    QTest::newRow("labelled OL with unit") << "t2: OL C" << false << 0.0 << "探头异常！";
    QTest::newRow("stamped OL") << "OL,C,1,2026-03-05 14:07:09" << false << 0.0 << "探头异常！";
    QTest::newRow("starts with OL") << "OL12" << false << 0.0 << "返回值错误！";
    QTest::newRow("not a number") << "ERR" << false << 0.0 << "返回值错误！";
    QTest::newRow("error with a code") << "-113,\"Undefined header\"" << false << 0.0 << "返回值错误！";
    QTest::newRow("decimal comma is no comma form") << "25,012" << false << 0.0 << "返回值错误！";
    QTest::newRow("label alone") << "t:" << false << 0.0 << "返回值错误！";
    QTest::newRow("Fahrenheit") << "77.0000 F" << false << 0.0 << "温度单位不符！";
    QTest::newRow("labelled Kelvin") << "t: 298.15 K" << false << 0.0 << "温度单位不符！";
    QTest::newRow("stamped Fahrenheit") << "86.8221,F,2,2026-03-05 14:07:09" << false << 0.0 << "温度单位不符！";
    QTest::newRow("stamped resistance") << "110.0123,OHM,1,2026-03-05 14:07:09" << false << 0.0 << "温度单位不符！";
}

void tst_CriteriaFluke15XX::parseReading()
{
    QFETCH(QString, line);
    QFETCH(bool, ok);
    QFETCH(double, value);
    QFETCH(QString, error);
    double got = 99;
    QString text;
    QCOMPARE(CriteriaFluke15XX::ParseReading(line, got, text), ok);
    QCOMPARE(text, error);
    if (ok)
        QCOMPARE(got, value);
    else
        QCOMPARE(got, 99.0);
}

void tst_CriteriaFluke15XX::replyForms_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("channel");
    QTest::addColumn<SimFlukeRef::Form>("form");
    QTest::addColumn<QString>("switches"); // echo, late (echo held back), cr, split, fetch (FETC? only)
    const QList<QPair<const char*, SimFlukeRef::Form>> forms{
        {"plain", SimFlukeRef::Form::Plain},
        {"unit", SimFlukeRef::Form::WithUnit},
        {"labelled", SimFlukeRef::Form::Labelled},
        {"stamped", SimFlukeRef::Form::Stamped},
    };
    const QStringList common{"", "echo", "echo late", "echo late cr split"};
    const QStringList fetch{"fetch", "fetch echo late cr split"};
    for (const Readout& r : kReadouts)
        for (const auto& form : forms)
            for (const QString& switches : r.readsWithRead ? common + fetch : common)
                QTest::addRow("%s, %s%s%s", r.type, form.first, switches.isEmpty() ? "" : ", ",
                              qPrintable(switches))
                    << r.type << r.channel << form.second << switches;
}

// A calibration sets the probe and reads at once, then reads one sample after
// another. In full duplex the echo of "CAL:DEV:AUTO OFF" can still be on its
// way when "READ? 1" has gone out; the reading never comes from an echo.
void tst_CriteriaFluke15XX::replyForms()
{
    QFETCH(QString, type);
    QFETCH(int, channel);
    QFETCH(SimFlukeRef::Form, form);
    QFETCH(QString, switches);
    start(type);
    SimFaults f;
    f.echo = switches.contains("echo");
    f.echoLate = switches.contains("late");
    f.crOnly = switches.contains("cr");
    f.splitReplies = switches.contains("split");
    m_sim->setFaults(f);
    sim()->setForm(form);
    sim()->setFetchOnly(switches.contains("fetch"));
    // Left in °F from the panel: only SetProbe makes the readings °C.
    sim()->setUnit("F");
    sim()->setTemperature(channel, 0.0123);

    QVERIFY(m_driver->SetProbe("PT385", "四线制", 0, 0, 0, 0, 100, 0, 0));
    QString error;
    double t = 0;
    const QString query = QString("%1 %2").arg(switches.contains("fetch") ? "FETC?" : "READ?").arg(channel);
    // Every reply is awaited as in the field; the READ? a readout that knows
    // only FETC? leaves unanswered runs out fast: the driver's whole wait for
    // it, on the clock, before anything it asks next.
    const qint64 readRunsOut =
        m_clock.monotonicMs() + (switches.contains("fetch") ? qint64(Timing::LinePolls) * Timing::LinePollMs : 0);
    m_clock.setRealEventWhen([this, readRunsOut] { return m_clock.monotonicMs() >= readRunsOut; });
    for (double celsius : {0.0123, 121.4567, -38.25}) {
        sim()->setTemperature(channel, celsius);
        QVERIFY2(m_driver->ReadTemperature(t, error), qPrintable(error));
        QCOMPARE(t, celsius);
    }
    if (type.contains("155"))
        QCOMPARE(m_sim->requests().count("FETC?"), 3);
    else // FETC? is asked twice before it is trusted
        QCOMPARE(m_sim->requests().count(query), switches.contains("fetch") ? 4 : 3);
    // A readout that knows only FETC? was asked READ? once, not every time.
    QCOMPARE(m_sim->requests().count(QString("READ? %1").arg(channel)),
             type.contains("155") ? 0 : switches.contains("fetch") ? 1 : 3);
}

// The reading query found for a connection is kept for it, and looked for
// again on the next one.
void tst_CriteriaFluke15XX::fetchKeptForTheConnection()
{
    start("FLUKE 1524-2");
    sim()->setFetchOnly(true);
    sim()->setTemperature(2, 25.5);
    double t = 0;
    QString error;
    // FETC?'s replies are awaited as in the field; the unanswered READ? (the
    // driver's whole wait for it, on the clock) runs out fast.
    const qint64 readRunsOut = m_clock.monotonicMs() + qint64(Timing::LinePolls) * Timing::LinePollMs;
    m_clock.setRealEventWhen([this, readRunsOut] { return m_clock.monotonicMs() >= readRunsOut; });
    for (const QStringList& asked : {QStringList{"READ? 2", "FETC? 2", "FETC? 2"}, QStringList{"FETC? 2"}}) {
        m_sim->clearRequests();
        QVERIFY(m_driver->ReadTemperature(t, error));
        QCOMPARE(t, 25.5);
        QCOMPARE(m_sim->requests(), asked);
    }
    QVERIFY(awaitingRealEvent([&] { return m_driver->Close(); }));
    sim()->setFetchOnly(false);
    QVERIFY(awaitingRealEvent([&] { return m_driver->Open(m_sim->ptyPath(), 9600); }));
    m_sim->clearRequests();
    QVERIFY(awaitingRealEvent([&] { return m_driver->ReadTemperature(t, error); }));
    QCOMPARE(m_sim->requests(), QStringList{"READ? 2"});
}

void tst_CriteriaFluke15XX::fetchConfirmed_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("fetchOnly");
    QTest::addColumn<bool>("late"); // READ? answered after the driver's whole wait for it
    QTest::addColumn<QString>("nextQuery");
    QTest::newRow("1523 late READ? reply") << "FLUKE 1523" << 1 << false << true << "READ? 1";
    QTest::newRow("1524-2 late READ? reply") << "FLUKE 1524-2" << 2 << false << true << "READ? 2";
    QTest::newRow("1523 FETC? only") << "FLUKE 1523" << 1 << true << false << "FETC? 1";
    QTest::newRow("1524-2 FETC? only") << "FLUKE 1524-2" << 2 << true << false << "FETC? 2";
}

// A READ? reply that comes after the driver gave up on it lands in the wait
// for FETC?. Taken as FETC?'s answer it would be an old sample, and the
// connection would go on asking FETC?, which this readout never answers.
void tst_CriteriaFluke15XX::fetchConfirmed()
{
    QFETCH(QString, type);
    QFETCH(int, channel);
    QFETCH(bool, fetchOnly);
    QFETCH(bool, late);
    QFETCH(QString, nextQuery);
    start(type);
    sim()->setFetchOnly(fetchOnly);
    SimFaults f;
    // The readout's READ? reply goes out once the driver has given up on it
    // and asked FETC?: later than one wait for a reply, well within the
    // next, however long the waits last in real time on a loaded machine.
    // Until then, and for FETC?, the readout says nothing.
    f.silent = late;
    m_sim->setFaults(f);
    sim()->setTemperature(channel, 10.5);
    const QString read = QString("READ? %1").arg(channel), fetch = QString("FETC? %1").arg(channel);

    double t = 42;
    QString error;
    m_sim->clearRequests();
    std::atomic<bool> asked{false};
    std::thread lateReply;
    if (late)
        lateReply = std::thread([&] {
            while (!asked && !m_sim->requests().contains(fetch))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const QStringList replies = m_sim->replies();
            if (!asked && !replies.isEmpty())
                emit m_sim->instrument()->output(QByteArray::fromHex(replies.first().toLatin1()));
        });
    bool answered;
    {
        AwaitRealEvent event(m_clock);
        answered = m_driver->ReadTemperature(t, error);
    }
    asked = true;
    if (lateReply.joinable())
        lateReply.join();
    QCOMPARE(answered, !late);
    if (late) {
        QCOMPARE(error, QString("读数据超时！"));
        QCOMPARE(t, 42.0);
    } else {
        QCOMPARE(t, 10.5);
    }
    QCOMPARE(m_sim->requests(), (QStringList{read, fetch, fetch}));

    // The next sample comes promptly, through the query the readout knows.
    m_sim->setFaults(SimFaults());
    sim()->setTemperature(channel, 20.25);
    m_sim->clearRequests();
    t = 42;
    QVERIFY2(awaitingRealEvent([&] { return m_driver->ReadTemperature(t, error); }), qPrintable(error));
    QCOMPARE(t, 20.25);
    QCOMPARE(m_sim->requests(), QStringList{nextQuery});
}

void tst_CriteriaFluke15XX::readFailures_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<SimFlukeRef::Form>("form");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("asked");
    const QStringList read1{"READ? 1", "FETC? 1"}, read2{"READ? 2", "FETC? 2"};
    QTest::newRow("1523 open probe") << "FLUKE 1523" << "overload" << SimFlukeRef::Form::Plain << "探头异常！"
                                     << QStringList{"READ? 1"};
    QTest::newRow("1524-2 open probe, stamped")
        << "FLUKE 1524-2" << "overload" << SimFlukeRef::Form::Stamped << "探头异常！" << QStringList{"READ? 2"};
    QTest::newRow("1551 open probe, labelled")
        << "FLUKE 1551" << "overload" << SimFlukeRef::Form::Labelled << "探头异常！" << QStringList{"FETC?"};
    QTest::newRow("1523 no number") << "FLUKE 1523" << "nonNumeric" << SimFlukeRef::Form::Plain << "返回值错误！"
                                    << QStringList{"READ? 1"};
    QTest::newRow("1552 no number, labelled")
        << "FLUKE 1552" << "nonNumeric" << SimFlukeRef::Form::Labelled << "返回值错误！" << QStringList{"FETC?"};
    QTest::newRow("1524-1 in Fahrenheit") << "FLUKE 1524-1" << "fahrenheit" << SimFlukeRef::Form::WithUnit
                                          << "温度单位不符！" << QStringList{"READ? 1"};
    QTest::newRow("1524-2 in Fahrenheit, stamped") << "FLUKE 1524-2" << "fahrenheit" << SimFlukeRef::Form::Stamped
                                                   << "温度单位不符！" << QStringList{"READ? 2"};
    QTest::newRow("1523 silent") << "FLUKE 1523" << "silent" << SimFlukeRef::Form::Plain << "读数据超时！" << read1;
    QTest::newRow("1524-2 silent") << "FLUKE 1524-2" << "silent" << SimFlukeRef::Form::Plain << "读数据超时！"
                                   << read2;
    QTest::newRow("1551 silent") << "FLUKE 1551" << "silent" << SimFlukeRef::Form::Plain << "读数据超时！"
                                 << QStringList{"FETC?"};
    QTest::newRow("1523 closed port") << "FLUKE 1523" << "closed" << SimFlukeRef::Form::Plain << "写数据失败！"
                                      << QStringList{};
}

void tst_CriteriaFluke15XX::readFailures()
{
    QFETCH(QString, type);
    QFETCH(QString, fault);
    QFETCH(SimFlukeRef::Form, form);
    QFETCH(QString, error);
    QFETCH(QStringList, asked);
    start(type);
    SimFaults f;
    f.overload = fault == "overload";
    f.nonNumeric = fault == "nonNumeric";
    f.silent = fault == "silent";
    m_sim->setFaults(f);
    sim()->setForm(form);
    if (fault == "fahrenheit")
        sim()->setUnit("F");
    if (fault == "closed")
        QVERIFY(awaitingRealEvent([&] { return m_driver->Close(); }));
    DebugCapture log;
    m_sim->clearRequests();
    double t = 42;
    QString text;
    {
        // A reply that comes is awaited as in the field; silence runs out fast.
        std::unique_ptr<AwaitRealEvent> replying;
        if (fault != "silent" && fault != "closed")
            replying = std::make_unique<AwaitRealEvent>(m_clock);
        QVERIFY(!m_driver->ReadTemperature(t, text));
    }
    QCOMPARE(text, error);
    QCOMPARE(t, 42.0);
    QCOMPARE(m_sim->requests(), asked);
    QCOMPARE(log.contains("读取失败："), fault == "silent");
    if (fault == "silent" || fault == "closed") {
        QString id;
        QVERIFY(!m_driver->GetIDN(id, text));
        QCOMPARE(text, error);
    }
}

QTEST_GUILESS_MAIN(tst_CriteriaFluke15XX)
#include "tst_CriteriaFluke15XX.moc"
