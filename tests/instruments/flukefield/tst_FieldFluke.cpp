// The Fluke temperature sources against their simulators on a
// pseudo-terminal: every model through the factory, set points confirmed by
// read-back, stability that settles or not, and the failure texts.
#include "UnstarvedWaits.h"
#include "common/Clock.h"
#include "flukefield/FieldFluke73XX.h"
#include "flukefield/SimFluke73XX.h"
#include "support/SourceBench.h"

#include <QScopeGuard>
#include <QTest>

class tst_FieldFluke : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Clock::setInstance(&m_clock); }
    void cleanupTestCase() { Clock::setInstance(nullptr); }
    void cleanup();

    void everyModel_data();
    void everyModel();
    void stability_data();
    void stability();
    void lineVariants_data();
    void lineVariants();
    void stableFarFromTheSetPoint_data();
    void stableFarFromTheSetPoint();
    void failures_data();
    void failures();
    void spreadJudgement_data();
    void spreadJudgement();

private:
    FastClock m_clock{20};
    SourceBench m_bench;
};

void tst_FieldFluke::cleanup()
{
    m_bench.stop();
}

void tst_FieldFluke::everyModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("unit");
    QTest::addColumn<QStringList>("set");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QStringList>("stop");
    const QStringList unit91{"SYST:COMM:SER:LIN 1", "UNIT:TEMP F"};
    const QStringList set91{"SOUR:SPO 37.46", "SOUR:SPO?", "OUTP:STAT 1"};
    for (const QString m : {"914X", "917X", "9190"})
        QTest::newRow(qPrintable(m)) << "FLUKE " + m << "FLUKE," + m + ",SIM0091,1.10" << unit91 << set91
                                     << "SOUR:SENS:DAT?" << QStringList{"OUTP:STAT 0"};
    for (const QString m : {"914X-P", "917X-P"})
        QTest::newRow(qPrintable(m)) << "FLUKE " + m << "FLUKE," + m + ",SIM0091,1.10" << unit91 << set91
                                     << "READ?" << QStringList{"OUTP:STAT 0"};
    for (const QString m : {"7320", "7321", "7340", "7341", "7380", "6331"})
        QTest::newRow(qPrintable(m)) << "FLUKE " + m << "SIM73" + m.right(2) << QStringList{"du=h", "lf=on", "u=f"}
                                     << QStringList{"s=37.46", "s"} << "t" << QStringList{};
}

void tst_FieldFluke::everyModel()
{
    QFETCH(QString, model);
    QFETCH(QString, id);
    QFETCH(QStringList, unit);
    QFETCH(QStringList, set);
    QFETCH(QString, read);
    QFETCH(QStringList, stop);
    QVERIFY(m_bench.start(model));
    // Opening again keeps the connection.
    QVERIFY(m_bench.field()->Open(m_bench.server()->ptyPath(), 9600));
    qint64 unitMs = 0;
    m_bench.exerciseOperations(id, unit, set, read, stop, 121.125, &unitMs);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(awaitingRealEvent([&] { return m_bench.field()->Close(); }));
    QVERIFY(m_bench.field()->Close());
}

void tst_FieldFluke::stability_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<double>("noise");
    QTest::addColumn<double>("start");
    QTest::addColumn<bool>("settles");
    for (const QString m : {"FLUKE 914X", "FLUKE 917X-P"}) {
        QTest::newRow(qPrintable(m + " settles")) << m << 0.01 << 25.0 << true;
        QTest::newRow(qPrintable(m + " cannot reach the set point")) << m << 0.01 << -100.0 << false;
    }
    QTest::newRow("7341 quiet bath settles") << "FLUKE 7341" << 0.01 << 25.0 << true;
    QTest::newRow("7341 noisy bath never settles") << "FLUKE 7341" << 0.2 << 25.0 << false;
}

void tst_FieldFluke::stability()
{
    QFETCH(QString, model);
    QFETCH(double, noise);
    QFETCH(double, start);
    QFETCH(bool, settles);
    SimThermal::Settings s;
    s.ratePerMinute = 120;
    s.noise = noise;
    s.band = 0.1;
    s.holdMs = 10000;
    // Minutes of source time: a faster clock for this test alone.
    FastClock fast(50);
    Clock::setInstance(&fast);
    auto restore = qScopeGuard([this] {
        m_bench.stop();
        Clock::setInstance(&m_clock);
    });
    QVERIFY(m_bench.start(model, s));
    m_bench.sim()->placeAt(start);
    QString error;
    QVERIFY(awaitingRealEvent([&] { return m_bench.field()->SetTemperature(50, error); }));
    if (!settles)
        m_bench.sim()->setThermal([&] { auto slow = s; slow.ratePerMinute = 0; return slow; }());

    // As the calibration run asks: every 2 s, with a window of 10 readings
    // (a stability time of 20 s) and a limit of 0.05.
    bool stable = false;
    double value = 0;
    int calls = 0;
    auto ask = [&] {
        fast.sleepMs(2000);
        ++calls;
        // The source answers every call: a reply that missed its wait would
        // cost instrument time and skew the count of calls to stability.
        return awaitingRealEvent([&] { return m_bench.field()->GetStability(stable, value, 10, 0.05, error); })
               && stable;
    };
    if (settles) {
        QTRY_VERIFY_WITH_TIMEOUT(ask(), 20000);
        QVERIFY(qAbs(value - 50) < 0.1);
        // 12.5 s of heating and 10 s on target at one call per 2 s.
        QVERIFY2(calls >= 11, "stable before the source could have settled");
    } else {
        for (int i = 0; i < 40; ++i)
            QVERIFY(!ask());
        QVERIFY(value != 0);
    }
}

