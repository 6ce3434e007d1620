// The Fluke temperature sources against their simulators on a
// pseudo-terminal: every model through the factory, set points confirmed by
// read-back, stability that settles or not, and the failure texts.
#include "common/Clock.h"
#include "core/SimRegistry.h"
#include "core/SimServer.h"
#include "field/CreateFieldDevice.h"
#include "field/Field.h"
#include "field/SimSource.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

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
    void failures_data();
    void failures();

private:
    void start(const QString& model, const SimThermal::Settings& thermal = still());
    static SimThermal::Settings still();
    SimSource* sim() const { return m_sim->as<SimSource>(); }

    FastClock m_clock{20};
    QTemporaryDir m_dir;
    std::unique_ptr<SimServer> m_sim;
    std::unique_ptr<Field> m_field;
    int m_links = 0;
};

SimThermal::Settings tst_FieldFluke::still()
{
    SimThermal::Settings s;
    s.ratePerMinute = 0;
    s.noise = 0;
    return s;
}

void tst_FieldFluke::start(const QString& model, const SimThermal::Settings& thermal)
{
    m_sim = std::make_unique<SimServer>(createSimInstrument(model));
    sim()->setThermal(thermal);
    QVERIFY(m_sim->openPty(m_dir.filePath(QString("ttySRC%1").arg(++m_links))));
    m_field.reset(CreateFieldDevice(model));
    QVERIFY(m_field);
    QVERIFY(m_field->Open(m_sim->ptyPath(), 9600));
    // Opening again keeps the connection.
    QVERIFY(m_field->Open(m_sim->ptyPath(), 9600));
}

void tst_FieldFluke::cleanup()
{
    if (m_field)
        m_field->Close();
    m_field.reset();
    m_sim.reset();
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
        QTest::newRow(qPrintable(m)) << "FLUKE " + m << "SIM73" + m.right(2) << QStringList{"lf=on", "u=f"}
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
    start(model);
    QString got, error;
    QVERIFY(m_field->GetIDN(got, error));
    QCOMPARE(got, id);

    m_sim->clearRequests();
    QVERIFY(m_field->SetUnit("F", error));
    QTRY_COMPARE(m_sim->requests(), unit);
    QTRY_COMPARE(sim()->unit(), QString("F"));
    QVERIFY(m_field->SetUnit("C", error));
    QTRY_COMPARE(sim()->unit(), QString("C"));

    // Sent with two decimals and confirmed against what was sent.
    m_sim->clearRequests();
    QVERIFY(m_field->SetTemperature(37.456, error));
    QTRY_COMPARE(m_sim->requests(), set);
    QCOMPARE(sim()->setpointCelsius(), 37.46);

    sim()->placeAt(121.125);
    m_sim->clearRequests();
    double t = 0;
    QVERIFY(m_field->ReadTemperature(t, error));
    QCOMPARE(t, 121.125);
    QCOMPARE(m_sim->requests(), QStringList{read});

    m_sim->clearRequests();
    QVERIFY(m_field->StopControl(error));
    QTRY_COMPARE(m_sim->requests(), stop);
    QCOMPARE(sim()->controlOn(), stop.isEmpty());
    QVERIFY(m_field->Close());
    QVERIFY(m_field->Close());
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
        cleanup();
        Clock::setInstance(&m_clock);
    });
    this->start(model, s);
    sim()->placeAt(start);
    QString error;
    QVERIFY(m_field->SetTemperature(50, error));
    if (!settles)
        sim()->setThermal([&] { auto slow = s; slow.ratePerMinute = 0; return slow; }());

    // As the calibration run asks: every 2 s, with a window of 10 readings
    // (a stability time of 20 s) and a limit of 0.05.
    bool stable = false;
    double value = 0;
    int calls = 0;
    auto ask = [&] {
        fast.sleepMs(2000);
        ++calls;
        return m_field->GetStability(stable, value, 10, 0.05, error) && stable;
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

void tst_FieldFluke::failures_data()
{
    QTest::addColumn<QString>("model");
    for (const QString m : {"FLUKE 9190", "FLUKE 914X-P", "FLUKE 7380"})
        QTest::newRow(qPrintable(m)) << m;
}

void tst_FieldFluke::failures()
{
    QFETCH(QString, model);
    start(model);
    QString id, error;
    double t = 7;
    bool stable = false;

    SimFaults f;
    f.nonNumeric = true;
    m_sim->setFaults(f);
    QVERIFY(!m_field->ReadTemperature(t, error));
    QCOMPARE(error, QString("返回值错误！"));
    QCOMPARE(t, 7.0);

    f = SimFaults();
    f.silent = true;
    m_sim->setFaults(f);
    QVERIFY(!m_field->GetIDN(id, error));
    QCOMPARE(error, QString("读数据超时！"));
    error.clear();
    QVERIFY(!m_field->GetStability(stable, t, 3, 0.1, error));
    QCOMPARE(error, QString("读数据超时！"));

    // A source that does not take the set point: three tries, then false
    // without a text.
    m_sim->setFaults(SimFaults());
    sim()->setRefuseSetpoints(true);
    error.clear();
    m_sim->clearRequests();
    QVERIFY(!m_field->SetTemperature(60, error));
    QVERIFY(error.isEmpty());
    QTRY_COMPARE(m_sim->requests().count("SOUR:SPO?") + m_sim->requests().count("s"), 3);

    QVERIFY(m_field->Close());
    QVERIFY(!m_field->GetIDN(id, error));
    QCOMPARE(error, QString("写数据失败！"));
    QVERIFY(!m_field->SetUnit("C", error));
    QVERIFY(!m_field->SetTemperature(60, error));
    QCOMPARE(error, QString("写数据失败！"));
}

QTEST_GUILESS_MAIN(tst_FieldFluke)
#include "tst_FieldFluke.moc"
