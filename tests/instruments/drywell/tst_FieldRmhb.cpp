// The maker's dry wells and baths against their simulators on a
// pseudo-terminal: every model and -R variant through the factory, set
// points confirmed by read-back, stability that settles or not, and the
// failure texts of each family.
#include "UnstarvedWaits.h"
#include "common/Clock.h"
#include "drywell/SimRmhbDry.h"
#include "drywell/SimRmhbTank.h"
#include "support/SourceBench.h"

#include <QScopeGuard>
#include <QTest>
#include <memory>

class tst_FieldRmhb : public QObject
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
    void failures_data();
    void failures();
    void setPointRetries_data();
    void setPointRetries();
    void bathStabilityPolls_data();
    void bathStabilityPolls();

private:
    FastClock m_clock{20};
    SourceBench m_bench;
};

void tst_FieldRmhb::cleanup()
{
    m_bench.stop();
}

void tst_FieldRmhb::everyModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("unit");
    QTest::addColumn<QStringList>("set");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QStringList>("stop");
    for (const QString r : {"", "-R"}) {
        for (const QString n : {"21", "22", "23"}) {
            const QString m = "RMQW-" + n + r;
            // The last two characters of the identification are cut off.
            QTest::newRow(qPrintable(m)) << m << "ORVEL-ELEC," + m + ",SIM0021,V1" << QStringList{"u F"}
                                         << QStringList{"s 37.46", "s", "OUTP:STAT 1"}
                                         << (r.isEmpty() ? "t" : "READ?") << QStringList{"OUTP:STAT 0"};
        }
        for (const QString n : {"11", "12", "13", "14", "15"}) {
            const QString m = "RMHB-" + n + r;
            QTest::newRow(qPrintable(m)) << m << "SIM" + n + r
                                         << QStringList{"lf=on", "lf=on", "lf=on", "u=f", "u=f", "u=f"}
                                         << QStringList{"s=37.46", "s"} << (r.isEmpty() ? "t" : "r") << QStringList{};
        }
    }
}

void tst_FieldRmhb::everyModel()
{
    QFETCH(QString, model);
    QFETCH(QString, id);
    QFETCH(QStringList, unit);
    QFETCH(QStringList, set);
    QFETCH(QString, read);
    QFETCH(QStringList, stop);
    QVERIFY(m_bench.start(model));
    qint64 unitMs = 0;
    m_bench.exerciseOperations(id, unit, set, read, stop, 121.35, &unitMs);
    if (QTest::currentTestFailed())
        return;
    // The bath needs its pauses: six commands 500 ms apart.
    if (model.startsWith("RMHB"))
        QVERIFY(unitMs >= 3000);
}

void tst_FieldRmhb::stability_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<double>("start");
    QTest::addColumn<bool>("settles");
    for (const QString m : {"RMQW-21", "RMQW-22-R", "RMHB-13", "RMHB-14-R"}) {
        QTest::newRow(qPrintable(m + " settles")) << m << 25.0 << true;
        QTest::newRow(qPrintable(m + " cannot reach the set point")) << m << -100.0 << false;
    }
}

void tst_FieldRmhb::stability()
{
    QFETCH(QString, model);
    QFETCH(double, start);
    QFETCH(bool, settles);
    SimThermal::Settings s;
    s.ratePerMinute = 120;
    s.noise = 0.01;
    s.band = 0.1;
    s.holdMs = 10000;
    // A source that cannot move stays where it was placed; setting the rate
    // after the set point would let it drift for however long that took.
    if (!settles)
        s.ratePerMinute = 0;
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
        // Bounded in instrument time, which a loaded machine does not
        // stretch: two minutes of asking, several times what settling takes.
        bool settled = false;
        while (!settled && calls < 60)
            settled = ask();
        QVERIFY(settled);
        QVERIFY(qAbs(value - 50) < 0.1);
        QVERIFY2(calls >= 5, "stable before the source could have settled");
    } else {
        for (int i = 0; i < 20; ++i)
            QVERIFY(!ask());
        QVERIFY(qAbs(value + 100) < 0.1);
    }
}