void tst_FieldFluke::lineVariants_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("faults"); // echo, late (echo held back), cr, split
    QTest::addColumn<QString>("firmware"); // 73XX: "no du", "no sn"
    QTest::addColumn<QString>("id");
    QTest::newRow("7320 answers without echo, takes du=h") << "FLUKE 7320" << "" << "" << "SIM7320";
    QTest::newRow("7321 echoes, takes du=h") << "FLUKE 7321" << "echo" << "" << "SIM7321";
    QTest::newRow("7340 echoes late, takes du=h") << "FLUKE 7340" << "echo late" << "" << "SIM7340";
    QTest::newRow("7341 echoes late, ignores du=h") << "FLUKE 7341" << "echo late" << "no du" << "SIM7341";
    QTest::newRow("7380 echoes, ignores du=h") << "FLUKE 7380" << "echo" << "no du" << "SIM7380";
    QTest::newRow("6331 without sn") << "FLUKE 6331" << "" << "no sn" << "ver.6331,2.03";
    QTest::newRow("7341 without sn, echoing late") << "FLUKE 7341" << "echo late" << "no sn" << "ver.7341,2.03";
    QTest::newRow("7320 all together") << "FLUKE 7320" << "echo late cr split" << "no du no sn" << "ver.7320,2.03";
    QTest::newRow("914X echoes, CR only") << "FLUKE 914X" << "echo cr" << "" << "FLUKE,914X,SIM0091,1.10";
    QTest::newRow("917X echoes late, CR only") << "FLUKE 917X" << "echo late cr" << "" << "FLUKE,917X,SIM0091,1.10";
    QTest::newRow("9190 CR only, split") << "FLUKE 9190" << "cr split" << "" << "FLUKE,9190,SIM0091,1.10";
    QTest::newRow("914X-P echoes late, CR only, split")
        << "FLUKE 914X-P" << "echo late cr split" << "" << "FLUKE,914X-P,SIM0091,1.10";
    QTest::newRow("917X-P echoes, CR only") << "FLUKE 917X-P" << "echo cr" << "" << "FLUKE,917X-P,SIM0091,1.10";
}

// Baths in full duplex echo every line at once, "u=c" and "s=37.50" as well,
// and the echo of a command without a reply can arrive after the next
// command went out. Firmware differs in what it knows.
void tst_FieldFluke::lineVariants()
{
    QFETCH(QString, model);
    QFETCH(QString, faults);
    QFETCH(QString, firmware);
    QFETCH(QString, id);
    QVERIFY(m_bench.start(model, SourceBench::settled()));
    SimFaults f;
    f.echo = faults.contains("echo");
    f.echoLate = faults.contains("late");
    f.crOnly = faults.contains("cr");
    f.splitReplies = faults.contains("split");
    m_bench.server()->setFaults(f);
    if (auto* bath = dynamic_cast<SimFluke73XX*>(m_bench.server()->instrument())) {
        bath->setKnowsDuplex(!firmware.contains("no du"));
        bath->setKnowsSerialNumber(!firmware.contains("no sn"));
    }
    m_bench.dialogue(id);
}

void tst_FieldFluke::stableFarFromTheSetPoint_data()
{
    QTest::addColumn<double>("ratePerMinute");
    QTest::newRow("heater that cannot move the bath") << 0.0;
    QTest::newRow("bath creeping toward the set point") << 0.05;
}

// The 73XX judgement looks only at the spread of its last readings, not at
// the set point: a bath 96 degrees short of it whose readings hardly move
// reads as stable once the window is full.
void tst_FieldFluke::stableFarFromTheSetPoint()
{
    QFETCH(double, ratePerMinute);
    SimThermal::Settings s = SourceBench::still();
    s.ratePerMinute = ratePerMinute;
    QVERIFY(m_bench.start("FLUKE 7340", s));
    m_bench.sim()->placeAt(25);
    // Each reading is an answer the simulator's thread really gives; the
    // judgement is the driver's, whenever the answer comes.
    AwaitRealEvent realReplies;
    QString error;
    QVERIFY(m_bench.field()->SetTemperature(121, error));
    bool stable = false;
    double value = 0;
    // A stability time of 20 s: ten readings, one every 2 s, limit 0.05.
    for (int call = 0; call < 11; ++call) {
        m_clock.sleepMs(2000);
        QVERIFY(m_bench.field()->GetStability(stable, value, 10, 0.05, error));
        QCOMPARE(stable, call == 10);
    }
    QVERIFY(value < 26);
}

