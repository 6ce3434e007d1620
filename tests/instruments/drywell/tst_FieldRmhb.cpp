// The maker's dry wells and baths against their simulators on a
// pseudo-terminal: every model and -R variant through the factory, set
// points confirmed by read-back, stability that settles or not, and the
// failure texts of each family.
#include "common/Clock.h"
#include "core/SimRegistry.h"
#include "core/SimServer.h"
#include "drywell/SimRmhbDry.h"
#include "field/CreateFieldDevice.h"
#include "field/Field.h"
#include "field/SimSource.h"

#include <QScopeGuard>
#include <QTemporaryDir>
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
    void failures_data();
    void failures();

private:
    void start(const QString& model, const SimThermal::Settings& thermal);
    static SimThermal::Settings still();
    SimSource* sim() const { return m_sim->as<SimSource>(); }

    FastClock m_clock{20};
    QTemporaryDir m_dir;
    std::unique_ptr<SimServer> m_sim;
    std::unique_ptr<Field> m_field;
    int m_links = 0;
};

SimThermal::Settings tst_FieldRmhb::still()
{
    SimThermal::Settings s;
    s.ratePerMinute = 0;
    s.noise = 0;
    return s;
}

void tst_FieldRmhb::start(const QString& model, const SimThermal::Settings& thermal)
{
    m_sim = std::make_unique<SimServer>(createSimInstrument(model));
    sim()->setThermal(thermal);
    QVERIFY(m_sim->openPty(m_dir.filePath(QString("ttyRM%1").arg(++m_links))));
    m_field.reset(CreateFieldDevice(model));
    QVERIFY(m_field);
    QVERIFY(m_field->Open(m_sim->ptyPath(), 9600));
}

void tst_FieldRmhb::cleanup()
{
    if (m_field)
        m_field->Close();
    m_field.reset();
    m_sim.reset();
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
    start(model, still());
    QString got, error;
    QVERIFY(m_field->GetIDN(got, error));
    QCOMPARE(got, id);

    m_sim->clearRequests();
    const qint64 before = m_clock.monotonicMs();
    QVERIFY(m_field->SetUnit("F", error));
    // The bath needs its pauses: six commands 500 ms apart.
    if (model.startsWith("RMHB"))
        QVERIFY(m_clock.monotonicMs() - before >= 3000);
    QTRY_COMPARE(m_sim->requests(), unit);
    QTRY_COMPARE(sim()->unit(), QString("F"));
    QVERIFY(m_field->SetUnit("C", error));
    QTRY_COMPARE(sim()->unit(), QString("C"));

    // Sent with two decimals and confirmed against what was sent.
    m_sim->clearRequests();
    QVERIFY(m_field->SetTemperature(37.456, error));
    QTRY_COMPARE(m_sim->requests(), set);
    QCOMPARE(sim()->setpointCelsius(), 37.46);

    sim()->placeAt(121.35);
    m_sim->clearRequests();
    double t = 0;
    QVERIFY(m_field->ReadTemperature(t, error));
    QCOMPARE(t, 121.35);
    QCOMPARE(m_sim->requests(), QStringList{read});

    m_sim->clearRequests();
    QVERIFY(m_field->StopControl(error));
    QTRY_COMPARE(m_sim->requests(), stop);
    QCOMPARE(sim()->controlOn(), stop.isEmpty());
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
    if (!settles) {
        s.ratePerMinute = 0;
        sim()->setThermal(s);
    }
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
        QVERIFY2(calls >= 5, "stable before the source could have settled");
    } else {
        for (int i = 0; i < 20; ++i)
            QVERIFY(!ask());
        QVERIFY(qAbs(value + 100) < 0.1);
    }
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
    start(model, still());
    SimFaults f;
    f.silent = fault == "silent";
    f.nonNumeric = fault == "nonNumeric";
    m_sim->setFaults(f);
    if (fault == "refuse")
        sim()->setRefuseSetpoints(true);
    if (fault == "foreign")
        m_sim->as<SimRmhbDry>()->setIdentity("OTHER-MAKER,RMQW-23,X,V1.0");
    if (fault == "closed")
        QVERIFY(m_field->Close());

    QString text, id;
    double value = 3;
    bool stable = false;
    bool ok = true;
    if (operation == "idn")
        ok = m_field->GetIDN(id, text);
    else if (operation == "read")
        ok = m_field->ReadTemperature(value, text);
    else if (operation == "stability")
        ok = m_field->GetStability(stable, value, 3, 0.1, text);
    else if (operation == "set")
        ok = m_field->SetTemperature(60, text);
    else if (operation == "unit")
        ok = m_field->SetUnit("C", text);
    else if (operation == "stop")
        ok = m_field->StopControl(text);
    QVERIFY(!ok);
    QCOMPARE(text, error);
    QVERIFY(id.isEmpty());
    QCOMPARE(value, 3.0);
}

QTEST_GUILESS_MAIN(tst_FieldRmhb)
#include "tst_FieldRmhb.moc"