void tst_FieldRmhb::lineVariants_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("faults"); // echo, late (echo held back), split
    QTest::addColumn<QString>("id");
    for (const QString faults : {"echo", "echo late", "echo late split"}) {
        for (const QString m : {"RMQW-21", "RMQW-23-R"})
            QTest::newRow(qPrintable(m + ", CR only, " + faults)) << m << faults << "ORVEL-ELEC," + m + ",SIM0021,V1";
        QTest::newRow(qPrintable("RMHB-12, CR only, " + faults)) << "RMHB-12" << faults << "SIM12";
        QTest::newRow(qPrintable("RMHB-15-R, CR only, " + faults)) << "RMHB-15-R" << faults << "SIM15-R";
    }
}

// Dry wells and baths whose lines end in CR alone, echoing every command line
// at once or late.
void tst_FieldRmhb::lineVariants()
{
    QFETCH(QString, model);
    QFETCH(QString, faults);
    QFETCH(QString, id);
    QVERIFY(m_bench.start(model, SourceBench::settled()));
    SimFaults f;
    f.crOnly = true;
    f.echo = faults.contains("echo");
    f.echoLate = faults.contains("late");
    f.splitReplies = faults.contains("split");
    m_bench.server()->setFaults(f);
    m_bench.dialogue(id);
}

void tst_FieldRmhb::failures_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("error");
    const QString dry = "RMQW-23", tank = "RMHB-15-R";
    QTest::newRow("dry: reading no number") << dry << "nonNumeric" << "read" << "读实时温度超时！";
    QTest::newRow("dry: silent identification") << dry << "silent" << "idn" << "读设备标识超时！";
    QTest::newRow("dry: another maker") << dry << "foreign" << "idn" << "读设备标识超时！";
    QTest::newRow("dry: stability no number") << dry << "nonNumeric" << "stability" << "获取稳定状态失败！";
    QTest::newRow("dry: silent stability") << dry << "silent" << "stability" << "获取稳定状态失败！";
    QTest::newRow("dry: set point refused") << dry << "refuse" << "set" << "读恒温温度超时！";
    QTest::newRow("dry: closed, unit") << dry << "closed" << "unit" << "设置设备温度单位失败！";
    QTest::newRow("dry: closed, stop") << dry << "closed" << "stop" << "设置稳定失败！";
    QTest::newRow("dry: closed, set") << dry << "closed" << "set" << "读恒温温度超时！";
    QTest::newRow("bath: reading no number") << tank << "nonNumeric" << "read" << "读实时温度超时！";
    QTest::newRow("bath: silent identification") << tank << "silent" << "idn" << "读设备标识超时！";
    QTest::newRow("bath: silent stability") << tank << "silent" << "stability" << "读稳定状态数据超时！";
    QTest::newRow("bath: set point refused") << tank << "refuse" << "set" << "读恒温温度超时！";
    QTest::newRow("bath: closed, identification") << tank << "closed" << "idn" << "写数据失败！";
    QTest::newRow("bath: closed, unit") << tank << "closed" << "unit" << "写数据失败！";
    QTest::newRow("bath: closed, reading") << tank << "closed" << "read" << "写数据失败！";
}

void tst_FieldRmhb::failures()
{
    QFETCH(QString, model);
    QFETCH(QString, fault);
    QFETCH(QString, operation);
    QFETCH(QString, error);
    QVERIFY(m_bench.start(model));
    SimFaults f;
    f.silent = fault == "silent";
    f.nonNumeric = fault == "nonNumeric";
    m_bench.server()->setFaults(f);
    if (fault == "refuse")
        m_bench.sim()->setRefuseSetpoints(true);
    if (fault == "foreign")
        m_bench.server()->as<SimRmhbDry>()->setIdentity("OTHER-MAKER,RMQW-23,X,V1.0");
    if (fault == "closed")
        QVERIFY(awaitingRealEvent([&] { return m_bench.field()->Close(); }));

    QString text, id;
    double value = 3;
    bool stable = false;
    bool ok = true;
    // A reply that comes is awaited as in the field; silence runs out fast.
    std::unique_ptr<AwaitRealEvent> replying;
    if (fault != "silent" && fault != "closed")
        replying = std::make_unique<AwaitRealEvent>(m_clock);
    if (operation == "idn")
        ok = m_bench.field()->GetIDN(id, text);
    else if (operation == "read")
        ok = m_bench.field()->ReadTemperature(value, text);
    else if (operation == "stability")
        ok = m_bench.field()->GetStability(stable, value, 3, 0.1, text);
    else if (operation == "set")
        ok = m_bench.field()->SetTemperature(60, text);
    else if (operation == "unit")
        ok = m_bench.field()->SetUnit("C", text);
    else if (operation == "stop")
        ok = m_bench.field()->StopControl(text);
    QVERIFY(!ok);
    QCOMPARE(text, error);
    QVERIFY(id.isEmpty());
    QCOMPARE(value, 3.0);
}