void tst_FieldFluke::failures_data()
{
    QTest::addColumn<QString>("model");
    for (const QString m : {"FLUKE 9190", "FLUKE 914X-P", "FLUKE 7380"})
        QTest::newRow(qPrintable(m)) << m;
}

void tst_FieldFluke::failures()
{
    QFETCH(QString, model);
    QVERIFY(m_bench.start(model));
    QString id, error;
    double t = 7;
    bool stable = false;

    // The answers that fail the calls below are real events in the
    // simulator's thread; only a silent source's wait is meant to run out.
    SimFaults f;
    f.nonNumeric = true;
    m_bench.server()->setFaults(f);
    QVERIFY(!awaitingRealEvent([&] { return m_bench.field()->ReadTemperature(t, error); }));
    QCOMPARE(error, QString("返回值错误！"));
    QCOMPARE(t, 7.0);

    f = SimFaults();
    f.silent = true;
    m_bench.server()->setFaults(f);
    QVERIFY(!m_bench.field()->GetIDN(id, error));
    QCOMPARE(error, QString("读数据超时！"));
    error.clear();
    QVERIFY(!m_bench.field()->GetStability(stable, t, 3, 0.1, error));
    QCOMPARE(error, QString("读数据超时！"));

    // A source that does not take the set point: three tries, then a text
    // that says so.
    m_bench.server()->setFaults(SimFaults());
    m_bench.sim()->setRefuseSetpoints(true);
    error.clear();
    m_bench.server()->clearRequests();
    QVERIFY(!awaitingRealEvent([&] { return m_bench.field()->SetTemperature(60, error); }));
    QCOMPARE(error, QString("设定温度未被确认！"));
    QTRY_COMPARE(m_bench.server()->requests().count("SOUR:SPO?") + m_bench.server()->requests().count("s"), 3);

    QVERIFY(awaitingRealEvent([&] { return m_bench.field()->Close(); }));
    QVERIFY(!m_bench.field()->GetIDN(id, error));
    QCOMPARE(error, QString("写数据失败！"));
    QVERIFY(!m_bench.field()->SetUnit("C", error));
    QVERIFY(!m_bench.field()->SetTemperature(60, error));
    QCOMPARE(error, QString("写数据失败！"));
}

void tst_FieldFluke::spreadJudgement_data()
{
    QTest::addColumn<QList<double>>("readings");
    QTest::addColumn<double>("threshold");
    QTest::addColumn<QList<int>>("judged"); // per reading: -1 undecided, 0 unstable, 1 stable
    QTest::addColumn<int>("left");          // readings kept afterwards
    QTest::newRow("fourth reading decides, spread 0.02 < 0.05")
        << QList<double>{49.0, 50.01, 50.03, 50.02} << 0.05 << QList<int>{-1, -1, -1, 1} << 0;
    QTest::newRow("a threshold equal to the spread is not enough")
        << QList<double>{49.0, 50.01, 50.03, 50.02} << 0.02 << QList<int>{-1, -1, -1, 0} << 3;
    QTest::newRow("the oldest reading is dropped first")
        << QList<double>{10.0, 50.01, 50.03, 50.02, 50.02} << 0.05 << QList<int>{-1, -1, -1, 1, -1} << 1;
    QTest::newRow("unstable keeps judging the last readings")
        << QList<double>{50.0, 50.0, 50.5, 50.02, 50.01, 50.0} << 0.05 << QList<int>{-1, -1, -1, 0, 0, 1} << 0;
}

// The 73XX baths leave stability to the driver: the spread of the last
// `window` readings (here 3) must be below the threshold.
void tst_FieldFluke::spreadJudgement()
{
    QFETCH(QList<double>, readings);
    QFETCH(double, threshold);
    QFETCH(QList<int>, judged);
    QFETCH(int, left);
    QList<double> recent;
    for (int i = 0; i < readings.size(); ++i) {
        bool stable = false;
        bool untouched = true;
        // Set both ways: an undecided call must leave the caller's value.
        for (bool start : {false, true}) {
            QList<double> copy = recent;
            stable = start;
            FieldFluke73XX::JudgeStability(copy, readings[i], 3, threshold, stable);
            untouched = untouched && stable == start;
            if (start)
                recent = copy;
        }
        QCOMPARE(untouched ? -1 : int(stable), judged[i]);
    }
    QCOMPARE(recent.size(), left);
}

QTEST_GUILESS_MAIN(tst_FieldFluke)
#include "tst_FieldFluke.moc"
