// The Fluke reference readouts against their simulators on a pseudo-terminal
// (they are serial instruments): every model through the factory, "OL",
// replies that are no number, silence and a closed port.
#include "common/Clock.h"
#include "core/SimRegistry.h"
#include "core/SimServer.h"
#include "criteria/CreateCriteriaDevice.h"
#include "flukeref/CriteriaFluke15XX.h"
#include "flukeref/SimFlukeRef.h"
#include "support/DebugCapture.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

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
    void readFailures_data();
    void readFailures();
    void echoAndCrOnlyLines();

private:
    void start(const QString& type);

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
    QVERIFY(m_driver->GetIDN(got, error));
    QCOMPARE(got, id);

    m_sim->clearRequests();
    QVERIFY(m_driver->SetProbe("ITS90", "四线制", 1, 2, 3, 4, 25.5, 6, 7));
    QTRY_COMPARE(m_sim->requests(), probe);

    m_sim->as<SimFlukeRef>()->setTemperature(channel, 121.0345);
    m_sim->clearRequests();
    double t = 0;
    QVERIFY(m_driver->ReadTemperature(t, error));
    QCOMPARE(t, 121.0345);
    QCOMPARE(m_sim->requests(), QStringList{read});

    m_sim->as<SimFlukeRef>()->setUnitInReplies(true);
    m_sim->as<SimFlukeRef>()->setTemperature(channel, -38.5);
    QVERIFY(m_driver->ReadTemperature(t, error));
    QCOMPARE(t, -38.5);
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
    QTest::newRow("OL alone") << "OL" << false << 0.0 << "探头异常！";
    QTest::newRow("ends with OL") << "999.9 OL" << false << 0.0 << "探头异常！";
    QTest::newRow("starts with OL") << "OL12" << false << 0.0 << "读数据超时！";
    QTest::newRow("not a number") << "ERR" << false << 0.0 << "读数据超时！";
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

void tst_CriteriaFluke15XX::readFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    QTest::newRow("open probe") << "overload" << "探头异常！";
    QTest::newRow("no number") << "nonNumeric" << "读数据超时！";
    QTest::newRow("silence") << "silent" << "读数据超时！";
    QTest::newRow("closed port") << "closed" << "写数据失败！";
}

void tst_CriteriaFluke15XX::readFailures()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    start("FLUKE 1523");
    SimFaults f;
    f.overload = fault == "overload";
    f.nonNumeric = fault == "nonNumeric";
    f.silent = fault == "silent";
    m_sim->setFaults(f);
    if (fault == "closed")
        QVERIFY(awaitingRealEvent([&] { return m_driver->Close(); }));
    DebugCapture log;
    double t = 42;
    QString text;
    QVERIFY(!m_driver->ReadTemperature(t, text));
    QCOMPARE(text, error);
    QCOMPARE(t, 42.0);
    QCOMPARE(log.contains("读取失败："), fault == "silent");
    if (fault == "silent" || fault == "closed") {
        QString id;
        QVERIFY(!m_driver->GetIDN(id, text));
        QCOMPARE(text, error);
    }
}

void tst_CriteriaFluke15XX::echoAndCrOnlyLines()
{
    start("FLUKE 1524-2");
    SimFaults f;
    f.echo = true;
    f.crOnly = true;
    m_sim->setFaults(f);
    m_sim->as<SimFlukeRef>()->setTemperature(2, 0.0123);
    double t = 0;
    QString error;
    QVERIFY(m_driver->ReadTemperature(t, error));
    QCOMPARE(t, 0.0123);
    QString id;
    QVERIFY(m_driver->GetIDN(id, error));
    QCOMPARE(id, QString("FLUKE,1524,SIM1524,2.00"));
}

QTEST_GUILESS_MAIN(tst_CriteriaFluke15XX)
#include "tst_CriteriaFluke15XX.moc"