void tst_FieldRmhb::setPointRetries_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("setCommand");
    QTest::addColumn<int>("sets");
    QTest::addColumn<int>("queries");
    QTest::addColumn<int>("minimumMs");
    // Dry well: three rounds, 500 ms between command and query.
    QTest::newRow("dry well") << "RMQW-21" << "s 60.00" << 3 << 3 << 3 * 500;
    // Bath: three commands, each checked three times after 1000 ms.
    QTest::newRow("bath") << "RMHB-11-R" << "s=60.00" << 3 << 9 << 9 * 1000;
}

// A source that never takes the set point is asked exactly as often and as
// patiently as the instrument needs, then given up on.
void tst_FieldRmhb::setPointRetries()
{
    QFETCH(QString, model);
    QFETCH(QString, setCommand);
    QFETCH(int, sets);
    QFETCH(int, queries);
    QFETCH(int, minimumMs);
    QVERIFY(m_bench.start(model));
    m_bench.sim()->setRefuseSetpoints(true);
    m_bench.server()->clearRequests();
    const qint64 before = m_clock.monotonicMs();
    QString error;
    QVERIFY(!awaitingRealEvent([&] { return m_bench.field()->SetTemperature(60, error); }));
    QVERIFY(m_clock.monotonicMs() - before >= minimumMs);
    QCOMPARE(error, QString("读恒温温度超时！"));
    QTRY_COMPARE(m_bench.server()->requests().count(setCommand), sets);
    QCOMPARE(m_bench.server()->requests().count("s"), queries);
    QVERIFY(!m_bench.server()->requests().contains("OUTP:STAT 1"));
}

void tst_FieldRmhb::bathStabilityPolls_data()
{
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<bool>("stable");
    QTest::addColumn<int>("asked");
    QTest::newRow("three times st:1") << QStringList{"st:1", "st:1", "st:1"} << true << 3;
    QTest::newRow("one st:0 among them") << QStringList{"st:1", "st:0", "st:1"} << false << 3;
    QTest::newRow("only the last st:1") << QStringList{"st:0", "st:0", "st:1"} << false << 3;
    QTest::newRow("three times st:0") << QStringList{"st:0", "st:0", "st:0"} << false << 3;
    // A line without "st:" does not count as a poll; the poll asks again.
    QTest::newRow("stray line asked again") << QStringList{"t: 50.00 C", "st:1", "st:1", "st:1"} << true << 4;
}

// The bath is stable only when all three polls say so.
void tst_FieldRmhb::bathStabilityPolls()
{
    QFETCH(QStringList, replies);
    QFETCH(bool, stable);
    QFETCH(int, asked);
    QVERIFY(m_bench.start("RMHB-12"));
    m_bench.server()->as<SimRmhbTank>()->scriptStability(replies);
    m_bench.sim()->placeAt(50);
    m_bench.server()->clearRequests();
    bool got = !stable;
    double value = 0;
    QString error;
    QVERIFY(awaitingRealEvent([&] { return m_bench.field()->GetStability(got, value, 3, 0.1, error); }));
    QCOMPARE(got, stable);
    QCOMPARE(value, 50.0);
    QTRY_COMPARE(m_bench.server()->requests().count("st"), asked);
}

QTEST_GUILESS_MAIN(tst_FieldRmhb)
#include "tst_FieldRmhb.moc"
